#include "image/components/SquareSums.h"

#include <math.h>

#include <algorithm>

namespace libPelvarodinex {

float AddSquaresPlain(const unsigned char* p, int n, float s) {
    for (int i = 0; i < n; ++i) s += static_cast<float>(p[i] * p[i]);
    return s;
}

// Why a block may be added at once. A float s of [2^k, 2^(k+1)), k >= 24,
// is a multiple of u = 2^(k-23); adding an integer w gives the multiple of
// u nearest s + w as long as that stays below 2^(k+1), and only a tie
// (w mod u = u / 2) depends on s (it goes to the even multiple). A square
// has an even number of factors 2 (or is 0) and is below 2^16, so ties are
// impossible when k - 23 is even or above 15: each step then adds its
// square rounded to u, whatever s is. Below 2^24 every sum is exact.
namespace {

constexpr int kBlock = 64;  // 64 squares sum below 2^31

// Fixed-length loops: the compiler vectorises them.
int32_t BlockSquares(const unsigned char* q) {
    int32_t w = 0;
    for (int j = 0; j < kBlock; ++j) w += q[j] * q[j];
    return w;
}

int32_t BlockRoundedSquares(const unsigned char* q, int e) {
    const int32_t half = int32_t(1) << (e - 1);
    int32_t r = 0;
    for (int j = 0; j < kBlock; ++j) r += (q[j] * q[j] + half) >> e;
    return r;
}

// One full block added at once; false when its steps might round
// differently (a tie, or the sum leaving its binade).
bool AddBlock(const unsigned char* q, float& s) {
    if (!(s < 4.0e18f)) return false;  // beyond any picture; the integers below stay in range
    const int64_t base = static_cast<int64_t>(s);
    if (s < 16777216.0f) {
        const int64_t end = base + BlockSquares(q);
        if (end > (int64_t(1) << 24)) return false;
        s = static_cast<float>(end);
        return true;
    }
    const int k = ilogbf(s), e = k - 23;
    if (e % 2 == 1 && e <= 15) return false;
    // From 2^17 on every square rounds to nothing.
    const int64_t u = int64_t(1) << e, end = base + (e < 17 ? BlockRoundedSquares(q, e) : 0) * u;
    if (end > (int64_t(1) << (k + 1)) - u) return false;
    s = static_cast<float>(end);
    return true;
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
    // The blocks take whole non-negative sums only.
    if (!(s >= 0.0f) || s != floorf(s)) return AddSquaresPlain(p, n, s);
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        if (!AddBlock(p + i, s)) s = AddSquaresPlain(p + i, kBlock, s);
    return AddSquaresPlain(p + i, n - i, s);
}

}  // namespace libPelvarodinex
