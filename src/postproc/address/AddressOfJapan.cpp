/*
 * Corrects the beginning of a Japanese address against a dictionary that is read once and kept in
 * static members for later calls. CheckAddressOfJap joins the characters of the field's units into
 * one list and hands CAddressMatchCore the tree together with FindMainAddressOfJap, which picks
 * the leading part to be matched. The finder may change the characters it is given, so the list is
 * written back to the first unit only after the match and the special-character step.
 */
#include "postproc/address/AddressOfJapan.h"

#include <algorithm>
#include <cwchar>

#include "postproc/address/AddressMatch.h"

namespace libPelvarodinex {

std::vector<CGroupAddress> CAddressOfJapan::m_vecAddressOfJap;
std::vector<CDriveAddress> CAddressOfJapan::m_vecDriveAddressRead;
bool CAddressOfJapan::bLoadAddOfJap = false;

namespace {

const wchar_t kPrefectureMarks[] = L"都道府県";

// wcschr also finds the terminating zero, so code 0 is ruled out first; otherwise an empty result
// would count as a mark.
bool IsPrefectureMark(uint16_t c) { return c != 0 && std::wcschr(kPrefectureMarks, c) != nullptr; }

// First position in [from, min(from + 6, n)) holding one of the codes; a
// stopper met first ends the search. -1 when none.
int SearchAhead(const std::vector<OCR_RESULT>& chars, int from, const wchar_t* codes, wchar_t stopper) {
    const int end = std::min(from + 6, static_cast<int>(chars.size()));
    for (int k = from; k < end; ++k) {
        const uint16_t c = chars[static_cast<size_t>(k)].wCode[0];
        if (stopper != 0 && c == stopper) return -1;
        if (c != 0 && std::wcschr(codes, c) != nullptr) return k;
    }
    return -1;
}

}  // namespace

int CAddressOfJapan::LoadAddOfJap(std::vector<CGroupAddress>& tree, CStdStr<wchar_t> path) {
    std::vector<unsigned char> bytes;
    if (!ReadDictionaryBytes(path, bytes)) return 1;
    tree.clear();
    m_vecDriveAddressRead.clear();
    ParseAddressTree(bytes.data(), bytes.size(), tree, m_vecDriveAddressRead);
    return 0;
}

int CAddressOfJapan::FindMainAddressOfJap(std::vector<OCR_RESULT>& chars, std::vector<wchar_t>& main,
                                          bool& cityMark) {
    const int n = static_cast<int>(chars.size());
    int P = -1, M = -1;
    // Starting at 2 keeps the 都 of 京都府 (position 1) from being taken as the prefecture mark. For
    // 東京都新宿区, P becomes 2 and M 5, so main holds the first six characters.
    for (int i = 2; i < n; ++i) {
        const uint16_t c = chars[static_cast<size_t>(i)].wCode[0];
        if (IsPrefectureMark(c) && P < 0) {
            P = i;
        } else if (c == L'市' && M < 0) {
            const int ward = SearchAhead(chars, i, L"区", L'郡');
            if (ward >= 0) i = ward;
            if (!(P >= 0 && i <= P)) M = i;
        } else if (c == L'郡' && M < 0) {
            const int town = SearchAhead(chars, i, L"町村", 0);
            if (town >= 0) i = town;
            if (!(P >= 0 && i <= P)) M = i;
        } else if ((c == L'区' && M < 0) || c == L'村') {
            // 村 is accepted even when M is set, so while no prefecture mark is known it can still
            // move M further right.
            const int city = SearchAhead(chars, i, L"市町", 0);
            if (city >= 0) i = city;
            if (P < 0 || P < i) M = i;
        }
        if (M >= 0 && (P >= 0 || i > M + 5)) break;
    }
    // No municipal mark among the best codes: the first 都 or 区 found among five candidates, beyond
    // P + 1, overwrites the best code in chars itself.
    if (M < 0) {
        for (int i = 2; i < n && M < 0; ++i) {
            if (P >= 0 && i <= P + 1) continue;
            OCR_RESULT& r = chars[static_cast<size_t>(i)];
            for (int k = 0; k < 5; ++k)
                if (r.wCode[k] == L'都' || r.wCode[k] == L'区') {
                    r.wCode[0] = r.wCode[k];
                    M = i;
                    break;
                }
        }
    }
    cityMark = M >= 0;
    main.clear();
    const int end = std::max(P, M);
    for (int i = 0; i <= end; ++i) main.push_back(static_cast<wchar_t>(chars[static_cast<size_t>(i)].wCode[0]));
    return 0;
}

int CAddressOfJapan::CheckAddressOfJap(COutPutResult& field, CStdStr<wchar_t> path) {
    std::vector<OCR_RESULT> chars;
    for (const CRecogUnit& unit : field.vecRecogUnit)
        chars.insert(chars.end(), unit.recogInfo.vecResult.begin(), unit.recogInfo.vecResult.end());
    if (chars.empty()) return 1;
    if (!bLoadAddOfJap) {
        // A failed load leaves the flag false, so the next call tries again; after a success the
        // path is no longer looked at.
        if (LoadAddOfJap(m_vecAddressOfJap, path)) return 1;
        bLoadAddOfJap = true;
    }
    CAddressMatchCore core(m_vecAddressOfJap, &CAddressOfJapan::FindMainAddressOfJap, kPrefectureMarks);
    core.MatchAddress(chars);
    SpecialCharProcess(chars);
    field.vecRecogUnit.front().recogInfo.vecResult = chars;
    field.vecRecogUnit.erase(field.vecRecogUnit.begin() + 1, field.vecRecogUnit.end());
    return 0;
}

}  // namespace libPelvarodinex
