// Card sides from text columns and rows: character components, the count
// of components beside a line, and the four sides of a licence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "lines/card/PXLineDetector.h"
#include "support/MeasuresDraw.h"

namespace {

LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    l.length = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

// A licence on a 1-bit page: a text column of `column` squares right of
// x = 130, a row of 12 under y = 135 and one of 11 over y = 550, squares
// 20 x 20. The card's sides are x = 100, y = 100, y = 580 and x = 850.
struct Licence {
    CRawImage bin;
    std::vector<LIINE_INFO> H, V;
    explicit Licence(int column = 8, int width = 1200) {
        pxtest::MakeBinary(bin, width, 700);
        for (int i = 0; i < column; ++i) pxtest::FillBinaryRect(bin, 140, 250 + 40 * i, 160, 270 + 40 * i);
        for (int i = 0; i < 12; ++i) pxtest::FillBinaryRect(bin, 300 + 30 * i, 145, 320 + 30 * i, 165);
        for (int i = 0; i < 11; ++i) pxtest::FillBinaryRect(bin, 300 + 30 * i, 525, 320 + 30 * i, 545);
        V = {Line(100, 100, 100, 600), Line(130, 100, 130, 600), Line(850, 100, 850, 600)};
        H = {Line(100, 100, 700, 100), Line(290, 135, 800, 135), Line(290, 550, 800, 550), Line(100, 580, 700, 580)};
    }
    int Run(std::vector<FOUR_POINTS>& out) {
        CCloudGeneral cg;
        return cg.FindJapDriveFourCross(H, V, bin, out);
    }
};

void ExpectCorners(const FOUR_POINTS& p, const int (&xy)[8], int tolerance = 0) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p.points[i].x, xy[2 * i], tolerance) << "corner " << i;
        EXPECT_NEAR(p.points[i].y, xy[2 * i + 1], tolerance) << "corner " << i;
    }
}

TEST(TextColumns, CharacterComponents) {
    CRawImage bin;
    pxtest::MakeBinary(bin, 600, 400);
    for (int i = 0; i < 20; ++i) pxtest::FillBinaryRect(bin, 20 + 25 * i, 50, 40 + 25 * i, 70);  // size 20
    pxtest::FillBinaryRect(bin, 50, 150, 53, 153);   // 9 pixels: not a component
    pxtest::FillBinaryRect(bin, 100, 150, 104, 154);  // 16 pixels, size 4
    pxtest::FillBinaryRect(bin, 200, 150, 500, 350);  // far too large
    std::vector<tagRECT> cc;
    CCloudGeneral::GetValidCc(bin, cc);
    EXPECT_EQ(cc.size(), 20u);  // the 4 x 4 square lies under the band's floor of 5
    CRawImage gray;
    pxtest::MakeGray(gray, 60, 60, 0);
    cc.clear();
    CCloudGeneral::GetValidCc(gray, cc);
    EXPECT_TRUE(cc.empty());
}

TEST(TextColumns, ComponentsBesideALine) {
    // Squares 10 wide, 10 high: beside a vertical line within 2 widths,
    // beside a horizontal one within 1.5 heights.
    const std::vector<tagRECT> cc = {tagRECT{105, 50, 115, 60}, tagRECT{115, 50, 125, 60}, tagRECT{116, 50, 126, 60},
                                     tagRECT{85, 50, 95, 60}, tagRECT{105, 300, 115, 310}};
    std::vector<tagRECT> near;
    // Mid-x 110, 120 (= x + 2w) and 121; 90 on the other side; 305 beyond the ends.
    EXPECT_EQ(CCloudGeneral::GetNearRectCount(Line(100, 0, 100, 200), cc, 0, near), 2);
    EXPECT_EQ(near[1].left, 115);
    EXPECT_EQ(CCloudGeneral::GetNearRectCount(Line(100, 0, 100, 200), cc, 1, near), 1);
    EXPECT_EQ(CCloudGeneral::GetNearRectCount(Line(0, 41, 200, 41), cc, 0, near), 4);  // 41 < 55 < 56
    EXPECT_EQ(CCloudGeneral::GetNearRectCount(Line(0, 40, 200, 40), cc, 0, near), 0);
    // A tilted line through x = 100 at y = 55: strictly within w + h.
    EXPECT_EQ(CCloudGeneral::GetNearRectCount(Line(95, 0, 105, 110), cc, 0, near), 1);
}

TEST(TextColumns, FourSidesFromText) {
    Licence lic;
    std::vector<FOUR_POINTS> out;
    ASSERT_EQ(lic.Run(out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].flag, 1);
    ExpectCorners(out[0], {100, 100, 850, 100, 100, 580, 850, 580});

    // Not 1-bit.
    CRawImage colour;
    pxtest::MakeColor(colour, 100, 100, 200, 200, 200);
    CCloudGeneral cg;
    EXPECT_EQ(cg.FindJapDriveFourCross(lic.H, lic.V, colour, out), 1);
    EXPECT_TRUE(out.empty());
}

TEST(TextColumns, ColumnNeedsSixComponents) {
    for (int column : {5, 6}) {
        Licence lic(column);
        std::vector<FOUR_POINTS> out;
        EXPECT_EQ(lic.Run(out), column == 5 ? 2 : 0) << column;
    }
    Licence noRows;
    noRows.H = {Line(100, 100, 700, 100)};
    std::vector<FOUR_POINTS> out;
    EXPECT_EQ(noRows.Run(out), 3);
    noRows.H = {Line(290, 135, 800, 135)};
    EXPECT_EQ(noRows.Run(out), 4);
}

TEST(TextColumns, SidesPlacedFromTheText) {
    // Without the outer line the side lies 2 widths left of the column, or
    // one height above or below the row.
    struct Case {
        int dropV, dropH;
        int corners[8];
    } cases[] = {
        {0, -1, {90, 100, 850, 100, 90, 580, 850, 580}},
        {-1, 0, {100, 115, 850, 115, 100, 580, 850, 580}},
        {-1, 3, {100, 100, 850, 100, 100, 570, 850, 570}},
    };
    for (const Case& c : cases) {
        Licence lic;
        if (c.dropV >= 0) lic.V.erase(lic.V.begin() + c.dropV);
        if (c.dropH >= 0) lic.H.erase(lic.H.begin() + c.dropH);
        std::vector<FOUR_POINTS> out;
        ASSERT_EQ(lic.Run(out), 0) << c.dropV << " " << c.dropH;
        ExpectCorners(out[0], c.corners);
    }
}

TEST(TextColumns, RightSideByProportion) {
    // Top to bottom 480: the right side lies 600 to 960 from the left one.
    struct Case {
        int x, result;
    } cases[] = {{700, 0}, {699, 2}, {1060, 0}, {1061, 2}};
    for (const Case& c : cases) {
        Licence lic;
        lic.V[2] = Line(c.x, 100, c.x, 600);
        std::vector<FOUR_POINTS> out;
        EXPECT_EQ(lic.Run(out), c.result) << c.x;
        if (c.result == 0) {
            EXPECT_EQ(out[0].points[1].x, c.x);
        }
    }
    // Top and bottom on one line: nothing to measure the proportion by.
    Licence flat;
    flat.H = {Line(290, 255, 800, 255), Line(290, 300, 800, 300), Line(290, 280, 800, 280)};
    for (int i = 0; i < 11; ++i) pxtest::FillBinaryRect(flat.bin, 300 + 30 * i, 230, 320 + 30 * i, 250);
    for (int i = 0; i < 11; ++i) pxtest::FillBinaryRect(flat.bin, 300 + 30 * i, 305, 320 + 30 * i, 325);
    std::vector<FOUR_POINTS> out;
    EXPECT_EQ(flat.Run(out), 2);
}

TEST(TextColumns, PaintedLicence) {
    // A light licence 100..1000 x 100..700 on a dark ground, ruled at
    // x = 150, y = 130 and y = 670, with a text column right of the first
    // rule and a row of text beside each of the others.
    CRawImage gray;
    pxtest::MakeGray(gray, 1200, 800, 60);
    pxtest::FillGrayRect(gray, 100, 100, 1000, 700, 220);
    pxtest::FillGrayRect(gray, 149, 150, 152, 650, 40);
    pxtest::FillGrayRect(gray, 200, 129, 950, 132, 40);
    pxtest::FillGrayRect(gray, 200, 669, 950, 672, 40);
    for (int i = 0; i < 8; ++i) pxtest::FillGrayRect(gray, 162, 200 + 50 * i, 182, 220 + 50 * i, 30);
    for (int i = 0; i < 14; ++i) pxtest::FillGrayRect(gray, 220 + 40 * i, 142, 240 + 40 * i, 162, 30);
    for (int i = 0; i < 12; ++i) pxtest::FillGrayRect(gray, 220 + 40 * i, 642, 240 + 40 * i, 662, 30);
    CRawImage bin;
    gray.GrayToBinary(&bin, 6);
    CCloudGeneral cg;
    cg.m_nWorkWidth = 1200;
    cg.m_nWorkHeight = 800;
    std::vector<LIINE_INFO> V, H;
    ASSERT_EQ(cg.DetectSideLine(gray, V, H, 1.0f), 1);
    std::vector<FOUR_POINTS> out;
    ASSERT_EQ(cg.FindJapDriveFourCross(H, V, bin, out), 0);
    ExpectCorners(out[0], {100, 100, 1000, 100, 100, 700, 1000, 700}, 5);
}

}  // namespace
