// Card-size windows and the four-line quadrilateral candidates of the
// scanner border search, with their scoring.
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"
#include "cardfind/scanner/ScannerSupport.h"

using namespace pxscanner;
using libIPLayout::TextLineInfo;

namespace {

// One card-size window for a 1920-pixel page; a closed flag includes the
// upper bound (lower bounds are always open).
struct Window {
    float wLo, wHi;
    bool wClosed;
    float hLo, hHi;
    bool hClosed;
    // Limits for the longer side divided by the shorter. Both are open, and they are not scaled
    // because a ratio does not depend on resolution.
    double rLo, rHi;
};

// Width and height limits are tied to orientation, so a card size meant for both needs a second
// row with the two swapped. Windows may overlap: one match is enough, and the order of rows does
// not change the result.
const Window kWindows[] = {
    {750, 850, true, 1150, 1350, true, 1.45, 1.7},   {1150, 1350, true, 750, 850, true, 1.45, 1.7},
    {1270, 1400, false, 840, 950, true, 1.45, 1.7},  {840, 950, true, 1270, 1400, false, 1.45, 1.7},
    {1100, 1300, false, 680, 810, false, 1.4, 1.8},  {680, 810, false, 1100, 1300, false, 1.4, 1.8},
    {1450, 1500, false, 1000, 1050, false, 1.38, 1.55}, {1000, 1050, false, 1450, 1500, false, 1.38, 1.55},
    {1500, 1550, false, 1050, 1100, false, 1.38, 1.55}, {1050, 1100, false, 1500, 1550, false, 1.38, 1.55},
    {1550, 1680, false, 1080, 1140, false, 1.38, 1.55}, {1080, 1140, false, 1550, 1680, false, 1.38, 1.55},
    {1650, 2050, false, 1000, 1400, false, 1.38, 1.55}, {1250, 1360, false, 850, 960, false, 1.4, 1.5},
    {850, 960, false, 1250, 1360, false, 1.4, 1.5},  {1300, 1400, false, 880, 960, true, 1.37, 1.49},
    {840, 960, true, 1300, 1400, false, 1.37, 1.49}, {1380, 1450, false, 950, 1000, true, 1.37, 1.49},
    {950, 1000, true, 1380, 1450, false, 1.37, 1.49},
};

// The limits are scaled by e, not the value. With e = 0.5 the span 750 to 850 becomes 375 to 425:
// 375 fails, 376 passes, and 425 passes only if the upper end is closed.
bool InSpan(int v, float lo, float hi, bool closed, float e) {
    const float fv = static_cast<float>(v);
    return fv > lo * e && (closed ? fv <= hi * e : fv < hi * e);
}

}  // namespace

// Accepts a rectangle only if it is large enough and fits one of the card windows. On a 1920 by
// 1080 page at scale 1, 1200 by 800 passes the area limit of about 580608 and matches the second
// window with ratio 1.5. A 900 by 900 square is big enough too, but its ratio of 1 fits no window.
int CAutoCrop::ProdCheckRcValidEx(tagRECT rect) {
    const int64_t w = static_cast<int64_t>(rect.right) - rect.left, h = static_cast<int64_t>(rect.bottom) - rect.top;
    // Sizes first: a zero side never reaches the ratio.
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return 0;
    // Converts the 1920-pixel table to the working image: a 1920-wide page at scale 0.5 gives e =
    // 0.5, so a side needs at least 340 pixels.
    const float e = m_fProdScale * static_cast<float>(m_nProdPageWidth) / 1920.0f;
    if (static_cast<double>(w) * static_cast<double>(h) < 0.28 * m_nImgWidth * m_nImgHeight) return 0;
    if (static_cast<float>(w) < 680 * e || static_cast<float>(h) < 680 * e) return 0;
    if (w > 1.8 * h || h > 1.8 * w) return 0;
    const double r = static_cast<double>(std::max(w, h)) / static_cast<double>(std::min(w, h));
    for (const Window& win : kWindows) {
        // The narrowing to int loses nothing, because larger sides were refused at the top.
        if (InSpan(static_cast<int>(w), win.wLo, win.wHi, win.wClosed, e) &&
            InSpan(static_cast<int>(h), win.hLo, win.hHi, win.hClosed, e) && r > win.rLo && r < win.rHi)
            return 1;
    }
    return 0;
}

// Looser check without the windows: same minimum area and sides, but only the orientation and a
// ratio up to 1.75 count. A 1200 by 800 rectangle passes as landscape and fails as portrait; a
// square passes either way.
int CAutoCrop::ProdCheckRcValid(tagRECT rect, bool landscape) {
    const int64_t w = static_cast<int64_t>(rect.right) - rect.left, h = static_cast<int64_t>(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0) return 0;
    const float e = m_fProdScale * static_cast<float>(m_nProdPageWidth) / 1920.0f;
    if (static_cast<double>(w) * static_cast<double>(h) < 0.28 * m_nImgWidth * m_nImgHeight) return 0;
    if (static_cast<float>(w) < 680 * e || static_cast<float>(h) < 680 * e) return 0;
    if (!landscape) return h >= w && h <= 1.75 * w ? 1 : 0;
    return w >= h && w <= 1.75 * h ? 1 : 0;
}

// The comparators here are strict, as the standard sorts require, so equal entries keep their
// order under stable_sort.
bool CAutoCrop::sort_by_Lx(const LIINE_INFO& a, const LIINE_INFO& b) { return a.x1 < b.x1; }
bool CAutoCrop::sort_by_Ly(const LIINE_INFO& a, const LIINE_INFO& b) { return a.y1 < b.y1; }
bool CAutoCrop::sort_by_LyMax(const LIINE_INFO& a, const LIINE_INFO& b) { return a.y1 > b.y1; }
bool CAutoCrop::sort_by_Len(const LIINE_INFO& a, const LIINE_INFO& b) { return a.length > b.length; }
bool CAutoCrop::sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b) { return a.score > b.score; }

// Crosses the endless lines through a-b and c-d, so the point may lie beyond either segment. For
// (0, 10)-(100, 10) and (20, 0)-(20, 100) det is 10000 and the result is (20, 10). Parallel lines
// give (-1, -1), which CheckPointValid reports as outside.
tagPOINT CAutoCrop::GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d) {
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y, x3 = c.x, y3 = c.y, x4 = d.x, y4 = d.y;
    const double det = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (fabs(det) < 1e-6) return tagPOINT{-1, -1};
    const double p = x1 * y2 - y1 * x2, q = x3 * y4 - y3 * x4;
    const double x = (p * (x3 - x4) - (x1 - x2) * q) / det;
    const double y = (p * (y3 - y4) - (y1 - y2) * q) / det;
    return tagPOINT{SatInt(x + 0.5), SatInt(y + 0.5)};
}

// Moves the point into the image and returns 0 if it had to be moved, so a caller gets a usable
// point even when the check fails.
int CAutoCrop::CheckPointValid(tagPOINT& p) {
    bool inside = true;
    if (p.x < 0) p.x = 0, inside = false;
    if (p.y < 0) p.y = 0, inside = false;
    if (p.x > m_nImgWidth - 1) p.x = m_nImgWidth - 1, inside = false;
    if (p.y > m_nImgHeight - 1) p.y = m_nImgHeight - 1, inside = false;
    return inside ? 1 : 0;
}

// Expects the lines in the order top, bottom, left, right and writes the corners as left-top,
// left-bottom, right-top, right-bottom. PtInRect and Check4LinesValid rely on that order. The
// corners are filled in even when 0 is returned.
int CAutoCrop::CheckClosedRect(FOUR_LIINES& four, FOUR_POINTS& corners) {
    const LIINE_INFO& top = four.lines[0];
    const LIINE_INFO& bottom = four.lines[1];
    const LIINE_INFO& left = four.lines[2];
    const LIINE_INFO& right = four.lines[3];
    tagPOINT lt = GetCrossPoint(P1(top), P2(top), P1(left), P2(left));
    tagPOINT lb = GetCrossPoint(P1(bottom), P2(bottom), P1(left), P2(left));
    tagPOINT rt = GetCrossPoint(P1(top), P2(top), P1(right), P2(right));
    tagPOINT rb = GetCrossPoint(P1(bottom), P2(bottom), P1(right), P2(right));
    // The single & makes all four calls run; && would stop at the first bad corner and leave the
    // others unclamped.
    const int ok = CheckPointValid(lt) & CheckPointValid(lb) & CheckPointValid(rt) & CheckPointValid(rb);
    corners.points[0] = lt;
    corners.points[1] = lb;
    corners.points[2] = rt;
    corners.points[3] = rb;
    corners.flag = 0;
    if (!ok) return 0;
    // A 64-bit margin makes the sums below 64-bit as well, so coordinates near the int limits
    // cannot overflow.
    const int64_t m = 35;
    if (!(lt.x <= left.x1 + m && lt.y <= top.y1 + m && lb.x >= left.x2 - m && lb.y <= bottom.y1 + m &&
          rt.x <= right.x1 + m && rt.y >= top.y2 - m && rb.x >= right.x2 - m && rb.y >= bottom.y2 - m))
        return 0;
    const int64_t over[] = {static_cast<int64_t>(left.x2) - lb.x,  static_cast<int64_t>(lt.y) - top.y1,
                            static_cast<int64_t>(lb.y) - bottom.y1, static_cast<int64_t>(rt.x) - right.x1,
                            static_cast<int64_t>(top.y2) - rt.y,    static_cast<int64_t>(right.x2) - rb.x,
                            static_cast<int64_t>(bottom.y2) - rb.y, static_cast<int64_t>(lt.x) - left.x1};
    // These are the same eight distances that were just limited to 35, so overshoot ends between 0
    // and 35, with 0 when none is positive.
    int64_t o = 0;
    for (int64_t v : over) o = std::max(o, v);
    four.overshoot = static_cast<int32_t>(std::min<int64_t>(o, INT32_MAX));
    return 1;
}

// Accepts four lines as a card when they close, opposite sides differ by at most a tenth and the
// bounds have a card size. Sides of 1000 and 1080 pass, 1000 and 1150 do not. The measurements in
// four are stored before the size check, so a filled record alone does not mean it was accepted.
int CAutoCrop::Check4LinesValid(FOUR_LIINES& four) {
    FOUR_POINTS c;
    if (!CheckClosedRect(four, c)) return 0;
    const tagPOINT lt = c.points[0], lb = c.points[1], rt = c.points[2], rb = c.points[3];
    const int top = wtgetDistance(lt, rt), bottom = wtgetDistance(lb, rb);
    const int left = wtgetDistance(lt, lb), right = wtgetDistance(rt, rb);
    // A zero side makes no quadrilateral (and no ratio).
    if (top <= 0 || bottom <= 0 || left <= 0 || right <= 0) return 0;
    if (static_cast<double>(std::max(top, bottom)) / std::min(top, bottom) > 1.1) return 0;
    if (static_cast<double>(std::max(left, right)) / std::min(left, right) > 1.1) return 0;
    int64_t lengths = 0;
    for (const LIINE_INFO& l : four.lines) lengths += l.length;
    four.lengthSum = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(lengths, INT32_MIN), INT32_MAX));
    four.perimeter = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(top) + bottom + left + right, INT32_MAX));
    four.corners = c;
    four.bounds = pxautocrop::Rect(std::min(lt.x, rt.x), std::min(lt.y, lb.y), std::max(lb.x, rb.x),
                                   std::max(rt.y, rb.y));
    return ProdCheckRcValidEx(four.bounds);
}

// Tries each pair of rows that are far enough apart with each such pair of columns. The work grows
// with the product of both pair counts, so the distance limit also keeps the search small. Both
// input lists are left sorted.
int CAutoCrop::ProdSelectByLinesEx(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                   std::vector<FOUR_LIINES>& candidates) {
    candidates.clear();
    if (hor.size() < 2 || ver.size() < 2) return 0;
    // Sorting first makes the earlier line of each pair the top or left one, which is the order
    // CheckClosedRect expects.
    std::stable_sort(hor.begin(), hor.end(), sort_by_Ly);
    std::stable_sort(ver.begin(), ver.end(), sort_by_Lx);
    // The minimum distance follows the scale: at 0.5 it is 300 pixels between line centres.
    const double apart = 600.0 * m_fProdScale;
    std::vector<std::pair<size_t, size_t>> sides, ends;
    for (size_t i = 0; i < ver.size(); ++i)
        for (size_t j = i + 1; j < ver.size(); ++j)
            if (static_cast<double>(Abs64(static_cast<int64_t>(Cx(ver[j])) - Cx(ver[i]))) >= apart) sides.emplace_back(i, j);
    if (sides.empty()) return 0;
    for (size_t i = 0; i < hor.size(); ++i)
        for (size_t j = i + 1; j < hor.size(); ++j)
            if (static_cast<double>(Abs64(static_cast<int64_t>(Cy(hor[j])) - Cy(hor[i]))) >= apart) ends.emplace_back(i, j);
    for (const auto& tb : ends) {
        for (const auto& lr : sides) {
            FOUR_LIINES four{};
            four.lines[0] = hor[tb.first];
            four.lines[1] = hor[tb.second];
            four.lines[2] = ver[lr.first];
            four.lines[3] = ver[lr.second];
            if (Check4LinesValid(four)) candidates.push_back(four);
        }
    }
    return candidates.empty() ? 0 : 1;
}

// The sum is formed in 64 bits, so large coordinates cannot overflow before the halving.
tagPOINT CAutoCrop::RECT2XYPoint(const tagRECT& rect) {
    return tagPOINT{static_cast<int>((static_cast<int64_t>(rect.left) + rect.right) / 2),
                    static_cast<int>((static_cast<int64_t>(rect.top) + rect.bottom) / 2)};
}

// Counts the edges crossed to the right of the point; an odd count means inside. In a square from
// 0 to 100, (40, 50) crosses only the right edge and is inside, while (-10, 50) crosses both
// upright edges and is outside.
bool CAutoCrop::PtInRect(const tagPOINT& p, const FOUR_POINTS& corners) {
    // Left-top, right-top, right-bottom, left-bottom.
    const tagPOINT poly[4] = {corners.points[0], corners.points[2], corners.points[3], corners.points[1]};
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const tagPOINT& a = poly[i];
        const tagPOINT& b = poly[(i + 1) % 4];
        // A level edge has no single crossing and would divide by zero below.
        if (a.y == b.y) continue;
        if (p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y)) continue;
        const double x = a.x + (static_cast<double>(p.y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                   (static_cast<double>(b.y) - a.y);
        if (x > p.x) inside = !inside;
    }
    return inside;
}

int CAutoCrop::GetNumOfInRect(const std::vector<tagPOINT>& points, const FOUR_POINTS& corners) {
    int n = 0;
    for (const tagPOINT& p : points)
        if (PtInRect(p, corners)) ++n;
    return n;
}

// Scores the candidates by brightness, line support, text inside and overshoot, then stores the
// best in rect and m_nProdCorner. These are working-image coordinates, which ProdDetectCardBorder
// scales back. The integral table must have been built for an image of gray's size. On return 0
// rect and the corners are unchanged.
int CAutoCrop::ProdGetBestRectEx(tagRECT& rect, CRawImage& gray, std::vector<FOUR_LIINES>& candidates,
                                 unsigned int** integral, libIPLayout::CAutoLayout& layout) {
    if (candidates.empty() || !integral || !gray.HasPixels()) return 0;
    std::vector<tagPOINT> points;
    for (const TextLineInfo& line : layout.m_vecTextLines)
        for (const tagRECT& b : line.m_vecBlocks) points.push_back(RECT2XYPoint(b));
    // Coverage is a share of the text blocks, and with fewer than six it would say too little.
    if (points.size() < 6) return 0;
    const int gw = gray.m_nWidth, gh = gray.m_nHeight;
    bool any = false;
    for (FOUR_LIINES& c : candidates) {
        // Starting values for a candidate that is skipped below, so no score from an earlier run
        // can survive.
        c.score = -100.0f;
        c.valid = 0;
        const tagRECT& b = c.bounds;
        const int64_t w = static_cast<int64_t>(b.right) - b.left, h = static_cast<int64_t>(b.bottom) - b.top;
        if (w <= 0 || h <= 0 || c.perimeter <= 0) continue;
        const double mean = BlockSum(integral, gw, gh, b.left, b.top, b.right, b.bottom) / (static_cast<double>(w) * h);
        const double coverage = static_cast<double>(GetNumOfInRect(points, c.corners)) / points.size();
        // A frame that holds less than half of the text blocks is out, however well its lines fit.
        if (coverage < 0.5) continue;
        // With mean 102, lines covering 0.8 of the perimeter, coverage 0.9 and overshoot 9 the
        // score is 8 + 40 + 45 - 4 = 89. The largest overshoot, 35, costs about 15.6.
        c.score = static_cast<float>(mean / 255 * 20 + static_cast<double>(c.lengthSum) / c.perimeter * 50 +
                                     coverage * 50 - c.overshoot / 45.0 * 20);
        c.valid = 1;
        any = true;
    }
    if (!any) return 0;
    std::stable_sort(candidates.begin(), candidates.end(), sort_score);
    const FOUR_LIINES* best = nullptr;
    // The valid flag decides, not the score alone, so a skipped candidate cannot win. The pointer
    // refers into the sorted vector, which must not change until the corners are copied.
    for (const FOUR_LIINES& c : candidates)
        if (c.valid) {
            best = &c;
            break;
        }
    rect = best->bounds;
    // The eight corner values only (the record's trailing flag is not one).
    for (int i = 0; i < 4; ++i) {
        m_nProdCorner[2 * i] = best->corners.points[i].x;
        m_nProdCorner[2 * i + 1] = best->corners.points[i].y;
    }
    // Tells ProdDetectCardBorder to report the stored corners and ProdGetCardAngle to skip its
    // measurement.
    m_bProdQuadCorners = true;
    return 1;
}
