#pragma once
// The dictionary correction of an address's beginning, shared by the Chinese
// and Japanese address checkers: each gives its own tree, its own finder of
// the main part and the marks that end a province name.
#include <vector>

#include "postproc/address/AddressTree.h"
#include "util/Match.h"
#include "util/Types.h"

namespace libPelvarodinex {

// Fills the main part (best codes) and the city-mark flag; may set a best
// code taken from a lower candidate.
typedef int (*AddressMainFinder)(std::vector<OCR_RESULT>& chars, std::vector<wchar_t>& main, bool& cityMark);

class CAddressMatchCore {
public:
    CAddressMatchCore(const std::vector<CGroupAddress>& tree, AddressMainFinder finder, const wchar_t* provinceMarks)
        : m_tree(tree), m_finder(finder), m_provinceMarks(provinceMarks) {}

    // 1 when a pass changed nothing, 0 after the rewrite step.
    int MatchAddress(std::vector<OCR_RESULT>& chars);
    int FindMaxMatchAddress(std::vector<OCR_RESULT>& chars, std::vector<CGroupAddress>& result);
    void FindSpecialAddress(const std::vector<OCR_RESULT>& chars, size_t mainLength, std::vector<wchar_t>& rest);
    int FindMaxMatchMainAddress(const std::vector<wchar_t>& main, std::vector<CGroupAddress>& result);
    void FindMatchProvince(const std::vector<wchar_t>& text, std::vector<CGroupAddress>& result);
    int FindMaxMatchSecond(const std::vector<wchar_t>& text, const CGroupAddress& province, CGroupAddress& out);
    int FindMaxMatchSpecialAddress(const std::vector<wchar_t>& rest, const std::vector<CGroupAddress>& provinces,
                                   std::vector<CGroupAddress>& result);
    int FindMaxMatchThird(const std::vector<wchar_t>& rest, const CSecondAddress& city,
                          std::vector<CThirdAddress>& out);
    int FindMaxMatchFourth(const std::vector<wchar_t>& rest, const CThirdAddress& county, CThirdAddress& out);

private:
    const std::vector<CGroupAddress>& m_tree;
    AddressMainFinder m_finder;
    const wchar_t* m_provinceMarks;
};

// Characters such as ',' standing taller than 1.5 x their width become '1';
// '-' at either end goes, between two CJK characters it becomes U+4E00.
void SpecialCharProcess(std::vector<OCR_RESULT>& chars);
// An alignment whose first and last name positions equal its first and last
// text positions.
bool AlignedInPlace(const std::vector<CMatch>& matches);
// Joined names.
AddressName JoinNames(const AddressName& a, const AddressName& b);

}  // namespace libPelvarodinex
