/*
 * Keeps the detector's settings and supplies the point and line arithmetic on which the corner
 * search is built. Minimum size and ratio must be set before a search, which tests its corners
 * against them. The search leaves four side angles in m_dSideAngle, and the two angle getters just
 * read them back, so they report zeros until a search has got far enough to store some.
 * Coordinates have y growing downward, and the angle code flips it so that a line rising to the
 * right is positive.
 */
#include "lines/card/PXLineDetector.h"

#include <cmath>
#include <cstdlib>

#include "lines/core/LineMath.h"

using pxlines::TruncToInt;
using pxlines::WrapAbs;
using pxlines::WrapAdd;
using pxlines::WrapMul;
using pxlines::WrapSub;

CPXLineDetector::CPXLineDetector()
    : m_nMinHeight(0),
      m_nMinWidth(0),
      m_dRatio(1.0),
      m_dZoom(1.0),
      m_rcGuide{0, 0, 0, 0},
      m_dMaxTilt(5.0),
      m_dSideAngle{0.0, 0.0, 0.0, 0.0},
      m_nHandleDivisor(8) {}

CPXLineDetector::~CPXLineDetector() = default;

void CPXLineDetector::pxsetMinRegionInfo(int minWidth, int minHeight, double ratio) {
    m_nMinWidth = minWidth;
    m_nMinHeight = minHeight;
    m_dRatio = ratio;
}

// A divisor of zero or less is refused with 0 and the old value stays.
int CPXLineDetector::setXY_offScale(int divisor) {
    if (divisor <= 0) return 0;
    m_nHandleDivisor = divisor;
    return 1;
}

int CPXLineDetector::pxgetLineAngle(float& left, float& top, float& right, float& bottom) {
    left = static_cast<float>(m_dSideAngle[0]);
    top = static_cast<float>(m_dSideAngle[1]);
    right = static_cast<float>(m_dSideAngle[2]);
    bottom = static_cast<float>(m_dSideAngle[3]);
    return 0;
}

void CPXLineDetector::pxGetFrameLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    horizontal.clear();
    vertical.clear();
    horizontal.insert(horizontal.end(), m_vecHorFrameLines.begin(), m_vecHorFrameLines.end());
    vertical.insert(vertical.end(), m_vecVerFrameLines.begin(), m_vecVerFrameLines.end());
}

void CPXLineDetector::GetSideAngles(double angles[4]) const {
    for (int i = 0; i < 4; ++i) angles[i] = m_dSideAngle[i];
}

// Truncates, so (0,0) to (1,1) gives 1. The squares are summed in 32 bits, which limits meaningful
// distances to about 46340.
int CPXLineDetector::pxgetDistance(tagPOINT p, tagPOINT q) {
    const int32_t dx = WrapSub(p.x, q.x);
    const int32_t dy = WrapSub(p.y, q.y);
    const int32_t d2 = WrapAdd(WrapMul(dx, dx), WrapMul(dy, dy));
    return TruncToInt(std::sqrt(static_cast<float>(d2)));
}

tagPOINT CPXLineDetector::pxgetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) {
    const double d1x = static_cast<double>(p2.x) - p1.x;
    const double d1y = static_cast<double>(p2.y) - p1.y;
    const double d2x = static_cast<double>(p4.x) - p3.x;
    const double d2y = static_cast<double>(p4.y) - p3.y;
    tagPOINT r{-1, -1};
    // Equal cross products mean parallel lines; a line of zero length also lands here.
    if (d2x * d1y == d1x * d2y) return r;
    double x, y;
    // A vertical first line would divide by zero below. Here d2x cannot be zero, since two
    // verticals have already returned.
    if (d1x == 0) {
        x = p1.x;
        y = p3.y + (static_cast<double>(p1.x) - p3.x) * d2y / d2x;
    } else {
        x = (d1x * d2x * (static_cast<double>(p3.y) - p1.y) - d1x * d2y * p3.x + d2x * d1y * p1.x) /
            (d2x * d1y - d1x * d2y);
        y = (p1.y * d1x + d1y * (x - p1.x)) / d1x;
    }
    // Adding 0.5 before truncating rounds non-negative results to the nearest pixel: 12.6 becomes
    // 13.
    r.x = TruncToInt(x + 0.5);
    r.y = TruncToInt(y + 0.5);
    return r;
}

int CPXLineDetector::pxgetDistancePoint2Line(tagPOINT a, tagPOINT b, tagPOINT p) {
    if (a.x == b.x) return static_cast<int>(WrapAbs(WrapSub(p.x, a.x)));
    if (a.y == b.y) return static_cast<int>(WrapAbs(WrapSub(p.y, a.y)));
    const int32_t dx = WrapSub(b.x, a.x);
    const int32_t dy = WrapSub(b.y, a.y);
    // Twice the triangle's area, divided by the base length. For a (0,0), b (4,3), p (0,5) it is
    // 20 / 5 = 4.
    const int32_t cross =
        WrapSub(WrapSub(WrapAdd(WrapMul(a.x, dy), WrapMul(dx, p.y)), WrapMul(p.x, dy)), WrapMul(dx, a.y));
    const float norm = std::sqrt(static_cast<float>(WrapAdd(WrapMul(dx, dx), WrapMul(dy, dy))));
    return TruncToInt(static_cast<double>(WrapAbs(cross)) / norm);
}

// The result lies above -90 and up to 90, and swapping the points does not change it.
double CPXLineDetector::pxgetAngle(tagPOINT p, tagPOINT q) {
    if (p.x == q.x) return 90.0;
    return std::atan((static_cast<double>(p.y) - q.y) / (static_cast<double>(q.x) - p.x)) * 180.0 / 3.141593;
}

// Unlike pxgetAngle, this depends on point order: right is 0, up 90, left 180, down 270. From
// (0,0) to (20,10) t is 26.57, giving 333. Identical points give 90.
int CPXLineDetector::LineDirection(int x1, int y1, int x2, int y2) {
    if (x1 == x2) return y1 < y2 ? 270 : 90;
    if (y1 == y2) return x1 < x2 ? 0 : 180;
    const float q = static_cast<float>(std::fabs(static_cast<double>(y2) - y1)) /
                    static_cast<float>(std::fabs(static_cast<double>(x2) - x1));
    const float t = static_cast<float>(static_cast<double>(std::atan(q)) / 3.1415926 * 180.0);
    float a;
    if (y2 < y1)
        a = x1 < x2 ? t : 180.0f - t;
    else
        a = x2 < x1 ? 180.0f + t : 360.0f - t;
    return static_cast<int>(a);
}

void CPXLineDetector::CheckLineAngle(std::vector<LIINE_INFO>& lines) {
    for (LIINE_INFO& l : lines) l.angle = LineDirection(l.x1, l.y1, l.x2, l.y2);
}

float CPXLineDetector::CalScale(int /*height*/, int width) {
    // Widths below 800 keep full scale; 1280 gives k = 3 and 0.3, or 384 pixels.
    const int k = width / 400;
    if (k > 5) return 0.1f;
    switch (k) {
    case 2: return 0.4f;
    case 3: return 0.3f;
    case 4: return 0.25f;
    case 5: return 0.2f;
    default: return 1.0f;
    }
}

// Ascending order by first endpoint is what the scans in pxfindFourLine rely on to stop early.
bool sort_hor_line(const LIINE_INFO& a, const LIINE_INFO& b) { return a.y1 < b.y1; }
bool sort_ver_line(const LIINE_INFO& a, const LIINE_INFO& b) { return a.x1 < b.x1; }
