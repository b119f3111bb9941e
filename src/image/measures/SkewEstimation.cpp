/*
 * Estimates the skew of a 1-bit image, as an angle in radians that is positive for text rising to
 * the right, from the boxes of its black components. CalculateSkew fills m_ComponentList first,
 * and the later steps read it. The word-line way finds bands of rows, links neighbouring boxes in
 * each band into chains and takes the slope of the longest chains; the rule way fits lines to
 * long, flat components. CSkewEstimation tries both in an order set by the method, or fits one
 * line through the box centres by random sampling, while CSkewCalculate uses word lines alone. The
 * steps return 1 on success and 0 when there is too little to measure.
 */
#include "image/measures/SkewEstimation.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/components/ConnectAnalyzer.h"
#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"

namespace {

inline bool Black(const CRawImage& image, int x, int y) {
    return pxbits::Black(image.m_lpRows[y], x);
}

// After the two swaps c holds the largest value, so the median is the larger of a and b: 9, 2, 5
// becomes 2, 5, 9 and gives 5.
int Median3(int a, int b, int c) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    return a > b ? a : b;
}

// Slopes need their own overload, since the int one would cut a value such as 0.03 to 0.
double Median3(double a, double b, double c) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    return a > b ? a : b;
}

// Boxes of the black components that pass keep(height, width, box).
template <typename Keep>
int Components(CRawImage& image, std::vector<tagRECT>& list, Keep keep) {
    // Cleared before the analysis, so that a failure leaves an empty list and not the boxes of an
    // earlier image.
    list.clear();
    CConnectAnalyzer analyzer(&image);
    if (!analyzer.Analyse(nullptr)) return 0;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        if (keep(b.bottom - b.top, b.right - b.left, box)) list.push_back(box);
    }
    return 1;
}

// Word-line bands from a projection of one triangle per component, peaking
// at its middle row, smoothed by a median of three truncated values.
int WordLineBands(const CRawImage& image, const std::vector<tagRECT>& components, std::vector<tagRECT>& bands) {
    const int height = image.m_nHeight;
    if (height <= 0) return 0;
    std::vector<double> projection(static_cast<size_t>(height), 0.0);
    for (const tagRECT& c : components) {
        // At least 1, because it is a divisor below.
        const int span = std::max(c.bottom - c.top, 1);
        const int first = std::max(c.top, 0);
        const int last = std::min(c.bottom, height);
        for (int y = first; y < last; ++y) {
            // Doubled coordinates keep a middle that falls between two rows exact. A box from 10
            // to 20 adds 0 at row 10, 0.4 at row 12 and 1 at row 15, so components side by side on
            // one line reinforce each other at its centre.
            const float t = 1.0f - static_cast<float>(std::abs(c.top + c.bottom - 2 * y)) / static_cast<float>(span);
            projection[static_cast<size_t>(y)] += t;
        }
    }
    std::vector<double> smooth(projection);
    // Truncation removes rows whose sum is below 1: neighbours 2.7, 0.9 and 1.2 become 2, 0 and 1,
    // with median 1. The first and last rows have no two neighbours and keep their plain sums.
    for (int y = 1; y + 1 < height; ++y)
        smooth[static_cast<size_t>(y)] = Median3(static_cast<int>(projection[static_cast<size_t>(y) - 1]),
                                                 static_cast<int>(projection[static_cast<size_t>(y)]),
                                                 static_cast<int>(projection[static_cast<size_t>(y) + 1]));
    const size_t before = bands.size();
    int y = 0;
    while (y < height) {
        if (!(smooth[static_cast<size_t>(y)] > 0.5)) {
            ++y;
            continue;
        }
        int j = y + 1;
        while (j < height && smooth[static_cast<size_t>(j)] >= 0.5) ++j;
        if (j >= height) break;  // a run into the last row is dropped and ends the scan
        // The bottom j is the first row below the run, so it is exclusive: a run over rows 30 to
        // 44 is stored as 30, 45. That row is already known to be low, so the scan goes on after
        // it.
        bands.push_back(tagRECT{0, y, image.m_nWidth - 1, j});
        y = j + 1;
    }
    // Bands are appended, so the result tells whether this call added one, not whether the list
    // has entries.
    return bands.size() > before ? 1 : 0;
}

// Chains of at least three components along one band, appended to chains.
template <typename Valid>
int BandChains(const tagRECT& band, const std::vector<tagRECT>& components, std::vector<KNNC>& chains, Valid valid) {
    std::vector<tagRECT> inBand;
    for (const tagRECT& c : components) {
        // An overlap of one pixel is enough, so a tall component can belong to two bands.
        if (std::max(c.left, band.left) < std::min(c.right, band.right) &&
            std::max(c.top, band.top) < std::min(c.bottom, band.bottom))
            inBand.push_back(c);
    }
    if (inBand.empty()) return 0;
    // Each box is compared only with the one before it, so the boxes must run from left to right;
    // those with equal left edges keep their list order.
    std::stable_sort(inBand.begin(), inBand.end(),
                     [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
    const size_t before = chains.size();
    KNNC chain;
    for (const tagRECT& c : inBand) {
        // A box that does not fit closes the chain and starts the next one itself. Chains under
        // three boxes are dropped.
        if (!chain.boxes.empty() && !valid(chain.boxes.back(), c)) {
            if (chain.boxes.size() >= 3) chains.push_back(chain);
            chain.boxes.clear();
        }
        chain.boxes.push_back(c);
    }
    // The last chain has no misfit after it to close it, so it is stored here.
    if (chain.boxes.size() >= 3) chains.push_back(chain);
    return chains.size() > before ? 1 : 0;
}

// tolerance: f = min(heights) / 5; middle rows must differ by less than f
// (strict) or by at most f.
bool ValidNext(const tagRECT& a, const tagRECT& b, bool strict) {
    const int ha = a.bottom - a.top;
    const int hb = b.bottom - b.top;
    // Integer division makes the tolerance coarse: heights 20 and 22 give 4, heights 5 to 9 give 1
    // and so demand equal heights. Below 5 it is 0, and the next test then rejects even equal
    // boxes.
    const int f = std::min(hb / 5, ha / 5);
    if (std::abs(ha - hb) >= f) return false;
    // The gap must stay under 1.2 times the height of the left box, 24 for a height of 20.
    // Overlapping boxes have a negative gap and pass.
    if (b.left - a.right >= static_cast<int>(ha * 1.2)) return false;
    const int d = std::abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2);
    return strict ? d < f : d <= f;
}

// Can be 0 or less for narrow or nested boxes, so the callers raise it to at least 1 before
// dividing.
int CentreDx(const KNNC& chain) {
    const tagRECT& first = chain.boxes.front();
    const tagRECT& last = chain.boxes.back();
    return (last.left + last.right) / 2 - (first.left + first.right) / 2;
}

int SingleLine(const KNNC& chain, double& angle) {
    if (chain.boxes.empty()) return 0;
    const tagRECT& first = chain.boxes.front();
    const tagRECT& last = chain.boxes.back();
    // First minus last, because rows count downwards: a chain going from centre (100, 110) to
    // (300, 100) gives 10 / 200 and a positive angle of about 0.05.
    const int dy = (first.top + first.bottom) / 2 - (last.top + last.bottom) / 2;
    angle = std::atan(static_cast<double>(dy) / std::max(CentreDx(chain), 1));
    return 1;
}

int EstimateFromChains(std::vector<KNNC>& chains, double& angle) {
    if (chains.empty()) return 0;
    // Reorders the caller's list, longest chain first, so that the length test and the choice of
    // three below can use the front entries.
    std::stable_sort(chains.begin(), chains.end(),
                     [](const KNNC& a, const KNNC& b) { return a.boxes.size() > b.boxes.size(); });
    if (chains[0].boxes.size() < 5) return 0;
    // With one or two chains no median is possible, so the longest decides alone.
    if (chains.size() < 3) return SingleLine(chains[0], angle);
    double slopes[3];
    for (int i = 0; i < 3; ++i) {
        const KNNC& c = chains[static_cast<size_t>(i)];
        // Uses the bottom edges, unlike SingleLine, which uses the middle rows.
        slopes[i] = static_cast<double>(c.boxes.front().bottom - c.boxes.back().bottom) / std::max(CentreDx(c), 1);
    }
    // The median discards one stray chain: slopes 0.02, 0.03 and 0.4 give 0.03.
    angle = std::atan(Median3(slopes[0], slopes[1], slopes[2]));
    return 1;
}

int EraseVerticalRuns(CRawImage& image, int maxRun) {
    if (!image.HasPixels() || !image.Is1Bit()) return 0;
    const int w = image.m_nWidth;
    const int h = image.m_nHeight;
    for (int x = 0; x < w; ++x) {
        // Mask and byte index stay the same down a column, so they are computed once for it.
        const unsigned char mask = pxbits::Mask(x);
        const int byte = x >> 3;
        int y = 0;
        while (y < h) {
            if (!(image.m_lpRows[y][byte] & mask)) {
                ++y;
                continue;
            }
            int end = y;
            while (end < h && (image.m_lpRows[end][byte] & mask)) ++end;
            // Only runs longer than maxRun are cleared, and then entirely: with 10, a run of 11
            // pixels goes and one of 10 stays.
            if (end - y > maxRun)
                for (int k = y; k < end; ++k)
                    image.m_lpRows[k][byte] = static_cast<unsigned char>(image.m_lpRows[k][byte] & ~mask);
            y = end;
        }
    }
    return 1;
}

int LeastSquares(const std::vector<tagPOINT>& points, double& slope) {
    // Fewer than 20 points are refused, and slope then keeps the value the caller gave it;
    // SkewFromRules relies on that.
    if (points.size() < 20) return 0;
    const double n = static_cast<double>(points.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const tagPOINT& p : points) {
        sx += p.x;
        sy += p.y;
        sxx += static_cast<double>(p.x) * p.x;
        sxy += static_cast<double>(p.x) * p.y;
    }
    // Becomes 0 when all points share one x, where no slope in rows per column exists.
    const double den = n * sxx - sx * sx;
    if (!(std::fabs(den) > 1e-6)) return 0;
    slope = (n * sxy - sx * sy) / den;
    return 1;
}

int LineDirection(CRawImage& image, tagRECT r, double& slope) {
    if (!image.HasPixels() || !image.Is1Bit()) return 0;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, image.m_nWidth);
    r.bottom = std::min(r.bottom, image.m_nHeight);
    std::vector<tagPOINT> points;
    // Takes one point per column, the middle of the first black run from the top: rows 40 to 44
    // give 42. Columns without black give no point, and black below the first run is not looked
    // at.
    for (int x = r.left; x < r.right; ++x) {
        int y = r.top;
        while (y < r.bottom && !Black(image, x, y)) ++y;
        if (y >= r.bottom) continue;
        int last = y;
        while (last + 1 < r.bottom && Black(image, x, last + 1)) ++last;
        points.push_back(tagPOINT{x, (y + last) / 2});
    }
    return LeastSquares(points, slope);
}

// Picks from a list that has already passed the component size limits. Rules over 400 pixels wide
// can therefore be found only if the maximum width lets them through, which the default of 40 does
// not.
int HorizontalRules(const std::vector<tagRECT>& components, std::vector<tagRECT>& lines) {
    lines.clear();
    for (const tagRECT& c : components)
        if (c.bottom - c.top < 100 && c.right - c.left > 400) lines.push_back(c);
    return lines.empty() ? 0 : 1;
}

int SkewFromRules(CRawImage& prepared, std::vector<tagRECT>& lines, double& angle) {
    if (lines.size() < 3) return 0;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const tagRECT& a, const tagRECT& b) { return a.right - a.left > b.right - b.left; });
    double slopes[3];
    double previous = 0.0;
    for (int i = 0; i < 3; ++i) {
        // When a line cannot be fitted, s keeps the slope of the line before it, or 0 for the
        // first, so the median always has three values.
        double s = previous;
        LineDirection(prepared, lines[static_cast<size_t>(i)], s);
        slopes[i] = s;
        previous = s;
    }
    // The fitted slopes grow downwards with the rows; the minus sign brings them to the sign used
    // for chains.
    angle = -std::atan(Median3(slopes[0], slopes[1], slopes[2]));
    return 1;
}

// The rules come from the components of the image as given; their slopes
// are measured on a copy without vertical strokes, dilated along rows.
int SkewByRules(CRawImage& image, const std::vector<tagRECT>& components, double& angle) {
    std::vector<tagRECT> lines;
    HorizontalRules(components, lines);
    if (lines.size() < 3) return 0;  // nothing to measure: skip preparing the copy
    CRawImage copy(image);
    if (!copy.HasPixels() || !copy.Is1Bit()) return 0;
    // Done before the dilation, which can then close the narrow gaps that the removed strokes
    // leave in a rule.
    EraseVerticalRuns(copy, 10);
    copy.binDilate(nullptr, 2, 5);
    return SkewFromRules(copy, lines, angle);
}

}  // namespace

// ---- Shared steps ---------------------------------------------------------------

CSkewSteps::~CSkewSteps() {}

int CSkewSteps::CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& components, std::vector<tagRECT>& bands) {
    return WordLineBands(image, components, bands);
}

// Passes IsValidNNC as the link test, so this object's strictness setting decides which boxes
// join.
int CSkewSteps::CalCurLineNCC(tagRECT band, const std::vector<tagRECT>& components, std::vector<KNNC>& chains) {
    return BandChains(band, components, chains,
                      [this](const tagRECT& a, const tagRECT& b) { return IsValidNNC(a, b) != 0; });
}

// The setting matters only at the limit: for two boxes 20 high, middle rows 4 apart link in the
// loose form but not in the strict one.
int CSkewSteps::IsValidNNC(const tagRECT& previous, const tagRECT& next) {
    return ValidNext(previous, next, m_bStrictMiddleRows) ? 1 : 0;
}

int CSkewSteps::EstimateSkew(CRawImage&, std::vector<KNNC>& chains, double& angle) {
    return EstimateFromChains(chains, angle);
}

int CSkewSteps::EstimateSkewBySingleLine(const KNNC& chain, double& angle) { return SingleLine(chain, angle); }

// m_ComponentList must already be filled for this image. The chains of all bands go into one list,
// so the three longest may come from different lines of text. The results of the steps need no
// check: without bands there are no chains, and EstimateSkew then returns 0.
int CSkewSteps::CalculateSkewByWordLine(CRawImage& image, double& angle) {
    std::vector<tagRECT> bands;
    CalWordLinePos(image, m_ComponentList, bands);
    std::vector<KNNC> chains;
    for (const tagRECT& band : bands) CalCurLineNCC(band, m_ComponentList, chains);
    return EstimateSkew(image, chains, angle);
}

int CSkewSteps::CalculateSkewByHorLine(CRawImage& image, double& angle) {
    return SkewByRules(image, m_ComponentList, angle);
}

int CSkewSteps::CalculateHorLinePos(CRawImage&, std::vector<tagRECT>& lines) {
    return HorizontalRules(m_ComponentList, lines);
}

// Expects an image already prepared as in SkewByRules, and sorts the caller's lines by width.
int CSkewSteps::EstimateSkewByLine(CRawImage& image, std::vector<tagRECT>& lines, double& angle) {
    return SkewFromRules(image, lines, angle);
}

int CSkewSteps::CalculateLineDirection(CRawImage& image, tagRECT rect, double& slope) {
    return LineDirection(image, rect, slope);
}

int CSkewSteps::LeastSquare(const std::vector<tagPOINT>& points, double& slope) { return LeastSquares(points, slope); }

int CSkewSteps::EraseVerStroke(CRawImage& image, int maxRun) { return EraseVerticalRuns(image, maxRun); }

int CSkewSteps::mid(int a, int b, int c) { return Median3(a, b, c); }

// ---- CSkewEstimation ---------------------------------------------------------

CSkewEstimation::CSkewEstimation()
    : CSkewSteps(true),
      m_nMaxHeight(50),
      m_nMaxWidth(40),
      m_nMinHeight(6),
      m_nMinWidth(6),
      m_nMinRatio(-1),
      m_nMaxRatio(10000),
      m_nSkewMethod(0) {}

CSkewEstimation::~CSkewEstimation() {}

// Takes each width before its height and maxRatio before minRatio, the reverse of CalculateSkewEx,
// so the arguments have to be matched by name and not by position.
void CSkewEstimation::SetCCThresholdEx(int minWidth, int minHeight, int maxWidth, int maxHeight, int maxRatio,
                                       int minRatio) {
    m_nMinWidth = minWidth;
    m_nMinHeight = minHeight;
    m_nMaxWidth = maxWidth;
    m_nMaxHeight = maxHeight;
    m_nMaxRatio = maxRatio;
    m_nMinRatio = minRatio;
}

void CSkewEstimation::SetSkewMethod(int method) { m_nSkewMethod = method; }

void CSkewEstimation::SetCCThreshold(int maxWidth, int maxHeight) {
    m_nMaxWidth = maxWidth;
    m_nMaxHeight = maxHeight;
}

int CSkewEstimation::CalculateSkew(CRawImage& image, double& angle) {
    if (!image.HasPixels() || !image.Is1Bit()) return 0;
    // The result is not needed: after a failure the list is empty and the ways below return 0.
    CalConnectedComponents(image, m_ComponentList);
    switch (m_nSkewMethod) {
    case 0:
        // The second way runs only if the first fails, so both can safely write to the same angle.
        return CalculateSkewByHorLine(image, angle) || CalculateSkewByWordLine(image, angle) ? 1 : 0;
    case 1:
        return CalculateSkewByWordLine(image, angle) || CalculateSkewByHorLine(image, angle) ? 1 : 0;
    case 2: {
        const int count = static_cast<int>(m_ComponentList.size());
        // RansacLineFit has the same limits. Testing them here as well leaves angle untouched when
        // the count is out of range, since it is set to 0 just below.
        if (count < 15 || count > 145) return 0;
        angle = 0.0;
        double k = 0.0;
        int inliers = 0;
        if (!RansacLineFit(image, k, inliers)) return 0;
        const double halfPi = std::acos(-1.0) / 2;
        // k is columns per row, so a small k means a line close to vertical. The angle is taken
        // from the nearer axis and stays within a quarter of pi either way: k = 0.05 gives about
        // 0.05, and k = 20, almost level and falling to the right, gives 1.521 - 1.571 = -0.05.
        if (std::fabs(k) < 1)
            angle = std::atan(k);
        else
            angle = k > 0 ? std::atan(k) - halfPi : std::atan(k) + halfPi;
        return 1;
    }
    default:
        return 0;
    }
}

int CSkewEstimation::CalConnectedComponents(CRawImage& image, std::vector<tagRECT>& list) {
    return Components(image, list, [this](int h, int w, const tagRECT& box) {
        // Drops boxes without height even if the minimum height is set to 0.
        if (box.top == box.bottom) return false;
        if (h < m_nMinHeight || h > m_nMaxHeight || w < m_nMinWidth || w > m_nMaxWidth) return false;
        // Width as a percentage of height: 12 x 20 gives 60. The long long factor keeps the
        // product from overflowing.
        const int ratio = static_cast<int>(100LL * w / std::max(h, 1));
        return ratio >= m_nMinRatio && ratio <= m_nMaxRatio;
    });
}

int CSkewEstimation::RansacLineFit(CRawImage&, double& slope, int& inliers) {
    const int count = static_cast<int>(m_ComponentList.size());
    if (count < 15 || count > 145) return 0;
    std::vector<double> xs(static_cast<size_t>(count)), ys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const tagRECT& c = m_ComponentList[static_cast<size_t>(i)];
        xs[static_cast<size_t>(i)] = (c.left + c.right) / 2;
        ys[static_cast<size_t>(i)] = (c.top + c.bottom) / 2;
    }
    // Draws a whole percentage from 0 to 99 and scales it to an index, which stays below count:
    // with 50 boxes, 99 gives 49. lrand48 keeps its state across calls, so the same list may yield
    // other pairs the next time.
    auto draw = [count]() { return static_cast<int>(std::floor(count * 0.01 * static_cast<double>(lrand48() % 100))); };
    int best = -1;
    double bestK = 0.0;
    for (int round = 0; round < 50; ++round) {
        const int a = draw();
        int b = draw();
        // Draws again until the two boxes differ; the limit keeps the loop finite, and a round
        // still without a pair is skipped.
        for (int tries = 0; b == a && tries < 10000; ++tries) b = draw();
        if (b == a) continue;
        const double pys[2] = {ys[static_cast<size_t>(a)], ys[static_cast<size_t>(b)]};
        const double pxs[2] = {xs[static_cast<size_t>(a)], xs[static_cast<size_t>(b)]};
        double k = 0.0, intercept = 0.0;
        polyFitNew(pys, pxs, 2, k, intercept);
        // Turns the distance along x into the distance at right angles to the line. With k = 3 the
        // norm is 3.16, so a point 3 columns off is 0.95 away and counts.
        const double norm = std::sqrt(1 + k * k);
        int in = 0;
        for (int i = 0; i < count; ++i)
            if (std::fabs(intercept + k * ys[static_cast<size_t>(i)] - xs[static_cast<size_t>(i)]) / norm < 1) ++in;
        // On a tie the earlier line stays.
        if (in > best) {
            best = in;
            bestK = k;
        }
    }
    inliers = best < 0 ? 0 : best;
    // At least five centres must lie on the line. inliers has been set by now even when the fit is
    // refused, while slope has not.
    if (inliers <= 4) return 0;
    slope = bestK;
    return 1;
}

// Fits x = intercept + slope * y by least squares, with y as the free variable, which is why ys
// comes first.
int CSkewEstimation::polyFitNew(const double* ys, const double* xs, int count, double& slope, double& intercept) {
    if (!ys || !xs || count <= 0) return 0;
    double sy = 0, sx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < count; ++i) {
        sy += ys[i];
        sx += xs[i];
        syy += ys[i] * ys[i];
        sxy += xs[i] * ys[i];
    }
    const double n = count;
    double den = n * syy - sy * sy;
    const double kMinDen = 1.0 / 8388608.0;  // 2^-23
    // Keeps the division defined when all ys are equal. For two points on one row the numerator is
    // 0 too, so the slope becomes 0 and the intercept the mean x.
    if (!(den >= kMinDen)) den = kMinDen;
    slope = (n * sxy - sx * sy) / den;
    intercept = (sx - slope * sy) / n;
    return 1;
}

// ---- CSkewCalculate ------------------------------------------------------------

CSkewCalculate::CSkewCalculate() : CSkewSteps(false), m_nMaxHeight(50), m_nMaxWidth(40) {}

CSkewCalculate::~CSkewCalculate() {}

void CSkewCalculate::SetCCThreshold(int maxWidth, int maxHeight) {
    m_nMaxWidth = maxWidth;
    m_nMaxHeight = maxHeight;
}

// Has no second way to fall back on: without a long enough chain it returns 0 and leaves angle as
// it was.
int CSkewCalculate::CalculateSkew(CRawImage& image, double& angle) {
    if (!image.HasPixels() || !image.Is1Bit()) return 0;
    CalConnectedComponents(image, m_ComponentList);
    return CalculateSkewByWordLine(image, angle);
}

int CSkewCalculate::CalConnectedComponents(CRawImage& image, std::vector<tagRECT>& list) {
    return Components(image, list, [this](int h, int w, const tagRECT&) {
        // The minimum of 6 rows and 4 columns is fixed; only the maxima can be set, and the
        // proportions are not tested.
        return h >= 6 && h <= m_nMaxHeight && w >= 4 && w <= m_nMaxWidth;
    });
}

// ---- CRawImage operations ----------------------------------------------------

double CRawImage::CalculateSkew() {
    CSkewEstimation estimation;
    // Stays 0.0 when the estimate fails, so callers cannot tell that from a level image.
    double angle = 0.0;
    estimation.CalculateSkew(*this, angle);
    return angle;
}

double CRawImage::CalculateSkewEx(int method, int maxHeight, int maxWidth, int minHeight, int minWidth, int minRatio,
                                  int maxRatio) {
    CSkewEstimation estimation;
    // Reorders the arguments for SetCCThresholdEx. It must run before CalculateSkew, which filters
    // the components with these limits.
    estimation.SetCCThresholdEx(minWidth, minHeight, maxWidth, maxHeight, maxRatio, minRatio);
    estimation.SetSkewMethod(method);
    double angle = 0.0;
    // A method other than 0, 1 or 2 is refused there, so the result is then 0.0.
    estimation.CalculateSkew(*this, angle);
    return angle;
}
