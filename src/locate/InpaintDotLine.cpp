// Dotted guide lines: small boxes on one fitted line below, above or inside
// the main text line are erased.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "locate/Inpaint.h"
#include "locate/SequenceGauss.h"

namespace libPelvarodinex {

void CInpaint_::FilterGauss(std::vector<int>& out, std::vector<int>& in, float sigma) {
    SmoothSequenceGauss(out, in, sigma);
}

// With regular 1 the fit is y = intercept + slope * x. When all centres share one x it is fitted
// over y, regular stays 0 and x = slope * y - intercept. Returns 0 with all three outputs zero
// when there are no boxes or all centres coincide.
int CInpaint_::makeLine(Boxes& boxes, float& regular, float& intercept, float& slope) {
    regular = intercept = slope = 0;
    // 64-bit sums: card coordinates of a long line overflow 32 bits.
    int64_t n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const tagRECT& b : boxes) {
        const int64_t x = (static_cast<int64_t>(b.left) + b.right) / 2;
        const int64_t y = (static_cast<int64_t>(b.top) + b.bottom) / 2;
        ++n;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    // Example: centres (0,0), (2,1) and (4,2) give n 3, sx 6, sy 3, sxx 20 and sxy 10, so num is
    // 30 - 18 = 12, dx is 60 - 36 = 24, slope 0.5 and intercept 0.
    const int64_t num = n * sxy - sx * sy;
    const int64_t dx = n * sxx - sx * sx, dy = n * syy - sy * sy;
    if (dx != 0) {
        slope = static_cast<float>(num) / static_cast<float>(dx);
        intercept = (static_cast<float>(sy) - slope * static_cast<float>(sx)) / static_cast<float>(n);
        regular = 1;
        return 1;
    }
    if (dy != 0) {
        slope = static_cast<float>(num) / static_cast<float>(dy);
        intercept = -(static_cast<float>(sx) - slope * static_cast<float>(sy)) / static_cast<float>(n);
        regular = 0;
        return 1;
    }
    return 0;
}

int CInpaint_::EraseDotLine(CRawImage& binary, Boxes& boxes, Groups& groups, int maxDotHeight, int maxDotWidth) {
    if (groups.empty()) return 0;
    size_t main = 0;
    for (size_t g = 1; g < groups.size(); ++g)
        if (groups[g].size() > groups[main].size()) main = g;
    const Boxes& group = groups[main];
    if (group.empty()) return 0;
    const int64_t n = static_cast<int64_t>(group.size());
    int64_t heights = 0, widths = 0, tops = 0, bottoms = 0;
    int minLeft = group[0].left, maxRight = group[0].right;
    for (const tagRECT& b : group) {
        heights += b.bottom - b.top;
        widths += b.right - b.left;
        tops += b.top;
        bottoms += b.bottom;
        minLeft = std::min(minLeft, b.left);
        maxRight = std::max(maxRight, b.right);
    }
    const int hLimit = std::min<int>(maxDotHeight, static_cast<int>(heights / n) / 2);
    // The peak search starts at bin 3 of a histogram with hLimit bins, so this keeps that index
    // valid. A mean height of 24 and maxDotHeight 20 give a limit of 12.
    if (hLimit <= 4) return 0;
    std::vector<int> hist(static_cast<size_t>(hLimit), 0);
    Boxes small, candidates;
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        if (h >= hLimit) continue;
        // small takes short boxes from anywhere and is the list erased from at the end;
        // candidates, limited to the main group's horizontal span, only serve to find the dot
        // height and the fitted line.
        small.push_back(b);
        if (h >= 0 && b.left >= minLeft && b.right <= maxRight) {
            ++hist[static_cast<size_t>(h)];
            candidates.push_back(b);
        }
    }
    std::vector<int> smooth;
    FilterGauss(smooth, hist, 0.4f);
    int p = 3;
    // On equal counts the taller bin wins, and the bin after the peak is then admitted too:
    // smoothed bins 0, 1, 2, 5, 5, 1 give p = 4, then 5.
    for (int i = 3; i < hLimit; ++i)
        if (smooth[static_cast<size_t>(i)] >= smooth[static_cast<size_t>(p)]) p = i;
    if (p < hLimit - 1) ++p;
    int64_t upToPeak = 0;
    for (int i = 0; i <= p && i < hLimit; ++i) upToPeak += smooth[static_cast<size_t>(i)];
    if (upToPeak < 3) return 0;
    Boxes dots;
    for (const tagRECT& b : candidates)
        if (b.bottom - b.top <= p) dots.push_back(b);
    Boxes dotLines;
    Groups dotGroups;
    getTextLines(binary, dots, dotLines, dotGroups, 1);
    if (dotGroups.empty()) return 0;
    size_t largest = 0;
    for (size_t g = 1; g < dotGroups.size(); ++g)
        if (dotGroups[g].size() > dotGroups[largest].size()) largest = g;
    if (dotGroups[largest].size() < 3) return 0;
    float regular = 0, intercept = 0, slope = 0;
    if (!makeLine(dotGroups[largest], regular, intercept, slope)) return 0;
    const int meanTop = static_cast<int>(tops / n), meanBottom = static_cast<int>(bottoms / n);
    const int narrow = std::min<int>(maxDotWidth, static_cast<int>(widths / n) / 2);
    for (const tagRECT& b : small) {
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        const int predicted = static_cast<int>(intercept + static_cast<float>(cx) * slope);
        if (std::abs(predicted - cy) > 3) continue;
        // Above the main line's mean top or below its mean bottom, lying within 3 pixels of the
        // fit is enough. Between them a box must also be narrower than narrow: with narrow 15, a
        // box 14 wide goes and one 15 wide stays.
        const bool outside = cy < meanTop || cy > meanBottom;
        if (outside || (b.bottom - b.top < hLimit && b.right - b.left < narrow)) binary.EraseRect(nullptr, b, 0, 1);
    }
    // 1 means a dot line was fitted, even if no box passed the tests above.
    return 1;
}

}  // namespace libPelvarodinex
