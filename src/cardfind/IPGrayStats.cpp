/*
 * Adds the sum and the sum of squares of a run of bytes to running totals, from which a caller can
 * derive mean and variance. With PX_GEOM_AVX2 defined, AddGraySums picks the widest version the
 * processor supports, and each version hands its leftover bytes to the next narrower one, ending
 * in the plain loop. The totals are added to and not reset, so they must be initialised before the
 * first run.
 */
#include "cardfind/IPGrayStats.h"

#include "image/geometry/GeomSimd.h"

namespace pxgray {

void AddGraySumsPlain(const unsigned char* p, int n, GraySums& sums) {
    uint64_t sum = 0, squares = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = p[i];
        sum += v;
        squares += v * v;
    }
    sums.sum += sum;
    sums.squares += squares;
}

#if defined(PX_GEOM_AVX2)

namespace {

// Each 32-bit lane of the square accumulators takes at most four squares
// (4 x 65025) per vector step; 2^14 steps stay below 2^32, then the lanes
// are moved into the 64-bit totals.
constexpr int kStepsPerFlush = 1 << 14;

inline uint64_t Lanes64(__m128i v) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(v)) + static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

// Unsigned 32-bit lanes added as 64-bit values.
inline uint64_t Lanes32(__m128i v) {
    // Interleaving with zero widens without a sign, which matters because a full lane can exceed
    // 2^31.
    const __m128i zero = _mm_setzero_si128();
    return Lanes64(_mm_add_epi64(_mm_unpacklo_epi32(v, zero), _mm_unpackhi_epi32(v, zero)));
}

PX_GEOM_AVX2_FN inline uint64_t Lanes64x4(__m256i v) {
    return Lanes64(_mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

PX_GEOM_AVX2_FN inline uint64_t Lanes32x8(__m256i v) {
    const __m256i zero = _mm256_setzero_si256();
    // The 256-bit unpack works within each half and mixes the lane order, which a sum does not
    // notice.
    return Lanes64x4(_mm256_add_epi64(_mm256_unpacklo_epi32(v, zero), _mm256_unpackhi_epi32(v, zero)));
}

}  // namespace

void AddGraySumsSse2(const unsigned char* p, int n, GraySums& sums) {
    const __m128i zero = _mm_setzero_si128();
    const int vectors = n / 16;
    int i = 0;
    for (int done = 0; done < vectors;) {
        // At the limit a lane holds at most 4 x 65025 x 16384 = 4261478400, just under 2^32.
        const int steps = vectors - done < kStepsPerFlush ? vectors - done : kStepsPerFlush;
        __m128i sum = zero, sq = zero;
        for (int k = 0; k < steps; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // Differences from zero are the bytes themselves, summed in eights into 64-bit lanes,
            // so this total needs no early flush.
            sum = _mm_add_epi64(sum, _mm_sad_epu8(v, zero));
            const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
            // Each madd adds two neighbouring squares, and low and high halves together make four
            // per lane.
            sq = _mm_add_epi32(sq, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
        }
        sums.sum += Lanes64(sum);
        sums.squares += Lanes32(sq);
        done += steps;
    }
    AddGraySumsPlain(p + i, n - i, sums);
}

PX_GEOM_AVX2_FN void AddGraySumsAvx2(const unsigned char* p, int n, GraySums& sums) {
    const __m256i zero = _mm256_setzero_si256();
    const int vectors = n / 32;
    int i = 0;
    for (int done = 0; done < vectors;) {
        const int steps = vectors - done < kStepsPerFlush ? vectors - done : kStepsPerFlush;
        __m256i sum = zero, sq = zero;
        for (int k = 0; k < steps; ++k, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            sum = _mm256_add_epi64(sum, _mm256_sad_epu8(v, zero));
            const __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
            sq = _mm256_add_epi32(sq, _mm256_add_epi32(_mm256_madd_epi16(lo, lo), _mm256_madd_epi16(hi, hi)));
        }
        sums.sum += Lanes64x4(sum);
        sums.squares += Lanes32x8(sq);
        done += steps;
    }
    // For 120 bytes, 96 are done here, 16 by the SSE2 loop and 8 by the plain one.
    AddGraySumsSse2(p + i, n - i, sums);
}

void AddGraySums(const unsigned char* p, int n, GraySums& sums) {
    // Checked at run time, since AVX2 instructions fault on a processor without them.
    if (pxgeom::HasAvx2())
        AddGraySumsAvx2(p, n, sums);
    else
        AddGraySumsSse2(p, n, sums);
}

#else

void AddGraySums(const unsigned char* p, int n, GraySums& sums) { AddGraySumsPlain(p, n, sums); }

#endif

}  // namespace pxgray
