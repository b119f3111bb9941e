/*
 * Filters 8-bit gray images over 3 x 3 neighbourhoods, giving signed derivatives in int matrices
 * or smoothed bytes in a second image. The fast derivatives go row by row with neighbours clamped
 * to the image: a vectorised loop fills the inner columns and a scalar step the two outer ones.
 * Smoothing copies the source into a padded matrix first and only then initialises the destination
 * and writes to it, so both may be the same image. The mean filters end by overwriting the outer
 * ring, which the zero padding has darkened, while the Gaussian keeps it.
 */
#include "image/filters/FilterLib.h"

// Let the pixel loops vectorise at -O2 (no effect on results: no float
// reductions are reordered).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "image/filters/DerivativeRows.h"
#include "image/filters/FilterTesting.h"
#include "image/geometry/GeomSimd.h"

namespace {

// Double to byte, truncated toward zero; values outside 0..255 (kernels with
// negative or over-unit weights) saturate instead of wrapping.
inline unsigned char TruncToByte(double v) {
    // The negated comparison also catches NaN, for which v > 0.0 is false, so the int cast below
    // never sees one.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// 3 x 3 derivatives with weights (a, b, a) across the centre line.
int Derivatives(MatData<int>& dx, MatData<int>& dy, CRawImage* image, int a, int b) {
    if (!image || !image->HasPixels() || !image->IsGray()) return 0;
    const int w = image->m_nWidth;
    const int h = image->m_nHeight;
    if (dx.empty() || dy.empty() || dx.rows != h || dx.cols != w || dy.rows != h || dy.cols != w) return 0;
    // The first and last row stand in for their missing neighbours. In row 0 the vertical
    // difference is therefore row 1 minus row 0, and in an image one row high dy is 0 throughout.
    for (int y = 0; y < h; ++y)
        pxfilter::DerivativeRow(image->m_lpRows[y > 0 ? y - 1 : 0], image->m_lpRows[y],
                                image->m_lpRows[y + 1 < h ? y + 1 : h - 1], w, a, b, dx.data[y], dy.data[y]);
    return 1;
}

// Columns 1 .. w - 2 of a row, weights fixed so that the multiplies become
// shifts and adds and the loop vectorises.
template <int A, int B>
inline __attribute__((always_inline)) void InnerRow(const uint8_t* __restrict__ r0,
                                                    const uint8_t* __restrict__ r1,
                                                    const uint8_t* __restrict__ r2, int w,
                                                    int32_t* __restrict__ dx, int32_t* __restrict__ dy) {
    // Columns 0 and w - 1 are left unwritten because a neighbour would lie outside the row;
    // EdgeColumn fills them. At the top or bottom edge two of the input pointers are the same row,
    // which __restrict__ permits because the rows are only read; dx and dy must overlap neither
    // them nor each other.
    for (int x = 1; x + 1 < w; ++x) {
        dx[x] = A * (r0[x + 1] - r0[x - 1]) + B * (r1[x + 1] - r1[x - 1]) + A * (r2[x + 1] - r2[x - 1]);
        dy[x] = A * (r2[x - 1] - r0[x - 1]) + B * (r2[x] - r0[x]) + A * (r2[x + 1] - r0[x + 1]);
    }
}

template <int A, int B>
void InnerRowPlain(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int w, int32_t* dx, int32_t* dy) {
    InnerRow<A, B>(r0, r1, r2, w, dx, dy);
}

#ifdef PX_GEOM_AVX2
template <int A, int B>
PX_GEOM_AVX2_FN void InnerRowAvx2(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int w, int32_t* dx,
                                  int32_t* dy) {
    InnerRow<A, B>(r0, r1, r2, w, dx, dy);
}
#endif

template <int A, int B>
void Inner(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int w, int32_t* dx, int32_t* dy) {
#ifdef PX_GEOM_AVX2
    // Asked at run time, so that the AVX2 form is entered only on a processor that has it. Both
    // forms compute the same integers.
    if (pxgeom::HasAvx2()) {
        InnerRowAvx2<A, B>(r0, r1, r2, w, dx, dy);
        return;
    }
#endif
    InnerRowPlain<A, B>(r0, r1, r2, w, dx, dy);
}

// One column x of a row, its neighbours clamped into the row.
inline void EdgeColumn(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int w, int a, int b, int x,
                       int32_t* dx, int32_t* dy) {
    // At an edge the difference spans one pixel instead of two: on a ramp of 10 per column,
    // weights (1, 2, 1) give 40 at column 0 and 80 inside. With w = 1 both l and r are 0, so dx is
    // 0.
    const int l = x > 0 ? x - 1 : 0, r = x + 1 < w ? x + 1 : w - 1;
    dx[x] = a * (r0[r] - r0[l]) + b * (r1[r] - r1[l]) + a * (r2[r] - r2[l]);
    dy[x] = a * (r2[l] - r0[l]) + b * (r2[x] - r0[x]) + a * (r2[r] - r0[r]);
}

// Size 3 only; dst is initialised (all zero) for any other size so that a
// failed blur leaves a blank 8-bit image, as the padded forms do.
bool StartBlur(CRawImage* dst, CRawImage* src, int size) {
    if (!dst || !src || !src->HasPixels() || !src->IsGray()) return false;
    // A size of -1 halves to 0 and passes on to the blanking below; from -2 down dst is left
    // untouched.
    if (size / 2 < 0) return false;  // no padding of negative width
    if (size != 3) {
        dst->Init(src->m_nWidth, src->m_nHeight, 8, 300);
        return false;
    }
    return true;
}

// The source is copied into pad before dst is initialised. Swapping the two steps would wipe the
// pixels when dst is src.
int CorrelateZeroPadded(CRawImage* dst, CRawImage* src, MatData<double>& kernel) {
    MatData<unsigned char> pad;
    if (!BorderHandle(pad, src, 1, 1, 0)) return 0;
    if (!dst->Init(src->m_nWidth, src->m_nHeight, 8, 300)) return 0;
    return imFilter(dst, pad, kernel, 3);
}

}  // namespace

int BorderHandle(MatData<unsigned char>& out, CRawImage* image, int radius, int type, int value) {
    if (!image || !image->HasPixels() || !image->IsGray() || (type != 0 && type != 1) || radius < 0) return 0;
    const int w = image->m_nWidth;
    const int h = image->m_nHeight;
    // Computed in 64 bits because twice a large radius alone overflows an int; sizes that do not
    // fit are then refused.
    const int64_t ph = static_cast<int64_t>(h) + 2 * static_cast<int64_t>(radius);
    const int64_t pw = static_cast<int64_t>(w) + 2 * static_cast<int64_t>(radius);
    if (ph > INT32_MAX || pw > INT32_MAX) return 0;
    if (!out.init(static_cast<int32_t>(ph), static_cast<int32_t>(pw))) return 0;
    const int r = radius;
    for (int i = 0; i < h; ++i) std::memcpy(out.data[r + i] + r, image->m_lpRows[i], static_cast<size_t>(w));
    if (r == 0) return 1;
    if (type == 0) {
        for (int i = 0; i < h; ++i) {
            unsigned char* row = out.data[r + i];
            std::memset(row, row[r], static_cast<size_t>(r));
            std::memset(row + r + w, row[r + w - 1], static_cast<size_t>(r));
        }
        // Whole padded rows are copied after their sides were filled, so each corner block gets
        // the corner pixel. With r = 1 a first row 5 6 7 becomes 5 5 6 7 7, and the row above it
        // is the same.
        for (int k = 0; k < r; ++k) {
            std::memcpy(out.data[k], out.data[r], static_cast<size_t>(pw));
            std::memcpy(out.data[r + h + k], out.data[r + h - 1], static_cast<size_t>(pw));
        }
    } else if ((value & 0xFF) != 0) {
        // A value whose low byte is 0 skips this branch and leaves the border as out.init made it,
        // so the zero padding of the blurs depends on init clearing the matrix.
        const unsigned char v = static_cast<unsigned char>(value & 0xFF);
        for (int k = 0; k < r; ++k) {
            std::memset(out.data[k], v, static_cast<size_t>(pw));
            std::memset(out.data[r + h + k], v, static_cast<size_t>(pw));
        }
        for (int i = 0; i < h; ++i) {
            unsigned char* row = out.data[r + i];
            std::memset(row, v, static_cast<size_t>(r));
            std::memset(row + r + w, v, static_cast<size_t>(r));
        }
    }
    return 1;
}

int imFilter(CRawImage* dst, MatData<unsigned char>& padded, MatData<double>& kernel, int size) {
    if (size != 3 || !dst || !dst->HasPixels() || !dst->IsGray() || padded.empty() || kernel.empty()) return 0;
    if (kernel.rows != 3 || kernel.cols != 3) return 0;
    const int w = dst->m_nWidth;
    const int h = dst->m_nHeight;
    // Pixel (x, y) of dst is centred on column x + 1, row y + 1 of padded, hence the two extra
    // rows and columns. A larger matrix is accepted and read from its upper left.
    if (padded.rows < h + 2 || padded.cols < w + 2) return 0;
    double k[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) k[i][j] = kernel.data[i][j];
    for (int y = 0; y < h; ++y) {
        const unsigned char* r0 = padded.data[y];
        const unsigned char* r1 = padded.data[y + 1];
        const unsigned char* r2 = padded.data[y + 2];
        unsigned char* out = dst->m_lpRows[y];
        for (int x = 0; x < w; ++x) {
            // The kernel is not flipped: k[0][0] weights the upper left neighbour. Because the sum
            // is truncated, adding the products in another order could push a result that lies at
            // a whole number down by one.
            double s = 0.0;
            s += k[0][0] * r0[x];
            s += k[0][1] * r0[x + 1];
            s += k[0][2] * r0[x + 2];
            s += k[1][0] * r1[x];
            s += k[1][1] * r1[x + 1];
            s += k[1][2] * r1[x + 2];
            s += k[2][0] * r2[x];
            s += k[2][1] * r2[x + 1];
            s += k[2][2] * r2[x + 2];
            out[x] = TruncToByte(s);
        }
    }
    return 1;
}

int imFilterBorder(CRawImage* image, int size) {
    if (!image || !image->HasPixels() || !image->IsGray()) return 0;
    const int r = size / 2;
    if (r <= 0) return 1;
    const int w = image->m_nWidth;
    const int h = image->m_nHeight;
    unsigned char** rows = image->m_lpRows;
    // An image narrower (lower) than 2r has no inner columns (rows) to copy
    // from; that part is left as it is.
    if (w >= 2 * r) {
        // On the left, column j takes column j + r; on the right, all r columns take column w - r
        // - 1. For size 3 both are simply the adjacent inner column. The width test above keeps j
        // + r within the row.
        for (int i = r; i <= h - r - 1; ++i) {
            unsigned char* row = rows[i];
            for (int j = 0; j < r; ++j) row[j] = row[j + r];
            for (int j = w - r; j < w; ++j) row[j] = row[w - r - 1];
        }
    }
    if (h >= 2 * r) {
        // Has to follow the column step, so that the copied rows already have their new ends. For
        // size 3 on an image of at least 3 x 3 the corner (0, 0) thus receives pixel (1, 1).
        for (int i = 0; i < r; ++i) std::memcpy(rows[i], rows[r + i], static_cast<size_t>(w));
        for (int i = h - r; i < h; ++i) std::memcpy(rows[i], rows[h - r - 1], static_cast<size_t>(w));
    }
    return 1;
}

void pxfilter::DerivativeRow(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int w, int a, int b,
                             int32_t* dx, int32_t* dy) {
    if (w <= 0) return;
    if (a == 1 && b == 2)
        Inner<1, 2>(r0, r1, r2, w, dx, dy);
    else
        Inner<3, 10>(r0, r1, r2, w, dx, dy);
    // Completes the two columns that Inner skips. In a row of one pixel they are the same column,
    // so it is computed once.
    EdgeColumn(r0, r1, r2, w, a, b, 0, dx, dy);
    if (w > 1) EdgeColumn(r0, r1, r2, w, a, b, w - 1, dx, dy);
}

int pxfilter::DerivativesPlain(MatData<int>& dx, MatData<int>& dy, CRawImage* image, int a, int b) {
    if (!image || !image->HasPixels() || !image->IsGray()) return 0;
    const int w = image->m_nWidth;
    const int h = image->m_nHeight;
    if (dx.empty() || dy.empty() || dx.rows != h || dx.cols != w || dy.rows != h || dy.cols != w) return 0;
    MatData<unsigned char> pad;
    if (!BorderHandle(pad, image, 1, 0, 0)) return 0;
    for (int y = 0; y < h; ++y) {
        // Pixel x sits at column x + 1 of the padded rows, so x and x + 2 are its left and right
        // neighbours. The replicated border yields the same differences as clamping the indices.
        const unsigned char* r0 = pad.data[y];
        const unsigned char* r1 = pad.data[y + 1];
        const unsigned char* r2 = pad.data[y + 2];
        int* ox = dx.data[y];
        int* oy = dy.data[y];
        for (int x = 0; x < w; ++x) {
            ox[x] = a * (r0[x + 2] - r0[x]) + b * (r1[x + 2] - r1[x]) + a * (r2[x + 2] - r2[x]);
            oy[x] = a * (r2[x] - r0[x]) + b * (r2[x + 1] - r0[x + 1]) + a * (r2[x + 2] - r0[x + 2]);
        }
    }
    return 1;
}

// Results lie within -1020 to 1020, four times 255; a ramp of 1 per pixel gives 8 away from the
// borders.
int Sobel(MatData<int>& dx, MatData<int>& dy, CRawImage* image) { return Derivatives(dx, dy, image, 1, 2); }

// Results lie within -4080 to 4080, sixteen times 255; a ramp of 1 per pixel gives 32 away from
// the borders.
int Scharr(MatData<int>& dx, MatData<int>& dy, CRawImage* image) { return Derivatives(dx, dy, image, 3, 10); }

int Fspecial(MatData<double>& kernel, int type, int size, double sigma) {
    const int n = (size > 0 && size % 2 == 1) ? size : 3;
    // A sigma of practically 0 would divide by zero in the exponent, so it is taken as 1.
    if (std::fabs(sigma) <= 1e-10) sigma = 1.0;
    if (!kernel.init(n, n)) return 0;
    // The weight is rounded to float before it is widened. For n = 3 that float lies slightly
    // above 1/9, so an even area of 200 sums to just over 200 and truncation keeps it at 200.
    if (type == 1) {
        // init succeeded, so n * n is far below 2^31.
        const double v = static_cast<float>(1.0f / static_cast<float>(n * n));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) kernel.data[i][j] = v;
        return 1;
    }
    // Any other type answers 0, although kernel has already been resized to n x n by then.
    if (type != 3) return 0;
    const int half = n / 2;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double y = i - half;
            const double x = j - half;
            // For n = 3 and sigma 1 this gives 1 at the centre, 0.6065 at the sides and 0.3679 at
            // the corners. Their sum is 4.8976, so the division below leaves 0.2042, 0.1238 and
            // 0.0751.
            const double e = std::exp(-(x * x + y * y) / (2.0 * sigma * sigma));
            kernel.data[i][j] = e;
            if (e > largest) largest = e;
        }
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double& e = kernel.data[i][j];
            // Negligible weights become exactly 0 before the sum is taken, so that the remaining
            // ones are scaled to add up to 1.
            if (e < 1e-10 * largest) e = 0.0;
            sum += e;
        }
    }
    if (sum > 1e-10 * largest) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) kernel.data[i][j] /= sum;
    }
    return 1;
}

int MeanBlurEX(CRawImage* dst, CRawImage* src, int size, int, int) {
    if (!StartBlur(dst, src, size)) return 0;
    MatData<unsigned char> pad;
    if (!BorderHandle(pad, src, 1, 1, 0)) return 0;
    const int w = src->m_nWidth;
    const int h = src->m_nHeight;
    if (!dst->Init(w, h, 8, 300)) return 0;
    // Sums of three vertically adjacent pixels, including the two padding columns. A column sum is
    // at most 765 and fits 16 bits; three of them make at most 2295, which scales to 255, so the
    // byte cast needs no clamping.
    std::vector<uint16_t> column(static_cast<size_t>(w) + 2);
    uint16_t* col = column.data();
    for (int y = 0; y < h; ++y) {
        const unsigned char* r0 = pad.data[y];
        const unsigned char* r1 = pad.data[y + 1];
        const unsigned char* r2 = pad.data[y + 2];
        for (int x = 0; x < w + 2; ++x) col[x] = static_cast<uint16_t>(r0[x] + r1[x] + r2[x]);
        unsigned char* out = dst->m_lpRows[y];
        for (int x = 0; x < w; ++x) {
            // The sum times 0.11111111 in single precision: 9 x 200 stays 200.
            const float s = static_cast<float>(col[x] + col[x + 1] + col[x + 2]);
            out[x] = static_cast<unsigned char>(static_cast<int>(s * 0.11111111f));
        }
    }
    // Zero padding darkens the ring: in an even area of 200 a corner has only four real pixels and
    // comes out as 88. The copy from inside hides this.
    imFilterBorder(dst, 3);
    return 1;
}

int MeanBlur(CRawImage* dst, CRawImage* src, int size, int, int) {
    if (!StartBlur(dst, src, size)) return 0;
    MatData<double> kernel;
    // The box kernel ignores sigma, so the 0.0 has no effect.
    if (!Fspecial(kernel, 1, size, 0.0)) return 0;
    if (!CorrelateZeroPadded(dst, src, kernel)) return 0;
    return imFilterBorder(dst, size);
}

int GaussianBlur(CRawImage* dst, CRawImage* src, int size, double sigma, int, int) {
    if (!StartBlur(dst, src, size)) return 0;
    // The normalised Gaussian weights rounded to four places. They sum to 0.9998 and 0.9997, so
    // with truncation an even area of 200 comes out as 199.
    static const double kSigma1[3][3] = {
        {0.0751, 0.1238, 0.0751}, {0.1238, 0.2042, 0.1238}, {0.0751, 0.1238, 0.0751}};
    static const double kSigmaHalf[3][3] = {
        {0.0113, 0.0838, 0.0113}, {0.0838, 0.6193, 0.0838}, {0.0113, 0.0838, 0.0113}};
    MatData<double> kernel;
    // The comparison is exact. A sigma of 0 goes to Fspecial, which takes it as 1 but keeps the
    // unrounded weights.
    if (sigma == 1.0 || sigma == 0.5) {
        if (!kernel.init(3, 3)) return 0;
        const double(*fixed)[3] = sigma == 1.0 ? kSigma1 : kSigmaHalf;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) kernel.data[i][j] = fixed[i][j];
    } else if (!Fspecial(kernel, 3, size, sigma)) {
        return 0;
    }
    // Border pixels stay darker: at a left edge with sigma 1 the weights lost to the padding are
    // 0.2740, so an even 200 becomes 145.
    return CorrelateZeroPadded(dst, src, kernel);
}
