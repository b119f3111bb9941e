/*
 * Finds line segments by one of two routes and sorts them into near-horizontal and near-vertical
 * lists. The frame route binarises a copy, runs CFrameLine on it and filters its records by length
 * and tilt. The Hough route prepares a copy, lets HoughLine vote and pick peaks, then cuts each
 * polar line at the image borders through GetCrossPoint. DetectMaxlenLine runs the same Hough
 * steps on a cropped rectangle for a limited range of directions. Input images stay unchanged
 * because the work is done on copies; only the drawing methods write to the image they are given.
 */
#include "lines/hough/LineDetect.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <new>
#include <stdexcept>

#include "image/geometry/ImageScale.h"
#include "lines/ruling/FrameLine.h"

namespace {

const double kPi = 3.14159265358979323846;

using pxgeom::TruncToInt;

int RoundHalfUp(double v) { return TruncToInt(v + 0.5); }

// a * b == c * d without overflow (each factor fits in 33 bits).
bool ProductsEqual(int64_t a, int64_t b, int64_t c, int64_t d) {
    // The factors are coordinate differences, so a product can need more than 64 bits. When either
    // product overflows, both are compared as long double, where rounding may hide a tiny
    // difference.
    int64_t ab = 0, cd = 0;
    if (!__builtin_mul_overflow(a, b, &ab) && !__builtin_mul_overflow(c, d, &cd)) return ab == cd;
    return static_cast<long double>(a) * b == static_cast<long double>(c) * d;
}

// 24-bit to gray, then an 8-bit image to 1-bit (method 6) closed by a 3 x 3
// square and back to gray: what the Hough paths vote on.
void PrepareForHough(CRawImage& image) {
    // The two tests run in sequence, not as alternatives: a 24-bit image reduced to 8 bits here
    // goes on to be binarised. BinToGray comes last because HoughLine reads one byte per pixel.
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, 0);
    if (image.m_nBitCount == 8) {
        image.GrayToBinary(nullptr, 6);
        image.binClose(nullptr, 3, 3);
        image.BinToGray(nullptr);
    }
}

// The segment of a Hough line between its first two crossings with the
// image borders (left, top, right, bottom); false when it has fewer.
bool SegmentAcross(CLineDetect& detect, int width, int height, const CLinePolar& line, CLineInfo& segment) {
    const double s = std::sin(static_cast<double>(line.theta));
    const double c = std::cos(static_cast<double>(line.theta));
    const double rho = line.rho;
    tagPOINT a, b;
    // Within about 0.57 degrees of vertical, rho / s would be huge or a division by zero, so the
    // line is taken as exactly vertical, with x held to the last column. The next branch does the
    // same for level lines.
    if (std::fabs(s) < 0.01) {
        const int x = TruncToInt(std::min(std::fabs(rho / c), static_cast<double>(width - 1)));
        a = {x, 0};
        b = {x, height - 1};
    } else if (std::fabs(c) < 0.01) {
        const int y = TruncToInt(std::min(std::fabs(rho / s), static_cast<double>(height - 1)));
        a = {0, y};
        b = {width - 1, y};
    } else {
        // The two points are the intercepts with the y and x axes. They differ only when rho is
        // not 0, which HoughLine ensures by dropping such lines.
        a = {0, TruncToInt(rho / s)};
        b = {TruncToInt(rho / c), 0};
    }
    const tagPOINT corners[4] = {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}};
    const tagPOINT borders[4][2] = {{corners[0], corners[3]},
                                    {corners[0], corners[1]},
                                    {corners[1], corners[2]},
                                    {corners[3], corners[2]}};
    tagPOINT found[2];
    int count = 0;
    for (int k = 0; k < 4 && count < 2; ++k) {
        const tagPOINT p = detect.GetCrossPoint(a, b, borders[k][0], borders[k][1]);
        // GetCrossPoint treats borders as endless lines, so a crossing can lie outside the image.
        // The range test drops those and also the (-1, -1) of a parallel border.
        if (p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) found[count++] = p;
    }
    if (count < 2) return false;
    // theta belongs to the normal, so the direction is a quarter turn minus theta, with y counted
    // upwards: theta 90 degrees gives 0 for a level line, and 60 gives 30, rising to the right.
    segment = CLineInfo{found[0].x, found[0].y, found[1].x, found[1].y, kPi / 2 - static_cast<double>(line.theta)};
    return true;
}

// The frame-line records the run-based path reads (see TakeFrameLines).
struct FrameLineRecord {
    int32_t x1, y1, x2, y2;
    double angle;
};

// End points and angle of a detector's lines, as the length and tilt filters
// read them.
std::vector<FrameLineRecord> FrameRecords(const CDirLine& detector) {
    std::vector<FrameLineRecord> out;
    // Takes the smaller of the stated count and the stored lines, so the loop cannot run past the
    // vector.
    const int n = std::min<int64_t>(detector.m_nLines, static_cast<int64_t>(detector.m_Lines.size()));
    for (int i = 0; i < n; ++i) {
        const FormLineStruct& l = detector.m_Lines[static_cast<size_t>(i)];
        out.push_back(FrameLineRecord{l.x1, l.y1, l.x2, l.y2, l.dAngle});
    }
    return out;
}

}  // namespace

void CLineDetect::DetectLine(const CRawImage& image, bool wantHorizontal, std::vector<CLineInfo>& horizontal,
                             bool wantVertical, std::vector<CLineInfo>& vertical, int method, int first, int second) {
    horizontal.clear();
    vertical.clear();
    if (method == 1)
        DetectLineByConnList(image, wantHorizontal, horizontal, wantVertical, vertical, first, second);
    else
        DetectLineByHough(image, horizontal, vertical, first, second);
    // Stable, so segments with the same y1 or x1 keep the order in which they were found, which
    // for Hough lines is most votes first.
    std::stable_sort(horizontal.begin(), horizontal.end(), ComparePointY);
    std::stable_sort(vertical.begin(), vertical.end(), ComparePointX);
}

int CLineDetect::DetectLineByConnList(const CRawImage& image, bool wantHorizontal, std::vector<CLineInfo>& horizontal,
                                      bool wantVertical, std::vector<CLineInfo>& vertical, int minHorizontal,
                                      int minVertical) {
    CRawImage copy(image);
    // Keeps 5 pixels clear on each side: a 200 x 100 image gives 5, 5, 195, 95.
    const tagRECT rect = {5, 5, copy.m_nWidth - 5, copy.m_nHeight - 5};
    if (copy.m_nBitCount == 24) copy.TrueColorToGray(nullptr, 0);
    if (copy.m_nBitCount == 8) {
        copy.GrayToBinary(nullptr, 6);
        copy.binDilate(nullptr, 2, 1);
    }
    // Returns before the lists are cleared, so a direct caller keeps the old contents on failure.
    if (copy.m_nBitCount != 1) return 1;
    horizontal.clear();
    vertical.clear();

    // Failure leaves the detectors without lines: nothing is taken then.
    CFrameLine frame;
    frame.DetectFrame(&copy, rect);
    // Copied into local records because TakeFrameLines reads a field called angle, while the
    // detector's lines hold dAngle.
    const std::vector<FrameLineRecord> horizontalFrame = FrameRecords(frame.m_HorLine);
    const std::vector<FrameLineRecord> verticalFrame = FrameRecords(frame.m_VerLine);
    const FrameLineRecord* horizontalLines = horizontalFrame.data();
    const int horizontalCount = static_cast<int>(horizontalFrame.size());
    const FrameLineRecord* verticalLines = verticalFrame.data();
    const int verticalCount = static_cast<int>(verticalFrame.size());

    if (wantHorizontal) TakeFrameLines(horizontalLines, horizontalCount, true, minHorizontal, horizontal);
    if (wantVertical) TakeFrameLines(verticalLines, verticalCount, false, minVertical, vertical);
    return 0;
}

int CLineDetect::DetectLineByHough(const CRawImage& image, std::vector<CLineInfo>& horizontal,
                                   std::vector<CLineInfo>& vertical, int first, int second) {
    CRawImage copy(image);
    PrepareForHough(copy);
    // Radians: one degree over 0 to 180 degrees.
    std::vector<CLinePolar> lines;
    // A span of 180 degrees in steps of one gives 180 angles, 0 to 179; 180 would repeat the lines
    // of 0 with rho negated. Results are appended, so a direct caller must empty the lists itself.
    HoughLine(copy, 1.0f, static_cast<float>(kPi / 180), std::min(first, second), 0.0f, static_cast<float>(kPi),
              lines);
    GetLineResult(copy, lines, horizontal, vertical);
    return 0;
}

void CLineDetect::HoughLine(const CRawImage& image, float rhoStep, float thetaStep, int threshold, float firstTheta,
                            float lastTheta, std::vector<CLinePolar>& lines) {
    if (!image.m_lpRows || image.m_nWidth <= 0 || image.m_nHeight <= 0 || image.m_nLineBytes <= 0) return;
    // Written as negated comparisons so that a NaN step is refused too.
    if (!(rhoStep > 0) || !(thetaStep > 0) || !std::isfinite(firstTheta) || !std::isfinite(lastTheta)) return;
    const int height = image.m_nHeight;
    const int lineBytes = image.m_nLineBytes;
    // One byte per pixel, never past the end of a row.
    const int columns = std::min(image.m_nWidth, lineBytes);

    const double angles = (lastTheta - firstTheta) / thetaStep + 0.5;
    // rho can be negative, so the bins cover both signs: 100 line bytes and height 50 with step 1
    // give 301 bins, with rho 0 at index 150.
    const double rhos = static_cast<float>(2 * (int64_t{lineBytes} + height) + 1) / rhoStep + 0.5;
    if (!(angles >= 1) || !(rhos >= 1) || angles > INT_MAX / 4 || rhos > INT_MAX / 4) return;
    const int numAngle = static_cast<int>(angles);
    const int numRho = static_cast<int>(rhos);
    // One spare cell at each end of a row, and one spare row before and after the angles, let the
    // peak test read all four neighbours without bounds checks.
    const int stride = numRho + 2;
    const uint64_t cells = static_cast<uint64_t>(numAngle + 2) * static_cast<uint64_t>(stride);
    if (cells > SIZE_MAX / sizeof(int32_t)) return;

    std::vector<int32_t> accum;
    std::vector<float> tabSin, tabCos;
    try {
        accum.assign(static_cast<size_t>(cells), 0);
        tabSin.resize(static_cast<size_t>(numAngle));
        tabCos.resize(static_cast<size_t>(numAngle));
    } catch (const std::exception&) {  // bad_alloc, length_error
        return;
    }
    float angle = firstTheta;
    for (int n = 0; n < numAngle; ++n) {
        tabSin[static_cast<size_t>(n)] = static_cast<float>(std::sin(static_cast<double>(angle)));
        tabCos[static_cast<size_t>(n)] = static_cast<float>(std::cos(static_cast<double>(angle)));
        angle += thetaStep;
    }

    const int half = (numRho - 1) / 2;
    int32_t* const acc = accum.data();
    const float* const sinT = tabSin.data();
    const float* const cosT = tabCos.data();
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        if (!row) continue;
        for (int x = 0; x < columns; ++x) {
            if (row[x] != 0) continue;
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            // Starts past the spare row and the spare first column; each angle then moves down one
            // row.
            int32_t* cell = acc + stride + 1;
            for (int n = 0; n < numAngle; ++n, cell += stride) {
                const float v = fy * sinT[n] + fx * cosT[n];
                const int r = static_cast<int>(static_cast<double>(v) + 0.5) + half;
                // r equal to numRho is still inside the row: it lands in the spare last column,
                // which the peak scan never takes as a centre.
                if (r >= 0 && r <= numRho) ++cell[r];
            }
        }
    }

    std::vector<CLinePara> peaks;
    // With rho outside and angle inside, peaks of equal votes end up ordered by rho index, then by
    // angle.
    for (int r = 0; r < numRho; ++r)
        for (int n = 0; n < numAngle; ++n) {
            const int base = (n + 1) * stride + r + 1;
            const int32_t v = acc[base];
            // Strict towards the earlier neighbours and loose towards the later ones, so two
            // adjacent cells with 7 votes each give one peak, the first, rather than two or none.
            if (v > threshold && v > acc[base - 1] && v >= acc[base + 1] && v > acc[base - stride] &&
                v >= acc[base + stride])
                peaks.push_back(CLinePara{base, v});
        }
    // Equal votes keep the order they were found in.
    std::stable_sort(peaks.begin(), peaks.end(), hough_cmp);

    for (const CLinePara& p : peaks) {
        // Undoes the index built above: with stride 303, n = 2 and r = 150 give 3 * 303 + 151 =
        // 1060, and 1060 / 303 - 1 = 2, 1060 % 303 - 1 = 150.
        const int n = p.index / stride - 1;
        const int r = p.index % stride - 1;
        float rho = static_cast<float>(r - half) * rhoStep;
        float theta = firstTheta + static_cast<float>(n) * thetaStep;
        // Turning the normal by half a turn and negating rho describes the same line: rho -50 at
        // 170 degrees becomes 50 at -10. GetLineResult relies on this to see such a line as near
        // vertical.
        if (rho < 0) {
            rho = -rho;
            theta = static_cast<float>(theta - kPi);
        }
        if (rho == 0) continue;
        lines.push_back(CLinePolar{rho, theta, p.votes});
    }
}

void CLineDetect::GetLineResult(const CRawImage& image, const std::vector<CLinePolar>& lines,
                                std::vector<CLineInfo>& horizontal, std::vector<CLineInfo>& vertical) {
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    if (width <= 0 || height <= 0) return;
    // HoughLine delivers the most votes first, so the cap keeps the strongest. A line that gives
    // no segment still uses up one of the 100.
    const size_t count = std::min<size_t>(lines.size(), 100);
    for (size_t i = 0; i < count; ++i) {
        CLineInfo segment;
        if (!SegmentAcross(*this, width, height, lines[i], segment)) continue;
        // A normal within 45 degrees of the x axis means a steep line.
        if (std::fabs(static_cast<double>(lines[i].theta)) <= kPi / 4)
            vertical.push_back(segment);
        else
            horizontal.push_back(segment);
    }
}

tagPOINT CLineDetect::GetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) {
    // Widened to 64 bits because the difference of two 32-bit coordinates may not fit in 32.
    const int64_t dx1 = int64_t{p2.x} - p1.x, dy1 = int64_t{p2.y} - p1.y;
    const int64_t dx2 = int64_t{p4.x} - p3.x, dy2 = int64_t{p4.y} - p3.y;
    // Also true when either pair is a single point, since both products are then 0. Past this test
    // the divisors below are not 0: if dx1 is 0, dx2 cannot be.
    if (ProductsEqual(dx2, dy1, dx1, dy2)) return tagPOINT{-1, -1};
    double x, y;
    if (dx1 == 0) {
        x = p1.x;
        // Signed: the second line may run right to left.
        y = p3.y + static_cast<double>(int64_t{p1.x} - p3.x) * static_cast<double>(dy2) / static_cast<double>(dx2);
    } else {
        // t is the position along p1-p2, and may lie outside 0 to 1. For (0,50)-(50,0) against
        // (0,0)-(199,0) it is 9950 / 9950 = 1, which gives (50, 0).
        const double t = (static_cast<double>(int64_t{p3.x} - p1.x) * static_cast<double>(dy2) -
                          static_cast<double>(int64_t{p3.y} - p1.y) * static_cast<double>(dx2)) /
                         (static_cast<double>(dx1) * static_cast<double>(dy2) -
                          static_cast<double>(dy1) * static_cast<double>(dx2));
        x = p1.x + static_cast<double>(dx1) * t;
        y = p1.y + static_cast<double>(dy1) * (x - p1.x) / static_cast<double>(dx1);
    }
    return tagPOINT{RoundHalfUp(x), RoundHalfUp(y)};
}

int CLineDetect::DetectMaxlenLine(const CRawImage& image, tagRECT rect, float fromDegree, float toDegree,
                                  int threshold, std::vector<CLineInfo>& lines, int maxCount) {
    // The negated test also refuses NaN limits.
    if (!(toDegree >= fromDegree) || toDegree - fromDegree > 180 || maxCount <= 0) return 0;
    const int left = std::max(0, rect.left);
    const int top = std::max(0, rect.top);
    CRawImage source(image);
    CRawImage part;
    source.Crop(&part, rect);
    if (part.IsEmpty() || part.m_nWidth <= 0 || part.m_nHeight <= 0) return 0;
    // Done after the crop, so the binarisation works on the rectangle's pixels alone.
    PrepareForHough(part);
    // A line of direction a has its normal at 90 - a degrees; the last
    // direction is included.
    const double degree = kPi / 180;
    std::vector<CLinePolar> polar;
    // Directions 0 to 30 become normals from 60 up to 91 degrees; the extra degree makes 31 steps,
    // so that 90, the normal of direction 0, is among them.
    HoughLine(part, 1.0f, static_cast<float>(degree), threshold, static_cast<float>((90.0 - toDegree) * degree),
              static_cast<float>((91.0 - fromDegree) * degree), polar);
    int found = 0;
    for (const CLinePolar& line : polar) {
        if (found >= maxCount) break;
        // HoughLine may have turned theta by half a turn, which shifts the direction by 180. The
        // loops bring it back: for limits -45 to 45, a theta of -60 gives 150 and then -30. The
        // half degree absorbs rounding at the limits.
        double direction = 90.0 - static_cast<double>(line.theta) / degree;
        while (direction < fromDegree - 0.5) direction += 180;
        while (direction > toDegree + 0.5) direction -= 180;
        // Subtracting 180 can jump over a narrow range; such a line has no equivalent direction
        // inside it.
        if (direction < fromDegree - 0.5) continue;
        CLineInfo segment;
        if (!SegmentAcross(*this, part.m_nWidth, part.m_nHeight, line, segment)) continue;
        segment.x1 += left;
        segment.x2 += left;
        segment.y1 += top;
        segment.y2 += top;
        // Appended without clearing, so segments from earlier calls stay in the list.
        lines.push_back(segment);
        ++found;
    }
    return found;
}

int CLineDetect::DrawSegment(CRawImage& image, const CLineInfo& line, unsigned long colour) {
    if (image.m_nBitCount != 24 || !image.m_lpRows) return 1;
    const int width = image.m_nWidth, height = image.m_nHeight;
    if (width <= 0 || height <= 0) return 0;
    // Clip the segment to the image (Liang-Barsky), then step pixel by pixel.
    double x0 = line.x1, y0 = line.y1, x1 = line.x2, y1 = line.y2;
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    // Entries are left, right, top and bottom; a point at position t is inside a border when p * t
    // <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, width - 1 - x0, y0, height - 1 - y0};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this border: a negative q puts the whole segment outside, otherwise the
        // border sets no limit.
        if (p[k] == 0) {
            if (q[k] < 0) return 0;
            continue;
        }
        const double t = q[k] / p[k];
        // Negative p means the segment enters across this border, positive that it leaves. With
        // width 100, (-50,10)-(50,10) has -50 / -100 = 0.5 for the left side, so drawing starts at
        // x = 0.
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1) return 0;
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    // One sample per pixel along the longer axis, both ends included: x from 0 to 50 gives 51.
    const int steps = static_cast<int>(std::max(std::fabs(bx - ax), std::fabs(by - ay))) + 1;
    const unsigned char blue = static_cast<unsigned char>((colour >> 16) & 0xFF);
    const unsigned char green = static_cast<unsigned char>((colour >> 8) & 0xFF);
    const unsigned char red = static_cast<unsigned char>(colour & 0xFF);
    for (int i = 0; i < steps; ++i) {
        // A segment clipped to a single point has one step, and dividing by steps - 1 would then
        // divide by zero.
        const double t = steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0;
        // The clipped ends come from floating-point arithmetic, so the clamp keeps a rounding
        // error from indexing outside the rows.
        const int x = std::clamp(RoundHalfUp(ax + t * (bx - ax)), 0, width - 1);
        const int y = std::clamp(RoundHalfUp(ay + t * (by - ay)), 0, height - 1);
        unsigned char* px = image.m_lpRows[y] + 3 * x;
        px[0] = blue;
        px[1] = green;
        px[2] = red;
    }
    return 0;
}

int CLineDetect::DrawLine(CRawImage& image, const std::vector<CLineInfo>& horizontal,
                          const std::vector<CLineInfo>& vertical, unsigned long colour) {
    // Tested here because the loops drop what DrawSegment returns; otherwise another bit count
    // would be answered with 0.
    if (image.m_nBitCount != 24) return 1;
    for (const CLineInfo& line : horizontal) DrawSegment(image, line, colour);
    for (const CLineInfo& line : vertical) DrawSegment(image, line, colour);
    return 0;
}
