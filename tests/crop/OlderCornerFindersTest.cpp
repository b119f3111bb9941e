// The older corner finders, called directly: the number-line identity-card
// finder on a painted 1024 x 768 scene, the ratio and guide forms' early
// answers, the BL lines and their merge, the passport tilt and zone slope,
// the text-line checks and the older real-time identity check.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "support/MeasuresDraw.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Resetting on both sides of a test keeps what one test sets through the library from reaching the
// next, whichever order they run in and even when a test stops at a failed assertion.
class OlderCornersTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

// The angle is stored as given and not checked against the ends, which lets the merge test give a
// level segment 2, 178 or 182 degrees. The length is cut to whole pixels; hypot works in double,
// so the two-billion-pixel lines used further down still get a length that fits an int.
LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    l.length = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

// With the defaults, neighbours are 20 wide at a pitch of 30 and so lie 10 pixels apart. A count
// of 0 gives an empty list, which the text-line table uses for a missing second row.
std::vector<tagRECT> Row(int x, int y, int count, int w = 20, int h = 30, int pitch = 30) {
    std::vector<tagRECT> rects;
    for (int i = 0; i < count; ++i) rects.push_back(tagRECT{x + i * pitch, y, x + i * pitch + w, y + h});
    return rects;
}

// ---- Identity card from the number line ----

// The front's label characters sit left of the number in the checked
// strip; everything else reads as a digit.
struct FrontReader {
    static int Init(int, int, const char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    // Answers from the position of the region alone and ignores its pixels. In FrontScene the last
    // label character starts at 200 of 856 card units, 0.23 of the width, and the first digit at
    // 302, or 0.35, so 0.28 parts the two when the strip spans the card. Label characters are
    // about 21 pixels apart (28 x 640 / 856), hence the division by 20; the remainder keeps the
    // index within the six keys.
    static int Recog(const OCR_REGION* region, OCR_RESULT* r) {
        static const char16_t keys[] = u"公民身份号码";
        const bool label = region->rc.left < 0.28 * region->nWidth;
        r->wCode[0] = label ? static_cast<uint16_t>(keys[(region->rc.left / 20) % 6]) : u'1';
        r->wScore[0] = 100;
        r->wScore[1] = 1000;
        return 0;
    }
    // Replaces the recogniser's calls for code that runs afterwards, so a test that needs
    // characters read must call this before it uses a finder.
    static void Install() { IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, Recog}); }
};

// A front of 640 x 404 pixels in a 1024 x 768 frame; its 18 digits follow
// the card rule: 29 of 540 units high (58 / 1080 of the card), the first
// 30 / 85 of the width from the left, tops 45 / 55 of the height down.
pxtest::CardQuadScene FrontScene() {
    pxtest::CardQuadScene s;
    s.width = 1024, s.height = 768;
    // Corners run top left, top right, bottom left, bottom right, the order in which ExpectCorners
    // compares them. Changing it here alone would make correct corners fail.
    const double x[4] = {192, 832, 192, 832}, y[4] = {164, 164, 568, 568};
    for (int i = 0; i < 4; ++i) s.x[i] = x[i], s.y[i] = y[i];
    pxtest::BlobRow number, label, name;
    // Row positions are in card units of 856 x 540, not pixels: the number starts at 302, 442, and
    // its last digit ends at 302 + 17 x 24 + 14 = 724, inside the card. At 640 / 856 a digit is
    // painted about 10 pixels wide and 22 high.
    number.x = 856.0 * 30 / 85, number.y = 540.0 * 45 / 55, number.charWidth = 14, number.charHeight = 29;
    number.pitch = 24, number.codes = std::string(18, '1');
    // The label shares the number's y, so both belong to one text line, and it ends at 60 + 5 x 28
    // + 22 = 222, before the first digit at 302.
    label.x = 60, label.y = number.y, label.charWidth = 22, label.charHeight = 29, label.pitch = 28;
    label.codes = "ABCDEF";
    name.x = 60, name.y = 60, name.codes = "ABCD";
    s.rows = {name, label, number};
    return s;
}

// Lies just inside the card of FrontScene: the card's sides are 28, 26, 27 and 23 pixels outside
// it at the left, top, right and bottom.
constexpr tagRECT kGuide{220, 190, 805, 545};

// The tolerance is in pixels and holds for x and y separately. The size check comes first because
// the loop indexes four corners; when it fails it leaves this helper, not the calling test.
void ExpectCorners(const CConfirmIDCardCorners& finder, const pxtest::CardQuadScene& scene, int tolerance) {
    ASSERT_EQ(finder.m_vecCorners.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(finder.m_vecCorners[i].x, scene.x[i], tolerance) << i;
        EXPECT_NEAR(finder.m_vecCorners[i].y, scene.y[i], tolerance) << i;
    }
}

// On success the answer is the side that was asked for, here 4, and direction 0 stands for an
// upright card.
TEST_F(OlderCornersTest, FrontFoundFromItsNumberLine) {
    FrontReader::Install();
    const pxtest::CardQuadScene scene = FrontScene();
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, scene);
    CConfirmIDCardCorners finder;
    ASSERT_EQ(finder.FindCorners(frame, kGuide, 4, false), 4);
    EXPECT_EQ(finder.m_nCardDirect, 0);
    ExpectCorners(finder, scene, 4);
}

TEST_F(OlderCornersTest, SideAndDirectionAnswers) {
    FrontReader::Install();
    CRawImage frame, turned, blank;
    pxtest::DrawCardQuadScene(frame, FrontScene());
    // Turn 2 is a half turn, so the frame keeps its size of 1024 x 768 and the card is upside
    // down.
    frame.Rotate(&turned, 2, 0.0);
    pxtest::MakeGray(blank, 1024, 768, 128);
    // The guide is turned with the frame. Under a half turn x becomes 1023 - x and y becomes 767 -
    // y, which swaps left with right and top with bottom: 220..805 turns into 218..803 and
    // 190..545 into 222..577.
    const tagRECT turnedGuide{1023 - kGuide.right, 767 - kGuide.bottom, 1023 - kGuide.left, 767 - kGuide.top};
    const struct {
        CRawImage* image;
        tagRECT guide;
        int side;
        bool check180;
        int result, direct;  // -1: not set
    } table[] = {
        {&frame, kGuide, 3, false, -1, -1},          // no such side
        {&turned, turnedGuide, 4, false, -102, -1},  // upside down without the check
        {&turned, turnedGuide, 4, true, 4, 2},       // ... and with it
        {&blank, kGuide, 4, false, -121, -1},        // no number
        {&blank, kGuide, 5, false, -104, -1},        // a back needs side lines in the guide
        {&frame, kGuide, 0, false, 4, 0},            // a number makes side 0 a front
    };
    for (const auto& row : table) {
        CConfirmIDCardCorners finder;
        // The finder starts with a direction it does not report itself, so a row that expects -1
        // shows that the refused call left the field alone.
        finder.m_nCardDirect = -1;
        EXPECT_EQ(finder.FindCorners(*row.image, row.guide, row.side, row.check180), row.result)
            << row.side << " " << row.result;
        EXPECT_EQ(finder.m_nCardDirect, row.direct) << row.side << " " << row.result;
    }
}

TEST_F(OlderCornersTest, SideLinePickerPrefersSidesOfTheRegion) {
    // Region side 400: 49 is under an eighth; 600 is past 1.3 sides and
    // counts once, so 350 (counted twice) wins.
    const std::vector<LIINE_INFO> lines = {Line(0, 0, 49, 0, 0), Line(0, 0, 600, 0, 0), Line(0, 0, 350, 0, 0)};
    EXPECT_EQ(CConfirmIDCardCorners::SelectLineForIDCard(lines, 400), 2);
    // With the 49-pixel line as sole candidate nothing qualifies (400 / 8 = 50), and the picker
    // answers -1 instead of an index.
    EXPECT_EQ(CConfirmIDCardCorners::SelectLineForIDCard({lines[0]}, 400), -1);
    // The back's picker is given a side of 1000, which the 600-pixel line no longer exceeds; the
    // longest line wins, at index 1.
    EXPECT_EQ(CConfirmIDCardCorners::SelectLineForIDCard_Back(lines, 1000), 1);
}

TEST_F(OlderCornersTest, ParallelOrFarCrossingSidesGiveNoCorners) {
    // One finder serves both calls, so the last check covers corners left behind by either of
    // them. The four lines are passed as left, right, top, bottom.
    CConfirmIDCardCorners finder;
    // Left and right parallel to the top: no crossing; nearly parallel
    // top and left cross beyond the int range.
    const LIINE_INFO parallel[4] = {Line(0, 0, 100, 0, 0), Line(0, 0, 100, 0, 0), Line(0, 50, 100, 50, 0),
                                    Line(0, 100, 100, 100, 0)};
    EXPECT_EQ(finder.confirmCardCorner(parallel), -1);
    // The left line falls by 1 in 2,000,000,000 pixels, so it meets the bottom line, y = 100, at x
    // = 200,000,000,000, far past the largest 32-bit int. Such a crossing has to be refused before
    // it is stored as an integer point.
    const LIINE_INFO far[4] = {Line(0, 0, 2000000000, 1, 0), Line(10, 0, 10, 100, 90), Line(0, 0, 2000000000, 0, 0),
                               Line(0, 100, 100, 100, 0)};
    EXPECT_EQ(finder.confirmCardCorner(far), -1);
    EXPECT_TRUE(finder.m_vecCorners.empty());
}

TEST_F(OlderCornersTest, SideDetectorListsAreFreshOnEveryCall) {
    CConfirmIDCardCorners finder;
    CRawImage blank;
    for (int size : {1024, 900}) {  // Edge Drawing, RNFA
        pxtest::MakeGray(blank, size, 768, 200);
        // The lists start with three stale lines each, so they can be empty afterwards only if the
        // call clears them, also on the way to answering false.
        std::vector<LIINE_INFO> l(3, Line(1, 1, 5, 5, 0)), t(l), r(l), b(l);
        EXPECT_FALSE(finder.DetectSideLine(blank, tagRECT{200, 150, 800, 600}, l, t, r, b)) << size;
        EXPECT_TRUE(l.empty() && t.empty() && r.empty() && b.empty()) << size;
    }
}

// ---- Selection ratios ----

TEST_F(OlderCornersTest, RatioRecordsBecomeClampedRectangles) {
    using Ratio = CConfirmIDCardCorners::ROI_Select_Region_ratio;
    // Ratios are left, top, right, bottom and are scaled by 200 x 100, then limited to the last
    // pixel: 0.5 x 200 = 100 stays, 1.3 x 200 = 260 becomes 199 and -0.2 x 200 becomes 0. NaN
    // compares false with every number, so plain limits may let it through; the expected value for
    // it is 0.
    const struct {
        Ratio ratio;
        tagRECT rect;
    } table[] = {
        {{0.1f, 0.2f, 0.5f, 0.6f}, {20, 20, 100, 60}},
        {{-0.2f, 0.5f, 1.3f, 2.0f}, {0, 50, 199, 99}},
        {{NAN, 0.0f, 1.0f, 1.0f}, {0, 0, 199, 99}},
    };
    for (const auto& row : table) {
        const tagRECT r = CConfirmIDCardCorners::GetSelectRect(row.ratio, 200, 100);
        EXPECT_EQ(r.left, row.rect.left);
        EXPECT_EQ(r.top, row.rect.top);
        EXPECT_EQ(r.right, row.rect.right);
        EXPECT_EQ(r.bottom, row.rect.bottom);
    }
}

TEST_F(OlderCornersTest, RatioFormsRefuseEmptyImagesAndMissingRatios) {
    using Ratio = CConfirmIDCardCorners::ROI_Select_Region_ratio;
    const Ratio inner{0.3f, 0.3f, 0.7f, 0.7f}, outer{0.05f, 0.05f, 0.95f, 0.95f}, roi{0.1f, 0.1f, 0.9f, 0.9f};
    CRawImage empty, page;
    pxtest::MakeGray(page, 400, 300, 200);
    for (bool businessCard : {false, true}) {
        // Both forms take the same arguments, so one table of refusals serves them. Each call gets
        // a new finder, and nothing carries over from an earlier refusal.
        auto call = [&](CRawImage& image, const Ratio* a, const Ratio* b, const Ratio* c) {
            CConfirmIDCardCorners finder;
            return businessCard ? finder.FindCornersBC(image, 4, false, a, b, c, false)
                                : finder.FindCornersEX(image, 4, false, a, b, c, false);
        };
        EXPECT_EQ(call(empty, &inner, &outer, &roi), -101);
        EXPECT_EQ(call(page, nullptr, &outer, &roi), -123);
        EXPECT_EQ(call(page, &inner, &outer, nullptr), -123);
    }
}

TEST_F(OlderCornersTest, CardBetweenTheSelectionRectangles) {
    FrontReader::Install();
    using Ratio = CConfirmIDCardCorners::ROI_Select_Region_ratio;
    const pxtest::CardQuadScene scene = FrontScene();
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, scene);
    // In pixels the inner rectangle is about 307, 253 to 717, 476 and the outer one 123, 115 to
    // 901, 653. The card, 192, 164 to 832, 568, has each side between the two, which is where
    // these forms are expected to find it.
    const Ratio inner{0.30f, 0.33f, 0.70f, 0.62f}, outer{0.12f, 0.15f, 0.88f, 0.85f}, roi{0.2f, 0.22f, 0.8f, 0.75f};
    for (bool businessCard : {false, true}) {
        CConfirmIDCardCorners finder;
        finder.m_nCardDirect = -1;
        const int r = businessCard ? finder.FindCornersBC(frame, 4, false, &inner, &outer, &roi, false)
                                   : finder.FindCornersEX(frame, 4, false, &inner, &outer, &roi, false);
        EXPECT_EQ(r, 4) << businessCard;
        EXPECT_EQ(finder.m_nCardDirect, 0) << businessCard;
        ExpectCorners(finder, scene, 4);
    }
}

TEST_F(OlderCornersTest, CardAroundTheTextOfTheGuide) {
    pxtest::CardQuadScene scene = FrontScene();
    CRawImage inner, filling;
    pxtest::DrawCardQuadScene(inner, scene);
    CConfirmIDCardCorners far;
    // The number and label rows lie too far inside for the side strips.
    EXPECT_EQ(far.FindCornersEX(inner, kGuide, 4, false), -104);
    pxtest::BlobRow top, bottom;
    // The rows move close to the card's top and bottom, at 30 and 480 of 540 units, and start 40
    // units from its left side, so that text now comes near the guide's border.
    top.x = bottom.x = 40, top.y = 30, bottom.y = 480;
    top.codes = bottom.codes = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    scene.rows = {top, bottom};
    pxtest::DrawCardQuadScene(filling, scene);
    CConfirmIDCardCorners finder;
    // This form answers 3 although side 4 was asked for, yet it still delivers four corners, which
    // ExpectCorners checks. A caller cannot compare the answer with the requested side here.
    EXPECT_EQ(finder.FindCornersEX(filling, kGuide, 4, false), 3);
    EXPECT_EQ(finder.m_nCardDirect, 0);
    ExpectCorners(finder, scene, 4);
}

TEST_F(OlderCornersTest, SmallTextRegionGrowsWithinTheGuide) {
    const tagRECT guide{100, 100, 500, 400};
    // Growth is worked out from distances to the guide's left and top. The left distance 20
    // shrinks to 14, the top distance 100 to 80, and the bottom edge's 140 grows to 196; the right
    // edge stays because the text is nearer the left.
    tagRECT text{120, 200, 220, 240};  // nearer the guide's left edge
    CConfirmIDCardCorners::adjustTextRegion(text, guide);
    EXPECT_EQ(text.left, 100 + 14);   // 20 x 0.7
    EXPECT_EQ(text.right, 220);
    EXPECT_EQ(text.top, 100 + 80);    // 100 x 0.8
    EXPECT_EQ(text.bottom, 100 + 196);  // 140 x 1.4
    // The mirrored case: the left edge stays and the right one moves. 380 x 1.6 = 608 would put it
    // at 708, so it stops at the guide's 500; likewise the bottom, 100 + 280 x 1.4 = 492, stops at
    // 400.
    tagRECT right{380, 300, 480, 380};  // nearer the right edge: 380 x 1.6 passes the guide
    CConfirmIDCardCorners::adjustTextRegion(right, guide);
    EXPECT_EQ(right.left, 380);
    EXPECT_EQ(right.right, 500);
    EXPECT_EQ(right.bottom, 400);
    // A text region of 300 x 200 in a guide of 400 x 300 is already large enough and keeps its
    // left edge.
    tagRECT big{150, 150, 450, 350};
    CConfirmIDCardCorners::adjustTextRegion(big, guide);
    EXPECT_EQ(big.left, 150);
    tagRECT none{0, 0, 0, 0};  // no guide: nothing to grow within
    CConfirmIDCardCorners::adjustTextRegion(none, tagRECT{0, 0, 0, 0});
    EXPECT_EQ(none.right, 0);
}

// ---- BL lines ----

TEST_F(OlderCornersTest, BLSegmentsFiledByDirection) {
    // Kind 1 is near level, kind 2 near upright and kind 0 neither. Directions run over the full
    // circle, so 30, 150, 200 and 330 degrees all count as near level.
    const struct {
        int degrees, kind;
    } table[] = {{30, 1}, {150, 1}, {200, 1}, {330, 1}, {60, 2}, {240, 2}, {100, 2}, {45, 0}, {135, 0}, {315, 0}};
    for (const auto& row : table) {
        const double a = row.degrees * kPi / 180;
        const int x2 = 500 + static_cast<int>(std::lround(300 * std::cos(a)));
        // Image rows grow downwards, so the sine is subtracted to make angles run anticlockwise.
        // Rounding the ends to pixels moves the direction by a fraction of a degree, within the
        // tolerance of 1; at 45 degrees both steps round to 212 and the segment is exactly
        // diagonal.
        const int y2 = 500 - static_cast<int>(std::lround(300 * std::sin(a)));
        const int d = CConfirmIDCardCorners::BLLineDirection(500, 500, x2, y2);
        EXPECT_NEAR(d, row.degrees, 1) << row.degrees;
        EXPECT_EQ(CConfirmIDCardCorners::BLLineKind(d), row.kind) << row.degrees;
    }
}

TEST_F(OlderCornersTest, BLDetectionGivesFullSizeEndsInOrder) {
    CRawImage gray;
    pxtest::MakeGray(gray, 640, 480, 230);
    pxtest::FillGrayRect(gray, 160, 120, 480, 360, 40);
    CConfirmIDCardCorners finder;
    std::vector<LIINE_INFO> hor, ver;
    finder.DetectLines4BL(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, hor, ver);
    ASSERT_FALSE(hor.empty());
    ASSERT_FALSE(ver.empty());
    // Accepts either of the two opposite sides of the dark rectangle, within 3 pixels. The loops
    // therefore check that no line lies elsewhere, not that both sides were found.
    auto near = [](int v, int a, int b) { return std::abs(v - a) <= 3 || std::abs(v - b) <= 3; };
    for (const LIINE_INFO& l : hor) {
        // Level lines must run left to right and upright ones top to bottom, whichever way the
        // detector traced them. Their coordinates are those of the 640 x 480 image, where the
        // level sides are 320 pixels long.
        EXPECT_LE(l.x1, l.x2);
        EXPECT_TRUE(near(l.y1, 120, 360) && near(l.y2, 120, 360)) << l.y1 << " " << l.y2;
        EXPECT_GT(l.length, 200);
    }
    for (const LIINE_INFO& l : ver) {
        EXPECT_LE(l.y1, l.y2);
        EXPECT_TRUE(near(l.x1, 160, 480) && near(l.x2, 160, 480)) << l.x1 << " " << l.x2;
    }
}

TEST_F(OlderCornersTest, MergeNeedsFivePixelsAndTwoDegrees) {
    // Both limits are inclusive: 5 pixels and 2 degrees merge, 6 pixels or 3 degrees do not.
    // Angles are compared modulo 180, so 178 and 182 are both 2 degrees from 0.
    const struct {
        int offset, angle;
        size_t count;
    } table[] = {{5, 2, 1}, {6, 2, 2}, {5, 3, 2}, {-5, 178, 1}, {0, 182, 1}};
    for (const auto& row : table) {
        // The pieces leave a gap of 50 pixels, from 200 to 250. After a merge one record reaches
        // from the first piece's start to the second's end, 0 to 400.
        std::vector<LIINE_INFO> hor = {Line(0, 100, 200, 100, 0),
                                       Line(250, 100 + row.offset, 400, 100 + row.offset, row.angle)};
        CConfirmIDCardCorners::MergeHorLine(hor);
        ASSERT_EQ(hor.size(), row.count) << row.offset << " " << row.angle;
        if (row.count == 1) {
            EXPECT_EQ(hor[0].x1, 0);
            EXPECT_EQ(hor[0].x2, 400);
        }
        // The same table turned by 90 degrees: the offset now moves x, and 178 becomes 268, which
        // is again 2 degrees from 90 modulo 180.
        std::vector<LIINE_INFO> ver = {Line(100, 0, 100, 200, 90),
                                       Line(100 + row.offset, 250, 100 + row.offset, 400, 90 + row.angle)};
        CConfirmIDCardCorners::MergeVerLine(ver);
        ASSERT_EQ(ver.size(), row.count) << row.offset << " " << row.angle;
        if (row.count == 1) {
            EXPECT_EQ(ver[0].y2, 400);
        }
    }
}

// ---- Text lines ----

TEST_F(OlderCornersTest, HorizontalTextNeedsElevenOrTwiceNine) {
    // One line of 11 characters is enough, or two lines of 9 each. Neither the total nor the
    // longer line decides alone: 10 and 8 fail with 18 characters, while 9 and 9 pass with the
    // same 18.
    const struct {
        int first, second;
        bool valid;
    } table[] = {{11, 0, true}, {9, 9, true}, {10, 0, false}, {8, 8, false}, {10, 8, false}, {3, 11, true}};
    CRawImage image;
    pxtest::MakeGray(image, 600, 300, 255);
    for (const auto& row : table) {
        std::vector<tagRECT> rects = Row(10, 40, row.first);
        // The second row starts 90 pixels below the end of the first, so the two cannot fall into
        // one text line.
        for (const tagRECT& r : Row(10, 160, row.second)) rects.push_back(r);
        std::vector<std::vector<tagRECT>> lines;
        EXPECT_EQ(CConfirmIDCardCorners::VsCheckHorValid(image, rects, lines), row.valid)
            << row.first << " " << row.second;
        ASSERT_FALSE(lines.empty());
        // The longest line comes first, even if it is the lower one as in 3 and 11, and the lines
        // are filled in also when the answer is false.
        EXPECT_EQ(lines[0].size(), static_cast<size_t>(std::max(row.first, row.second)));
    }
}

TEST_F(OlderCornersTest, ComponentsKeepTwentyPixelsFromTheCropBorder) {
    // Only the first block is near the limit. The last one ends at most at x = 210 of 350, and
    // above and below the blocks 60 and 70 pixels stay free, so a difference in the count comes
    // from the left gap.
    for (int gap : {19, 20}) {
        CRawImage image;
        pxtest::MakeGray(image, 400, 200, 255);
        const tagRECT rect{50, 20, 350, 180};
        for (int i = 0; i < 4; ++i)
            pxtest::FillGrayRect(image, rect.left + gap + 40 * i, 80, rect.left + gap + 40 * i + 20, 110, 0);
        std::vector<std::vector<tagRECT>> lines;
        CConfirmIDCardCorners::AnalyseConnect(image, rect, lines);
        ASSERT_EQ(lines.size(), 1u) << gap;
        EXPECT_EQ(lines[0].size(), gap == 19 ? 3u : 4u);
        // Tells image from crop coordinates: for a gap of 19 the first kept block starts at 109,
        // for 20 at 70, whereas relative to the crop they would be 59 and 20, both below this
        // bound.
        EXPECT_GE(lines[0].front().left, 50 + 19);  // image coordinates
    }
}

TEST_F(OlderCornersTest, TextRegionsNearTheLeadingEdge) {
    const tagRECT card{0, 0, 800, 500};
    const tagRECT nearLeft{50, 100, 90, 140}, nearRight{700, 100, 740, 140}, longLine{50, 200, 400, 240};
    const struct {
        int direct;
        size_t kept;
    } table[] = {{0, 2}, {2, 2}, {1, 0}, {3, 0}};
    CConfirmIDCardCorners finder;
    for (const auto& row : table) {
        // The call removes rejected regions from the list itself, so the list is built anew for
        // each direction. The size alone is checked: the table fixes how many regions stay, not
        // which.
        std::vector<tagRECT> texts = {nearLeft, nearRight, longLine};
        if (row.direct == 1 || row.direct == 3) texts = {tagRECT{300, 230, 340, 270}, longLine};
        finder.JudgeTextRegionValid(texts, card, row.direct);
        EXPECT_EQ(texts.size(), row.kept) << row.direct;
    }
}

TEST_F(OlderCornersTest, EdgeLinesLieAlongTheRectangle) {
    const tagRECT r{10, 20, 110, 70};
    const struct {
        int edge, x1, y1, x2, y2, length;
    } table[] = {{1, 10, 20, 10, 70, 50}, {2, 110, 20, 110, 70, 50}, {3, 10, 20, 110, 20, 100}, {4, 10, 70, 110, 70, 100}};
    for (const auto& row : table) {
        // The record is left uninitialised on purpose of the check: the ends, length and score
        // compared below must all be written by the call. Edges 1 to 4 are left, right, top and
        // bottom.
        LIINE_INFO l;
        CConfirmIDCardCorners::SetEdgeLineInfo(l, r, row.edge);
        EXPECT_EQ(l.x1, row.x1);
        EXPECT_EQ(l.y1, row.y1);
        EXPECT_EQ(l.x2, row.x2);
        EXPECT_EQ(l.y2, row.y2);
        EXPECT_EQ(l.length, row.length);
        EXPECT_EQ(l.score, 10000);
    }
    CConfirmIDCardCorners finder;
    // Zero is answered with 0; a scale of 6 gets a nonzero answer and is stored.
    EXPECT_EQ(finder.setXY_offScale(0), 0);
    EXPECT_NE(finder.setXY_offScale(6), 0);
    EXPECT_EQ(finder.m_nXYOffScale, 6);
}

// ---- Passport ----

TEST_F(OlderCornersTest, PassportPageTurnedBackOnlyForModerateTilts) {
    CRawImage empty;
    EXPECT_EQ(CConfirmIDCardCorners::IsPassportAfterPTTilt(empty), -101);
    // Tilts of 5 degrees either way are corrected, while 0.5 is too small and 20 too large to be
    // touched. The answer is 0 in all four cases, so only the pixels tell whether the page was
    // turned.
    const struct {
        double degrees;
        bool turned;
    } table[] = {{5, true}, {-5, true}, {0.5, false}, {20, false}};
    for (const auto& row : table) {
        CRawImage page;
        pxtest::DrawRotatedBlockPage(page, 1200, 900, row.degrees * kPi / 180, 8);
        // The page is changed in place, so a copy is needed to compare with.
        const CRawImage before(page);
        ASSERT_EQ(CConfirmIDCardCorners::IsPassportAfterPTTilt(page), 0);
        // The sizes are compared first because turning may change them; std::equal then runs only
        // when both buffers have the same extent, and cannot read past the end of the copy.
        const bool same = page.m_nWidth == before.m_nWidth && page.m_nHeight == before.m_nHeight &&
                          std::equal(page.m_lpBits, page.m_lpBits + page.m_nHeight * page.m_nLineBytes,
                                     before.m_lpBits);
        EXPECT_EQ(!same, row.turned) << row.degrees;
        if (row.turned) {
            EXPECT_LT(std::fabs(page.DetectSkew()), 0.017) << row.degrees;
        }
    }
}

TEST_F(OlderCornersTest, ZoneSlopeAveragesLevelNeighbours) {
    using Zone = CConfirmIDCardCorners::ZoneRows;
    // Characters 20 apart rising 2 per step: slope 0.1.
    std::vector<tagRECT> line = {tagRECT{0, 95, 200, 125}};
    // The first rectangle frames the whole line and the characters follow from index 1. Each step
    // gives 2 / 20 = 0.1, so the averaged angle is atan(0.1), about 5.71 degrees.
    for (int i = 0; i < 5; ++i) line.push_back(tagRECT{20 * i, 100 + 2 * i, 20 * i + 14, 120 + 2 * i});
    const double expected = std::atan(0.1) * 180 / kPi;
    double angle = 99;
    CConfirmIDCardCorners::CalPassportAngleBaseMRZ(angle, Zone{line}, 30, 40);
    EXPECT_NEAR(angle, expected, 1e-6);

    std::vector<tagRECT> shortLine(line.begin(), line.begin() + 4);  // 3 characters
    std::vector<tagRECT> offLevel = line;
    // Moves the characters, but not the frame at index 0, down by 40: their tops start at 140,
    // below the frame's bottom of 125, so none is level with the line.
    for (size_t i = 1; i < offLevel.size(); ++i) offLevel[i].top += 40, offLevel[i].bottom += 40;
    for (const Zone& zone : {Zone{}, Zone{shortLine}, Zone{offLevel}}) {
        // The preset 99 shows that an unusable zone writes 0 instead of leaving the caller's
        // value.
        angle = 99;
        CConfirmIDCardCorners::CalPassportAngleBaseMRZ(angle, zone, 0, 0);
        EXPECT_EQ(angle, 0.0);
    }
}

// ---- Older real-time identity check ----

struct BackReader {
    static int Init(int, int, const char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(const OCR_REGION* region, OCR_RESULT* r) {
        static const char16_t keys[] = u"签有发机效期";
        // Blocks are painted at x = 205 + 20i, which is 5 + 20i in the band; adding 5 gives 10 +
        // 20i, the middle of a step, so a start a few pixels off still yields i.
        const int i = (region->rc.left + 5) / 20;  // the band starts at x = 200
        r->wCode[0] = i >= 0 && i < 6 ? static_cast<uint16_t>(keys[i]) : u'1';
        r->wScore[0] = 100;
        r->wScore[1] = 1000;
        return 0;
    }
    static void Install() { IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, Recog}); }
};

TEST_F(OlderCornersTest, StandingCandidateIsTurnedAndCountsAQuarter) {
    BackReader::Install();
    CRawImage card, standing;
    pxtest::MakeGray(card, 856, 540, 255);
    for (int i = 0; i < 6; ++i) pxtest::FillGrayRect(card, 205 + 20 * i, 390, 219 + 20 * i, 414, 0);
    CRawImage(card).Rotate(&standing, 3, 0.0);  // a quarter anticlockwise: 540 x 856
    ASSERT_EQ(standing.m_nWidth, 540);
    FOUR_POINTS flat{}, upright{}, degenerate{};
    // This quad covers the whole card in the order top left, top right, bottom left, bottom right.
    // The upright one uses the same order on the 540 x 856 image, so its short side is on top.
    flat.points[0] = {0, 0}, flat.points[1] = {856, 0}, flat.points[2] = {0, 540}, flat.points[3] = {856, 540};
    flat.flag = 1;
    upright.points[0] = {0, 0}, upright.points[1] = {539, 0}, upright.points[2] = {0, 855},
    upright.points[3] = {539, 855};
    upright.flag = 0;
    degenerate.flag = 1;  // all corners at one point: no transform
    const struct {
        CRawImage* image;
        FOUR_POINTS quad;
        int result, direct;
    } table[] = {{&card, flat, 5, 0}, {&standing, upright, 5, 1}, {&card, degenerate, -139, -1}};
    for (const auto& row : table) {
        CConfirmIDCardCorners finder;
        finder.m_nCardDirect = -1;
        // The answer is the side asked for, 5, in both positions, and the direction tells them
        // apart: 0 for the lying card, 1 for the one turned by a quarter. An unusable quad leaves
        // the direction at its preset -1.
        EXPECT_EQ(finder.RTIDCardProcess(*row.image, {row.quad}, 5), row.result) << row.direct;
        EXPECT_EQ(finder.m_nCardDirect, row.direct);
    }
    CConfirmIDCardCorners finder;
    // With no candidate at all the answer is -1, distinct from the -139 for a quad without a
    // transform.
    EXPECT_EQ(finder.RTIDCardProcess(card, {}, 5), -1);
}

}  // namespace
