// The video-stream corner finder: side lines around the guide, their
// scores and pairing, the quadrilateral check, the band getters, the
// confirmations by mode, and the entry with its pre-scale and clarity gate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "support/MeasuresDraw.h"
#include "FrameSupport.h"

namespace {

using pxtest::CardQuadScene;
using frametest::Line;
using frametest::Load;
using frametest::TiltedCard;

// The finder's state lives in globals and statics (m_gImageProcess, DetectLine_count, m_nPix1)
// that outlast a test. Resetting before and after keeps one test's guide, mode or failure count
// out of the next, and lets NarrowFrameAndTheDetectorCycle expect a count of 0 at its start.
class VideoStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

tagPOINT P(int x, int y) { return tagPOINT{x, y}; }

// Four corners as x, y pairs in the order left-top, right-top, left-bottom, right-bottom, so
// corner i is v[2 * i], v[2 * i + 1]. The zeros let a failing call be checked for leaving nothing
// behind.
struct Out {
    int v[8] = {};
    int Call() { return IPGetFourCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }
};

TEST_F(VideoStreamTest, PaintedCardInsideTheGuide) {
    for (int width : {1280, 1920}) {
        ImageProcessResetState();
        CRawImage frame;
        CardQuadScene scene = TiltedCard(width, width * 9 / 16);
        pxtest::DrawCardQuadScene(frame, scene);
        Load(frame);
        const double k = width / 1280.0;
        // The guide is given in the frame's own pixels: at width 1920, k is 1.5 and it becomes
        // 495, 247, 1417, 855 after truncation.
        IPSetROI(int(330 * k), int(165 * k), int(945 * k), int(570 * k));
        IPSetVideoStreamDetectSideLineMethod(1);
        IPSetPixClear(0);
        Out out;
        EXPECT_EQ(out.Call(), 13) << width;
        for (int i = 0; i < 4; ++i) {
            // Corners come back in frame pixels. The wide frame is worked on at 1280, where one
            // working pixel spans 1.5 frame pixels, so the bound of 4 grows to 6.
            EXPECT_NEAR(out.v[2 * i], scene.x[i], width == 1280 ? 4 : 6) << width << " " << i;
            EXPECT_NEAR(out.v[2 * i + 1], scene.y[i], width == 1280 ? 4 : 6) << width << " " << i;
        }
        if (width == 1920) {
            // Keep this grouping of the arithmetic: 495 times 2/3 sits right on 330, so
            // multiplying in another order could truncate to a different integer.
            EXPECT_EQ(m_gImageProcess.m_rcGuide.left, int(int(330 * k) * (1280.0 / 1920)));  // scaled in place
        }
        int l, t, r, b;
        IPGetConfirmRegion(l, t, r, b);
        // The confirmed region is the upright rectangle inside the tilted card: its left is the
        // larger x of the two left corners, its bottom the smaller y of the two lower ones.
        EXPECT_EQ(l, std::max(out.v[0], out.v[4]));
        EXPECT_EQ(b, std::min(out.v[5], out.v[7]));
    }
}

TEST_F(VideoStreamTest, ModesTheEntryDoesNotServeKeepTheConfirmedRegion) {
    CRawImage frame;
    pxtest::MakeGray(frame, 640, 480, 128);
    Load(frame);
    // Four distinct values serve as a marker; right still being 3 after the call shows that the
    // early return left the region alone.
    m_gImageProcess.m_rcConfirm = tagRECT{1, 2, 3, 4};
    for (int mode : {7, 4, 5, 8}) {
        IPSetVideoStreamDetectSideLineMethod(mode);
        Out out;
        EXPECT_EQ(out.Call(), -1) << mode;
        EXPECT_EQ(m_gImageProcess.m_rcConfirm.right, 3);
    }
    // A finder failure clears it.
    IPSetVideoStreamDetectSideLineMethod(1);
    // On the evenly grey frame mode 1 does run the search, but there is no side line to find.
    IPSetROI(100, 100, 500, 380);
    Out out;
    EXPECT_EQ(out.Call(), -104);
    EXPECT_EQ(m_gImageProcess.m_rcConfirm.right, 0);
    for (int v : out.v) EXPECT_EQ(v, 0);
}

TEST_F(VideoStreamTest, NarrowFrameAndTheDetectorCycle) {
    CConfirmIDCardCorners finder;
    CRawImage narrow, blank;
    pxtest::MakeGray(narrow, 100, 480, 200);
    // The width of 100 is refused before a detector is chosen, so this call does not count as a
    // failed try.
    EXPECT_EQ(finder.VsFindCorners(narrow, tagRECT{10, 10, 90, 400}, false, 1, 0), -101);
    EXPECT_EQ(CConfirmIDCardCorners::DetectLine_count, 0);
    pxtest::MakeGray(blank, 640, 480, 128);
    const tagRECT guide{100, 100, 540, 380};
    // The count is static, so it carries over from one finder object to the next. Each mode 1
    // failure adds one and the fourth wraps to 0, which makes a cycle of four.
    const int expected[] = {1, 2, 3, 0, 1};
    for (int count : expected) {
        CConfirmIDCardCorners f;
        EXPECT_EQ(f.VsFindCorners(blank, guide, false, 1, 0), -104);
        EXPECT_EQ(CConfirmIDCardCorners::DetectLine_count, count);
    }
    // Mode 2 does not count.
    CConfirmIDCardCorners f;
    EXPECT_EQ(f.VsFindCorners(blank, guide, false, 2, 0), -104);
    EXPECT_EQ(CConfirmIDCardCorners::DetectLine_count, 1);
    // The third try after two failures is the Edge-Drawing detector; a
    // success sets the count back to 0.
    CRawImage card;
    pxtest::DrawCardQuadScene(card, TiltedCard(1280, 720));
    CConfirmIDCardCorners::DetectLine_count = 2;
    CConfirmIDCardCorners g;
    // VsDetectSideLine is called here without VsFindCorners around it, so the regions have to be
    // worked out from the guide first.
    g.VsGetMaxMinRegions(card, tagRECT{330, 165, 945, 570});
    std::vector<LIINE_INFO> l, t, r, b;
    EXPECT_TRUE(g.VsDetectSideLine(card, tagRECT{330, 165, 945, 570}, 1, l, t, r, b));
    // A failure would have moved the count from 2 to 3, so 0 can only come from the success.
    EXPECT_EQ(CConfirmIDCardCorners::DetectLine_count, 0);
}

TEST_F(VideoStreamTest, ScoreFilterKeepsAboutHalfAtMostThree) {
    // Each row is size before, size after: n / 2 + 1, capped at 3 and at the list's own size. So 3
    // lines leave 2, 4 leave 3, and 9 would leave 5 but are cut to 3.
    const size_t table[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {9, 3}};
    for (const auto& row : table) {
        std::vector<LIINE_INFO> list(row[0], Line(0, 0, 10, 0, 0));
        CConfirmIDCardCorners::VsFilterLinesByScore(list);
        EXPECT_EQ(list.size(), row[1]) << row[0];
    }
}

TEST_F(VideoStreamTest, ShortSideLinesAreDroppedByLength) {
    CConfirmIDCardCorners f;
    f.m_rcMinRegion = tagRECT{200, 150, 700, 400};  // width 500, height 250
    std::vector<LIINE_INFO> left = {Line(200, 150, 200, 199, 90)}, right = {Line(700, 150, 700, 400, 90)};
    std::vector<LIINE_INFO> top = {Line(200, 150, 300, 150, 0), Line(200, 150, 299, 150, 0)},
                            bottom = {Line(200, 400, 700, 400, 0)};
    // The order here is left, top, right, bottom, while VsSelectByParallelLines takes left, right,
    // top, bottom. All are the same vector type, so a mix-up compiles. The limit is a fifth of the
    // region's side: 50 for the upright lines, 100 for the level ones.
    f.VsFilterByLength(left, top, right, bottom);
    EXPECT_TRUE(left.empty());  // 49 < 250 / 5
    EXPECT_EQ(right.size(), 1u);
    EXPECT_EQ(top.size(), 1u);  // 100 kept, 99 dropped
}

TEST_F(VideoStreamTest, ScoreLineReplacesTheAngleByTheDeviation) {
    CConfirmIDCardCorners f;
    f.m_rcMaxRegion = tagRECT{0, 0, 1279, 719};
    f.m_rcMinRegion = tagRECT{300, 200, 900, 500};
    const tagRECT guide{250, 150, 950, 550};
    std::vector<LIINE_INFO> left = {Line(310, 160, 310, 540, 268), Line(300, 100, 300, 120, 90),
                                    Line(250, 160, 250, 540, 90)};
    // The last argument picks the side, 1 being the left one. The filter works in place and keeps
    // a line only if its middle lies within the guide's span; the second line's middle is at y
    // 110, above 150.
    ASSERT_TRUE(f.VsSelectScoreLine(guide, left, 1));
    ASSERT_EQ(left.size(), 2u);  // the second's middle lies above the guide
    EXPECT_EQ(left[0].x1, 310);
    EXPECT_EQ(left[0].angle, 2);
    // Length 540 - 160 = 380, deviation 270 - 268 = 2, and distance 310 - 300 = 10 from the inner
    // region's left edge, not from the guide's: 7600 - 400 - 500 = 6700.
    EXPECT_EQ(left[0].score, 20 * 380 - 200 * 2 - 50 * 10);
    // Exactly upright, but 50 pixels from the inner region's edge: 7600 - 2500 = 5100, so distance
    // costs it the lead.
    EXPECT_EQ(left[1].score, 20 * 380 - 50 * 50);
    std::vector<LIINE_INFO> any = left;
    // 5 names no side: the call fails and also empties the list, so no unscored lines are left in
    // it.
    EXPECT_FALSE(f.VsSelectScoreLine(guide, any, 5));
    EXPECT_TRUE(any.empty());
}

TEST_F(VideoStreamTest, QuadrilateralMustFitTheGuide) {
    CConfirmIDCardCorners f;
    f.m_nImgWidth = 1280, f.m_nImgHeight = 720;
    f.VsGetWHRatio(1);
    const tagRECT guide{300, 200, 800, 552};  // 500 x 352: ratio 1.42
    // Lines go in the order left, right, top, bottom, which is the order the check reads them in.
    auto quad = [](int width, int height) {
        FOUR_LIINES q{};
        q.lines[0] = Line(300, 200, 300, 200 + height, 0);
        q.lines[1] = Line(300 + width, 200, 300 + width, 200 + height, 0);
        q.lines[2] = Line(300, 200, 300 + width, 200, 0);
        q.lines[3] = Line(300, 200 + height, 300 + width, 200 + height, 0);
        return q;
    };
    FOUR_LIINES fits = quad(500, 352), wide = quad(650, 458), flat = quad(500, 0);
    EXPECT_TRUE(f.VsCheck4LinesValid(fits, guide));
    EXPECT_EQ(fits.corners.points[3].x, 800);
    EXPECT_NEAR(fits.ratioDeviation, 0.0f, 0.01f);
    // The right edge at 950 and the bottom at 658 are still inside the 1280 x 720 image, so it is
    // the size against the guide that refuses it.
    EXPECT_FALSE(f.VsCheck4LinesValid(wide, guide));  // 1.3 x the guide, same proportion
    EXPECT_NEAR(wide.ratioDeviation, 0.0f, 0.01f);
    EXPECT_FALSE(f.VsCheck4LinesValid(flat, guide));  // no height: no division
}

TEST_F(VideoStreamTest, PairsNeedDeviationsWithinTen) {
    const std::vector<LIINE_INFO> left = {Line(0, 0, 0, 9, 0)}, right = {Line(9, 0, 9, 9, 10), Line(9, 0, 9, 9, 11)};
    const std::vector<LIINE_INFO> top = {Line(0, 0, 9, 0, 3)}, bottom = {Line(0, 9, 9, 9, 3), Line(0, 9, 9, 9, 4)};
    std::vector<FOUR_LIINES> quads;
    // The angle field already holds the deviation at this stage. Left 0 pairs with right 10 but
    // not with 11, and top 3 pairs with both bottoms: one upright pair times two level pairs gives
    // two quadrilaterals.
    EXPECT_TRUE(CConfirmIDCardCorners::VsSelectByParallelLines(left, right, top, bottom, quads));
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].lines[1].angle, 10);
    EXPECT_EQ(quads[1].lines[3].angle, 4);  // horizontal pairs outside
}

TEST_F(VideoStreamTest, BandsAreZeroForDegenerateMappings) {
    double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const tagRECT f0 = CConfirmIDCardCorners::GetFront0Rect(identity);
    EXPECT_EQ(f0.left, 10);
    EXPECT_EQ(f0.bottom, 500);
    EXPECT_EQ(CConfirmIDCardCorners::GetBack180Rect(identity).top, 40);
    // w near 0 on the band: no image.
    double vanish[3][3] = {{1, 0, 0}, {0, 1, 0}, {-1.0 / 10, 0, 1}};
    // The band starts at x = 10, where w = 1 - 10 / 10 = 0, so dividing by w has no result there.
    EXPECT_EQ(CConfirmIDCardCorners::GetFront0Rect(vanish).right, 0);
    // Beyond the int range.
    double huge[3][3] = {{1e12, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const tagRECT h = CConfirmIDCardCorners::GetFront0Rect(huge);
    // The OR is 0 only if all four sides are 0. Here x = 10 maps to 1e13, far above what an int
    // holds.
    EXPECT_EQ(h.left | h.top | h.right | h.bottom, 0);
    // A left edge at 0 is refused.
    double shift[3][3] = {{1, 0, -10}, {0, 1, 0}, {0, 0, 1}};
    // x = 10 maps to 0. The bottom would be valid by itself, yet the whole rectangle is zeroed, so
    // one bad side voids the band.
    EXPECT_EQ(CConfirmIDCardCorners::GetFront0Rect(shift).bottom, 0);
    CConfirmIDCardCorners f;
    CRawImage frame;
    pxtest::MakeGray(frame, 900, 600, 255);
    EXPECT_FALSE(f.CheckRcValid(frame, tagRECT{0, 0, 0, 0}, identity, 4, true));
}

TEST_F(VideoStreamTest, NextCharacterOnTheLine) {
    // Boxes are left, top, right, bottom. Centres are compared across the reading direction: in y
    // for a horizontal line, in x for a vertical one. The second row's height difference equals e
    // and is refused, so that limit is exclusive.
    const struct {
        tagRECT a, b;
        bool horizontal, next;
    } table[] = {
        {{0, 0, 20, 30}, {25, 1, 45, 31}, true, true},
        {{0, 0, 20, 30}, {25, 0, 45, 40}, true, false},   // heights differ by e = 10
        {{0, 0, 20, 30}, {80, 0, 100, 30}, true, false},  // gap of 2 heights
        {{0, 0, 20, 30}, {25, 11, 45, 41}, true, false},  // centres 11 apart
        {{0, 0, 30, 20}, {1, 25, 31, 45}, false, true},
        {{0, 0, 30, 20}, {7, 25, 37, 45}, false, false},  // centres 7 apart, e = 6
    };
    for (const auto& row : table)
        EXPECT_EQ(CConfirmIDCardCorners::VsIsValidNNC(row.a, row.b, row.horizontal), row.next)
            << row.b.left << " " << row.b.top;
}

TEST_F(VideoStreamTest, TextChainsShorterThanFiveOrWavyAreSlanted) {
    double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const tagRECT band{100, 100, 900, 200};
    std::vector<tagRECT> row;
    for (int i = 0; i < 12; ++i) row.push_back(tagRECT{10 + 25 * i, 10, 30 + 25 * i, 40});
    // True means slanted. These twelve boxes share one top and stand 25 apart, so the chain is
    // level.
    EXPECT_FALSE(CConfirmIDCardCorners::VsCalTextAngle(row, band, identity, true));
    std::vector<tagRECT> four(row.begin(), row.begin() + 4);
    // The same level boxes, but too few to judge, so a short chain is reported as slanted.
    EXPECT_TRUE(CConfirmIDCardCorners::VsCalTextAngle(four, band, identity, true));
    std::vector<tagRECT> wavy = row;
    for (size_t i = 0; i < wavy.size(); i += 2) wavy[i].top += 6, wavy[i].bottom += 6;  // mean deviation 3
    EXPECT_TRUE(CConfirmIDCardCorners::VsCalTextAngle(wavy, band, identity, true));
}

TEST_F(VideoStreamTest, OtherCardsNeedAWideQuadrilateral) {
    CRawImage crop;
    pxtest::MakeGray(crop, 400, 300, 200);
    const std::vector<tagRECT> rects = {tagRECT{10, 10, 30, 40}};
    const std::vector<std::vector<tagRECT>> lines = {rects};
    FOUR_POINTS tall{}, wide{};
    // Corners run left-top, right-top, left-bottom, right-bottom. The first quadrilateral is 300 x
    // 400, the second 400 x 300.
    const tagPOINT t[4] = {P(100, 100), P(400, 100), P(100, 500), P(400, 500)};
    const tagPOINT w[4] = {P(100, 100), P(500, 100), P(100, 400), P(500, 400)};
    for (int i = 0; i < 4; ++i) tall.points[i] = t[i], wide.points[i] = w[i];
    CConfirmIDCardCorners f;
    // The refusal comes before any corner is stored, which is why m_vecCorners is still empty
    // afterwards.
    EXPECT_EQ(f.VsOthersProcess(crop, rects, lines, {tall}, 3, false), -141);
    EXPECT_TRUE(f.m_vecCorners.empty());
    EXPECT_EQ(f.VsOthersProcess(crop, rects, lines, {wide}, 6, false), 6);
    EXPECT_EQ(f.m_nCardDirect, 0);
    EXPECT_EQ(f.m_vecCorners.size(), 4u);
    // Without character boxes even the wide quadrilateral fails, and with a different code from
    // the shape refusal.
    EXPECT_EQ(f.VsOthersProcess(crop, {}, lines, {wide}, 6, false), -1);
    // A fresh finder, because f still holds the four corners of its accepted quadrilateral.
    CConfirmIDCardCorners g;
    EXPECT_EQ(g.VsBCProcess(crop, tagRECT{0, 0, 399, 299}, {tall}, false), -141);
    EXPECT_EQ(g.VsBCProcess(crop, tagRECT{0, 0, 399, 299}, {wide}, false), 2);
}

TEST_F(VideoStreamTest, BinaryFrameNeverPassesTheGate) {
    CRawImage frame, binary;
    pxtest::DrawCardQuadScene(frame, TiltedCard(1280, 720));
    frame.GrayToBinary(&binary, 6);
    Load(binary);
    IPSetROI(330, 165, 945, 570);
    IPSetVideoStreamDetectSideLineMethod(1);
    // Same card, guide, mode and limit as the 1280 pass of PaintedCardInsideTheGuide, which
    // succeeds; only the bit depth differs. The measure stays 0 for a binary frame, and the gate
    // refuses that even with the limit at 0.
    IPSetPixClear(0);
    Out out;
    EXPECT_EQ(out.Call(), -143);
    EXPECT_EQ(CImageProcess::m_nPix1, 0);
}

}  // namespace
