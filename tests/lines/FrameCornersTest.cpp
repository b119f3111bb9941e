#include <gtest/gtest.h>

#include <vector>

#include "lines/card/PXLineDetector.h"

namespace {

LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    l.length = CPXLineDetector::pxgetDistance(tagPOINT{x1, y1}, tagPOINT{x2, y2});
    return l;
}

// A 165 x 100 identity card with its top-left corner at (100, 100), the
// guide region on it and the minimum size and ratio of the card.
struct IdCard : ::testing::Test {
    CPXLineDetector d;
    std::vector<LIINE_INFO> hor = {Line(90, 100, 280, 100), Line(90, 200, 280, 200)};  // top, bottom
    std::vector<LIINE_INFO> ver = {Line(100, 90, 100, 210), Line(265, 90, 265, 210)};  // left, right
    int corners[4][2] = {{-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}};
    void SetUp() override {
        d.pxsetMinRegionInfo(160, 100, 1.65);
        d.SetGuideRegion(tagRECT{100, 100, 265, 200});
    }
    void ExpectCorners(const int (&expected)[4][2]) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(corners[i][0], expected[i][0]) << "corner " << i;
            EXPECT_EQ(corners[i][1], expected[i][1]) << "corner " << i;
        }
    }
    void ExpectUntouched() {
        for (auto& c : corners) EXPECT_TRUE(c[0] == -7 && c[1] == -7);
    }
};

}  // namespace

TEST_F(IdCard, AllFourSidesGiveTheirCrossings) {
    EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 640, 480, 0, 1, 0, 1, 8, corners), 1);
    ExpectCorners({{100, 100}, {265, 100}, {265, 200}, {100, 200}});
}

TEST_F(IdCard, MissingRightSideIsPlacedByTheCardProportion) {
    ver.pop_back();
    EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 640, 480, 0, -1, 0, 1, 8, corners), 1);
    // |LT LB| = 100: RT and RB 165 to the right.
    ExpectCorners({{100, 100}, {265, 100}, {265, 200}, {100, 200}});
}

TEST_F(IdCard, DefaultRatioRejectsTheCard) {
    CPXLineDetector fresh;
    fresh.SetGuideRegion(tagRECT{100, 100, 265, 200});
    EXPECT_EQ(fresh.pxfindFramelineCorners(hor, ver, 640, 480, 0, 1, 0, 1, 8, corners), 0);
    ExpectUntouched();
}

TEST_F(IdCard, ZeroDivisorRejectsButStoresTheSideAngles) {
    for (int n : {0, -3}) {
        EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 640, 480, 0, -1, 0, 1, n, corners), 0);
        float a[4];
        d.pxgetLineAngle(a[0], a[1], a[2], a[3]);
        EXPECT_EQ(a[0], 90.0f);
        EXPECT_EQ(a[1], 0.0f);
        EXPECT_EQ(a[2], 90.0f);
        EXPECT_EQ(a[3], 0.0f);
        ExpectUntouched();
    }
}

TEST_F(IdCard, GuideRegionAndClamping) {
    // 30 off the guide's left side is beyond 165 / 8 = 20.
    d.SetGuideRegion(tagRECT{130, 100, 265, 200});
    EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 640, 480, 0, 1, 0, 1, 8, corners), 0);
    // The identity finder clamps to the image; the business-card finder not.
    d.SetGuideRegion(tagRECT{100, 100, 265, 200});
    EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 250, 190, 0, 1, 0, 1, 8, corners), 1);
    ExpectCorners({{100, 100}, {250, 100}, {250, 190}, {100, 190}});
    EXPECT_EQ(d.pxbusinessCardFindLineCorners(hor, ver, 250, 190, 0, 1, 0, 1, 8, corners), 1);
    ExpectCorners({{100, 100}, {265, 100}, {265, 200}, {100, 200}});
}

TEST_F(IdCard, IndexesThatNameNoLineAreRefused) {
    EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 640, 480, 0, 2, 0, 1, 8, corners), 0);
    EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 640, 480, -2, 1, 0, 1, 8, corners), 0);
    ExpectUntouched();
}

TEST_F(IdCard, LeanOfTheLeftSideAgainstTheMaximumTilt) {
    // Top and bottom missing: the corners come from the end points of the
    // side lines. Left leaning 4.97 degrees passes, 5.03 fails.
    d.pxsetMinRegionInfo(1500, 900, 1.6);
    d.SetGuideRegion(tagRECT{100, 100, 1750, 1100});
    const struct {
        int shift;
        int result;
    } cases[] = {{87, 1}, {88, 0}};
    for (const auto& c : cases) {
        std::vector<LIINE_INFO> v = {Line(100, 100, 100 + c.shift, 1100), Line(1750, 100, 1750, 1100)};
        std::vector<LIINE_INFO> none;
        EXPECT_EQ(d.pxfindFramelineCorners(none, v, 4000, 4000, 0, 1, -1, -1, 8, corners), c.result) << c.shift;
        float a[4];
        d.pxgetLineAngle(a[0], a[1], a[2], a[3]);
        EXPECT_NEAR(a[0], c.shift == 87 ? -85.0278 : -84.9709, 1e-3);
    }
}

TEST_F(IdCard, DrivingLicenceSides) {
    // One side missing: the proportion is minimum width / height (1.6).
    ver.pop_back();
    EXPECT_EQ(d.pxdrivingLicenseFindLineCorners(hor, ver, 640, 480, 0, -1, 0, 1, 8, corners), 1);
    ExpectCorners({{100, 100}, {260, 100}, {260, 200}, {100, 200}});
    // Two missing: never.
    EXPECT_EQ(d.pxdrivingLicenseFindLineCorners(hor, ver, 640, 480, -1, -1, 0, 1, 8, corners), 0);
    EXPECT_EQ(d.pxfindFramelineCorners(hor, ver, 640, 480, -1, -1, 0, 1, 8, corners), 1);
    // No minimum height: no proportion, no corners.
    d.pxsetMinRegionInfo(160, 0, 1.65);
    EXPECT_EQ(d.pxdrivingLicenseFindLineCorners(hor, ver, 640, 480, 0, -1, 0, 1, 8, corners), 0);
}

TEST_F(IdCard, BusinessCardTakesMissingSidesFromLineEnds) {
    // Right missing: x = the larger end of top and bottom (280).
    ver.pop_back();
    d.SetGuideRegion(tagRECT{100, 100, 280, 200});
    EXPECT_EQ(d.pxbusinessCardFindLineCorners(hor, ver, 640, 480, 0, -1, 0, 1, 8, corners), 1);
    ExpectCorners({{100, 100}, {280, 100}, {280, 200}, {100, 200}});
}

TEST(FindFourLine, LongestLinesNearEachSide) {
    CPXLineDetector d;
    d.m_dZoom = 0.5;
    d.SetGuideRegion(tagRECT{200, 200, 1000, 800});  // zoomed: 100, 100, 500, 400; reach 100
    std::vector<LIINE_INFO> hor = {Line(150, 110, 300, 110), Line(120, 120, 480, 120), Line(100, 250, 500, 250),
                                   Line(110, 390, 480, 390)};
    std::vector<LIINE_INFO> ver = {Line(110, 120, 110, 380), Line(490, 150, 490, 350)};
    int idx[4] = {9, 9, 9, 9};
    EXPECT_EQ(d.pxfindFourLine(hor, ver, 0, 0, idx), 0);
    EXPECT_EQ(idx[0], 1);  // the line at 250 ends the scan
    EXPECT_EQ(idx[1], 3);
    EXPECT_EQ(idx[2], 0);
    EXPECT_EQ(idx[3], 1);
    EXPECT_EQ(d.GetGuideRegion().right, 500);
}
