/*
 * Holds the steps the corner finders share: margins around a guide, a gray copy, integer plane
 * geometry, a 3x3 projective matrix, and the reading direction judged from text layout. Geometry
 * and matrix code is stateless, apart from CheckPointValid, which relies on the frame size stored
 * by VsGetMaxMinRegions or VsGetGrayImg. The matrix comes from four point pairs solved by gauss,
 * and RevetransformPoint runs it backwards. Direction goes from a binary image through fullImage
 * to a vote over its text lines, whose result picks how the gray image is judged.
 */
#include "crop/ConfirmIDCardCorners.h"

#include <float.h>
#include <math.h>

#include <algorithm>
#include <utility>

#include "cardfind/RotateImage.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

CConfirmIDCardCorners::CConfirmIDCardCorners()
    : m_nCardDirect(-1),
      m_nBCDirect(0),
      m_nImgWidth(0),
      m_nImgHeight(0),
      m_nTextLineHeight(0),
      m_nTextLineWidth(0),
      m_nXYOffScale(8),
      m_rcMaxRegion{0, 0, 0, 0},
      m_rcMinRegion{0, 0, 0, 0},
      m_rcROI{0, 0, 0, 0},
      m_rcImage{0, 0, 0, 0},
      m_dSkewAngle(0.0),
      m_bExpanded(false),
      m_fWHRatio(0.0f),
      m_bCheckRatio(true),
      m_nCardWidth(0),
      m_nCardHeight(0),
      m_fBusCardRatio(0.15f) {}

CConfirmIDCardCorners::~CConfirmIDCardCorners() {}

// ---- Getters and setters ----

int CConfirmIDCardCorners::GetFourCorners(std::vector<tagPOINT>& corners) const {
    corners = m_vecCorners;
    // The output list is replaced even when the answer is 0, and 1 does not promise four points.
    return corners.size() >= 2 ? 1 : 0;
}

void CConfirmIDCardCorners::RTGetPTImg(CRawImage& image) const { image = m_imgPT; }

void CConfirmIDCardCorners::SetCardRatio(int width, int height) {
    m_nCardWidth = width;
    m_nCardHeight = height;
}

// ---- Frame rectangles and gray copy ----

void CConfirmIDCardCorners::VsGetMaxMinRegions(CRawImage& frame, tagRECT guide) {
    const int w = frame.m_nWidth, h = frame.m_nHeight;
    // The margin is an eighth of the frame. With a width of 640 and a guide from 100 to 540, the
    // outer rectangle spans 20 to 620 and the inner one 180 to 460. A guide narrower than two
    // margins gives an inner rectangle whose left lies beyond its right.
    const int dx = w / 8, dy = h / 8;
    m_nXYOffScale = 8;
    m_nImgWidth = w;
    m_nImgHeight = h;
    m_rcROI = guide;
    // Guides come from the caller: keep the sums in range.
    auto add = [](int32_t a, int b) {
        return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
    };
    m_rcMaxRegion = tagRECT{std::max(0, add(guide.left, -dx)), std::max(0, add(guide.top, -dy)),
                            std::min(w - 1, add(guide.right, dx)), std::min(h - 1, add(guide.bottom, dy))};
    m_rcMinRegion = tagRECT{std::min(w - 1, add(guide.left, dx)), std::min(h - 1, add(guide.top, dy)),
                            std::max(0, add(guide.right, -dx)), std::max(0, add(guide.bottom, -dy))};
    // Right and bottom are the last valid pixel, not one past it, as in the two clamped regions
    // above.
    m_rcImage = tagRECT{0, 0, w - 1, h - 1};
}

int CConfirmIDCardCorners::VsGetGrayImg(CRawImage frame, CRawImage& gray, int mode) {
    if (frame.m_nBitCount == 24) {
        // Mode 9 follows the process-wide gray method, so its result can differ between calls;
        // mode 0 is fixed.
        const int method = mode == 0 ? 15 : mode == 9 ? g_nCornerGrayMethod : -1;
        frame.TrueColorToGray(&gray, method);
    } else if (frame.m_nBitCount == 8) {
        gray = frame;
    } else if (frame.m_nBitCount == 1) {
        frame.BinToGray(&gray);
    }
    // The size is stored for any bit depth, even one that matches no branch and leaves gray as it
    // was.
    m_nImgWidth = frame.m_nWidth;
    m_nImgHeight = frame.m_nHeight;
    return 0;
}

// ---- Geometry ----

int CConfirmIDCardCorners::pxgetDistance(tagPOINT p, tagPOINT q) {
    const int dx = q.x - p.x, dy = q.y - p.y;
    return static_cast<int>(sqrtf(static_cast<float>(dx * dx + dy * dy)));
}

int CConfirmIDCardCorners::pxgetDistancePoint2Line(tagPOINT a, tagPOINT b, tagPOINT p) {
    // Identical end points end here too, so the length divided by below cannot be zero.
    if (a.x == b.x) return std::abs(p.x - a.x);
    if (a.y == b.y) return std::abs(p.y - a.y);
    const int dx = b.x - a.x, dy = b.y - a.y;
    // The cross product over the segment length is the distance to the infinite line. For a (0,0),
    // b (4,3), p (0,5) it is 20 / 5 = 4.
    const int cross = std::abs(dy * (a.x - p.x) + dx * (p.y - a.y));
    return static_cast<int>(static_cast<float>(cross) / sqrtf(static_cast<float>(dx * dx + dy * dy)));
}

int CConfirmIDCardCorners::GetLine2LineAngle(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) {
    const int l1 = pxgetDistance(p1, p2), l2 = pxgetDistance(p3, p4);
    if (l1 <= 0 || l2 <= 0) return 0;
    const double dot = static_cast<double>(p2.x - p1.x) * (p4.x - p3.x) + static_cast<double>(p2.y - p1.y) * (p4.y - p3.y);
    const double c = dot / l1 / l2;
    // The lengths are truncated to whole pixels, so the cosine can leave the range of acos: (3,3)
    // against itself gives 18 / 4 / 4 = 1.125. Such pairs return 0, and so do opposed segments
    // that fall below -1.
    if (c < -1.0 || c > 1.0) return 0;
    return static_cast<int>(acos(c) * 180.0 / 3.14159265358979323846);
}

tagPOINT CConfirmIDCardCorners::GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d) {
    const tagPOINT none{-1, -1};
    const int dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = d.x - c.x, dy2 = d.y - c.y;
    const double den = static_cast<double>(dy1) * dx2 - static_cast<double>(dy2) * dx1;
    if (fabs(den) < 1e-6) return none;
    // The general formula divides by dx1 to get y, so a vertical first line is solved from the
    // second line alone, in integers.
    if (dx1 == 0) {
        // den != 0 here, so dx2 != 0.
        return tagPOINT{a.x, c.y + (dy2 * (a.x - c.x)) / dx2};
    }
    // Both line equations are solved for x, then y is read off the first line. The diagonals
    // (0,0)-(10,10) and (0,10)-(10,0) give den 200, x = 1000 / 200 = 5 and y = 5.
    const double x = (static_cast<double>(c.y - a.y) * dx1 * dx2 - static_cast<double>(dy2) * dx1 * c.x +
                      static_cast<double>(dy1) * dx2 * a.x) /
                     den;
    const double y = (static_cast<double>(dx1) * a.y + dy1 * (x - a.x)) / dx1;
    // Adding a half before the truncating cast rounds non-negative coordinates to the nearest
    // pixel. The range test has to come before the cast, which is undefined for values an int
    // cannot hold; written as a negation, it also rejects NaN.
    const double rx = x + 0.5, ry = y + 0.5;
    // Nearly parallel lines cross far outside any frame: no crossing.
    if (!(rx > -2147483649.0 && rx < 2147483648.0 && ry > -2147483649.0 && ry < 2147483648.0)) return none;
    return tagPOINT{static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
}

// Needs a stored frame size: with the initial 0 x 0 every point would end at (-1, -1).
bool CConfirmIDCardCorners::CheckPointValid(tagPOINT& pt) const {
    bool inside = true;
    if (pt.x < 0) pt.x = 0, inside = false;
    if (pt.x >= m_nImgWidth) pt.x = m_nImgWidth - 1, inside = false;
    if (pt.y < 0) pt.y = 0, inside = false;
    if (pt.y >= m_nImgHeight) pt.y = m_nImgHeight - 1, inside = false;
    return inside;
}

// Even-odd test: counts the edges crossed by a ray running right from p. The corners must follow
// the outline in order, in either sense.
bool CConfirmIDCardCorners::PtInRect(tagPOINT p, tagPOINT c0, tagPOINT c1, tagPOINT c2, tagPOINT c3) {
    const tagPOINT c[4] = {c0, c1, c2, c3};
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const tagPOINT& s = c[i];
        const tagPOINT& e = c[(i + 1) % 4];
        // A horizontal edge has no single crossing and would divide by zero below.
        if (s.y == e.y) continue;
        if (p.y < std::min(s.y, e.y) || p.y > std::max(s.y, e.y)) continue;
        const double x = s.x + static_cast<double>(p.y - s.y) * (static_cast<double>(e.x) - s.x) /
                                   (static_cast<double>(e.y) - s.y);
        // The strict comparison makes a point on a left edge inside and one on a right edge
        // outside: in a square from 0 to 10, (0,5) counts one crossing and (10,5) none.
        if (x > p.x) ++count;
    }
    return (count & 1) != 0;
}

void CConfirmIDCardCorners::RECT2XYPoint(const std::vector<tagRECT>& rects, std::vector<tagPOINT>& points) {
    points.clear();
    for (const tagRECT& r : rects)
        points.push_back(tagPOINT{static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right) >> 1),
                                  static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom) >> 1)});
}

int CConfirmIDCardCorners::GetNumOfInRect(FOUR_LIINES quad, std::vector<tagPOINT> points) {
    const tagPOINT* k = quad.corners.points;  // left-top, right-top, left-bottom, right-bottom
    int n = 0;
    // The stored order would make a self-crossing outline, so the corners are passed as left-top,
    // left-bottom, right-bottom, right-top.
    for (const tagPOINT& p : points)
        if (PtInRect(p, k[0], k[2], k[3], k[1])) ++n;
    return n;
}

// ---- Projective transform ----

int CConfirmIDCardCorners::gauss(double** a, double* b, int n) {
    if (n <= 0) return 0;
    std::vector<int> swapped(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        double best = 0.0;
        int row = k, col = k;
        // The pivot is the largest remaining entry in any row or column, which limits rounding
        // error when pixel products stand beside ones.
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (fabs(a[i][j]) > best) {
                    best = fabs(a[i][j]);
                    row = i;
                    col = j;
                }
        swapped[static_cast<size_t>(k)] = col;
        // The test is absolute: a pivot too small to change 1.0 counts as zero. By then a and b
        // may already be partly reduced, so they are not usable after -1.
        if (best + 1.0 == 1.0) return -1;
        // Columns are swapped in all rows, because the finished rows above are read again in back
        // substitution. The row swap can start at column k, as entries further left are no longer
        // used.
        if (col != k)
            for (int i = 0; i < n; ++i) std::swap(a[i][k], a[i][col]);
        if (row != k) {
            for (int j = k; j < n; ++j) std::swap(a[k][j], a[row][j]);
            std::swap(b[k], b[row]);
        }
        const double pivot = a[k][k];
        for (int j = k + 1; j < n; ++j) a[k][j] /= pivot;
        b[k] /= pivot;
        for (int i = k + 1; i < n; ++i) {
            // Column k itself is not cleared; nothing reads it after this step.
            for (int j = k + 1; j < n; ++j) a[i][j] -= a[i][k] * a[k][j];
            b[i] -= a[i][k] * b[k];
        }
    }
    // Each pivot row was divided by its pivot, so back substitution needs no division.
    for (int i = n - 2; i >= 0; --i) {
        double t = 0.0;
        for (int j = i + 1; j < n; ++j) t += a[i][j] * b[j];
        b[i] -= t;
    }
    // Column swaps reordered the unknowns. They must be undone last to first, since a later swap
    // may have moved a value that an earlier one placed.
    for (int k = n - 1; k >= 0; --k) {
        const int col = swapped[static_cast<size_t>(k)];
        if (col != k) std::swap(b[k], b[col]);
    }
    return 0;
}

int CConfirmIDCardCorners::pxgetPerspectiveTransformEx(double src[4][2], double dst[4][2], double M[3][3]) {
    double rows[8][8] = {};
    double b[8];
    double* a[8];
    for (int i = 0; i < 4; ++i) {
        const double x = src[i][0], y = src[i][1], u = dst[i][0], v = dst[i][1];
        double* ru = rows[i];
        // Comes from u = (m0 x + m1 y + m2) / (m6 x + m7 y + 1) multiplied out, so the unknowns
        // stay linear. The v equations use columns 3 to 5 in the same way, giving eight equations
        // for eight unknowns.
        ru[0] = x, ru[1] = y, ru[2] = 1.0, ru[6] = -x * u, ru[7] = -y * u;
        b[i] = u;
        double* rv = rows[i + 4];
        rv[3] = x, rv[4] = y, rv[5] = 1.0, rv[6] = -x * v, rv[7] = -y * v;
        b[i + 4] = v;
    }
    for (int i = 0; i < 8; ++i) a[i] = rows[i];
    if (gauss(a, b, 8) != 0) return -1;
    for (int i = 0; i < 8; ++i) M[i / 3][i % 3] = b[i];
    // The ninth element was fixed at 1 to set the scale of the matrix, which is why only eight are
    // solved.
    M[2][2] = 1.0;
    return 0;
}

namespace {
// A double that a float holds (finite, within FLT_MAX).
bool FitsFloat(double v) { return v >= -FLT_MAX && v <= FLT_MAX; }
}  // namespace

bool CConfirmIDCardCorners::RevetransformPoint(double x, double y, float& u, float& v, double M[3][3]) {
    x = trunc(x);
    y = trunc(y);
    const double m0 = M[0][0], m1 = M[0][1], m2 = M[0][2];
    const double m3 = M[1][0], m4 = M[1][1], m5 = M[1][2];
    const double m6 = M[2][0], m7 = M[2][1], m8 = M[2][2];
    // The cofactors of M give the inverse without its determinant, because a common factor cancels
    // in the divisions. All three sums carry the opposite sign, which cancels too: for a plain
    // doubling, (10,6) gives w = -4, u = -20 / -4 = 5 and v = -12 / -4 = 3.
    const double w = (m7 * m0 - m6 * m1) * y + (m6 * m4 - m7 * m3) * x + (m1 * m3 - m0 * m4);
    if (fabs(w) < 1e-6) return false;
    const double pu = ((m8 * m1 - m7 * m2) * y + (m7 * m5 - m8 * m4) * x + (m2 * m4 - m1 * m5)) / w;
    const double pv = ((m6 * m2 - m8 * m0) * y + (m8 * m3 - m6 * m5) * x + (m0 * m5 - m2 * m3)) / w;
    if (!FitsFloat(pu) || !FitsFloat(pv)) return false;
    u = static_cast<float>(pu);
    v = static_cast<float>(pv);
    return true;
}

// ---- Layout and direction ----

int CConfirmIDCardCorners::fullImage(CRawImage& binary, CAutoLayout& layout, tagRECT rect, bool useRect) {
    if (binary.IsEmpty() || binary.m_nBitCount != 1) return 0;
    // The default area leaves out the first row and column, so an image under 3 pixels wide or
    // high is refused by the next test.
    if (!useRect) rect = tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1};
    if (rect.left >= rect.right || rect.top >= rect.bottom) return 0;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, rect, 300);
    return 1;
}

int CConfirmIDCardCorners::judgetCardHorOrVer(const CAutoLayout& layout, std::vector<TextLineInfo>& lines) {
    lines.clear();
    int horizontal = 0, vertical = 0;
    int64_t widthSum = m_nTextLineWidth, heightSum = m_nTextLineHeight;
    for (const TextLineInfo& line : layout.m_vecTextLines) {
        // Lines of fewer than three blocks neither vote nor reach the output list.
        if (line.m_vecBlocks.size() < 3) continue;
        lines.push_back(line);
        const int64_t w = static_cast<int64_t>(line.m_rcLine.right) - line.m_rcLine.left;
        const int64_t h = static_cast<int64_t>(line.m_rcLine.bottom) - line.m_rcLine.top;
        widthSum += w;
        heightSum += h;
        // A line must be clearly wider than high to vote horizontal: 130 x 100 does, 110 x 100
        // counts as vertical.
        if (static_cast<double>(w) > 1.2 * static_cast<double>(h)) ++horizontal;
        else ++vertical;
    }
    // Keeps the divisor at 1 when the layout has no text lines.
    const int64_t n = std::max<int64_t>(1, static_cast<int64_t>(layout.m_vecTextLines.size()));
    m_nTextLineWidth = static_cast<int32_t>(widthSum / n);
    m_nTextLineHeight = static_cast<int32_t>(heightSum / n);
    // A tie gives 5, and so does a layout where no line qualified.
    return horizontal > vertical ? 4 : 5;
}

int CConfirmIDCardCorners::judgetCardDirectBc(CRawImage& gray, int code) {
    if (gray.IsEmpty()) return -1;
    if (code == 4) return CIPRotateImage().JudgeDirectBc(gray, 2);
    if (code == 5) return CIPRotateImage().JudgeDirectBc(gray, 3);
    // Codes other than 4 and 5 pass through unchanged.
    return code;
}

int CConfirmIDCardCorners::confirmCardDirectBc(CRawImage& gray, CAutoLayout& layout,
                                               std::vector<TextLineInfo>& lines) {
    return judgetCardDirectBc(gray, judgetCardHorOrVer(layout, lines));
}

int CConfirmIDCardCorners::VsBCNewDirectY(CRawImage image) {
    CRawImage binary;
    // The image is a by-value copy, so turning it gray in place does not touch the caller's. The
    // tests below rely on the new bit depth.
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, 0);
    if (image.m_nBitCount == 8) {
        image.GrayToBinary(&binary, 6);
    } else if (image.m_nBitCount == 1) {
        binary = image;
        // The binary copy is taken first; the image itself must become gray because the direction
        // judge works on gray pixels.
        image.BinToGray(nullptr);
    }
    CAutoLayout layout;
    if (!fullImage(binary, layout, tagRECT{0, 0, 0, 0}, false)) return 0;
    std::vector<TextLineInfo> lines;
    return confirmCardDirectBc(image, layout, lines);
}

namespace {
// Blocks of the lines that hold at least three.
int64_t TextBlockCount(const CAutoLayout& layout) {
    int64_t n = 0;
    for (const TextLineInfo& line : layout.m_vecTextLines)
        if (line.m_vecBlocks.size() >= 3) n += static_cast<int64_t>(line.m_vecBlocks.size());
    // Uses the same three-block minimum as judgetCardHorOrVer, so isolated specks do not sway the
    // comparison of the two polarities.
    return n;
}
}  // namespace

bool CConfirmIDCardCorners::IsBlackImageEx(CRawImage& image) {
    if (image.IsEmpty() || image.m_nBitCount != 8) return false;
    // Invert with a destination would turn this image too: invert a copy.
    CRawImage inverted(image);
    inverted.Invert(nullptr, tagRECT{0, 0, 0, 0});
    CRawImage binary, invertedBinary;
    image.GrayToBinary(&binary, 6);
    inverted.GrayToBinary(&invertedBinary, 6);
    CAutoLayout layout, invertedLayout;
    // If either polarity cannot be laid out there is nothing to compare, and the image stays as it
    // was.
    if (!fullImage(invertedBinary, invertedLayout, tagRECT{0, 0, 0, 0}, false)) return false;
    if (!fullImage(binary, layout, tagRECT{0, 0, 0, 0}, false)) return false;
    // The inverse must yield strictly more text blocks: 41 against 40 replaces the image, 40
    // against 40 keeps it.
    if (TextBlockCount(invertedLayout) <= TextBlockCount(layout)) return false;
    image = inverted;
    return true;
}
