// The image operations that need no operator object.
#include <climits>
#include <cmath>
#include <cstring>

#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/OpsVector.h"
#include "image/geometry/GeomSimd.h"
#include "image/ops/QuadWarp.h"
#include "image/core/RawImage.h"

namespace {



// Black pixels of the n x n block at column x0 of rows [row, row + n).
int BlackInBlock(unsigned char* const* rows, int row, int x0, int n) {
    int d = 0;
    for (int r = 0; r < n; ++r) {
        const unsigned char* p = rows[row + r];
        for (int c = 0; c < n; ++c) d += pxbits::Black(p, x0 + c);
    }
    return d;
}

// Means of the 2 x 2 blocks of two rows, in fixed-length blocks of output
// pixels the compiler vectorises.
template <int Channels>
PX_VECTOR_CLONES void HalveRow(const unsigned char* __restrict r0, const unsigned char* __restrict r1,
                               unsigned char* __restrict out, int outW) {
    auto one = [&](int j) {
        for (int c = 0; c < Channels; ++c) {
            const int a = 2 * Channels * j + c;
            out[Channels * j + c] = static_cast<unsigned char>((r0[a] + r0[a + Channels] + r1[a] + r1[a + Channels]) / 4);
        }
    };
    int j = 0;
    if (Channels == 1)
        for (; j + kPxVectorBlock <= outW; j += kPxVectorBlock) {
            const unsigned char* a0 = r0 + 2 * j;
            const unsigned char* a1 = r1 + 2 * j;
            unsigned char* o = out + j;
            for (int i = 0; i < kPxVectorBlock; ++i)
                o[i] = static_cast<unsigned char>((a0[2 * i] + a0[2 * i + 1] + a1[2 * i] + a1[2 * i + 1]) / 4);
        }
    if (Channels == 3) {
        // The sums of two vertical and two horizontal neighbours of every
        // byte; each output pixel is every other triple of them.
        // A block is taken only when another output pixel follows it: the
        // sums past its last triple read that pixel's bytes.
        unsigned char mean[2 * 3 * kPxVectorBlock];
        for (; j + kPxVectorBlock < outW; j += kPxVectorBlock) {
            const unsigned char* a0 = r0 + 6 * j;
            const unsigned char* a1 = r1 + 6 * j;
            for (int k = 0; k < 2 * 3 * kPxVectorBlock; ++k)
                mean[k] = static_cast<unsigned char>((a0[k] + a0[k + 3] + a1[k] + a1[k + 3]) / 4);
            unsigned char* o = out + 3 * j;
            for (int i = 0; i < kPxVectorBlock; ++i) std::memcpy(o + 3 * i, mean + 6 * i, 3);
        }
    }
    for (; j < outW; ++j) one(j);
}

#if PX_GEOM_AVX2
// Means of the 2 x 2 blocks of two gray rows, 32 output pixels at a time:
// horizontal pairs summed by one multiply-add per row; answers how many
// output pixels were written.
PX_GEOM_AVX2_FN int HalveGrayAvx2(const unsigned char* r0, const unsigned char* r1, unsigned char* out, int outW) {
    const __m256i ones = _mm256_set1_epi8(1);
    int j = 0;
    for (; j + 32 <= outW; j += 32) {
        const unsigned char* a = r0 + 2 * j;
        const unsigned char* b = r1 + 2 * j;
        const __m256i lo = _mm256_add_epi16(
            _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), ones),
            _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), ones));
        const __m256i hi = _mm256_add_epi16(
            _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32)), ones),
            _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32)), ones));
        const __m256i v = _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_permute4x64_epi64(v, 0xD8));
    }
    return j;
}

// The mean of each byte with the byte three on (the same channel of the
// next pixel) over both rows, 32 bytes from offset k.
PX_GEOM_AVX2_FN inline __m256i PairMeans(const unsigned char* r0, const unsigned char* r1, int k) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + k));
    const __m256i a3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + k + 3));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + k));
    const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + k + 3));
    const __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(a3, z)),
                                        _mm256_add_epi16(_mm256_unpacklo_epi8(b, z), _mm256_unpacklo_epi8(b3, z)));
    const __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(a3, z)),
                                        _mm256_add_epi16(_mm256_unpackhi_epi8(b, z), _mm256_unpackhi_epi8(b3, z)));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
}

// Byte shuffles that gather the first three of every six mean bytes: output
// chunk q (16 bytes) takes from the 16-byte source chunks s.
struct HalveColourMasks {
    __m128i m[3][6];
    HalveColourMasks() {
        for (int q = 0; q < 3; ++q)
            for (int src = 0; src < 6; ++src) {
                alignas(16) signed char v[16];
                for (int i = 0; i < 16; ++i) {
                    const int g = 16 * q + i, from = 6 * (g / 3) + g % 3;
                    v[i] = from / 16 == src ? static_cast<signed char>(from % 16) : static_cast<signed char>(-1);
                }
                std::memcpy(&m[q][src], v, 16);
            }
    }
};

// 24-bit 2 x 2 means, 16 output pixels at a time, while another output
// pixel follows the block (the pair sums read three bytes past it);
// answers how many output pixels were written.
PX_GEOM_AVX2_FN int HalveColourAvx2(const unsigned char* r0, const unsigned char* r1, unsigned char* out, int outW) {
    static const HalveColourMasks masks;
    int j = 0;
    for (; j + 16 < outW; j += 16) {
        const unsigned char* a = r0 + 6 * j;
        const unsigned char* b = r1 + 6 * j;
        const __m256i m0 = PairMeans(a, b, 0), m1 = PairMeans(a, b, 32), m2 = PairMeans(a, b, 64);
        const __m128i x[6] = {_mm256_castsi256_si128(m0), _mm256_extracti128_si256(m0, 1),
                              _mm256_castsi256_si128(m1), _mm256_extracti128_si256(m1, 1),
                              _mm256_castsi256_si128(m2), _mm256_extracti128_si256(m2, 1)};
        unsigned char* o = out + 3 * j;
        // Chunk 0 reads sources 0-1, chunk 1 sources 1-3, chunk 2 sources 3-5.
        const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(x[0], masks.m[0][0]), _mm_shuffle_epi8(x[1], masks.m[0][1]));
        const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(x[1], masks.m[1][1]), _mm_shuffle_epi8(x[2], masks.m[1][2])),
                                        _mm_shuffle_epi8(x[3], masks.m[1][3]));
        const __m128i o2 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(x[3], masks.m[2][3]), _mm_shuffle_epi8(x[4], masks.m[2][4])),
                                        _mm_shuffle_epi8(x[5], masks.m[2][5]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), o2);
    }
    return j;
}
#endif

// Means of blocks of 2 x 2, 3 x 3 or (top-left 4 x 4 of larger blocks) bytes
// with `step` bytes between horizontally neighbouring samples.
template <int Channels>
void ReduceBytes(const CRawImage& src, CRawImage& dst, int n) {
    const int outW = dst.m_nWidth;
    for (int i = 0; i < dst.m_nHeight; ++i) {
        unsigned char* out = dst.m_lpRows[i];
        const unsigned char* r0 = src.m_lpRows[i * n];
        const unsigned char* r1 = src.m_lpRows[i * n + 1];
        if (n == 2) {
#if PX_GEOM_AVX2
            if (pxgeom::HasAvx2()) {
                const int j = Channels == 1 ? HalveGrayAvx2(r0, r1, out, outW) : HalveColourAvx2(r0, r1, out, outW);
                HalveRow<Channels>(r0 + 2 * Channels * j, r1 + 2 * Channels * j, out + Channels * j, outW - j);
                continue;
            }
#endif
            HalveRow<Channels>(r0, r1, out, outW);
        } else if (n == 3) {
            const unsigned char* r2 = src.m_lpRows[i * n + 2];
            for (int j = 0; j < outW; ++j)
                for (int c = 0; c < Channels; ++c) {
                    const int a = 3 * Channels * j + c;
                    const int s = r0[a] + r0[a + Channels] + r0[a + 2 * Channels] + r1[a] + r1[a + Channels] +
                                  r1[a + 2 * Channels] + r2[a] + r2[a + Channels] + r2[a + 2 * Channels];
                    out[Channels * j + c] = static_cast<unsigned char>(s / 9);
                }
        } else {
            const unsigned char* rr[4] = {r0, r1, src.m_lpRows[i * n + 2], src.m_lpRows[i * n + 3]};
            for (int j = 0; j < outW; ++j)
                for (int c = 0; c < Channels; ++c) {
                    const int a = n * Channels * j + c;
                    int s = 0;
                    for (int r = 0; r < 4; ++r)
                        s += rr[r][a] + rr[r][a + Channels] + rr[r][a + 2 * Channels] + rr[r][a + 3 * Channels];
                    out[Channels * j + c] = static_cast<unsigned char>(s / 16);
                }
        }
    }
}

}  // namespace

void CRawImage::ReduceImage(CRawImage* destination, int n) {
    if (n < 2 || !destination) return;
    if (destination == this) {
        RunFromCopy(*this, [&](CRawImage& copy) {
            copy.ReduceImage(this, n);
            return 1;
        });
        return;
    }
    const int bits = m_nBitCount == 1 ? 8 : m_nBitCount;
    // Every output pixel of the three depths is written below, so their
    // buffer is not cleared first.
    const bool written = !IsEmpty() && (m_nBitCount == 1 || m_nBitCount == 8 || m_nBitCount == 24);
    if (!(written ? destination->InitForOverwrite(m_nWidth / n, m_nHeight / n, bits, m_nXDpi)
                  : destination->Init(m_nWidth / n, m_nHeight / n, bits, m_nXDpi)))
        return;
    // Init keeps the resolution of an image that already had this geometry.
    destination->m_nXDpi = m_nXDpi;
    destination->m_nYDpi = m_nXDpi;
    if (IsEmpty() || destination->IsEmpty()) return;
    switch (m_nBitCount) {
    case 1: {
        // From 16 up 255 / n^2 is 0; n^2 itself may not fit an int.
        const int q = n >= 16 ? 0 : 255 / (n * n);
        for (int i = 0; i < destination->m_nHeight; ++i) {
            unsigned char* out = destination->m_lpRows[i];
            for (int j = 0; j < destination->m_nWidth; ++j)
                out[j] = static_cast<unsigned char>(255 - q * BlackInBlock(m_lpRows, i * n, j * n, n));
        }
        break;
    }
    case 8: ReduceBytes<1>(*this, *destination, n); break;
    case 24: ReduceBytes<3>(*this, *destination, n); break;
    default: break;
    }
}

namespace {

// The overlap of a source centred on `centre` with a target; false when empty.
bool CentredOverlap(const CDib& target, const CDib& source, tagPOINT centre, int& x0, int& x1, int& y0, int& y1,
                    int64_t& offX, int64_t& offY) {
    offX = static_cast<int64_t>(centre.x) - source.m_nWidth / 2;
    offY = static_cast<int64_t>(centre.y) - source.m_nHeight / 2;
    const int64_t cx0 = offX > 0 ? offX : 0;
    const int64_t cy0 = offY > 0 ? offY : 0;
    const int64_t cx1 = offX + source.m_nWidth < target.m_nWidth ? offX + source.m_nWidth : target.m_nWidth;
    const int64_t cy1 = offY + source.m_nHeight < target.m_nHeight ? offY + source.m_nHeight : target.m_nHeight;
    if (cx0 >= cx1 || cy0 >= cy1 || target.IsEmpty() || source.IsEmpty()) return false;
    x0 = static_cast<int>(cx0);
    x1 = static_cast<int>(cx1);
    y0 = static_cast<int>(cy0);
    y1 = static_cast<int>(cy1);
    return true;
}

}  // namespace

int CRawImage::PastImage(CRawImage& source, tagPOINT centre) {
    if (m_nBitCount == 1) return BinPastImage(source, centre);
    if (!((m_nBitCount == 24 && source.m_nBitCount == 24) || (m_nBitCount == 8 && source.m_nBitCount == 8)))
        return 0;
    int x0, x1, y0, y1;
    int64_t offX, offY;
    if (!CentredOverlap(*this, source, centre, x0, x1, y0, y1, offX, offY)) return 1;
    const int bpp = m_nBitCount / 8;
    for (int y = y0; y < y1; ++y)
        std::memmove(m_lpRows[y] + bpp * x0, source.m_lpRows[y - offY] + bpp * (x0 - offX),
                     static_cast<size_t>(bpp) * static_cast<size_t>(x1 - x0));
    return 1;
}

int CRawImage::BinPastImage(CRawImage& source, tagPOINT centre) {
    if (m_nBitCount != 1) return 0;
    int x0, x1, y0, y1;
    int64_t offX, offY;
    if (!CentredOverlap(*this, source, centre, x0, x1, y0, y1, offX, offY)) return 1;
    const int sx0 = static_cast<int>(x0 - offX);
    for (int y = y0; y < y1; ++y) {
        const unsigned char* s = source.m_lpRows[y - offY];
        unsigned char* t = m_lpRows[y];
        int x = x0;
        if ((x0 & 7) == 0 && (sx0 & 7) == 0) {
            // Aligned: whole bytes, then the tail pixel by pixel.
            const int bytes = (x1 - x0) / 8;
            std::memmove(t + x0 / 8, s + sx0 / 8, static_cast<size_t>(bytes));
            x += 8 * bytes;
        }
        for (; x < x1; ++x) pxbits::Put(t, x, pxbits::Black(s, x - x0 + sx0));
    }
    return 1;
}

void CRawImage::SetPTParams(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, int X0, int Y0,
                            int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    auto f = [](int v) { return static_cast<float>(v); };
    m_transformer = ::PerspectiveTransform::quadrilateralToQuadrilateral(
        f(x0), f(y0), f(x1), f(y1), f(x2), f(y2), f(x3), f(y3), f(X0), f(Y0), f(X1), f(Y1), f(X2), f(Y2), f(X3),
        f(Y3));
}

namespace {

// trunc(q + 0.5) in single precision, 0 when that is no int.
int RoundedCoordinate(float numerator, float denominator) {
    if (denominator == 0.0f) return 0;
    const float v = numerator / denominator + 0.5f;
    if (!std::isfinite(v) || v <= -2147483904.0f || v >= 2147483648.0f) return 0;
    return static_cast<int>(v);
}

}  // namespace

void CRawImage::transformPoint(int x, int y, int& outX, int& outY) {
    const ::PerspectiveTransform& t = m_transformer;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float d = t.m_a13 * fx + t.m_a23 * fy + t.m_a33;
    outX = RoundedCoordinate(t.m_a11 * fx + t.m_a21 * fy + t.m_a31, d);
    outY = RoundedCoordinate(t.m_a12 * fx + t.m_a22 * fy + t.m_a32, d);
}

int CRawImage::ConVertYUY2ToGray(CRawImage* destination) {
    if (m_nKind != 2 || m_nBitCount != 16 || IsEmpty()) return 0;
    CRawImage gray;
    if (!gray.Init(m_nWidth, m_nHeight, 8, 300)) return 0;
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* s = m_lpRows[y];
        unsigned char* d = gray.m_lpRows[y];
        for (int x = 0; x < m_nWidth; ++x) d[x] = s[2 * x];
    }
    (destination ? destination : this)->Copy(&gray);
    return 1;
}

namespace {

struct YuvTables {
    float blueU[256];   // 1.779 (U - 128)
    float greenU[256];  // 0.3455 (U - 128)
    float greenV[256];  // 0.7169 (V - 128)
    float redV[256];    // 1.4075 (V - 128)
    unsigned char clamp[1024];  // index v + 384 for v in -384..639
    YuvTables() {
        for (int i = 0; i < 256; ++i) {
            const float c = static_cast<float>(i - 128);
            blueU[i] = 1.779f * c;
            greenU[i] = 0.3455f * c;
            greenV[i] = 0.7169f * c;
            redV[i] = 1.4075f * c;
        }
        for (int i = 0; i < 1024; ++i) clamp[i] = static_cast<unsigned char>(i < 384 ? 0 : (i > 639 ? 255 : i - 384));
    }
};

const YuvTables& Yuv() {
    static const YuvTables tables;
    return tables;
}

}  // namespace

// Y0 U Y1 V: both pixels of a pair share U and V.
int CRawImage::ConVertYUY2ToRGB888(CRawImage* destination) {
    if (m_nKind != 2 || m_nBitCount != 16 || IsEmpty()) return 0;
    CRawImage colour;
    if (!colour.Init(m_nWidth, m_nHeight, 24, 300)) return 0;
    const YuvTables& t = Yuv();
    // Results lie within -228..483, inside the clamp table.
    auto put = [&t](unsigned char* d, int yv, int u, int v) {
        const float yf = static_cast<float>(yv);
        d[0] = t.clamp[static_cast<int>(yf + t.blueU[u]) + 384];
        d[1] = t.clamp[static_cast<int>(yf - t.greenU[u] - t.greenV[v]) + 384];
        d[2] = t.clamp[static_cast<int>(yf + t.redV[v]) + 384];
    };
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* s = m_lpRows[y];
        unsigned char* d = colour.m_lpRows[y];
        int x = 0;
        for (; x + 1 < m_nWidth; x += 2, s += 4, d += 6) {
            put(d, s[0], s[1], s[3]);
            put(d + 3, s[2], s[1], s[3]);
        }
        // An odd last pixel has its U but no V: take V as neutral.
        if (x < m_nWidth) put(d, s[0], s[1], 128);
    }
    (destination ? destination : this)->Copy(&colour);
    return 1;
}
