/*
 * Measures how strongly gray levels change inside a rectangle and returns the result as a
 * truncated integer. The rectangle is clamped first, and the loops after that rely on it and check
 * no bounds themselves. GetRegionGradient picks one formula by type, sums it over the pixels and
 * divides by the number of positions visited; CheckPixClear puts a size test and a gray conversion
 * in front of it. TwiceBlur compares the image with its smoothed form, while GetRegionHPACM
 * combines CalRegionHPACM over five cells of the rectangle. The methods keep no state between
 * calls.
 */
#include "image/measures/RegionGradient.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "image/core/RawImage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Let the pixel loops vectorise at -O2 (integer loops only: results are
// unchanged).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

namespace {

// Clamps rect into an 8-bit image with pixels; false when nothing is left.
bool ClampToGray(const CRawImage& image, tagRECT& rect) {
    // Changes the caller's rectangle in place. In an image 100 wide, left -5 and right 30 become 0
    // and 30, while left 120 and right 150 become 120 and 100, which is empty and gives false.
    if (!image.HasPixels() || !image.IsGray()) return false;
    if (rect.left < 0) rect.left = 0;
    if (rect.top < 0) rect.top = 0;
    if (rect.right > image.m_nWidth) rect.right = image.m_nWidth;
    if (rect.bottom > image.m_nHeight) rect.bottom = image.m_nHeight;
    return rect.right > rect.left && rect.bottom > rect.top;
}

// An area of 0 arises when the rectangle is one pixel wide or high, and then gives 0 instead of a
// division by zero.
int Divide(int64_t sum, int64_t area) { return area > 0 ? static_cast<int>(sum / area) : 0; }

// The last row and column serve only as neighbours, so a w x h rectangle yields (w - 1) x (h - 1)
// terms, the a1 of the caller: 81 for 10 x 10. One term is at most 2 x 255 x 255 = 130050 and fits
// an int; only the sum needs 64 bits.
int64_t SquaredDifferences(unsigned char** p, const tagRECT& r) {
    int64_t sum = 0;
    for (int y = r.top; y <= r.bottom - 2; ++y) {
        const unsigned char* a = p[y];
        const unsigned char* b = p[y + 1];
        for (int x = r.left; x <= r.right - 2; ++x) {
            const int dv = b[x] - a[x];
            const int dh = a[x + 1] - a[x];
            sum += dv * dv + dh * dh;
        }
    }
    return sum;
}

// Adds the absolute differences along both diagonals of each 2 x 2 block, over the same positions
// as SquaredDifferences.
int64_t Roberts(unsigned char** p, const tagRECT& r) {
    int64_t sum = 0;
    for (int y = r.top; y <= r.bottom - 2; ++y) {
        const unsigned char* a = p[y];
        const unsigned char* b = p[y + 1];
        for (int x = r.left; x <= r.right - 2; ++x) sum += std::abs(a[x] - b[x + 1]) + std::abs(b[x] - a[x + 1]);
    }
    return sum;
}

// Squares the difference between four times a pixel and its four direct neighbours. The outer ring
// has no full neighbourhood and is left out, which gives the divisor a2. A flat area or an even
// ramp adds 0; a lone 255 on black gives 1020 at its centre, whose square still fits an int.
int64_t LaplacianEnergy(unsigned char** p, const tagRECT& r) {
    int64_t sum = 0;
    for (int y = r.top + 1; y <= r.bottom - 2; ++y) {
        const unsigned char* u = p[y - 1];
        const unsigned char* c = p[y];
        const unsigned char* d = p[y + 1];
        for (int x = r.left + 1; x <= r.right - 2; ++x) {
            const int v = 4 * c[x] - u[x] - d[x] - c[x - 1] - c[x + 1];
            sum += v * v;
        }
    }
    return sum;
}

// Sum of the truncated single-precision roots of n non-negative values.
int64_t SumOfRoots(const int32_t* g, int n) {
    int64_t sum = 0;
    int i = 0;
#if defined(__SSE2__)
    // Four roots at a time; sqrtps is correctly rounded like sqrtf. Lanes
    // hold at most 1443 per value, so flush them every 2^18 values.
    while (i + 4 <= n) {
        __m128i acc = _mm_setzero_si128();
        // The end is a whole number of fours from i, capped at 2^18 steps, so a lane reaches at
        // most 2^18 x 1443 = 378273792 and cannot overflow. With n = 10 it is 8, and the scalar
        // loop takes the last two values.
        const int end = (n - i) / 4 > (1 << 18) ? i + 4 * (1 << 18) : i + (n - i) / 4 * 4;
        for (; i < end; i += 4) {
            // The conversion to float is exact for the Sobel squares: they stay at or below 2 x
            // 1020 x 1020 = 2080800, under 2^24.
            const __m128 v = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i)));
            acc = _mm_add_epi32(acc, _mm_cvttps_epi32(_mm_sqrt_ps(v)));
        }
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
        sum += static_cast<int64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; i < n; ++i) sum += static_cast<int32_t>(std::sqrt(static_cast<float>(g[i])));
    return sum;
}

// The running sum is truncated after every addition; it is an integer and
// the magnitude is not negative, so that equals adding the truncated
// magnitude, here in 64 bits so that no unit is lost.
int64_t SobelMagnitude(unsigned char** p, const tagRECT& r) {
    // Must be positive, since a negative value would become a huge size; GetRegionGradient calls
    // this only for rectangles over 2 x 2.
    const int n = r.right - r.left - 2;
    std::unique_ptr<int32_t[]> squares(new (std::nothrow) int32_t[static_cast<size_t>(n)]);
    if (!squares) return 0;
    int32_t* g = squares.get();
    int64_t sum = 0;
    for (int y = r.top + 1; y <= r.bottom - 2; ++y) {
        // The row pointers start at the first inner column, so x - 1 at x = 0 reads column
        // rect.left.
        const unsigned char* u = p[y - 1] + r.left + 1;
        const unsigned char* c = p[y] + r.left + 1;
        const unsigned char* d = p[y + 1] + r.left + 1;
        for (int x = 0; x < n; ++x) {
            const int gx = (u[x + 1] + 2 * c[x + 1] + d[x + 1]) - (u[x - 1] + 2 * c[x - 1] + d[x - 1]);
            const int gy = (d[x - 1] + 2 * d[x] + d[x + 1]) - (u[x - 1] + 2 * u[x] + u[x + 1]);
            // Only the squares are stored here, so that this loop stays in integers and the roots
            // are taken a row at a time. A vertical step from 0 to 100 gives gx = 400 and gy = 0,
            // hence a magnitude of 400.
            g[x] = gx * gx + gy * gy;
        }
        sum += SumOfRoots(g, n);
    }
    return sum;
}

}  // namespace

int CCalRegionGradient::GetRegionGradient(CRawImage& image, tagRECT rect, int type) {
    if (!ClampToGray(image, rect)) return 0;
    unsigned char** p = image.m_lpRows;
    const int64_t a1 = static_cast<int64_t>(rect.right - rect.left - 1) * (rect.bottom - rect.top - 1);
    const int64_t a2 = static_cast<int64_t>(rect.right - rect.left - 2) * (rect.bottom - rect.top - 2);
    // Divide alone would not catch the small cases: for a 1 x 1 rectangle a2 is (-1) x (-1) = 1,
    // which looks like a valid area.
    const bool inner = rect.right - rect.left > 2 && rect.bottom - rect.top > 2;
    switch (type) {
    case 1: return Divide(Roberts(p, rect), a1);
    case 2: return inner ? Divide(LaplacianEnergy(p, rect), a2) : 0;
    case 3: return inner ? Divide(SobelMagnitude(p, rect), a2) : 0;
    case 4: return TwiceBlur(image, rect);
    default: return Divide(SquaredDifferences(p, rect), a1);
    }
}

int CCalRegionGradient::CheckPixClear(CRawImage image, tagRECT rect, int type) {
    if (!image.HasPixels()) return 0;
    // Tests the rectangle as passed, before clamping, so one that hangs over the image edge may be
    // measured on fewer than 11 columns or rows. Widening before the subtraction keeps extreme
    // coordinates from overflowing.
    if (static_cast<int64_t>(rect.right) - rect.left < 11 || static_cast<int64_t>(rect.bottom) - rect.top < 11) return 0;
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, -1);
    if (image.m_nBitCount != 8) return 0;
    return GetRegionGradient(image, rect, type);
}

void CCalRegionGradient::GaussianSmooth(const CRawImage& image, int width, int height, double, unsigned char* out) {
    if (!out || image.IsEmpty() || image.m_nBitCount != 8 || width <= 0 || height <= 0 || width > image.m_nWidth ||
        height > image.m_nHeight)
        return;
    const double weight = 1.0 / 7.0;
    const size_t w = static_cast<size_t>(width);
    // Horizontal means of the seven rows around the current one, by row
    // number modulo 7.
    std::unique_ptr<double[]> ring(new (std::nothrow) double[7 * w]);
    if (!ring) return;
    auto horizontal = [&](int y) {
        const unsigned char* src = image.m_lpRows[y];
        // Row y lives in slot y % 7. The rows y - 3 to y + 3 always fall in seven different slots,
        // so the column pass needs no more than seven rows of means.
        double* dst = &ring[static_cast<size_t>(y % 7) * w];
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            double used = 0.0;
            for (int k = x - 3; k <= x + 3; ++k) {
                // Taps outside the width are skipped and the sum is divided by the weight really
                // used: at x = 0 four pixels count, with a total weight of 4/7. Borders are
                // therefore not darkened.
                if (k < 0 || k >= width) continue;
                sum += src[k] * weight;
                used += weight;
            }
            dst[x] = sum / used;
        }
    };
    // Fills rows 0 to 2; the main loop then adds row y + 3 before it computes row y. At y = 4, row
    // 7 overwrites row 0, which the window of rows 1 to 7 no longer needs.
    for (int y = 0; y < height && y < 3; ++y) horizontal(y);
    for (int y = 0; y < height; ++y) {
        if (y + 3 < height) horizontal(y + 3);
        unsigned char* o = out + static_cast<size_t>(y) * w;
        const int first = y - 3 < 0 ? 0 : y - 3;
        const int last = y + 3 >= height ? height - 1 : y + 3;
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            double used = 0.0;
            for (int k = first; k <= last; ++k) {
                sum += ring[static_cast<size_t>(k % 7) * w + static_cast<size_t>(x)] * weight;
                used += weight;
            }
            o[x] = static_cast<unsigned char>(static_cast<int>(sum / used));
        }
    }
}

int CCalRegionGradient::TwiceBlur(CRawImage& image, tagRECT rect) {
    if (!ClampToGray(image, rect)) return 0;
    const int w = image.m_nWidth;
    const int h = image.m_nHeight;
    // The smoothed image, one byte per pixel at stride w.
    std::unique_ptr<unsigned char[]> smooth(new (std::nothrow) unsigned char[static_cast<size_t>(w) * static_cast<size_t>(h)]);
    if (!smooth) return 0;
    // The whole image is smoothed, not just the rectangle, so pixels at the rectangle's edge get
    // their real neighbours and both images share the same coordinates.
    GaussianSmooth(image, w, h, 0.0, smooth.get());
    int64_t sum = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const unsigned char* p = image.m_lpRows[y];
        const unsigned char* s = &smooth[static_cast<size_t>(y) * static_cast<size_t>(w)];
        int64_t row = 0;
        for (int x = rect.left; x < rect.right; ++x) row += std::abs(p[x] - s[x]);
        sum += row;
    }
    const int64_t area = static_cast<int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
    // Multiplying before the integer division keeps one decimal of the mean: a sum of 37 over 25
    // pixels gives 370 / 25 = 14 for a mean of 1.48.
    return Divide(10 * sum, area);
}

// Takes the pixels that differ from their left neighbour by more than 40 and returns the mean
// absolute deviation of their gray levels. A row of 50, 200, 60 selects 200 and 60; their mean is
// 130 and the result (70 + 70) / 2 = 70. The first row and column of the rectangle are not
// counted, and without a strong step the result is 0.
int CCalRegionGradient::CalRegionHPACM(CRawImage& image, tagRECT rect) {
    if (!ClampToGray(image, rect)) return 0;
    int64_t hist[256] = {0};
    int64_t count = 0;
    int64_t total = 0;
    for (int y = rect.top + 1; y <= rect.bottom - 1; ++y) {
        const unsigned char* p = image.m_lpRows[y];
        for (int x = rect.left + 1; x <= rect.right - 1; ++x) {
            if (std::abs(p[x] - p[x - 1]) > 40) {
                ++hist[p[x]];
                ++count;
                total += p[x];
            }
        }
    }
    if (count == 0) return 0;
    const int64_t mean = total / count;
    int64_t spread = 0;
    // The histogram gives the deviations in 256 steps, without a second pass over the pixels.
    for (int k = 0; k < 256; ++k) spread += (mean > k ? mean - k : k - mean) * hist[k];
    return static_cast<int>(spread / count);
}

int CCalRegionGradient::GetRegionHPACM(CRawImage& image, tagRECT rect) {
    if (!ClampToGray(image, rect)) return 0;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Splits the rectangle into 3 x 3 cells, of which the centre and its four side neighbours are
    // used and the corners ignored. A width of 100 gives cuts at 33 and 66, so the last cell takes
    // the remainder. A cell that comes out empty measures 0.
    const int x1 = rect.left + w / 3, x2 = rect.left + 2 * w / 3;
    const int y1 = rect.top + h / 3, y2 = rect.top + 2 * h / 3;
    const int c = CalRegionHPACM(image, tagRECT{x1, y1, x2, y2});
    const int e = CalRegionHPACM(image, tagRECT{x1, rect.top, x2, y1}) +
                  CalRegionHPACM(image, tagRECT{rect.left, y1, x1, y2}) +
                  CalRegionHPACM(image, tagRECT{x2, y1, rect.right, y2}) +
                  CalRegionHPACM(image, tagRECT{x1, y2, x2, rect.bottom});
    // The weights add up to 1 (4 x 0.191 + 0.236), so the result stays on the scale of a single
    // cell.
    return static_cast<int>(0.191 * e + 0.236 * c);
}

int CCalRegionGradient::CalPointAcutance(CRawImage& image, tagRECT rect) {
    if (!ClampToGray(image, rect)) return 0;
    const int64_t area = static_cast<int64_t>(rect.right - rect.left - 2) * (rect.bottom - rect.top - 2);
    // Tested apart from the area, because two negative factors would make the area of a 1 x 1
    // rectangle positive.
    if (rect.right - rect.left <= 2 || rect.bottom - rect.top <= 2) return 0;
    float sum = 0.0f;
    for (int y = rect.top + 1; y <= rect.bottom - 2; ++y) {
        const unsigned char* u = image.m_lpRows[y - 1];
        const unsigned char* c = image.m_lpRows[y];
        const unsigned char* d = image.m_lpRows[y + 1];
        for (int x = rect.left + 1; x <= rect.right - 2; ++x) {
            const int v = c[x];
            const int direct = std::abs(v - u[x]) + std::abs(v - d[x]) + std::abs(v - c[x - 1]) + std::abs(v - c[x + 1]);
            const int diagonal = std::abs(v - u[x - 1]) + std::abs(v - u[x + 1]) + std::abs(v - d[x - 1]) +
                                 std::abs(v - d[x + 1]);
            // Diagonal neighbours weigh about 0.71 of direct ones. A pixel 10 above all eight
            // neighbours adds 40 + 0.7072136 x 40, about 68.3.
            sum += static_cast<float>(direct) + 0.7072136f * static_cast<float>(diagonal);
        }
    }
    return static_cast<int>(sum / static_cast<float>(area));
}
