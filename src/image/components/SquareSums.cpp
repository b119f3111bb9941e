#include "image/components/SquareSums.h"

#include <math.h>
#include <string.h>

#include "image/geometry/GeomSimd.h"

namespace libPelvarodinex {

float AddSquaresPlain(const unsigned char* p, int n, float s) {
    for (int i = 0; i < n; ++i) s += static_cast<float>(p[i] * p[i]);
    return s;
}

// Why a block may be added at once. A float s of [2^k, 2^(k+1)), k >= 24,
// is a multiple of u = 2^(k-23); adding an integer w gives the multiple of
// u nearest s + w as long as that stays below 2^(k+1), and only a tie
// (w mod u = u / 2) depends on s: it goes to the even multiple. A square
// has an even number of factors 2 (or is 0) and is below 2^16, so ties are
// impossible when k - 23 is even or above 15. Where they are possible, the
// sum is an even multiple of u after each tie, so the parity before a tie
// follows from the rounded-down steps since the one before. Below 2^24
// every sum is exact.
namespace {

constexpr int kBlock = 64;  // 64 squares sum below 2^31
constexpr int64_t kExact = int64_t(1) << 24;

// What a block needs in its binade: the plain squares (exact sums), the
// squares rounded half up to multiples of u = 2^e, those and the ties, or
// nothing (from 2^17 on every square rounds to nothing).
enum Mode { kSquares, kRounded, kTies, kNone };

// A block's sums: the squares, or the steps rounded half up in units of u;
// with kTies, which squares tie and which rounded steps are odd (bit j for
// square j).
struct BlockSteps {
    int32_t squares = 0;
    int32_t rounded = 0;
    uint64_t ties = 0;
    uint64_t odd = 0;
};

// Where a block of the sum `sum` (>= 2^24) stands: its binade's k and e.
inline Mode ModeOf(int64_t sum, int& k, int& e) {
    if (sum < kExact) return kSquares;
    k = 63 - __builtin_clzll(static_cast<uint64_t>(sum));
    e = k - 23;
    if (e > 16) return kNone;
    return e % 2 == 1 && e <= 15 ? kTies : kRounded;
}

// The block's steps in units of u when ties go to the even multiple;
// `oddStart`: the sum before the block is an odd multiple of u. A tie goes
// up one when the sum before its rounding is odd; after any tie the sum is
// even, so that parity is the one of the rounded-down steps since the tie
// before (and of the start, for the first).
inline int64_t TiedSteps(const BlockSteps& b, bool oddStart) {
    uint64_t ties = b.ties;
    const uint64_t downOdd = b.odd ^ ties;  // ties rounded down
    int64_t steps = b.rounded;
    uint64_t done = 0, start = oddStart ? 1 : 0;
    while (ties) {
        const uint64_t upTo = ~uint64_t(0) >> (63 - __builtin_ctzll(ties));
        steps += static_cast<int64_t>((static_cast<uint64_t>(__builtin_parityll(downOdd & upTo & ~done)) ^ start)) - 1;
        done = upTo;
        start = 0;
        ties &= ties - 1;
    }
    return steps;
}

// The sum after the block, or -1 when it might have left its binade.
inline int64_t BlockEnd(int64_t sum, Mode mode, int k, int e, const BlockSteps& b) {
    if (mode == kSquares) {
        const int64_t end = sum + b.squares;
        return end > kExact ? -1 : end;
    }
    const int64_t u = int64_t(1) << e;
    const int64_t steps = mode == kNone ? 0 : mode == kTies ? TiedSteps(b, ((sum >> e) & 1) != 0) : b.rounded;
    const int64_t end = sum + steps * u;
    return end > (int64_t(1) << (k + 1)) - u ? -1 : end;
}

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// 64 flags of 0 or 1 as the bits of one word, flag j in bit j.
uint64_t PackFlags(const unsigned char* f) {
    uint64_t bits = 0;
    for (int i = 0; i < kBlock / 8; ++i) {
        uint64_t x;
        memcpy(&x, f + 8 * i, 8);
        if (!kLittleEndian) x = __builtin_bswap64(x);
        bits |= ((x * 0x0102040810204080ull) >> 56) << (8 * i);
    }
    return bits;
}

// The plain form of a block, one square at a time.
template <Mode kMode>
void BlockBase(const unsigned char* q, int e, BlockSteps& b, int64_t& bytes) {
    if (kMode == kSquares || kMode == kNone) e = 16;
    const int32_t half = int32_t(1) << (e - 1), below = (int32_t(1) << e) - 1;
    unsigned char tie[kBlock], odd[kBlock];
    int32_t squares = 0, rounded = 0, values = 0;
    for (int j = 0; j < kBlock; ++j) {
        const int32_t w = q[j] * q[j], step = (w >> e) + ((w >> (e - 1)) & 1);
        values += q[j];
        squares += w;
        rounded += step;
        tie[j] = static_cast<unsigned char>((w & below) == half);
        odd[j] = static_cast<unsigned char>(step & 1);
    }
    bytes += values;
    b.squares = squares;
    b.rounded = rounded;
    if (kMode == kTies) {
        b.ties = PackFlags(tie);
        b.odd = PackFlags(odd);
    }
}

struct PlainBlocks {
    template <Mode kMode>
    static void Block(const unsigned char* q, int e, BlockSteps& b, int64_t& values) {
        BlockBase<kMode>(q, e, b, values);
    }
};

// The blocks of one binade: each block's vector work depends only on the
// binade, so consecutive blocks overlap; only the sums form a chain.
// Stops after the block that reaches the next binade, or before one that
// might cross it (`crossing`). Returns the blocks done.
template <class Kernel, Mode kMode>
inline __attribute__((always_inline)) int RunBlocks(const unsigned char* p, int blocks, int k, int e, int64_t& sum,
                                                    int64_t& values, bool& crossing) {
    const int64_t next = kMode == kSquares ? kExact : int64_t(1) << (k + 1);
    for (int i = 0; i < blocks; ++i) {
        const int64_t before = values;
        BlockSteps b;
        Kernel::template Block<kMode>(p + i * kBlock, e, b, values);
        const int64_t end = BlockEnd(sum, kMode, k, e, b);
        if (end < 0) {
            values = before;
            crossing = true;
            return i;
        }
        sum = end;
        if (end >= next) return i + 1;
    }
    return blocks;
}

// The whole blocks of p added to the whole float `sum`. Returns the blocks
// done: all of them, or fewer before a block that might cross a binade.
template <class Kernel>
inline __attribute__((always_inline)) int AddBlocks(const unsigned char* p, int blocks, int64_t& sum,
                                                    int64_t& values) {
    int i = 0;
    bool crossing = false;
    while (i < blocks && !crossing) {
        int k = 0, e = 0;
        const unsigned char* q = p + i * kBlock;
        switch (ModeOf(sum, k, e)) {
            case kSquares: i += RunBlocks<Kernel, kSquares>(q, blocks - i, k, e, sum, values, crossing); break;
            case kRounded: i += RunBlocks<Kernel, kRounded>(q, blocks - i, k, e, sum, values, crossing); break;
            case kTies: i += RunBlocks<Kernel, kTies>(q, blocks - i, k, e, sum, values, crossing); break;
            default: i += RunBlocks<Kernel, kNone>(q, blocks - i, k, e, sum, values, crossing); break;
        }
    }
    return i;
}

int BlocksBase(const unsigned char* p, int blocks, int64_t& sum, int64_t& values) {
    return AddBlocks<PlainBlocks>(p, blocks, sum, values);
}

#if defined(PX_GEOM_AVX2)

// AVX2 with the population count every such processor has.
#define PX_SQUARES_AVX2_FN __attribute__((target("avx2,popcnt")))

bool HasAvx2Popcnt() {
    static const bool has = pxgeom::HasAvx2() && __builtin_cpu_supports("popcnt");
    return has;
}

// All ones where the rounded step of square w is odd: bit e of w differs
// from bit e - 1 (`up` shifts bit e to the top).
PX_SQUARES_AVX2_FN inline __m256i OddStepsAvx2(__m256i w, __m128i up) {
    return _mm256_srai_epi16(_mm256_sll_epi16(_mm256_xor_si256(w, _mm256_slli_epi16(w, 1)), up), 15);
}

// The same with sixteen squares per step.
template <Mode kMode>
PX_SQUARES_AVX2_FN inline void BlockAvx2(const unsigned char* q, int e, BlockSteps& b, int64_t& values) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1);
    // (w + u/2) >> e within 16 bits: for e >= 2 bit 0 of w cannot change
    // it, so it is ((w >> 1) + u/4) >> (e - 1).
    const __m128i pre = _mm_cvtsi32_si128(e >= 2 ? 1 : 0), post = _mm_cvtsi32_si128(e >= 2 ? e - 1 : 1);
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(e >= 2 ? 1 << (e - 2) : 1));
    const __m256i tieMask = _mm256_set1_epi8(static_cast<char>((1 << ((e + 1) / 2)) - 1));
    const __m256i tieValue = _mm256_set1_epi8(static_cast<char>(1 << ((e - 1) / 2)));
    {
        const __m256i bytes =
            _mm256_add_epi64(_mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), zero),
                             _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32)), zero));
        const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        values += _mm_cvtsi128_si64(pair) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(pair, pair));
    }
    if (kMode == kNone) return;
    __m256i sums = zero;
    uint64_t tieBits = 0, oddBits = 0;
    for (int c = 0; c < kBlock / 16; ++c) {
        const __m256i x = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * c)));
        if (kMode == kSquares) {
            sums = _mm256_add_epi32(sums, _mm256_madd_epi16(x, x));
            continue;
        }
        const __m256i w = _mm256_mullo_epi16(x, x);
        const __m256i st = _mm256_srl_epi16(_mm256_add_epi16(_mm256_srl_epi16(w, pre), bias), post);
        sums = _mm256_add_epi32(sums, _mm256_madd_epi16(st, one));
    }
    if (kMode == kTies) {
        for (int c = 0; c < kBlock / 32; ++c) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32 * c));
            tieBits |= static_cast<uint64_t>(static_cast<uint32_t>(
                           _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, tieMask), tieValue))))
                       << (32 * c);
        }
        // The parities only matter around a tie. Packing works per half:
        // the quarters are put back in order.
        if (tieBits) {
            const __m128i up = _mm_cvtsi32_si128(15 - e);
            for (int c = 0; c < kBlock / 32; ++c) {
                const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32 * c)));
                const __m256i d =
                    _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32 * c + 16)));
                const __m256i wa = _mm256_mullo_epi16(a, a), wd = _mm256_mullo_epi16(d, d);
                const __m256i oa = OddStepsAvx2(wa, up), od = OddStepsAvx2(wd, up);
                oddBits |= static_cast<uint64_t>(static_cast<uint32_t>(
                               _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(oa, od), 0xD8))))
                           << (32 * c);
            }
        }
    }
    const __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), s4);
    (kMode == kSquares ? b.squares : b.rounded) = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    b.ties = tieBits;
    b.odd = oddBits;
}

struct Avx2Blocks {
    template <Mode kMode>
    PX_SQUARES_AVX2_FN static void Block(const unsigned char* q, int e, BlockSteps& b, int64_t& values) {
        BlockAvx2<kMode>(q, kMode == kSquares ? 1 : kMode == kNone ? 16 : e, b, values);
    }
};

PX_SQUARES_AVX2_FN int BlocksAvx2(const unsigned char* p, int blocks, int64_t& sum, int64_t& values) {
    return AddBlocks<Avx2Blocks>(p, blocks, sum, values);
}

#endif

// Blocks added as integers while the float sum is a whole number below any
// picture's (the integers then stay in range); a block that might cross a
// binade, and the tail, one by one.
float AddSquaresCounted(const unsigned char* p, int n, float s, int64_t& values) {
    values = 0;
    int i = 0;
    if (s >= 0.0f && s == floorf(s)) {
        int64_t sum = static_cast<int64_t>(s < 4.0e18f ? s : 0.0f);
        while (s < 4.0e18f && i + kBlock <= n) {
            const int blocks = (n - i) / kBlock;
#if defined(PX_GEOM_AVX2)
            const int done = HasAvx2Popcnt() ? BlocksAvx2(p + i, blocks, sum, values)
                                               : BlocksBase(p + i, blocks, sum, values);
#else
            const int done = BlocksBase(p + i, blocks, sum, values);
#endif
            i += done * kBlock;
            s = static_cast<float>(sum);
            if (done == blocks) break;
            s = AddSquaresPlain(p + i, kBlock, s);
            for (int j = 0; j < kBlock; ++j) values += p[i + j];
            i += kBlock;
            if (s < 4.0e18f) sum = static_cast<int64_t>(s);
        }
    }
    for (int j = i; j < n; ++j) values += p[j];
    return AddSquaresPlain(p + i, n - i, s);
}

}  // namespace

int64_t SumValues(const unsigned char* p, int n) {
    int64_t sum = 0;
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        int32_t block = 0;
        for (int j = 0; j < kBlock; ++j) block += p[i + j];
        sum += block;
    }
    for (; i < n; ++i) sum += p[i];
    return sum;
}

float AddSquares(const unsigned char* p, int n, float s) {
    int64_t values;
    return AddSquaresCounted(p, n, s, values);
}

float AddSquaresAndSum(const unsigned char* p, int n, float s, int64_t& sum) {
    int64_t values;
    const float r = AddSquaresCounted(p, n, s, values);
    sum += values;
    return r;
}

}  // namespace libPelvarodinex
