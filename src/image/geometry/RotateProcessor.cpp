#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/geometry/GeomSimd.h"
#include "image/geometry/RotateTurns.h"
#include "image/geometry/Rotator.h"

CRotateProcessor::CRotateProcessor(CRawImage* source)
    : CImageProcessor(source),
      m_dAngle(0),
      m_nOption(0),
      m_nInterpolation(1),
      m_bKeepOriginalSize(1),
      m_nBackGround(1) {}

CRotateProcessor::~CRotateProcessor() {}

void CRotateProcessor::SetAngle(double angle) { m_dAngle = angle; }
void CRotateProcessor::SetOption(unsigned long code) { m_nOption = static_cast<uint32_t>(code); }
void CRotateProcessor::SetInterpolationMethod(int method) { m_nInterpolation = method; }
void CRotateProcessor::SetKeepOriginalSize(int keep) { m_bKeepOriginalSize = keep; }
void CRotateProcessor::SetBackGroundColor(int white) { m_nBackGround = white; }

int CRotateProcessor::ProcessTo(CRawImage* destination) {
    return pxgeom::TurnOrRotate(m_pSrcImage, destination, m_nOption, m_dAngle, [this](CRawImage* d) {
        switch (m_pSrcImage->m_nBitCount) {
        case 1: return RotateBinImage(d);
        case 8: return RotateGrayImage(d);
        default: return RotateColorImage(d);
        }
    });
}

int CRotateProcessor::Process() {
    return ProcessThroughCopy(m_pSrcImage, [&](CRawImage& copy, CRawImage* source) {
        return copy.RotateEx(source, m_nOption, m_dAngle, m_nInterpolation, m_bKeepOriginalSize, m_nBackGround);
    });
}

int CRotateProcessor::CalculateNewImgSize(int& width, int& height) {
    const int W = m_pSrcImage->m_nWidth, H = m_pSrcImage->m_nHeight;
    if (m_bKeepOriginalSize) {
        width = W;
        height = H;
        return 1;
    }
    const double c = std::cos(m_dAngle), s = std::sin(m_dAngle);
    const double hx = (W - 1) / 2.0, hy = (H - 1) / 2.0;
    auto rx = [&](double x, double y) { return y * s + x * c; };
    auto ry = [&](double x, double y) { return y * c - x * s; };
    // Corners top-left (-hx, -hy), top-right (hx, -hy), bottom-left (-hx, hy),
    // bottom-right (hx, hy).
    const double w1 = std::fabs(rx(hx, hy) - rx(-hx, -hy)), w2 = std::fabs(rx(-hx, hy) - rx(hx, -hy));
    const double h1 = std::fabs(ry(hx, hy) - ry(-hx, -hy)), h2 = std::fabs(ry(-hx, hy) - ry(hx, -hy));
    width = static_cast<int>((w1 > w2 ? w1 : w2) + 0.5);
    height = static_cast<int>((h1 > h2 ? h1 : h2) + 0.5);
    return 1;
}

namespace {

struct AngleMap {
    int W, H, W2, H2;
    int cx, cy;
    std::vector<double> xc, xs;  // (x - cx') * cos and * sin per output column
    double c, s, cyd;
};

void PrepareMap(AngleMap& m, int W, int H, int W2, int H2, double angle) {
    m.W = W;
    m.H = H;
    m.W2 = W2;
    m.H2 = H2;
    m.c = std::cos(angle);
    m.s = std::sin(angle);
    m.cx = (W - 1) / 2;
    m.cy = (H - 1) / 2;
    const double cxd = (W2 - 1) * 0.5;
    m.cyd = (H2 - 1) * 0.5;
    m.xc.resize(static_cast<size_t>(W2));
    m.xs.resize(static_cast<size_t>(W2));
    for (int x = 0; x < W2; ++x) {
        m.xc[static_cast<size_t>(x)] = (x - cxd) * m.c;
        m.xs[static_cast<size_t>(x)] = (x - cxd) * m.s;
    }
}

// Byte value of a bilinear blend; weights outside 0..1 (source positions
// just left of or above the image) may leave the byte range.
inline unsigned char ToByte(double v) {
    v = v > 255 ? 255 : v;
    v = v < 0 ? 0 : v;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Bytes as doubles, to spare a conversion per sample.
struct ByteDoubles {
    double v[256];
    ByteDoubles() {
        for (int i = 0; i < 256; ++i) v[i] = i;
    }
};
const ByteDoubles kByte;

// The plain rotation of 8- and 24-bit pixels, kept as the reference of the
// fast rows below; the destination already holds the background.
template <int B>
void RotateBytes(const CDib& src, CDib& dst, const AngleMap& m, bool bilinear) {
    const int W = m.W, H = m.H;
    const double* d = kByte.v;
    for (int y = 0; y < m.H2; ++y) {
        const double yc = (y - m.cyd) * m.c, ys = (y - m.cyd) * m.s;
        unsigned char* dp = dst.m_lpRows[y];
        for (int x = 0; x < m.W2; ++x, dp += B) {
            // Evaluated in this order on purpose: results are bit-exact.
            const double u = m.xc[static_cast<size_t>(x)] + ys + m.cx + 0.5;
            const double v = yc - m.xs[static_cast<size_t>(x)] + m.cy + 0.5;
            if (!(u > -1.0 && v > -1.0 && u < W && v < H)) continue;
            const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
            // Only a source with no columns or no rows gets here.
            if (x0 >= W || y0 >= H) continue;
            const unsigned char* r0 = src.m_lpRows[y0];
            if (!bilinear) {
                for (int b = 0; b < B; ++b) dp[b] = r0[x0 * B + b];
                continue;
            }
            const int x1 = x0 < W - 1 ? x0 + 1 : x0;
            const unsigned char* r1 = src.m_lpRows[y0 < H - 1 ? y0 + 1 : y0];
            const double fx = u - x0, fy = v - y0;
            const double gx = 1 - fx, gy = 1 - fy;
            const unsigned char* p00 = r0 + x0 * B;
            const unsigned char* p10 = r0 + x1 * B;
            const unsigned char* p01 = r1 + x0 * B;
            const unsigned char* p11 = r1 + x1 * B;
            for (int b = 0; b < B; ++b) {
                const double val = fy * (fx * d[p11[b]] + gx * d[p01[b]]) + gy * (fx * d[p10[b]] + gx * d[p00[b]]);
                dp[b] = ToByte(val);
            }
        }
    }
}


// One bilinear pixel of the fast rows, as RotateBytes computes it, with
// the background written where the plain code leaves it.
template <int B>
inline void BlendPixel(unsigned char* const* rows, int W, int H, double u, double v, unsigned char fill,
                       unsigned char* dp) {
    if (!(u > -1.0 && v > -1.0 && u < W && v < H)) {
        for (int b = 0; b < B; ++b) dp[b] = fill;
        return;
    }
    const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
    if (x0 >= W || y0 >= H) {
        for (int b = 0; b < B; ++b) dp[b] = fill;
        return;
    }
    const double* d = kByte.v;
    const unsigned char* r0 = rows[y0];
    const int x1 = x0 < W - 1 ? x0 + 1 : x0;
    const unsigned char* r1 = rows[y0 < H - 1 ? y0 + 1 : y0];
    const double fx = u - x0, fy = v - y0;
    const double gx = 1 - fx, gy = 1 - fy;
    const unsigned char* p00 = r0 + x0 * B;
    const unsigned char* p10 = r0 + x1 * B;
    const unsigned char* p01 = r1 + x0 * B;
    const unsigned char* p11 = r1 + x1 * B;
    for (int b = 0; b < B; ++b) {
        const double val = fy * (fx * d[p11[b]] + gx * d[p01[b]]) + gy * (fx * d[p10[b]] + gx * d[p00[b]]);
        dp[b] = ToByte(val);
    }
}

#ifdef PX_GEOM_AVX2
PX_GEOM_AVX2_FN inline __m128i Eight(const unsigned char* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Bytes become doubles without a conversion: a byte b in the low bits of
// a 64-bit lane whose top 16 bits are 0x4330 is the double 2^52 + b.
PX_GEOM_AVX2_FN inline __m256d Magic() { return _mm256_set1_pd(4503599627370496.0); }

// Eight bytes at each of four 24-bit pixels' left neighbours in one source
// row, pixels 0 and 1 in the low lane, 2 and 3 in the high one; the two
// spare bytes of each eight (the neighbours use six) take 0x4330.
PX_GEOM_AVX2_FN inline __m256i RowBytes(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                                        const unsigned char* d) {
    const __m128i ab = _mm_unpacklo_epi64(Eight(a), Eight(b));
    const __m128i cd = _mm_unpacklo_epi64(Eight(c), Eight(d));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(ab), cd, 1);
    return _mm256_blend_epi16(both, _mm256_castpd_si256(Magic()), 0x88);
}

// Byte k of each eight of RowBytes as four doubles.
template <int k>
PX_GEOM_AVX2_FN inline __m256d Plane(__m256i row) {
    const char z = -1;
    const __m256i pick =
        _mm256_setr_epi8(k, z, z, z, z, z, 6, 7, 8 + k, z, z, z, z, z, 14, 15, k, z, z, z, z, z, 6, 7, 8 + k, z, z,
                         z, z, z, 14, 15);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_shuffle_epi8(row, pick)), Magic());
}

// Of four-byte groups holding (top pair, top pair, bottom pair, bottom
// pair) per lane with 0x4330 in the spare bytes: byte lo of the groups at
// hi and hi + 4 as doubles, in both lanes.
template <int lo, int hi>
PX_GEOM_AVX2_FN inline __m256d GrayPlane(__m256i groups) {
    const char z = -1;
    const __m256i pick = _mm256_setr_epi8(lo, z, z, z, z, z, 2 + hi, 3 + hi, lo + 4, z, z, z, z, z, 6 + hi, 7 + hi, lo,
                                          z, z, z, z, z, 2 + hi, 3 + hi, lo + 4, z, z, z, z, z, 6 + hi, 7 + hi);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_shuffle_epi8(groups, pick)), Magic());
}

// The blend of RotateBytes for one channel of four pixels, as bytes in
// int32 lanes.
PX_GEOM_AVX2_FN inline __m128i BlendPlane(__m256d fx, __m256d gx, __m256d fy, __m256d gy, __m256d p00, __m256d p10,
                                          __m256d p01, __m256d p11) {
    const __m256d upper = _mm256_add_pd(_mm256_mul_pd(fx, p10), _mm256_mul_pd(gx, p00));
    const __m256d lower = _mm256_add_pd(_mm256_mul_pd(fx, p11), _mm256_mul_pd(gx, p01));
    const __m256d val = _mm256_add_pd(_mm256_mul_pd(fy, lower), _mm256_mul_pd(gy, upper));
    return _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(val, _mm256_set1_pd(255.0)), _mm256_setzero_pd()));
}

// What the groups of one destination row share.
struct RowContext {
    unsigned char* const* rows;
    const unsigned char* base;  // rows[0] when every row follows at stride
    int stride;
    int W, H;
    unsigned char fill;
    const double* xcs;
    const double* xss;
    double ycv, ysv, cxd, cyd;  // cx and cy of the map, as doubles
};

// The source position of destination column x, as RotateBytes gives it.
inline double PosU(const RowContext& r, int x) { return r.xcs[x] + r.ysv + r.cxd + 0.5; }
inline double PosV(const RowContext& r, int x) { return r.ycv - r.xss[x] + r.cyd + 0.5; }

// Whether column x blends in a group without any check: inside, with its
// right and lower neighbours unclamped and the wide reads within the row.
template <int B>
inline bool Interior(const RowContext& r, int x) {
    const double u = PosU(r, x), v = PosV(r, x);
    if (!(u > -1.0 && v > -1.0 && u < r.W && v < r.H)) return false;
    return static_cast<int>(u) < (B == 3 ? r.W - 2 : r.W - 3) && static_cast<int>(v) < r.H - 1;
}

// Four destination pixels from column x; Checked groups test where they
// fall and leave what is not interior to BlendPixel or the background.
template <int B, bool Checked, bool Strided>
PX_GEOM_AVX2_FN inline void Group(const RowContext& r, int x, unsigned char* dp) {
    const __m256d ys = _mm256_set1_pd(r.ysv), yc = _mm256_set1_pd(r.ycv);
    const __m256d cx = _mm256_set1_pd(r.cxd), cy = _mm256_set1_pd(r.cyd), half = _mm256_set1_pd(0.5);
    const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(r.xcs + x), ys), cx), half);
    const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(yc, _mm256_loadu_pd(r.xss + x)), cy), half);
    unsigned char* out = dp + x * B;
    if (Checked) {
        const __m256d minus1 = _mm256_set1_pd(-1.0), wd = _mm256_set1_pd(r.W), hd = _mm256_set1_pd(r.H);
        const __m256d inside =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(u, minus1, _CMP_GT_OQ), _mm256_cmp_pd(v, minus1, _CMP_GT_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(u, wd, _CMP_LT_OQ), _mm256_cmp_pd(v, hd, _CMP_LT_OQ)));
        const int in = _mm256_movemask_pd(inside);
        if (in == 0) {  // all four outside: background
            std::memset(out, r.fill, 4 * B);
            return;
        }
        // x0 <= W - 3 keeps the eight-byte reads of 24-bit pixels inside
        // the row, x0 <= W - 4 the four-byte reads of 8-bit ones.
        const __m128i xLimit = _mm_set1_epi32(B == 3 ? r.W - 2 : r.W - 3), yLimit = _mm_set1_epi32(r.H - 1);
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi32(xLimit, _mm256_cvttpd_epi32(u)),
                                         _mm_cmpgt_epi32(yLimit, _mm256_cvttpd_epi32(v)));
        if (in != 0xF || _mm_movemask_ps(_mm_castsi128_ps(ok)) != 0xF) {
            for (int k = 0; k < 4; ++k)
                BlendPixel<B>(r.rows, r.W, r.H, PosU(r, x + k), PosV(r, x + k), r.fill, out + k * B);
            return;
        }
    }
    const __m128i x0 = _mm256_cvttpd_epi32(u), y0 = _mm256_cvttpd_epi32(v);
    const __m256d fx = _mm256_sub_pd(u, _mm256_cvtepi32_pd(x0));
    const __m256d fy = _mm256_sub_pd(v, _mm256_cvtepi32_pd(y0));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
    // The left neighbours in the upper source row and the row below.
    const unsigned char* n0[4];
    const unsigned char* n1[4];
    if (Strided) {
        alignas(16) int32_t at[4];
        const __m128i x0b = B == 3 ? _mm_add_epi32(x0, _mm_add_epi32(x0, x0)) : x0;
        _mm_store_si128(reinterpret_cast<__m128i*>(at),
                        _mm_add_epi32(_mm_mullo_epi32(y0, _mm_set1_epi32(r.stride)), x0b));
        for (int k = 0; k < 4; ++k) {
            n0[k] = r.base + at[k];
            n1[k] = n0[k] + r.stride;
        }
    } else {
        alignas(16) int32_t x0s[4], y0s[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(x0s), x0);
        _mm_store_si128(reinterpret_cast<__m128i*>(y0s), y0);
        for (int k = 0; k < 4; ++k) {
            n0[k] = r.rows[y0s[k]] + B * x0s[k];
            n1[k] = r.rows[y0s[k] + 1] + B * x0s[k];
        }
    }
    if (B == 1) {
        // Four bytes from each neighbour pair: pixels 0 and 1 top and
        // bottom in the low lane, 2 and 3 in the high one; the two spare
        // bytes of each four take 0x4330.
        const auto four = [](const unsigned char* p) {
            int32_t w;
            std::memcpy(&w, p, 4);
            return w;
        };
        const unsigned char* const* r0 = n0;
        const unsigned char* const* r1 = n1;
        const __m256i both = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_setr_epi32(four(r0[0]), four(r0[1]), four(r1[0]), four(r1[1]))),
            _mm_setr_epi32(four(r0[2]), four(r0[3]), four(r1[2]), four(r1[3])), 1);
        const __m256i bytes4 = _mm256_blend_epi16(both, _mm256_set1_epi32(0x43300000), 0xAA);
        const __m256d p00 = GrayPlane<0, 0>(bytes4), p10 = GrayPlane<1, 0>(bytes4);
        const __m256d p01 = GrayPlane<8, 8>(bytes4), p11 = GrayPlane<9, 8>(bytes4);
        const __m128i q = BlendPlane(fx, gx, fy, gy, p00, p10, p01, p11);
        const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q));
        std::memcpy(out, &word, 4);
        return;
    }
    // 24-bit: each pixel's two neighbours in a source row are one
    // eight-byte read; byte 3n + c of it is channel c of neighbour n.
    const __m256i tRow = RowBytes(n0[0], n0[1], n0[2], n0[3]), bRow = RowBytes(n1[0], n1[1], n1[2], n1[3]);
    const __m128i q0 = BlendPlane(fx, gx, fy, gy, Plane<0>(tRow), Plane<3>(tRow), Plane<0>(bRow), Plane<3>(bRow));
    const __m128i q1 = BlendPlane(fx, gx, fy, gy, Plane<1>(tRow), Plane<4>(tRow), Plane<1>(bRow), Plane<4>(bRow));
    const __m128i q2 = BlendPlane(fx, gx, fy, gy, Plane<2>(tRow), Plane<5>(tRow), Plane<2>(bRow), Plane<5>(bRow));
    // Channel planes of four pixels back to blue, green, red per pixel;
    // sixteen bytes stored, the last four overwritten by the next pixels.
    const __m128i interleave = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    const __m128i planes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(planes, interleave));
}

// Bilinear rows with AVX2 in double precision, operation for operation as
// RotateBytes, four positions at a time. The source positions of a row
// move monotonically, so the columns that blend without any check form one
// run, found from both ends; groups before and after it are checked, and
// every destination pixel is written, the background included.
template <int B, bool Strided>
PX_GEOM_AVX2_FN void RotateRowsAvx2(const CDib& src, CDib& dst, const AngleMap& m, unsigned char fill) {
    const int W2 = m.W2;
    // A source without rows has no first row (its pixels all take the
    // background through the checked groups).
    RowContext r{src.m_lpRows, m.H > 0 ? src.m_lpRows[0] : nullptr, src.m_nLineBytes, m.W, m.H, fill, m.xc.data(), m.xs.data(),
                 0, 0, double(m.cx), double(m.cy)};
    // A group stops short of the row's end: 8-bit groups store four bytes,
    // 24-bit groups sixteen (twelve and four spare ones that the next two
    // pixels overwrite).
    const int span = B == 3 ? 6 : 4;
    for (int y = 0; y < m.H2; ++y) {
        r.ycv = (y - m.cyd) * m.c;
        r.ysv = (y - m.cyd) * m.s;
        unsigned char* dp = dst.m_lpRows[y];
        int xa = 0;
        while (xa < W2 && !Interior<B>(r, xa)) ++xa;
        int xb = W2;
        while (xb > xa && !Interior<B>(r, xb - 1)) --xb;
        int x = 0;
        for (; x + 4 <= xa && x + span <= W2; x += 4) Group<B, true, Strided>(r, x, dp);
        for (; x < xa; ++x) BlendPixel<B>(r.rows, r.W, r.H, PosU(r, x), PosV(r, x), fill, dp + x * B);
        for (; x + 4 <= xb && x + span <= W2; x += 4) Group<B, false, Strided>(r, x, dp);
        for (; x + span <= W2; x += 4) Group<B, true, Strided>(r, x, dp);
        for (; x < W2; ++x) BlendPixel<B>(r.rows, r.W, r.H, PosU(r, x), PosV(r, x), fill, dp + x * B);
    }
}

// Buffers of the image allocator have every row at a fixed stride (one
// multiply gives a neighbour's address); other row tables go through the
// table. Offsets fit 32 bits: a buffer holds at most INT_MAX bytes.
template <int B>
PX_GEOM_AVX2_FN void RotateBilinearAvx2(const CDib& src, CDib& dst, const AngleMap& m, unsigned char fill) {
    bool strided = true;
    const int64_t stride = src.m_nLineBytes;
    for (int y = 1; y < m.H && strided; ++y) strided = src.m_lpRows[y] - src.m_lpRows[0] == stride * y;
    strided = strided && stride * m.H <= INT_MAX;
    if (strided)
        RotateRowsAvx2<B, true>(src, dst, m, fill);
    else
        RotateRowsAvx2<B, false>(src, dst, m, fill);
}
#endif

// One pixel of the plain 1-bit rotation; the destination keeps the
// background where the source position falls outside.
inline void BitPixel(const CDib& src, unsigned char* dp, int x, double u, double v, int W, int H, bool bilinear) {
    if (!(u > -1.0 && v > -1.0 && u < W && v < H)) return;
    const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
    if (x0 >= W || y0 >= H) return;
    const unsigned char* r0 = src.m_lpRows[y0];
    bool black;
    if (!bilinear) {
        black = pxbits::Black(r0, x0);
    } else {
        const int x1 = x0 < W - 1 ? x0 + 1 : x0;
        const unsigned char* r1 = src.m_lpRows[y0 < H - 1 ? y0 + 1 : y0];
        const double fx = u - x0, fy = v - y0;
        const double val = fy * (fx * pxbits::Black(r1, x1) + (1 - fx) * pxbits::Black(r1, x0)) +
                           (1 - fy) * (fx * pxbits::Black(r0, x1) + (1 - fx) * pxbits::Black(r0, x0));
        black = val > 0.3;
    }
    pxbits::Put(dp, x, black);
}

#ifdef PX_GEOM_AVX2
const double kBitValue[2] = {0.0, 1.0};

// Pixels x .. x + 3 (x a multiple of 4, so one half of a byte): those set
// in `in` (bit k for pixel x + k) take bit k of `black`, the rest stay.
inline void PutFour(unsigned char* row, int x, int in, int black) {
    // Pixel x + k is bit 3 - k of the half, the high half first.
    static const unsigned char kReverse[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    const int shift = (x & 4) ? 0 : 4;
    const int keep = kReverse[in] << shift, set = kReverse[black & in] << shift;
    unsigned char& b = row[x >> 3];
    b = static_cast<unsigned char>((b & ~keep) | set);
}

// The 1-bit rotation four positions at a time: the positions and the blend
// in double precision, operation for operation as RotateBits; the bits are
// fetched one by one. Pixels outside keep the background already written.
PX_GEOM_AVX2_FN void RotateBitsAvx2(const CDib& src, CDib& dst, const AngleMap& m, bool bilinear) {
    const int W = m.W, H = m.H;
    if (W < 1 || H < 1) return;  // no position is inside
    const __m256d minus1 = _mm256_set1_pd(-1.0), wd = _mm256_set1_pd(W), hd = _mm256_set1_pd(H);
    const __m256d cx = _mm256_set1_pd(m.cx), cy = _mm256_set1_pd(m.cy), half = _mm256_set1_pd(0.5);
    const __m256d one = _mm256_set1_pd(1.0), threshold = _mm256_set1_pd(0.3);
    const __m128i xLast = _mm_set1_epi32(W - 1), yLast = _mm_set1_epi32(H - 1);
    for (int y = 0; y < m.H2; ++y) {
        const double yc = (y - m.cyd) * m.c, ys = (y - m.cyd) * m.s;
        const __m256d ycv = _mm256_set1_pd(yc), ysv = _mm256_set1_pd(ys);
        unsigned char* dp = dst.m_lpRows[y];
        int x = 0;
        for (; x + 4 <= m.W2; x += 4) {
            const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(m.xc.data() + x), ysv), cx), half);
            const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(ycv, _mm256_loadu_pd(m.xs.data() + x)), cy), half);
            const __m256d inside =
                _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(u, minus1, _CMP_GT_OQ), _mm256_cmp_pd(v, minus1, _CMP_GT_OQ)),
                              _mm256_and_pd(_mm256_cmp_pd(u, wd, _CMP_LT_OQ), _mm256_cmp_pd(v, hd, _CMP_LT_OQ)));
            const int in = _mm256_movemask_pd(inside);
            if (in == 0) continue;
            // Inside, the truncated positions lie in 0 .. W - 1 and 0 .. H - 1.
            const __m128i x0v = _mm256_cvttpd_epi32(u), y0v = _mm256_cvttpd_epi32(v);
            alignas(16) int32_t x0[4], y0[4], x1[4], y1[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(x0), x0v);
            _mm_store_si128(reinterpret_cast<__m128i*>(y0), y0v);
            if (!bilinear) {
                int black = 0;
                for (int k = 0; k < 4; ++k)
                    if (in >> k & 1) black |= static_cast<int>(pxbits::Black(src.m_lpRows[y0[k]], x0[k])) << k;
                PutFour(dp, x, in, black);
                continue;
            }
            const __m128i step = _mm_set1_epi32(1);
            _mm_store_si128(reinterpret_cast<__m128i*>(x1),
                            _mm_add_epi32(x0v, _mm_andnot_si128(_mm_cmpeq_epi32(x0v, xLast), step)));
            _mm_store_si128(reinterpret_cast<__m128i*>(y1),
                            _mm_add_epi32(y0v, _mm_andnot_si128(_mm_cmpeq_epi32(y0v, yLast), step)));
            alignas(32) double b00[4] = {}, b10[4] = {}, b01[4] = {}, b11[4] = {};
            for (int k = 0; k < 4; ++k) {
                if (!(in >> k & 1)) continue;
                const unsigned char* r0 = src.m_lpRows[y0[k]];
                const unsigned char* r1 = src.m_lpRows[y1[k]];
                b00[k] = kBitValue[pxbits::Black(r0, x0[k])];
                b10[k] = kBitValue[pxbits::Black(r0, x1[k])];
                b01[k] = kBitValue[pxbits::Black(r1, x0[k])];
                b11[k] = kBitValue[pxbits::Black(r1, x1[k])];
            }
            const __m256d fx = _mm256_sub_pd(u, _mm256_cvtepi32_pd(x0v));
            const __m256d fy = _mm256_sub_pd(v, _mm256_cvtepi32_pd(y0v));
            const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
            const __m256d upper =
                _mm256_add_pd(_mm256_mul_pd(fx, _mm256_load_pd(b10)), _mm256_mul_pd(gx, _mm256_load_pd(b00)));
            const __m256d lower =
                _mm256_add_pd(_mm256_mul_pd(fx, _mm256_load_pd(b11)), _mm256_mul_pd(gx, _mm256_load_pd(b01)));
            const __m256d val = _mm256_add_pd(_mm256_mul_pd(fy, lower), _mm256_mul_pd(gy, upper));
            const int black = _mm256_movemask_pd(_mm256_cmp_pd(val, threshold, _CMP_GT_OQ));
            PutFour(dp, x, in, black);
        }
        for (; x < m.W2; ++x)
            BitPixel(src, dp, x, m.xc[static_cast<size_t>(x)] + ys + m.cx + 0.5, yc - m.xs[static_cast<size_t>(x)] + m.cy + 0.5,
                     W, H, bilinear);
    }
}
#endif

void RotateBits(const CDib& src, CDib& dst, const AngleMap& m, bool bilinear) {
    for (int y = 0; y < m.H2; ++y) {
        const double yc = (y - m.cyd) * m.c, ys = (y - m.cyd) * m.s;
        unsigned char* dp = dst.m_lpRows[y];
        for (int x = 0; x < m.W2; ++x)
            BitPixel(src, dp, x, m.xc[static_cast<size_t>(x)] + ys + m.cx + 0.5,
                     yc - m.xs[static_cast<size_t>(x)] + m.cy + 0.5, m.W, m.H, bilinear);
    }
}

}  // namespace

int CRotateProcessor::RotateByAngle(CRawImage* destination) {
    int W2 = 0, H2 = 0;
    CalculateNewImgSize(W2, H2);
    return pxgeom::RotateAngle(*m_pSrcImage, *destination, W2, H2, m_dAngle, m_nInterpolation != 0,
                               m_nBackGround != 0, false);
}

int pxgeom::RotateAngle(const CDib& src, CDib& dst, int W2, int H2, double angle, bool bilinear, bool white,
                        bool plain) {
    unsigned char fill;
    if (src.m_nBitCount == 1)
        fill = white ? 0x00 : 0xFF;
    else
        fill = white ? 0xFF : 0x00;
#ifdef PX_GEOM_AVX2
    const bool fast = !plain && bilinear && src.m_nBitCount != 1 && pxgeom::HasAvx2();
#else
    const bool fast = false;
    (void)plain;
#endif
    // The fast rows write every pixel, the background too; elsewhere a
    // background other than 0 is filled over the whole buffer below.
    if (!(fast || fill ? dst.InitForOverwrite(W2, H2, src.m_nBitCount, 300) : dst.Init(W2, H2, src.m_nBitCount, 300)))
        return 0;
    AngleMap m;
    PrepareMap(m, src.m_nWidth, src.m_nHeight, W2, H2, angle);
#ifdef PX_GEOM_AVX2
    if (fast) {
        if (src.m_nBitCount == 8)
            RotateBilinearAvx2<1>(src, dst, m, fill);
        else
            RotateBilinearAvx2<3>(src, dst, m, fill);
        return 1;
    }
#endif
    if (fill)
        std::memset(dst.m_lpBits, fill, static_cast<size_t>(dst.m_nHeight) * static_cast<size_t>(dst.m_nLineBytes));
    switch (src.m_nBitCount) {
    case 1:
#ifdef PX_GEOM_AVX2
        if (!plain && pxgeom::HasAvx2()) {
            RotateBitsAvx2(src, dst, m, bilinear);
            break;
        }
#endif
        RotateBits(src, dst, m, bilinear);
        break;
    case 8: RotateBytes<1>(src, dst, m, bilinear); break;
    default: RotateBytes<3>(src, dst, m, bilinear); break;
    }
    return 1;
}

int CRotateProcessor::RotateBinImage(CRawImage* destination) { return RotateByAngle(destination); }

int CRotateProcessor::RotateGrayImage(CRawImage* destination) { return RotateByAngle(destination); }

int CRotateProcessor::RotateColorImage(CRawImage* destination) {
    if (m_pSrcImage->m_nBitCount != 24) return 0;
    return RotateByAngle(destination);
}

int CRotateProcessor::RotateSmallAngle(CRawImage* destination, float angle, bool keepSize) {
    if (!m_pSrcImage || m_pSrcImage->IsEmpty() || !destination) return 0;
    const unsigned char fill = m_nBackGround ? 0xFF : 0x00;
    const unsigned char fillBits = m_nBackGround ? 0x00 : 0xFF;
    return pxgeom::StripRotate(*m_pSrcImage, *destination, angle, keepSize, fill, fillBits);
}

int CRawImage::RotateEx(CRawImage* destination, unsigned long code, double angle, int interpolation,
                        int keepOriginalSize, int background) {
    CRotateProcessor rotator(this);
    rotator.SetAngle(angle);
    rotator.SetOption(code);
    rotator.SetInterpolationMethod(interpolation);
    rotator.SetKeepOriginalSize(keepOriginalSize);
    rotator.SetBackGroundColor(background);
    return RunOperator(rotator, destination);
}
