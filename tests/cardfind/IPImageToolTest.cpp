/*
 * Paints small images with CIPImageTool's drawing calls and reads single pixels back, and runs its
 * histogram helpers on short counts with known answers. Drawing in colour turns a gray image into
 * a 24-bit one in place, so the depth is asserted before colours are read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/IPImageTool.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

namespace {

TEST(IPImageTool, MaskZeroClearsOnePixel) {
    CIPImageTool tool;
    // The complement is computed as int, so a mask of 0x80 gives -129; the cast brings it back to
    // 0x7F, which an unsigned char can equal.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(CIPImageTool::m_mask0[j], static_cast<unsigned char>(~CIPImageTool::m_mask1[j]));
}

TEST(IPImageTool, DrawingTurnsGrayIntoColour) {
    CIPImageTool tool;
    CRawImage img = pxtest::GrayImage(40, 30, 90);
    // Right and bottom are exclusive, so the border's far corner is pixel (19, 14).
    tool.DrawRegionBorder(img, tagRECT{5, 5, 20, 15}, 0x0000FFul);
    ASSERT_EQ(img.m_nBitCount, 24);
    const pxtest::BGR red{0, 0, 255}, gray{90, 90, 90};
    EXPECT_EQ(pxtest::ColorAt(img, 5, 5), red);
    EXPECT_EQ(pxtest::ColorAt(img, 19, 14), red);
    EXPECT_EQ(pxtest::ColorAt(img, 10, 10), gray);
    EXPECT_EQ(pxtest::ColorAt(img, 0, 0), gray);

    CRawImage line = pxtest::GrayImage(40, 30, 200);
    tool.DrawLine(line, tagPOINT{2, 10}, tagPOINT{30, 10}, 0xFF0000ul);
    ASSERT_EQ(line.m_nBitCount, 24);
    EXPECT_EQ(pxtest::ColorAt(line, 15, 10), (pxtest::BGR{255, 0, 0}));
    EXPECT_EQ(pxtest::ColorAt(line, 15, 11), (pxtest::BGR{200, 200, 200}));

    // A colour image is drawn on as it is.
    CRawImage colour = pxtest::ColorImage(20, 20, {1, 2, 3});
    tool.DrawRegionBorder(colour, tagRECT{0, 0, 20, 20}, 0x00FF00ul);
    EXPECT_EQ(pxtest::ColorAt(colour, 0, 7), (pxtest::BGR{0, 255, 0}));
    EXPECT_EQ(pxtest::ColorAt(colour, 7, 7), (pxtest::BGR{1, 2, 3}));
}

TEST(IPImageTool, HistogramPeaksAndMaximum) {
    const std::vector<int> hist = {0, 3, 1, 1, 7, 2, 7, 4, 5, 5, 0};
    // The 9s show that zeros are written too. Of the equal neighbours 5 and 5 only the first is
    // marked, while both separate 7s count as the maximum.
    std::vector<unsigned char> marks(hist.size(), 9);
    CIPImageTool::EnhanceHistogram(hist.data(), static_cast<int>(hist.size()), marks.data());
    const std::vector<unsigned char> want = {0, 1, 0, 0, 2, 0, 2, 0, 1, 0, 0};
    EXPECT_EQ(marks, want);
    const std::vector<int> empty(4, 0);
    CIPImageTool::EnhanceHistogram(empty.data(), 4, marks.data());
    EXPECT_EQ(std::vector<unsigned char>(marks.begin(), marks.begin() + 4), std::vector<unsigned char>(4, 0));
}

TEST(IPImageTool, HistogramBarsAndTops) {
    const int hist[] = {10, 5, 0, 20};
    for (bool tops : {false, true}) {
        CRawImage img = pxtest::GrayImage(6, 20, 255);
        CIPImageTool::DrawHistogram(img, hist, 4, 0, tops);
        // Bars of 10, 5, 0 and 20 rows from the bottom.
        const int heights[] = {10, 5, 0, 20, 0, 0};
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 20; ++y) {
                const int h = heights[x];
                // Row 0 is the top, so a bar of 10 in 20 rows starts at y = 10.
                const bool inBar = h > 0 && y >= 20 - h && (!tops || y == 20 - h);
                EXPECT_EQ(pxtest::GrayAt(img, x, y), inBar ? 0 : 255) << x << "," << y << (tops ? " tops" : " bars");
            }
    }
}

}  // namespace
