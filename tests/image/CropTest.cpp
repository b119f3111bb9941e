/*
 * Checks cropping, pasting and rectangle erasing of CRawImage pixel by pixel on small generated
 * images in 1, 8 and 24 bits. Each test keeps a copy of an image before the call, then compares
 * single pixels, geometry and metadata afterwards, so wanted changes and unwanted side effects
 * both show. The cases centre on where the result lands (in place, another image, the image
 * itself) and on rectangles that cross or miss the image edge.
 */
#include <gtest/gtest.h>

#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

TEST(Crop, DestinationGetsTheClampedPartAndTheSourceStays) {
    CRawImage src = NoiseColor(30, 20);
    src.m_nXDpi = 200;
    src.m_nYDpi = 400;
    src.m_nLightType = 4;
    const CRawImage before = src;
    CRawImage dst;
    // The rectangle is clamped to the 30 x 20 source: left -5 becomes 0 and bottom 99 becomes 20,
    // leaving columns 0 to 9 and rows 12 to 19, which is 10 x 8.
    ASSERT_EQ(1, src.Crop(&dst, tagRECT{-5, 12, 10, 99}));
    EXPECT_TRUE(SamePixels(before, src));
    ASSERT_EQ(10, dst.m_nWidth);
    ASSERT_EQ(8, dst.m_nHeight);
    EXPECT_EQ(24, dst.m_nBitCount);
    EXPECT_EQ(200, dst.m_nXDpi);
    // The source has 200 by 400 dpi; the result takes the horizontal value for both axes.
    EXPECT_EQ(200, dst.m_nYDpi);
    EXPECT_EQ(4, dst.m_nLightType);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(ColorAt(src, x, y + 12), ColorAt(dst, x, y));

    // Zero-sized rectangles give zero-sized images; inverted ones fail.
    ASSERT_EQ(1, src.Crop(&dst, tagRECT{4, 4, 4, 9}));
    EXPECT_EQ(0, dst.m_nWidth);
    EXPECT_EQ(5, dst.m_nHeight);
    const CRawImage kept = NoiseGray(3, 3);
    dst = kept;
    EXPECT_EQ(0, src.Crop(&dst, tagRECT{31, 0, 40, 5}));  // left beyond the width
    EXPECT_EQ(0, src.Crop(&dst, tagRECT{5, 9, 3, 12}));
    EXPECT_TRUE(SamePixels(kept, dst));
    CRawImage empty;
    EXPECT_EQ(0, empty.Crop(&dst, tagRECT{0, 0, 1, 1}));
}

TEST(Crop, InPlaceReportsOneAndKeepsTheImageOnABadRectangle) {
    CRawImage img = NoiseGray(16, 16);
    const CRawImage before = img;
    // Without a destination the bad rectangle still answers 1, unlike the 0 given with one, so
    // callers cannot detect the refusal from the code.
    EXPECT_EQ(1, img.Crop(nullptr, tagRECT{20, 0, 30, 5}));
    EXPECT_TRUE(SamePixels(before, img));
    EXPECT_EQ(1, img.Crop(nullptr, tagRECT{2, 3, 7, 5}));
    ASSERT_EQ(5, img.m_nWidth);
    ASSERT_EQ(2, img.m_nHeight);
    EXPECT_EQ(GrayAt(before, 2, 3), GrayAt(img, 0, 0));
    // Right and bottom are exclusive: columns 2 to 6 and rows 3 to 4 remain, so the last pixel (4,
    // 1) comes from (6, 4).
    EXPECT_EQ(GrayAt(before, 6, 4), GrayAt(img, 4, 1));
    // Into itself as destination: the real result, through a copy.
    CRawImage self = before;
    EXPECT_EQ(1, self.Crop(&self, tagRECT{1, 1, 4, 4}));
    EXPECT_EQ(GrayAt(before, 1, 1), GrayAt(self, 0, 0));
    EXPECT_EQ(3, self.m_nWidth);
}

TEST(Crop, BinaryCropsAreBitExactAtAnyLeftEdge) {
    const CRawImage src = NoiseBinary(77, 9, 5);
    // Left edges 0, 8 and 40 start on a byte boundary; 3, 7 and 13 make the crop shift bits across
    // bytes.
    for (int left : {0, 3, 7, 8, 13, 40}) {
        CRawImage s = src;
        CRawImage dst;
        ASSERT_EQ(1, s.Crop(&dst, tagRECT{left, 1, 77, 8})) << left;
        ASSERT_EQ(77 - left, dst.m_nWidth);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < dst.m_nWidth; ++x) ASSERT_EQ(BlackAt(src, x + left, y + 1), BlackAt(dst, x, y)) << left;
        // The padding after the last pixel stays clear.
        const int w = dst.m_nWidth;
        for (int y = 0; y < 7; ++y)
            for (int x = w; x < 8 * dst.m_nLineBytes; ++x) ASSERT_FALSE(BlackAt(dst, x, y)) << left << " pad " << x;
    }
}

TEST(Paste, NegativePositionsDropWhatFallsOutside) {
    CRawImage target = GrayImage(20, 10, 1);
    CRawImage piece = GrayImage(30, 8, [](int x, int y) { return static_cast<uint8_t>(x + 40 * y); });
    const CRawImage pieceBefore = piece;
    EXPECT_EQ(1, target.Paste(&piece, tagPOINT{-10, -5}));
    EXPECT_TRUE(SamePixels(pieceBefore, piece));
    // Position (-10, -5) drops ten columns and five rows of the piece. Its columns 10 to 29 and
    // rows 5 to 7 land on target rows 0 to 2, so row 3 keeps its old value 1.
    EXPECT_EQ(GrayAt(piece, 10, 5), GrayAt(target, 0, 0));
    EXPECT_EQ(GrayAt(piece, 29, 7), GrayAt(target, 19, 2));
    EXPECT_EQ(1, GrayAt(target, 0, 3));
    EXPECT_EQ(1, GrayAt(target, 19, 9));

    CRawImage bin = BinaryImage(20, 4, [](int, int) { return true; });
    CRawImage bpiece = BinaryImage(9, 2, [](int x, int) { return x % 3 == 0; });
    EXPECT_EQ(1, bin.Paste(&bpiece, tagPOINT{5, 1}));
    for (int x = 0; x < 20; ++x) {
        // White pixels of the piece overwrite black ones too: at x = 6 the piece has column 1,
        // which is white, so the target turns white there.
        const bool expected = (x >= 5 && x < 14) ? (x - 5) % 3 == 0 : true;
        EXPECT_EQ(expected, BlackAt(bin, x, 1)) << x;
        EXPECT_TRUE(BlackAt(bin, x, 0));
    }
    // Different depths paste nothing but report 1; an empty target gives 0.
    const CRawImage keep = target;
    EXPECT_EQ(1, target.Paste(&bpiece, tagPOINT{0, 0}));
    EXPECT_TRUE(SamePixels(keep, target));
    CRawImage empty;
    EXPECT_EQ(0, empty.Paste(&piece, tagPOINT{0, 0}));
}

TEST(EraseRect, InsideFillsTheClosedRectangleWithTheComplement) {
    CRawImage gray = GrayImage(10, 10, 7);
    EXPECT_EQ(1, gray.EraseRect(nullptr, tagRECT{2, 3, 5, 6}, 0, 1));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ((x >= 2 && x <= 5 && y >= 3 && y <= 6) ? 255 : 7, GrayAt(gray, x, y)) << x << "," << y;

    CRawImage colour = ColorImage(4, 4, BGR{1, 1, 1});
    // Clamping leaves columns 0 to 3 of row 0 only. Each channel is complemented on its own,
    // giving 239, 223 and 207.
    colour.EraseRect(nullptr, tagRECT{-3, -3, 99, 0}, 0x00102030, 1);
    EXPECT_EQ((BGR{255 - 0x10, 255 - 0x20, 255 - 0x30}), ColorAt(colour, 3, 0));
    EXPECT_EQ((BGR{1, 1, 1}), ColorAt(colour, 3, 1));

    CRawImage bin = BinaryImage(20, 2, [](int, int) { return false; });
    // Columns 3 to 17 cover part of the first byte, the whole second and two bits of the third, so
    // both partial masks are exercised.
    bin.EraseRect(nullptr, tagRECT{3, 0, 17, 0}, 0x00FFFFFF, 1);  // odd colour: black
    for (int x = 0; x < 20; ++x) EXPECT_EQ(x >= 3 && x <= 17, BlackAt(bin, x, 0)) << x;
    EXPECT_FALSE(BlackAt(bin, 5, 1));
    bin.EraseRect(nullptr, tagRECT{0, 0, 19, 1}, 2, 1);  // even colour: white
    EXPECT_FALSE(BlackAt(bin, 10, 0));

    // Outside the image: nothing changes, still 1.
    const CRawImage keep = gray;
    EXPECT_EQ(1, gray.EraseRect(nullptr, tagRECT{10, 0, 20, 5}, 0, 1));
    EXPECT_TRUE(SamePixels(keep, gray));
}

TEST(EraseRect, WithADestinationInsideChangesBothOutsideOnlyTheResult) {
    CRawImage src = GrayImage(8, 8, 0, 200);
    src.m_nLightType = 2;
    CRawImage dst;
    // With side 1 the fill is made in the source as well, and the destination then equals it,
    // resolution and light type included.
    EXPECT_EQ(1, src.EraseRect(&dst, tagRECT{1, 1, 2, 2}, 0, 1));
    EXPECT_EQ(255, GrayAt(src, 2, 2));
    EXPECT_TRUE(SamePixels(src, dst));
    EXPECT_EQ(200, dst.m_nXDpi);
    EXPECT_EQ(2, dst.m_nLightType);

    CRawImage src2 = GrayImage(8, 8, 0, 200);
    src2.m_nLightType = 2;
    const CRawImage before = src2;
    // With side 0 the source stays untouched, and the result gets 300 dpi and light type 1 instead
    // of the source's 200 and 2.
    EXPECT_EQ(1, src2.EraseRect(&dst, tagRECT{2, 2, 8, 8}, 0, 0));
    EXPECT_TRUE(SamePixels(before, src2));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ((x >= 2 && y >= 2) ? 0 : 255, GrayAt(dst, x, y)) << x << "," << y;
    EXPECT_EQ(300, dst.m_nXDpi);
    EXPECT_EQ(300, dst.m_nYDpi);
    EXPECT_EQ(1, dst.m_nLightType);
}

TEST(EraseRect, OutsideKeepsARectangleReachingTheLastRowAndColumn) {
    for (int bits : {1, 8, 24}) {
        CRawImage img;
        if (bits == 1) img = BinaryImage(12, 6, [](int, int) { return true; }, 150);
        if (bits == 8) img = GrayImage(12, 6, 0, 150);
        if (bits == 24) img = ColorImage(12, 6, BGR{0, 0, 0}, 150);
        img.m_nLightType = 4;
        EXPECT_EQ(1, img.EraseRect(nullptr, tagRECT{0, 0, 12, 6}, 0, 0));
        EXPECT_EQ(300, img.m_nXDpi);
        EXPECT_EQ(1, img.m_nLightType);
        // Nothing whitened: every pixel is still black.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool black = bits == 1 ? BlackAt(img, x, y) : img.m_lpRows[y][x * bits / 8] == 0;
                ASSERT_TRUE(black) << bits << ": " << x << "," << y;
            }
        img.EraseRect(nullptr, tagRECT{-4, 2, 5, 99}, 0, 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool black = bits == 1 ? BlackAt(img, x, y) : img.m_lpRows[y][x * bits / 8] == 0;
                // For side 0 the right edge is exclusive: right 5 keeps columns 0 to 4, whereas
                // side 1 also fills the column at right.
                ASSERT_EQ(x < 5 && y >= 2, black) << bits << ": " << x << "," << y;
            }
    }
}
