// Repair of Chinese names recognised character by character.
#include <algorithm>

#include "postproc/CharFrequencyTables.h"
#include "postproc/CharText.h"
#include "postproc/NameCH.h"

namespace libPelvarodinex {

namespace {

constexpr uint16_t kMiddleDot = 0x00B7;

bool InList(const uint16_t* list, int count, uint16_t code) {
    return std::find(list, list + count, code) != list + count;
}

// True when a and b stand next to each other, in that order, as the first candidates of two
// characters.
bool HasPair(const std::vector<OCR_RESULT>& chars, uint16_t a, uint16_t b) {
    for (size_t i = 1; i < chars.size(); ++i)
        if (chars[i - 1].wCode[0] == a && chars[i].wCode[0] == b) return true;
    return false;
}

// Removes the half-open range first..last-1; the caller keeps both indices within the vector.
template <typename T>
void EraseAt(std::vector<T>& v, size_t first, size_t last) {
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(first), v.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace

int CNameCH::cacuRecogConf(const std::vector<OCR_RESULT>& chars) {
    int sum = 0, count = 0;
    for (const OCR_RESULT& c : chars) {
        // A character whose second distance is not larger than its first has no usable margin. It
        // is left out of the count as well, so it does not pull the mean down.
        if (c.wScore[0] >= c.wScore[1]) continue;
        sum += CharMargin(c);
        ++count;
    }
    return count ? sum / count : 0;
}

// Each character scores the percentage of its distance sum that does not belong to the first
// candidate: distances 10, 20, 30, 20 and 20 sum to 100 and give 90. The result is the
// whole-number mean over the range. meanDistance is written only when the end is reached, so the
// early returns leave the caller's value alone.
int CNameCH::ConfirmConfidence(const std::vector<OCR_RESULT>& chars, int first, int last, int& meanDistance) {
    const int n = static_cast<int>(chars.size());
    if (first < 0 || last < first || first >= n || last >= n) return -1;
    int sum = 0, distances = 0;
    for (int i = first; i <= last; ++i) {
        const OCR_RESULT& c = chars[static_cast<size_t>(i)];
        int T = 0;
        for (int k = 0; k < 5; ++k)
            if (IsValidCode(c.wCode[k])) T += c.wScore[k];
        if (T == 0) return 0;
        sum += (T - c.wScore[0]) * 100 / T;
        distances += c.wScore[0];
    }
    const int count = last - first + 1;
    meanDistance = distances / count;
    return sum / count;
}

void CNameCH::eraseMinorityDot(std::vector<OCR_RESULT>& chars) {
    if (chars.size() <= 3) return;
    int64_t widths = 0, heights = 0;
    for (const OCR_RESULT& c : chars) {
        widths += RectWidth(c.rc);
        heights += RectHeight(c.rc);
    }
    // The averages are taken once, before anything is erased, so the limits stay the same for the
    // whole pass.
    const int W = static_cast<int>(widths / static_cast<int64_t>(chars.size()));
    const int H = static_cast<int>(heights / static_cast<int64_t>(chars.size()));
    // A mark must clear its neighbours' edge by a third of the mean height, at most 8: a mean
    // height of 30 gives 8, one of 15 gives 5.
    const int e = std::min(H / 3, 8);
    // The first and last characters are never tested, as they lack a neighbour on one side. After
    // an erase j stays, so the character that moved up is measured against the same left
    // neighbour.
    for (size_t j = 1; j + 1 < chars.size();) {
        const tagRECT& p = chars[j - 1].rc;
        const tagRECT& q = chars[j + 1].rc;
        const tagRECT& c = chars[j].rc;
        // Offsets in 64 bits: fuzzed boxes sit at the ends of the int range.
        const bool high = int64_t{std::min(p.top, q.top)} + 2 >= c.top &&
                          int64_t{c.bottom} < int64_t{std::min(p.bottom, q.bottom)} - e;
        const bool low = int64_t{c.bottom} >= int64_t{std::max(p.bottom, q.bottom)} - 2 &&
                         int64_t{c.top} > int64_t{std::max(p.top, q.top)} + e;
        // Small means at most half the mean in both directions; a thin but tall character such as
        // a vertical stroke is kept by this test.
        const bool small = RectWidth(c) <= W / 2 && RectHeight(c) <= H / 2;
        if (high || low || small)
            chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(j));
        else
            ++j;
    }
}

// Cleans one line in stages: non-CJK characters go first, then leading noise, then a doubtful end
// character, and last a line with a wide gap is split or gets a middle dot. The character and
// rectangle lists run in parallel by index, so a removal inside the line is made in both.
int CNameCH::ModifyName(CRecogInfo& record) {
    std::vector<OCR_RESULT>& chars = record.vecResult;
    std::vector<tagRECT>& rects = record.locateInfo.vecLocateRect;
    // Later steps use one index for both lists, so lists of different length are refused before
    // anything is changed.
    if (rects.size() != chars.size()) return 1;
    for (size_t i = 0; i < chars.size();) {
        if (IsCJKChar(chars[i])) {
            ++i;
            continue;
        }
        EraseAt(chars, i, i + 1);
        EraseAt(rects, i, i + 1);
    }
    if (chars.empty()) return 1;

    // Leading noise: a first mark unlike the characters after it.
    while (chars.size() > 2) {
        // The first character is compared with the averages of up to three characters after it.
        // The loop repeats with the new first character until one fits or only two are left.
        const int k = std::min(static_cast<int>(chars.size()) - 1, 3);
        int sw = 0, sh = 0, st = 0, sm = 0;
        for (int i = 1; i <= k; ++i) {
            const tagRECT& r = chars[static_cast<size_t>(i)].rc;
            sw += RectWidth(r);
            sh += RectHeight(r);
            st += r.top;
            sm += (r.top + r.bottom) / 2;
        }
        const int W = sw / k, H = sh / k, meanTop = st / k, meanMid = sm / k;
        // The first character has to reach below this line. With a mean top of 100 and a mean
        // height of 50, the middle is 125 and the other limit 130, so its bottom must exceed 130;
        // a mark floating near the top is dropped.
        const int L = std::max(meanMid, meanTop + H * 6 / 10);
        const tagRECT& f = chars[0].rc;
        const int w = RectWidth(f), h = RectHeight(f);
        // To stay, the character must also be more than half as high and four tenths as wide as
        // the others, pass seven tenths in one direction, and cover more than a third of the mean
        // area. The area is computed in 64 bits because the product of two box sides can exceed an
        // int.
        if (L < f.bottom && h > H / 2 && w > W * 4 / 10 && (w > W * 7 / 10 || h > H * 7 / 10) &&
            int64_t(w) * h > int64_t(W) * H / 3)
            break;
        EraseAt(chars, 0, 1);
        EraseAt(rects, 0, 1);
    }

    int md = 0;
    if (chars.size() == 3 || chars.size() == 4) {
        const int n = static_cast<int>(chars.size());
        std::vector<int> c(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) c[static_cast<size_t>(i)] = ConfirmConfidence(chars, i, i, md);
        // The scores in c belong to the characters as they stood before an erase. The flag stops
        // the second test once the front has gone, so at most one end character is removed in this
        // step.
        bool firstRemoved = false;
        if (n == 4) {
            const int a = (c[1] + c[2]) / 2;
            if (c[0] >= std::max(a * 16 / 10, a + 100)) {
                EraseAt(chars, 0, 1);
                EraseAt(rects, 0, 1);
                firstRemoved = true;
            }
        }
        if (!firstRemoved) {
            const int s = c[static_cast<size_t>(n - 3)] + c[static_cast<size_t>(n - 2)];
            if (c[static_cast<size_t>(n - 1)] >= std::max(s * 16 / 10, s + 100)) {
                chars.pop_back();
                rects.pop_back();
            }
        }
    }

    if (chars.size() > 3) {
        const int n = static_cast<int>(chars.size());
        // m becomes the index of the character to the right of the widest gap, and s the smallest
        // gap, capped at 100. Overlapping boxes give negative gaps, which count in the mean and in
        // s but can't become the split point.
        int widest = -1, m = -1, gapSum = 0, widthSum = 0, s = 100;
        for (int k = 1; k < n; ++k) {
            const int g = chars[static_cast<size_t>(k)].rc.left - chars[static_cast<size_t>(k - 1)].rc.right;
            if (g >= 0 && g > widest) {
                widest = g;
                m = k;
            }
            gapSum += g;
            widthSum += RectWidth(chars[static_cast<size_t>(k)].rc);
            s = std::min(s, g);
        }
        // Gaps of 5, 40 and 6 give a mean of 17 and a split at m = 2. With a mean width of 30, 40
        // exceeds both 30 and 25 (17 * 3 / 2), so the line is split into 0..1 and 2..3. Beyond
        // five characters the width no longer matters.
        const int G = gapSum / (n - 1);
        const int W = widthSum / (n - 1);
        // No gap of at least 0: nothing to split at.
        if (m > 0 && (widest > std::max(W, G * 3 / 2) || (n > 5 && widest > G * 3 / 2))) {
            const int cL = ConfirmConfidence(chars, 0, m - 1, md);
            const int cR = ConfirmConfidence(chars, m, n - 1, md);
            const int N = record.locateInfo.nMinElementNum;
            // A side may be dropped only if the other still holds N characters. With n = 4, m = 1
            // and N = 2 the left side may go, leaving three, but the right may not, as one would
            // remain.
            const bool removeLeft = n - m >= N;
            const bool removeRight = m >= N;
            // With both sides below 40 nothing is kept, and the size test at the end refuses the
            // line.
            if (cL < 40 && cR < 40) {
                chars.clear();
            } else if (cL < 40) {
                if (removeLeft) {
                    EraseAt(chars, 0, static_cast<size_t>(m));
                    EraseAt(rects, 0, static_cast<size_t>(m));
                }
            } else if (cR < 40) {
                if (removeRight) {
                    chars.resize(static_cast<size_t>(m));
                    rects.resize(static_cast<size_t>(m));
                }
            } else if (cL >= std::max(cR * 16 / 10, cR + 100) && removeLeft) {
                EraseAt(chars, 0, static_cast<size_t>(m));
                EraseAt(rects, 0, static_cast<size_t>(m));
            } else if (cR >= std::max(cL * 16 / 10, cL + 25) && removeRight) {
                chars.resize(static_cast<size_t>(m));
                rects.resize(static_cast<size_t>(m));
            } else {
                // Both parts are kept, so a middle dot is put between them. It starts as a copy of
                // the character after the gap, which fills its remaining fields.
                OCR_RESULT dot = chars[static_cast<size_t>(m)];
                dot.wCode[0] = kMiddleDot;
                const tagRECT& before = rects[static_cast<size_t>(m - 1)];
                // The dot's box fills the gap less the smallest gap on each side: with edges at
                // 100 and 140 and s = 5 it runs from 105 to 135.
                const tagRECT dotRect = {before.right + s, before.top, rects[static_cast<size_t>(m)].left - s,
                                         before.bottom};
                chars.insert(chars.begin() + m, dot);
                rects.insert(rects.begin() + m, dotRect);
            }
        }
    }
    // A name needs two characters, which also lets CheckName use the first one without a test of
    // its own.
    return chars.size() < 2 ? 1 : 0;
}

int CNameCH::CheckFamilyName(OCR_RESULT& character) {
    using namespace freqtables;
    if (InList(kFamilyNames, kFamilyNameCount, character.wCode[0])) return 0;
    // The candidates are tried in recognition order and the first one in the family-name list is
    // promoted. If none is listed the reading stays. The result is 0 either way, and the distances
    // are not changed.
    for (int k = 1; k <= 4; ++k) {
        if (InList(kFamilyNames, kFamilyNameCount, character.wCode[k])) {
            character.wCode[0] = character.wCode[k];
            break;
        }
    }
    return 0;
}

// Pairs of first and second candidate for which CheckNameByFrequency keeps the recogniser's order.
bool CNameCH::IsPass(OCR_RESULT& character) {
    return (character.wCode[0] == 0x54C1 && character.wCode[1] == 0x6676) ||  // 品, 晶
           (character.wCode[0] == 0x7389 && character.wCode[1] == 0x738B);    // 玉, 王
}

void CNameCH::CheckNameByFrequency(std::vector<OCR_RESULT>& chars) {
    if (chars.size() > 4) return;
    for (size_t i = 0; i < chars.size(); ++i) {
        OCR_RESULT& c = chars[i];
        const int d0 = c.wScore[0], d1 = c.wScore[1];
        // d0 = 0: no candidate can come close to a perfect reading.
        if (d0 == 0) continue;
        // Only a close call is reopened: the second distance may be at most a tenth above the
        // first, so 100 against 105 is examined and 100 against 120 is not.
        if (static_cast<double>(d1 - d0) / d0 > 0.1 || d1 < d0 || IsPass(c)) continue;
        int f[3] = {0, 0, 0};
        int count = 0, Sf = 0, Sd = 0;
        for (int k = 0; k < 3 && IsValidCode(c.wCode[k]); ++k) {
            // The first character is looked up as a surname, the others as given-name characters.
            f[k] = i == 0 ? GetSurnameFreqDist(c.wCode[k]) : GetNameFreqDist(c.wCode[k]);
            Sf += f[k];
            Sd += c.wScore[k];
            ++count;
        }
        if (Sd == 0) return;
        int score[3] = {0, 0, 0};
        for (int k = 0; k < count; ++k) {
            // Both parts reward small values, weighted 15 to 85. With frequency distances 30 and
            // 10 and recognition distances 100 and 105, the scores are 4727 and 5271, so the
            // second candidate wins although it was read slightly worse.
            const int a = (Sf - f[k]) * 10000 / std::max(Sf, 1);
            const int b = (Sd - c.wScore[k]) * 10000 / std::max(Sd, 1);
            score[k] = (a * 1500 + b * 8500) / 10000;
        }
        int winner = 0;
        for (int k = 1; k < count; ++k) {
            const int dk = c.wScore[k];
            // A candidate can win only within the same tenth of the first distance, however common
            // it is in names. Equal scores keep the earlier candidate.
            if (dk < d0 || static_cast<double>(dk - d0) / d0 > 0.1) continue;
            if (score[k] > score[winner]) winner = k;
        }
        if (winner != 0) c.wCode[0] = c.wCode[winner];
    }
}

int CNameCH::EmbellishName(CRecogInfo& record) {
    using namespace freqtables;
    std::vector<OCR_RESULT>& chars = record.vecResult;
    // Removes from the character list only, so it has to run after ModifyName, which refuses lists
    // of unequal length.
    chars.erase(std::remove_if(chars.begin(), chars.end(),
                               [](const OCR_RESULT& c) { return InList(kRejected, kRejectedCount, c.wCode[0]); }),
                chars.end());
    // A single character left over is no name, so the result becomes empty.
    if (chars.size() <= 1) chars.clear();
    return 0;
}

// Optionally narrows the units to the line with the best margin, then tries the units from the
// front until ModifyName accepts one. The accepted name gets fixed replacements for look-alike
// characters, then the frequency check, then the final removal of rejected characters.
int CNameCH::CheckName(COutPutResult& field, bool chooseLine) {
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    if (chooseLine) {
        // Starting from 0 means a line needs a positive confidence to be chosen; if none has it,
        // all the units stay for the loop below.
        int best = 0;
        int chosen = -1;
        for (size_t u = 0; u < units.size(); ++u) {
            const std::vector<OCR_RESULT>& chars = units[u].recogInfo.vecResult;
            // Lines holding these pairs come from the ethnic-group field and must not win as a
            // name.
            if (HasPair(chars, 0x6C11, 0x65CF) || HasPair(chars, 0x65CF, 0x6C49)) continue;  // 民族, 族汉
            const int conf = cacuRecogConf(chars);
            if (conf > best) {
                best = conf;
                chosen = static_cast<int>(u);
            }
        }
        if (chosen >= 0) {
            // Copied first, because assign replaces the very elements the chosen unit lives in.
            CRecogUnit unit = units[static_cast<size_t>(chosen)];
            units.assign(1, unit);
            eraseMinorityDot(units[0].recogInfo.vecResult);
        }
    }
    const size_t rounds = units.size();
    bool accepted = false;
    for (size_t t = 0; t < rounds && !units.empty(); ++t) {
        CRecogInfo& record = units[0].recogInfo;
        if (record.vecResult.empty()) return 0;
        if (ModifyName(record) == 0) {
            units.erase(units.begin() + 1, units.end());
            accepted = true;
            break;
        }
        // The last unit is kept even when refused, so the field still has content to show, and the
        // caller learns of the refusal from the 1.
        if (units.size() == 1) {
            EmbellishName(record);
            return 1;
        }
        units.erase(units.begin());
    }
    if (!accepted) return 1;

    CRecogInfo& record = units[0].recogInfo;
    std::vector<OCR_RESULT>& chars = record.vecResult;
    OCR_RESULT& first = chars[0];
    if (first.wCode[0] == 0x6D17 && first.wCode[1] == 0x6D38) first.wCode[0] = 0x51BC;  // 洗 with 洸: 冼
    // Runs before the switch, so a family name promoted from a later candidate goes through the
    // replacements too. Lines of four or more characters keep their first reading here.
    if (chars.size() < 4) CheckFamilyName(chars[0]);
    switch (first.wCode[0]) {
        case 0x660A:  // 昊 with 吴
            if (first.wCode[1] == 0x5434) first.wCode[0] = 0x5434;
            break;
        case 0x4E3B:  // 主
        case 0x4E11:  // 丑
            first.wCode[0] = 0x738B;  // 王
            break;
        case 0x767E:  // 百
            first.wCode[0] = 0x767D;  // 白
            break;
        case 0x7CB1:  // 粱
            first.wCode[0] = 0x6881;  // 梁
            break;
        default:
            break;
    }
    // These replacements are for given names, so the first character is skipped.
    for (size_t i = 1; i < chars.size(); ++i) {
        uint16_t& code = chars[i].wCode[0];
        if (code == 0x6EC7) code = 0x6DC7;       // 滇: 淇
        else if (code == 0x592D) code = 0x5929;  // 夭: 天
        else if (code == 0x6855) code = 0x67CF;  // 桕: 柏
        else if (code == 0x6C4A) code = 0x6C49;  // 汊: 汉
    }
    CheckNameByFrequency(chars);
    EmbellishName(record);
    return 0;
}

int CNameCH::CheckNameEx(COutPutResult& field) {
    for (const CRecogUnit& unit : field.vecRecogUnit)
        if (unit.recogInfo.vecResult.size() > 4) return 0;
    return CheckName(field, false);
}

}  // namespace libPelvarodinex
