/*
 * Binarises a gray image in two stages: Sauvola's local threshold labels each pixel as background
 * or foreground, then a background surface is estimated and pixels far enough below it become
 * black. The required distance depends on the surface level and on averages over the image, so
 * labels and surface are completed before any output row is packed. BinarizePlain computes window
 * sums from integral images; Binarize gets the same sums from column totals that slide down the
 * image, using less memory. A change to the arithmetic of one has to be repeated in the other, and
 * in the SSE2 form of the labelling.
 */
#include "image/binarise/Sauvola.h"

#include <limits.h>
#include <math.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "image/binarise/BinaryRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Inclusive integral image of f(pixel); 32-bit sums wrap, window
// differences stay exact.
template <typename F>
void Integrate(unsigned char* const* rows, int W, int H, std::vector<uint32_t>& out, F f) {
    // Each entry is the sum of its own row so far plus the entry above. Wrapping is harmless as
    // long as the true sum of any window asked for fits in 32 bits.
    out.resize(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        uint32_t rowSum = 0;
        uint32_t* o = &out[static_cast<size_t>(y) * W];
        const uint32_t* above = y ? o - W : nullptr;
        for (int x = 0; x < W; ++x) {
            rowSum += f(rows[y][x]);
            o[x] = rowSum + (above ? above[x] : 0);
        }
    }
}

// Sum over the inclusive rows y0..y1 and columns x0..x1, all inside the table.
inline uint32_t RectSum(const uint32_t* t, int W, int y0, int x0, int y1, int x1) {
    // Takes off the part above and the part to the left, then adds back the corner that was
    // removed twice. A window touching row or column 0 has no such part, and reading it would
    // leave the table.
    uint32_t s = t[static_cast<size_t>(y1) * W + x1];
    if (y0 > 0) s -= t[static_cast<size_t>(y0 - 1) * W + x1];
    if (x0 > 0) s -= t[static_cast<size_t>(y1) * W + x0 - 1];
    if (y0 > 0 && x0 > 0) s += t[static_cast<size_t>(y0 - 1) * W + x0 - 1];
    return s;
}

// The surface window leaves out its first row and column, so a half size of 20 covers 40 by 40
// pixels: around row 100 it spans rows 81 to 120.
const int kSurfaceHalf = 20;
// Variances below this take a whole-number deviation, at most 127, when the image is higher than
// 300 rows.
const int kRootTable = 16384;



// Required distance below the surface, by surface level.
void RequiredDistances(double delta, double level, double p1, double p2, double q, int required[256]) {
    // An S-shaped curve from about p2 times scale on dark surfaces up to nearly scale on bright
    // ones. With p1 = 0.5, p2 = 0.8, q = 0.7 and delta = 100, scale is 70: level 0 requires 56 and
    // a surface at the average level requires 68. Both p1 = 1 and level = 0 would make a divisor
    // zero; the callers replace a level near 0 by 1.
    const float scale = static_cast<float>(delta * q);
    for (int L = 0; L < 256; ++L) {
        const float exponent = static_cast<float>(-4.0 * L / (level * (1.0 - p1)) + 2.0 * (1.0 + p1) / (1.0 - p1));
        const double e = exp(static_cast<double>(exponent));
        const float d = scale * static_cast<float>((1.0 - p2) / (1.0 + e) + p2);
        // A wrapped distance sum gives distances no pixel can reach.
        required[L] = !(d < 2147483648.0f) ? INT_MAX : (d < -2147483648.0f ? INT_MIN : static_cast<int>(d));
    }
}

// Sauvola's label of one pixel from its window's sum, sum of squares and
// size: 1 background, 0 foreground.
inline uint8_t SauvolaLabel(uint32_t sum, uint32_t squares, int n, int p, double k, bool rootTable) {
    const float s1 = static_cast<float>(sum);
    const float s2 = static_cast<float>(squares);
    const float fn = static_cast<float>(n);
    const float mean = s1 / fn;
    // Sample variance from the two sums. A window of one pixel divides by 1 instead of 0, and the
    // clamp keeps a slightly negative rounding result away from the root.
    const float var = std::max((s2 - s1 * s1 / fn) / (n < 2 ? 1.0f : fn - 1.0f), 0.0f);
    // The truncated root of a truncated variance below 16384, as the table
    // of the plain form holds it (sqrtf of an integer this small never
    // rounds up to the next integer).
    const float dev = (rootTable && var < kRootTable)
                          ? static_cast<float>(static_cast<int>(sqrtf(static_cast<float>(static_cast<int>(var)))))
                          : sqrtf(var);
    // With mean 200 and k = 0.2, a flat window gives a threshold of 160, and a deviation of 64
    // gives 180. A pixel at or above the threshold is background.
    const float t = static_cast<float>(mean * (1.0 + k * (dev / 128.0 - 1.0)));
    return t <= static_cast<float>(p);
}


// SauvolaLabel of `count` pixels (a multiple of 16) whose windows hold n
// pixels, from the running sums at both ends of each window; the sums of
// squares stay below 2^31, so signed conversions serve. The same operations
// in the same order, four pixels at a time; the plain loop elsewhere.
#if defined(__SSE2__)
void LabelInside(const uint32_t* lo1, const uint32_t* hi1, const uint32_t* lo2, const uint32_t* hi2,
                 const unsigned char* p, uint8_t* out, int count, int n, double k, bool rootTable) {
    const float fn1 = static_cast<float>(n);
    const __m128 fn = _mm_set1_ps(fn1);
    const __m128 divisor = _mm_set1_ps(n < 2 ? 1.0f : fn1 - 1.0f);
    // Without the root table the limit is 0; no clamped variance is below it, so the exact root is
    // chosen in each lane.
    const __m128 limit = _mm_set1_ps(rootTable ? static_cast<float>(kRootTable) : 0.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128d one = _mm_set1_pd(1.0), kd = _mm_set1_pd(k), by128 = _mm_set1_pd(1.0 / 128.0);
    const __m128i ones = _mm_set1_epi32(1);
    auto four = [&](int i) {
        const __m128i a1 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi1 + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo1 + i)));
        const __m128i a2 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi2 + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo2 + i)));
        const __m128 s1 = _mm_cvtepi32_ps(a1), s2 = _mm_cvtepi32_ps(a2);
        const __m128 mean = _mm_div_ps(s1, fn);
        const __m128 v = _mm_div_ps(_mm_sub_ps(s2, _mm_div_ps(_mm_mul_ps(s1, s1), fn)), divisor);
        // Clears the lanes that came out negative, as the max with 0 does in SauvolaLabel.
        const __m128 var = _mm_andnot_ps(_mm_cmplt_ps(v, zero), v);
        // Truncates the variance, takes its root and truncates again, matching the table's whole
        // numbers: a variance of 10 gives 3, not 3.16.
        const __m128 root = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(var)))));
        const __m128 exact = _mm_sqrt_ps(var);
        const __m128 useRoot = _mm_cmplt_ps(var, limit);
        // Lanes have no branch, so both roots are computed and the mask picks one for each pixel.
        const __m128 dev = _mm_or_ps(_mm_and_ps(useRoot, root), _mm_andnot_ps(useRoot, exact));
        // mean * (1 + k * (dev / 128 - 1)) in double, two lanes at a time;
        // dividing by 128 and multiplying by 1 / 128 are the same.
        auto half = [&](__m128 m, __m128 d) {
            const __m128d t = _mm_mul_pd(_mm_cvtps_pd(m),
                                         _mm_add_pd(one, _mm_mul_pd(kd, _mm_sub_pd(_mm_mul_pd(_mm_cvtps_pd(d), by128), one))));
            return _mm_cvtpd_ps(t);
        };
        // The double step handles two pixels, so the upper pair is moved down, computed apart and
        // joined to the lower pair.
        const __m128 t = _mm_movelh_ps(half(mean, dev), half(_mm_movehl_ps(mean, mean), _mm_movehl_ps(dev, dev)));
        int32_t px;
        // Copies four pixels without requiring p + i to be aligned; the unpacking then widens each
        // byte to 32 bits.
        std::memcpy(&px, p + i, 4);
        const __m128i pi = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(px), _mm_setzero_si128()),
                                              _mm_setzero_si128());
        // The comparison yields all ones or zero; the mask reduces that to the label 1 or 0.
        return _mm_and_si128(_mm_castps_si128(_mm_cmple_ps(t, _mm_cvtepi32_ps(pi))), ones);
    };
    // Each round stores 16 labels, so a count that is not a multiple of 16 would write past the
    // end. Packing saturates, which leaves 0 and 1 unchanged.
    for (int i = 0; i < count; i += 16) {
        const __m128i lo = _mm_packs_epi32(four(i), four(i + 4));
        const __m128i hi = _mm_packs_epi32(four(i + 8), four(i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi16(lo, hi));
    }
}
const bool kLabelInside = true;
#else
// Does nothing, so a caller must test kLabelInside before it counts pixels as labelled.
void LabelInside(const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, const unsigned char*, uint8_t*,
                 int, int, double, bool) {}
const bool kLabelInside = false;
#endif

}  // namespace

// A window of 40 is halved to a radius of 20 and so covers 41 by 41 pixels away from the edges.
CSauvolaBinary::CSauvolaBinary() : m_nWindow(40), m_dK(0.2), m_dP1(0.5), m_dP2(0.8), m_dQ(0.7) {}

void CSauvolaBinary::SetParams(int window, double k, double p1, double p2, double q) {
    m_nWindow = window;
    m_dK = k;
    m_dP1 = p1;
    m_dP2 = p2;
    m_dQ = q;
}

// Sums c rows from row a and d columns from column b, cut off at the image edge. Because a and b
// must be at least 1, row 0 and column 0 cannot be included. The sums are formed in 64 bits so
// that a large c or d cannot overflow before the cut.
uint32_t CSauvolaBinary::BoxIntegral(const uint32_t* table, int width, int height, int a, int b, int c, int d) {
    if (!table || a < 1 || b < 1) return 0;
    const int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(a) + c, height)) - 1;
    const int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(b) + d, width)) - 1;
    if (y1 < a || x1 < b) return 0;
    return RectSum(table, width, a, b, y1, x1);
}

// The upper and left limits are exclusive: around row 100 with ry = 20 the rows are 81 to 120, and
// around row 5 they are 1 to 25. Row 0 and column 0 therefore never count, and an image one pixel
// wide or high gives 0.
uint32_t CSauvolaBinary::BoxIntegralEx(const uint32_t* table, int width, int height, int y, int x, int ry,
                                       int rx) {
    if (!table || width < 1 || height < 1) return 0;
    const int y0 = std::max(y - ry, 0), y1 = std::min(y + ry, height - 1);
    const int x0 = std::max(x - rx, 0), x1 = std::min(x + rx, width - 1);
    if (y1 <= y0 || x1 <= x0) return 0;
    return RectSum(table, width, y0 + 1, x0 + 1, y1, x1);
}

int CSauvolaBinary::BinarizePlain() {
    const int W = m_nWidth, H = m_nHeight;
    if (W < 1 || H < 1 || !Usable()) return 0;
    unsigned char* const* gray = m_ppGray;
    try {
        std::vector<uint32_t> sum, squares;
        Integrate(gray, W, H, sum, [](uint32_t p) { return p; });
        Integrate(gray, W, H, squares, [](uint32_t p) { return p * p; });
        std::vector<int> root;
        // The table does more than save time: it truncates the deviation, so images of 300 rows or
        // fewer can get slightly different thresholds. Binarize follows the same limit with
        // rootTable.
        if (H > 300) {
            root.resize(kRootTable);
            for (int i = 0; i < kRootTable; ++i) root[i] = static_cast<int>(sqrt(static_cast<double>(i)));
        }

        // Sauvola labelling: 1 background, 0 foreground.
        const int r = std::max(m_nWindow / 2, 0);
        std::vector<uint8_t> label(static_cast<size_t>(W) * H);
        std::vector<unsigned char*> labelRows(H);
        for (int y = 0; y < H; ++y) {
            labelRows[y] = &label[static_cast<size_t>(y) * W];
            const int y0 = std::max(y - r, 0), y1 = std::min(y + r, H - 1);
            for (int x = 0; x < W; ++x) {
                const int x0 = std::max(x - r, 0), x1 = std::min(x + r, W - 1);
                const int n = (y1 - y0 + 1) * (x1 - x0 + 1);
                const float s1 = static_cast<float>(RectSum(sum.data(), W, y0, x0, y1, x1));
                const float s2 = static_cast<float>(RectSum(squares.data(), W, y0, x0, y1, x1));
                const float fn = static_cast<float>(n);
                const float mean = s1 / fn;
                // Rounding can make a flat window's variance slightly negative.
                const float var = std::max((s2 - s1 * s1 / fn) / (n < 2 ? 1.0f : fn - 1.0f), 0.0f);
                const float dev = (H > 300 && var < kRootTable) ? static_cast<float>(root[static_cast<int>(var)])
                                                                 : sqrtf(var);
                const float t = static_cast<float>(mean * (1.0 + m_dK * (dev / 128.0 - 1.0)));
                labelRows[y][x] = t <= gray[y][x];
            }
        }
        // Gives back both tables before two more of the same size are allocated.
        std::vector<uint32_t>().swap(sum);
        std::vector<uint32_t>().swap(squares);

        // Count and sum of the background pixels.
        std::vector<uint32_t> bgCount, bgSum;
        Integrate(labelRows.data(), W, H, bgCount, [](uint32_t l) { return l; });
        // Integrate sees one plane only, and this sum needs the label as well as the gray value,
        // so the loop is written out.
        bgSum.resize(static_cast<size_t>(W) * H);
        for (int y = 0; y < H; ++y) {
            uint32_t rowSum = 0;
            uint32_t* o = &bgSum[static_cast<size_t>(y) * W];
            const uint32_t* above = y ? o - W : nullptr;
            for (int x = 0; x < W; ++x) {
                if (labelRows[y][x]) rowSum += gray[y][x];
                o[x] = rowSum + (above ? above[x] : 0);
            }
        }

        // Background surface: the pixel itself on the background, else the
        // mean of the background pixels around it (0 when there are none).
        std::vector<uint8_t> surface(static_cast<size_t>(W) * H);
        uint32_t distance = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const int p = gray[y][x];
                uint8_t& b = surface[static_cast<size_t>(y) * W + x];
                if (labelRows[y][x]) {
                    b = static_cast<uint8_t>(p);
                    continue;
                }
                const uint32_t count =
                    BoxIntegralEx(bgCount.data(), W, H, y, x, kSurfaceHalf, kSurfaceHalf);
                const uint32_t total = BoxIntegralEx(bgSum.data(), W, H, y, x, kSurfaceHalf, kSurfaceHalf);
                // Count and total come from the same window, so the quotient is a true mean and
                // fits a byte.
                b = count ? static_cast<uint8_t>(total / count) : 0;
                // The surface can be darker than the pixel. Such a difference wraps, but later
                // additions undo it as long as the total is not negative: -5 and then +8 leave 3.
                distance += static_cast<uint32_t>(b - p);
            }
        }

        // Both leave out row 0 and column 0, so others includes the background pixels lying there:
        // an entirely background 100 by 100 image has nb = 9801 and others = 199. Binarize
        // reproduces this by counting only where x and y are above 0.
        const uint32_t nb = BoxIntegral(bgCount.data(), W, H, 1, 1, H, W);
        const uint32_t sb = BoxIntegral(bgSum.data(), W, H, 1, 1, H, W);
        const int64_t others = static_cast<int64_t>(W) * H - nb;
        const double delta = static_cast<double>(distance) / static_cast<double>(others == 0 ? 1 : others);
        double level = static_cast<double>(sb) / static_cast<double>(nb == 0 ? 1 : nb);
        // The level is a divisor in RequiredDistances, so an image with no counted background, or
        // a black one, uses 1.
        if (level < 1e-8) level = 1;

        int required[256];
        RequiredDistances(delta, level, m_dP1, m_dP2, m_dQ, required);

        std::vector<uint8_t> black(W);
        for (int y = 0; y < H; ++y) {
            const uint8_t* b = &surface[static_cast<size_t>(y) * W];
            // With a surface of 200 and a required distance of 68, a pixel of 120 is black and one
            // of 140 is not. A background pixel is its own surface, so its difference is 0 and it
            // stays white unless the required distance is negative.
            for (int x = 0; x < W; ++x) black[x] = b[x] - gray[y][x] > required[b[x]];
            binrows::PackRow(black.data(), W, m_ppBz[y]);
        }
    } catch (const std::bad_alloc&) {
        // The last vector is allocated before the first row is packed, so running short of memory
        // here leaves the output rows untouched.
        return 0;
    }
    return 1;
}

namespace {

// Window sums over the columns of a band of rows, the band moved down one
// row at a time, and their running sums along the row (entry x + 1 holds
// columns 0 to x; 32-bit wrapping, differences exact).
struct ColumnSums {
    // The arrays belong to the caller. A row must be removed with the same function and label that
    // added it, or the column totals drift.
    uint32_t* col;
    uint32_t* run;  // W + 1 entries
    int W;
    template <typename F>
    void Add(const unsigned char* row, const uint8_t* label, F f, int sign) {
        if (sign > 0)
            for (int x = 0; x < W; ++x) col[x] += f(row[x], label ? label[x] : 1);
        else
            for (int x = 0; x < W; ++x) col[x] -= f(row[x], label ? label[x] : 1);
    }
    // Has to follow any Add before Sum is used, since Sum reads only the running totals.
    void Run() {
        uint32_t s = 0;
        run[0] = 0;
        for (int x = 0; x < W; ++x) run[x + 1] = s += col[x];
    }
    // Columns x0 to x1 inclusive.
    uint32_t Sum(int x0, int x1) const { return run[x1 + 1] - run[x0]; }
};

}  // namespace

// Column sums of a band of rows moved down the image replace the full-size
// integral images: the window sums are the same numbers, and the planes
// left are the labels and the surface.
int CSauvolaBinary::Binarize() {
    const int W = m_nWidth, H = m_nHeight;
    if (W < 1 || H < 1 || !Usable()) return 0;
    unsigned char* const* gray = m_ppGray;
    const size_t plane = static_cast<size_t>(W) * H;
    // One allocation holds everything. The column and running sums lie in its first 4W + 2 words;
    // the byte planes for labels and surface, and one output row, begin after `words`, their size
    // rounded up to whole 32-bit words.
    const size_t words = 4 * static_cast<size_t>(W) + 2 * (static_cast<size_t>(W) + 1);
    // The nothrow form gives null when memory is short, so direct callers get 0 instead of an
    // exception.
    std::unique_ptr<uint32_t[]> work(new (std::nothrow) uint32_t[words + (2 * plane + W + 3) / 4]);
    if (!work) return 0;
    uint32_t* w32 = work.get();
    ColumnSums sums{w32, w32 + 2 * W, W}, squares{w32 + W, w32 + 3 * W + 1, W};
    uint8_t* label = reinterpret_cast<uint8_t*>(w32 + words);
    uint8_t* surface = label + plane;
    uint8_t* black = surface + plane;
    const bool rootTable = H > 300;
    const double k = m_dK;
    const int r = std::max(m_nWindow / 2, 0);
    // Windows whose sums of squares stay below 2^31 take the blocked path.
    const bool small = r < 90;
    auto value = [](uint32_t p, uint32_t) { return p; };
    auto square = [](uint32_t p, uint32_t) { return p * p; };

    // Sauvola labelling over rows top..bottom of the window.
    std::fill(sums.col, sums.col + W, 0u);
    std::fill(squares.col, squares.col + W, 0u);
    // bottom is inclusive, so 0 and -1 describe an empty band.
    int top = 0, bottom = -1;
    for (int y = 0; y < H; ++y) {
        const int y0 = std::max(y - r, 0), y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + r, H - 1));
        // With r = 20, row 0 adds rows 0 to 20; later rows add at most one and remove at most one.
        // At y = 21, row 41 enters and row 0 leaves, so the work for a row does not grow with the
        // window.
        for (; bottom < y1; ++bottom) {
            sums.Add(gray[bottom + 1], nullptr, value, 1);
            squares.Add(gray[bottom + 1], nullptr, square, 1);
        }
        for (; top < y0; ++top) {
            sums.Add(gray[top], nullptr, value, -1);
            squares.Add(gray[top], nullptr, square, -1);
        }
        sums.Run();
        squares.Run();
        const int rows = y1 - y0 + 1;
        const unsigned char* p = gray[y];
        uint8_t* l = label + static_cast<size_t>(y) * W;
        int x = 0;
        // Serves columns near the left and right edges, where the window is cut off and its pixel
        // count changes with x.
        auto one = [&](int x) {
            const int x0 = std::max(x - r, 0), x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + r, W - 1));
            l[x] = SauvolaLabel(sums.Sum(x0, x1), squares.Sum(x0, x1),
                                rows * (x1 - x0 + 1), p[x], k, rootTable);
        };
        for (; x < std::min(r, W); ++x) one(x);
        // Windows inside the row: one size, contiguous running sums.
        const int n = rows * (2 * r + 1);
        const uint32_t* s1 = sums.run;
        const uint32_t* s2 = squares.run;
        // For W = 100 and r = 20 the whole windows belong to columns 20 to 79, which is 60 pixels:
        // 48 go through the blocks, 12 through the single loop, and columns 80 to 99 use the
        // cut-off form.
        const int inside = static_cast<int>(std::max<int64_t>(static_cast<int64_t>(W) - r - x, 0));
        // The largest radius allowed, 89, covers 179 * 179 = 32041 pixels, whose squares add up to
        // at most 32041 * 65025 = 2083466025, which still fits a signed 32-bit lane.
        if (small && kLabelInside) {
            const int blocks = inside / 16 * 16;
            LabelInside(s1 + x - r, s1 + x + r + 1, s2 + x - r, s2 + x + r + 1, p + x, l + x, blocks, n, k,
                        rootTable);
            x += blocks;
        }
        for (; static_cast<int64_t>(x) + r <= W - 1; ++x)
            l[x] = SauvolaLabel(s1[x + r + 1] - s1[x - r], s2[x + r + 1] - s2[x - r], n, p[x], k, rootTable);
        for (; x < W; ++x) one(x);
    }

    // Background surface from the background pixels of rows
    // max(y - 20, 0) + 1 to min(y + 20, H - 1).
    ColumnSums count{w32, w32 + 2 * W, W}, total{w32 + W, w32 + 3 * W + 1, W};
    // These sums reuse the memory of the labelling pass, which left its last band there.
    std::fill(count.col, count.col + W, 0u);
    std::fill(total.col, total.col + W, 0u);
    auto isBackground = [](uint32_t, uint32_t l) { return l; };
    auto background = [](uint32_t p, uint32_t l) { return l ? p : 0u; };
    // Starts with an empty band at row 1, so row 0 never enters, as in BoxIntegralEx. The band
    // reaches 20 rows below y, which is why the labels had to be finished first.
    top = 1;
    bottom = 0;
    uint32_t distance = 0, nb = 0, sb = 0;
    for (int y = 0; y < H; ++y) {
        const int y0 = std::max(y - kSurfaceHalf, 0) + 1, y1 = std::min(y + kSurfaceHalf, H - 1);
        for (; bottom < y1; ++bottom) {
            const uint8_t* l = label + static_cast<size_t>(bottom + 1) * W;
            count.Add(gray[bottom + 1], l, isBackground, 1);
            total.Add(gray[bottom + 1], l, background, 1);
        }
        for (; top < y0; ++top) {
            const uint8_t* l = label + static_cast<size_t>(top) * W;
            count.Add(gray[top], l, isBackground, -1);
            total.Add(gray[top], l, background, -1);
        }
        // True only for an image of one row; its foreground pixels then get surface 0.
        const bool rowsEmpty = y1 < y0;
        if (!rowsEmpty) {
            count.Run();
            total.Run();
        }
        const unsigned char* p = gray[y];
        const uint8_t* l = label + static_cast<size_t>(y) * W;
        uint8_t* b = surface + static_cast<size_t>(y) * W;
        for (int x = 0; x < W; ++x) {
            if (l[x]) {
                b[x] = p[x];
                // The same area as BoxIntegral called from row 1 and column 1.
                if (x > 0 && y > 0) ++nb, sb += p[x];
                continue;
            }
            const int x0 = std::max(x - kSurfaceHalf, 0) + 1, x1 = std::min(x + kSurfaceHalf, W - 1);
            uint32_t c = 0, t = 0;
            // An image one column wide has no columns to sum, and c stays 0.
            if (!rowsEmpty && x1 >= x0) {
                c = count.Sum(x0, x1);
                t = total.Sum(x0, x1);
            }
            b[x] = c ? static_cast<uint8_t>(t / c) : 0;
            distance += static_cast<uint32_t>(b[x] - p[x]);
        }
    }

    const int64_t others = static_cast<int64_t>(W) * H - nb;
    const double delta = static_cast<double>(distance) / static_cast<double>(others == 0 ? 1 : others);
    double level = static_cast<double>(sb) / static_cast<double>(nb == 0 ? 1 : nb);
    if (level < 1e-8) level = 1;
    int required[256];
    RequiredDistances(delta, level, m_dP1, m_dP2, m_dQ, required);

    // Packing waits for a separate loop because the required distances depend on totals over the
    // whole image.
    for (int y = 0; y < H; ++y) {
        const uint8_t* b = surface + static_cast<size_t>(y) * W;
        const unsigned char* p = gray[y];
        for (int x = 0; x < W; ++x) black[x] = b[x] - p[x] > required[b[x]];
        binrows::PackRow(black, W, m_ppBz[y]);
    }
    return 1;
}
