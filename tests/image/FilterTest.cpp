/*
 * Checks the median, descreen, despeckle and enhancement filters of CRawImage against results the
 * tests work out themselves. Images are drawn with the pxtest helpers, put through a filter and
 * compared with a reference, a hand-worked value or a copy saved beforehand. A null destination
 * asks for work in place, so where a test runs both ways on one image, the call with a destination
 * comes first, while the input is still unchanged. A return of 1 does not mean that pixels
 * changed: it also covers input on which the filter had nothing to do.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "image/filters/SpotRemoval.h"
#include "image/core/RawImage.h"
#include "support/CompsPaint.h"
#include "support/Paint.h"

using pxtest::BlackAt;
using pxtest::GrayAt;

namespace {

// 3x3 median by sorting, each byte of a pixel on its own; border 0.
CRawImage MedianReference(const CRawImage& in) {
    // Nothing below writes the border, so its zeros come from Init. An image under 3 pixels wide
    // or high has no inside pixel and is returned just as Init left it.
    CRawImage out;
    out.Init(in.m_nWidth, in.m_nHeight, in.m_nBitCount, in.m_nXDpi);
    const int s = in.m_nBitCount / 8;
    for (int y = 1; y + 1 < in.m_nHeight; ++y)
        for (int x = 1; x + 1 < in.m_nWidth; ++x)
            for (int c = 0; c < s; ++c) {
                std::vector<int> v;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) v.push_back(in.m_lpRows[y + dy][(x + dx) * s + c]);
                std::sort(v.begin(), v.end());
                // Nine values are sorted, so index 4 is the middle one, with four values before it
                // and four after.
                out.m_lpRows[y][x * s + c] = static_cast<unsigned char>(v[4]);
            }
    return out;
}

}  // namespace

TEST(FilterMedian, MatchesSortingOnGrayAndColour) {
    // Widths on both sides of the sixteen- and thirty-two-byte steps, and
    // images one or two pixels thin either way.
    const int sizes[][2] = {{3, 9}, {4, 9}, {17, 9}, {18, 9}, {33, 9}, {70, 9}, {1, 9}, {9, 1},
                            {2, 5}, {5, 2}, {35, 3}, {49, 4}, {66, 5}, {97, 3}, {130, 4}};
    for (const auto& size : sizes)
        for (int bits : {8, 24}) {
            const int width = size[0], height = size[1];
            CRawImage image = bits == 8 ? pxtest::NoiseGray(width, height, width)
                                        : pxtest::NoiseColor(width, height, width);
            // A reused destination with stale pixels: the border must still come out 0.
            CRawImage out;
            out.Init(width, height, bits, 300);
            // The fill runs over whole rows of m_nLineBytes, row padding included. The cast is
            // applied before the product, so the size is worked out in size_t.
            std::fill(out.m_lpBits, out.m_lpBits + static_cast<size_t>(out.m_nLineBytes) * height, 0xA5);
            ASSERT_EQ(1, image.MedianFilter(&out));
            // The reference is taken after the filter ran, so it counts on a call with a
            // destination leaving the source pixels as they were.
            const CRawImage expected = MedianReference(image);
            EXPECT_TRUE(pxtest::SamePixels(expected, out)) << width << "x" << height << " " << bits << "\n"
                                                            << pxtest::FirstDifference(expected, out);
        }
}

TEST(FilterMedian, WhiteImageGetsABlackBorderAlsoInPlace) {
    CRawImage image = pxtest::GrayImage(6, 5, static_cast<uint8_t>(255), 200);
    CRawImage out;
    ASSERT_EQ(1, image.MedianFilter(&out));
    EXPECT_EQ(200, out.m_nXDpi);
    // Must come after the call above, because it replaces the pixels of image. Filtering the
    // result once more would not give the same picture: at (1, 1) the black border would supply 5
    // of the 9 values, and the median would drop from 255 to 0.
    EXPECT_EQ(1, image.MedianFilter(nullptr));
    for (const CRawImage* img : {&out, &image})
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool border = x == 0 || y == 0 || x == 5 || y == 4;
                EXPECT_EQ(border ? 0 : 255, GrayAt(*img, x, y)) << x << "," << y;
            }
}

// The result depends on the destination as well as on the format: the same binary image gives 0
// with a destination and 1 without one.
TEST(FilterMedian, RefusesBinaryEmptyAndMissingDestination) {
    CRawImage bin = pxtest::Binary(8, 8);
    CRawImage out;
    EXPECT_EQ(0, bin.MedianFilter(&out));
    EXPECT_EQ(1, bin.MedianFilter(nullptr));
    CRawImage gray = pxtest::GrayImage(8, 8, static_cast<uint8_t>(7));
    EXPECT_EQ(1, gray.MedianFilter(nullptr));
    CRawImage empty;
    EXPECT_EQ(0, empty.MedianFilter(&out));
    // Too small for an inside: all border.
    CRawImage thin = pxtest::GrayImage(2, 9, static_cast<uint8_t>(7));
    ASSERT_EQ(1, thin.MedianFilter(&out));
    EXPECT_EQ(0, GrayAt(out, 1, 4));
}

// Source and destination are separate here, so the source must stay untouched and pixels outside
// the rectangle must be copied to the destination.
TEST(FilterDescreen, WholeBlocksTakeTheirMean) {
    // 8 x 8 rectangle, blocks of 4: four blocks, no leftovers.
    CRawImage image = pxtest::GrayImage(10, 10, [](int x, int y) { return static_cast<uint8_t>(10 * x + y); });
    const CRawImage before = image;
    tagRECT rect{1, 1, 9, 9};
    CRawImage out;
    ASSERT_EQ(1, image.DescreenRect(rect, 4, &out));
    EXPECT_TRUE(pxtest::SamePixels(before, image));
    // Reads the saved copy and truncates as integers do. For the block at (1, 1) the sum is 440,
    // and 440 / 16 gives 27, not 27.5.
    auto mean = [&](int x0, int y0) {
        int sum = 0;
        for (int y = y0; y < y0 + 4; ++y)
            for (int x = x0; x < x0 + 4; ++x) sum += GrayAt(before, x, y);
        return sum / 16;
    };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 1 && x < 9 && y >= 1 && y < 9;
            // The rectangle starts at 1, so the blocks start at 1 and 5 in both directions; tiling
            // counts from the corner of the rectangle, not from that of the image.
            const int expected = inside ? mean(x < 5 ? 1 : 5, y < 5 ? 1 : 5) : GrayAt(before, x, y);
            EXPECT_EQ(expected, GrayAt(out, x, y)) << x << "," << y;
        }
}

TEST(FilterDescreen, LeftoversTakeTheLastBlock) {
    // 10 x 9 at blocks of 4: two blocks per row, 2 columns and 1 row left.
    CRawImage image = pxtest::ColorImage(10, 9, [](int x, int y) {
        return pxtest::BGR{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 20), static_cast<uint8_t>(x + y)};
    });
    tagRECT rect{0, 0, 10, 9};
    ASSERT_EQ(1, image.DescreenRect(rect, 4, nullptr));
    // The second block of each block row starts at x = 4, so these two pixels hold the means that
    // the leftovers should repeat. For blue the sum is 22 * 20 * 4 = 1760, and 1760 / 16 = 110.
    const pxtest::BGR topRight = pxtest::ColorAt(image, 4, 0);
    const pxtest::BGR bottomRight = pxtest::ColorAt(image, 4, 4);
    EXPECT_EQ((4 + 5 + 6 + 7) * 20 * 4 / 16, topRight.b);
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 10; ++x) EXPECT_TRUE(topRight == pxtest::ColorAt(image, x, y)) << x << "," << y;
    // The leftover row takes the last block of the whole tiling across its full width. Columns 0
    // to 3 therefore match the block at (4, 4), not the one directly above them.
    for (int x = 0; x < 10; ++x) EXPECT_TRUE(bottomRight == pxtest::ColorAt(image, x, 8)) << x;
}

// Blocks are 2 x 2 pixels. Columns 0 and 1 hold 2 black pixels of 4, which is enough to blacken
// the block; columns 4 and 5 hold 1 of 4 and turn white, which also removes the single pixel.
TEST(FilterDescreen, BinaryBlocksTurnBlackAtHalf) {
    CRawImage image = pxtest::Binary(8, 2);
    pxtest::FillBinary(image, 0, 0, 2, 1, true);  // 2 of the first 4
    pxtest::SetBlack(image, 4, 0, true);          // 1 of the second 4
    tagRECT rect{0, 0, 4 * 2, 2};
    ASSERT_EQ(1, image.DescreenRect(rect, 2, nullptr));
    EXPECT_EQ(pxtest::BinArt(pxtest::BinaryFromArt({"##......", "##......"})), pxtest::BinArt(image));
}

TEST(FilterDescreen, GuardsBlocksAndRectangles) {
    CRawImage image = pxtest::NoiseGray(12, 12);
    const CRawImage before = image;
    tagRECT rect{0, 0, 12, 12};
    CRawImage out;
    EXPECT_EQ(0, image.DescreenRect(rect, 0, nullptr));
    EXPECT_EQ(0, image.DescreenRect(rect, -3, &out));
    // Narrower than a block: nothing to take values from.
    tagRECT narrow{2, 2, 5, 12};
    EXPECT_EQ(1, image.DescreenRect(narrow, 4, nullptr));
    tagRECT away{50, 50, 90, 90};
    EXPECT_EQ(1, image.DescreenRect(away, 4, nullptr));
    // Covers the calls so far: a refused block size, a rectangle 3 pixels wide for blocks of 4,
    // and one wholly outside must leave the pixels alone, although the last two return 1.
    EXPECT_TRUE(pxtest::SamePixels(before, image));
    // Partly outside: the inside part is tiled from its corner.
    tagRECT partly{-20, 8, 4, 40};
    // Clamped to the image, the rectangle becomes columns 0 to 3 and rows 8 to 11, exactly one
    // block. Its opposite corners must then be equal, while x = 4 lies just outside and keeps its
    // value.
    ASSERT_EQ(1, image.DescreenRect(partly, 4, nullptr));
    EXPECT_EQ(GrayAt(image, 0, 8), GrayAt(image, 3, 11));
    EXPECT_EQ(GrayAt(before, 4, 8), GrayAt(image, 4, 8));
    CRawImage empty;
    EXPECT_EQ(0, empty.DescreenRect(rect, 4, &out));
}

namespace {

// A line of 12 x 24 characters (each 288 pixels) starting at x.
void DrawWord(CRawImage& page, int x, int top, int letters) {
    // Letters start every 16 pixels and are 12 wide, leaving gaps of 4. Five letters from x = 40
    // put the last one at 104 to 116, the end being exclusive.
    for (int i = 0; i < letters; ++i) pxtest::FillBinary(page, x + 16 * i, top, x + 16 * i + 12, top + 24, true);
}

}  // namespace

// Both dots beside words lie 3 pixels from the last letter, so their size decides which one stays.
// The 4 x 4 size is also tried far from any text, where it must go.
TEST(FilterDeSpeckle, RemovesSpecklesAwayFromTextAndSmallDots) {
    CRawImage page = pxtest::Binary(600, 300);  // 300 dpi: unit 3
    DrawWord(page, 40, 100, 5);                 // letters end at x = 116
    pxtest::FillBinary(page, 119, 120, 123, 124, true);  // full stop 4 x 4 beside the word: stays
    DrawWord(page, 40, 200, 3);                          // letters end at x = 84
    pxtest::FillBinary(page, 87, 222, 89, 224, true);    // 2 x 2 dot beside the word: noise
    pxtest::FillBinary(page, 400, 40, 404, 44, true);    // lone 4 x 4 speck: noise
    pxtest::SetBlack(page, 500, 250, true);              // lone pixel: noise
    CRawImage out;
    ASSERT_EQ(1, page.DeSpeckle(&out, 5));
    // DeSpeckle cleans the source even when a destination is given, so the same checks apply to
    // both images.
    for (const CRawImage* img : {&page, &out}) {
        EXPECT_TRUE(BlackAt(*img, 120, 121));
        EXPECT_FALSE(BlackAt(*img, 87, 222));
        EXPECT_FALSE(BlackAt(*img, 401, 41));
        EXPECT_FALSE(BlackAt(*img, 500, 250));
        // Five and three letters make 8 * 288 = 2304 pixels, and the full stop adds 16. An exact
        // total of 2320 also catches damage to letters that the single probes would miss.
        EXPECT_EQ(8 * 288 + 16, pxtest::BinCount(*img));
    }
}

TEST(FilterDeSpeckle, ListsWhatItKeepsAndErases) {
    CRawImage page = pxtest::Binary(600, 300);
    DrawWord(page, 40, 100, 2);
    pxtest::SetBlack(page, 500, 250, true);
    CDeSpeckle d(&page);
    // Fills the two lists read below, so it has to run before them. The two letters are kept and
    // the lone pixel is erased.
    ASSERT_EQ(1, d.DeleteNoise(nullptr));
    ASSERT_EQ(2u, d.m_vecKeep.size());
    ASSERT_EQ(1u, d.m_vecErase.size());
    EXPECT_EQ(500, d.m_vecErase[0].left);
    // Rectangles are half-open: the pixel in row 250 has its bottom at 251.
    EXPECT_EQ(251, d.m_vecErase[0].bottom);
    EXPECT_EQ(1, d.ProcessTo(&page));
    EXPECT_EQ(1, d.Process());
}

TEST(FilterDeSpeckle, CleanPageLeavesTheDestinationAloneAndOtherImagesAreRefused) {
    CRawImage page = pxtest::Binary(600, 300);
    DrawWord(page, 40, 100, 4);
    // Deliberately of another size and depth, so that any write by DeSpeckle would show. A caller
    // cannot count on the destination holding the page after a return of 1.
    CRawImage out = pxtest::GrayImage(3, 3, static_cast<uint8_t>(1));
    ASSERT_EQ(1, page.DeSpeckle(&out, 0));
    EXPECT_EQ(8, out.m_nBitCount);
    CRawImage gray = pxtest::GrayImage(30, 30, static_cast<uint8_t>(0));
    EXPECT_EQ(0, gray.DeSpeckle(nullptr, 0));
    CRawImage empty;
    EXPECT_EQ(0, empty.DeSpeckle(nullptr, 0));
    CRawImage blank = pxtest::Binary(40, 40);
    EXPECT_EQ(1, blank.DeSpeckle(nullptr, 0));
}

namespace {

// Gray paper lit unevenly (150 at the top-left corner to 250 at the
// bottom-right) with dark strokes 3 pixels wide.
bool Stroke(int x, int y) { return (y % 40 >= 18 && y % 40 < 21 && x % 60 < 45) || (x % 60 == 10 && y % 40 < 30); }

CRawImage ShadedPage(int width, int height) {
    return pxtest::ColorImage(width, height, [=](int x, int y) {
        // The divisions are done in integers, so the top value is not quite reached: at 400 x 300
        // the last pixel gets 150 + 49 + 49 = 248.
        const uint8_t paper = static_cast<uint8_t>(150 + 50 * x / width + 50 * y / height);
        const uint8_t v = Stroke(x, y) ? 30 : paper;
        return pxtest::BGR{v, v, v};
    });
}

}  // namespace

TEST(FilterEnhancement, ShadedPaperComesOutEven) {
    CRawImage page = ShadedPage(400, 300);
    const CRawImage before = page;
    CRawImage out;  // made by the operation
    EXPECT_EQ(1, page.EnhancementEx(&out, 0, 0, 50));
    ASSERT_EQ(24, out.m_nBitCount);
    ASSERT_EQ(400, out.m_nWidth);
    EXPECT_TRUE(pxtest::SamePixels(before, page));
    int paperMin = 255, paperMax = 0, strokeMax = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const pxtest::BGR c = pxtest::ColorAt(out, x, y);
            // An assertion, so the first coloured pixel ends the test instead of reporting up to
            // 120000 of them.
            ASSERT_TRUE(c.b == c.g && c.g == c.r);
            if (Stroke(x, y)) {
                strokeMax = std::max<int>(strokeMax, c.g);
            } else {
                paperMin = std::min<int>(paperMin, c.g);
                paperMax = std::max<int>(paperMax, c.g);
            }
        }
    // 193 + 50 times value over background: 243 wherever the paper shows.
    EXPECT_EQ(243, paperMax);
    // The lower bound leaves 7 levels for error in the estimated background. Strokes of 30 are
    // scaled by the same rule: on paper of 150 they come to about 30 * 243 / 150 = 48, under the
    // limit of 60.
    EXPECT_GE(paperMin, 236);
    EXPECT_LE(strokeMax, 60);

    // Without a strength the gain is 293: the paper saturates.
    CRawImage white;
    EXPECT_EQ(1, page.Enhancement(&white, 0, 0));
    // At (200, 5) there is paper and at (10, 5) a vertical stroke. With paper of 151 around it,
    // the stroke comes to about 30 * 293 / 151 = 58.
    EXPECT_TRUE(pxtest::ColorAt(white, 200, 5) == (pxtest::BGR{255, 255, 255}));
    EXPECT_LT(pxtest::ColorAt(white, 10, 5).g, 80);  // a stroke
}

TEST(FilterEnhancement, DarkPageIsCorrectedAsItsNegativeAndTheSourceKept) {
    CRawImage page = pxtest::ColorImage(120, 90, [](int x, int y) {
        const uint8_t v = (x % 30 < 3) ? 220 : static_cast<uint8_t>(40 + y / 10);
        return pxtest::BGR{v, v, v};
    });
    const CRawImage before = page;
    CRawImage out;
    EXPECT_EQ(1, page.EnhancementEx(&out, 0, 0, 100));
    EXPECT_TRUE(pxtest::SamePixels(before, page));
    // Background: inverted, brought to 293 (clamped to 255), inverted back.
    EXPECT_TRUE(pxtest::ColorAt(out, 15, 45) == (pxtest::BGR{0, 0, 0}));
    // At row 45 the paper is 44, or 211 inverted, and the light stroke of 220 becomes 35. Scaled,
    // that is about 35 * 293 / 211 = 48, and inverted back about 207.
    EXPECT_GT(pxtest::ColorAt(out, 1, 45).g, 150);
    // In place gives the same picture.
    EXPECT_EQ(1, page.EnhancementEx(nullptr, 0, 0, 100));
    EXPECT_TRUE(pxtest::SamePixels(out, page));
}

// Gray and empty images return 1 but nothing is written: the destination keeps its width of 2 and
// the gray source its value of 100.
TEST(FilterEnhancement, OnlyColourImagesAreCorrected) {
    CRawImage gray = pxtest::GrayImage(50, 50, static_cast<uint8_t>(100));
    CRawImage out = pxtest::GrayImage(2, 2, static_cast<uint8_t>(3));
    EXPECT_EQ(1, gray.EnhancementEx(&out, 0, 0, 10));
    EXPECT_EQ(2, out.m_nWidth);
    EXPECT_EQ(1, gray.Enhancement(nullptr, 0, 0));
    EXPECT_EQ(100, GrayAt(gray, 7, 7));
    CRawImage empty;
    EXPECT_EQ(1, empty.Enhancement(&out, 0, 0));
    EXPECT_EQ(2, out.m_nWidth);
}

TEST(FilterRobustness, TinyImagesAndFarRectanglesRunClean) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {1, 7}, {5, 1}, {3, 3}};
    for (const auto& s : sizes) {
        CRawImage gray = pxtest::NoiseGray(s[0], s[1]);
        CRawImage colour = pxtest::NoiseColor(s[0], s[1]);
        CRawImage bin = pxtest::NoiseBinary(s[0], s[1]);
        // Shared by the calls below, so a destination left by one filter is handed to the next
        // with a different depth.
        CRawImage out;
        EXPECT_EQ(1, gray.MedianFilter(&out));
        EXPECT_EQ(1, colour.MedianFilter(nullptr));
        EXPECT_EQ(1, bin.DeSpeckle(nullptr, 0));
        EXPECT_EQ(1, colour.EnhancementEx(&out, 0, 0, 20));
        EXPECT_EQ(24, out.m_nBitCount);
        for (CRawImage* img : {&gray, &colour, &bin}) {
            // In order: the exact image, a rectangle reaching past every side, one wholly outside,
            // and one whose right and bottom come before its left and top.
            tagRECT rects[] = {{0, 0, s[0], s[1]}, {-100, -100, 100, 100}, {-9, -9, -1, -1}, {5, 5, 2, 2}};
            for (tagRECT& r : rects) {
                EXPECT_EQ(1, img->DescreenRect(r, 2, nullptr));
                EXPECT_EQ(1, img->DescreenRect(r, 1, &out));
            }
        }
    }
}
