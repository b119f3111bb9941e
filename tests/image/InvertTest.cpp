/*
 * The tests compare CRawImage::Invert with a slow model that complements one pixel at a time.
 * Noise paints a source of the wanted bit count, Expected copies it and inverts a clipped
 * rectangle, and the two results are compared pixel by pixel. Invert changes its own image, so the
 * wanted picture has to be computed before the call.
 */
#include <gtest/gtest.h>

#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

// Pixel-by-pixel inversion of the half-open rectangle, clipped.
CRawImage Expected(const CRawImage& src, int left, int top, int right, int bottom) {
    CRawImage out = src;
    for (int y = top < 0 ? 0 : top; y < bottom && y < src.m_nHeight; ++y)
        for (int x = left < 0 ? 0 : left; x < right && x < src.m_nWidth; ++x) {
            if (src.m_nBitCount == 8) {
                SetGray(out, x, y, static_cast<uint8_t>(255 - GrayAt(src, x, y)));
            } else if (src.m_nBitCount == 24) {
                const BGR c = ColorAt(src, x, y);
                SetColor(out, x, y, BGR{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)});
            } else {
                SetBlack(out, x, y, !BlackAt(src, x, y));
            }
        }
    return out;
}

CRawImage Noise(int bits, int w, int h) {
    return bits == 1 ? NoiseBinary(w, h, 7) : bits == 8 ? NoiseGray(w, h, 7) : NoiseColor(w, h, 7);
}

}  // namespace

TEST(Invert, RectanglesOfEveryBitCount) {
    // The first four numbers go to Invert, the el to eb values to Expected. They differ where
    // Invert treats a rectangle specially: four zeros mean the whole 21 x 9 image to Invert but an
    // empty area to Expected.
    struct Case { int l, t, r, b; int el, et, er, eb; } cases[] = {
        {0, 0, 0, 0, 0, 0, 21, 9},       // four zeros: the whole image
        {0, 0, 20, 8, 0, 0, 20, 8},      // W-1, H-1: last column and row kept
        {3, 1, 13, 4, 3, 1, 13, 4},      // 1-bit: partial bytes at both ends
        {5, 2, 6, 3, 5, 2, 6, 3},        // a single pixel
        {9, 0, 16, 9, 9, 0, 16, 9},      // ends inside one byte, then on a byte edge
        {-5, -3, 40, 30, 0, 0, 21, 9},   // larger than the image: clipped
        {4, 4, 4, 9, 0, 0, 0, 0},        // no width: nothing
        {30, 2, 40, 5, 0, 0, 0, 0},      // right of the image: nothing
        {10, 6, 2, 1, 0, 0, 0, 0},       // reversed: nothing
    };
    for (int bits : {1, 8, 24}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bits << " bits, rect " << c.l << "," << c.t << "," << c.r << "," << c.b);
            // A width of 21 leaves 5 used bits in the third byte of a 1-bit row, so the right edge
            // falls inside a byte.
            CRawImage img = Noise(bits, 21, 9);
            const CRawImage want = Expected(img, c.el, c.et, c.er, c.eb);
            EXPECT_EQ(1, img.Invert(nullptr, tagRECT{c.l, c.t, c.r, c.b}));
            EXPECT_TRUE(SamePixels(want, img)) << FirstDifference(want, img);
        }
    }
}

TEST(Invert, LastRowAndColumnKeptWithInclusiveStyleRectangle) {
    CRawImage img = GrayImage(6, 4, 10);
    // Right and bottom are exclusive: columns 0..4 and rows 0..2 turn from 10 into 255 - 10 = 245,
    // while column 5 and row 3 keep 10.
    img.Invert(nullptr, tagRECT{0, 0, 5, 3});
    EXPECT_EQ(245, GrayAt(img, 4, 2));
    EXPECT_EQ(10, GrayAt(img, 5, 2));
    EXPECT_EQ(10, GrayAt(img, 0, 3));
}

TEST(Invert, WithDestinationBothHoldTheInvertedPicture) {
    CRawImage src = NoiseColor(13, 7, 3);
    src.m_nXDpi = 200;
    src.m_nYDpi = 150;
    const CRawImage want = Expected(src, 2, 1, 9, 6);
    CRawImage dst = GrayImage(3, 3, 1);
    dst.m_nLightType = LIGHT_INFRARED;
    EXPECT_EQ(1, src.Invert(&dst, tagRECT{2, 1, 9, 6}));
    EXPECT_TRUE(SamePixels(want, src)) << FirstDifference(want, src);
    EXPECT_TRUE(SamePixels(want, dst)) << FirstDifference(want, dst);
    EXPECT_EQ(200, dst.m_nXDpi);
    // The source has 200 by 150 dpi, and the destination is expected to carry the horizontal 200
    // in both fields.
    EXPECT_EQ(200, dst.m_nYDpi);
}

TEST(Invert, EmptySourceFails) {
    CRawImage empty, dst;
    EXPECT_EQ(0, empty.Invert(nullptr, tagRECT{0, 0, 0, 0}));
    EXPECT_EQ(0, empty.Invert(&dst, tagRECT{0, 0, 0, 0}));
    EXPECT_TRUE(dst.IsEmpty());
}
