// Text lines of the working image, the text box the line selection uses,
// the skew of the lines and the reading of one line.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/IPRecog.h"
#include "cardfind/RotateImage.h"
#include "crop/still/CloudGeneral.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

int MidX(const tagRECT& r) { return (r.left + r.right) / 2; }
int MidY(const tagRECT& r) { return (r.top + r.bottom) / 2; }

// larger / smaller > 1.8 in single precision; a zero divisor reads as
// infinity (or nothing at all when both are zero).
bool RatioExceeds(int a, int b) {
    // Equality does not count as exceeding: 18 against 10 rounds to the same float as the limit
    // and returns false, while 19 against 10 returns true.
    const int big = std::max(a, b), small = std::min(a, b);
    if (small == 0) return big != 0;
    return static_cast<float>(big) / static_cast<float>(small) > 1.8f;
}

constexpr double kPi = 3.141592653589793;

}  // namespace

// A return of 1 only means that the analysis ran; lines may still be empty. The result is copied
// out of the local layout object, so it remains valid after the return.
int CCloudGeneral::GetTextLines(CRawImage& bin, std::vector<TextLineInfo>& lines) {
    lines.clear();
    if (bin.m_nWidth < 2 || bin.m_nHeight < 2) return 0;
    CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(bin, tagRECT{0, 0, bin.m_nWidth - 1, bin.m_nHeight - 1}, 300);
    // A line of one block has no neighbour to take a direction from, so it is left out.
    for (const TextLineInfo& line : layout.m_vecTextLines)
        if (line.m_vecBlocks.size() >= 2) lines.push_back(line);
    return 1;
}

// Returns 0 when the text falls into two groups, otherwise 1. stacked is written only together
// with 0: true for one group above the other, false for side by side. For a 600 x 900 box, h / w
// is 1.5, and five lines in each half give 0 with stacked true.
int CCloudGeneral::CheckIsSingle(tagRECT rc, std::vector<TextLineInfo> lines, bool& stacked) {
    if (lines.size() <= 9) return 1;
    const double w = static_cast<double>(rc.right) - rc.left;
    const double h = static_cast<double>(rc.bottom) - rc.top;
    // h / w > 1.3 and w / h > 2 without dividing by a zero side.
    const bool tall = w > 0 ? h / w > 1.3 : h > 0;
    const bool wide = h > 0 ? w / h > 2.0 : w > 0;
    if (tall) {
        const int mid = MidY(rc);
        int a = 0, b = 0;
        for (const TextLineInfo& l : lines) (MidY(l.m_rcLine) <= mid ? a : b)++;
        // Each half needs four lines of its own, so a few stray lines beside one card do not make
        // a second one. A line centred exactly on the middle counts towards the first half.
        if (a >= 4 && b >= 4) {
            stacked = true;
            return 0;
        }
        return 1;
    }
    if (wide) {
        const int mid = MidX(rc);
        int a = 0, b = 0;
        for (const TextLineInfo& l : lines) (MidX(l.m_rcLine) <= mid ? a : b)++;
        if (a >= 4 && b >= 4) {
            stacked = false;
            return 0;
        }
    }
    return 1;
}

void CCloudGeneral::GetProximateRect(tagRECT& box, std::vector<tagRECT>& chars, std::vector<tagRECT>& upright,
                                     std::vector<tagRECT>& turned) {
    chars.clear();
    box = tagRECT{0, 0, 0, 0};
    // m_nDirect selects which list is used. This is a reference into the caller's vector, so both
    // lists may be cleared only after the last read from it.
    const std::vector<tagRECT>& source = m_nDirect < 2 ? upright : turned;
    for (const tagRECT& r : source) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Keeps boxes of character-like size: at a height of 20, widths from 5 to 30 pass.
        if (h > 11 && w > 4 && w <= 1.5 * h) chars.push_back(r);
    }
    std::vector<std::vector<tagRECT>> lines;
    CIPRotateImage rotate;
    rotate.GenerateTextLinesNew(m_imgWork, chars, lines);
    // When no line forms, the box stays all zero and, unlike at the end of the method, upright and
    // turned keep their content.
    if (lines.empty()) return;
    // The box starts inside out, left and top at the far border and right and bottom at 1, so that
    // the first boxes added pull it to their own extent.
    box = tagRECT{m_nWorkWidth - 1, m_nWorkHeight - 1, 1, 1};
    auto add = [&box](const tagRECT& r) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    };
    for (const std::vector<tagRECT>& line : lines)
        if (line.size() >= 2)
            for (const tagRECT& r : line) add(r);
    const double w = static_cast<double>(box.right) - box.left, h = static_cast<double>(box.bottom) - box.top;
    // A box more than 2.5 times as long as it is wide suggests that the lines cover only a strip
    // of the text, so every kept character is added as well. 600 x 200 triggers this, 500 x 200
    // does not.
    if (w > 2.5 * h || h > 2.5 * w)
        for (const tagRECT& r : chars) add(r);
    upright.clear();
    turned.clear();
}

// Decides whether b continues the text after a. The order matters: a must be the left or upper
// box, and the permitted gap scales with its size. Overlapping boxes give a negative gap, which
// passes.
bool CCloudGeneral::IsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal, int tolDivisor,
                               double gapFactor) {
    if (tolDivisor <= 0) return false;
    if (horizontal) {
        const int ha = a.bottom - a.top, hb = b.bottom - b.top;
        // Tolerance for both size and centre offset. Heights of 30 and 34 with a divisor of 3 give
        // min(10, 11) = 10. For boxes smaller than the divisor it becomes 0, and the strict
        // comparison below then rejects even equal sizes.
        const int tol = std::min(ha / tolDivisor, hb / tolDivisor);
        return std::abs(ha - hb) < tol && b.left - a.right < static_cast<int>(gapFactor * ha) &&
               std::abs(MidY(a) - MidY(b)) <= tol;
    }
    const int wa = a.right - a.left, wb = b.right - b.left;
    const int tol = std::min(wa / tolDivisor, wb / tolDivisor);
    return std::abs(wa - wb) < tol && b.top - a.bottom < static_cast<int>(gapFactor * wa) &&
           std::abs(MidX(a) - MidX(b)) <= tol;
}

bool CCloudGeneral::JudgeIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal) {
    const int wa = a.right - a.left, wb = b.right - b.left;
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    if (wa < 1 && wb < 1 && ha < 1 && hb < 1) return false;
    // Both dimensions are tested whatever the direction. The size test below already limits the
    // one across the text to less than 1.5 times, so in effect this adds a limit for the one along
    // the text.
    if (RatioExceeds(ha, hb) || RatioExceeds(wa, wb)) return false;
    if (horizontal) {
        const double minH = std::min(ha, hb);
        // Heights of 20 and 28 differ by 8, under the limit of 10; with a 20 high the gap must
        // stay below 12 and the centres may be up to 16 apart.
        return std::abs(ha - hb) < 0.5 * minH && b.left - a.right < static_cast<int>(0.6 * ha) &&
               std::abs(MidY(a) - MidY(b)) <= 0.8 * minH;
    }
    const double minW = std::min(wa, wb);
    return std::abs(wa - wb) < 0.5 * minW && b.top - a.bottom < static_cast<int>(0.6 * wa) &&
           std::abs(MidX(a) - MidX(b)) <= 0.8 * minW;
}

// Sorts the caller's boxes in place, finds the longest unbroken chain of neighbours and returns
// its length. The angle, in radians, is set only for chains of five or more; for shorter ones it
// stays 0, so callers must look at the length before using it.
int CCloudGeneral::CalTextAngle(std::vector<tagRECT>& boxes, bool horizontal, float& angle) {
    angle = 0.0f;
    if (boxes.empty()) return 0;
    std::sort(boxes.begin(), boxes.end(), horizontal ? sort_rcx : sort_rcy);
    size_t bestStart = 0, bestLen = 0;
    for (size_t start = 0; start < boxes.size();) {
        size_t end = start + 1;
        while (end < boxes.size() && IsValidNNC(boxes[end - 1], boxes[end], horizontal)) ++end;
        if (end - start > bestLen) {
            bestLen = end - start;
            bestStart = start;
        }
        // The chain broke between end - 1 and end, so one starting inside it could not reach
        // further; the search resumes at the break.
        start = end;
    }
    if (bestLen <= 4) return static_cast<int>(bestLen);
    const tagRECT& f = boxes[bestStart + 1];
    const tagRECT& l = boxes[bestStart + bestLen - 1];
    double a;
    // The angle runs from the second box of the chain to the last. Centres (100,200) and (300,180)
    // give atan(20 / 200), about 0.1, so text rising to the right is positive. The lower bound of
    // 1 keeps the divisor above zero.
    if (horizontal)
        a = std::atan(static_cast<double>(MidY(f) - MidY(l)) / std::max(MidX(l) - MidX(f), 1));
    else
        a = std::atan(static_cast<double>(MidX(l) - MidX(f)) / std::max(MidY(l) - MidY(f), 1));
    angle = static_cast<float>(a);
    return static_cast<int>(bestLen);
}

// A plain mean: the chain lengths do not weight it, they are only checked for being empty.
float CCloudGeneral::CalAngle(std::vector<int>& lengths, std::vector<float>& angles) {
    if (angles.empty()) return 0.0f;
    if (lengths.empty()) return 2147483648.0f;
    float sum = 0.0f;
    for (float a : angles) sum += a;
    return sum / static_cast<float>(angles.size());
}

namespace {

// Chains of every line with five boxes or more; false without a record.
bool MeasureSkew(const std::vector<TextLineInfo>& lines, float& mean) {
    std::vector<int> lengths;
    std::vector<float> angles;
    for (const TextLineInfo& line : lines) {
        // CalTextAngle yields an angle only for chains of more than four boxes, so shorter lines
        // cannot contribute.
        if (line.m_vecBlocks.size() < 5) continue;
        // Works on a copy because CalTextAngle reorders its boxes, and the lines are const here.
        std::vector<tagRECT> boxes = line.m_vecBlocks;
        float a = 0.0f;
        const int n = CCloudGeneral::CalTextAngle(boxes, true, a);
        if (n > 4) {
            lengths.push_back(n);
            angles.push_back(a);
        }
    }
    if (lengths.empty()) return false;
    mean = CCloudGeneral::CalAngle(lengths, angles);
    return true;
}

}  // namespace

// Returns 1 only when turning is worthwhile, from 2 up to 20 degrees either way. Below 2 degrees
// it returns 0, but m_fAngle still holds the measured skew. No usable chain, or a skew beyond 20
// degrees, ends in m_bBigAngle, which this method does not reset.
int CCloudGeneral::GetAngleIDCardProcess(std::vector<TextLineInfo>& lines) {
    float mean = 0.0f;
    if (MeasureSkew(lines, mean)) {
        m_fAngle = mean;
        const double deg = m_fAngle * 180.0 / kPi;
        if (deg >= -20.0 && deg <= 20.0) return deg > -2.0 && deg < 2.0 ? 0 : 1;
    }
    m_bBigAngle = true;
    return 0;
}

// Differs from the ID card variant in that any skew within 20 degrees returns 1, even a tiny one,
// and m_bBigAngle is left alone.
int CCloudGeneral::GetAngleProcess(std::vector<TextLineInfo> lines) {
    float mean = 0.0f;
    if (!MeasureSkew(lines, mean)) return 0;
    m_fAngle = mean;
    const double deg = m_fAngle * 180.0 / kPi;
    return deg >= -20.0 && deg <= 20.0 ? 1 : 0;
}

void CCloudGeneral::GetHorText(std::vector<tagRECT> boxes, std::vector<std::vector<tagRECT>>& lines) {
    std::sort(boxes.begin(), boxes.end(), sort_rcx);
    std::vector<char> used(boxes.size(), 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (used[i]) continue;
        // Boxes stay marked even if their chain turns out too short and is dropped, so each box is
        // tried in one chain only.
        used[i] = 1;
        std::vector<tagRECT> chain{boxes[i]};
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            // The candidate is compared with the last box taken, not with its predecessor in the
            // sorted list, so a chain can step over boxes that belong to another line.
            if (used[j] || !JudgeIsValidNNC(chain.back(), boxes[j], true)) continue;
            chain.push_back(boxes[j]);
            used[j] = 1;
        }
        if (chain.size() >= 4) lines.push_back(chain);
    }
}

void CCloudGeneral::GetValidHorTextLine(CRawImage& /*img*/, std::vector<tagRECT> boxes,
                                        std::vector<std::vector<tagRECT>>& lines) {
    std::vector<std::vector<tagRECT>> found;
    GetHorText(boxes, found);
    // The order matters to a caller that passes the result to CalDVCardAngle, which looks at the
    // first five lines only. Being stable, the sort leaves equal lines in the order they were
    // found.
    std::stable_sort(found.begin(), found.end(), sort_text_long);
    lines = found;
}

bool CCloudGeneral::CalDVCardAngle(std::vector<std::vector<tagRECT>> lines, bool horizontal, float& angle) {
    angle = 0.0f;
    std::vector<float> angles;
    const size_t n = std::min<size_t>(5, lines.size());
    for (size_t i = 0; i < n; ++i) {
        if (lines[i].empty()) continue;
        const tagRECT& f = lines[i].front();
        const tagRECT& l = lines[i].back();
        if (horizontal) {
            angles.push_back(std::atan(static_cast<float>(MidY(f) - MidY(l)) /
                                       static_cast<float>(std::max(MidX(l) - MidX(f), 1))));
        } else {
            const int dy = MidY(l) - MidY(f);
            angles.push_back(std::atan(static_cast<float>(MidX(l) - MidX(f)) / static_cast<float>(dy > 0 ? dy : 1)));
        }
    }
    if (angles.empty()) return false;
    std::sort(angles.begin(), angles.end());
    // The median keeps one badly grouped line from distorting the result: 0.01, 0.02, 0.03 and
    // 0.30 give 0.03, where the mean would be 0.09. With an even count the upper of the two middle
    // values is taken.
    angle = angles[angles.size() / 2];
    return angle > -kPi / 2 && angle < kPi / 2;
}

int CCloudGeneral::recogOneTextLine(CRawImage& img, const TextLineInfo& line, std::wstring& text) {
    CIPRecog recog;
    // Whoever recognises selects first: the kernel keeps one selection.
    if (!recog.RecogKernerInit(KERNAL_GRAY, 7, 1, 1)) return 0;
    int found = 0;
    for (const tagRECT& box : line.m_vecBlocks) {
        OCR_RESULT result{};
        // A box that is not recognised is skipped without a placeholder, so positions in text need
        // not match those in m_vecBlocks. The characters are appended to whatever text already
        // holds.
        if (recog.RecogChar(&img, result, box) != 0) continue;
        text.push_back(static_cast<wchar_t>(result.wCode[0]));
        ++found;
    }
    return found;
}
