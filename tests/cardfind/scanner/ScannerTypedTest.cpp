/*
 * Checks the searches that know which kind of card to expect: a passport page found by its two
 * long text lines, a card located by its expected width, and a card that is turned a quarter. The
 * passport and side-selection cases are fed hand-made lines and layouts, while the last two run
 * the whole border search on a drawn page. Return codes matter as much as the rectangles: 0 means
 * not found, 2 a tentative result, and the direction is left on the crop object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/AutoLayout.h"
#include "cardfind/IPRecogTesting.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/scanner/ScannerPage.h"
#include "kernel/KernelTesting.h"

namespace {

tagRECT R(int l, int t, int r, int b) { return tagRECT{l, t, r, b}; }

LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    // The length is filled in here from the end points, truncated to a whole number, so that these
    // lines arrive complete.
    l.length = CAutoCrop::wtgetDistance({x1, y1}, {x2, y2});
    return l;
}

libIPLayout::TextLineInfo TextLine(int n, int x, int y, int w, int h, int gap) {
    libIPLayout::TextLineInfo line;
    for (int i = 0; i < n; ++i) line.m_vecBlocks.push_back(R(x + i * (w + gap), y, x + i * (w + gap) + w, y + h));
    line.m_rcLine = R(x, y, x + n * (w + gap) - gap, y + h);
    return line;
}

// A 1800 x 1300 passport page: two 44-character lines at row mrzTop, the
// page's side lines near its edges.
struct PassportPage {
    explicit PassportPage(int mrzTop) {
        crop.m_nImgWidth = 1800;
        crop.m_nImgHeight = 1300;
        layout.m_vecTextLines = {TextLine(5, 300, 500, 20, 30, 10), TextLine(44, 300, mrzTop, 20, 30, 5),
                                 TextLine(44, 300, mrzTop + 45, 20, 30, 5)};
        hor = {Line(5, 12, 1795, 12), Line(5, 640, 1100, 640), Line(5, 1290, 1795, 1290)};
        ver = {Line(8, 5, 8, 1295), Line(1790, 5, 1790, 1295)};
        // No text is drawn on the binary page; the zone is described by the layout alone.
        pxtest::MakeBinary(binary, 1800, 1300);
    }
    int Run(bool horizontal = true) {
        // The page height goes in before the width; both are plain integers, so swapping them
        // would compile without complaint.
        return crop.ProdGetPassPortRC(binary, layout, hor, ver, 1300, 1800, horizontal, rect);
    }
    CAutoCrop crop;
    libIPLayout::CAutoLayout layout;
    std::vector<LIINE_INFO> hor, ver;
    CRawImage binary;
    tagRECT rect{};
};

TEST(ScannerPassport, ZoneInTheLowerPartIsUpright) {
    PassportPage p(1100);
    EXPECT_EQ(p.Run(), 1);
    // The two lines cover rows 1100 to 1175, centred at about 0.88 of the page height, which gives
    // direction 0.
    EXPECT_EQ(p.crop.m_nProdDirect, 0);
    EXPECT_FALSE(p.crop.m_bProdJudgeDirect);
    EXPECT_EQ(p.rect.right, 1790);
    EXPECT_EQ(p.rect.bottom, 1290);
    // The width found is 1790 - 1 = 1789, and the line at row 12 is taken because it lies near the
    // target, not because it matches it.
    EXPECT_EQ(p.rect.top, 12);  // target 1290 - 1789 / 125 x 88 = 30.5
    EXPECT_EQ(p.rect.left, 1);
}

TEST(ScannerPassport, ZoneInTheUpperHalfIsUpsideDown) {
    PassportPage p(150);
    // The middle line is dropped and the bottom one moved to 1280, 13.5 rows from the target, so
    // the bottom edge has to come from a near match measured downwards from the top.
    p.hor = {Line(5, 12, 1795, 12), Line(5, 1280, 1795, 1280)};
    EXPECT_EQ(p.Run(), 1);
    EXPECT_EQ(p.crop.m_nProdDirect, 2);
    EXPECT_EQ(p.rect.left, 8);
    EXPECT_EQ(p.rect.top, 12);
    EXPECT_EQ(p.rect.bottom, 1280);  // target 12 + 1782 / 125 x 88 = 1266.5
}

TEST(ScannerPassport, ZoneInTheMiddleIsNoPassportPage) {
    PassportPage p(620);  // centre row 657: 0.51 of the height
    EXPECT_EQ(p.Run(), 0);
}

TEST(ScannerPassport, SmallPageIsTentative) {
    PassportPage p(1100);
    p.ver = {Line(900, 5, 900, 1295)};  // right edge far inside
    // The zone is narrowed to end at column 10 + 44 x 19 - 4 = 842, so that it still fits left of
    // the side line at 900.
    p.layout.m_vecTextLines[1] = TextLine(44, 10, 1100, 15, 30, 4);
    p.layout.m_vecTextLines[2] = TextLine(44, 10, 1145, 15, 30, 4);
    EXPECT_EQ(p.Run(), 2);
}

TEST(ScannerPassport, NoZoneOrVerticalTextIsNoPassport) {
    PassportPage p(1100);
    // The zone is the same as in the upright case, so only the horizontal argument can cause the
    // refusal.
    EXPECT_EQ(p.Run(false), 0);
    PassportPage q(1100);
    q.layout.m_vecTextLines = {TextLine(12, 300, 500, 20, 30, 10)};
    EXPECT_EQ(q.Run(), 0);
    EXPECT_TRUE(q.crop.m_bProdJudgeDirect);
}

TEST(ScannerPassport, RunsOfCloseBoxes) {
    auto boxes = [](std::vector<int> lefts) {
        std::vector<tagRECT> v;
        for (int x : lefts) v.push_back(R(x, 0, x + 10, 20));
        return v;
    };
    CAutoCrop crop;
    // A run of five survives; a run of three with the list's last box
    // close behind it does not (the last box never joins).
    std::vector<tagRECT> a = boxes({230, 0, 15, 30, 45, 60, 200, 215, 245});
    crop.FiltCCNByValid(a);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].left, 0);
    EXPECT_EQ(a[4].left, 60);
    std::vector<tagRECT> b = boxes({0, 15, 30, 45});
    crop.FiltCCNByValid(b);
    EXPECT_TRUE(b.empty());
}

class ScannerTypedCards : public ::testing::Test {
protected:
    // The recogniser and kernel state is shared by the whole process, so it is reset before and
    // after each test; otherwise results could depend on the order in which tests run.
    void SetUp() override {
        IPRecogResetState();
        KernalResetState();
    }
    void TearDown() override {
        IPRecogResetState();
        KernalResetState();
    }
};

TEST_F(ScannerTypedCards, MilitaryTextRegionWiderThanTheCardIsNotFound) {
    CRawImage page;
    pxtest::MakeBinary(page, 1400, 1000);
    // Four lines 670 pixels wide.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 20; ++k) pxtest::FillBinaryRect(page, 300 + k * 34, 200 + r * 70, 324 + k * 34, 230 + r * 70);
    struct Case {
        int expected;
        int found;
    } cases[] = {{600, 0}, {650, 1}};  // 670 > 1.1 x 600; 670 <= 1.1 x 650
    for (const Case& k : cases) {
        CAutoCrop crop;
        crop.SetProdCardType(1, k.expected, 400);
        libIPLayout::CAutoLayout layout;
        tagRECT text{};
        EXPECT_EQ(crop.ProdGetMilRect(page, layout, text), k.found) << k.expected;
    }
}

TEST_F(ScannerTypedCards, MilitarySidesFromAPairAtTheCardWidth) {
    CAutoCrop crop;
    crop.m_nImgWidth = 1400;
    crop.m_nImgHeight = 1000;
    crop.SetProdCardType(1, 620, 400);
    const tagRECT text = R(200, 200, 650, 600);
    std::vector<LIINE_INFO> hor = {Line(100, 50, 700, 50), Line(100, 400, 700, 400)};
    // Columns 100 and 720 are exactly the expected 620 apart and enclose the text; the line at 400
    // runs through it and may not become a side.
    std::vector<LIINE_INFO> ver = {Line(100, 40, 100, 990), Line(400, 40, 400, 990), Line(720, 40, 720, 990)};
    tagRECT r{};
    ASSERT_EQ(crop.ProdSelectMilRect(text, hor, ver, r), 1);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 720);
    EXPECT_EQ(r.top, 50);
    // No horizontal line lies below the text, which ends at row 600, so the bottom falls on the
    // last row of the page.
    EXPECT_EQ(r.bottom, 999);

    // One side only: the other one card width away.
    std::vector<LIINE_INFO> one = {Line(100, 40, 100, 990)};
    ASSERT_EQ(crop.ProdSelectMilRect(text, hor, one, r), 1);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 720);
    // A longest line inside the text: nothing.
    std::vector<LIINE_INFO> inside = {Line(400, 40, 400, 990)};
    EXPECT_EQ(crop.ProdSelectMilRect(text, hor, inside, r), 0);
}

TEST_F(ScannerTypedCards, PoliceCardLyingInLandscapeIsTurnedAQuarter) {
    CRawImage page;
    scannertest::DrawScannerPage(page, 1.0);
    CAutoCrop crop;
    crop.SetProdCardType(2, 1200, 760);
    bool quad = false, typed = false;
    int v[8];
    const int r = crop.ProdDetectCardBorder(page, quad, typed, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], false,
                                            1.0f, false);
    // A firm and a tentative find are both accepted, since the direction is what is tested here.
    ASSERT_TRUE(r == 1 || r == 2) << r;
    EXPECT_TRUE(typed);
    EXPECT_FALSE(quad);
    int direction = -1;
    float angle = 0;
    crop.ProdGetDirectAngle(direction, angle);
    // Without the recogniser's data the judge answers upright.
    EXPECT_EQ(direction, 1);
}

TEST_F(ScannerTypedCards, UnknownTypeSelectsNothing) {
    CRawImage page;
    scannertest::DrawScannerPage(page, 1.0);
    CAutoCrop crop;
    // The page and sizes are those of the previous test, so the error code comes from the unknown
    // kind and not from a failed search for lines.
    crop.SetProdCardType(7, 1200, 760);
    bool quad = false, typed = false;
    int v[8];
    EXPECT_EQ(crop.ProdDetectCardBorder(page, quad, typed, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], false,
                                        1.0f, false),
              -303);
}

}  // namespace
