/*
 * Turns the edge chains of an image into validated straight segments. Process has m_edge deliver
 * the chains, copies its angle map, cuts every chain into fitted pieces and then drops pieces
 * whose pixels agree too little with the segment's direction. Fitting needs m_nMinLineLength and
 * the image size, and validation also needs the angle map and m_dNfaFactor, so these are set
 * first. LineTran and IsDiagonal serve the results afterwards.
 */
#include "lines/edges/RnfaLines.h"

#include <climits>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
const double kLn8 = 2.0794415416798357;
const double kFloatMin = 1.1754943508222875e-38;
const double kFloatMax = 3.4028234663852886e38;

// Converting a NaN or out-of-range double to an integer is undefined in C++, so NaN becomes 0 and
// large values saturate. A zero scale in LineTran ends up here.
int32_t TruncInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Distance of a point from the equation, in single precision.
float Residual(const RNFALineEquation& e, const MyPoint& p) {
    // Measured along the dependent axis, not at right angles to the line: at slope 1 it is about
    // 1.41 times the true distance.
    if (e.type == 1)
        return std::fabs(static_cast<float>(p.y) - e.slope * static_cast<float>(p.x) - e.intercept);
    return std::fabs(static_cast<float>(p.x) - e.slope * static_cast<float>(p.y) - e.intercept);
}

}  // namespace

RNFALines::RNFALines(int referenceMagnitude)
    : m_edge(referenceMagnitude),
      m_nHeight(0),
      m_nWidth(0),
      m_nMinLineLength(0),
      m_dNfaFactor(0.0),
      m_dMaxFitError(2.0) {}

RNFALines::~RNFALines() {}

// Gives 13 for 1000 x 1000 pixels. Below 108 pixels the result is at most 4, too few points for
// LeastSquaresLineFit, so no line is found.
int RNFALines::MinLineLength(int width, int height) {
    const double n = static_cast<double>(static_cast<int64_t>(width) * height);
    return static_cast<int>(2.0 * std::log(n) / kLn8 + 0.5);
}

int RNFALines::Process(CRawImage* image) {
    if (!image || image->IsEmpty()) return 0;
    m_edge.Process(image, m_vecChains);
    if (m_vecChains.empty()) return 0;
    m_nHeight = m_edge.m_nHeight;
    m_nWidth = m_edge.m_nWidth;
    const double n = static_cast<double>(static_cast<int64_t>(m_nWidth) * m_nHeight);
    // The squared pixel count is the number of ordered pairs of end points, used as the number of
    // candidate segments in the validity test.
    m_dNfaFactor = n * n;
    if (!m_matAngle.init(m_nHeight, m_nWidth)) return 0;
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x) m_matAngle.data[y][x] = m_edge.m_matAngle.data[y][x];
    m_nMinLineLength = MinLineLength(m_nWidth, m_nHeight);
    if (!LineFit()) return 0;
    CheckLineValidity();
    return m_vecLines.empty() ? 0 : 1;
}

int RNFALines::LineFit() {
    m_vecLines.clear();
    for (const RnfaChain& chain : m_vecChains)
        if (!chain.empty()) GetLineFromPixelChain(chain.data(), static_cast<int>(chain.size()));
    return m_vecLines.empty() ? 0 : 1;
}

void RNFALines::LeastSquaresLineFit(const MyPoint* points, int32_t count, RNFALineEquation& equation,
                                    double& maxError) {
    // The axis choice below reads points[4], so at least five points are needed. Shorter input
    // leaves equation as it was and reports a huge error.
    if (count <= 4) {
        maxError = kFloatMax;
        return;
    }
    maxError = kFloatMin;
    // The wider extent of the first five points becomes the independent axis, which keeps steep
    // lines from needing a near-infinite slope. A tie goes to type 2.
    const int type = std::abs(points[0].x - points[4].x) > std::abs(points[0].y - points[4].y) ? 1 : 2;
    // Type 2 fits x over y: the roles of the coordinates swap.
    double su = 0.0, sv = 0.0, suu = 0.0, suv = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t u = type == 1 ? points[i].x : points[i].y;
        const int32_t v = type == 1 ? points[i].y : points[i].x;
        su += u;
        sv += v;
        // 64-bit products: equal to 32-bit ones for every image that fits.
        suu += static_cast<double>(static_cast<int64_t>(u) * u);
        suv += static_cast<double>(static_cast<int64_t>(u) * v);
    }
    const double n = count;
    const double d = n * suu - su * su;
    equation.type = type;
    equation.intercept = static_cast<float>((suu * sv - su * suv) / d);
    equation.slope = static_cast<float>((n * suv - su * sv) / d);
    for (int32_t i = 0; i < count; ++i) {
        const double r = Residual(equation, points[i]);
        if (r > maxError) maxError = r;
    }
}

// Slides a window of m pixels along the chain until it fits within e, dropping the pixels it
// passes, then grows the piece pixel by pixel. The pixel that stops the growth begins the search
// for the next piece, so one chain can give several lines.
void RNFALines::GetLineFromPixelChain(const MyPoint* points, int count) {
    const int m = m_nMinLineLength;
    const double e = m_dMaxFitError;
    while (count > 0) {
        RNFALineEquation equation = {0, 0.0f, 0.0f};
        double maxError = kFloatMax;
        bool found = false;
        while (count > m) {
            LeastSquaresLineFit(points, m, equation, maxError);
            if (maxError <= e) {
                found = true;
                break;
            }
            ++points;
            --count;
        }
        if (!found) return;
        int i = m, j = 0;
        while (i < count) {
            if (Residual(equation, points[i]) > e) break;
            ++i;
            ++j;
            // Refits after every m + 1 accepted pixels, so the equation follows the growing piece:
            // with m = 13 the first refit covers 27 pixels.
            if (j > m) {
                LeastSquaresLineFit(points, i, equation, maxError);
                j = 0;
            }
        }
        // Takes in the pixels accepted since the last refit.
        LeastSquaresLineFit(points, i, equation, maxError);
        MyLine line;
        line.pixels.assign(points, points + i);
        line.equation = equation;
        const MyPoint& first = points[0];
        const MyPoint& last = points[i - 1];
        if (equation.type == 1) {
            line.startX = first.x;
            line.endX = last.x;
            line.startY = equation.slope * static_cast<float>(first.x) + equation.intercept;
            line.endY = equation.slope * static_cast<float>(last.x) + equation.intercept;
            // The independent coordinate comes from a real pixel, but the fitted one can leave the
            // image and is pulled back.
            for (double* c : {&line.startY, &line.endY}) {
                if (*c < 0) *c = 0;
                if (*c >= m_nHeight) *c = m_nHeight - 1;
            }
        } else {
            line.startY = first.y;
            line.endY = last.y;
            line.startX = equation.slope * static_cast<float>(first.y) + equation.intercept;
            line.endX = equation.slope * static_cast<float>(last.y) + equation.intercept;
            for (double* c : {&line.startX, &line.endX}) {
                if (*c < 0) *c = 0;
                if (*c >= m_nWidth) *c = m_nWidth - 1;
            }
        }
        m_vecLines.push_back(line);
        points += i;
        count -= i;
    }
}

// Probability of at least k successes in n trials, summed from n successes down to k, each term
// derived from the one before. For n = 2, k = 1, p = 1/8 it adds 1/64 and 14/64. p must not be 0,
// as it is a divisor.
double RNFALines::BinProbability(int n, int k, double p) {
    double term = std::pow(p, n);
    double sum = term;
    for (int i = 0; i < n - k; ++i) {
        term = term * (n - i) / (i + 1) * (1.0 - p) / p;
        sum += term;
    }
    return sum;
}

void RNFALines::CheckLineValidity() {
    if (m_vecLines.empty()) return;
    std::vector<MyLine> old;
    old.swap(m_vecLines);
    const int m = m_nMinLineLength;
    const double precision = kPi / 8.0;
    for (MyLine& line : old) {
        const int n = static_cast<int>(line.pixels.size());
        // Pieces of at least eight minimum lengths are accepted without the angle test.
        if (n >= 8 * m) {
            m_vecLines.push_back(line);
            continue;
        }
        if (n < m) continue;
        const double dy = line.startY - line.endY;
        const double dx = line.startX - line.endX;
        // atan of dy / dx, with a zero dx taken as IEEE division gives it.
        double alpha;
        if (dx != 0.0)
            alpha = std::atan(dy / dx);
        else if (dy != 0.0)
            alpha = ((dy > 0) == !std::signbit(dx)) ? kPi / 2 : -kPi / 2;
        else
            alpha = std::nan("");
        int aligned = 0, opposite = 0;
        for (const MyPoint& p : line.pixels) {
            const double c = std::fabs(m_matAngle.data[p.y][p.x] - alpha);
            if (c < precision) ++aligned;
            // The level line may run against the segment, so angles more than 7 pi / 8 away are
            // counted separately and the larger count decides.
            if (kPi - c < precision) ++opposite;
        }
        const int k = aligned > opposite ? aligned : opposite;
        // A tolerance of pi / 8 to both sides covers one eighth of the circle, hence 0.125. In a
        // 1000 x 1000 image the factor is 1e12, so a 14-pixel line passes only if all pixels
        // agree: 1e12 / 8^14 is 0.23.
        if (BinProbability(n, k, 0.125) * m_dNfaFactor <= 1.0) m_vecLines.push_back(line);
    }
}

int RNFALines::LineTran(const MyLine& line, RnfaLineRecord& record, float scale) {
    if (line.pixels.empty()) return 0;
    record = RnfaLineRecord{0, 0, 0, 0, 0, 0};
    record.x1 = TruncInt(line.startX / scale);
    record.y1 = TruncInt(line.startY / scale);
    record.x2 = TruncInt(line.endX / scale);
    record.y2 = TruncInt(line.endY / scale);
    const double dx = line.startX - line.endX;
    const double dy = line.startY - line.endY;
    record.length = TruncInt(std::sqrt(dx * dx + dy * dy) / scale);
    const double slope = line.equation.slope;
    if (line.equation.type == 1) {
        // The slope is negated because y grows downwards. Slope 1 gives -44.9999, cut to -44 and
        // stored as 136; a level line gives 0 and is stored as 180.
        int a = TruncInt(std::atan2(-slope, 1.0) * 180.0 / 3.1416);
        if (a <= 0) a += 180;
        record.angle = a;
    } else {
        // The upright case is set directly, since dividing by 3.1416 and truncating would give 89.
        record.angle = std::fabs(slope) < 1e-6 ? 90 : TruncInt(std::atan2(1.0, -slope) * 180.0 / 3.1416);
    }
    return 1;
}

// True for whole degrees more than 15 away from each axis direction: 15 is not diagonal, 16 is.
// Angles outside 0..360 give false.
bool RNFALines::IsDiagonal(int a) {
    return (a >= 16 && a <= 74) || (a >= 106 && a <= 164) || (a >= 196 && a <= 254) || (a >= 286 && a <= 344);
}
