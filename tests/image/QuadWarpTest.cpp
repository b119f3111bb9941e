/*
 * Checks the perspective mapping between quadrilaterals and the image warp built on it. The warp
 * runs backwards: each output pixel is mapped to a source position and blended from the pixels
 * there, and positions outside the source turn white. The tests start with the matrix alone, go on
 * to exact values, edges and refused input, then warp a checkerboard there and back, and finally
 * compare the warp with a plain row routine pixel by pixel. Image corners are given as top-left,
 * top-right, bottom-left, bottom-right, whereas squareToQuadrilateral takes its points around the
 * outline.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "image/ops/QuadWarp.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

// For points taken around the outline, p0 - p1 + p2 - p3 is zero exactly for a parallelogram. Here
// x gives 0 - 10 + 15 - 5 = 0 and y gives 0 - 0 + 5 - 5 = 0, so both perspective terms vanish and
// no division by a varying denominator is needed.
TEST(PerspectiveMath, ParallelogramsTakeTheAffineBranch) {
    const PerspectiveTransform p = PerspectiveTransform::squareToQuadrilateral(0, 0, 10, 0, 15, 5, 5, 5);
    EXPECT_EQ(0.0f, p.m_a13);
    EXPECT_EQ(0.0f, p.m_a23);
    EXPECT_EQ(1.0f, p.m_a33);
    // A rectangle in the order top-left, top-right, bottom-left, bottom-right
    // is no parallelogram in that order.
    const PerspectiveTransform r = PerspectiveTransform::squareToQuadrilateral(0, 0, 10, 0, 0, 5, 10, 5);
    // With the last two corners swapped the x sum is 0 - 10 + 0 - 10 = -20, so the perspective
    // terms cannot both be zero.
    EXPECT_TRUE(r.m_a13 != 0.0f || r.m_a23 != 0.0f);
    // The unit square's corners land on the points.
    const float pts[4][2] = {{3, 4}, {40, 2}, {44, 30}, {1, 25}};
    const PerspectiveTransform q =
        PerspectiveTransform::squareToQuadrilateral(pts[0][0], pts[0][1], pts[1][0], pts[1][1], pts[2][0], pts[2][1],
                                                    pts[3][0], pts[3][1]);
    const float unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Each corner goes out through the square's mapping and its point comes back through the
    // opposite one. The way out has the wider tolerance because float error grows with coordinates
    // up to 44.
    for (int i = 0; i < 4; ++i) {
        float x, y;
        q.transformPoint(unit[i][0], unit[i][1], &x, &y);
        EXPECT_NEAR(pts[i][0], x, 1e-4);
        EXPECT_NEAR(pts[i][1], y, 1e-4);
        PerspectiveTransform::quadrilateralToSquare(pts[0][0], pts[0][1], pts[1][0], pts[1][1], pts[2][0], pts[2][1],
                                                    pts[3][0], pts[3][1])
            .transformPoint(pts[i][0], pts[i][1], &x, &y);
        EXPECT_NEAR(unit[i][0], x, 1e-5);
        EXPECT_NEAR(unit[i][1], y, 1e-5);
    }
    // Three corners on one line: no mapping.
    EXPECT_FALSE(PerspectiveTransform::squareToQuadrilateral(0, 0, 5, 5, 10, 10, 0, 9).IsRegular());
    EXPECT_TRUE(q.IsRegular());
}

TEST(PerspectiveWarp, OwnCornersMapPixelsOntoThemselvesScaledBy65025Over65536) {
    const int w = 40, h = 30;
    CRawImage src = GrayImage(w, h, [](int x, int y) { return static_cast<uint8_t>(x == 7 && y == 5 ? 255 : 100 + x + y); });
    CRawImage dst;
    dst.m_nLightType = 2;
    // The source corners are the image's own, so output pixel (x, y) reads source position (x, y)
    // and no blending hides the scale factor of the weights.
    EXPECT_EQ(1, src.PerspectiveTransform(&dst, 0, 0, w - 1, 0, 0, h - 1, w - 1, h - 1, w, h));
    ASSERT_EQ(w, dst.m_nWidth);
    ASSERT_EQ(h, dst.m_nHeight);
    EXPECT_EQ(300, dst.m_nXDpi);
    EXPECT_EQ(2, dst.m_nLightType);
    // 255 * 65025 / 65536 is 253.01, cut to 253: even an unmoved white pixel loses two levels.
    EXPECT_EQ(253, GrayAt(dst, 7, 5));
    int off = 0;
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w - 1; ++x) {
            const int v = GrayAt(src, x, y);
            // One level of slack covers float positions that land just beside a whole pixel.
            off += std::abs(GrayAt(dst, x, y) - v * 65025 / 65536) > 1;
        }
    EXPECT_EQ(0, off);
    // The last column and row map onto the source's last ones: outside.
    for (int y = 0; y < h; ++y) EXPECT_EQ(255, GrayAt(dst, w - 1, y));
    for (int x = 0; x < w; ++x) EXPECT_EQ(255, GrayAt(dst, x, h - 1));

    // Colour: every channel alike; the Ex form with the output's own corners
    // gives the same image.
    CRawImage colour = NoiseColor(w, h);
    CRawImage a, b;
    colour.PerspectiveTransform(&a, 2, 1, w - 3, 0, 1, h - 2, w - 1, h - 1, 25, 20);
    // The Ex form takes four source corners, then four output corners, then the size. The plain
    // form implies output corners (0, 0) to (24, 19) for a 25 x 20 image, which are spelled out
    // here.
    colour.PerspectiveTransformEx(&b, 2, 1, w - 3, 0, 1, h - 2, w - 1, h - 1, 0, 0, 24, 0, 0, 19, 24, 19, 25, 20);
    EXPECT_EQ(24, a.m_nBitCount);
    EXPECT_EQ("", FirstDifference(a, b));
}

TEST(PerspectiveWarp, CoordinatesBetweenMinusOneAndZeroCountAsInside) {
    // sx = -1 + j / 2 along row 0: j = 0 is outside, j = 1 (sx = -0.5) inside
    // with a negative fraction that extrapolates.
    CRawImage src = GrayImage(4, 3, [](int x, int) { return static_cast<uint8_t>(x == 0 ? 100 : 200); });
    CRawImage dst;
    // Nine output columns span source x from -1 to 3, so the step is 4 / 8 = 0.5.
    src.PerspectiveTransform(&dst, -1, 0, 3, 0, -1, 2, 3, 2, 9, 3);
    EXPECT_EQ(255, GrayAt(dst, 0, 0));
    // (100 * 382 - 127 * 200) * 255 >> 16
    EXPECT_EQ(49, GrayAt(dst, 1, 0));
}

TEST(PerspectiveWarp, BinarySourcesGiveAWhiteBinaryImage) {
    // The source is wholly black and the corners lie on it, so white output shows that 1-bit
    // pixels are not sampled at all.
    CRawImage bin = BinaryImage(20, 20, [](int, int) { return true; });
    CRawImage dst;
    CPerspectiveTransform op(&bin);
    op.SetParams(8, 6, tagPOINT{0, 0}, tagPOINT{19, 0}, tagPOINT{0, 19}, tagPOINT{19, 19});
    EXPECT_EQ(0, op.ProcessTo(&dst));
    ASSERT_EQ(1, dst.m_nBitCount);
    ASSERT_EQ(8, dst.m_nWidth);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_FALSE(BlackAt(dst, x, y));
    // A null destination replaces the source by the result, size included.
    EXPECT_EQ(1, bin.PerspectiveTransform(nullptr, 0, 0, 19, 0, 0, 19, 19, 19, 8, 6));
    EXPECT_EQ(8, bin.m_nWidth);
    EXPECT_EQ(1, bin.m_nBitCount);
    EXPECT_FALSE(BlackAt(bin, 3, 3));
}

TEST(PerspectiveWarp, BadSizesAndDegenerateCornersWriteNothing) {
    CRawImage src = NoiseGray(30, 30);
    const CRawImage before = src;
    const CRawImage marker = GrayImage(3, 3, 42);
    // A side of 1 is refused like 0: the output corners lie at 0 and side - 1, so two of them
    // would coincide and leave no mapping.
    struct Case { int w, h; tagPOINT p[4]; } cases[] = {
        {0, 10, {{0, 0}, {29, 0}, {0, 29}, {29, 29}}},
        {10, -2, {{0, 0}, {29, 0}, {0, 29}, {29, 29}}},
        {1, 10, {{0, 0}, {29, 0}, {0, 29}, {29, 29}}},
        {10, 1, {{0, 0}, {29, 0}, {0, 29}, {29, 29}}},
        {10, 10, {{0, 0}, {10, 10}, {20, 20}, {29, 3}}},  // three on a line
        {10, 10, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        CRawImage dst = marker;
        CPerspectiveTransform op(&src);
        op.SetParams(c.w, c.h, c.p[0], c.p[1], c.p[2], c.p[3]);
        // ProcessTo answers 0 here just as it does after real work, so the result code does not
        // tell whether the destination was written.
        EXPECT_EQ(0, op.ProcessTo(&dst)) << c.w << "x" << c.h;
        EXPECT_TRUE(SamePixels(marker, dst)) << c.w << "x" << c.h;
        EXPECT_EQ(1, src.PerspectiveTransform(nullptr, c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y,
                                              c.p[3].x, c.p[3].y, c.w, c.h));
        EXPECT_TRUE(SamePixels(before, src));
    }
    // Corners far outside the source: everything white.
    CRawImage dst;
    // These corners form a proper square, so unlike the degenerate ones above they do produce an
    // image of the requested size.
    src.PerspectiveTransform(&dst, 1000, 1000, 1100, 1000, 1000, 1100, 1100, 1100, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(255, GrayAt(dst, x, y));
}

TEST(PerspectiveWarp, CheckerboardWarpedAndMappedBackKeepsItsSquares) {
    const int n = 240, cell = 30;
    CRawImage board = Checkerboard(n, n, cell);
    // Forward: the whole board into a tilted quadrilateral of the output.
    CRawImage warped;
    // The output corners of this call are the source corners of the next, so the second warp
    // undoes the first.
    board.PerspectiveTransformEx(&warped, 0, 0, n - 1, 0, 0, n - 1, n - 1, n - 1, 25, 12, 220, 35, 8, 228, 232, 205, n, n);
    // Back: the quadrilateral onto the whole output.
    CRawImage back;
    warped.PerspectiveTransform(&back, 25, 12, 220, 35, 8, 228, 232, 205, n, n);
    for (int cy = 0; cy < n / cell; ++cy)
        for (int cx = 0; cx < n / cell; ++cx) {
            const int x = cx * cell + cell / 2, y = cy * cell + cell / 2;
            const bool black = GrayAt(board, x, y) == 0;
            // Only the centres of the squares are tested, 15 pixels from an edge, because two
            // rounds of blending blur the borders. The threshold of 128 also leaves room for the
            // slight darkening of white.
            if (black)
                EXPECT_LT(GrayAt(back, x, y), 128) << cx << "," << cy;
            else
                EXPECT_GT(GrayAt(back, x, y), 128) << cx << "," << cy;
        }
    // In place gives the same as into a destination.
    warped.PerspectiveTransform(nullptr, 25, 12, 220, 35, 8, 228, 232, 205, n, n);
    EXPECT_EQ("", FirstDifference(back, warped));
}

TEST(PerspectiveWarp, FastRowsEqualThePlainOnes) {
    // Two is the smallest side the warp accepts; the other sizes are mostly odd, so that rows
    // leave a remainder after any even group of pixels.
    const int sources[][2] = {{2, 2}, {2, 37}, {37, 2}, {33, 17}, {70, 45}};
    const int outputs[][2] = {{2, 2}, {2, 41}, {41, 2}, {9, 7}, {31, 33}, {67, 19}};
    for (int bits : {8, 24})
        for (const auto& s : sources)
            for (const auto& o : outputs)
                for (int spread : {0, 1, 2}) {
                    SCOPED_TRACE(testing::Message() << bits << " bits, source " << s[0] << " x " << s[1] << ", output "
                                                    << o[0] << " x " << o[1] << ", spread " << spread);
                    const int w = s[0], h = s[1];
                    CRawImage src = bits == 8 ? NoiseGray(w, h, 6) : NoiseColor(w, h, 6);
                    // Inside the source, reaching just past its edges, and
                    // well outside it.
                    const int m = spread == 0 ? 0 : spread == 1 ? 1 : w / 2 + 3;
                    // The bottom-right corner goes one pixel further than the pattern of the other
                    // three, which keeps the quadrilateral from being a parallelogram, so the
                    // mapping has real perspective terms.
                    const tagPOINT p[4] = {{-m, -m}, {w - 1 + m, -m}, {-m, h - 1 + m}, {w + m, h + m}};
                    CRawImage fast;
                    src.PerspectiveTransform(&fast, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, o[0],
                                             o[1]);
                    // The output rectangle comes first because the rows need the way from output
                    // to source. Both quadrilaterals list their corners in the same order, which
                    // is what pairs them.
                    const PerspectiveTransform t = PerspectiveTransform::quadrilateralToQuadrilateral(
                        0, 0, float(o[0] - 1), 0, 0, float(o[1] - 1), float(o[0] - 1), float(o[1] - 1), float(p[0].x),
                        float(p[0].y), float(p[1].x), float(p[1].y), float(p[2].x), float(p[2].y), float(p[3].x),
                        float(p[3].y));
                    CRawImage plain;
                    // The plain routine gets its image ready-made, whereas the warp sizes its own
                    // destination.
                    plain.Init(o[0], o[1], bits, 300);
                    PerspectiveRowsPlain(src, plain, t);
                    ASSERT_EQ(o[0], fast.m_nWidth);
                    ASSERT_TRUE(SamePixels(plain, fast)) << FirstDifference(plain, fast);
                }
}
