#pragma once
// The dictionary correction of an address's beginning, shared by the Chinese
// and Japanese address checkers: each gives its own tree, its own finder of
// the main part and the marks that end a province name.
#include <utility>
#include <vector>

#include "postproc/address/AddressTree.h"
#include "util/Match.h"
#include "util/Types.h"

namespace libPelvarodinex {

// Fills the main part (best codes) and the city-mark flag; may set a best
// code taken from a lower candidate.
typedef int (*AddressMainFinder)(std::vector<OCR_RESULT>& chars, std::vector<wchar_t>& main, bool& cityMark);

// A result tree: the kept nodes of the dictionary, by reference.
struct CountyHit {
    const CThirdAddress* county = nullptr;
    std::vector<const AddressName*> fourths;
};
struct CityHit {
    const CSecondAddress* city = nullptr;
    std::vector<CountyHit> counties;
};
struct ProvinceHit {
    const CGroupAddress* province = nullptr;
    std::vector<CityHit> cities;
};

class CAddressMatchCore {
public:
    CAddressMatchCore(const std::vector<CGroupAddress>& tree, AddressMainFinder finder, const wchar_t* provinceMarks)
        : m_tree(tree), m_finder(finder), m_provinceMarks(provinceMarks) {}

    // 1 when a pass changed nothing, 0 after the rewrite step.
    int MatchAddress(std::vector<OCR_RESULT>& chars);
    int FindMaxMatchAddress(std::vector<OCR_RESULT>& chars, std::vector<ProvinceHit>& result);
    void FindSpecialAddress(const std::vector<OCR_RESULT>& chars, size_t mainLength, std::vector<wchar_t>& rest);
    int FindMaxMatchMainAddress(const std::vector<wchar_t>& main, std::vector<ProvinceHit>& result);
    void FindMatchProvince(const std::vector<wchar_t>& text, std::vector<const CGroupAddress*>& result);
    int FindMaxMatchSecond(const std::vector<wchar_t>& text, const CGroupAddress& province, ProvinceHit& out);
    int FindMaxMatchSpecialAddress(const std::vector<wchar_t>& rest, const std::vector<ProvinceHit>& provinces,
                                   std::vector<ProvinceHit>& result);
    int FindMaxMatchThird(const std::vector<wchar_t>& rest, const CSecondAddress& city,
                          std::vector<const CThirdAddress*>& out);
    int FindMaxMatchFourth(const std::vector<wchar_t>& rest, const CThirdAddress& county, CountyHit& out);

private:
    int Score(const std::vector<wchar_t>& text, const AddressName& name);
    const AddressName& Joined(const AddressName& a, const AddressName& b);

    const std::vector<CGroupAddress>& m_tree;
    AddressMainFinder m_finder;
    const wchar_t* m_provinceMarks;
    // Scratch reused by every alignment of a check.
    std::vector<CMatch> m_matches;
    AddressName m_joined;
};

// Characters such as ',' standing taller than 1.5 x their width become '1';
// '-' at either end goes, between two CJK characters it becomes U+4E00.
void SpecialCharProcess(std::vector<OCR_RESULT>& chars);
// An alignment whose first and last name positions equal its first and last
// text positions.
bool AlignedInPlace(const std::vector<CMatch>& matches);
// Benchmarks and tests only: every (text, name) alignment of the chain is
// appended to the log while one is set (null: none).
typedef std::vector<std::pair<std::vector<wchar_t>, AddressName>> AddressAlignmentLog;
void SetAddressAlignmentLog(AddressAlignmentLog* log);
// Joined names.
AddressName JoinNames(const AddressName& a, const AddressName& b);

}  // namespace libPelvarodinex
