#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "image/components/EraseBlackBorder.h"
#include "image/components/Hough.h"
#include "image/core/RawImage.h"
#include "support/CompsPaint.h"
#include "support/Paint.h"

using pxtest::BlackAt;

namespace {

const int kW = 2480;
const int kH = 3508;

// "Text": rows of small blocks between columns 400 and 1952 (whole bytes),
// shifted from line to line so that no white column runs through them.
void DrawText(CRawImage& page) {
    for (int line = 0; line < 12; ++line)
        for (int c = -1; c < 60; ++c) {
            const int x = 400 + 26 * c + (11 * line) % 26, y = 900 + 120 * line;
            pxtest::FillBinary(page, std::max(x, 400), y, std::min(x + 18, 1952), y + 30, true);
        }
}

int BlackInRows(const CRawImage& img, int y0, int y1, int x0, int x1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += BlackAt(img, x, y) ? 1 : 0;
    return n;
}

}  // namespace

TEST(BorderHough, PeakOfCollinearPoints) {
    CHough hough;
    ASSERT_EQ(1, hough.Init(181, 0, 500, 0, M_PI));
    // Points on the row y = 100: the line at angle pi/2, distance 100.
    for (int x = 0; x < 300; x += 3) hough.AddPoint(tagPOINT{x, 100});
    hough.AddPoint(tagPOINT{100000, 100000});  // outside the accumulator: dropped
    double angle = 0, distance = 0;
    EXPECT_EQ(100, hough.GetPeak(angle, distance));
    EXPECT_NEAR(M_PI / 2, angle, 1e-9);
    EXPECT_NEAR(100, distance, 1.0);

    CHough binned;
    ASSERT_EQ(1, binned.Init(3, 10, 50, 0, 1));
    EXPECT_EQ(0, binned.GetPeak(angle, distance));  // all zero: the last counter wins
    EXPECT_DOUBLE_EQ(1.0, angle);
    EXPECT_DOUBLE_EQ(40.0, distance);
    EXPECT_EQ(0, binned.Init(0, 10, 50, 0, 1));
    EXPECT_EQ(0, binned.GetPeak(angle, distance));
}

TEST(BorderErase, BlankPageIsUntouchedAndOtherImagesRefused) {
    CRawImage page = pxtest::Binary(kW, kH);
    EXPECT_EQ(1, page.EraseBlackBorder(nullptr, 0));
    EXPECT_EQ(0, pxtest::BinCount(page));
    // A few specks still make a blank page, even one by the edge that the
    // stripe step would take.
    pxtest::FillBinary(page, 10, 10, 13, 13, true);
    pxtest::FillBinary(page, 1200, 1700, 1210, 1710, true);
    EXPECT_EQ(1, page.EraseBlackBorder(nullptr, 0));
    EXPECT_EQ(109, pxtest::BinCount(page));

    CRawImage gray = pxtest::GrayImage(64, 64, static_cast<uint8_t>(0));
    CRawImage out;
    EXPECT_EQ(0, gray.EraseBlackBorder(nullptr, 0));
    EXPECT_EQ(0, gray.EraseBlackBorder(&out, 0));
    CRawImage colour = pxtest::ColorImage(64, 64, pxtest::BGR{0, 0, 0});
    EXPECT_EQ(0, colour.EraseBlackBorder(nullptr, 0));
    CRawImage empty;
    EXPECT_EQ(0, empty.EraseBlackBorder(nullptr, 0));
    EXPECT_EQ(0, empty.EraseBlackBorder(&out, 0));
}

TEST(BorderErase, BandAlongTheTopIsRemovedAndTheTextKept) {
    CRawImage page = pxtest::Binary(kW, kH);
    DrawText(page);
    const int text = pxtest::BinCount(page);
    pxtest::FillBinary(page, 0, 0, kW, 100, true);
    ASSERT_EQ(1, page.EraseBlackBorder(nullptr, 0));
    EXPECT_EQ(0, BlackInRows(page, 0, 200, 0, kW));
    EXPECT_EQ(text, pxtest::BinCount(page));
}

TEST(BorderErase, BandsAlongEachSideAreRemoved) {
    struct Band {
        int left, top, right, bottom;
    } bands[] = {{0, kH - 90, kW, kH}, {0, 0, 80, kH}, {kW - 70, 0, kW, kH}};
    for (const Band& b : bands) {
        CRawImage page = pxtest::Binary(kW, kH);
        DrawText(page);
        const int text = pxtest::BinCount(page);
        pxtest::FillBinary(page, b.left, b.top, b.right, b.bottom, true);
        CEraseBlackBorder eraser(&page);
        ASSERT_EQ(1, eraser.Process());
        EXPECT_EQ(text, pxtest::BinCount(page)) << b.left << "," << b.top;
    }
}

TEST(BorderErase, SlantedBandFollowsItsLine) {
    // The lower edge of the band falls from row 120 to row 160 across the
    // page; everything above it goes, the text stays.
    CRawImage page = pxtest::Binary(kW, kH);
    DrawText(page);
    const int text = pxtest::BinCount(page);
    for (int x = 0; x < kW; ++x) pxtest::FillBinary(page, x, 0, x + 1, 120 + 40 * x / kW, true);
    CEraseBlackBorder eraser(&page);
    eraser.EraseHugeBlackEdge(0);
    EXPECT_EQ(text, pxtest::BinCount(page));
    EXPECT_NEAR(130, eraser.m_nTop0, 12);
    EXPECT_NEAR(170, eraser.m_nTop1, 12);
}

TEST(BorderErase, ShortBandGetsTooFewVotes) {
    CRawImage page = pxtest::Binary(kW, kH);
    pxtest::FillBinary(page, 0, 0, 500, 100, true);  // about 170 sampled columns
    const int before = pxtest::BinCount(page);
    CEraseBlackBorder eraser(&page);
    eraser.EraseHugeBlackEdge(0);
    EXPECT_EQ(before, pxtest::BinCount(page));
    EXPECT_EQ(0, eraser.m_nTop0);
    EXPECT_EQ(0, eraser.m_nTop1);
}

TEST(BorderErase, StripesNearTheEdgesGo) {
    CRawImage page = pxtest::Binary(kW, kH);
    DrawText(page);
    const int text = pxtest::BinCount(page);
    pxtest::FillBinary(page, 300, 30, 2000, 36, true);     // a thin stripe under the top edge
    pxtest::FillBinary(page, 2440, 1000, 2446, 2000, true);  // one by the right edge
    pxtest::FillBinary(page, 1200, 140, 1203, 143, true);  // a small speck within 1/20
    CEraseBlackBorder eraser(&page);
    eraser.EraseStripeBlackEdge();
    EXPECT_EQ(text, pxtest::BinCount(page));
}

TEST(BorderErase, BandStepLeavesWhiteStartingColumnsAlone) {
    // Nothing black in the byte column at a quarter of the row: no scale to
    // judge the left side by, so nothing there is whitened.
    CRawImage page = pxtest::Binary(800, 1000);
    pxtest::FillBinary(page, 20, 300, 120, 340, true);
    const int before = pxtest::BinCount(page);
    CEraseBlackBorder eraser(&page);
    eraser.EraseBlackEdge();
    EXPECT_EQ(before, pxtest::BinCount(page));
}

TEST(BorderErase, BandStepFindsTheGapBeforeASideBand) {
    CRawImage page = pxtest::Binary(800, 1000);
    for (int y = 100; y < 900; y += 20) pxtest::FillBinary(page, 60, y, 760, y + 8, true);  // text lines
    pxtest::FillBinary(page, 0, 0, 24, 1000, true);  // a band, a white gap, then text
    CEraseBlackBorder eraser(&page);
    eraser.EraseBlackEdge();
    EXPECT_EQ(0, BlackInRows(page, 0, 1000, 0, 24));
    EXPECT_TRUE(BlackAt(page, 100, 100));
    EXPECT_TRUE(BlackAt(page, 700, 100));
}

TEST(BorderErase, ProcessToKeepsTheInsideOfTheFirstCleanRing) {
    // Ring 0 clean: all but the last row and the byte of the last column.
    CRawImage page = pxtest::Binary(203, 150);
    pxtest::FillBinary(page, 1, 1, 203, 150, true);
    pxtest::FillBinary(page, 0, 0, 203, 1, false);
    pxtest::FillBinary(page, 0, 0, 1, 150, false);
    pxtest::FillBinary(page, 202, 0, 203, 150, false);
    pxtest::FillBinary(page, 0, 149, 203, 150, false);
    CRawImage out;
    ASSERT_EQ(1, page.EraseBlackBorder(&out, 0));
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 203; ++x) {
            const bool kept = y < 149 && x < 200;
            EXPECT_EQ(kept && BlackAt(page, x, y), BlackAt(out, x, y)) << x << "," << y;
        }

    // A black frame 6 pixels wide: the first ring inside it bounds the copy.
    CRawImage framed = pxtest::Binary(400, 300);
    pxtest::FillBinary(framed, 0, 0, 400, 300, true);
    pxtest::FillBinary(framed, 6, 6, 394, 294, false);
    pxtest::FillBinary(framed, 100, 100, 120, 120, true);
    CRawImage inside;
    ASSERT_EQ(1, framed.EraseBlackBorder(&inside, 0));
    EXPECT_EQ(400, pxtest::BinCount(inside));
    EXPECT_TRUE(BlackAt(inside, 100, 100));

    // No clean ring: everything is copied.
    CRawImage black = pxtest::Binary(100, 100);
    pxtest::FillBinary(black, 0, 0, 100, 100, true);
    ASSERT_EQ(1, black.EraseBlackBorder(&inside, 0));
    EXPECT_EQ(10000, pxtest::BinCount(inside));
    // Into the source itself: through a copy.
    CEraseBlackBorder self(&framed);
    ASSERT_EQ(1, self.ProcessTo(&framed));
    EXPECT_EQ(400, pxtest::BinCount(framed));
}

TEST(BorderErase, SmallAndOddImagesRunClean) {
    const int sizes[][2] = {{1, 1}, {2, 3}, {9, 1}, {1, 40}, {17, 23}, {64, 100}, {130, 41}};
    for (const auto& s : sizes) {
        CRawImage page = pxtest::NoiseBinary(s[0], s[1], 3);
        CRawImage out;
        EXPECT_EQ(1, page.EraseBlackBorder(&out, 0));
        EXPECT_EQ(s[0], out.m_nWidth);
        EXPECT_EQ(1, page.EraseBlackBorder(nullptr, 0));
        CEraseBlackBorder eraser(&page);
        eraser.EraseCorner();
        for (int side = -1; side < 5; ++side) eraser.EraseHugeBlackEdge(side);
    }
}
