/*
 * The tests cover block reduction, centred pasting, perspective mapping of points and YUY2
 * conversion, all called through CRawImage. Small painted images go in, and the results are
 * compared with hand arithmetic or with a plain loop. Several reductions write to the same
 * destination in turn, so each call has to replace the size and depth left by the one before. The
 * mapping test works on a matrix kept outside the image, so it resets that matrix at its start and
 * end.
 */
#include <climits>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "image/core/ImageTesting.h"
#include "image/ops/QuadWarp.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

TEST(OpsReduce, FactorBelowTwoOrNoDestinationDoesNothing) {
    CRawImage src = NoiseGray(8, 8);
    // The destination starts with its own size, value and resolution, so any write by a refused
    // call would show.
    CRawImage dst = GrayImage(3, 3, 77, 150);
    const CRawImage before = dst;
    src.ReduceImage(&dst, 1);
    src.ReduceImage(&dst, 0);
    src.ReduceImage(&dst, -4);
    EXPECT_TRUE(SamePixels(before, dst));
    EXPECT_EQ(150, dst.m_nXDpi);
    src.ReduceImage(nullptr, 2);  // must not crash
    EXPECT_EQ(8, src.m_nWidth);
}

TEST(OpsReduce, BinaryBlocksBecomeGrayFromBlackCounts) {
    // One black pixel of a 2 x 2 block: 255 - 63; a full block: 255 - 4 * 63.
    CRawImage bin = BinaryImage(4, 2, [](int x, int y) { return (x == 1 && y == 0) || x >= 2; }, 200);
    CRawImage dst;
    bin.ReduceImage(&dst, 2);
    ASSERT_EQ(8, dst.m_nBitCount);
    ASSERT_EQ(2, dst.m_nWidth);
    ASSERT_EQ(1, dst.m_nHeight);
    EXPECT_EQ(192, GrayAt(dst, 0, 0));
    // The step per black pixel is 255 / 4 truncated to 63, so a fully black block ends at 3 and
    // not at 0.
    EXPECT_EQ(3, GrayAt(dst, 1, 0));
    EXPECT_EQ(200, dst.m_nXDpi);
    EXPECT_EQ(200, dst.m_nYDpi);
    // From 16 up the quotient 255 / n^2 is 0: everything is white.
    CRawImage black = BinaryImage(32, 32, [](int, int) { return true; });
    black.ReduceImage(&dst, 16);
    EXPECT_EQ(255, GrayAt(dst, 0, 0));
    EXPECT_EQ(255, GrayAt(dst, 1, 1));
    // Factors whose square is no int leave an empty image, without a crash.
    for (int n : {46341, 65536, INT_MAX}) {
        // The largest int square is 46340 * 46340 = 2147395600. 65536 squared is 2^32, whose low
        // 32 bits are all zero, so a wrapped product would become a zero divisor.
        black.ReduceImage(&dst, n);
        EXPECT_EQ(0, dst.m_nWidth) << n;
        EXPECT_EQ(8, dst.m_nBitCount) << n;
    }
}

TEST(OpsReduce, ByteImagesAverageTheirBlocks) {
    CRawImage flat = GrayImage(10, 10, 200);
    CRawImage dst;
    flat.ReduceImage(&dst, 5);
    ASSERT_EQ(2, dst.m_nWidth);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(200, GrayAt(dst, x, y));

    CRawImage odd = NoiseGray(7, 7);
    odd.ReduceImage(&dst, 2);
    // 7 / 2 gives 3 blocks, so the last column and row of the source belong to no block. Block
    // (1,1) covers pixels 2..3 in both directions, and its mean is truncated.
    EXPECT_EQ(3, dst.m_nWidth);
    EXPECT_EQ(3, dst.m_nHeight);
    const int sum2 = GrayAt(odd, 2, 2) + GrayAt(odd, 3, 2) + GrayAt(odd, 2, 3) + GrayAt(odd, 3, 3);
    EXPECT_EQ(sum2 / 4, GrayAt(dst, 1, 1));

    odd.ReduceImage(&dst, 3);
    int sum3 = 0;
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) sum3 += GrayAt(odd, x, y);
    EXPECT_EQ(sum3 / 9, GrayAt(dst, 1, 1));

    // Factor 5 samples only the top-left 4 x 4 of each block.
    CRawImage g = GrayImage(5, 5, [](int x, int y) { return static_cast<uint8_t>(x == 4 || y == 4 ? 0 : 160); });
    // A mean over all 25 pixels would be 16 * 160 / 25 = 102, so a result of 160 proves that the
    // zero column and row were not sampled.
    g.ReduceImage(&dst, 5);
    EXPECT_EQ(160, GrayAt(dst, 0, 0));

    CRawImage c = ColorImage(4, 2, [](int x, int) { return BGR{uint8_t(10 * x), uint8_t(100), uint8_t(255 - x)}; });
    c.ReduceImage(&dst, 2);
    ASSERT_EQ(24, dst.m_nBitCount);
    EXPECT_EQ((BGR{5, 100, 254}), ColorAt(dst, 0, 0));  // (0+10+0+10)/4, 100, (255+254+255+254)/4
    // Red of the second block is (253 + 252 + 253 + 252) / 4 = 252.5, cut to 252.
    EXPECT_EQ((BGR{25, 100, 252}), ColorAt(dst, 1, 0));
}

TEST(OpsReduce, IntoItselfGoesThroughACopy) {
    CRawImage img = NoiseGray(9, 6);
    CRawImage expected;
    // The reference result must be made first, because the next call overwrites its own source.
    img.ReduceImage(&expected, 3);
    img.ReduceImage(&img, 3);
    EXPECT_EQ("", FirstDifference(expected, img));
}

TEST(OpsPast, CentredPasteIsClippedToTheTarget) {
    CRawImage target = GrayImage(20, 20, 255);
    CRawImage piece = GrayImage(10, 10, [](int x, int y) { return static_cast<uint8_t>(10 * y + x); });
    EXPECT_EQ(1, target.PastImage(piece, tagPOINT{0, 0}));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The point is the centre of the piece, so a 10 x 10 piece at (0,0) starts at (-5,-5).
            // Only its lower right quarter lands on the target, and target pixel (0,0) receives
            // piece pixel (5,5), which is 55.
            const int expected = (x < 5 && y < 5) ? 10 * (y + 5) + (x + 5) : 255;
            ASSERT_EQ(expected, GrayAt(target, x, y)) << x << "," << y;
        }

    CRawImage colour = ColorImage(6, 6, BGR{1, 2, 3});
    CRawImage cpiece = ColorImage(2, 2, BGR{9, 8, 7});
    // A 2 x 2 piece centred on (5,5) starts at (4,4) and fits exactly into the corner of the 6 x 6
    // target.
    EXPECT_EQ(1, colour.PastImage(cpiece, tagPOINT{5, 5}));
    EXPECT_EQ((BGR{9, 8, 7}), ColorAt(colour, 4, 4));
    EXPECT_EQ((BGR{9, 8, 7}), ColorAt(colour, 5, 5));
    EXPECT_EQ((BGR{1, 2, 3}), ColorAt(colour, 3, 3));

    // Mixed depths change nothing.
    const CRawImage before = target;
    EXPECT_EQ(0, target.PastImage(cpiece, tagPOINT{5, 5}));
    EXPECT_TRUE(SamePixels(before, target));
    // Far away: nothing overlaps, no crash.
    EXPECT_EQ(1, target.PastImage(piece, tagPOINT{INT_MAX, INT_MIN}));
    EXPECT_TRUE(SamePixels(before, target));
}

TEST(OpsPast, BinaryPasteReplacesPixelsAlignedOrNot) {
    auto pattern = [](int x, int y) { return ((x * 7 + y * 3) % 5) < 2; };
    // Half the piece width is 8, so these centres put its left edge at 0, 5, 8 and 13: two on a
    // byte edge and two inside a byte.
    for (int cx : {8, 13, 16, 21}) {
        CRawImage target = BinaryImage(40, 12, [](int x, int) { return x % 2 == 0; });
        const CRawImage before = target;
        CRawImage piece = BinaryImage(16, 6, pattern);
        EXPECT_EQ(1, target.PastImage(piece, tagPOINT{cx, 5}));
        const int ox = cx - 8, oy = 5 - 3;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= ox && x < ox + 16 && y >= oy && y < oy + 6;
                // White pixels of the piece must overwrite black ones of the striped target, so
                // combining the bits with OR would fail here.
                const bool expected = inside ? pattern(x - ox, y - oy) : BlackAt(before, x, y);
                ASSERT_EQ(expected, BlackAt(target, x, y)) << "centre " << cx << " at " << x << "," << y;
            }
    }
    CRawImage gray = GrayImage(4, 4, 0);
    CRawImage piece = BinaryImage(2, 2, [](int, int) { return true; });
    EXPECT_EQ(0, gray.BinPastImage(piece, tagPOINT{1, 1}));
}

TEST(OpsTransformPoint, MapsQuadrilateralsAndRefusesUndefinedQuotients) {
    // The matrix is shared state and not part of img: assigning m_transformer below changes what
    // img.transformPoint returns. The reset makes the first check independent of earlier tests.
    ResetPTTransformer();
    CRawImage img;
    // Starting from 5 shows that a failed mapping writes 0 to both outputs and does not leave them
    // alone.
    int x = 5, y = 5;
    // All-zero matrix: zero denominator.
    img.transformPoint(10, 20, x, y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);

    // Four source corners come first, then their four images, each in the order top left, top
    // right, bottom left, bottom right. This pair doubles and shifts, so (50,25) becomes (2 * 50 +
    // 10, 2 * 25 + 20) = (110,70).
    img.SetPTParams(0, 0, 100, 0, 0, 50, 100, 50, 10, 20, 210, 20, 10, 120, 210, 120);
    img.transformPoint(50, 25, x, y);
    EXPECT_EQ(110, x);
    EXPECT_EQ(70, y);
    img.transformPoint(100, 50, x, y);
    EXPECT_EQ(210, x);
    EXPECT_EQ(120, y);

    // A true perspective: corners land on their images.
    img.SetPTParams(0, 0, 100, 0, 0, 100, 100, 100, 10, 10, 90, 30, 0, 100, 110, 80);
    const int src[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    const int dst[4][2] = {{10, 10}, {90, 30}, {0, 100}, {110, 80}};
    for (int i = 0; i < 4; ++i) {
        img.transformPoint(src[i][0], src[i][1], x, y);
        EXPECT_EQ(dst[i][0], x) << i;
        EXPECT_EQ(dst[i][1], y) << i;
    }
    // A point on the vanishing line (denominator x - 5) and quotients that
    // are no int give 0 instead of an undefined conversion.
    m_transformer = PerspectiveTransform(1, 0, 0, 0, 1, 0, 1, 0, -5);
    img.transformPoint(5, 7, x, y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    // At x = 6 the denominator is 1, so the point comes back unchanged right beside the vanishing
    // line.
    img.transformPoint(6, 3, x, y);
    EXPECT_EQ(6, x);
    EXPECT_EQ(3, y);
    // 3 * 1e30 is a valid float but far outside int, with a positive value in x and a negative one
    // in y.
    m_transformer = PerspectiveTransform(1e30f, 0, 0, 0, -1e30f, 0, 0, 0, 1);
    img.transformPoint(3, 3, x, y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    // Here the tiny denominator is the cause: 100 / 1e-38 is 1e40, which exceeds even the float
    // range.
    m_transformer = PerspectiveTransform(1, 0, 0, 0, 1, 0, 0, 0, 1e-38f);
    img.transformPoint(100, -100, x, y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    ResetPTTransformer();
}

TEST(OpsYuy2, LumaAndColourFromPackedPairs) {
    CRawImage yuv;
    ASSERT_EQ(1, yuv.InitYUY2(3, 1, 16));
    // Y0 U Y1 V for pixels 0 and 1, then Y2 U2 for the odd last pixel.
    const unsigned char bytes[6] = {100, 200, 50, 60, 255, 128};
    // Three pixels at 16 bits take exactly these 6 bytes, so the last pixel has a Y and a U but no
    // V of its own.
    std::memcpy(yuv.m_lpRows[0], bytes, 6);
    CRawImage gray;
    EXPECT_EQ(1, yuv.ConVertYUY2ToGray(&gray));
    ASSERT_EQ(8, gray.m_nBitCount);
    EXPECT_EQ(100, GrayAt(gray, 0, 0));
    EXPECT_EQ(50, GrayAt(gray, 1, 0));
    EXPECT_EQ(255, GrayAt(gray, 2, 0));
    EXPECT_EQ(300, gray.m_nXDpi);

    CRawImage colour;
    EXPECT_EQ(1, yuv.ConVertYUY2ToRGB888(&colour));
    ASSERT_EQ(24, colour.m_nBitCount);
    // The expected colour is computed in float, truncated and clamped to 0..255. Pixel 0 gets blue
    // 100 + 1.779 * 72 = 228; pixel 1 gets red 50 - 1.4075 * 68, which is negative and becomes 0.
    auto expect = [](int y, int u, int v) {
        auto c = [](float f) { int i = static_cast<int>(f); return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i)); };
        const float yf = static_cast<float>(y);
        return BGR{c(yf + 1.779f * (u - 128)), c(yf - 0.3455f * (u - 128) - 0.7169f * (v - 128)),
                   c(yf + 1.4075f * (v - 128))};
    };
    EXPECT_EQ(expect(100, 200, 60), ColorAt(colour, 0, 0));
    EXPECT_EQ(expect(50, 200, 60), ColorAt(colour, 1, 0));
    // The V that the odd last pixel lacks is expected to count as the neutral 128, so with U at
    // 128 too the pixel is plain white.
    EXPECT_EQ(expect(255, 128, 128), ColorAt(colour, 2, 0));
    // Blue-heavy U raises blue: the coefficients fit Y0 U Y1 V.
    EXPECT_EQ(228, ColorAt(colour, 0, 0).b);

    // In place, and refusal of ordinary images.
    CRawImage inPlace = yuv;
    // Without a destination the image itself is converted, so its depth and m_nKind must change as
    // well.
    EXPECT_EQ(1, inPlace.ConVertYUY2ToGray(nullptr));
    EXPECT_EQ(8, inPlace.m_nBitCount);
    EXPECT_EQ(1, inPlace.m_nKind);
    CRawImage plain = GrayImage(4, 4, 9);
    EXPECT_EQ(0, plain.ConVertYUY2ToGray(&gray));
    EXPECT_EQ(0, plain.ConVertYUY2ToRGB888(nullptr));
    // The refused in-place call must leave the ordinary image at its 8 bits.
    EXPECT_EQ(8, plain.m_nBitCount);
}
