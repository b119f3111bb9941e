/*
 * Adds up pixel values and their squares over a rectangle in exact integer arithmetic, in two ways
 * that give the same totals. The block version keeps 32-bit running totals and moves them into the
 * 64-bit result after each block, with SSE2 where it is available; the plain version works in 64
 * bits throughout. Neither compares the rectangle with the frame size, so the caller must keep it
 * inside the buffer.
 */
#include "engine/camera/FrameSums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Let the pixel loops vectorise at -O2 (integer loops only: results are
// unchanged).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

namespace libPelvarodinex {

namespace {

// 65536 squares of 255 still fit 32 bits.
constexpr int64_t kBlock = 65536;

}  // namespace

FrameSums SumFrameRect(const unsigned char* frame, int64_t stride, int64_t left, int64_t top, int64_t right,
                       int64_t bottom) {
    FrameSums out;
    if (!frame || right <= left || bottom <= top) return out;
    for (int64_t y = top; y < bottom; ++y) {
        const unsigned char* row = frame + y * stride;
        for (int64_t x0 = left; x0 < right; x0 += kBlock) {
            // The last block takes what remains of the row: 70000 pixels give blocks of 65536 and
            // 4464.
            const int64_t x1 = right - x0 > kBlock ? x0 + kBlock : right;
            const unsigned char* p = row + x0;
            const int n = static_cast<int>(x1 - x0);
            uint32_t s = 0, q = 0;
            int i = 0;
#if defined(__SSE2__)
            // Sixteen at a time: byte sums by SAD, squares by pairwise
            // multiply-add of the 16-bit values (a lane gains at most
            // 260100 per step, 4096 steps per block).
            const __m128i zero = _mm_setzero_si128();
            __m128i sums = zero, squares = zero;
            for (; i + 16 <= n; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
                const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
                squares = _mm_add_epi32(squares, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
            }
            alignas(16) uint32_t lanes[4];
            alignas(16) uint64_t halves[2];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), squares);
            _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums);
            s = static_cast<uint32_t>(halves[0] + halves[1]);
            // Adding the lanes cannot wrap: together they hold the squares of one block, at most
            // 4261478400.
            q = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
            // Takes the pixels the vector loop left, the last 4 for n = 20, or the whole block
            // without SSE2.
            for (; i < n; ++i) {
                const uint32_t v = p[i];
                s += v;
                q += v * v;
            }
            out.sum += s;
            out.squares += q;
        }
    }
    return out;
}

FrameSums SumFrameRectPlain(const unsigned char* frame, int64_t stride, int64_t left, int64_t top, int64_t right,
                            int64_t bottom) {
    FrameSums out;
    if (!frame) return out;
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x) {
            const uint64_t v = frame[y * stride + x];
            out.sum += v;
            out.squares += v * v;
        }
    return out;
}

}  // namespace libPelvarodinex
