#include <gtest/gtest.h>

#include <vector>

#include "cardfind/EvaluateBinary.h"
#include "support/Paint.h"

namespace {

TEST(BinaryCompare, OverlapAndMatching) {
    struct Case {
        tagRECT a, b;
        bool overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true},  // corners touch: ends included
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
        {{5, 5, 6, 6}, {0, 0, 20, 20}, true},
        {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CEvaluateBinary::IsOverlabRegion(c.a, c.b), c.overlap);
        EXPECT_EQ(CEvaluateBinary::IsOverlabRegion(c.b, c.a), c.overlap);
    }
    const std::vector<tagRECT> a = {{0, 0, 10, 10}, {50, 0, 60, 10}, {100, 0, 104, 4}};
    const std::vector<tagRECT> b = {{5, 5, 15, 15}, {8, 0, 12, 4}, {200, 0, 210, 10}, {98, 0, 110, 12}};
    std::vector<tagRECT> outA, outB;
    CEvaluateBinary::CalSameComponents(a, b, outA, outB);
    ASSERT_EQ(outA.size(), 2u);
    EXPECT_EQ(outA[1].left, 100);
    EXPECT_EQ(outB.size(), 3u);  // each once
    std::vector<tagRECT> larger;
    CEvaluateBinary::CalSameComponents(a, b, larger);
    ASSERT_EQ(larger.size(), 2u);
    EXPECT_EQ(larger[0].left, 0);   // equal areas: a's own
    EXPECT_EQ(larger[1].left, 98);  // b's larger box
}

TEST(BinaryCompare, MeasuresByHand) {
    // Gray ramp 10 x per column; a black 4 x 4 square at (2, 2).
    CRawImage gray = pxtest::GrayImage(8, 8, [](int x, int) { return static_cast<uint8_t>(10 * x); });
    CRawImage bin = pxtest::BinaryImage(8, 8, [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6; });
    // Inner pixels of (2,2)-(6,6): x, y in 3..4; |dh| = 20, |dv| = 0: 10.
    EXPECT_EQ(CEvaluateBinary::CalRegionGradient(gray, bin, tagRECT{2, 2, 6, 6}), 1000);
    EXPECT_EQ(CEvaluateBinary::CalRegionGradient(gray, bin, tagRECT{6, 0, 8, 8}), 0);  // no black pixel
    EXPECT_EQ(CEvaluateBinary::CalRegionGradient(gray, bin, tagRECT{-50, -50, 500, 500}), 1000);
    EXPECT_EQ(CEvaluateBinary::CalGradient(gray, bin, {{2, 2, 6, 6}, {2, 2, 6, 6}}), 2000);

    double in = 0, out = 0, between = 0;
    // Columns 2..5 black (20..50, mean 35, variance 125), 0, 1, 6, 7 white
    // (mean 35 too): no between-class variance.
    EXPECT_EQ(CEvaluateBinary::CalOneRegionUnformity(gray, bin, tagRECT{0, 2, 8, 6}, in, out, between), 1);
    EXPECT_DOUBLE_EQ(in, 125.0);
    EXPECT_DOUBLE_EQ(out, (0 + 100 + 3600 + 4900) / 4.0 - 35.0 * 35.0);
    EXPECT_DOUBLE_EQ(between, 0.0);
    EXPECT_EQ(CEvaluateBinary::CalOneRegionUnformity(gray, bin, tagRECT{3, 3, 3, 9}, in, out, between), 0);
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalOneRegionUnformity(gray, tagRECT{0, 0, 2, 1}, 5.0), 25.0 + 25.0);
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalInUniformity(gray, bin, {}), -1.0);
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalInUniformity(gray, bin, {{0, 2, 8, 6}, {2, 2, 3, 6}}), 125.0 / 2);

    int64_t sum = 0, mean = 0;
    EXPECT_EQ(CEvaluateBinary::CalOneRegionAver(gray, tagRECT{0, 0, 3, 1}, sum, mean), 1);
    EXPECT_EQ(sum, 30);
    EXPECT_EQ(mean, 10000);
    std::vector<int64_t> means;
    CEvaluateBinary::CalRegionAver(gray, {{0, 0, 3, 1}, {7, 0, 8, 8}, {9, 9, 9, 9}}, means);
    EXPECT_EQ(means, (std::vector<int64_t>{10000, 70000, 0}));

    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalOnePairContrast(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalOnePairContrast(30, 10), 0.5);
    const double values[] = {30, 10, 10};
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalContrast(values, 3), (0.5 + 0.5 + 0.0) / 3);
    EXPECT_DOUBLE_EQ(CEvaluateBinary::CalContrast(values, 0), 0.0);
}

TEST(BinaryCompare, TwoMethods) {
    // Dark boxes on a light page: both methods find them, and the strength
    // of the matched boxes decides.
    CRawImage page = pxtest::GrayImage(300, 100, 230);
    for (int i = 0; i < 10; ++i) pxtest::FillGray(page, 10 + 25 * i, 30, 22 + 25 * i, 50, 20);
    const int chosen = CEvaluateBinary().Evaluelate(page, 6, 3);
    EXPECT_TRUE(chosen == 6 || chosen == 3);
    // A blank page: no components either way, so the second.
    CRawImage blank = pxtest::GrayImage(100, 100, 255);
    EXPECT_EQ(CEvaluateBinary().Evaluelate(blank, 6, 3), 3);
    // A method outside 0..11 gives no binary image: the other one wins.
    EXPECT_EQ(CEvaluateBinary().Evaluelate(page, 6, 40), 6);
    EXPECT_EQ(CEvaluateBinary().Evaluelate(page, 40, 6), 6);
    CRawImage empty;
    EXPECT_EQ(CEvaluateBinary().Evaluelate(empty, 6, 3), -1);
}

}  // namespace
