/*
 * Warps an image so that four points of the source land on four points of the output. The setters
 * build one matrix that maps output positions back to source positions, going through the unit
 * square, and ProcessTo then walks the output and interpolates between four source pixels. A
 * setter has to run before ProcessTo, which refuses unset or singular mappings. The row loops
 * exist in a plain and an AVX2 form that share the same arithmetic, so a change to one must be
 * repeated in the other.
 */
#include "image/ops/QuadWarp.h"

#include <cmath>
#include <cstring>

#include "image/core/ImageTesting.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/geometry/GeomSimd.h"

PerspectiveTransform m_transformer(0, 0, 0, 0, 0, 0, 0, 0, 0);

void ResetPTTransformer() { m_transformer = PerspectiveTransform(0, 0, 0, 0, 0, 0, 0, 0, 0); }

PerspectiveTransform PerspectiveTransform::squareToQuadrilateral(float x0, float y0, float x1, float y1,
                                                                 float x2, float y2, float x3, float y3) {
    // The unit corners (0,0), (1,0), (1,1), (0,1) go to points 0 to 3. Both sums are 0 exactly
    // when the points form a parallelogram, and then no perspective terms are needed: (0,0),
    // (4,0), (5,3), (1,3) gives x = 4u + v and y = 3v.
    const float dx3 = x0 - x1 + x2 - x3;
    const float dy3 = y0 - y1 + y2 - y3;
    if (dx3 == 0.0f && dy3 == 0.0f) return PerspectiveTransform(x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0, 0, 1);
    const float dx1 = x1 - x2;
    const float dx2 = x3 - x2;
    const float dy1 = y1 - y2;
    const float dy2 = y3 - y2;
    const float d = dx1 * dy2 - dx2 * dy1;
    // Three corners on one line: no such mapping.
    if (d == 0.0f) return PerspectiveTransform(0, 0, 0, 0, 0, 0, 0, 0, 0);
    // These two terms make the divisor vary over the square. For (0,0), (4,0), (3,2), (1,2), d is
    // -4, a13 is 0 and a23 is 1, so x = (4u + 2v) / (v + 1) and the corner (1,1) lands on x = 6 /
    // 2 = 3.
    const float a13 = (dx3 * dy2 - dx2 * dy3) / d;
    const float a23 = (dx1 * dy3 - dx3 * dy1) / d;
    return PerspectiveTransform(x1 - x0 + a13 * x1, x3 - x0 + a23 * x3, x0, y1 - y0 + a13 * y1,
                                y3 - y0 + a23 * y3, y0, a13, a23, 1);
}

PerspectiveTransform PerspectiveTransform::quadrilateralToSquare(float x0, float y0, float x1, float y1,
                                                                 float x2, float y2, float x3, float y3) {
    // The adjoint serves as the inverse. It differs from it only by the determinant as a common
    // factor, which cancels when a point is divided by its third coordinate.
    return squareToQuadrilateral(x0, y0, x1, y1, x2, y2, x3, y3).buildAdjoint();
}

PerspectiveTransform PerspectiveTransform::quadrilateralToQuadrilateral(
    float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float x0p, float y0p,
    float x1p, float y1p, float x2p, float y2p, float x3p, float y3p) {
    // Four point pairs fix the mapping, so the corners may come in another order than around the
    // outline, as long as both quadrilaterals use the same one. The right-hand factor of times
    // acts first: the first quadrilateral goes to the square, then the square to the second.
    const PerspectiveTransform qToS = quadrilateralToSquare(x0, y0, x1, y1, x2, y2, x3, y3);
    const PerspectiveTransform sToQ = squareToQuadrilateral(x0p, y0p, x1p, y1p, x2p, y2p, x3p, y3p);
    return sToQ.times(qToS);
}

// In matrix form the rows are (a11, a21, a31), (a12, a22, a32), (a13, a23, a33)
// and a point is the column (x, y, 1).
PerspectiveTransform PerspectiveTransform::buildAdjoint() const {
    // Nothing is divided, so a singular matrix passes through without an error. The all-zero
    // matrix of degenerate corners stays all zero and is caught later by IsRegular.
    return PerspectiveTransform(m_a22 * m_a33 - m_a23 * m_a32, m_a23 * m_a31 - m_a21 * m_a33,
                                m_a21 * m_a32 - m_a22 * m_a31, m_a13 * m_a32 - m_a12 * m_a33,
                                m_a11 * m_a33 - m_a13 * m_a31, m_a12 * m_a31 - m_a11 * m_a32,
                                m_a12 * m_a23 - m_a13 * m_a22, m_a13 * m_a21 - m_a11 * m_a23,
                                m_a11 * m_a22 - m_a12 * m_a21);
}

PerspectiveTransform PerspectiveTransform::times(const PerspectiveTransform& o) const {
    // Computes this matrix times o, so a point is mapped by o first and by this matrix afterwards.
    // Swapping the operands changes the mapping.
    return PerspectiveTransform(
        m_a11 * o.m_a11 + m_a21 * o.m_a12 + m_a31 * o.m_a13, m_a11 * o.m_a21 + m_a21 * o.m_a22 + m_a31 * o.m_a23,
        m_a11 * o.m_a31 + m_a21 * o.m_a32 + m_a31 * o.m_a33, m_a12 * o.m_a11 + m_a22 * o.m_a12 + m_a32 * o.m_a13,
        m_a12 * o.m_a21 + m_a22 * o.m_a22 + m_a32 * o.m_a23, m_a12 * o.m_a31 + m_a22 * o.m_a32 + m_a32 * o.m_a33,
        m_a13 * o.m_a11 + m_a23 * o.m_a12 + m_a33 * o.m_a13, m_a13 * o.m_a21 + m_a23 * o.m_a22 + m_a33 * o.m_a23,
        m_a13 * o.m_a31 + m_a23 * o.m_a32 + m_a33 * o.m_a33);
}

bool PerspectiveTransform::IsRegular() const {
    // The determinant is worked out in double from the float coefficients to lose less in the
    // subtractions. An infinite or NaN coefficient is turned away first, since it has no usable
    // mapping.
    const double a[9] = {m_a11, m_a21, m_a31, m_a12, m_a22, m_a32, m_a13, m_a23, m_a33};
    for (double v : a)
        if (!std::isfinite(v)) return false;
    // Degenerate corners (three on one line, coinciding points) give an
    // exactly singular matrix; a merely steep mapping must still pass.
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    return std::isfinite(det) && det != 0.0;
}

// ---- the image warp ----

CPerspectiveTransform::CPerspectiveTransform(CRawImage* source)
    : CImageProcessor(source), m_nWidth(0), m_nHeight(0), m_transform(0, 0, 0, 0, 0, 0, 0, 0, 0), m_bSet(false) {
    std::memset(m_pt, 0, sizeof(m_pt));
}

void CPerspectiveTransform::SetParams(int width, int height, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) {
    // Sizes below 2 make no mapping; ProcessTo refuses them.
    const int32_t r = width > 1 ? width - 1 : 0;
    const int32_t b = height > 1 ? height - 1 : 0;
    SetParamsEx(width, height, p1, p2, p3, p4, tagPOINT{0, 0}, tagPOINT{r, 0}, tagPOINT{0, b}, tagPOINT{r, b});
}

void CPerspectiveTransform::SetParamsEx(int width, int height, tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4,
                                        tagPOINT q1, tagPOINT q2, tagPOINT q3, tagPOINT q4) {
    m_nWidth = width;
    m_nHeight = height;
    m_pt[0] = p1;
    m_pt[1] = p2;
    m_pt[2] = p3;
    m_pt[3] = p4;
    // The mapping runs from the output points q to the source points p, because the warp asks for
    // each output pixel where it comes from. This way every output pixel gets exactly one value
    // and no holes appear.
    m_transform = PerspectiveTransform::quadrilateralToQuadrilateral(
        static_cast<float>(q1.x), static_cast<float>(q1.y), static_cast<float>(q2.x), static_cast<float>(q2.y),
        static_cast<float>(q3.x), static_cast<float>(q3.y), static_cast<float>(q4.x), static_cast<float>(q4.y),
        static_cast<float>(p1.x), static_cast<float>(p1.y), static_cast<float>(p2.x), static_cast<float>(p2.y),
        static_cast<float>(p3.x), static_cast<float>(p3.y), static_cast<float>(p4.x), static_cast<float>(p4.y));
    // Set even when the corners are degenerate; ProcessTo tests the matrix itself.
    m_bSet = true;
}

namespace {

// Needed because weights can be negative at the left and top edge, which lets the weighted sum
// leave the byte range on either side.
inline unsigned char Clamp255(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The plain rows, kept as the reference of the fast ones.
template <int Channels>
void WarpRows(const CRawImage& src, CRawImage& dst, const PerspectiveTransform& t) {
    // The limits are exclusive: sx below width - 1 guarantees that column ix + 1 exists, and sy
    // below height - 1 does the same for row iy + 1.
    const float wLimit = static_cast<float>(src.m_nWidth - 1);
    const float hLimit = static_cast<float>(src.m_nHeight - 1);
    unsigned char* const* srcRows = src.m_lpRows;
    for (int i = 0; i < dst.m_nHeight; ++i) {
        unsigned char* out = dst.m_lpRows[i];
        const float y = static_cast<float>(i);
        for (int j = 0; j < dst.m_nWidth; ++j, out += Channels) {
            float sx, sy;
            t.transformPoint(static_cast<float>(j), y, &sx, &sy);
            // NaN fails every comparison and so counts as outside.
            if (!(sx > -1.0f && sx < wLimit && sy > -1.0f && sy < hLimit)) {
                for (int c = 0; c < Channels; ++c) out[c] = 255;
                continue;
            }
            // The cast truncates toward zero, so positions between -1 and 0 also use column 0. For
            // sx = -0.5, fx is -127 and the weights along x are 382 and -127; neighbours 100 and
            // 200 with fy = 0 give 3264000, shifted to 49, close to the extrapolated 50.
            const int ix = static_cast<int>(sx);
            const int iy = static_cast<int>(sy);
            // Negative between -1 and 0: the weights then extrapolate.
            const int fx = static_cast<int>(static_cast<double>(sx - static_cast<float>(ix)) * 255.0);
            const int fy = static_cast<int>(static_cast<double>(sy - static_cast<float>(iy)) * 255.0);
            // The four weights always add up to 255 * 255 = 65025, while the shift divides by
            // 65536. An even area of 255 therefore gives 16581375 >> 16 = 253.
            const int w00 = (255 - fx) * (255 - fy);
            const int w10 = fx * (255 - fy);
            const int w01 = (255 - fx) * fy;
            const int w11 = fx * fy;
            const unsigned char* r0 = srcRows[iy] + Channels * ix;
            const unsigned char* r1 = srcRows[iy + 1] + Channels * ix;
            for (int c = 0; c < Channels; ++c) {
                const int v = r0[c] * w00 + r0[Channels + c] * w10 + r1[c] * w01 + r1[Channels + c] * w11;
                out[c] = Clamp255(v >> 16);
            }
        }
    }
}

// One output pixel as WarpRows computes it.
template <int Channels>
inline void WarpPixel(unsigned char* const* srcRows, float wLimit, float hLimit, const PerspectiveTransform& t,
                      float x, float y, unsigned char* out) {
    // Takes the pixels that the vector loop leaves over. Its arithmetic must stay equal to
    // WarpRows, or values would depend on how the pixels happen to fall into groups.
    float sx, sy;
    t.transformPoint(x, y, &sx, &sy);
    if (!(sx > -1.0f && sx < wLimit && sy > -1.0f && sy < hLimit)) {
        for (int c = 0; c < Channels; ++c) out[c] = 255;
        return;
    }
    const int ix = static_cast<int>(sx);
    const int iy = static_cast<int>(sy);
    const int fx = static_cast<int>(static_cast<double>(sx - static_cast<float>(ix)) * 255.0);
    const int fy = static_cast<int>(static_cast<double>(sy - static_cast<float>(iy)) * 255.0);
    const int w00 = (255 - fx) * (255 - fy);
    const int w10 = fx * (255 - fy);
    const int w01 = (255 - fx) * fy;
    const int w11 = fx * fy;
    const unsigned char* r0 = srcRows[iy] + Channels * ix;
    const unsigned char* r1 = srcRows[iy + 1] + Channels * ix;
    for (int c = 0; c < Channels; ++c) {
        const int v = r0[c] * w00 + r0[Channels + c] * w10 + r1[c] * w01 + r1[Channels + c] * w11;
        out[c] = Clamp255(v >> 16);
    }
}

#ifdef PX_GEOM_AVX2
// Eight output pixels at a time with AVX2: the mapping in single precision
// and the fractions in double, operation for operation as transformPoint
// and WarpRows; where all eight are inside, 24-bit pixels weight their
// three channels in one integer vector and 8-bit pixels weight eight at
// once. Groups with a pixel outside take the plain pixel.
template <int Channels>
PX_GEOM_AVX2_FN void WarpRowsAvx2(const CRawImage& src, CRawImage& dst, const PerspectiveTransform& t) {
    const int W = src.m_nWidth, H = src.m_nHeight, W2 = dst.m_nWidth;
    const float wLimit = static_cast<float>(W - 1);
    const float hLimit = static_cast<float>(H - 1);
    unsigned char* const* srcRows = src.m_lpRows;
    const __m256 a11 = _mm256_set1_ps(t.m_a11), a12 = _mm256_set1_ps(t.m_a12), a13 = _mm256_set1_ps(t.m_a13);
    const __m256 a31 = _mm256_set1_ps(t.m_a31), a32 = _mm256_set1_ps(t.m_a32), a33 = _mm256_set1_ps(t.m_a33);
    const __m256 one = _mm256_set1_ps(1.0f), minus1 = _mm256_set1_ps(-1.0f);
    const __m256 wl = _mm256_set1_ps(wLimit), hl = _mm256_set1_ps(hLimit);
    const __m256d k255 = _mm256_set1_pd(255.0);
    const __m256i c255 = _mm256_set1_epi32(255);
    // ix <= W - 3 keeps the four-byte reads of 24-bit pixels inside the row.
    const __m256i xLimit = _mm256_set1_epi32(Channels == 3 ? W - 2 : W);
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    alignas(32) int32_t ixs[8], iys[8], w[4][8];
    for (int i = 0; i < dst.m_nHeight; ++i) {
        unsigned char* out = dst.m_lpRows[i];
        const float y = static_cast<float>(i);
        // The products with y are the same along the whole row and are computed once, without
        // changing the order of the additions.
        const __m256 a21y = _mm256_set1_ps(t.m_a21 * y), a22y = _mm256_set1_ps(t.m_a22 * y);
        const __m256 a23y = _mm256_set1_ps(t.m_a23 * y);
        int j = 0;
        // A group stops short of the last pixel: 24-bit stores spill one
        // byte into the next pixel.
        for (; j + 8 < W2; j += 8) {
            // Each x comes from the integer index and is not accumulated, so no rounding error
            // builds up along the row.
            const __m256 x = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(j), steps));
            const __m256 inv =
                _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a13, x), a23y), a33));
            // Multiplying by the reciprocal is part of the agreement with the plain rows: a direct
            // division could round differently and shift a fraction.
            const __m256 sx = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a11, x), a21y), a31), inv);
            const __m256 sy = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a12, x), a22y), a32), inv);
            // The ordered comparisons are false for NaN, so such a position counts as outside here
            // too.
            const __m256 inside =
                _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(sx, minus1, _CMP_GT_OQ), _mm256_cmp_ps(sx, wl, _CMP_LT_OQ)),
                              _mm256_and_ps(_mm256_cmp_ps(sy, minus1, _CMP_GT_OQ), _mm256_cmp_ps(sy, hl, _CMP_LT_OQ)));
            // Truncates toward zero like the plain cast. Positions too large for an int give a
            // meaningless index, but their group has already failed the inside test and the index
            // is not used.
            const __m256i ix = _mm256_cvttps_epi32(sx), iy = _mm256_cvttps_epi32(sy);
            const int ok = _mm256_movemask_ps(inside) &
                           _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(xLimit, ix)));
            // A single failing pixel sends the whole group to the plain code, so the vector path
            // below can read its four neighbours without further tests.
            if (ok != 0xFF) {
                for (int k = 0; k < 8; ++k)
                    WarpPixel<Channels>(srcRows, wLimit, hLimit, t, static_cast<float>(j + k), y,
                                        out + (j + k) * Channels);
                continue;
            }
            const __m256 dx = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(ix));
            const __m256 dy = _mm256_sub_ps(sy, _mm256_cvtepi32_ps(iy));
            // Each half of four floats is widened to double before the multiplication and the
            // truncation; in single precision a product could round up to the next integer and
            // change a weight.
            const __m256i fx = _mm256_set_m128i(
                _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(dx, 1)), k255)),
                _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(dx)), k255)));
            const __m256i fy = _mm256_set_m128i(
                _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(dy, 1)), k255)),
                _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(dy)), k255)));
            const __m256i gx = _mm256_sub_epi32(c255, fx), gy = _mm256_sub_epi32(c255, fy);
            const __m256i w00 = _mm256_mullo_epi32(gx, gy), w10 = _mm256_mullo_epi32(fx, gy);
            const __m256i w01 = _mm256_mullo_epi32(gx, fy), w11 = _mm256_mullo_epi32(fx, fy);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ixs), ix);
            _mm256_store_si256(reinterpret_cast<__m256i*>(iys), iy);
            if (Channels == 1) {
                alignas(32) int32_t p[4][8];
                // The positions of a group can lie in eight different rows, so the samples are
                // collected one by one and only the weighting is done in vectors.
                for (int k = 0; k < 8; ++k) {
                    const unsigned char* r0 = srcRows[iys[k]] + ixs[k];
                    const unsigned char* r1 = srcRows[iys[k] + 1] + ixs[k];
                    p[0][k] = r0[0];
                    p[1][k] = r0[1];
                    p[2][k] = r1[0];
                    p[3][k] = r1[1];
                }
                // Same sum order as the plain code.
                __m256i v = _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(p[0])), w00);
                v = _mm256_add_epi32(v, _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(p[1])), w10));
                v = _mm256_add_epi32(v, _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(p[2])), w01));
                v = _mm256_add_epi32(v, _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(p[3])), w11));
                v = _mm256_srai_epi32(v, 16);
                // The two saturating packs do the work of Clamp255: first to signed 16 bits, then
                // to 0 to 255, so -3 becomes 0 and 300 becomes 255.
                const __m128i q = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(q, q));
                continue;
            }
            _mm256_store_si256(reinterpret_cast<__m256i*>(w[0]), w00);
            _mm256_store_si256(reinterpret_cast<__m256i*>(w[1]), w10);
            _mm256_store_si256(reinterpret_cast<__m256i*>(w[2]), w01);
            _mm256_store_si256(reinterpret_cast<__m256i*>(w[3]), w11);
            // The samples of a slanted row miss the cache: ask for those of
            // the group after next while this one is weighted (positions
            // clamped into the source, every other pixel: neighbours mostly
            // share a cache line).
            if (j + 24 < W2) {
                const __m256 xn = _mm256_add_ps(x, _mm256_set1_ps(16.0f));
                const __m256 invn =
                    _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a13, xn), a23y), a33));
                const __m256 sxn = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a11, xn), a21y), a31), invn);
                const __m256 syn = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a12, xn), a22y), a32), invn);
                // The clamp is required since srcRows[ny] is a real load, unlike the prefetch
                // itself. With the limit as second operand, the minimum also turns a NaN position
                // into the limit, so the index remains valid.
                const __m256i inx = _mm256_cvttps_epi32(_mm256_max_ps(_mm256_min_ps(sxn, wl), _mm256_setzero_ps()));
                const __m256i iny = _mm256_cvttps_epi32(_mm256_max_ps(_mm256_min_ps(syn, hl), _mm256_setzero_ps()));
                alignas(32) int32_t nx[8], ny[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(nx), inx);
                _mm256_store_si256(reinterpret_cast<__m256i*>(ny), iny);
                for (int k = 0; k < 8; k += 2) {
                    _mm_prefetch(reinterpret_cast<const char*>(srcRows[ny[k]] + 3 * nx[k]), _MM_HINT_T0);
                    // The lower row is held at H - 1, because the clamped position may already be
                    // the last row.
                    _mm_prefetch(reinterpret_cast<const char*>(srcRows[ny[k] < H - 1 ? ny[k] + 1 : ny[k]] + 3 * nx[k]),
                                 _MM_HINT_T0);
                }
            }
            for (int k = 0; k < 8; ++k) {
                const unsigned char* r0 = srcRows[iys[k]] + 3 * ixs[k];
                const unsigned char* r1 = srcRows[iys[k] + 1] + 3 * ixs[k];
                int32_t q00, q10, q01, q11;
                // Four bytes are loaded per pixel: its three channels and one byte of the next
                // pixel, which is weighted along and ignored. memcpy permits the unaligned
                // addresses.
                std::memcpy(&q00, r0, 4);
                std::memcpy(&q10, r0 + 3, 4);
                std::memcpy(&q01, r1, 4);
                std::memcpy(&q11, r1 + 3, 4);
                __m128i v = _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(q00)), _mm_set1_epi32(w[0][k]));
                v = _mm_add_epi32(v, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(q10)), _mm_set1_epi32(w[1][k])));
                v = _mm_add_epi32(v, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(q01)), _mm_set1_epi32(w[2][k])));
                v = _mm_add_epi32(v, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(q11)), _mm_set1_epi32(w[3][k])));
                v = _mm_srai_epi32(v, 16);
                const __m128i q = _mm_packs_epi32(v, v);
                const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(q, q));
                // The fourth byte spills into the next output pixel and is overwritten when that
                // pixel is written. This depends on going from left to right, both within a group
                // and from one group to the next.
                std::memcpy(out + (j + k) * 3, &word, 4);
            }
        }
        // At least one pixel is left for this loop. With W2 = 24 only the groups at 0 and 8 run,
        // and columns 16 to 23 are done here; outputs up to 8 wide are done here entirely.
        for (; j < W2; ++j)
            WarpPixel<Channels>(srcRows, wLimit, hLimit, t, static_cast<float>(j), y, out + j * Channels);
    }
}
#endif

template <int Channels>
void WarpRowsFast(const CRawImage& src, CRawImage& dst, const PerspectiveTransform& t) {
#ifdef PX_GEOM_AVX2
    // The processor is asked at run time, so a build with the AVX2 code still works on machines
    // without it.
    if (pxgeom::HasAvx2()) return WarpRowsAvx2<Channels>(src, dst, t);
#endif
    WarpRows<Channels>(src, dst, t);
}

}  // namespace

int CPerspectiveTransform::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!destination || !src || !m_bSet) return 0;
    // Sizes that cannot make an image or a mapping, degenerate corners, and
    // sources too small to interpolate in are refused before anything is
    // written.
    if (m_nWidth < 2 || m_nHeight < 2 || !m_transform.IsRegular()) return 0;
    // The source would be lost when the destination is unloaded, so an in-place call reads from a
    // copy. The finished matrix is handed over directly because the output points are not kept and
    // SetParamsEx could not be repeated.
    if (destination == src) return RunFromCopy(*src, [&](CRawImage& copy) {
        CPerspectiveTransform inner(&copy);
        inner.m_nWidth = m_nWidth;
        inner.m_nHeight = m_nHeight;
        std::memcpy(inner.m_pt, m_pt, sizeof(m_pt));
        inner.m_transform = m_transform;
        inner.m_bSet = true;
        return inner.ProcessTo(destination);
    });
    const int bits = src->m_nBitCount;
    // Interpolation needs two columns and two rows. With a width of 1 the limit would be 0, and a
    // position of -0.5 would pass the inside test and read a column that does not exist.
    if ((bits == 8 || bits == 24) && (src->IsEmpty() || src->m_nWidth < 2 || src->m_nHeight < 2)) return 0;
    destination->Unload();
    // The output is marked 300 dpi whatever the resolution of the source, as the warp has no
    // single scale.
    if (!destination->Init(m_nWidth, m_nHeight, bits, 300)) return 0;
    if (bits == 24)
        WarpRowsFast<3>(*src, *destination, m_transform);
    else if (bits == 8)
        WarpRowsFast<1>(*src, *destination, m_transform);
    else
        return 0;
    return 1;
}

// Runs the reference rows whatever the processor supports. It tests neither the matrix nor the
// sizes: src must be at least 2 x 2, and dst must already have its size and the bit count of src.
void PerspectiveRowsPlain(const CRawImage& src, CRawImage& dst, const PerspectiveTransform& t) {
    if (src.m_nBitCount == 24)
        WarpRows<3>(src, dst, t);
    else if (src.m_nBitCount == 8)
        WarpRows<1>(src, dst, t);
}

int CPerspectiveTransform::Process() {
    if (!m_pSrcImage) return 1;
    // The copy serves as the destination and begins with the source's pixels, so a request that
    // ProcessTo refuses at its first tests puts the same image back. The return value is 1 in
    // either case.
    CRawImage copy(*m_pSrcImage);
    ProcessTo(&copy);
    *m_pSrcImage = copy;
    return 1;
}

int CRawImage::PerspectiveTransform(CRawImage* destination, int x1, int y1, int x2, int y2, int x3, int y3,
                                    int x4, int y4, int width, int height) {
    CPerspectiveTransform op(this);
    op.SetParams(width, height, tagPOINT{x1, y1}, tagPOINT{x2, y2}, tagPOINT{x3, y3}, tagPOINT{x4, y4});
    // The operator's result is dropped, so the caller gets 1 even if the warp was refused. The
    // same holds for PerspectiveTransformEx.
    RunOperator(op, destination);
    return 1;
}

int CRawImage::PerspectiveTransformEx(CRawImage* destination, int px1, int py1, int px2, int py2, int px3,
                                      int py3, int px4, int py4, int qx1, int qy1, int qx2, int qy2, int qx3,
                                      int qy3, int qx4, int qy4, int width, int height) {
    CPerspectiveTransform op(this);
    // The p points lie in this image and the q points in the output; pair n of one belongs to pair
    // n of the other. Output pixels that map outside this image turn white.
    op.SetParamsEx(width, height, tagPOINT{px1, py1}, tagPOINT{px2, py2}, tagPOINT{px3, py3}, tagPOINT{px4, py4},
                   tagPOINT{qx1, qy1}, tagPOINT{qx2, qy2}, tagPOINT{qx3, qy3}, tagPOINT{qx4, qy4});
    RunOperator(op, destination);
    return 1;
}
