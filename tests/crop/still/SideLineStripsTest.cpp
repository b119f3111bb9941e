// Side-line strips around a card estimate and the per-kind choice of the
// four sides, on hand-made lists and on painted strips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

namespace {

// Angles as the detector gives them (directions 0..359).
LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    l.length = static_cast<int>(std::lround(std::hypot(x2 - x1, y2 - y1)));
    return l;
}
LIINE_INFO Hor(int x1, int x2, int y, int angle = 0) { return Line(x1, y, x2, y, angle); }
LIINE_INFO Ver(int x, int y1, int y2, int angle = 90) { return Line(x, y1, x, y2, angle); }

// Working image = source (scale 1), 1000 x 700, target 428 x 270.
CCloudGeneral Card() {
    CCloudGeneral cg;
    pxtest::MakeGray(cg.m_imgSrc, 1000, 700, 200);
    cg.m_imgWork = cg.m_imgSrc;
    cg.m_nWorkWidth = 1000;
    cg.m_nWorkHeight = 700;
    cg.m_nDstWidth = 428;
    cg.m_nDstHeight = 270;
    cg.m_fScale = 1.0f;
    return cg;
}

const tagRECT kEstimate{100, 100, 900, 600};  // cw 800, ch 500

struct Lists {
    std::vector<LIINE_INFO> left, right, top, bottom;
};

TEST(SideLineStrips, LeftKeepsTheInnerLines) {
    // 0.6 ch = 300: walking inwards-out, the 350 line ends the list.
    CCloudGeneral cg = Card();
    Lists l;
    l.left = {Ver(100, 150, 500), Ver(60, 110, 590), Ver(80, 110, 590)};
    std::vector<CRawImage> crops;
    ASSERT_EQ(cg.SelectLineIDCard(kEstimate, l.left, l.right, l.top, l.bottom, crops, false), 1);
    ASSERT_EQ(l.left.size(), 1u);
    EXPECT_EQ(l.left[0].x1, 100);
    EXPECT_EQ(l.left[0].score, 350);
    // Left and right found, no top or bottom: the estimate's edges there.
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 900 - 100);
    EXPECT_EQ(crops[0].m_nHeight, 600 - 100);

    l = Lists();
    crops.clear();
    l.left = {Ver(104, 110, 590), Ver(60, 110, 590)};
    l.right = {Ver(890, 110, 590, 270), Ver(960, 110, 590)};
    ASSERT_EQ(cg.SelectLineIDCard(kEstimate, l.left, l.right, l.top, l.bottom, crops, false), 1);
    EXPECT_EQ(crops[0].m_nWidth, 890 - 104);
    EXPECT_EQ(crops[0].m_nHeight, 500);
}

TEST(SideLineStrips, BottomBelowTheKeyLine) {
    // Key line 300..700 x 450..480, characters 30 high: a bottom line more
    // than 3 heights below its bottom (570) on both ends is skipped.
    struct Case {
        int y, cropBottom;
    } cases[] = {{600, 620}, {560, 560}};
    for (const Case& c : cases) {
        CCloudGeneral cg = Card();
        cg.m_fCharHeight = 30.0f;
        cg.m_vecKeyLineRects.push_back(tagRECT{300, 450, 700, 480});
        for (int i = 0; i < 10; ++i) cg.m_vecKeyLineRects.push_back(tagRECT{300 + 40 * i, 450, 330 + 40 * i, 480});
        Lists l;
        l.bottom = {Hor(150, 850, c.y)};
        std::vector<CRawImage> crops;
        const tagRECT estimate{100, 100, 900, 620};
        ASSERT_EQ(cg.SelectLineIDCard(estimate, l.left, l.right, l.top, l.bottom, crops, true), 1);
        EXPECT_EQ(crops[0].m_nHeight, c.cropBottom - 100) << c.y;
        // Right edge at least the key line's end.
        EXPECT_EQ(crops[0].m_nWidth, 800);
    }
}

TEST(SideLineStrips, StraightCardTop) {
    // Left, right and bottom upright: a top line 2 below T scores 998 from
    // a length of cw / 6 = 133 on; a longer one lower down scores less, a
    // tilted one is left out and one of 132 is not scored.
    CCloudGeneral cg = Card();
    Lists l;
    l.left = {Ver(100, 110, 590)};
    l.right = {Ver(900, 110, 590)};
    l.bottom = {Hor(110, 890, 600)};
    l.top = {Hor(100, 233, 102), Hor(150, 550, 110), Line(100, 60, 800, 183, 10), Hor(500, 632, 101)};
    std::vector<CRawImage> crops;
    ASSERT_EQ(cg.SelectLineIDCard(kEstimate, l.left, l.right, l.top, l.bottom, crops, false), 1);
    ASSERT_EQ(l.top.size(), 3u);
    EXPECT_EQ(l.top[0].y1, 102);
    EXPECT_EQ(l.top[0].score, 998);
    EXPECT_EQ(l.top[1].score, 990);
    EXPECT_EQ(l.top[2].score, -100000);
    for (const LIINE_INFO& t : l.top) EXPECT_NE(t.angle, 10);
    // Four sides: a warp to the target size.
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 428);
    EXPECT_EQ(crops[0].m_nHeight, 270);
}

TEST(SideLineStrips, TemporaryBottomMovedDown) {
    // ch = 70, ch / 13 = 5: a line up to 5 above B moves down onto it.
    struct Case {
        int y, cropHeight;
    } cases[] = {{167, 70}, {165, 70}, {164, 64}, {172, 72}};
    for (const Case& c : cases) {
        CCloudGeneral cg = Card();
        Lists l;
        l.bottom = {Hor(150, 850, c.y)};
        std::vector<CRawImage> crops;
        ASSERT_EQ(cg.SelectLineTemporaryIDCard(tagRECT{100, 100, 900, 170}, l.left, l.right, l.top, l.bottom, crops,
                                               false),
                  1);
        EXPECT_EQ(crops[0].m_nHeight, c.cropHeight) << c.y;
    }
}

TEST(SideLineStrips, LicenceTopNoLongerThanTheCard) {
    struct Case {
        int length, cropTop;
    } cases[] = {{800, 110}, {801, 100}, {200, 110}, {199, 100}};
    for (const Case& c : cases) {
        CCloudGeneral cg = Card();
        Lists l;
        l.top = {Hor(100, 100 + c.length, 110)};
        std::vector<CRawImage> crops;
        ASSERT_EQ(cg.SelectLineDVCard(kEstimate, l.left, l.right, l.top, l.bottom, crops, false), 1);
        EXPECT_EQ(crops[0].m_nHeight, 600 - c.cropTop) << c.length;
    }
}

TEST(SideLineStrips, EmptyFallbackCrops) {
    // Nothing to cut from: the identity-card kinds still append, the
    // licence does not.
    CCloudGeneral cg = Card();
    cg.m_imgSrc.Unload();
    std::vector<CRawImage> crops;
    for (int kind = 0; kind < 3; ++kind) {
        Lists l;
        const int r = kind == 0   ? cg.SelectLineIDCard(kEstimate, l.left, l.right, l.top, l.bottom, crops, false)
                      : kind == 1 ? cg.SelectLineTemporaryIDCard(kEstimate, l.left, l.right, l.top, l.bottom, crops,
                                                                 false)
                                  : cg.SelectLineDVCard(kEstimate, l.left, l.right, l.top, l.bottom, crops, false);
        EXPECT_EQ(r, kind < 2 ? 1 : 0) << kind;
    }
    ASSERT_EQ(crops.size(), 2u);
    EXPECT_TRUE(crops[0].IsEmpty());
}

// A light card with dark surroundings on a 1000 x 700 gray page.
void PaintCard(CRawImage& gray, int left, int top, int right, int bottom) {
    pxtest::MakeGray(gray, 1000, 700, 40);
    pxtest::FillGrayRect(gray, left, top, right, bottom, 210);
}

TEST(SideLineStrips, StripsThatCannotBeCut) {
    CRawImage gray;
    PaintCard(gray, 100, 100, 900, 600);
    CCloudGeneral cg = Card();
    for (int mode : {1, 2}) {
        for (const tagRECT strip : {tagRECT{-60, 50, -10, 650}, tagRECT{1100, 50, 1200, 650}, tagRECT{50, 650, 950, 640}}) {
            std::vector<LIINE_INFO> lines = {Hor(0, 10, 5)};
            EXPECT_EQ(cg.DetectSideLineSimple(gray, strip, lines, 1.0f, 0, mode), 0) << mode << " " << strip.left;
            EXPECT_TRUE(lines.empty());
        }
        // A strip that can be cut: the left edge, in page coordinates.
        std::vector<LIINE_INFO> lines;
        ASSERT_EQ(cg.DetectSideLineSimple(gray, tagRECT{50, 50, 150, 650}, lines, 1.0f, 0, mode), 1) << mode;
        for (const LIINE_INFO& l : lines) EXPECT_NEAR((l.x1 + l.x2) / 2, 100, 3);
        EXPECT_EQ(cg.DetectSideLineSimple(gray, tagRECT{50, 50, 150, 650}, lines, 1.0f, 2, mode), 0);
    }
    CRawImage empty;
    std::vector<LIINE_INFO> lines;
    EXPECT_EQ(cg.DetectSideLineSimple(empty, tagRECT{0, 0, 10, 10}, lines, 1.0f, 0, 1), 0);
}

TEST(SideLineStrips, IdentityCardStrips) {
    CRawImage gray;
    PaintCard(gray, 120, 110, 880, 590);
    CCloudGeneral cg = Card();
    Lists l;
    ASSERT_EQ(cg.DetectLineIDCard(kEstimate, gray, 1.0f, l.top, l.bottom, l.left, l.right), 1);
    ASSERT_FALSE(l.top.empty());
    ASSERT_FALSE(l.bottom.empty());
    ASSERT_FALSE(l.left.empty());
    ASSERT_FALSE(l.right.empty());
    std::vector<CRawImage> crops;
    ASSERT_EQ(cg.SelectLineIDCard(kEstimate, l.left, l.right, l.top, l.bottom, crops, false), 1);
    EXPECT_NEAR((l.left[0].x1 + l.left[0].x2) / 2, 120, 3);
    EXPECT_NEAR((l.right[0].x1 + l.right[0].x2) / 2, 880, 3);
    EXPECT_NEAR((l.top[0].y1 + l.top[0].y2) / 2, 110, 3);
    EXPECT_NEAR((l.bottom[0].y1 + l.bottom[0].y2) / 2, 590, 3);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 428);
}

TEST(SideLineStrips, PassportBottomSearchedDeeperOnlyWhenEmpty) {
    // Page 100..900 x 100..580, f = 60: the first bottom strip ends at 640,
    // the deeper one at 700.
    const tagRECT page{100, 100, 900, 580};
    for (bool nearEdge : {false, true}) {
        CRawImage gray;
        pxtest::MakeGray(gray, 1000, 700, 210);
        pxtest::FillGrayRect(gray, 150, 660, 850, 699, 40);
        if (nearEdge) pxtest::FillGrayRect(gray, 150, 600, 850, 615, 40);
        CCloudGeneral cg = Card();
        Lists l;
        cg.DetectLinePassport(const_cast<tagRECT&>(page), 0, gray, 1.0f, l.left, l.right, l.top, l.bottom);
        ASSERT_FALSE(l.bottom.empty()) << nearEdge;
        for (const LIINE_INFO& b : l.bottom) {
            const int y = (b.y1 + b.y2) / 2;
            if (nearEdge) EXPECT_LT(y, 640);
            else EXPECT_GT(y, 640);
        }
    }
}

}  // namespace
