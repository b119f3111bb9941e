/*
 * Corrects a recognised ethnic-group field against a fixed list of names. CheckNation passes each
 * unit in turn to MatchNation, which strips the 族 ending, swaps in the recogniser's other
 * candidates one at a time and asks FindMaxMatchNation for the closest name. A clear winner is
 * written back over the characters; if no unit yields one, the last unit is set to 汉 or 汉族.
 */
#include <algorithm>

#include "postproc/CharText.h"
#include "postproc/WordListMatchers.h"
#include "postproc/WordMatch.h"

namespace libPelvarodinex {

namespace {

constexpr uint16_t kZu = 0x65CF;   // 族
constexpr uint16_t kHan = 0x6C49;  // 汉
constexpr uint16_t kShe = 0x7572;  // 畲
// Read as 畲: the recogniser confuses them with it.
constexpr uint16_t kSheLike1 = 0x820D;  // 舍
constexpr uint16_t kSheLike2 = 0x5408;  // 合

// Name lengths, longest first, then the names' characters in the same order.
const int kNationLengths[58] = {5, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1,
                                1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The text has no separators, so the lengths alone cut it: 5 characters give 新疆维吾尔, the next 4
// 乌孜别克. The lengths must add up to the number of characters, and an entry added in one table needs
// its partner at the same place in the other.
const wchar_t kNationChars[] =
    L"新疆维吾尔乌孜别克柯尔克孜达斡尔哈萨克维吾尔俄罗斯塔吉克塔塔尔鄂伦春鄂温克穿青人"
    L"蒙古布依朝鲜土家哈尼傈僳拉祜东乡纳西景颇仫佬布朗撒拉毛南仡佬锡伯阿昌普米德昂保安"
    L"裕固独龙基诺门巴赫哲高山珞巴"
    L"汉苗瑶回藏壮彝满白黎傣畲水土羌怒佤侗京";

}  // namespace

void CNation::InitData() {
    // The list is built once per object; MatchNation calls this each time and relies on the flag.
    if (m_bInit) return;
    m_vecNation.clear();
    size_t at = 0;
    for (int length : kNationLengths) {
        m_vecNation.emplace_back(kNationChars + at, kNationChars + at + length);
        at += static_cast<size_t>(length);
    }
    m_bInit = true;
}

int CNation::FindMaxMatchNation(const std::vector<wchar_t>& text, std::vector<int>& best,
                                std::vector<std::vector<CMatch>>& alignments) {
    best.clear();
    alignments.clear();
    int bestScore = 0;
    int bestAverage = 0;
    std::vector<CMatch> matches;
    for (size_t i = 0; i < m_vecNation.size(); ++i) {
        const int s = MatchChars(text, 0, m_vecNation[i], matches);
        if (s == 0 || s < bestScore) continue;
        const int average = MatchAverage(s, m_vecNation[i].size());
        // The higher score wins, and the average over the name's length breaks a tie. Names equal
        // in both are collected together, with alignments in the same order as best, so the caller
        // can tell a clear winner from a draw.
        if (s > bestScore || average > bestAverage) {
            best.assign(1, static_cast<int>(i));
            alignments.assign(1, matches);
            bestScore = s;
            bestAverage = average;
        } else if (average == bestAverage) {
            best.push_back(static_cast<int>(i));
            alignments.push_back(matches);
        }
    }
    return bestScore;
}

bool CNation::MatchNation(std::vector<OCR_RESULT>& chars) {
    InitData();
    std::vector<OCR_RESULT> work = chars;
    bool haveZu = false;
    OCR_RESULT zu{};
    for (size_t i = 0; i < work.size();) {
        const OCR_RESULT& c = work[i];
        // 族 is accepted from any of the first three candidates, as it is often not the first
        // choice.
        if (c.wCode[0] != kZu && c.wCode[1] != kZu && c.wCode[2] != kZu) {
            ++i;
            continue;
        }
        // A 族 at the end is set aside with its box and distances. One further left belongs to a
        // label and is cut off with all before it: 民族汉族 first becomes 汉族, then 汉 with the ending
        // saved.
        if (i + 1 == work.size()) {
            zu = c;
            haveZu = true;
            work.pop_back();
            break;
        }
        work.erase(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(i + 1));
        i = 0;
    }
    std::vector<wchar_t> text = BestCodeText(work);
    int chosen = -1;
    int score = 0;
    std::vector<int> best;
    std::vector<std::vector<CMatch>> alignments;
    for (size_t p = 0; p < text.size() && chosen < 0; ++p) {
        const wchar_t original = text[p];
        // One position is varied at a time while the others keep their best reading. The first
        // candidate that leaves exactly one best name ends the search; otherwise the position is
        // restored before the next is tried.
        for (int k = 0; k < 5; ++k) {
            uint16_t code = work[p].wCode[k];
            if (!IsValidCode(code)) continue;
            if (code == kSheLike1 || code == kSheLike2) code = kShe;
            text[p] = static_cast<wchar_t>(code);
            const int s = FindMaxMatchNation(text, best, alignments);
            if (best.size() == 1) {
                chosen = best[0];
                score = s;
                break;
            }
        }
        text[p] = original;
    }
    if (chosen < 0) return false;
    const std::vector<wchar_t>& name = m_vecNation[static_cast<size_t>(chosen)];
    // A name found with a weak score, below 150 for three characters, counts as a match but leaves
    // the characters as they were read.
    if (score < 50 * static_cast<int>(name.size())) return true;
    std::vector<wchar_t> target = name;
    if (haveZu) target.push_back(static_cast<wchar_t>(kZu));
    // Added places need a plausible box and distances, so they copy the saved 族 or else the last
    // character.
    const OCR_RESULT filler = haveZu ? zu : (work.empty() ? OCR_RESULT{} : work.back());
    work.resize(std::min(work.size(), target.size()));
    while (work.size() < target.size()) work.push_back(filler);
    // Only the first code is overwritten; the distances and other candidates stay those of the
    // recognised characters.
    for (size_t i = 0; i < target.size(); ++i) work[i].wCode[0] = static_cast<uint16_t>(target[i]);
    chars = work;
    return true;
}

int CNation::CheckNation(CStdStr<wchar_t> file, COutPutResult& field) {
    m_strFile = file;
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    if (units.empty()) return 1;
    for (;;) {
        if (MatchNation(units.front().recogInfo.vecResult)) {
            units.erase(units.begin() + 1, units.end());
            return 0;
        }
        if (units.size() == 1) break;
        // The front unit is dropped only while another follows, so one unit is always left for the
        // fallback below.
        units.erase(units.begin());
    }
    std::vector<OCR_RESULT>& chars = units.front().recogInfo.vecResult;
    if (chars.empty()) {
        OCR_RESULT han{};
        han.wCode[0] = kHan;
        chars.push_back(han);
    } else if (chars.size() == 1) {
        chars[0].wCode[0] = kHan;
    } else {
        chars[0].wCode[0] = kHan;
        chars[1].wCode[0] = kZu;
        chars.resize(2);
    }
    return 1;
}

}  // namespace libPelvarodinex
