// Video-stream corner mode: side lines in strips around the guide, the
// best-scoring lines per side paired into quadrilaterals that fit the
// guide and the expected proportion, confirmed by document mode.
#include <stdlib.h>

#include <algorithm>
#include <limits>

#include "cardfind/ExclusiveCard.h"
#include "cardfind/RotateImage.h"
#include "crop/ConfirmIDCardCorners.h"
#include "image/components/ConnectAnalyzer.h"

namespace {

// Finds the four corners of a card in a video frame. VsFindCorners collects line candidates for
// each side of the guide, drops short ones, scores the rest, pairs near-parallel lines and keeps
// the single best quadrilateral; the mode then decides how it is confirmed. The steps share
// m_rcMinRegion, m_rcROI and m_fWHRatio, so their order matters: text layout may widen the minimum
// region before lines are scored against it. Accepted corners go to m_vecCorners as left-top,
// right-top, left-bottom, right-bottom, and the orientation to m_nCardDirect.
tagPOINT End1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT End2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }
// The sum is formed in 64 bits so that large coordinates cannot overflow. The shift rounds towards
// minus infinity, so a sum of -1 gives -1.
tagPOINT Middle(const LIINE_INFO& l) {
    return tagPOINT{static_cast<int32_t>((static_cast<int64_t>(l.x1) + l.x2) >> 1),
                    static_cast<int32_t>((static_cast<int64_t>(l.y1) + l.y2) >> 1)};
}

// Distance of the shorter line's midpoint (on a tie the second's) from the
// line through the other's end points.
int Spacing(const LIINE_INFO& first, const LIINE_INFO& second) {
    // The longer line serves as the reference because its end points fix a direction more firmly.
    if (first.length < second.length)
        return CConfirmIDCardCorners::pxgetDistancePoint2Line(End1(second), End2(second), Middle(first));
    return CConfirmIDCardCorners::pxgetDistancePoint2Line(End1(first), End2(first), Middle(second));
}

// Appends the bounding box of each connected component to out without clearing it first.
void ComponentsOf(CRawImage& binary, std::vector<tagRECT>& out) {
    CConnectAnalyzer analyzer(&binary);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        out.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
}

// A template point in the frame, truncated; false when it has no image
// there or lies outside the int range.
bool MapCorner(double x, double y, double M[3][3], int& u, int& v) {
    float fu = 0, fv = 0;
    if (!CConfirmIDCardCorners::transformPoint(x, y, fu, fv, M)) return false;
    // The upper limit is the largest float below 2^31. INT32_MAX itself would round up to 2^31 as
    // a float and let an overflowing cast through. NaN fails the range test as well.
    const float lo = -2147483648.0f, hi = 2147483520.0f;
    if (!(fu >= lo && fu <= hi && fv >= lo && fv <= hi)) return false;
    u = static_cast<int>(fu);
    v = static_cast<int>(fv);
    return true;
}

// Maps an upright template rectangle into the frame and returns the box around its image. An
// all-zero rectangle means there is no usable band; CheckRcValid refuses it for its size.
tagRECT MapBand(double M[3][3], double x0, double y0, double x1, double y1) {
    const tagRECT none{0, 0, 0, 0};
    int ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0, dx = 0, dy = 0;  // (x0,y0), (x1,y0), (x0,y1), (x1,y1)
    if (!MapCorner(x0, y0, M, ax, ay) || !MapCorner(x1, y0, M, bx, by) || !MapCorner(x0, y1, M, cx, cy) ||
        !MapCorner(x1, y1, M, dx, dy))
        return none;
    // Each side comes from its own pair of corners: left corners at x 120 and 112 give 112. A
    // mapping that swaps left and right therefore tends to end with left not below right, and is
    // refused next.
    const tagRECT band{std::min(ax, cx), std::min(ay, by), std::max(bx, dx), std::max(cy, dy)};
    if (band.left < band.right && band.top < band.bottom && band.left > 0 && band.top > 0) return band;
    return none;
}

// max x of the right corners minus min x of the left is below the height.
bool TallerThanWide(const tagPOINT* p) {
    const int64_t w = static_cast<int64_t>(std::max(p[1].x, p[3].x)) - std::min(p[0].x, p[2].x);
    const int64_t h = static_cast<int64_t>(std::max(p[2].y, p[3].y)) - std::min(p[0].y, p[1].y);
    return w < h;
}

}  // namespace

// Success returns 4 or 5 in mode 0, 2 in mode 2 and the mode itself otherwise. Negative values
// tell which stage gave up: -101 image, -104 side lines, -129 text layout, -115 quadrilateral; the
// confirming step adds its own.
int CConfirmIDCardCorners::VsFindCorners(CRawImage& frame, tagRECT guide, bool check180, int mode, int side) {
    if (frame.IsEmpty() || frame.m_nWidth < 101 || frame.m_nHeight < 101) return -101;
    VsGetMaxMinRegions(frame, guide);
    CRawImage gray;
    VsGetGrayImg(frame, gray, mode);
    if (gray.IsEmpty() || gray.m_nBitCount != 8) return -101;
    std::vector<LIINE_INFO> left, top, right, bottom;
    if (!VsDetectSideLine(gray, guide, mode, left, top, right, bottom)) return -104;
    VsFilterByLength(left, top, right, bottom);
    if (left.empty() || top.empty() || right.empty() || bottom.empty()) return -104;
    CRawImage crop;
    std::vector<tagRECT> rects;
    std::vector<std::vector<tagRECT>> lines;
    // This has to come before VsSelectEdge: the layout can push the edges of m_rcMinRegion
    // outwards, and line scores measure their offset from those edges. Modes 0 and 2 need no text
    // and leave crop empty.
    if (mode != 0 && mode != 2) {
        gray.Crop(&crop, m_rcROI);
        if (!VsAutoLayout(crop, rects, lines)) return -129;
    }
    std::vector<FOUR_POINTS> points;
    if (!VsSelectEdge(guide, left, top, right, bottom, points, mode)) return -115;
    // The identity check gets the original frame rather than gray, since it makes its own gray and
    // binary crops.
    if (mode == 0) return VsIDCardProcess(frame, points, side);
    if (mode == 2) return VsBCProcess(gray, m_rcROI, points, check180);
    return VsOthersProcess(crop, rects, lines, points, mode, check180);
}

// ---- Side lines ----

bool CConfirmIDCardCorners::VsDetectSideLine(CRawImage& gray, tagRECT guide, int mode, std::vector<LIINE_INFO>& left,
                                             std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                             std::vector<LIINE_INFO>& bottom) {
    // The detectors may keep old lines after an early failure.
    left.clear(), top.clear(), right.clear(), bottom.clear();
    m_lineDetector.setXY_offScale(m_nXYOffScale);
    int found[4] = {0, 0, 0, 0};
    // Mode 2 returns here, so it neither reads nor advances the failure counter.
    if (mode == 2) return m_lineDetector.pxDetectCardLineBaseRNFALines(gray, guide, left, top, right, bottom, found) != 0;
    // The counter outlives the call. From 0, failures move it to 1, 2, 3 and back to 0, so the
    // third attempt of a failing streak uses the other detector and the fourth returns to the
    // first one. A success restarts the cycle.
    const int ok = DetectLine_count == 2
                       ? m_lineDetector.pxDetectCardLineBaseED(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, guide,
                                                               0.5, left, top, right, bottom, found)
                       : m_lineDetector.pxDetectCardLineBaseRNFALines(gray, guide, left, top, right, bottom, found);
    if (ok != 0) {
        DetectLine_count = 0;
        return true;
    }
    DetectLine_count = (DetectLine_count + 1) % 4;
    return false;
}

void CConfirmIDCardCorners::VsFilterByLength(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                             std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const {
    // With one side already empty no quadrilateral is possible, so the lists stay as they are and
    // the caller rejects them.
    if (left.empty() || top.empty() || right.empty() || bottom.empty()) return;
    // A line must reach a fifth of the minimum region along its own direction. A region 600 wide
    // and 400 high asks 80 of the left and right lines and 120 of the top and bottom ones.
    const int64_t minSide = (static_cast<int64_t>(m_rcMinRegion.bottom) - m_rcMinRegion.top) / 5;
    const int64_t minLevel = (static_cast<int64_t>(m_rcMinRegion.right) - m_rcMinRegion.left) / 5;
    auto keep = [](std::vector<LIINE_INFO>& list, int64_t minLength) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [minLength](const LIINE_INFO& l) { return l.length < minLength; }),
                   list.end());
    };
    keep(left, minSide);
    keep(right, minSide);
    keep(top, minLevel);
    keep(bottom, minLevel);
}

// Gathers character-sized components and groups them into text lines. The crop is taken by value
// because it is turned into gray and then binary in place. m_rcMinRegion changes on full success
// only.
bool CConfirmIDCardCorners::VsAutoLayout(CRawImage crop, std::vector<tagRECT>& rects,
                                         std::vector<std::vector<tagRECT>>& lines) {
    rects.clear();
    lines.clear();
    if (crop.IsEmpty()) return false;
    if (crop.m_nBitCount == 24) crop.TrueColorToGray(nullptr, 0);
    if (crop.m_nBitCount != 8) return false;
    crop.GrayToBinary(nullptr, 6);
    if (crop.IsEmpty() || crop.m_nBitCount != 1) return false;
    std::vector<tagRECT> all;
    ComponentsOf(crop, all);
    for (const tagRECT& r : all) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w <= 0 || h <= 0) continue;
        const int64_t area = static_cast<int64_t>(w) * h;
        // Integer division makes the limit a ratio below 4: a box 10 wide and 39 high gives 3 and
        // passes, at 40 high it gives 4 and fails. The area must lie between 100 and 2000.
        if (h > 9 && area > 99 && h / w < 4 && w / h < 4 && area < 2001) rects.push_back(r);
    }
    CIPRotateImage::MergeCharVertical(rects);
    if (rects.empty()) return false;
    CIPRotateImage().GenerateTextLines(crop, rects, lines);
    // Starts inside out, so the first rectangle sets all four sides. Without any text it stays
    // that way and the test after the loops fails.
    tagRECT box{crop.m_nWidth - 1, crop.m_nHeight - 1, 0, 0};
    for (const std::vector<tagRECT>& line : lines)
        for (const tagRECT& r : line) {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
    if (box.right <= box.left || box.bottom <= box.top) return false;
    // The boxes are relative to the crop; the region is in frame coordinates, so the crop's origin
    // is added before the two are joined.
    box.left += m_rcROI.left, box.right += m_rcROI.left;
    box.top += m_rcROI.top, box.bottom += m_rcROI.top;
    // The region can only grow here, so that it encloses the text that was found.
    m_rcMinRegion.left = std::min(m_rcMinRegion.left, box.left);
    m_rcMinRegion.top = std::min(m_rcMinRegion.top, box.top);
    m_rcMinRegion.right = std::max(m_rcMinRegion.right, box.right);
    m_rcMinRegion.bottom = std::max(m_rcMinRegion.bottom, box.bottom);
    return true;
}

// ---- Quadrilateral selection ----

bool CConfirmIDCardCorners::VsSelectEdge(tagRECT guide, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                         std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                         std::vector<FOUR_POINTS>& points, int mode) {
    points.clear();
    if (left.empty() || top.empty() || right.empty() || bottom.empty()) return false;
    VsGetWHRatio(mode);
    // Scoring must precede pairing: it shortens the lists and rewrites each angle as a deviation,
    // which the pairing compares.
    if (!VsSelectLines(guide, left, top, right, bottom)) return false;
    std::vector<FOUR_LIINES> quads;
    if (!VsSelectByParallelLines(left, right, top, bottom, quads)) return false;
    // Leaves exactly one quadrilateral on success, so points ends up with one entry.
    if (!VsSelectBestLines(mode, guide, quads)) return false;
    VsLines2Points(quads, points);
    return !points.empty();
}

void CConfirmIDCardCorners::VsGetWHRatio(int mode) {
    // Expected width divided by height, against which VsCheck4LinesValid measures each candidate.
    m_fWHRatio = mode == 0 ? 1.585f : mode == 2 ? 1.65f : mode == 6 ? 1.43f : 1.42f;
}

bool CConfirmIDCardCorners::VsSelectLines(tagRECT guide, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                          std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const {
    // A card needs all four sides, so the first one without a usable line ends the search.
    if (!VsSelectScoreLine(guide, left, 1) || !VsSelectScoreLine(guide, right, 2) ||
        !VsSelectScoreLine(guide, top, 3) || !VsSelectScoreLine(guide, bottom, 4))
        return false;
    for (std::vector<LIINE_INFO>* list : {&left, &right, &top, &bottom}) VsFilterLinesByScore(*list);
    return true;
}

// Drops lines outside the maximum region or away from the guide, scores and sorts the rest. Sides
// are 1 left, 2 right, 3 top, 4 bottom; another number empties the list.
bool CConfirmIDCardCorners::VsSelectScoreLine(tagRECT guide, std::vector<LIINE_INFO>& list, int side) const {
    if (side < 1 || side > 4) {
        list.clear();
        return false;
    }
    const tagRECT& mx = m_rcMaxRegion;
    auto inMax = [&mx](int x, int y) { return x >= mx.left && x <= mx.right && y >= mx.top && y <= mx.bottom; };
    const bool upright = side <= 2;
    const int edge = side == 1 ? m_rcMinRegion.left : side == 2 ? m_rcMinRegion.right
                                                   : side == 3 ? m_rcMinRegion.top : m_rcMinRegion.bottom;
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : list) {
        if (!inMax(l.x1, l.y1) || !inMax(l.x2, l.y2)) continue;
        const tagPOINT m = Middle(l);
        // Checks the position along the side only: a left line needs its middle between the
        // guide's top and bottom. Its distance across is left to the score.
        if (upright ? (m.y < guide.top || m.y > guide.bottom) : (m.x < guide.left || m.x > guide.right)) continue;
        // Degrees away from the ideal direction, whichever way the line runs. An upright line at
        // 275 gives 5, a level one at 357 gives 3.
        const int deviation = upright ? std::min(abs(270 - l.angle), abs(l.angle - 90))
                                      : std::min({l.angle, 360 - l.angle, abs(180 - l.angle)});
        const int64_t offset = std::llabs(static_cast<int64_t>(edge) - (upright ? m.x : m.y));
        // Length earns points; tilt and distance from the region's edge cost them. Length 300,
        // deviation 2 and offset 10 give 6000 - 400 - 500 = 5100. The 64-bit sum is clamped when
        // stored.
        const int64_t score = 20 * static_cast<int64_t>(l.length) - 200 * static_cast<int64_t>(deviation) - 50 * offset;
        // From here on angle holds the deviation, no longer the direction, so a list must not be
        // scored twice.
        l.angle = deviation;
        l.score = static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
        kept.push_back(l);
    }
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    list.swap(kept);
    return !list.empty();
}

void CConfirmIDCardCorners::VsFilterLinesByScore(std::vector<LIINE_INFO>& list) {
    const size_t n = list.size();
    // Cuts from the end, so the list must already be sorted. Of 1, 2, 3 and 4 lines it keeps 1, 2,
    // 2 and 3, and never more than 3.
    list.resize(std::min(n, std::min(n / 2 + 1, static_cast<size_t>(3))));
}

// Joins every left-right pair with every top-bottom pair when the deviations within each pair
// differ by at most 10. With three lines a side that is at most 9 x 9 = 81 quadrilaterals.
bool CConfirmIDCardCorners::VsSelectByParallelLines(const std::vector<LIINE_INFO>& left,
                                                    const std::vector<LIINE_INFO>& right,
                                                    const std::vector<LIINE_INFO>& top,
                                                    const std::vector<LIINE_INFO>& bottom,
                                                    std::vector<FOUR_LIINES>& quads) {
    quads.clear();
    std::vector<std::pair<LIINE_INFO, LIINE_INFO>> sides, levels;
    for (const LIINE_INFO& l : left)
        for (const LIINE_INFO& r : right)
            if (abs(l.angle - r.angle) <= 10) sides.emplace_back(l, r);
    for (const LIINE_INFO& t : top)
        for (const LIINE_INFO& b : bottom)
            if (abs(t.angle - b.angle) <= 10) levels.emplace_back(t, b);
    for (const auto& tb : levels)
        for (const auto& lr : sides) {
            FOUR_LIINES q{};
            // The order left, right, top, bottom is fixed: VsCheck4LinesValid addresses the lines
            // by index.
            q.lines[0] = lr.first, q.lines[1] = lr.second, q.lines[2] = tb.first, q.lines[3] = tb.second;
            quads.push_back(q);
        }
    return !quads.empty();
}

// Computes corners, spacings and sums for one candidate and judges it. The fields are filled even
// when the answer is false, so callers must look at the result first.
bool CConfirmIDCardCorners::VsCheck4LinesValid(FOUR_LIINES& quad, tagRECT guide) const {
    LIINE_INFO &left = quad.lines[0], &right = quad.lines[1], &top = quad.lines[2], &bottom = quad.lines[3];
    // Puts the left end of level lines and the upper end of upright ones first; the corner tests
    // below depend on it.
    for (LIINE_INFO* l : {&top, &bottom})
        if (l->x1 > l->x2) std::swap(l->x1, l->x2), std::swap(l->y1, l->y2);
    for (LIINE_INFO* l : {&left, &right})
        if (l->y1 > l->y2) std::swap(l->x1, l->x2), std::swap(l->y1, l->y2);
    tagPOINT p[4] = {GetCrossPoint(End1(left), End2(left), End1(top), End2(top)),
                     GetCrossPoint(End1(right), End2(right), End1(top), End2(top)),
                     GetCrossPoint(End1(left), End2(left), End1(bottom), End2(bottom)),
                     GetCrossPoint(End1(right), End2(right), End1(bottom), End2(bottom))};
    for (tagPOINT& q : p) CheckPointValid(q);
    const int64_t t = 10;
    // Lines may stop short of a corner but may run past it by 10 pixels at most. A top line
    // starting at x 100 accepts a left-top corner up to x 110.
    bool valid = p[0].x <= top.x1 + t && p[0].y <= left.y1 + t && p[1].x >= top.x2 - t && p[1].y <= right.y1 + t &&
                 p[2].x <= bottom.x1 + t && p[2].y >= left.y2 - t && p[3].x >= bottom.x2 - t &&
                 p[3].y >= right.y2 - t;
    // dH is the height between top and bottom, dV the width between left and right. With 640 by
    // 400 the ratio is 1.6, a deviation of about 0.015 from 1.585.
    const int dH = Spacing(top, bottom), dV = Spacing(left, right);
    // A zero spacing has no proportion: the test fails.
    if (dH > 0) quad.ratioDeviation = fabsf(m_fWHRatio - static_cast<float>(dV) / static_cast<float>(dH));
    else valid = false;
    const double gw = static_cast<double>(guide.right) - guide.left, gh = static_cast<double>(guide.bottom) - guide.top;
    // Width and height may each differ from the guide by a quarter: a guide 800 wide accepts 600
    // to 1000.
    valid = valid && dV >= 0.75 * gw && dV <= 1.25 * gw && dH >= 0.75 * gh && dH <= 1.25 * gh &&
            quad.ratioDeviation <= 0.3f;
    quad.lengthSum = left.length + right.length + top.length + bottom.length;
    quad.perimeter = pxgetDistance(p[0], p[1]) + pxgetDistance(p[0], p[2]) + pxgetDistance(p[2], p[3]) +
                     pxgetDistance(p[1], p[3]);
    for (int i = 0; i < 4; ++i) quad.corners.points[i] = p[i];
    quad.corners.flag = dH <= dV ? 1 : 0;
    return valid;
}

bool CConfirmIDCardCorners::VsSelectBestLines(int, tagRECT guide, std::vector<FOUR_LIINES>& quads) const {
    std::vector<FOUR_LIINES> kept;
    for (FOUR_LIINES& q : quads) {
        q.valid = VsCheck4LinesValid(q, guide) ? 1 : 0;
        // A zero perimeter must be dropped before the division in the score.
        if (!q.valid || q.perimeter <= 0) continue;
        // Mostly the share of the outline covered by real lines. Lengths of 1800 on a perimeter of
        // 2000 with deviation 0.1 give 81 + 9.7 = 90.7. A valid deviation is at most 0.3 and costs
        // at most 0.9, so it decides only between close candidates.
        q.score = static_cast<float>(q.lengthSum * 90.0 / static_cast<double>(q.perimeter) +
                                     10.0 * (1.0 - q.ratioDeviation * 3.0 / 10.0));
        kept.push_back(q);
    }
    quads.clear();
    if (kept.empty()) return false;
    std::stable_sort(kept.begin(), kept.end(), sort_score);
    quads.push_back(kept.front());
    return true;
}

FOUR_POINTS CConfirmIDCardCorners::VsLines2Points(const FOUR_LIINES& quad) { return quad.corners; }

void CConfirmIDCardCorners::VsLines2Points(const std::vector<FOUR_LIINES>& quads, std::vector<FOUR_POINTS>& points) {
    points.clear();
    for (const FOUR_LIINES& q : quads) points.push_back(VsLines2Points(q));
}

// ---- Identity card ----

int CConfirmIDCardCorners::VsIDCardProcess(CRawImage frame, const std::vector<FOUR_POINTS>& points, int side) {
    if (points.empty() || frame.IsEmpty()) return -1;
    for (const FOUR_POINTS& q : points) {
        const tagPOINT* p = q.points;
        // The template corners run clockwise while points are stored row by row, so the last two
        // are swapped in dst.
        double src[4][2] = {{0, 0}, {856, 0}, {856, 540}, {0, 540}};
        double dst[4][2] = {{double(p[0].x), double(p[0].y)},
                            {double(p[1].x), double(p[1].y)},
                            {double(p[3].x), double(p[3].y)},
                            {double(p[2].x), double(p[2].y)}};
        double M[3][3];
        // A nonzero result means no usable transform, and the next candidate is tried.
        if (pxgetPerspectiveTransformEx(src, dst, M) != 0) continue;
        int direct = 0;
        bool front = false;
        if (!VsExclusive(frame, M, side, direct, front)) continue;
        // Written only after a confirmation, so -139 leaves the corners and orientation of an
        // earlier frame in place.
        m_nCardDirect = direct;
        m_vecCorners.assign(p, p + 4);
        return front ? 4 : 5;
    }
    return -139;
}

// Side 4 allows the front only, 5 the back only, and 0 tries the front and then the back. Any
// other value fails. On success front tells which one matched.
bool CConfirmIDCardCorners::VsExclusive(CRawImage frame, double M[3][3], int side, int& direct, bool& front) {
    if (frame.m_nWidth < 100 || frame.m_nHeight < 100) return false;
    if (side == 4 || side == 0) {
        if (VsFront(frame, M, direct)) return front = true, true;
        if (side == 4) return false;
    }
    if (side == 5 || side == 0) {
        if (VsBack(frame, M, direct)) return front = false, true;
    }
    return false;
}

// Tries the upright band before the one for a card turned by 180 degrees. direct becomes 0 or 2
// accordingly and is untouched when neither fits.
bool CConfirmIDCardCorners::VsFront(CRawImage& frame, double M[3][3], int& direct) {
    if (CheckRcValid(frame, GetFront0Rect(M), M, 4, true)) return direct = 0, true;
    if (CheckRcValid(frame, GetFront180Rect(M), M, 4, false)) return direct = 2, true;
    return false;
}

bool CConfirmIDCardCorners::VsBack(CRawImage& frame, double M[3][3], int& direct) {
    if (CheckRcValid(frame, GetBack0Rect(M), M, 5, true)) return direct = 0, true;
    if (CheckRcValid(frame, GetBack180Rect(M), M, 5, false)) return direct = 2, true;
    return false;
}

tagRECT CConfirmIDCardCorners::GetFront0Rect(double M[3][3]) { return MapBand(M, 10, 430, 840, 500); }
// The rows mirror those of the upright band in the 540-high template: 540 - 500 = 40 and 540 - 430
// = 110.
tagRECT CConfirmIDCardCorners::GetFront180Rect(double M[3][3]) { return MapBand(M, 10, 40, 840, 110); }
tagRECT CConfirmIDCardCorners::GetBack0Rect(double M[3][3]) { return MapBand(M, 200, 380, 330, 490); }
// The mirrored upright band would be 526 to 656 by 50 to 160; this one is slightly wider on each
// side.
tagRECT CConfirmIDCardCorners::GetBack180Rect(double M[3][3]) { return MapBand(M, 520, 40, 660, 165); }

// Cuts the band out, turns it upright if needed and requires enough character-like components
// before the costlier recognition. The thresholds depend on type, 4 for the front and 5 for the
// back.
bool CConfirmIDCardCorners::CheckRcValid(CRawImage& frame, tagRECT band, double M[3][3], int type, bool upright) {
    if (frame.IsEmpty()) return false;
    if (static_cast<int64_t>(band.right) - band.left <= 4 || static_cast<int64_t>(band.bottom) - band.top <= 4)
        return false;
    CRawImage crop, gray, binary;
    if (!frame.Crop(&crop, band) || crop.IsEmpty()) return false;
    if (!upright) crop.Rotate(nullptr, 2, 0.0);
    // Each depth must yield both forms: binary for the components, gray for the recogniser.
    // Another depth leaves both empty and is refused below.
    if (crop.m_nBitCount == 24) {
        crop.TrueColorToGray(&gray, -1);
        gray.GrayToBinary(&binary, 6);
    } else if (crop.m_nBitCount == 8) {
        gray = crop;
        gray.GrayToBinary(&binary, 6);
    } else if (crop.m_nBitCount == 1) {
        binary = crop;
        crop.BinToGray(&gray);
    }
    if (binary.IsEmpty() || binary.m_nBitCount != 1 || gray.IsEmpty()) return false;
    std::vector<tagRECT> rects;
    ComponentsOf(binary, rects);
    VsMergeCCN(rects);
    const size_t n = rects.size();
    // A front needs 21 components and an even text line; VsCalTextAngle answers true for an uneven
    // one. A back needs just 6 components.
    if (type == 4) {
        if (n < 21) return false;
        if (VsCalTextAngle(rects, band, M, true)) return false;
    } else if (n < 6) {
        return false;
    }
    tagRECT none{0, 0, 0, 0};
    return ExclusiveCard(&none).VsProcess(gray, type, rects) > 0;
}

void CConfirmIDCardCorners::VsMergeCCN(std::vector<tagRECT>& rects) {
    std::vector<tagRECT> merged = rects;
    CIPRotateImage::MergeCharVertical(merged);
    rects.clear();
    for (const tagRECT& r : merged) {
        const double w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.bottom) - r.top;
        if (h <= 9 || w < 0 || w * h > 5000) continue;
        // Narrow boxes up to 25 wide may be of any slenderness, which also avoids dividing by a
        // zero width. A box 30 wide and 70 high has a ratio of 2.33 and is dropped.
        if ((w <= 25 || h / w <= 2) && w / h <= 1.5) rects.push_back(r);
    }
    // VsCalTextAngle links each box with the next one in the list, so the order must follow the
    // text.
    std::stable_sort(rects.begin(), rects.end(), CompareLeft);
}

// Tells whether b can follow a in one text line: similar size, a gap below twice a's size and
// nearly equal centres. The order of the arguments matters for the gap.
bool CConfirmIDCardCorners::VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal) {
    if (horizontal) {
        const int64_t ha = static_cast<int64_t>(a.bottom) - a.top, hb = static_cast<int64_t>(b.bottom) - b.top;
        // Heights 30 and 24 give a tolerance of min(10, 8) = 8. Their difference of 6 passes, the
        // gap must stay below 60 and the centres within 8. Heights under 3 give 0 and never match.
        const int64_t e = std::min(ha / 3, hb / 3);
        if (std::llabs(ha - hb) >= e || static_cast<int64_t>(b.left) - a.right >= 2 * ha) return false;
        const int64_t ca = (static_cast<int64_t>(a.top) + a.bottom) / 2, cb = (static_cast<int64_t>(b.top) + b.bottom) / 2;
        return std::llabs(ca - cb) <= e;
    }
    const int64_t wa = static_cast<int64_t>(a.right) - a.left, wb = static_cast<int64_t>(b.right) - b.left;
    const int64_t e = std::min(wa / 5, wb / 5);
    if (std::llabs(wa - wb) >= e || static_cast<int64_t>(b.top) - a.bottom >= 2 * wa) return false;
    const int64_t ca = (static_cast<int64_t>(a.left) + a.right) / 2, cb = (static_cast<int64_t>(b.left) + b.right) / 2;
    return std::llabs(ca - cb) <= e;
}

// Finds the longest run of linked characters and measures how far their lower edges scatter. True
// means the line is uneven or too short to judge, so the caller rejects the band.
bool CConfirmIDCardCorners::VsCalTextAngle(const std::vector<tagRECT>& rects, tagRECT band, double M[3][3],
                                           bool horizontal) {
    size_t bestStart = 0, bestLength = 0;
    for (size_t start = 0; start < rects.size();) {
        size_t end = start + 1;
        while (end < rects.size() && VsIsValidNNC(rects[end - 1], rects[end], horizontal)) ++end;
        // The strict comparison keeps the earliest of equally long runs.
        if (end - start > bestLength) bestStart = start, bestLength = end - start;
        start = end;
    }
    if (bestLength < 5) return true;
    std::vector<double> ys;
    for (size_t i = bestStart; i < bestStart + bestLength; ++i) {
        float u = 0, v = 0;
        const double x = static_cast<double>(rects[i].left) + band.left, y = static_cast<double>(rects[i].bottom) + band.top;
        // Measuring in the template removes the tilt and perspective of the card in the frame, so
        // the limits below are in template units.
        if (!RevetransformPoint(x, y, u, v, M)) continue;
        if (u < 1e-6f || v < 1e-6f) continue;
        ys.push_back(v);
    }
    // When no point could be mapped back nothing speaks against the line, and it counts as even.
    if (ys.empty()) return false;
    double mean = 0;
    for (double y : ys) mean += y;
    mean /= static_cast<double>(ys.size());
    double d = 0;
    // Mean absolute deviation: values 480, 482 and 484 have the mean 482 and give 4 / 3, about
    // 1.33.
    for (double y : ys) d += fabs(y - mean);
    d /= static_cast<double>(ys.size());
    const size_t n = bestLength;
    // Longer runs are allowed more scatter: 1.2 below 10 characters, 2.5 up to 20 and 3.0 beyond.
    // The limit follows the length of the run, not the number of points mapped back.
    return (d > 2.5 && n >= 10 && n <= 20) || (d > 1.2 && n < 10) || (d > 3.0 && n > 20);
}

// ---- Business cards and other cards ----

int CConfirmIDCardCorners::VsBCProcess(CRawImage gray, tagRECT guide, const std::vector<FOUR_POINTS>& points,
                                       bool check180) {
    if (points.empty()) return -1;
    m_nCardDirect = 0;
    const tagPOINT* p = points.front().points;
    // An upright card is refused before the corners are stored, though the orientation has already
    // been reset to 0.
    if (TallerThanWide(p)) return -141;
    m_vecCorners.assign(p, p + 4);
    if (check180) {
        // The guide parameter receives m_rcROI from VsFindCorners. Cropping in place is harmless
        // to the caller because gray is a copy.
        gray.Crop(nullptr, guide);
        IsBlackImageEx(gray);
        m_nCardDirect = VsBCNewDirectY(gray);
    }
    return 2;
}

int CConfirmIDCardCorners::VsOthersProcess(CRawImage crop, const std::vector<tagRECT>& rects,
                                           const std::vector<std::vector<tagRECT>>& lines,
                                           const std::vector<FOUR_POINTS>& points, int mode, bool check180) {
    if (points.empty() || rects.empty() || lines.empty()) return -1;
    const tagPOINT* p = points.front().points;
    if (TallerThanWide(p)) return -141;
    m_nCardDirect = 0;
    if (check180 && !crop.IsEmpty()) {
        CRawImage turned(crop);
        turned.Rotate(nullptr, 2, 0.0);
        bool upsideDown = false;
        CIPRotateImage rotate;
        // Text lines are asked first; single components decide only when that call returns 0.
        if (rotate.Evaluate180OrientationByTextLines(crop, turned, lines, upsideDown) == 0)
            rotate.Evaluate180OrientationByCCN(crop, turned, rects, upsideDown);
        m_nCardDirect = upsideDown ? 2 : 0;
    }
    m_vecCorners.assign(p, p + 4);
    // The mode doubles as the success value that VsFindCorners hands on.
    return mode;
}
