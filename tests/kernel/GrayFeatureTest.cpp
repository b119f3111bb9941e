/*
 * Checks the steps that turn a grey crop into gradient features, first one by one and then as a
 * whole. The order is that of the computation: scaling the crop, inverting and stretching its
 * contrast, normalising it into an N x N grid, splitting gradients into eight directions, and
 * taking the root of weighted block sums. Most expected values are worked out by hand; the
 * complete gradient step is compared with a slow, direct computation kept further down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernel/GrayFeature.h"

namespace {

// A crop of h rows by w columns whose pixel (r, c) is fn(r, c).
struct Crop {
    // `rows` points into `pix`, so a copy of a Crop would still refer to the pixels of the one it
    // was copied from.
    int h, w;
    std::vector<uint8_t> pix;
    std::vector<const unsigned char*> rows;
    template <typename Fn>
    Crop(int rows_, int cols, Fn fn) : h(rows_), w(cols), pix(static_cast<size_t>(rows_) * cols) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) pix[r * w + c] = static_cast<uint8_t>(fn(r, c));
        // Row addresses are taken once `pix` has its final size; resizing it later would leave
        // them dangling.
        for (int r = 0; r < h; ++r) rows.push_back(&pix[r * w]);
    }
    int at(int r, int c) const { return pix[r * w + c]; }
};

// The longer side M decides the factor for both sides. Upwards by k, a side s becomes (s - 1) * k
// + 1, so 20 gives 39 for k = 2. Downwards by k it becomes s / k - 1, so 117 gives 38 for k = 3,
// but never less than 1. The r in the cases is 1000 * N / M, and k changes from 1 to 2 somewhere
// between 1258 and 1300.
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
    // Source pixels land unchanged on the even positions; only those in between are interpolated.
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 10; ++c) ASSERT_EQ(out.at(2 * r, 2 * c), crop.at(r, c));
    EXPECT_EQ(out.at(1, 0), 49);   // (2 * 0 + 99) / 2
    EXPECT_EQ(out.at(3, 0), 49);   // (2 * 99 - 99) / 2
    EXPECT_EQ(out.at(0, 1), 5);    // between 0 and 10
    // The order shows in the result: out(1, 0) is 49 and out(1, 2) is 10, which gives 59 / 2 = 29.
    // Filling the rows first would give (5 + 55) / 2 = 30.
    EXPECT_EQ(out.at(1, 1), (2 * 49 + (out.at(1, 2) - 49)) / 2);  // rows filled after columns
    EXPECT_EQ(out.at(38, 18), crop.at(19, 9));
}

TEST(GrayFeature, DownscalingAveragesBlocksInside) {
    Crop crop(117, 117, [](int r, int c) { return (r * 5 + c * 11) % 251; });
    GrayImage out;
    GrayEngineScaleCrop(crop.rows.data(), 0, 0, 117, 117, 39, &out);
    // Mean of the 3 x 3 block whose top-left pixel is (s, c), rounded down as in the scaler.
    auto block = [&](int s, int c) {
        int sum = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) sum += crop.at(s + y, c + x);
        return sum / 9;
    };
    EXPECT_EQ(out.at(0, 0), block(0, 0));
    // Output 37 is the last one and covers source rows 111 to 113; the final block, 114 to 116, is
    // dropped.
    EXPECT_EQ(out.at(37, 37), block(111, 111));
    EXPECT_EQ(out.at(37, 5), block(111, 15));

    // Factor 1 copies; a thin crop takes the single top-left pixel of blocks
    // that reach its edge.
    Crop big(60, 40, [](int r, int c) { return (r * 13 + c) & 0xFF; });
    GrayEngineScaleCrop(big.rows.data(), 0, 0, 60, 40, 39, &out);
    EXPECT_EQ(out.at(58, 38), big.at(58, 38));
    // The columns differ by 100 so that an average would show: the pixel at (30, 0) is 30, while
    // the mean over both columns of rows 30 to 32 is 81.
    Crop thin(117, 2, [](int r, int c) { return r + 100 * c; });
    GrayEngineScaleCrop(thin.rows.data(), 0, 0, 117, 2, 39, &out);
    EXPECT_EQ(out.at(10, 0), thin.at(30, 0));
}

TEST(GrayFeature, StretchKeepsTwoPercentTails) {
    // After inversion: 3 pixels at 10, 94 at 50, 3 at 90; a = 2.
    GrayImage img;
    img.Reset(10, 10);
    // Pixels are stored as 255 minus the wanted value, because the function inverts before it
    // stretches.
    for (int i = 0; i < 100; ++i) img.at(i / 10, i % 10) = static_cast<uint8_t>(255 - (i < 3 ? 10 : i < 97 ? 50 : 90));
    GrayEngineInvertStretch(&img);
    // Two percent of 100 pixels is 2, and each tail has 3, so the limits remain 10 and 90. The
    // middle value becomes (50 - 10) * 255 / 80 = 127, rounded down.
    EXPECT_EQ(img.at(0, 0), 0);
    EXPECT_EQ(img.at(5, 5), 40 * 255 / 80);
    EXPECT_EQ(img.at(9, 9), 255);

    GrayImage flat;
    flat.Reset(4, 6);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) flat.at(r, c) = 77;
    // A flat image has no spread to divide by; it must come out as all zeros.
    GrayEngineInvertStretch(&flat);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(flat.at(r, c), 0);
}

// Entry k is 100 times the cube root of 1 + k / 10, rounded down. For k = 20 the ratio is 3 and
// the root 1.442, giving 144; for k = 4 the exact 111.87 becomes 111.
TEST(GrayFeature, AspectTableByIntegerCubeRoots) {
    const int* T = GrayAspectTable();
    const int expected[][2] = {{0, 100}, {1, 103}, {2, 106}, {3, 109}, {4, 111}, {20, 144}, {97, 220}, {98, 221}, {99, 221}};
    for (const auto& e : expected) EXPECT_EQ(T[e[0]], e[1]) << "k = " << e[0];
}

// The area follows the cube root of the aspect, so long shapes are squeezed less than their true
// ratio asks. At 3 to 1 the long side takes all 39 cells and the short one 26, where the true
// ratio would leave 13.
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
                // The upper limits are exclusive, and cells outside the area must be 0.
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
    // Cell 19 is the middle of the 39 cells in each direction; the corner maps to the black
    // surroundings.
    EXPECT_EQ(norm[19 * 39 + 19], 255);
    EXPECT_EQ(norm[0], 0);
}

// Even directions are the axes and odd ones the diagonals, counted in steps of 45 degrees from
// positive X towards positive Y. The diagonal gets the smaller magnitude and the axis the
// difference: (5, 2) gives 3 on axis 0 and 2 on diagonal 1. Equal magnitudes choose the X axis
// with value 0, and a zero component counts as positive, so (0, -4) names diagonal 7.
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
        // Starting from -1 reveals any entry the extraction does not write.
        std::vector<int16_t> f(8 * B * B, -1);
        ASSERT_EQ(GrayEngineExtractFeature(crop.rows.data(), 0, 33, 0, 21, 21, 33, f.data(), N, G, B), 0);
        for (int16_t v : f) ASSERT_EQ(v, 0);
    }
}

TEST(GrayFeature, InkGivesBoundedFeaturesAndBadArgumentsFail) {
    // A dark ring on a light ground.
    Crop crop(40, 30, [](int r, int c) {
        const int dy = r - 20, dx = c - 15, d2 = dx * dx + dy * dy;
        // The ring lies about 8 to 12 pixels from (20, 15), so it fits inside the crop and its
        // edges face every direction.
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
        // The features are stored plane after plane, 7 x 7 = 49 values for each direction.
        int sum = 0;
        for (int i = 0; i < 49; ++i) sum += f[d * 49 + i];
        EXPECT_GT(sum, 0) << "plane " << d;
    }
    // The limits come as top, bottom, left and right, followed by the image width and height. A
    // bottom of 41 in an image of 40 rows, an empty row range and missing row pointers each return
    // 4097.
    EXPECT_EQ(GrayEngineExtractFeature(crop.rows.data(), 0, 41, 0, 30, 30, 40, f.data(), 39, 13, 7), 4097);
    EXPECT_EQ(GrayEngineExtractFeature(crop.rows.data(), 5, 5, 0, 30, 30, 40, f.data(), 39, 13, 7), 4097);
    EXPECT_EQ(GrayEngineExtractFeature(nullptr, 0, 40, 0, 30, 30, 40, f.data(), 39, 13, 7), 4097);
}

}  // namespace

namespace {

// The gradient features computed the plain way: the direction table of
// GraySplitGradient, dilation over the eight neighbours, block sums, the 5 x 5
// sampling and the square root.
std::vector<int16_t> PlainGradientFeature(const std::vector<uint8_t>& norm, int N, int G, int B, const GrayArea& a) {
    static const int K[5][5] = {{1, 6, 11, 6, 1}, {6, 38, 71, 38, 1}, {11, 71, 131, 71, 1}, {6, 38, 71, 38, 1},
                                {1, 6, 11, 6, 1}};
    // Anything outside the area reads as 0, so its border forms an edge even where the grid goes
    // on with other values.
    auto p = [&](int x, int y) {
        return (x < a.x0 || x >= a.x1 || y < a.y0 || y >= a.y1) ? 0 : static_cast<int>(norm[y * N + x]);
    };
    std::vector<std::vector<int>> planes(8, std::vector<int>(N * N, 0));
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            // Sobel differences: X is right minus left, Y is upper minus lower, so Y grows upwards
            // while rows count downwards.
            const int X = (p(x + 1, y - 1) + 2 * p(x + 1, y) + p(x + 1, y + 1)) -
                          (p(x - 1, y - 1) + 2 * p(x - 1, y) + p(x - 1, y + 1));
            const int Y = (p(x - 1, y - 1) + 2 * p(x, y - 1) + p(x + 1, y - 1)) -
                          (p(x - 1, y + 1) + 2 * p(x, y + 1) + p(x + 1, y + 1));
            int axis, axisValue, diag, diagValue;
            GraySplitGradient(X, Y, &axis, &axisValue, &diag, &diagValue);
            // A pixel writes to one axis plane and one diagonal plane; its other six stay 0.
            planes[axis][y * N + x] = axisValue;
            planes[diag][y * N + x] = diagValue;
        }
    std::vector<int16_t> out;
    const int cell = N / G;
    for (int d = 0; d < 8; ++d) {
        std::vector<long> A(G * G, 0);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                // The pixel's own value counts double against its neighbours: with 10 here and 15
                // beside it the result is 20, with 25 beside it 25.
                int m = 2 * planes[d][y * N + x];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int yy = y + dy, xx = x + dx;
                        if ((dx || dy) && yy >= 0 && yy < N && xx >= 0 && xx < N)
                            m = std::max(m, planes[d][yy * N + xx]);
                    }
                A[(y / cell) * G + x / cell] += m;
            }
        for (int r = 0; r < B; ++r)
            for (int c = 0; c < B; ++c) {
                long e = 0;
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j) {
                        // Each window is centred on block (2r, 2c), so seven outputs span blocks 0
                        // to 12 and five span 0 to 8. Blocks beyond the grid are skipped and the
                        // weights are not rescaled, so border values come out smaller.
                        const int bi = 2 * r + i - 2, bk = 2 * c + j - 2;
                        if (bi >= 0 && bi < G && bk >= 0 && bk < G) e += K[i][j] * A[bi * G + bk];
                    }
                // The cast to 32 bits loses nothing: the weights add up to 643 and a block of nine
                // pixels reaches at most 9 x 2 x 1020 = 18,360, which makes 11,805,480.
                out.push_back(static_cast<int16_t>(GraySquareRootFeature(static_cast<int32_t>(e))));
            }
    }
    return out;
}

TEST(GrayFeature, GradientFeatureEqualsThePlainComputation) {
    uint32_t seed = 12345;
    // A generator written out here gives the same sequence on every platform; its unsigned
    // overflow is well defined.
    auto rnd = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const int geometries[][3] = {{39, 13, 7}, {18, 9, 5}};
    for (const auto& geo : geometries) {
        const int N = geo[0], G = geo[1], B = geo[2];
        for (int trial = 0; trial < 12; ++trial) {
            std::vector<uint8_t> norm(N * N);
            // Every third trial uses only 0 and 255, which drives the gradients to their extremes.
            for (uint8_t& v : norm) v = static_cast<uint8_t>(trial % 3 == 0 ? (rnd() % 2) * 255 : rnd() % 256);
            GrayArea a;
            // Up to five cells are cut from each side, leaving at least 8 of 18. The cells cut off
            // keep their random values, so the fast version has to ignore them.
            a.x0 = static_cast<int>(rnd() % 6), a.x1 = N - static_cast<int>(rnd() % 6);
            a.y0 = static_cast<int>(rnd() % 6), a.y1 = N - static_cast<int>(rnd() % 6);
            // The full grid makes the neighbours of border pixels fall outside the buffer itself.
            if (trial == 0) a = {0, N, 0, N};
            std::vector<int16_t> fast(8 * B * B, -1);
            GrayEngineGradientFeature(norm.data(), N, G, B, a, fast.data());
            ASSERT_EQ(fast, PlainGradientFeature(norm, N, G, B, a)) << N << " trial " << trial;
        }
    }
}

TEST(GrayFeature, SquareRootStepIsTheIntegerSearch) {
    // v with v^2 < e/64 <= (v + 1)^2, capped at 254.
    EXPECT_EQ(GraySquareRootFeature(0), 0);
    // The division by 64 drops the remainder, so 63 still counts as 0.
    EXPECT_EQ(GraySquareRootFeature(63), 0);
    EXPECT_EQ(GraySquareRootFeature(64), 0);
    EXPECT_EQ(GraySquareRootFeature(128), 1);
    EXPECT_EQ(GraySquareRootFeature(64 * 10), 3);
    // 64516 is 254 squared and, since the upper bound is inclusive, still gives 253; one more
    // gives 254.
    EXPECT_EQ(GraySquareRootFeature(64 * 64516), 253);
    EXPECT_EQ(GraySquareRootFeature(64 * 64517), 254);
    EXPECT_EQ(GraySquareRootFeature(12000000), 254);
    for (int t = 1; t < 70000; ++t) {
        // Adding 63 fills the low six bits, so t is tested at the top of its step. From t = 65,026
        // the search would pass 254 without the cap.
        const int v = GraySquareRootFeature(64 * t + 63);
        ASSERT_TRUE(v == 254 || (v * v < t && t <= (v + 1) * (v + 1))) << t;
        ASSERT_LT(v, 255);
    }
}

}  // namespace
