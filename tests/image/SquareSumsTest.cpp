// The blocked sum of squares against the one-by-one float sum, bit for
// bit, over value mixes that make every binade's steps tie or not.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/components/ImageTool.h"
#include "image/components/SquareSums.h"
#include "support/TestSupport.h"

namespace {

using libPelvarodinex::AddSquares;
using libPelvarodinex::AddSquaresPlain;

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(SquareSums, BlockedSumIsTheOneByOneFloat) {
    std::mt19937 rng(31);
    // Pickers: any value; odd values and multiples of 2^j that tie in the
    // odd binades; the largest squares; dark values; a constant.
    const std::vector<std::vector<int>> pools = {
        {},  // uniform 0..255
        {1, 3, 255, 253}, {16, 48, 80, 240}, {32, 96, 160, 224}, {64, 192}, {128}, {255}, {0, 1, 2, 3}, {200},
    };
    // From 0, 400,000 squares climb through the binades up to 2^33; the
    // larger starts reach the rest.
    const int lengths[] = {1, 63, 64, 65, 1000, 70000, 400000};
    const float starts[] = {0.0f,        0.5f,          -3.0f,   16777200.0f, 16777216.0f,
                            33554428.0f, 1073741824.0f, 3.0e11f, 3.9e18f,     5.0e18f};
    for (size_t pool = 0; pool < pools.size(); ++pool)
        for (int n : lengths)
            for (float start : starts) {
                if (n > 70000 && start != 0.0f) continue;
                std::vector<unsigned char> v(static_cast<size_t>(n));
                for (unsigned char& x : v) {
                    const std::vector<int>& p = pools[pool];
                    x = static_cast<unsigned char>(p.empty() ? rng() % 256 : p[rng() % p.size()]);
                }
                const float plain = AddSquaresPlain(v.data(), n, start), fast = AddSquares(v.data(), n, start);
                ASSERT_EQ(Bits(plain), Bits(fast)) << "pool " << pool << " n " << n << " start " << start;
                int64_t sum = 5;
                ASSERT_EQ(Bits(libPelvarodinex::AddSquaresAndSum(v.data(), n, start, sum)), Bits(plain));
                ASSERT_EQ(sum, 5 + libPelvarodinex::SumValues(v.data(), n));
            }
}

// Through the statistics: a 960 x 1080 strip whose squares pass 2^34.
TEST(SquareSums, StripDeviationKeepsTheRoundedSum) {
    const int W = 960, H = 1080;
    std::vector<unsigned char> pixels(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    float mean = 0, deviation = 0;
    libPelvarodinex::CImageTool().HistogramAnalysisEx(pixels.data(), 0, 0, W, H, W, &mean, &deviation);
    int64_t sum = 0;
    float squares = 0;
    for (unsigned char p : pixels) sum += p, squares += static_cast<float>(p * p);
    const float n = static_cast<float>(W * H), m = static_cast<float>(sum) / n;
    EXPECT_EQ(Bits(mean), Bits(m));
    EXPECT_EQ(Bits(deviation), Bits(sqrtf(fabsf(squares / n - m * m))));
}

}  // namespace
