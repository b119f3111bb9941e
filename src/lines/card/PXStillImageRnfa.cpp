// Card side lines from RNFA lines: the image is shrunk by its width class,
// the validated lines are read back in full-image pixels and sorted into
// the four side strips (or into a vertical and a horizontal list).
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "image/geometry/ImageScale.h"
#include "lines/card/PXLineDetector.h"
#include "lines/edges/RnfaLines.h"

namespace {

// Gray, shrunk copy prepared by `prepare`; false when nothing is left.
template <class Prepare>
bool RnfaLinesOf(CRawImage& image, Prepare prepare, std::vector<LIINE_INFO>& lines) {
    // One factor serves both steps: it sizes the copy and lets GetLine undo that shrink. Changing
    // it in one place alone would put the lines off the strips, which are built from the full
    // image size.
    const float s = CPXLineDetector::CalScale(image.m_nHeight, image.m_nWidth);
    CRawImage scaled(image);
    CImageScale::ResizeImage(&scaled, s);
    CRawImage prepared;
    prepare(scaled, prepared);
    if (!prepared.HasPixels()) return false;
    RNFALines rn(120);
    if (!rn.Process(&prepared)) return false;
    rn.GetLine(lines, s, 3);
    return true;
}

// Callers hand over colour images; the conversion stays in their image.
bool ToGrayInPlace(CRawImage& image) {
    if (!image.HasPixels()) return false;
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, 15);
    return true;
}

}  // namespace

// Works all or nothing: the flags become 1 together once each of the four lists holds a line. An
// image without pixels returns before the flags are touched, and the lists keep their old content
// until pxSelectCardLine clears them.
int CPXLineDetector::pxDetectCardLineBaseRNFALines(CRawImage& image, tagRECT region, std::vector<LIINE_INFO>& left,
                                                   std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                                   std::vector<LIINE_INFO>& bottom, int flags[4]) {
    if (!ToGrayInPlace(image)) return 0;
    for (int i = 0; i < 4; ++i) flags[i] = 0;
    std::vector<LIINE_INFO> lines;
    if (!RnfaLinesOf(image, [](const CRawImage& s, CRawImage& d) { enhance_gray(s, d); }, lines)) return 0;
    tagRECT strips[4];  // sides 1..4: left, right, top, bottom
    for (int side = 1; side <= 4; ++side)
        if (!pxSetHandleRegion(strips[side - 1], region, image.m_nWidth, image.m_nHeight, m_nHandleDivisor, side))
            return 0;
    // Must run before the selection, since isRegion2 compares the orientation that is written
    // here.
    if (!FilterCardLineAngle(lines)) return 0;
    // strips is in side order while the parameters run left, top, right, bottom, hence the indices
    // 0, 2, 1, 3.
    if (!pxSelectCardLine(lines, left, top, right, bottom, strips[0], strips[2], strips[1], strips[3])) return 0;
    for (int i = 0; i < 4; ++i) flags[i] = 1;
    return 1;
}

int CPXLineDetector::RTpxDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& vertical,
                                                     std::vector<LIINE_INFO>& horizontal) {
    if (!ToGrayInPlace(image)) return 0;
    std::vector<LIINE_INFO> lines;
    if (!RnfaLinesOf(image, [](const CRawImage& s, CRawImage& d) { AddProcess(s, d); }, lines)) return 0;
    // With tolerance 45 the two bands meet, and the vertical test comes first: 45 to 135 counts as
    // vertical, 0 to 44 and 136 to 180 as horizontal.
    return RTFilterCardLineAngle(lines, 45, vertical, horizontal);
}

// Counts how many of the four end coordinates lie in the strip widened by 20 pixels. A line may
// overrun the strip along its own direction but not across it: for a left strip of x 0 to 100 and
// y 0 to 400, a vertical line from (50, -100) to (60, 500) holds both x and passes, while one with
// x1 at 130 fails.
bool CPXLineDetector::isRegion2(LIINE_INFO line, tagRECT rect, int side) {
    if (side < 1 || side > 4) return false;
    const int64_t l = static_cast<int64_t>(rect.left) - 20, r = static_cast<int64_t>(rect.right) + 20;
    const int64_t t = static_cast<int64_t>(rect.top) - 20, b = static_cast<int64_t>(rect.bottom) + 20;
    const bool x1 = line.x1 >= l && line.x1 <= r;
    const bool x2 = line.x2 >= l && line.x2 <= r;
    const bool y1 = line.y1 >= t && line.y1 <= b;
    const bool y2 = line.y2 >= t && line.y2 <= b;
    const int held = x1 + x2 + y1 + y2;
    if (held < 2) return false;
    const bool vertical = side <= 2;
    if (held < 4 && !(vertical ? (x1 && x2) : (y1 && y2))) return false;
    return line.orientation == (vertical ? 2 : 1);
}

int CPXLineDetector::pxSelectCardLine(std::vector<LIINE_INFO> lines, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& bottom, tagRECT rcLeft, tagRECT rcTop,
                                      tagRECT rcRight, tagRECT rcBottom) {
    left.clear();
    top.clear();
    right.clear();
    bottom.clear();
    // The first match takes the line, so one that fits both left and right goes to left; one that
    // fits no strip is dropped.
    for (const LIINE_INFO& l : lines) {
        if (isRegion2(l, rcLeft, 1))
            left.push_back(l);
        else if (isRegion2(l, rcRight, 2))
            right.push_back(l);
        else if (isRegion2(l, rcTop, 3))
            top.push_back(l);
        else if (isRegion2(l, rcBottom, 4))
            bottom.push_back(l);
    }
    return !left.empty() && !top.empty() && !right.empty() && !bottom.empty() ? 1 : 0;
}

// Keeps lines within 15 degrees of an axis and tags them, 2 for vertical and 1 for horizontal: 100
// gets 2, 170 gets 1, 40 is dropped.
int CPXLineDetector::FilterCardLineAngle(std::vector<LIINE_INFO>& lines) {
    if (lines.empty()) return 0;
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : lines) {
        const int a = l.angle;
        if (a >= 75 && a <= 105)
            l.orientation = 2;
        else if ((a >= 0 && a <= 15) || (a >= 165 && a <= 180))
            l.orientation = 1;
        else
            continue;
        kept.push_back(l);
    }
    lines.swap(kept);
    return lines.empty() ? 0 : 1;
}

// Sorts the lines into two lists and empties the input. An empty input returns at once and leaves
// both outputs as they were; success needs a line in each.
int CPXLineDetector::RTFilterCardLineAngle(std::vector<LIINE_INFO>& lines, int tolerance,
                                           std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) {
    if (lines.empty()) return 0;
    vertical.clear();
    horizontal.clear();
    const int64_t t = tolerance;
    for (LIINE_INFO l : lines) {
        const int64_t a = l.angle;
        if (a >= 90 - t && a <= 90 + t) {
            l.orientation = 2;
            vertical.push_back(l);
        } else if ((a >= 0 && a <= t) || (a >= 180 - t && a <= 180)) {
            l.orientation = 1;
            horizontal.push_back(l);
        }
    }
    lines.clear();
    return !vertical.empty() && !horizontal.empty() ? 1 : 0;
}
