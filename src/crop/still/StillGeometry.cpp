// Plane geometry of the crop object and the three tests that decide
// whether four side lines make a plausible document quadrilateral.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

namespace {

tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }

// a / b of two positive lengths rounded to float; a zero divisor fails
// every ratio test, as the float quotient would.
bool RatioAtMost(int longer, int shorter, float limit) {
    if (shorter <= 0) return false;
    // The quotient is formed in double and narrowed before the comparison, so both sides are
    // float. With a limit of 1.8f, 180 over 100 narrows to exactly 1.8f and passes, whereas the
    // unrounded double 1.8 lies slightly above 1.8f and would fail.
    return static_cast<float>(static_cast<double>(longer) / shorter) <= limit;
}

}  // namespace

// The distances and the angle are the camera-frame finder's.
int CCloudGeneral::pxgetDistance(tagPOINT p, tagPOINT q) { return CConfirmIDCardCorners::pxgetDistance(p, q); }

// The first two points span the line and the third is the one measured. All three have the same
// type, so a swapped argument would compile unnoticed.
int CCloudGeneral::pxgetDistancePoint2Line(tagPOINT a, tagPOINT b, tagPOINT p) {
    return CConfirmIDCardCorners::pxgetDistancePoint2Line(a, b, p);
}

int CCloudGeneral::GetLine2LineAngle(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) {
    return CConfirmIDCardCorners::GetLine2LineAngle(p1, p2, p3, p4);
}

// Intersects the infinite lines through a, b and through c, d, so the result may lie outside both
// segments. Parallel or degenerate lines and results beyond 32 bits give (-1, -1), which
// CheckPointValid reports as outside the image; that is how CheckClosedRect rejects them.
tagPOINT CCloudGeneral::GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d) {
    const tagPOINT none{-1, -1};
    const int64_t dx1 = static_cast<int64_t>(b.x) - a.x, dy1 = static_cast<int64_t>(b.y) - a.y;
    const int64_t dx2 = static_cast<int64_t>(d.x) - c.x, dy2 = static_cast<int64_t>(d.y) - c.y;
    // Cross product of the two directions, zero when they are parallel or one line has no length.
    // For (0,0)-(10,0) and (5,-5)-(5,5) it is 0 * 0 - 10 * 10 = -100, num below is -500, and the
    // crossing comes out as x = 5, y = 0.
    const double den = static_cast<double>(dy1) * static_cast<double>(dx2) - static_cast<double>(dy2) * static_cast<double>(dx1);
    if (fabs(den) < 1e-6) return none;
    double x, y;
    // A vertical first line needs its own branch because the general one divides by dx1 to get y.
    if (dx1 == 0) {
        // den != 0, so dx2 != 0.
        x = a.x;
        // This division is done in integers and drops the fraction before the cast: for c = (0,0),
        // d = (3,2) and a.x = 2 it gives 4 / 3 = 1.
        y = static_cast<double>(c.y + ((static_cast<int64_t>(a.x) - c.x) * dy2) / dx2);
    } else {
        // Equating both line equations and multiplying by dx1 * dx2 leaves x * den on one side and
        // this sum on the other. Dividing only once, at the end, keeps the numerator exact in 64
        // bits for image-sized coordinates.
        const int64_t num = dx1 * dx2 * (static_cast<int64_t>(c.y) - a.y) - dy2 * dx1 * c.x + dy1 * dx2 * a.x;
        x = static_cast<double>(num) / den;
        y = (static_cast<double>(a.y) * static_cast<double>(dx1) + static_cast<double>(dy1) * (x - a.x)) /
            static_cast<double>(dx1);
    }
    // Adding a half and truncating rounds positive values to the nearest pixel. Truncation goes
    // towards zero, so -1.4 becomes -0.9 and then 0: a crossing slightly outside the left or top
    // border still counts as lying on it.
    const double rx = x + 0.5, ry = y + 0.5;
    // Converting a double that does not fit into int32_t is undefined, so the range is tested
    // first. The negated form also sends a NaN to the failure result, since every comparison with
    // it is false.
    if (!(rx > -2147483649.0 && rx < 2147483648.0 && ry > -2147483649.0 && ry < 2147483648.0)) return none;
    return tagPOINT{static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
}

// Besides reporting whether the point was inside, this moves an outside point onto the nearest
// border pixel, so the argument changes even when false is returned. The limits are the current
// working size, which GetDVCardBackRect replaces for a while with that of its search window.
bool CCloudGeneral::CheckPointValid(tagPOINT& pt) const {
    bool inside = true;
    if (pt.x < 0) pt.x = 0, inside = false;
    if (pt.x >= m_nWorkWidth) pt.x = m_nWorkWidth - 1, inside = false;
    if (pt.y < 0) pt.y = 0, inside = false;
    if (pt.y >= m_nWorkHeight) pt.y = m_nWorkHeight - 1, inside = false;
    return inside;
}

namespace {

// How far c lies outside the span of a and b; 0 inside.
int64_t Beyond(int32_t c, int32_t a, int32_t b) {
    // Ordering the ends first makes the line's direction irrelevant, and 64 bits keep the
    // differences from overflowing. For a span of 100 to 20, c = 130 gives 30 and c = 50 gives 0.
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    return c < lo ? lo - c : (c > hi ? c - hi : 0);
}

}  // namespace

// Intersects the sides, ordered left, right, top, bottom, into four corners. Each corner must lie
// in the working image and, unless maxBeyond is negative, no further than that many pixels past
// the ends of its two lines. On failure pts keeps its old content.
bool CCloudGeneral::CheckClosedRect(FOUR_LIINES fl, FOUR_POINTS& pts, int maxBeyond) const {
    const LIINE_INFO& l = fl.lines[0];
    const LIINE_INFO& r = fl.lines[1];
    const LIINE_INFO& t = fl.lines[2];
    const LIINE_INFO& b = fl.lines[3];
    // The vertical line comes first in each pair, which the reach test below depends on. The row
    // order fixes the corner order left-top, right-top, left-bottom, right-bottom that the p[0] to
    // p[3] of the other checks assume.
    const LIINE_INFO* pairs[4][2] = {{&l, &t}, {&r, &t}, {&l, &b}, {&r, &b}};
    tagPOINT p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = GetCrossPoint(P1(*pairs[i][0]), P2(*pairs[i][0]), P1(*pairs[i][1]), P2(*pairs[i][1]));
        if (!CheckPointValid(p[i])) return false;
        // The vertical line along y, the horizontal one along x.
        if (maxBeyond >= 0 && (Beyond(p[i].y, pairs[i][0]->y1, pairs[i][0]->y2) > maxBeyond ||
                               Beyond(p[i].x, pairs[i][1]->x1, pairs[i][1]->x2) > maxBeyond))
            return false;
    }
    for (int i = 0; i < 4; ++i) pts.points[i] = p[i];
    return true;
}

bool CCloudGeneral::CheckAngle(FOUR_POINTS pts) {
    const tagPOINT* p = pts.points;
    // Each row names two edges by corner index: 0-1 top, 2-3 bottom, 0-2 left, 1-3 right. The four
    // rows therefore cover the four corners of the quadrilateral.
    const int sides[4][4] = {{0, 1, 0, 2}, {0, 1, 1, 3}, {2, 3, 0, 2}, {2, 3, 1, 3}};
    for (const auto& s : sides) {
        const int a = GetLine2LineAngle(p[s[0]], p[s[1]], p[s[2]], p[s[3]]);
        // The range is symmetric about 90, so it does not matter whether a corner is reported as
        // 70 or as its supplement 110.
        if (a < 60 || a > 120) return false;
    }
    return true;
}

bool CCloudGeneral::IsImgRectSmall(const FOUR_POINTS& pts) const {
    const tagPOINT* p = pts.points;
    // Heights are the distances of the two upper corners from the bottom edge; widths are those of
    // the two left corners from the right edge. Averaging each pair gives a usable area for a
    // slanted quadrilateral too.
    const int h1 = pxgetDistancePoint2Line(p[2], p[3], p[0]);
    const int h2 = pxgetDistancePoint2Line(p[2], p[3], p[1]);
    const int w1 = pxgetDistancePoint2Line(p[1], p[3], p[0]);
    const int w2 = pxgetDistancePoint2Line(p[1], p[3], p[2]);
    // With h1 = 300, h2 = 302, w1 = 400 and w2 = 403 the means are 301 and 401 and the area is
    // 120701. In a 1000 x 800 image that is about 0.151, just enough not to be small.
    const int64_t area = static_cast<int64_t>((h1 + h2) >> 1) * ((w1 + w2) >> 1);
    const int64_t image = static_cast<int64_t>(m_nWorkWidth) * m_nWorkHeight;
    // Without a working area there is no share to compute; answering "small" makes the line checks
    // reject the candidate.
    if (image <= 0) return true;
    // Single precision on both sides: exactly 15 % is small.
    return static_cast<float>(static_cast<double>(area) / static_cast<double>(image)) <= 0.15f;
}

// Reads fl.corners, so WriteMeasures must have run on fl before. The corners are passed as 0, 2,
// 3, 1 because the test walks round the outline, while the stored order goes row by row.
int CCloudGeneral::CountInside(const FOUR_LIINES& fl, const std::vector<tagPOINT>& points) {
    const tagPOINT* k = fl.corners.points;  // left-top, right-top, left-bottom, right-bottom
    int n = 0;
    for (const tagPOINT& p : points)
        if (CConfirmIDCardCorners::PtInRect(p, k[0], k[2], k[3], k[1])) ++n;
    return n;
}

// Compares left with right and top with bottom, each as longer over shorter, so a strongly
// tapering shape fails. Sides of 300 and 200 need a limit of at least 1.5, and a side of length
// zero always fails.
bool CCloudGeneral::SidesBalanced(const FOUR_POINTS& pts, float limit) {
    const tagPOINT* p = pts.points;
    const int a = pxgetDistance(p[0], p[2]), b = pxgetDistance(p[1], p[3]);
    const int c = pxgetDistance(p[0], p[1]), d = pxgetDistance(p[2], p[3]);
    return RatioAtMost(std::max(a, b), std::min(a, b), limit) && RatioAtMost(std::max(c, d), std::min(c, d), limit);
}

// Works on the detected segments, not on the crossings: the midpoints of top and bottom must lie
// between the outermost x of the left and right lines, and the midpoints of left and right between
// the outermost y of top and bottom.
bool CCloudGeneral::LinesContain(const FOUR_LIINES& fl) {
    const LIINE_INFO& l = fl.lines[0];
    const LIINE_INFO& r = fl.lines[1];
    const LIINE_INFO& t = fl.lines[2];
    const LIINE_INFO& b = fl.lines[3];
    // Plain halving here, not the shift of the other midpoints.
    const int64_t tx = (static_cast<int64_t>(t.x1) + t.x2) / 2, bx = (static_cast<int64_t>(b.x1) + b.x2) / 2;
    const int64_t ly = (static_cast<int64_t>(l.y1) + l.y2) / 2, ry = (static_cast<int64_t>(r.y1) + r.y2) / 2;
    const int minX = std::min(l.x1, l.x2), maxX = std::max(r.x1, r.x2);
    const int minY = std::min(t.y1, t.y2), maxY = std::max(b.y1, b.y2);
    return tx >= minX && tx <= maxX && bx >= minX && bx <= maxX && ly >= minY && ly <= maxY && ry >= minY &&
           ry <= maxY;
}

namespace {

tagPOINT Mid(const LIINE_INFO& l) {
    return tagPOINT{static_cast<int32_t>((static_cast<int64_t>(l.x1) + l.x2) >> 1),
                    static_cast<int32_t>((static_cast<int64_t>(l.y1) + l.y2) >> 1)};
}

// The shorter line's midpoint from the other line.
int Apart(const LIINE_INFO& a, const LIINE_INFO& b) {
    // The longer line serves as the reference, because an end that is a pixel off tilts a long
    // line less than a short one. The length fields must therefore be filled in beforehand; on a
    // tie a is the reference.
    if (a.length < b.length) return CCloudGeneral::pxgetDistancePoint2Line(P1(b), P2(b), Mid(a));
    return CCloudGeneral::pxgetDistancePoint2Line(P1(a), P2(a), Mid(b));
}

}  // namespace

void CCloudGeneral::MeasureSides(const FOUR_LIINES& fl, int& dW, int& dH) {
    dH = Apart(fl.lines[2], fl.lines[3]);
    dW = Apart(fl.lines[0], fl.lines[1]);
}

// Stores the perimeter, corners, bounds and supported length of an accepted shape. The caller sets
// fl.corners.flag first; it is saved around the assignment because the flag in pts does not carry
// the orientation.
void CCloudGeneral::WriteMeasures(FOUR_LIINES& fl, const FOUR_POINTS& pts) {
    const tagPOINT* p = pts.points;
    fl.perimeter = pxgetDistance(p[0], p[2]) + pxgetDistance(p[1], p[3]) + pxgetDistance(p[0], p[1]) +
                   pxgetDistance(p[2], p[3]);
    const int32_t flag = fl.corners.flag;
    fl.corners = pts;
    fl.corners.flag = flag;
    // The bottom is the smaller y of the two lower corners.
    fl.bounds = tagRECT{std::min(p[0].x, p[2].x), std::min(p[0].y, p[1].y), std::max(p[1].x, p[3].x),
                        std::min(p[2].y, p[3].y)};
    // The trimming is done on copies, so fl.lines keeps the detected segments. Parts beyond the
    // corners must not count as support: a level top line from x = 10 to 500 between corners at 40
    // and 460 contributes 420. It takes x1 as the left end and y1 as the upper end.
    LIINE_INFO l = fl.lines[0], r = fl.lines[1], t = fl.lines[2], b = fl.lines[3];
    if (t.x1 < p[0].x) t.x1 = p[0].x, t.y1 = p[0].y;
    if (t.x2 > p[1].x) t.x2 = p[1].x, t.y2 = p[1].y;
    if (b.x1 < p[2].x) b.x1 = p[2].x, b.y1 = p[2].y;
    if (b.x2 > p[3].x) b.x2 = p[3].x, b.y2 = p[3].y;
    if (l.y1 < p[0].y) l.x1 = p[0].x, l.y1 = p[0].y;
    if (l.y2 > p[2].y) l.x2 = p[2].x, l.y2 = p[2].y;
    if (r.y1 < p[1].y) r.x1 = p[1].x, r.y1 = p[1].y;
    if (r.y2 > p[3].y) r.x2 = p[3].x, r.y2 = p[3].y;
    fl.lengthSum = pxgetDistance(P1(t), P2(t)) + pxgetDistance(P1(b), P2(b)) + pxgetDistance(P1(l), P2(l)) +
                   pxgetDistance(P1(r), P2(r));
}

// Runs the geometric tests first and fills in the measures only once they pass. A false result can
// still leave a new flag, deviation or measures in fl, so callers have to go by the return value.
bool CCloudGeneral::SlantCheck4LinesValid(FOUR_LIINES& fl, float balance, float maxDeviation,
                                          bool landscapeOnly) const {
    FOUR_POINTS p{};
    if (!CheckClosedRect(fl, p)) return false;
    if (!SidesBalanced(p, balance)) return false;
    if (!CheckAngle(p)) return false;
    if (!LinesContain(fl)) return false;
    int dW = 0, dH = 0;
    MeasureSides(fl, dW, dH);
    fl.corners.flag = dW >= dH ? 1 : 0;
    if (landscapeOnly && dW < dH) return false;
    if (m_bDstRatio) {
        if (dH == 0) return false;
        // Width over height, so orientation counts here: against a ratio of 1.5, 300 x 200
        // deviates by 0 but 200 x 300 by about 0.83.
        fl.ratioDeviation = fabsf(m_fDstRatio - static_cast<float>(dW) / static_cast<float>(dH));
        if (fl.ratioDeviation > maxDeviation) return false;
    }
    WriteMeasures(fl, p);
    return !IsImgRectSmall(fl.corners);
}

namespace {

// The larger over the smaller against the ratio; a zero side fails.
bool RatioDeviation(int dW, int dH, float ratio, float& deviation) {
    // Taking the larger side first makes the test independent of orientation: 200 x 300 and 300 x
    // 200 both match a ratio of 1.5 exactly, while 400 x 200 deviates by 0.5 and fails.
    const int hi = std::max(dW, dH), lo = std::min(dW, dH);
    if (lo == 0) return false;
    deviation = fabsf(ratio - static_cast<float>(hi) / static_cast<float>(lo));
    return deviation <= 0.4f;
}

// Support length as a whole percentage of the perimeter, within min..100.
bool SupportWithin(const FOUR_LIINES& fl, int minSupport) {
    if (fl.perimeter <= 0) return false;
    const int64_t support = static_cast<int64_t>(fl.lengthSum) * 100 / fl.perimeter;
    // A lengthSum of 1400 on a perimeter of 2000 gives 70. The division drops the fraction, so
    // 2018 on 2000 still counts as 100, while 2020 gives 101 and fails.
    return support >= minSupport && support <= 100;
}

}  // namespace

// Order matters: the flag is set before WriteMeasures, and the support, size and text tests read
// what WriteMeasures stored. The ratio is tested only when a target ratio is set; otherwise
// ratioDeviation keeps its previous value.
bool CCloudGeneral::Check4LinesValidNew(FOUR_LIINES& fl, const std::vector<tagPOINT>& textPts, bool strict,
                                        int minSupport, int minText) const {
    if (strict && !LinesContain(fl)) return false;
    FOUR_POINTS p{};
    if (!CheckClosedRect(fl, p)) return false;
    if (!SidesBalanced(p)) return false;
    if (!CheckAngle(p)) return false;
    int dW = 0, dH = 0;
    MeasureSides(fl, dW, dH);
    fl.corners.flag = dW >= dH ? 1 : 0;
    if (m_bDstRatio && !RatioDeviation(dW, dH, m_fDstRatio, fl.ratioDeviation)) return false;
    WriteMeasures(fl, p);
    if (!SupportWithin(fl, minSupport)) return false;
    if (IsImgRectSmall(fl.corners)) return false;
    // Without text points the share stays 0, so the candidate passes only if minText is 0 or less.
    int share = 0;
    if (!textPts.empty()) {
        const int n = CountInside(fl, textPts);
        share = static_cast<int>(n * 100.0 / static_cast<double>(textPts.size()));
    }
    fl.insidePercent = share;
    return share >= minText;
}

// Same sequence as Check4LinesValidNew, but the ratio comes from the caller and is tested
// unconditionally, and no text share is needed.
bool CCloudGeneral::Check4LinesValidNewForDV(FOUR_LIINES& fl, bool strict, int minSupport, float ratio) const {
    if (strict && !LinesContain(fl)) return false;
    FOUR_POINTS p{};
    if (!CheckClosedRect(fl, p)) return false;
    if (!SidesBalanced(p)) return false;
    if (!CheckAngle(p)) return false;
    int dW = 0, dH = 0;
    MeasureSides(fl, dW, dH);
    fl.corners.flag = dW >= dH ? 1 : 0;
    if (!RatioDeviation(dW, dH, ratio, fl.ratioDeviation)) return false;
    WriteMeasures(fl, p);
    if (!SupportWithin(fl, minSupport)) return false;
    return !IsImgRectSmall(fl.corners);
}

int CCloudGeneral::CalcLineAngle(LIINE_INFO& line) {
    int angle;
    if (line.x1 == line.x2) {
        angle = 90;
    } else if (line.y1 == line.y2) {
        angle = 0;
    } else {
        const float dy = static_cast<float>(line.y2 - line.y1), dx = static_cast<float>(line.x2 - line.x1);
        // Image y grows downwards, so the minus sign makes lines that rise to the right come out
        // below 90. (0,50)-(100,0) gives 26; (0,0)-(100,50) gives -26, which the next step turns
        // into 154. The result stays within 0 to 179.
        angle = static_cast<int>(atanf(-(dy / dx)) / 3.1415926f * 180.0f);
        if (angle < 0) angle += 180;
    }
    line.angle = angle;
    return angle;
}

int CCloudGeneral::CalcParallelLinesDist(LIINE_INFO& l1, LIINE_INFO& l2, int maxDiff) {
    const int d = abs(CalcLineAngle(l1) - CalcLineAngle(l2));
    // Directions wrap at 180: angles of 178 and 2 differ by 176, but the lines are only 4 degrees
    // apart. The largest int tells the caller that the lines are not parallel enough.
    if (std::min(d, 180 - d) > maxDiff) return 2147483647;
    if (l1.x1 == l1.x2) return abs(l1.x1 - l2.x1);
    if (l1.y1 == l1.y2) return abs(l1.y1 - l2.y1);
    const float k = static_cast<float>(l1.y2 - l1.y1) / static_cast<float>(l1.x2 - l1.x1);
    const tagPOINT a{l1.x1, l1.y1};
    // Second point of the perpendicular through the first end of l1, taken where it meets x = 0.
    // For (100,100)-(300,200), k is 0.5 and the point is (0,300), which gives the slope -2 from a.
    const tagPOINT b{0, pxgeom::TruncToInt(static_cast<float>(l1.y1) + static_cast<float>(l1.x1) / k)};
    const tagPOINT c = GetCrossPoint(a, b, P1(l2), P2(l2));
    // The crossing may lie far out: the squares in 64 bits.
    const int64_t dx = static_cast<int64_t>(c.x) - a.x, dy = static_cast<int64_t>(c.y) - a.y;
    return pxgeom::TruncToInt(sqrtf(static_cast<float>(dx * dx + dy * dy)));
}

// Writes the same field as CalcLineAngle on another scale: level and upright lines get a direction
// out of 0, 90, 180 and 270, slanted ones only their unsigned steepness. (0,0)-(100,50) is 26 here
// but 154 there, so the two must not be mixed.
void CCloudGeneral::pxgetLineAngle(LIINE_INFO& line) {
    if (line.x1 == line.x2) {
        line.angle = line.y1 < line.y2 ? 270 : 90;
    } else if (line.y1 == line.y2) {
        line.angle = line.x1 < line.x2 ? 0 : 180;
    } else {
        const double dy = fabs(static_cast<double>(line.y2) - line.y1), dx = fabs(static_cast<double>(line.x2) - line.x1);
        line.angle = static_cast<int>(atan(dy / dx) / 3.1415926 * 180.0);
    }
}
