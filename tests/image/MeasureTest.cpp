#include <climits>

#include <gtest/gtest.h>

#include "image/ops/PixelMeasures.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

TEST(MeasureCounts, BlackIsAddedToAndPaddingIsIgnored) {
    CRawImage bin = BinaryImage(13, 3, [](int x, int y) { return x < 9 || (y == 1 && x == 12); });
    // Dirty padding bits after the last pixel must not count.
    for (int y = 0; y < 3; ++y) bin.m_lpRows[y][1] |= 0x07;
    int black = 5, white = -1;
    EXPECT_EQ(1, bin.GetBlackCount(black, white));
    EXPECT_EQ(5 + 27 + 1, black);
    EXPECT_EQ(39 - black, white);
    // Wrong depth: outputs untouched, the operation still reports 1.
    CRawImage gray = GrayImage(4, 4, 0);
    black = 3;
    white = 4;
    EXPECT_EQ(1, gray.GetBlackCount(black, white));
    EXPECT_EQ(3, black);
    EXPECT_EQ(4, white);
    CGetBlackCount op(&gray);
    EXPECT_EQ(0, op.GetBlackCount(black, white));
}

TEST(MeasureMeans, ColumnAndRowMeansWithClampedIndexes) {
    CRawImage c = ColorImage(4, 3, [](int x, int y) { return BGR{uint8_t(x), uint8_t(10 * y), uint8_t(100 + x + y)}; });
    int r = -1, g = -1, b = -1;
    EXPECT_EQ(1, c.GetColumnRGB(r, g, b, 99));  // the last column
    EXPECT_EQ(104, r);                           // (103 + 104 + 105) / 3
    EXPECT_EQ(10, g);
    EXPECT_EQ(3, b);
    c.GetColumnRGB(r, g, b, -4);
    EXPECT_EQ(101, r);
    EXPECT_EQ(0, b);
    c.GetLineRGB(r, g, b, 7);  // the last row
    EXPECT_EQ(103, r);         // (102 + 103 + 104 + 105) / 4
    EXPECT_EQ(20, g);
    EXPECT_EQ(1, b);
    CRawImage gray = GrayImage(3, 3, 1);
    r = g = b = 9;
    EXPECT_EQ(1, gray.GetLineRGB(r, g, b, 0));
    CGetLineRGB op(&gray);
    EXPECT_EQ(0, op.GetRGB(r, g, b, 0));
    EXPECT_EQ(9, r);
}

TEST(MeasureBlank, UniformPagesAreBlankWhateverTheLimits) {
    CRawImage white = BinaryImage(50, 40, [](int, int) { return false; });
    CRawImage black = BinaryImage(50, 40, [](int, int) { return true; });
    EXPECT_EQ(1, white.IsBlankPage(300, 0, 1000000));
    EXPECT_EQ(1, black.IsBlankPage(300, 0, 1000000));
    CRawImage gray = GrayImage(60, 60, 250);
    EXPECT_EQ(1, gray.IsBlankPage(300, 0, 1000000));
}

TEST(MeasureBlank, LargeComponentsAndTheMinorityRatioDecide) {
    // One square blob of `pixels` black pixels on a 100 x 100 page.
    auto page = [](int side, int extra, int dpi) {
        return BinaryImage(100, 100, [=](int x, int y) { return (x >= 10 && x < 10 + side && y >= 10 && y < 10 + side) ||
                                                               (y == 10 + side && x >= 10 && x < 10 + extra); }, dpi);
    };
    CRawImage p301 = page(15, 76, 300);  // 225 + 76 = 301 pixels, one component
    CRawImage p300 = page(15, 75, 300);
    EXPECT_EQ(0, p301.IsBlankPage(300, 300, 1));
    EXPECT_EQ(1, p300.IsBlankPage(300, 300, 32));  // (10000 - 300) / 300 = 32
    EXPECT_EQ(0, p300.IsBlankPage(300, 300, 33));
    // The limit scales with the page's dpi over the resolution given, and a
    // resolution below 50 counts as 300.
    CRawImage p301hi = page(15, 76, 600);
    EXPECT_EQ(1, p301hi.IsBlankPage(300, 300, 32));
    EXPECT_EQ(1, p301hi.IsBlankPage(10, 300, 32));
    EXPECT_EQ(0, p301hi.IsBlankPage(600, 300, 1));
    // Mostly black: the white pixels are the minority.
    CRawImage inverted = BinaryImage(100, 100, [](int x, int y) { return !(x < 10 && y < 10); });
    EXPECT_EQ(0, inverted.IsBlankPage(300, 1000000, 100));
    EXPECT_EQ(1, inverted.IsBlankPage(300, 1000000, 99));
    // A limit far beyond any component count (absurd dpi) lets the ratio
    // decide; one far below it makes every component too large.
    CRawImage odd = page(15, 76, 300);
    odd.m_nXDpi = odd.m_nYDpi = INT_MAX;
    EXPECT_EQ(1, odd.IsBlankPage(50, INT_MAX, 32));
    EXPECT_EQ(0, odd.IsBlankPage(50, INT_MIN, 1));
}
