#include <gtest/gtest.h>

#include <vector>

#include "kernel/GrayFeature.h"

namespace {

// A crop of h rows by w columns whose pixel (r, c) is fn(r, c).
struct Crop {
    int h, w;
    std::vector<uint8_t> pix;
    std::vector<const unsigned char*> rows;
    template <typename Fn>
    Crop(int rows_, int cols, Fn fn) : h(rows_), w(cols), pix(static_cast<size_t>(rows_) * cols) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) pix[r * w + c] = static_cast<uint8_t>(fn(r, c));
        for (int r = 0; r < h; ++r) rows.push_back(&pix[r * w]);
    }
    int at(int r, int c) const { return pix[r * w + c]; }
};

TEST(GrayFeature, SizeRulesPickTheScaledSize) {
    struct Case {
        int h, w, N, outH, outW;
    } cases[] = {
        {20, 10, 39, 39, 19},    // M < N: factor 2 upwards
        {60, 40, 39, 59, 39},    // factor 1: last row and column dropped
        {117, 117, 39, 38, 38},  // factor 3
        {39, 39, 39, 38, 38},    // M = N counts as downwards
        {30, 12, 39, 59, 23},    // r = 1300: k = 2
        {31, 12, 39, 31, 12},    // r = 1258: k = 1, a copy
        {1, 1, 39, 1, 1},
        {117, 2, 39, 38, 1},     // at least one column
        {36, 20, 18, 17, 9},
    };
    for (const Case& c : cases) {
        Crop crop(c.h, c.w, [](int r, int col) { return (r * 7 + col * 3) & 0xFF; });
        GrayImage out;
        GrayEngineScaleCrop(crop.rows.data(), 0, 0, c.h, c.w, c.N, &out);
        EXPECT_EQ(out.h, c.outH) << c.h << "x" << c.w;
        EXPECT_EQ(out.w, c.outW) << c.h << "x" << c.w;
    }
}

TEST(GrayFeature, UpscalingFillsLinearlyAndTruncates) {
    // 20 x 10 with k = 2: a column 0, 99, 0, ... and a row 10, 20, ...
    Crop crop(20, 10, [](int r, int c) { return c == 0 ? (r % 2 ? 99 : 0) : 10 * c + r; });
    GrayImage out;
    GrayEngineScaleCrop(crop.rows.data(), 0, 0, 20, 10, 39, &out);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 10; ++c) ASSERT_EQ(out.at(2 * r, 2 * c), crop.at(r, c));
    EXPECT_EQ(out.at(1, 0), 49);   // (2 * 0 + 99) / 2
    EXPECT_EQ(out.at(3, 0), 49);   // (2 * 99 - 99) / 2
    EXPECT_EQ(out.at(0, 1), 5);    // between 0 and 10
    EXPECT_EQ(out.at(1, 1), (2 * 49 + (out.at(1, 2) - 49)) / 2);  // rows filled after columns
    EXPECT_EQ(out.at(38, 18), crop.at(19, 9));
}

TEST(GrayFeature, DownscalingAveragesBlocksInside) {
    Crop crop(117, 117, [](int r, int c) { return (r * 5 + c * 11) % 251; });
    GrayImage out;
    GrayEngineScaleCrop(crop.rows.data(), 0, 0, 117, 117, 39, &out);
    auto block = [&](int s, int c) {
        int sum = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) sum += crop.at(s + y, c + x);
        return sum / 9;
    };
    EXPECT_EQ(out.at(0, 0), block(0, 0));
    EXPECT_EQ(out.at(37, 37), block(111, 111));
    EXPECT_EQ(out.at(37, 5), block(111, 15));

    // Factor 1 copies; a thin crop takes the single top-left pixel of blocks
    // that reach its edge.
    Crop big(60, 40, [](int r, int c) { return (r * 13 + c) & 0xFF; });
    GrayEngineScaleCrop(big.rows.data(), 0, 0, 60, 40, 39, &out);
    EXPECT_EQ(out.at(58, 38), big.at(58, 38));
    Crop thin(117, 2, [](int r, int c) { return r + 100 * c; });
    GrayEngineScaleCrop(thin.rows.data(), 0, 0, 117, 2, 39, &out);
    EXPECT_EQ(out.at(10, 0), thin.at(30, 0));
}

TEST(GrayFeature, StretchKeepsTwoPercentTails) {
    // After inversion: 3 pixels at 10, 94 at 50, 3 at 90; a = 2.
    GrayImage img;
    img.Reset(10, 10);
    for (int i = 0; i < 100; ++i) img.at(i / 10, i % 10) = static_cast<uint8_t>(255 - (i < 3 ? 10 : i < 97 ? 50 : 90));
    GrayEngineInvertStretch(&img);
    EXPECT_EQ(img.at(0, 0), 0);
    EXPECT_EQ(img.at(5, 5), 40 * 255 / 80);
    EXPECT_EQ(img.at(9, 9), 255);

    GrayImage flat;
    flat.Reset(4, 6);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) flat.at(r, c) = 77;
    GrayEngineInvertStretch(&flat);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(flat.at(r, c), 0);
}

TEST(GrayFeature, AspectTableByIntegerCubeRoots) {
    const int* T = GrayAspectTable();
    const int expected[][2] = {{0, 100}, {1, 103}, {2, 106}, {3, 109}, {4, 111}, {20, 144}, {97, 220}, {98, 221}, {99, 221}};
    for (const auto& e : expected) EXPECT_EQ(T[e[0]], e[1]) << "k = " << e[0];
}

TEST(GrayFeature, NormalisationAreaFollowsTheAspect) {
    struct Case {
        int h, w;
        GrayArea area;
    } cases[] = {
        {20, 20, {0, 38, 0, 39}},  // square: P = 100
        {13, 39, {0, 39, 6, 32}},  // three times as wide: P = T[20] = 144
        {39, 13, {6, 32, 0, 39}},
    };
    for (const Case& c : cases) {
        GrayImage img;
        img.Reset(c.h, c.w);
        for (int r = 0; r < c.h; ++r)
            for (int col = 0; col < c.w; ++col) img.at(r, col) = static_cast<uint8_t>((r * col) % 200);
        std::vector<uint8_t> norm(39 * 39);
        GrayArea a;
        GrayEngineNormalize(img, 39, norm.data(), &a);
        EXPECT_EQ(a.x0, c.area.x0);
        EXPECT_EQ(a.x1, c.area.x1);
        EXPECT_EQ(a.y0, c.area.y0);
        EXPECT_EQ(a.y1, c.area.y1);
        for (int y = 0; y < 39; ++y) {
            for (int x = 0; x < 39; ++x) {
                const bool outside = y < a.y0 || y >= a.y1 || x < a.x0 || x >= a.x1;
                ASSERT_TRUE(!outside || norm[y * 39 + x] == 0) << y << "," << x;
            }
        }
    }
}

TEST(GrayFeature, NormalisationResamplesAroundTheCentroid) {
    // A single bright pixel: the centroid sits on it, and the output centre
    // maps exactly to it.
    GrayImage img;
    img.Reset(30, 30);
    img.at(10, 20) = 255;
    std::vector<uint8_t> norm(39 * 39);
    GrayArea a;
    GrayEngineNormalize(img, 39, norm.data(), &a);
    EXPECT_EQ(norm[19 * 39 + 19], 255);
    EXPECT_EQ(norm[0], 0);
}

TEST(GrayFeature, GradientSplitFollowsTheOctants) {
    struct Case {
        int X, Y, axis, axisValue, diag, diagValue;
    } cases[] = {
        {5, 2, 0, 3, 1, 2},     {3, 3, 0, 0, 1, 3},    {2, 5, 2, 3, 1, 2},   {0, 0, 0, 0, 1, 0},
        {-2, 5, 2, 3, 3, 2},    {-5, 5, 4, 0, 3, 5},   {-5, 2, 4, 3, 3, 2},  {-5, -2, 4, 3, 5, 2},
        {-3, -3, 4, 0, 5, 3},   {-2, -5, 6, 3, 5, 2},  {2, -5, 6, 3, 7, 2},  {3, -3, 0, 0, 7, 3},
        {5, -2, 0, 3, 7, 2},    {0, -4, 6, 4, 7, 0},   {-4, 0, 4, 4, 3, 0},  {0, 4, 2, 4, 1, 0},
    };
    for (const Case& c : cases) {
        int axis, axisValue, diag, diagValue;
        GraySplitGradient(c.X, c.Y, &axis, &axisValue, &diag, &diagValue);
        EXPECT_EQ(axis, c.axis) << c.X << "," << c.Y;
        EXPECT_EQ(axisValue, c.axisValue) << c.X << "," << c.Y;
        EXPECT_EQ(diag, c.diag) << c.X << "," << c.Y;
        EXPECT_EQ(diagValue, c.diagValue) << c.X << "," << c.Y;
    }
}

TEST(GrayFeature, UniformCropGivesZeroFeatures) {
    for (int engine : {513, 514}) {
        int N, G, B;
        ASSERT_TRUE(GrayFeatureGeometry(engine, &N, &G, &B));
        Crop crop(33, 21, [](int, int) { return 180; });
        std::vector<int16_t> f(8 * B * B, -1);
        ASSERT_EQ(GrayEngineExtractFeature(crop.rows.data(), 0, 33, 0, 21, 21, 33, f.data(), N, G, B), 0);
        for (int16_t v : f) ASSERT_EQ(v, 0);
    }
}

TEST(GrayFeature, InkGivesBoundedFeaturesAndBadArgumentsFail) {
    // A dark ring on a light ground.
    Crop crop(40, 30, [](int r, int c) {
        const int dy = r - 20, dx = c - 15, d2 = dx * dx + dy * dy;
        return d2 > 60 && d2 < 150 ? 20 : 230;
    });
    std::vector<int16_t> f(392);
    ASSERT_EQ(GrayEngineExtractFeature(crop.rows.data(), 0, 40, 0, 30, 30, 40, f.data(), 39, 13, 7), 0);
    int nonzero = 0;
    for (int16_t v : f) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 254);
        nonzero += v != 0;
    }
    EXPECT_GT(nonzero, 100);
    // Every direction of a ring carries ink.
    for (int d = 0; d < 8; ++d) {
        int sum = 0;
        for (int i = 0; i < 49; ++i) sum += f[d * 49 + i];
        EXPECT_GT(sum, 0) << "plane " << d;
    }
    EXPECT_EQ(GrayEngineExtractFeature(crop.rows.data(), 0, 41, 0, 30, 30, 40, f.data(), 39, 13, 7), 4097);
    EXPECT_EQ(GrayEngineExtractFeature(crop.rows.data(), 5, 5, 0, 30, 30, 40, f.data(), 39, 13, 7), 4097);
    EXPECT_EQ(GrayEngineExtractFeature(nullptr, 0, 40, 0, 30, 30, 40, f.data(), 39, 13, 7), 4097);
}

}  // namespace
