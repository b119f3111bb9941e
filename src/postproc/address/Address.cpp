/*
 * Cleans up recognised Chinese addresses with the help of a province, city and county tree.
 * CheckAddress drops unsuitable lines, splits wide characters that read better as several narrow
 * ones, joins the rest into one character list, corrects it against the tables and stores it in
 * the first unit. The tables and the text of the last address are class-wide. SplitAddrChn reads
 * the tree to put separators into an address, and CheckDriveAddress looks up a single character
 * for the text that CheckAddress left behind, so it needs an earlier CheckAddress.
 */
#include "postproc/address/Address.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "locate/LocateChar.h"
#include "postproc/CharText.h"
#include "postproc/WordMatch.h"
#include "postproc/address/AddressMatch.h"
#include "util/GBCode.h"
#include "util/Match.h"

namespace libPelvarodinex {

// Loaded once per process and kept: FreeDicData leaves them.
std::vector<CGroupAddress> CAddress::m_vecAddressRead;
std::vector<AddressName> CAddress::m_vecSpecialSrc;
std::vector<AddressName> CAddress::m_vecSpecialDes;
std::vector<CDriveAddress> CAddress::m_vecDriveAddressRead;
// Best codes of the address checked last; later calls overwrite it, whichever object makes them.
std::vector<wchar_t> CAddress::m_vecDriveMatchAddress;
bool CAddress::bLoadProvinceFile = false;
bool CAddress::bLoadSpecialFile = false;

namespace {

const int kKernalDL = 5;

bool IsDeepLearningUnit(const CRecogUnit& unit) {
    return !unit.recogInfo.vecKernal.empty() && unit.recogInfo.vecKernal.front().kernalMainType == kKernalDL;
}

bool Contains(const std::vector<wchar_t>& text, const AddressName& name) {
    // std::search finds an empty name in every text, so it is ruled out first.
    if (name.empty()) return false;
    return std::search(text.begin(), text.end(), name.begin(), name.end()) != text.end();
}

// Position just past the first occurrence, -1 when absent.
int EndOf(const std::vector<wchar_t>& text, const wchar_t* word, size_t within) {
    const size_t n = std::wcslen(word);
    const size_t limit = std::min(within, text.size());
    for (size_t i = 0; i + n <= limit; ++i)
        if (std::equal(word, word + n, text.begin() + static_cast<std::ptrdiff_t>(i))) return static_cast<int>(i + n);
    return -1;
}

// These regions are written without 省, so the search for that mark cannot tell where they end.
const wchar_t* const kAutonomous[] = {L"西藏", L"新疆", L"广西", L"宁夏", L"内蒙古"};

bool HasMargin(const OCR_RESULT& c) { return c.wScore[1] != 0 && c.wScore[0] < c.wScore[1]; }

}  // namespace

// Fills the address tree and the drive table from one file. Once loaded, later paths are ignored;
// the flag is set after parsing, so a file that could not be read is tried again on the next call.
int CAddress::LoadProvinceFile(const CStdStr<wchar_t>& path) {
    if (bLoadProvinceFile) return 0;
    std::vector<unsigned char> bytes;
    if (!ReadDictionaryBytes(path, bytes)) return 1;
    m_vecAddressRead.clear();
    m_vecDriveAddressRead.clear();
    ParseAddressTree(bytes.data(), bytes.size(), m_vecAddressRead, m_vecDriveAddressRead);
    bLoadProvinceFile = true;
    return 0;
}

int CAddress::LoadSpecialAddressFile(const CStdStr<wchar_t>& path) {
    if (bLoadSpecialFile) return 0;
    std::vector<unsigned char> bytes;
    if (!ReadDictionaryBytes(path, bytes)) return 1;
    m_vecSpecialSrc.clear();
    m_vecSpecialDes.clear();
    ParseSpecialPairs(bytes.data(), bytes.size(), m_vecSpecialSrc, m_vecSpecialDes);
    bLoadSpecialFile = true;
    return 0;
}

// Averages only the characters that have a margin: 10, 30 and one without give 20. No margins at
// all give 0.
int CAddress::cacuRecogConf(const std::vector<OCR_RESULT>& chars) {
    int64_t sum = 0;
    int count = 0;
    for (const OCR_RESULT& c : chars)
        if (HasMargin(c)) {
            sum += CharMargin(c);
            ++count;
        }
    return count ? static_cast<int>(sum / count) : 0;
}

// Extracts the administrative head of the address into main, up to the later of the 省 and the 市, 县
// or 区 mark. It can also change chars, when a mark is found among the alternative codes.
int CAddress::FindMainAddress(std::vector<OCR_RESULT>& chars, std::vector<wchar_t>& main, bool& cityMark) {
    const int n = static_cast<int>(chars.size());
    int P = -1, M = -1;
    // Starting at 2 leaves two characters for the name before a mark.
    for (int i = 2; i < n; ++i) {
        const uint16_t c = chars[static_cast<size_t>(i)].wCode[0];
        if (c == L'省' && P < 0) P = i;
        else if ((c == L'市' || c == L'县') && M < 0) M = i;
        else if (c == L'区' && M >= 0) M = i;
        // Once both marks are known the search ends. Without 省, a 区 within five characters of the
        // last mark still extends the head, so 北京市海淀区 moves M from 2 to 5.
        if (M >= 0 && (P >= 0 || i > M + 4)) break;
    }
    if (M < 0) {
        for (int i = 2; i < n && M < 0; ++i) {
            // Right after 省 there must be room for at least one name character: with P at 2, the
            // first position tried is 4.
            if (P >= 0 && i <= P + 1) continue;
            OCR_RESULT& r = chars[static_cast<size_t>(i)];
            for (int k = 0; k < 5; ++k)
                if (r.wCode[k] == L'市' || r.wCode[k] == L'县') {
                    // Promotes the mark to best code, so the corrected character also stays in the
                    // address itself.
                    r.wCode[0] = r.wCode[k];
                    M = i;
                    break;
                }
        }
    }
    cityMark = M >= 0;
    const int end = std::max(P, M);
    main.clear();
    const int length = end >= 0 ? end + 1 : n;
    for (int i = 0; i < length; ++i) main.push_back(static_cast<wchar_t>(chars[static_cast<size_t>(i)].wCode[0]));
    bool autonomous = false;
    for (const wchar_t* name : kAutonomous)
        if (EndOf(main, name, main.size()) >= 0) autonomous = true;
    if (autonomous) {
        // In these regions main stops at the first 市: 广西南宁市青秀区 is reduced to 广西南宁市.
        const auto city = std::find(main.begin(), main.end(), L'市');
        if (city != main.end()) main.erase(city + 1, main.end());
    }
    return 0;
}

int CAddress::MatchAddress(std::vector<OCR_RESULT>& chars) {
    CAddressMatchCore core(m_vecAddressRead, &CAddress::FindMainAddress, L"省");
    return core.MatchAddress(chars);
}

void CAddress::MatchSpecialChars(std::vector<OCR_RESULT>& chars) {
    for (size_t i = 0; i < m_vecSpecialSrc.size() && i < m_vecSpecialDes.size(); ++i) {
        const AddressName& source = m_vecSpecialSrc[i];
        const AddressName& target = m_vecSpecialDes[i];
        std::vector<CMatch> matches;
        const int score = MatchChars(BestCodeText(chars), 0, source, matches);
        if (source.empty() || MatchAverage(score, source.size()) != 100) continue;
        int first = 0, last = 0, firstName = 0, lastName = 0;
        if (FindMatchIndex(first, last, firstName, lastName, matches)) continue;
        // Together with the full score this demands an unbroken run; characters scattered over the
        // address would otherwise be overwritten along with those between them.
        if (last - first != lastName - firstName) continue;
        for (int p = first; p <= last; ++p) {
            const size_t offset = static_cast<size_t>(p - first);
            // A target longer than the source loses its surplus, and after a shorter one the
            // remaining characters stay.
            if (offset >= target.size()) break;
            // All five codes are set, so a later search through the alternatives cannot bring the
            // old character back.
            for (int k = 0; k < 5; ++k) chars[static_cast<size_t>(p)].wCode[k] = static_cast<uint16_t>(target[offset]);
        }
    }
}

void CAddress::RepairBracket(std::vector<OCR_RESULT>& chars) {
    size_t open = 0;
    while (open < chars.size() && chars[open].wCode[0] != L'(') ++open;
    // A weakly read opening bracket is not taken as evidence for a missing closing one.
    if (open >= chars.size() || CharMargin(chars[open]) <= 59) return;
    for (size_t i = open + 1; i < chars.size(); ++i)
        if (chars[i].wCode[0] == L')') return;
    for (size_t i = open + 1; i < chars.size(); ++i) {
        OCR_RESULT& c = chars[i];
        if ((c.wCode[0] == L'1' || c.wCode[0] == L'7') && c.wScore[0] > 10000 && HasMargin(c) &&
            CharMargin(c) <= 20) {
            c.wCode[0] = L')';
            return;
        }
    }
    OCR_RESULT& last = chars.back();
    // width < 0.5 x height, without dividing by a zero height.
    if (chars.size() - 1 > open && 2 * static_cast<int64_t>(RectWidth(last.rc)) < RectHeight(last.rc) &&
        HasMargin(last) && CharMargin(last) <= 20)
        last.wCode[0] = L')';
}

bool CAddress::CheckCharIsSecondChinese(wchar_t c) { return CGb2unicode::Unicode2GBcode(c) > 0xD7FF; }

// Tests whether the character at index reads better as several narrow ones. Once it has two
// pieces, it replaces the record's rectangles, kernel entries and results with theirs, even if the
// answer is then 0, so the caller passes a copy.
int CAddress::NeedSplit(CRecogInfo& record, int index, std::vector<tagRECT>& pieces) {
    pieces.clear();
    CLocateInfo& info = record.locateInfo;
    if (info.vecLocateRect.empty() || !info.imgWork.HasPixels()) return 0;
    if (index < 0 || static_cast<size_t>(index) >= info.vecLocateRect.size()) return 0;
    const int unsplit = static_cast<size_t>(index) < record.vecKernalIndex.size()
                            ? record.vecKernalIndex[static_cast<size_t>(index)].nConfidence
                            : 0;
    std::vector<tagRECT> split{info.vecLocateRect[static_cast<size_t>(index)]};
    CLocateChar locate;
    locate.SplitCcW(info.imgWork, split, 0);
    const int minWidth = std::max(info.nMinWidth, 1);
    for (const tagRECT& p : split)
        if (RectWidth(p) >= minWidth) pieces.push_back(p);
    if (pieces.size() < 2) return 0;
    info.vecLocateRect = pieces;
    record.vecKernalIndex.assign(pieces.size(), KERNALINDEX());
    record.vecResult.resize(pieces.size());
    const int64_t bound = static_cast<int64_t>(pieces.size()) * unsplit;
    int64_t sum = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        OCR_RESULT& result = record.vecResult[p];
        result = OCR_RESULT{};
        locate.GetCharKernal(record, static_cast<int>(p), record.vecKernalIndex[p], result);
        // Only codes below 255 justify a split; one piece read as anything else ends the attempt.
        if (result.wCode[0] >= 255) return 0;
        sum += record.vecKernalIndex[p].nConfidence;
        // Gives up once 100 for each remaining piece could not lift the sum above bound. Two
        // pieces against an unsplit 80 need more than 160: after a first 55 at most 155 is
        // possible, so the second is not read.
        if (sum + 100 * static_cast<int64_t>(pieces.size() - p - 1) <= bound) return 0;
    }
    return sum > bound ? 1 : 0;
}

// Walks through the address and, from each house-number mark, narrow character or the very last
// character, goes back over wide Chinese characters to see whether they are digits or letters run
// together.
int CAddress::CheckAlphanumericChar(COutPutResult& field) {
    static const wchar_t kMarkers[] = L"号幢室户栋单房排楼弄组门段层委\u7EB0队区座巷街之社届";
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    auto runningPos = [&](size_t u, size_t j) {
        int64_t pos = 0;
        for (size_t k = 0; k < u; ++k) pos += static_cast<int64_t>(units[k].recogInfo.vecResult.size());
        return pos + static_cast<int64_t>(j);
    };
    // wcschr also finds the terminator, so code 0 must be excluded.
    auto isMarker = [](uint16_t c) { return c != 0 && std::wcschr(kMarkers, c) != nullptr; };
    int64_t stop = 0;
    for (size_t u = 0; u < units.size(); ++u) {
        for (size_t j = 0; j < units[u].recogInfo.vecResult.size(); ++j) {
            const OCR_RESULT& c = units[u].recogInfo.vecResult[j];
            int markerAt = -1;
            for (int k = 0; k < 3; ++k)
                if (isMarker(c.wCode[k])) {
                    markerAt = k;
                    break;
                }
            // The last character starts a scan even without a mark and is then examined itself,
            // since nothing follows it to trigger one.
            const bool veryLast = u + 1 == units.size() && j + 1 == units[u].recogInfo.vecResult.size();
            if (!(c.wCode[0] < 255 || markerAt >= 0 || veryLast)) continue;
            // Worked out before any insert below, which can invalidate c.
            const bool self = !(c.wCode[0] < 255 || markerAt >= 0);
            // Backward scan: this unit, then at most the one before it.
            size_t su = u;
            int64_t sj = static_cast<int64_t>(j) - (self ? 0 : 1);
            size_t startU = u, startJ = j;
            while (true) {
                if (sj < 0) {
                    if (su != u || su == 0) break;
                    --su;
                    sj = static_cast<int64_t>(units[su].recogInfo.vecResult.size()) - 1;
                    if (sj < 0) break;
                }
                const int64_t pos = runningPos(su, static_cast<size_t>(sj));
                if (pos <= stop) break;
                CRecogInfo& record = units[su].recogInfo;
                OCR_RESULT& s = record.vecResult[static_cast<size_t>(sj)];
                // 一 ends the scan like a narrow character and is never split.
                if (s.wCode[0] < 255 || s.wCode[0] == 0x4E00) {
                    stop = pos + 1;
                    break;
                }
                if (IsCJKChar(s)) {
                    const int h = RectHeight(s.rc);
                    // A character counts as wide above 64 percent of its height: 20 by 30 gives 66
                    // and qualifies, 19 by 30 gives 63 and does not. No height counts as wide,
                    // which avoids the division.
                    const bool wide = h < 1 || static_cast<int64_t>(RectWidth(s.rc)) * 100 / h > 64;
                    CRecogInfo copy = record;
                    std::vector<tagRECT> pieces;
                    if (!wide || !NeedSplit(copy, static_cast<int>(sj), pieces)) {
                        stop = pos + 1;
                        break;
                    }
                    const size_t at = static_cast<size_t>(sj);
                    // Results, rectangles and kernel entries share one index, so the pieces have
                    // to enter all three at the same place.
                    record.vecResult[at] = copy.vecResult[0];
                    record.vecResult.insert(record.vecResult.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                            copy.vecResult.begin() + 1, copy.vecResult.end());
                    if (at < record.locateInfo.vecLocateRect.size()) {
                        record.locateInfo.vecLocateRect[at] = pieces[0];
                        record.locateInfo.vecLocateRect.insert(
                            record.locateInfo.vecLocateRect.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                            pieces.begin() + 1, pieces.end());
                    }
                    if (at < record.vecKernalIndex.size()) {
                        record.vecKernalIndex[at] = copy.vecKernalIndex[0];
                        record.vecKernalIndex.insert(record.vecKernalIndex.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                                     copy.vecKernalIndex.begin() + 1, copy.vecKernalIndex.end());
                    }
                    // The insert moves everything behind it. With two pieces in the same unit, j
                    // goes up by one and still names the same character, so the outer loop does
                    // not visit it again.
                    const size_t added = pieces.size() - 1;
                    if (su == startU) startJ += added;
                    if (su == u) j += added;
                    OCR_RESULT& start = units[startU].recogInfo.vecResult[startJ];
                    // A mark found only among the alternatives becomes best code once a split
                    // before it has succeeded.
                    if (markerAt >= 1) start.wCode[0] = start.wCode[markerAt];
                }
                --sj;
            }
        }
    }
    return 0;
}

// The steps depend on their order: lines are judged and characters split while the units are still
// separate, the tables load before the province search, and the matching runs on the joined text
// because names can cross line ends. Units already removed stay removed when the answer is 1.
int CAddress::CheckAddress(COutPutResult& field, CStdStr<wchar_t> provinceFile, CStdStr<wchar_t> specialFile) {
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    // 1. Leading lines that read poorly or hold only rare characters.
    const size_t original = units.size();
    for (size_t t = 0; t < original && !units.empty(); ++t) {
        const std::vector<OCR_RESULT>& chars = units.front().recogInfo.vecResult;
        const int r = CalculateCharFrequency(chars, field.nOutputThreshold);
        const int c = cacuRecogConf(chars);
        if (c > 19 && r < std::max(static_cast<int>(chars.size()), field.nOutputNumber)) break;
        units.erase(units.begin());
    }
    // 2. Middle lines that end left of the first line's centre.
    if (!units.empty()) {
        const int64_t L = units.front().rcUnit.left, R = units.front().rcUnit.right;
        const int64_t centre = R - (R - L) / 2;
        // The last line is exempt, as it may well be short. With the first line from 100 to 300, a
        // middle line whose last character ends at 200 goes and one ending at 201 stays.
        for (size_t i = 1; i + 1 < units.size();) {
            const std::vector<OCR_RESULT>& chars = units[i].recogInfo.vecResult;
            if (chars.empty() || (!IsDeepLearningUnit(units[i]) && chars.back().rc.right <= centre))
                units.erase(units.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    // 3.
    if (LoadSpecialAddressFile(specialFile) || LoadProvinceFile(provinceFile)) return 1;
    // 4. Lines before the one naming a province.
    for (size_t i = 0; i < units.size(); ++i) {
        const std::vector<wchar_t> text = BestCodeText(units[i].recogInfo.vecResult);
        bool named = false;
        for (const CGroupAddress& p : m_vecAddressRead)
            if (Contains(text, p.name)) {
                named = true;
                break;
            }
        if (named) {
            units.erase(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // 5.
    CheckAlphanumericChar(field);
    // 6.
    std::vector<OCR_RESULT> chars;
    for (const CRecogUnit& unit : units)
        chars.insert(chars.end(), unit.recogInfo.vecResult.begin(), unit.recogInfo.vecResult.end());
    // Also covers the case that every unit was removed, so front() below is valid.
    if (chars.empty()) return 1;
    // 7.
    MatchSpecialChars(chars);
    // The special pairs come first, so the tree is matched against corrected text.
    if (!IsDeepLearningUnit(units.front())) MatchAddress(chars);
    SpecialCharProcess(chars);
    // 8.
    m_vecDriveMatchAddress = BestCodeText(chars);
    // 9.
    if (!chars.empty()) RepairBracket(chars);
    // 10.
    units.front().recogInfo.vecResult = chars;
    // The first unit now holds every character, so leaving the others would repeat them.
    units.erase(units.begin() + 1, units.end());
    return 0;
}

namespace {

// Ratio of an alignment of name (first) with text, its aligned text
// positions' integer mean and the last aligned text position.
struct NameFit {
    double ratio = 0.0;
    int64_t meanPos = 0;
    int lastPos = -1;
};

// The name plays the text and the address the entry, so each nIndex is a position in the address.
// A three-character name with two characters aligned at 0 and 1 gets a ratio near 66.7 and lastPos
// 1.
NameFit FitName(const AddressName& name, const std::vector<wchar_t>& text) {
    NameFit fit;
    if (name.empty()) return fit;
    std::vector<CMatch> matches;
    CTextMatch match;
    const int score = match.MatchChars(name, 0, text, matches);
    fit.ratio = static_cast<double>(score) / static_cast<double>(name.size());
    int64_t sum = 0;
    for (const CMatch& m : matches)
        if (m.nScore != 0 && m.nIndex >= 0) {
            sum += m.nIndex;
            fit.lastPos = std::max(fit.lastPos, static_cast<int>(m.nIndex));
        }
    fit.meanPos = sum / static_cast<int64_t>(name.size());
    return fit;
}

}  // namespace

int CAddress::SplitAddrChn(const wchar_t* address, wchar_t* out, int capacity) {
    if (address == nullptr || out == nullptr) return 1;
    std::vector<wchar_t> text(address, address + std::wcslen(address));
    std::vector<size_t> cuts;  // '|' after these many address characters
    if (bLoadProvinceFile) {
        const CGroupAddress* province = nullptr;
        float best = 0.0f;
        NameFit lead;
        // When two names both fit at 100, the one whose characters lie further left wins.
        for (const CGroupAddress& p : m_vecAddressRead) {
            const NameFit fit = FitName(p.name, text);
            const bool near = std::fabs(fit.ratio - static_cast<double>(best)) < 1e-6;
            if ((fit.ratio > static_cast<double>(best) && !near) || (province && near && fit.meanPos < lead.meanPos)) {
                best = static_cast<float>(fit.ratio);
                lead = fit;
                province = &p;
            }
        }
        size_t consumed = 0;
        std::vector<wchar_t> rest = text;
        if (province && lead.lastPos >= 0) {
            // Cuts count from the start of the address, while lastPos counts within rest. For
            // 河北省石家庄市长安区 with matching table names, the cuts are 3, then 3 + 4 = 7, then 7 + 3 =
            // 10.
            consumed = static_cast<size_t>(lead.lastPos) + 1;
            cuts.push_back(consumed);
            rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(consumed));
            const CSecondAddress* city = nullptr;
            double cityBest = 0.0;
            NameFit cityFit;
            for (const CSecondAddress& c : province->vecSecond) {
                const NameFit fit = FitName(c.name, rest);
                if (fit.ratio > cityBest) {
                    cityBest = fit.ratio;
                    cityFit = fit;
                    city = &c;
                }
            }
            if (city && cityFit.lastPos >= 0) {
                consumed += static_cast<size_t>(cityFit.lastPos) + 1;
                cuts.push_back(consumed);
                rest.erase(rest.begin(), rest.begin() + cityFit.lastPos + 1);
                double countyBest = 0.0;
                NameFit countyFit;
                bool found = false;
                for (const CThirdAddress& t : city->vecThird) {
                    const NameFit fit = FitName(t.name, rest);
                    if (fit.ratio > countyBest) {
                        countyBest = fit.ratio;
                        countyFit = fit;
                        found = true;
                    }
                }
                if (found && countyFit.lastPos >= 0) cuts.push_back(consumed + static_cast<size_t>(countyFit.lastPos) + 1);
            }
        }
    } else {
        CTextMatch match;
        std::vector<CMatch> county, district;
        const std::vector<wchar_t> p1{L'省', L'市', L'县'}, p2{L'省', L'市', L'区'};
        const int s1 = match.MatchChars(p1, 0, text, county);
        const int s2 = match.MatchChars(p2, 0, text, district);
        // The 省市区 reading needs the higher score; a tie stays with 省市县. Each aligned mark then
        // ends a part.
        const std::vector<CMatch>& used = s2 > s1 ? district : county;
        for (const CMatch& m : used)
            if (m.nScore != 0 && m.nIndex >= 0) cuts.push_back(static_cast<size_t>(m.nIndex) + 1);
        std::sort(cuts.begin(), cuts.end());
    }
    std::vector<wchar_t> result;
    size_t next = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        while (next < cuts.size() && cuts[next] == i) {
            result.push_back(L'|');
            ++next;
        }
        if (i < text.size()) result.push_back(text[i]);
    }
    // One place is reserved for the terminator: 12 characters need a capacity of 13.
    if (capacity <= 0 || static_cast<int64_t>(result.size()) >= capacity) return 1;
    std::copy(result.begin(), result.end(), out);
    out[result.size()] = 0;
    return 0;
}

void CAddress::FindDriveMainAddress(const std::vector<wchar_t>& address, std::vector<wchar_t>& province,
                                    std::vector<wchar_t>& city) {
    province.clear();
    city.clear();
    const int n = static_cast<int>(address.size());
    int P = -1, M = -1;
    for (int i = 2; i < n; ++i) {
        if (address[static_cast<size_t>(i)] == L'省' && P < 0) P = i;
        else if (address[static_cast<size_t>(i)] == L'市' && M < 0) M = i;
        if (M >= 0 && (P >= 0 || i > M + 3)) break;
    }
    int provinceEnd = P >= 0 ? P + 1 : 0;  // characters in the province part
    if (P < 0) {
        for (const wchar_t* name : kAutonomous) {
            const int end = EndOf(address, name, 6);
            if (end >= 0) {
                provinceEnd = end;
                break;
            }
        }
        // A region name counts only when a 市 follows it.
        if (provinceEnd > 0 && !(M >= 0 && provinceEnd - 1 < M)) provinceEnd = 0;
    }
    province.assign(address.begin(), address.begin() + provinceEnd);
    // A 省 after the 市 leaves no city part.
    const int from = provinceEnd > 0 ? provinceEnd - 1 : 0;
    // The city part starts with the last character of the province part: 河北省石家庄市 gives 河北省 and
    // 省石家庄市.
    if (M >= 0 && from <= M) city.assign(address.begin() + from, address.begin() + M + 1);
}

int CAddress::MatchDriveAddress(const std::vector<wchar_t>& part, int mode, wchar_t& out) {
    if (m_vecDriveAddressRead.empty()) return -1;
    const CDriveAddress* found = nullptr;
    for (const CDriveAddress& group : m_vecDriveAddressRead) {
        if (group.vecEntry.empty()) continue;
        const size_t count = mode == 1 ? 1 : group.vecEntry.size();
        for (size_t e = 0; e < count; ++e) {
            std::vector<CMatch> matches;
            const AddressName& entry = group.vecEntry[e];
            if (!entry.empty() && MatchAverage(MatchChars(part, 0, entry, matches), entry.size()) == 100) {
                found = &group;
                break;
            }
        }
        // Mode 1 takes the first group that fits; otherwise the search goes on and a later group
        // replaces an earlier one.
        if (found && mode == 1) break;
    }
    if (!found || found->name.empty()) return found ? 0 : 1;
    out = found->name.front();
    return 0;
}

// The province decides first, and the city is asked only when the province is missing or
// unmatched. The answer is 0 even when neither fits, and out then keeps the caller's value.
int CAddress::CheckDriveAddress(wchar_t& out) {
    if (m_vecDriveMatchAddress.empty()) return -1;
    std::vector<wchar_t> province, city;
    FindDriveMainAddress(m_vecDriveMatchAddress, province, city);
    if (!province.empty() && MatchDriveAddress(province, 1, out) == 0) return 0;
    MatchDriveAddress(city, 2, out);
    return 0;
}

}  // namespace libPelvarodinex
