// The real-time corner finder: lines to candidates, ranking, the small-card
// and two-frame tests, and the checks by document mode; end to end through
// the exported entry on painted frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cardfind/IPRecogTesting.h"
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

// The calls under test share static state, such as the stored corners of CConfirmIDCardCorners and
// the rejection counters of CImageProcess. The reset before and after each test keeps a
// half-finished frame pair from leaking into the next one.
class RealTimeTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

tagPOINT P(int x, int y) { return tagPOINT{x, y}; }

// Corners go in as left-top, right-top, left-bottom, right-bottom, row by row and not round the
// outline. Swapping the last two gives a crossed quad. The flag is 1 for a lying card and 0 for a
// standing one.
FOUR_POINTS Quad(tagPOINT lt, tagPOINT rt, tagPOINT lb, tagPOINT rb, int landscape = 1) {
    FOUR_POINTS q{};
    q.points[0] = lt, q.points[1] = rt, q.points[2] = lb, q.points[3] = rb;
    q.flag = landscape;
    return q;
}

// Corner i sits at v[2 * i] and v[2 * i + 1]. Every frame of a pair gets its own Out, so zeros
// left by a waiting call are not mistaken for the corners of an accepted one.
struct Out {
    int v[8] = {};
    int Call() { return IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }
};

TEST_F(RealTimeTest, PaintedFramePairThroughTheEntry) {
    CRawImage frame;
    CardQuadScene scene = TiltedCard(1280, 720);
    pxtest::DrawCardQuadScene(frame, scene);
    Load(frame);
    IPSetVideoStreamDetectSideLineMethod(1);
    // The clarity gate passes only values above its threshold, so 0 lets any warp with a positive
    // value through and the result rests on the corners alone.
    IPSetPixClear(0);
    Out a, b;
    // One frame is never enough in this mode: the first call only stores its corners and answers
    // -202. The second finds them unchanged, and mode 1 is reported as 13 by RTGetRet.
    EXPECT_EQ(a.Call(), -202);
    EXPECT_EQ(b.Call(), 13);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b.v[2 * i], scene.x[i], 4) << i;
        EXPECT_NEAR(b.v[2 * i + 1], scene.y[i], 4) << i;
    }
}

TEST_F(RealTimeTest, PairsAreAcceptedOnTheSecondAgreeingFrameAndTheNextStartsAgain) {
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, TiltedCard(1280, 720));
    Load(frame);
    IPSetVideoStreamDetectSideLineMethod(3);
    IPSetCardScale(856, 540);
    IPSetPixClear(0);
    Out a, b, c;
    EXPECT_EQ(a.Call(), -202);
    // A waiting frame must leave the caller's corners at zero, although its candidates are already
    // available through IPGetDrawCorners.
    for (int v : a.v) EXPECT_EQ(v, 0);
    int draw[8];
    // The draw corners follow every frame that reached the candidates.
    EXPECT_EQ(IPGetDrawCorners(draw[0], draw[1], draw[2], draw[3], draw[4], draw[5], draw[6], draw[7]), 1);
    EXPECT_NEAR(draw[0], 330, 4);
    EXPECT_EQ(b.Call(), 1013);
    // Accepting the pair cleared the stored card, so the same unchanged frame counts as a first
    // one again instead of confirming at once.
    EXPECT_EQ(c.Call(), -202);
    CRawImage card;
    int w = 0, h = 0, bits = 0;
    // The rectified card of the accepted second frame can still be fetched after the third call,
    // which only opened a new pair.
    EXPECT_EQ(IPGetPerspectiveImgData(card, w, h, bits), 1);
    EXPECT_EQ(w, 856);
    EXPECT_EQ(h, 540);
}

TEST_F(RealTimeTest, FullHdFrameIsWorkedAt1280AndMappedBack) {
    CRawImage frame;
    CardQuadScene scene = TiltedCard(1920, 1080);
    pxtest::DrawCardQuadScene(frame, scene);
    Load(frame);
    IPSetVideoStreamDetectSideLineMethod(1);
    IPSetPixClear(0);
    Out a, b;
    EXPECT_EQ(a.Call(), -202);
    EXPECT_EQ(b.Call(), 13);
    int draw[8];
    EXPECT_EQ(IPGetDrawCorners(draw[0], draw[1], draw[2], draw[3], draw[4], draw[5], draw[6], draw[7]), 1);
    // Working at 1280 means a factor of 1.5 for a frame 1920 wide, so the 4 pixels allowed in the
    // 1280 tests grow to 6 here. The draw corners must go through the same mapping, hence the
    // exact comparison.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b.v[2 * i], scene.x[i], 6) << i;
        EXPECT_NEAR(b.v[2 * i + 1], scene.y[i], 6) << i;
        EXPECT_EQ(draw[2 * i], b.v[2 * i]);
    }
}

TEST_F(RealTimeTest, BlurredWarpIsRejectedWithTheOutputsAtZero) {
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, TiltedCard(1280, 720));
    Load(frame);
    IPSetVideoStreamDetectSideLineMethod(1);
    // No warp reaches this threshold, so the second frame agrees with the first and is then
    // refused for clarity alone.
    IPSetPixClear(1000000);
    Out a, b;
    EXPECT_EQ(a.Call(), -202);
    // The sevens stand for leftovers from an earlier call. Finding zeros afterwards proves that
    // the entry clears the outputs itself on a rejection.
    for (int& v : b.v) v = 7;
    EXPECT_EQ(b.Call(), -143);
    for (int v : b.v) EXPECT_EQ(v, 0);
    // Two calls but one counted failure: the first frame ended at the comparison and never reached
    // the gate. The rejected value is kept in m_nPix1 for the later relaxation.
    EXPECT_EQ(CImageProcess::m_nPixFalseNum, 1);
    EXPECT_GT(CImageProcess::m_nPix1, 0);
}

// With counters that relax the threshold to 0 a sharp warp passes in mode
// 1; mode 9 zeroes the failure count first and keeps the set threshold.
TEST_F(RealTimeTest, ModeNineNeverRelaxesTheThreshold) {
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, TiltedCard(1280, 720));
    Load(frame);
    IPSetPixClear(1000000);
    for (int mode : {1, 9}) {
        IPSetVideoStreamDetectSideLineMethod(mode);
        Out a, b;
        EXPECT_EQ(a.Call(), -202) << mode;
        // The counters are planted between the two calls so that the second frame meets them at
        // the gate. With more than three failures and a best value of 1, the relaxed threshold is
        // int(0.85 x 1) = 0. Mode 9 drops the failure count and stays at 1000000.
        CImageProcess::m_nPixFalseNum = 5;
        CImageProcess::m_nPix1 = CImageProcess::m_nPix2 = CImageProcess::m_nPix3 = 1;
        EXPECT_EQ(b.Call(), mode == 1 ? 13 : -143) << mode;
    }
}

TEST_F(RealTimeTest, FrameWithoutLinesForgetsTheStoredCardAndTogglesTheGrayMethod) {
    CRawImage frame, blank;
    pxtest::DrawCardQuadScene(frame, TiltedCard(1280, 720));
    Load(frame);
    IPSetVideoStreamDetectSideLineMethod(1);
    Out a, b;
    EXPECT_EQ(a.Call(), -202);
    EXPECT_TRUE(CConfirmIDCardCorners::m_bLastExist);
    // A uniform frame has no edges and so no lines, yet at 640 x 480 it is large enough to get
    // past the size check that would answer -101.
    pxtest::MakeGray(blank, 640, 480, 128);
    Load(blank);
    EXPECT_EQ(b.Call(), -104);
    EXPECT_FALSE(CConfirmIDCardCorners::m_bLastExist);
    // Each frame without lines switches the gray method for the next attempt: 1 after the first
    // blank frame and 3 after the second. A caller that keeps sending frames therefore gets both
    // conversions tried.
    EXPECT_EQ(g_nCornerGrayMethod, 1);
    int draw[8];
    EXPECT_EQ(IPGetDrawCorners(draw[0], draw[1], draw[2], draw[3], draw[4], draw[5], draw[6], draw[7]), 0);
    for (int v : draw) EXPECT_EQ(v, 0);
    EXPECT_EQ(b.Call(), -104);
    EXPECT_EQ(g_nCornerGrayMethod, 3);
}

TEST_F(RealTimeTest, GeneralDocumentModeSkipsThePairAndKeepsTheStoredCorners) {
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, TiltedCard(1280, 720));
    Load(frame);
    IPSetPixClear(0);
    IPSetVideoStreamDetectSideLineMethod(1);
    Out a, b;
    EXPECT_EQ(a.Call(), -202);
    const int storedX = CConfirmIDCardCorners::m_LTX;
    // The shift of 3 works as a marker. Had mode 7 written its measured corners back, m_LTX would
    // return to storedX; had it accepted a pair, m_bLastExist would be false.
    CConfirmIDCardCorners::m_LTX = storedX + 3;  // still within the bands
    IPSetVideoStreamDetectSideLineMethod(7);
    EXPECT_EQ(b.Call(), 7);
    EXPECT_TRUE(CConfirmIDCardCorners::m_bLastExist);
    EXPECT_EQ(CConfirmIDCardCorners::m_LTX, storedX + 3);
    EXPECT_NEAR(b.v[0], 330, 4);
}

TEST_F(RealTimeTest, EmptyAndTinyFramesForgetTheStoredCard) {
    Out a;
    EXPECT_EQ(a.Call(), -101);  // no frame loaded
    CRawImage small;
    pxtest::MakeGray(small, 100, 480, 200);
    Load(small);
    // The flag is set by hand because no card has been seen in this test; only then does the check
    // below show that the refusal clears it.
    CConfirmIDCardCorners::m_bLastExist = true;
    EXPECT_EQ(a.Call(), -101);
    EXPECT_FALSE(CConfirmIDCardCorners::m_bLastExist);
}

TEST_F(RealTimeTest, ResultMappingAndReadingOrder) {
    // Modes 1 to 6 have result codes of their own. Every other value in the table, including the
    // negative errors, comes back unchanged.
    const int table[][2] = {{1, 13}, {2, 1010}, {3, 1013}, {4, 2}, {5, 3}, {6, 6},
                            {0, 0},  {7, 7},    {8, 8},    {9, 9}, {10, 10}, {-202, -202}};
    for (const auto& row : table) EXPECT_EQ(CImageProcess::RTGetRet(row[0]), row[1]) << row[0];

    const std::vector<tagPOINT> p = {P(1, 2), P(3, 4), P(5, 6), P(7, 8)};
    // Row d names the input corner that each output takes. For d = 1 the outputs start with p[2]
    // and p[0], that is (5, 6) and (1, 2): the frame's left-bottom becomes the card's left-top.
    // Row 2 is the half turn and simply reverses the list.
    const int order[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    for (int d = 0; d < 4; ++d) {
        int v[8];
        CImageProcess::RTGetRectCorners(d, p, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[2 * i], p[order[d][i]].x) << d;
            EXPECT_EQ(v[2 * i + 1], p[order[d][i]].y) << d;
        }
    }
    // A direction outside 0 to 3 writes nothing, so the caller keeps whatever the variables held
    // before.
    for (int d : {-1, 4}) {
        int v[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        CImageProcess::RTGetRectCorners(d, p, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        for (int x : v) EXPECT_EQ(x, 9);
    }
}

// The gate's rule: four rejections at 80, then 85 % of the best of the last
// three rejected values when that is lower.
TEST_F(RealTimeTest, ClarityGateRelaxesAfterFourRejections) {
    for (int value : {50, 60, 40, 55}) EXPECT_FALSE(CImageProcess::ClarityGate(value, 80)) << value;
    EXPECT_EQ(CImageProcess::m_nPixFalseNum, 4);
    EXPECT_FALSE(CImageProcess::ClarityGate(51, 80));  // int(0.85 x 60) = 51 and 51 is not above it
    // The rejected 51 has already been shifted into the history, so the state after the first four
    // values is put back by hand. m_nPix1 is the newest value and m_nPix3 the oldest.
    CImageProcess::m_nPixFalseNum = 4, CImageProcess::m_nPix1 = 55, CImageProcess::m_nPix2 = 40,
    CImageProcess::m_nPix3 = 60;
    // The rejected 30 pushes the oldest value, 60, out of the history. The best of the three drops
    // to 55, and with it the relaxed threshold falls from 51 to 46.
    EXPECT_FALSE(CImageProcess::ClarityGate(30, 80));
    EXPECT_EQ(CImageProcess::m_nPix1, 30);
    EXPECT_EQ(CImageProcess::m_nPix2, 55);
    EXPECT_EQ(CImageProcess::m_nPix3, 40);
    EXPECT_TRUE(CImageProcess::ClarityGate(52, 80));  // int(0.85 x 55) = 46
    EXPECT_EQ(CImageProcess::m_nPixFalseNum, 0);
    EXPECT_EQ(CImageProcess::m_nPix1 + CImageProcess::m_nPix2 + CImageProcess::m_nPix3, 0);
    // The pass above cleared the history, so the full threshold of 80 applies again, and a value
    // equal to it is still refused.
    EXPECT_FALSE(CImageProcess::ClarityGate(80, 80));
}

// These tests call single steps without going through the entry, so the frame size has to be set
// by hand. The share of a small card and the least distance between lines are both measured
// against it.
class RealTimeStepsTest : public RealTimeTest {
protected:
    void SetUp() override {
        RealTimeTest::SetUp();
        finder.m_nImgWidth = 1280;
        finder.m_nImgHeight = 720;
    }
    CConfirmIDCardCorners finder;
};

TEST_F(RealTimeStepsTest, StabilityToleranceIsTwentyPixelsAndTwoHundredInModeNine) {
    const std::vector<FOUR_POINTS> first = {Quad(P(300, 200), P(900, 200), P(300, 600), P(900, 600))};
    auto moved = [](int dx) {
        return std::vector<FOUR_POINTS>{Quad(P(300 + dx, 200), P(900, 200), P(300, 600), P(900, 600))};
    };
    EXPECT_EQ(CConfirmIDCardCorners::RTCompare(first, 1), -201);
    // The distance is 21, one over the tolerance. A failed comparison replaces the stored corners,
    // so a card that moved needs just one more steady frame and is not held against its old
    // position.
    EXPECT_EQ(CConfirmIDCardCorners::RTCompare(moved(21), 1), -202);
    EXPECT_EQ(CConfirmIDCardCorners::m_LTX, 321);  // the moved frame is the new first
    EXPECT_TRUE(CConfirmIDCardCorners::m_bLastExist);
    // 341 against the stored 321 is exactly 20 and still agrees. Success only clears the flag:
    // m_LTX keeps its old value, so the coordinates mean nothing unless m_bLastExist is set.
    EXPECT_EQ(CConfirmIDCardCorners::RTCompare(moved(41), 1), 0);  // 20 from 321
    EXPECT_FALSE(CConfirmIDCardCorners::m_bLastExist);
    EXPECT_EQ(CConfirmIDCardCorners::m_LTX, 321);
    EXPECT_EQ(CConfirmIDCardCorners::RTCompare(first, 9), -201);
    EXPECT_EQ(CConfirmIDCardCorners::RTCompare(moved(150), 9), 0);
    EXPECT_EQ(CConfirmIDCardCorners::RTCompare(first, 9), -201);
    EXPECT_EQ(CConfirmIDCardCorners::RTCompare(moved(201), 9), -202);
}

TEST_F(RealTimeStepsTest, SmallCardRuleByMode) {
    // h1 + h2 = 600 and w1 + w2 = 900: share 0.146.
    const std::vector<FOUR_POINTS> mid = {Quad(P(100, 100), P(550, 100), P(100, 400), P(550, 400))};
    // A quarter of the frame.
    const std::vector<FOUR_POINTS> quarter = {Quad(P(100, 100), P(740, 100), P(100, 460), P(740, 460))};
    const std::vector<FOUR_POINTS> tiny = {Quad(P(10, 10), P(14, 10), P(10, 13), P(14, 13))};
    // The share is the mean height times the mean width over the frame area: 300 x 450 / (1280 x
    // 720) = 0.146. Mode 0 accepts that share and mode 1 does not.
    EXPECT_FALSE(finder.RTIsImgRectSmall(mid, 0));
    EXPECT_TRUE(finder.RTIsImgRectSmall(mid, 1));
    EXPECT_FALSE(finder.RTIsImgRectSmall(quarter, 1));
    // A quad of 4 x 3 pixels and an empty list both answer false, so false alone does not tell a
    // caller that a card of useful size was found.
    EXPECT_FALSE(finder.RTIsImgRectSmall(tiny, 0));
    EXPECT_FALSE(finder.RTIsImgRectSmall({}, 1));
    // In mode 2 the limit is the caller's own. The quad covers 640 x 360 of 1280 x 720, a share of
    // 0.25, which is small against 0.3 and large enough against 0.2.
    finder.SetBusCardRatio(0.3f);
    EXPECT_TRUE(finder.RTIsImgRectSmall(quarter, 2));
    finder.SetBusCardRatio(0.2f);
    EXPECT_FALSE(finder.RTIsImgRectSmall(quarter, 2));
}

TEST_F(RealTimeStepsTest, ExpectedRatioByMode) {
    const struct {
        int mode, w, h;
        float ratio;
        // Modes 3 and 9 derive the ratio from the caller's size, as in 856 / 540 = 1.585185. The
        // row for mode 8 has the same size but no check, so there the mode decides.
        bool check;
    } table[] = {{0, 0, 0, 1.585f, true}, {1, 0, 0, 1.42f, true},      {2, 0, 0, 1.65f, true},
                 {6, 0, 0, 1.43f, true},  {3, 856, 540, 1.585185f, true}, {9, 100, 50, 2.0f, true},
                 {7, 40, 30, 0.0f, false}, {8, 856, 540, 0.0f, false},   {4, 0, 0, 0.0f, false}};
    for (const auto& row : table) {
        CConfirmIDCardCorners f;
        f.SetCardRatio(row.w, row.h);
        f.RTGetWHRatio(row.mode);
        EXPECT_EQ(f.m_bCheckRatio, row.check) << row.mode;
        if (row.check) {
            EXPECT_FLOAT_EQ(f.m_fWHRatio, row.ratio) << row.mode;
        }
    }
}

TEST_F(RealTimeStepsTest, PairsNeedAFifthOfTheFrameAndAnglesWithinTen) {
    // With the ratio test off, only the distance and the angle can refuse a pair.
    finder.m_bCheckRatio = false;
    const struct {
        int rightX, rightAngle;
        size_t quads;
    } table[] = {{500, 0, 0}, {655, 0, 0}, {656, 0, 1}, {656, 10, 1}, {656, 11, 0}};
    for (const auto& row : table) {
        std::vector<LIINE_INFO> vertical = {Line(400, 200, 400, 500), Line(row.rightX, 200, row.rightX, 500, row.rightAngle)};
        std::vector<LIINE_INFO> horizontal = {Line(400, 200, row.rightX, 200), Line(400, 500, row.rightX, 500)};
        std::vector<FOUR_LIINES> quads;
        finder.RTSelectByParallelLines(vertical, horizontal, quads);
        EXPECT_EQ(quads.size(), row.quads) << row.rightX << " " << row.rightAngle;
    }
}

// Without a ratio test the score is the outline cover out of 100, and the
// text share (at least 50) lifts it over 110.
TEST_F(RealTimeStepsTest, CardOfTheCallersSizeRanksByCoverAndText) {
    // 40 : 30 is about 1.33, and with that size mode 3 switches the ratio test off. The 1.9 : 1
    // quad below could not be ranked by cover and text otherwise.
    finder.SetCardRatio(40, 30);
    finder.RTGetWHRatio(3);
    ASSERT_FALSE(finder.m_bCheckRatio);
    std::vector<LIINE_INFO> vertical = {Line(200, 150, 200, 450), Line(770, 150, 770, 450)};  // 1.9 : 1
    std::vector<LIINE_INFO> horizontal = {Line(200, 150, 770, 150), Line(200, 450, 770, 450)};
    std::vector<FOUR_LIINES> quads;
    ASSERT_TRUE(finder.RTSelectByParallelLines(vertical, horizontal, quads));
    std::vector<tagRECT> inside(3, tagRECT{300, 300, 320, 320}), half = inside;
    half.push_back(tagRECT{10, 10, 20, 20});
    half.push_back(tagRECT{10, 10, 20, 20});
    half.push_back(tagRECT{10, 10, 20, 20});
    half.push_back(tagRECT{10, 10, 20, 20});  // 3 of 7 inside: 42 %, not added
    std::vector<FOUR_POINTS> points;
    // Each ranking call gets a fresh copy, so both start from the same quads and differ only in
    // the text boxes.
    std::vector<FOUR_LIINES> copy = quads;
    EXPECT_TRUE(finder.RTSelectBestLines(copy, points, 3, inside));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].points[3].x, 770);
    copy = quads;
    // Full cover gives 100. With all boxes inside, the text share adds 100 and the quad passes
    // 110; with 42 % it stays at 100 and is dropped. The call returns true even so, and the caller
    // has to look at the list.
    EXPECT_TRUE(finder.RTSelectBestLines(copy, points, 3, half));
    EXPECT_TRUE(points.empty());
}

TEST_F(RealTimeStepsTest, BandsAroundTheStoredSidesTakeLinesOncePerBand) {
    CConfirmIDCardCorners::m_LTX = 300, CConfirmIDCardCorners::m_LTY = 200;
    CConfirmIDCardCorners::m_RTX = 900, CConfirmIDCardCorners::m_RTY = 200;
    CConfirmIDCardCorners::m_LBX = 300, CConfirmIDCardCorners::m_LBY = 600;
    CConfirmIDCardCorners::m_RBX = 900, CConfirmIDCardCorners::m_RBY = 600;
    tagRECT bands[4];
    finder.Get4RECT(bands);
    // The bands reach 50 pixels to either side of the stored sides: 300 - 50 = 250 and 600 + 50 =
    // 650. Their order is left, right, top, bottom.
    EXPECT_EQ(bands[0].left, 250);
    EXPECT_EQ(bands[0].bottom, 650);
    EXPECT_EQ(bands[3].top, 550);
    EXPECT_EQ(bands[1].right, 950);
    // A short vertical stroke in the left-top corner lies in the left and the
    // top band; a line far from the sides in none.
    std::vector<LIINE_INFO> vertical = {Line(300, 200, 300, 600), Line(310, 150, 310, 250), Line(600, 250, 600, 500),
                                        Line(900, 200, 900, 600)};
    std::vector<LIINE_INFO> horizontal = {Line(300, 200, 900, 200), Line(300, 600, 900, 600)};
    ASSERT_TRUE(finder.RTSelectFilterLinesEx(vertical, horizontal));
    // Lines are collected band by band, so the short stroke at 310 comes once from the left band
    // and again from the top one. The long line at 300 also starts in the top band but is not
    // repeated, so touching a band is not enough.
    ASSERT_EQ(vertical.size(), 4u);
    EXPECT_EQ(vertical[0].x1, 300);
    EXPECT_EQ(vertical[1].x1, 310);
    EXPECT_EQ(vertical[2].x1, 900);
    EXPECT_EQ(vertical[3].x1, 310);
    EXPECT_EQ(horizontal.size(), 2u);
}

TEST_F(RealTimeStepsTest, LinePointsAreOrderedAndAnglesBecomeDeviations) {
    std::vector<LIINE_INFO> vertical = {Line(10, 500, 12, 100), Line(10, 100, 10, 500)};
    // The nearest axis is subtracted: 272 is 2 from 270 and 85 is 5 from 90, while below 178 is 2
    // from 180 and 357 is 3 from 360. The sign is lost.
    vertical[0].angle = 272, vertical[1].angle = 85;
    std::vector<LIINE_INFO> horizontal = {Line(500, 10, 100, 12), Line(100, 10, 500, 10)};
    horizontal[0].angle = 178, horizontal[1].angle = 357;
    CConfirmIDCardCorners::ResetLinePoint(vertical, horizontal);
    EXPECT_EQ(vertical[0].y1, 100);
    EXPECT_EQ(vertical[0].x1, 12);
    EXPECT_EQ(vertical[0].angle, 2);
    EXPECT_EQ(vertical[1].angle, 5);
    EXPECT_EQ(horizontal[0].x1, 100);
    EXPECT_EQ(horizontal[0].angle, 2);
    EXPECT_EQ(horizontal[1].angle, 3);
}

// A standing card is warped from P2, P0, P3, P1: what lies at its left-bottom
// corner in the frame becomes the card's left-top.
TEST_F(RealTimeStepsTest, StandingCardIsWarpedAQuarterTurned) {
    CRawImage gray, card;
    pxtest::MakeGray(gray, 400, 600, 255);
    pxtest::FillGrayRect(gray, 100, 450, 140, 500, 0);  // near the left-bottom corner P2 (100, 500)
    const FOUR_POINTS standing = Quad(P(100, 100), P(300, 100), P(100, 500), P(300, 500), 0);
    ASSERT_TRUE(CConfirmIDCardCorners::RTWarp(gray, standing, 856, 540, card));
    // The 400 pixel side is stretched to 856 and the 200 pixel side to 540, so the black patch of
    // 40 x 50 lands on about x 0 to 107 and y 0 to 108 of the card. The second probe lies in the
    // opposite corner and must stay white.
    EXPECT_LT(card.m_lpRows[20][20], 60);
    EXPECT_GT(card.m_lpRows[520][836], 200);
}

TEST_F(RealTimeStepsTest, OtherCardsWithoutTheSwitchTakeTheDirectionFromTheFlag) {
    CRawImage gray;
    pxtest::MakeGray(gray, 800, 600, 200);
    for (int flag : {1, 0}) {
        CConfirmIDCardCorners f;
        const std::vector<FOUR_POINTS> q = {Quad(P(100, 100), P(700, 100), P(100, 500), P(700, 500), flag)};
        // The last argument is the switch for the density test. While it is off the card's content
        // plays no part, and a standing quad gets direction 1 for its quarter turn.
        EXPECT_EQ(f.RTOthersProcess(gray, gray, q, 1, false), 1);
        EXPECT_EQ(f.m_nCardDirect, flag ? 0 : 1);
        EXPECT_EQ(f.m_imgPT.m_nWidth, 856);
    }
    CConfirmIDCardCorners f;
    EXPECT_EQ(f.RTOthersProcess(gray, gray, {}, 1, false), -1);
}

// Mode 9's density test turns a card whose left half holds less ink.
TEST_F(RealTimeStepsTest, ColourCardDensityTestTurnsALightLeftHalf) {
    for (bool inkRight : {true, false}) {
        CRawImage frame;
        pxtest::MakeColor(frame, 856, 540, 230, 230, 230);
        // The card's middle is at x = 428. The blocks span 450 to 560 or 280 to 390, so all the
        // ink falls in one half.
        const int x0 = inkRight ? 450 : 280;
        for (int y = 100; y < 440; y += 40)
            for (int x = x0; x < x0 + 120; x += 30)
                for (int yy = y; yy < y + 20; ++yy)
                    for (int xx = x; xx < x + 20; ++xx) {
                        unsigned char* px = frame.m_lpRows[yy] + 3 * xx;
                        px[0] = px[1] = px[2] = 20;
                    }
        CRawImage gray;
        frame.TrueColorToGray(&gray, 0);
        CConfirmIDCardCorners f;
        const std::vector<FOUR_POINTS> q = {Quad(P(0, 0), P(855, 0), P(0, 539), P(855, 539))};
        EXPECT_EQ(f.RTOthersProcess(gray, frame, q, 9, true), 9);
        EXPECT_EQ(f.m_nCardDirect, inkRight ? 2 : 0);
        // The rectified card is taken from the colour frame and keeps its 24 bits, although a gray
        // version is passed in as well.
        EXPECT_EQ(f.m_imgPT.m_nBitCount, 24);
    }
}

// Reads the number strip of an upright front: boxes at x = 40 + 40 i of
// the card frame are sixteen digits and the two characters of the key.
struct FrontReader {
    static int Init(int, int, const char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(const OCR_REGION* region, OCR_RESULT* r) {
        const int i = (region->rc.left + 10) / 40;  // the strip starts at x = 10
        r->wCode[0] = i < 16 ? u'1' : i == 16 ? u'\u516c' : u'\u6c11';
        r->wScore[0] = 100;
        r->wScore[1] = 1000;
        return 0;
    }
    // Replaces the recognition kernel with these stubs, so the orientation tests depend on where
    // the boxes lie and not on real character recognition.
    static void Install() { IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, Recog}); }
};

CRawImage FrontCard() {
    CRawImage card;
    pxtest::MakeGray(card, 856, 540, 255);
    // The boxes lie near the bottom edge only. This makes the card lopsided, so that upright and
    // upside down can be told apart.
    for (int i = 0; i < 18; ++i) pxtest::FillGrayRect(card, 40 + 40 * i, 450, 60 + 40 * i, 480, 0);
    return card;
}

TEST_F(RealTimeStepsTest, StandingFrontIsAQuarterTurnAndABackIsNotConfirmed) {
    FrontReader::Install();
    CRawImage standing;
    FrontCard().Rotate(&standing, 3, 0.0);  // anticlockwise: the card's left-top at the frame's left-bottom
    ASSERT_EQ(standing.m_nWidth, 540);
    const std::vector<FOUR_POINTS> q = {Quad(P(0, 0), P(539, 0), P(0, 855), P(539, 855), 0)};
    // A confirmed front is reported as 4, which RTGetRet later turns into document code 2.
    // Direction 1 records the quarter turn that was undone.
    EXPECT_EQ(finder.RTIDCardProcessEx(standing, q, 4), 4);
    EXPECT_EQ(finder.m_nCardDirect, 1);
    EXPECT_EQ(finder.m_imgPT.m_nWidth, 856);
    CConfirmIDCardCorners back;
    // The same front is refused when mode 5 asks for a back, and no rectified image is left behind
    // that a caller could take for a result.
    EXPECT_EQ(back.RTIDCardProcessEx(standing, q, 5), -139);
    EXPECT_TRUE(back.m_imgPT.IsEmpty());
    CConfirmIDCardCorners either;
    EXPECT_EQ(either.RTIDCardProcessEx(standing, q, 0), 4);
    // Upside down in a landscape frame.
    CRawImage turned;
    FrontCard().Rotate(&turned, 2, 0.0);
    const std::vector<FOUR_POINTS> flat = {Quad(P(0, 0), P(855, 0), P(0, 539), P(855, 539), 1)};
    CConfirmIDCardCorners upside;
    EXPECT_EQ(upside.RTIDCardProcessEx(turned, flat, 0), 4);
    EXPECT_EQ(upside.m_nCardDirect, 2);
    EXPECT_EQ(upside.RTIDCardProcessEx(turned, {}, 0), -1);
}

// A front with its number strip, through the entry in mode 0: the second
// frame of the pair is confirmed and returned as document code 2.
TEST_F(RealTimeTest, IdentityCardFrontThroughTheEntry) {
    FrontReader::Install();
    CardQuadScene scene = TiltedCard(1280, 720);
    pxtest::BlobRow number;
    // The row has the position, size and pitch of the boxes in FrontCard, because the stub reader
    // works out its answer from where a box lies.
    number.x = 40, number.y = 450, number.charWidth = 20, number.charHeight = 30, number.pitch = 40;
    number.codes = std::string(18, '1');
    scene.rows = {number};
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, scene);
    Load(frame);
    IPSetVideoStreamDetectSideLineMethod(0);
    IPSetIDCardType(1);  // front
    IPSetPixClear(0);
    Out a, b;
    EXPECT_EQ(a.Call(), -202);
    EXPECT_EQ(b.Call(), 2);
    EXPECT_NEAR(b.v[6], scene.x[3], 4);
    EXPECT_NEAR(b.v[7], scene.y[3], 4);
}

}  // namespace
