#include <gtest/gtest.h>

#include <algorithm>

#include "AutoCropSupport.h"

using namespace autocroptest;

namespace {
CAutoCrop* Page(CAutoCrop& crop, int width, int height, int type) {
    crop.m_nImgWidth = width;
    crop.m_nImgHeight = height;
    crop.m_nCropType = type;
    return &crop;
}
}  // namespace

TEST(AutoCropResize, SmallOperations) {
    EXPECT_EQ(CAutoCrop::mid(3, 1, 2), 2);
    EXPECT_EQ(CAutoCrop::mid(1, 2, 3), 2);
    EXPECT_EQ(CAutoCrop::mid(5, 5, 1), 5);
    tagRECT out = R(0, 0, 0, 0);
    EXPECT_EQ(CAutoCrop::CalOverLapRegion(R(0, 0, 10, 10), R(10, 0, 20, 10), out), 1);
    EXPECT_TRUE(Same(out, R(10, 0, 10, 10)));
    EXPECT_EQ(CAutoCrop::CalOverLapRegion(R(0, 0, 10, 10), R(11, 0, 20, 10), out), 0);
    EXPECT_EQ(CAutoCrop::CalOverLapRegion(R(0, 0, 10, 10), R(5, 5, 20, 20), out), 1);
    EXPECT_TRUE(Same(out, R(5, 5, 10, 10)));
    EXPECT_TRUE(CAutoCrop::BeIntersection(R(0, 0, 10, 10), R(10, 10, 20, 20)));
    EXPECT_FALSE(CAutoCrop::BeIntersection(R(0, 0, 10, 10), R(10, 11, 20, 20)));
}

TEST(AutoCropResize, RegionWithoutLinesTakesTheHalfPageOfTheText) {
    CAutoCrop crop;
    Page(crop, 1000, 800, 0);
    // Text over 30 % of the page, in its lower half, whole flag unset.
    tagRECT text = R(100, 420, 700, 820);
    tagRECT n = text;
    crop.ResizeRegion(false, false, false, false, false, true, 1.5454545454545454, text, n);
    EXPECT_TRUE(Same(n, R(1, 400, 999, 799)));
    // Vertical text on the left half.
    text = R(50, 100, 450, 700);
    n = text;
    crop.ResizeRegion(false, false, false, false, false, false, 0.6470588235294118, text, n);
    EXPECT_TRUE(Same(n, R(1, 1, 500, 799)));
    // With the whole flag and more than two fifths of the page: the page.
    text = R(100, 100, 900, 600);
    n = text;
    crop.ResizeRegion(false, false, false, false, true, true, 1.5454545454545454, text, n);
    EXPECT_TRUE(Same(n, R(1, 1, 999, 799)));
    // A small text region grows by an eighth of its size on every side.
    text = R(400, 300, 560, 380);
    n = text;
    crop.ResizeRegion(false, false, false, false, true, true, 1.5454545454545454, text, n);
    EXPECT_TRUE(Same(n, R(380, 290, 580, 390)));
}

TEST(AutoCropResize, RegionCompletesTheSidesWithoutLines) {
    CAutoCrop crop;
    Page(crop, 2000, 2000, 0);
    const double ratio = 1.5454545454545454;
    struct Case {
        bool l, t, r, b;
        tagRECT text, in, out;
    } cases[] = {
        // All four found: unchanged.
        {true, true, true, true, R(150, 150, 500, 280), R(100, 100, 600, 300), R(100, 100, 600, 300)},
        // Right, top and bottom: left = 600 - 200 x ratio (290.9).
        {false, true, true, true, R(100, 120, 580, 280), R(100, 100, 600, 300), R(290, 100, 600, 300)},
        // Top and bottom only: the width grows on both sides to 200 x ratio.
        {false, true, false, true, R(300, 120, 500, 280), R(300, 100, 500, 300), R(246, 100, 554, 300)},
        // Left only: top, right and bottom move out by the left side's distance.
        {true, false, false, false, R(200, 200, 500, 400), R(150, 200, 500, 400), R(150, 150, 550, 450)},
    };
    for (const Case& c : cases) {
        tagRECT n = c.in;
        crop.ResizeRegion(c.l, c.t, c.r, c.b, false, true, ratio, c.text, n);
        EXPECT_TRUE(Same(n, c.out)) << n.left << " " << n.top << " " << n.right << " " << n.bottom;
    }
}

TEST(AutoCropResize, RatioLeavesCloseAspectsAlone) {
    CAutoCrop crop;
    Page(crop, 2000, 2000, 1);
    tagRECT n = R(100, 100, 250, 200);  // 1.5
    crop.ResizeRegionByRatio(false, false, false, false, true, 1.6666666666666667, R(120, 120, 230, 180), n);
    EXPECT_TRUE(Same(n, R(100, 100, 250, 200)));
    // Too narrow with text reaching to the right: the right side grows to
    // the text when that fits the ratio.
    n = R(100, 100, 200, 200);
    crop.ResizeRegionByRatio(true, true, false, true, true, 1.6666666666666667, R(100, 100, 250, 200), n);
    EXPECT_TRUE(Same(n, R(100, 100, 260, 200)));
}

TEST(AutoCropResize, CandidateLinesOnlyWithinTheRatio) {
    CAutoCrop crop;
    Page(crop, 2000, 2000, 0);
    const double ratio = 1.5454545454545454;
    // 400 x 400 (error 0.55): a line at y 240 gives 400 / 260 = 1.54.
    tagRECT n = R(100, 100, 500, 500);
    std::vector<LIINE_INFO> hc = {Line(100, 240, 500, 240)}, vc;
    crop.ResizeRegionByCandidateLine(hc, vc, true, ratio, n, n, false);
    EXPECT_EQ(n.top, 240);
    // Lines that leave the aspect 0.3 or more away are never taken.
    n = R(100, 100, 500, 500);
    hc = {Line(100, 200, 500, 200)};  // 400 / 300 = 1.33: closer, still 0.21 off: taken
    crop.ResizeRegionByCandidateLine(hc, vc, true, ratio, n, n, false);
    EXPECT_EQ(n.top, 200);
    n = R(100, 100, 500, 500);
    hc = {Line(100, 150, 500, 150)};  // 400 / 350 = 1.14: 0.40 off
    crop.ResizeRegionByCandidateLine(hc, vc, true, ratio, n, n, false);
    EXPECT_EQ(n.top, 100);
}

TEST(AutoCropResize, SideMovesBeyondTheTextWithEnoughBoxes) {
    CAutoCrop crop;
    Page(crop, 1000, 800, 5);
    std::vector<tagRECT> boxes = Blocks(5, 100, 120, 40, 20, 10);
    const tagRECT text = R(100, 100, 900, 700);
    tagRECT n = R(100, 300, 900, 700);
    crop.ResizeSide(boxes, text, n, true, 5);
    EXPECT_TRUE(Same(n, R(100, 300, 900, 700)));
    crop.ResizeSide(boxes, text, n, true, 1);
    EXPECT_TRUE(Same(n, R(100, 95, 900, 700)));
    // Four boxes are not enough.
    boxes.pop_back();
    n = R(100, 300, 900, 700);
    crop.ResizeSide(boxes, text, n, true, 0);
    EXPECT_EQ(n.top, 300);
}

TEST(AutoCropResize, LeftSideBackToTheText) {
    CAutoCrop crop;
    Page(crop, 2000, 2000, 3);
    const tagRECT text = R(100, 100, 600, 400);
    std::vector<tagRECT> boxes = {R(95, 120, 300, 140), R(100, 160, 300, 180), R(110, 200, 300, 220)};
    // The left side 40 right of the text (at most a fifth of 500), three
    // boxes starting left of it, (600 - 100) / 300 = 1.67 within 0.2 of 1.6.
    tagRECT n = R(140, 100, 600, 400);
    crop.ResizeLeft(boxes, 1.6, text, n);
    EXPECT_EQ(n.left, 100);
    n = R(140, 100, 600, 400);
    crop.ResizeLeft(boxes, 1.2, text, n);
    EXPECT_EQ(n.left, 140);
    boxes.pop_back();
    crop.ResizeLeft(boxes, 1.6, text, n);
    EXPECT_EQ(n.left, 140);
}

TEST(AutoCropResize, BusinessCardRegionFromTextOrLines) {
    CAutoCrop crop;
    Page(crop, 1000, 800, 0);
    crop.m_bHorizontal = true;
    const tagRECT lines = R(50, 50, 950, 750);
    // Small text region: the line region.
    tagRECT out = R(0, 0, 0, 0);
    std::vector<tagRECT> boxes;
    crop.CalBSRegion(boxes, R(200, 200, 400, 300), lines, out);
    EXPECT_TRUE(Same(out, lines));
    // Large text region: its sides go out to the lines where few boxes lie
    // between them; the top strip here holds three boxes and stays.
    boxes = Blocks(3, 100, 60, 50, 20, 20);
    crop.CalBSRegion(boxes, R(60, 80, 940, 740), lines, out);
    EXPECT_TRUE(Same(out, R(50, 80, 950, 750)));
}

TEST(AutoCropResize, GradientBandImage) {
    CAutoCrop crop;
    CRawImage gray = pxtest::GrayImage(40, 30, 100);
    CRawImage out;
    crop.CalGradientImage(gray, out, R(10, 5, 20, 8));
    ASSERT_TRUE(out.HasPixels());
    EXPECT_EQ(out.m_nBitCount, 8);
    EXPECT_EQ(pxtest::GrayAt(out, 10, 5), 155);
    EXPECT_EQ(pxtest::GrayAt(out, 20, 8), 155);
    EXPECT_EQ(pxtest::GrayAt(out, 21, 8), 255);
    EXPECT_EQ(pxtest::GrayAt(out, 10, 9), 255);
}

TEST(AutoCropResize, PassportPageFromItsCodeLine) {
    CAutoCrop crop;
    Page(crop, 2000, 2000, 5);
    // Code line at the bottom, characters 20 x 30: s = 16 x 60 = 960,
    // a = 960 x 125 / 88 = 1363.
    crop.m_vecKeyLineRects = {R(100, 610, 900, 640)};
    for (int x = 100; x < 900; x += 25) crop.m_vecKeyLineRects.push_back(R(x, 610, x + 20, 640));
    tagRECT n = R(0, 0, 1000, 700);
    int kind = 0;
    float angle = 1.0f;
    crop.ResizeRegionByJiduma(true, n, kind, angle);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(Same(n, R(100 - 6 * 1363 / 125, std::max(1, 640 - 81 * 960 / 88), 900 + 9 * 1363 / 125,
                          640 - 81 * 960 / 88 + 960)));
    // Code line in the upper half: turned by 180 degrees.
    crop.m_vecKeyLineRects[0] = R(100, 200, 900, 230);
    n = R(0, 0, 1000, 700);
    crop.ResizeRegionByJiduma(true, n, kind, angle);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(n.top, 200 - 960 / 11);
}

TEST(AutoCropResize, LineRegionOfACardWithMeetingEdges) {
    CAutoCrop crop;
    Page(crop, 1000, 800, 0);
    std::vector<LIINE_INFO> hor = {Line(100, 100, 900, 100), Line(100, 700, 900, 700)};
    std::vector<LIINE_INFO> ver = {Line(100, 100, 100, 700), Line(900, 100, 900, 700)};
    tagRECT region = R(0, 0, 1000, 800);
    EXPECT_EQ(crop.CalLineRegion(hor, ver, region), 1);
    EXPECT_TRUE(Same(region, R(100, 100, 900, 700)));
    // Without vertical lines the region stays.
    std::vector<LIINE_INFO> none;
    region = R(0, 0, 1000, 800);
    crop.CalLineRegion(hor, none, region);
    EXPECT_TRUE(Same(region, R(0, 0, 1000, 800)));
}
