/*
 * Builds summed-area tables from 8-bit gray images and converts doubles to integers with
 * saturation. The IntegralImage constructor allocates the table and its row pointers, then hands
 * them to ComputeIntegral. With SSE2 or NEON, that function sends blocks of 16 pixels through
 * Block16 and finishes the rest of the row one by one; ComputeIntegralPlain reaches the same sums
 * in scalar steps alone. Both read the finished row above, so rows must be filled from top to
 * bottom.
 */
#include "cardfind/scanner/ScannerSupport.h"

#include <math.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace pxscanner {

// An image without pixels, or one that is not 8-bit, leaves both vectors empty, which Rows()
// reports as null. m_sums gets its full size before the row pointers are taken, because a later
// resize could move the storage and leave them dangling.
IntegralImage::IntegralImage(const CRawImage& gray) {
    if (!gray.HasPixels() || gray.m_nBitCount != 8) return;
    const size_t w = static_cast<size_t>(gray.m_nWidth), h = static_cast<size_t>(gray.m_nHeight);
    m_sums.resize(w * h);
    m_rows.resize(h);
    for (size_t y = 0; y < h; ++y) m_rows[y] = m_sums.data() + y * w;
    ComputeIntegral(gray, m_rows.data());
}

void ComputeIntegralPlain(const CRawImage& gray, unsigned int** rows) {
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    for (int y = 0; y < h; ++y) {
        unsigned int run = 0;
        for (int x = 0; x < w; ++x) {
            run += gray.m_lpRows[y][x];
            // The sums may wrap. Unsigned arithmetic keeps differences correct modulo 2^32, so a
            // block sum still comes out right while its true value fits 32 bits.
            rows[y][x] = (y > 0 ? rows[y - 1][x] : 0u) + run;
        }
    }
}

namespace {

#if defined(__SSE2__)
// 16 pixels: prefix sums within the block plus the running total, plus the
// row above; returns the new running total in every lane.
inline __m128i Block16(const unsigned char* g, const unsigned int* up, unsigned int* out, __m128i carry) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
    __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    // Eight 16-bit lanes hold at most 8 x 255.
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    // The three rounds shift by 1, 2 and 4 lanes. Eight ones become 1,2,2,2,2,2,2,2 after the
    // first, 1,2,3,4,4,4,4,4 after this one and 1 to 8 after the last.
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    const __m128i s0 = _mm_add_epi32(_mm_unpacklo_epi16(lo, zero), carry);
    const __m128i s1 = _mm_add_epi32(_mm_unpackhi_epi16(lo, zero), carry);
    // Lane 3 of s1 is the total through the eighth pixel, carry included. The prefix sums in hi
    // restarted at zero, so they are lifted by this value and not by carry.
    const __m128i base = _mm_shuffle_epi32(s1, 0xFF);
    const __m128i s2 = _mm_add_epi32(_mm_unpacklo_epi16(hi, zero), base);
    const __m128i s3 = _mm_add_epi32(_mm_unpackhi_epi16(hi, zero), base);
    const __m128i* u = reinterpret_cast<const __m128i*>(up);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_add_epi32(s0, _mm_loadu_si128(u)));
    _mm_storeu_si128(o + 1, _mm_add_epi32(s1, _mm_loadu_si128(u + 1)));
    _mm_storeu_si128(o + 2, _mm_add_epi32(s2, _mm_loadu_si128(u + 2)));
    _mm_storeu_si128(o + 3, _mm_add_epi32(s3, _mm_loadu_si128(u + 3)));
    return _mm_shuffle_epi32(s3, 0xFF);
}
inline unsigned int Lane0(__m128i v) { return static_cast<unsigned int>(_mm_cvtsi128_si32(v)); }
#define PX_INTEGRAL_BLOCKS 1
typedef __m128i Carry;
inline Carry NoCarry() { return _mm_setzero_si128(); }
#elif defined(__ARM_NEON)
// Same contract as the SSE2 version. vextq_u16(z, lo, 7) takes one zero lane and seven lanes of
// lo, which shifts lo up by one lane; 6 and 4 shift it by two and four.
inline uint32x4_t Block16(const unsigned char* g, const unsigned int* up, unsigned int* out, uint32x4_t carry) {
    const uint16x8_t z = vdupq_n_u16(0);
    const uint8x16_t v = vld1q_u8(g);
    uint16x8_t lo = vmovl_u8(vget_low_u8(v)), hi = vmovl_u8(vget_high_u8(v));
    lo = vaddq_u16(lo, vextq_u16(z, lo, 7));
    hi = vaddq_u16(hi, vextq_u16(z, hi, 7));
    lo = vaddq_u16(lo, vextq_u16(z, lo, 6));
    hi = vaddq_u16(hi, vextq_u16(z, hi, 6));
    lo = vaddq_u16(lo, vextq_u16(z, lo, 4));
    hi = vaddq_u16(hi, vextq_u16(z, hi, 4));
    const uint32x4_t s0 = vaddq_u32(vmovl_u16(vget_low_u16(lo)), carry);
    const uint32x4_t s1 = vaddq_u32(vmovl_u16(vget_high_u16(lo)), carry);
    const uint32x4_t base = vdupq_n_u32(vgetq_lane_u32(s1, 3));
    const uint32x4_t s2 = vaddq_u32(vmovl_u16(vget_low_u16(hi)), base);
    const uint32x4_t s3 = vaddq_u32(vmovl_u16(vget_high_u16(hi)), base);
    vst1q_u32(out, vaddq_u32(s0, vld1q_u32(up)));
    vst1q_u32(out + 4, vaddq_u32(s1, vld1q_u32(up + 4)));
    vst1q_u32(out + 8, vaddq_u32(s2, vld1q_u32(up + 8)));
    vst1q_u32(out + 12, vaddq_u32(s3, vld1q_u32(up + 12)));
    return vdupq_n_u32(vgetq_lane_u32(s3, 3));
}
inline unsigned int Lane0(uint32x4_t v) { return vgetq_lane_u32(v, 0); }
#define PX_INTEGRAL_BLOCKS 1
typedef uint32x4_t Carry;
inline Carry NoCarry() { return vdupq_n_u32(0); }
#endif

}  // namespace

void ComputeIntegral(const CRawImage& gray, unsigned int** rows) {
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    if (w <= 0 || h <= 0) return;
    // Stands in for the row above row 0, so the block code needs no special first row.
    const std::vector<unsigned int> zero(static_cast<size_t>(w), 0u);
    for (int y = 0; y < h; ++y) {
        const unsigned char* g = gray.m_lpRows[y];
        const unsigned int* up = y > 0 ? rows[y - 1] : zero.data();
        unsigned int* out = rows[y];
        unsigned int run = 0;
        int x = 0;
#ifdef PX_INTEGRAL_BLOCKS
        // Blocks of 16 with a vector prefix sum; the rest one by one.
        Carry carry = NoCarry();
        for (; x + 16 <= w; x += 16) carry = Block16(g + x, up + x, out + x, carry);
        // All lanes of carry hold the same total, so lane 0 is enough. With w = 20 the blocks
        // cover x 0 to 15 and the loop below adds the last four pixels.
        run = Lane0(carry);
#endif
        for (; x < w; ++x) {
            run += g[x];
            out[x] = up[x] + run;
        }
    }
}

int32_t SatInt(double v) {
    // NaN is the one value unequal to itself. These tests come before the cast because converting
    // an out-of-range double to an integer is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace pxscanner
