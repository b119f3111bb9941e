/*
 * Covers the geometric filters between detected lines and the chosen card. Width, height and ratio
 * windows accept or refuse a rectangle, pairs of lines are combined into rectangles or
 * quadrilaterals, and the best quadrilateral is scored by brightness, line support and the text it
 * covers. The windows depend on the page width and scale stored on the crop object, so those
 * fields must be set before a check is called. Many probes sit one pixel to either side of a
 * limit, to fix whether that limit itself is allowed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/AutoLayout.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "support/MeasuresDraw.h"

namespace {

tagRECT R(int l, int t, int r, int b) { return tagRECT{l, t, r, b}; }
// The offset keeps left and top away from 0, so a check that used right and bottom in place of
// width and height would fail.
tagRECT Sized(int w, int h) { return R(100, 20, 100 + w, 20 + h); }

LIINE_INFO Line(int x1, int y1, int x2, int y2, int length = 0) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.length = length;
    return l;
}

// A 1920 x 1080 line image of a 1920-pixel page at scale 1: e = 1.
void UnitScale(CAutoCrop& crop) {
    crop.m_nImgWidth = 1920;
    crop.m_nImgHeight = 1080;
    // The factor e is the page width over 1920 times the scale, here 1920 / 1920 x 1 = 1, so
    // window limits can be read directly in pixels.
    crop.m_nProdPageWidth = 1920;
    crop.m_fProdScale = 1.0f;
}

TEST(ScannerWindows, CardSizesAtUnitScale) {
    CAutoCrop crop;
    UnitScale(crop);
    // Each probe lies in at most one window, just inside or outside it.
    struct Probe {
        int w, h;
        bool ok;
    } probes[] = {
        {1500, 1000, false},  // both (1450, 1500) and (1500, 1550) exclude 1500
        {1499, 1010, true},   // ratio 1.484 as a real number
        {800, 1350, true},    // (1150, 1350] closed above
        {800, 1351, false},
        {1101, 700, true},  // (1100, 1300) open below
        {1100, 700, false},
        {1121, 800, true},  // ratio just above the open 1.4
        {1120, 800, false},
        {1651, 1150, true},  // (1650, 2050) open below
        {1650, 1150, false},
        {850, 1300, true},  // (750, 850] closed above
    };
    // The return value is compared with 0 because only zero or non-zero is promised here. The
    // ratio limit shows at 1120 / 800 = 1.4, refused, against 1121 / 800 = 1.40125, accepted.
    for (const Probe& p : probes) EXPECT_EQ(crop.ProdCheckRcValidEx(Sized(p.w, p.h)) != 0, p.ok) << p.w << " x " << p.h;
}

TEST(ScannerWindows, SizeTestsComeFirst) {
    CAutoCrop crop;
    UnitScale(crop);
    // In order: no width, no height, left and right reversed, a width of 679, and a ratio of 1700
    // / 900 = 1.89. Both checks must refuse every one of them.
    const tagRECT bad[] = {R(5, 5, 5, 900), R(5, 5, 1300, 5), R(100, 100, 50, 900), R(0, 0, 679, 1100),
                           R(0, 0, 1700, 900)};  // the last: more than 1.8 times as wide
    for (const tagRECT& r : bad) {
        EXPECT_EQ(crop.ProdCheckRcValidEx(r), 0);
        EXPECT_EQ(crop.ProdCheckRcValid(r, true), 0);
    }
    // Too small a share of the line image.
    crop.m_nImgHeight = 4000;
    EXPECT_EQ(crop.ProdCheckRcValidEx(Sized(1499, 1010)), 0);
}

TEST(ScannerWindows, WindowsFollowThePageWidthAndScale) {
    CAutoCrop crop;
    UnitScale(crop);
    crop.m_nProdPageWidth = 3840;
    crop.m_fProdScale = 0.5f;  // e = 1 again
    EXPECT_NE(crop.ProdCheckRcValidEx(Sized(1499, 1010)), 0);
    // Now e = 3840 / 1920 x 1 = 2, so a size that fitted at e = 1 is too small for the windows.
    crop.m_fProdScale = 1.0f;  // e = 2
    EXPECT_EQ(crop.ProdCheckRcValidEx(Sized(1499, 1010)), 0);
}

TEST(ScannerWindows, OrientationCheck) {
    CAutoCrop crop;
    UnitScale(crop);
    // The flag asks for a card wider than tall: 700 x 1000 passes without it and fails with it.
    // The last probe has a ratio of 1250 / 700 = 1.79.
    EXPECT_NE(crop.ProdCheckRcValid(Sized(700, 1000), false), 0);
    EXPECT_EQ(crop.ProdCheckRcValid(Sized(700, 1000), true), 0);
    EXPECT_NE(crop.ProdCheckRcValid(Sized(1000, 700), true), 0);
    EXPECT_EQ(crop.ProdCheckRcValid(Sized(1250, 700), true), 0);  // wider than 1.75 times
}

TEST(ScannerWindows, VerticalLinesTooCloseNeverPair) {
    CAutoCrop crop;
    UnitScale(crop);
    crop.m_nImgHeight = 1440;
    std::vector<LIINE_INFO> hor = {Line(300, 100, 1300, 100, 1000), Line(300, 900, 1300, 900, 1000)};
    // The two verticals are 590 columns apart, while the horizontals are 800 rows apart, so it is
    // the spacing of the verticals that leaves both selections empty.
    std::vector<LIINE_INFO> ver = {Line(500, 50, 500, 950, 900), Line(1090, 50, 1090, 950, 900)};
    std::vector<tagRECT> rects;
    EXPECT_EQ(crop.ProdSelectByLines(hor, ver, rects), 0);
    EXPECT_TRUE(rects.empty());
    std::vector<FOUR_LIINES> quads;
    EXPECT_EQ(crop.ProdSelectByLinesEx(hor, ver, quads), 0);
}

TEST(ScannerWindows, LinePairsAtCardSpacingGiveTheRectangle) {
    CAutoCrop crop;
    UnitScale(crop);
    crop.m_nImgHeight = 1440;
    // 1200 x 760 between the line centres: window (1100, 1300) x (680, 810).
    std::vector<LIINE_INFO> hor = {Line(360, 340, 1560, 340, 1200), Line(360, 1100, 1560, 1100, 1200)};
    std::vector<LIINE_INFO> ver = {Line(360, 340, 360, 1100, 760), Line(1560, 340, 1560, 1100, 760)};
    std::vector<tagRECT> rects;
    ASSERT_NE(crop.ProdSelectByLines(hor, ver, rects), 0);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].left, 360);
    EXPECT_EQ(rects[0].top, 340);
    EXPECT_EQ(rects[0].right, 1560);
    EXPECT_EQ(rects[0].bottom, 1100);

    std::vector<FOUR_LIINES> quads;
    ASSERT_NE(crop.ProdSelectByLinesEx(hor, ver, quads), 0);
    ASSERT_EQ(quads.size(), 1u);
    const FOUR_LIINES& q = quads[0];
    EXPECT_EQ(q.perimeter, 2 * 1200 + 2 * 760);
    // The perimeter comes from the corners and this sum from the lengths of the lines. They agree
    // at 3920 because each line ends exactly at the corners, which is also why the overshoot is 0.
    EXPECT_EQ(q.lengthSum, 2 * 1200 + 2 * 760);
    EXPECT_EQ(q.overshoot, 0);
    // Left-top, left-bottom, right-top, right-bottom.
    const int expect[8] = {360, 340, 360, 1100, 1560, 340, 1560, 1100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners.points[i].x, expect[2 * i]);
        EXPECT_EQ(q.corners.points[i].y, expect[2 * i + 1]);
    }
}

TEST(ScannerQuads, UnequalOppositeSidesAndZeroSidesAreRejected) {
    CAutoCrop crop;
    UnitScale(crop);
    crop.m_nImgHeight = 1440;
    FOUR_LIINES four{};
    // Bottom 12 % shorter than the top.
    four.lines[0] = Line(360, 340, 1560, 340);
    // The bottom runs from 432 to 1488, or 1056 against 1200 above. It is inset by 72 at both
    // ends, so the left and right sides remain equal and only the top and bottom differ.
    four.lines[1] = Line(432, 1100, 1488, 1100);
    four.lines[2] = Line(360, 340, 432, 1100);
    four.lines[3] = Line(1560, 340, 1488, 1100);
    EXPECT_EQ(crop.Check4LinesValid(four), 0);
    // All four lines through one point: every side has length 0.
    FOUR_LIINES dot{};
    dot.lines[0] = Line(500, 500, 600, 500);
    dot.lines[1] = Line(500, 500, 600, 510);
    dot.lines[2] = Line(500, 500, 500, 600);
    // With all corners at (500, 500) there are no side lengths to compare, and the check has to
    // refuse the shape instead of finding its sides equal.
    dot.lines[3] = Line(500, 500, 510, 600);
    EXPECT_EQ(crop.Check4LinesValid(dot), 0);
}

TEST(ScannerQuads, CrossPointsAndPointTests) {
    EXPECT_EQ(CAutoCrop::GetCrossPoint({0, 0}, {10, 0}, {5, -5}, {5, 5}).x, 5);
    // Crossing at (2.5, 2.5) rounds half up.
    tagPOINT p = CAutoCrop::GetCrossPoint({0, 0}, {5, 5}, {0, 5}, {5, 0});
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 3);
    // Parallel lines have no crossing, which is reported as (-1, -1). Callers have to tell this
    // marker from a real point before using it.
    p = CAutoCrop::GetCrossPoint({0, 0}, {10, 0}, {0, 4}, {10, 4});
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -1);

    CAutoCrop crop;
    crop.m_nImgWidth = 100;
    crop.m_nImgHeight = 50;
    tagPOINT out{120, -3};
    // The point is changed in place even though the answer is 0: it is pulled to the nearest pixel
    // of the 100 x 50 image, so (120, -3) becomes (99, 0).
    EXPECT_EQ(crop.CheckPointValid(out), 0);
    EXPECT_EQ(out.x, 99);
    EXPECT_EQ(out.y, 0);
    tagPOINT in{99, 49};
    EXPECT_EQ(crop.CheckPointValid(in), 1);

    FOUR_POINTS q{};  // left-top, left-bottom, right-top, right-bottom
    q.points[0] = {10, 10};
    q.points[1] = {0, 50};
    q.points[2] = {60, 10};
    q.points[3] = {50, 50};
    EXPECT_TRUE(CAutoCrop::PtInRect({30, 30}, q));
    // The left side runs from (10, 10) to (0, 50), so at row 15 it lies at 10 - 10 x 5 / 40 =
    // 8.75. Column 2 is outside there, although it is within the bounding box.
    EXPECT_FALSE(CAutoCrop::PtInRect({2, 15}, q));  // left of the slanted side
    EXPECT_FALSE(CAutoCrop::PtInRect({30, 60}, q));
    EXPECT_EQ(CAutoCrop::GetNumOfInRect({{30, 30}, {2, 15}, {40, 20}}, q), 2);
    // The centre is cut to a whole number: 11 / 2 = 5.5 gives 5.
    EXPECT_EQ(CAutoCrop::RECT2XYPoint(R(0, 0, 11, 5)).x, 5);
}

// A layout whose text boxes are the given centres.
void LayoutWith(libIPLayout::CAutoLayout& layout, const std::vector<tagPOINT>& centres) {
    libIPLayout::TextLineInfo line;
    // Each box is 10 x 10, so its centre is exactly the given point and falls inside or outside a
    // quadrilateral as listed.
    for (const tagPOINT& c : centres) line.m_vecBlocks.push_back(R(c.x - 5, c.y - 5, c.x + 5, c.y + 5));
    layout.m_vecTextLines.assign(1, line);
}

TEST(ScannerQuads, BestQuadrilateralNeedsSixTextBoxesAndKeepsEightCorners) {
    CAutoCrop crop;
    UnitScale(crop);
    crop.m_nImgHeight = 1440;
    CRawImage gray;
    pxtest::MakeGray(gray, 1920, 1440, 200);
    std::vector<unsigned int> sums(1920 * 1440);
    std::vector<unsigned int*> rows(1440);
    // These pointers lead into sums, which must stay alive and unresized while the scoring calls
    // below read from it.
    for (int y = 0; y < 1440; ++y) rows[y] = sums.data() + y * 1920;
    crop.ProdGetIntegralImage(gray, rows.data());

    std::vector<LIINE_INFO> hor = {Line(360, 340, 1560, 340, 1200), Line(360, 1100, 1560, 1100, 1200)};
    std::vector<LIINE_INFO> ver = {Line(360, 340, 360, 1100, 760), Line(1560, 340, 1560, 1100, 760)};
    std::vector<FOUR_LIINES> quads;
    ASSERT_NE(crop.ProdSelectByLinesEx(hor, ver, quads), 0);

    libIPLayout::CAutoLayout layout;
    // All five centres lie inside the quadrilateral, so coverage is complete and the refusal comes
    // from the number of boxes alone.
    LayoutWith(layout, {{500, 500}, {600, 500}, {700, 500}, {800, 500}, {900, 500}});
    tagRECT rect = R(-1, -1, -1, -1);
    EXPECT_EQ(crop.ProdGetBestRectEx(rect, gray, quads, rows.data(), layout), 0);
    EXPECT_FALSE(crop.m_bProdQuadCorners);

    // Six boxes, but most outside: coverage under one half.
    LayoutWith(layout, {{500, 500}, {600, 500}, {10, 10}, {20, 10}, {30, 10}, {40, 10}});
    EXPECT_EQ(crop.ProdGetBestRectEx(rect, gray, quads, rows.data(), layout), 0);

    LayoutWith(layout, {{500, 500}, {600, 500}, {700, 500}, {800, 500}, {900, 500}, {10, 10}});
    crop.m_nImgWidth = 1920;
    ASSERT_EQ(crop.ProdGetBestRectEx(rect, gray, quads, rows.data(), layout), 1);
    EXPECT_TRUE(crop.m_bProdQuadCorners);
    EXPECT_EQ(crop.m_nImgWidth, 1920);
    const int expect[8] = {360, 340, 360, 1100, 1560, 340, 1560, 1100};
    // The corners are stored flat as x, y pairs in the same order as in the quadrilateral:
    // left-top, left-bottom, right-top, right-bottom.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(crop.m_nProdCorner[i], expect[i]);
    EXPECT_EQ(rect.left, 360);
    EXPECT_EQ(rect.bottom, 1100);
    // Mean 200 (columns 361..1560, rows 341..1100), line support 1,
    // coverage 5/6, no overshoot.
    EXPECT_NEAR(quads[0].score, 200.0 / 255 * 20 + 50 + 50.0 * 5 / 6, 1e-3);
}

}  // namespace
