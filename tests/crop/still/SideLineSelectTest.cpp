// Line cleaning, pairing, ranking and the selection chain of the crop
// object, on hand-made lists and on the detector's lines of painted stills.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "lines/card/PXLineDetector.h"
#include "support/MeasuresDraw.h"

namespace {

// The angle is stored as given and not derived from the endpoints, so a test can pair any
// direction with any geometry. The length is the Euclidean distance cut to an int, and fields not
// set here stay zero.
LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle = 0) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.angle = angle;
    l.length = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

// Only the working size is set; the source image, target ratio and key rectangles stay as
// constructed, so a test that needs them must fill them in itself.
CCloudGeneral Working(int width, int height) {
    CCloudGeneral cg;
    cg.m_nWorkWidth = width;
    cg.m_nWorkHeight = height;
    return cg;
}

// The selectors sort the caller's lists in place, and the tests use that side effect to tell
// whether a selector ran at all. Using the class's own comparators keeps this check in step with
// its order.
bool SortedX(const std::vector<LIINE_INFO>& v) { return std::is_sorted(v.begin(), v.end(), CCloudGeneral::sort_x); }
bool SortedY(const std::vector<LIINE_INFO>& v) { return std::is_sorted(v.begin(), v.end(), CCloudGeneral::sort_y); }

TEST(SideLineSelect, ResetFilterAndAngles) {
    // ResetLinePoint turns directions into deviations from the axis: 265 and 95 are both 5 from
    // upright, 178 is 2 and 350 is 10 from level. It also orders endpoints, upright lines from top
    // to bottom and level ones from left to right, so the first line becomes (6,10)-(5,90).
    std::vector<LIINE_INFO> V = {Line(5, 90, 6, 10, 265), Line(5, 10, 6, 90, 95)};
    std::vector<LIINE_INFO> H = {Line(90, 5, 10, 6, 178), Line(10, 5, 90, 6, 350), Line(10, 5, 90, 6, 3)};
    CCloudGeneral::ResetLinePoint(V, H);
    EXPECT_EQ(V[0].angle, 5);
    EXPECT_EQ(V[0].y1, 10);
    EXPECT_EQ(V[0].x1, 6);
    EXPECT_EQ(V[1].angle, 5);
    EXPECT_EQ(H[0].angle, 2);
    EXPECT_EQ(H[0].x1, 10);
    EXPECT_EQ(H[0].y1, 6);
    EXPECT_EQ(H[1].angle, 10);
    EXPECT_EQ(H[2].angle, 3);

    // Box 100..300 x 100..200 widened to 90..310 x 90..210.
    const CCloudGeneral cg = Working(1000, 1000);
    // One endpoint strictly inside the widened box is enough to drop a line: x = 90 lies on the
    // border and stays, x = 91 ends inside at y = 150 and goes. The two lines at x = 20 are clear
    // of the box, so their tilt alone decides, with 9 kept and 10 dropped.
    V = {Line(90, 50, 90, 150), Line(91, 50, 91, 150), Line(20, 50, 20, 250, 10), Line(20, 50, 20, 250, 9),
         Line(150, 95, 150, 300)};
    // The line at y = 209 crosses the whole box but stays, because its ends at x = 50 and 400 are
    // outside. The one at y = 150 goes, since it starts inside at x = 100.
    H = {Line(50, 90, 400, 90), Line(50, 209, 400, 209), Line(100, 150, 400, 150)};
    cg.FilterLines(tagRECT{100, 100, 300, 200}, V, H);
    ASSERT_EQ(V.size(), 2u);
    EXPECT_EQ(V[0].x1, 90);
    EXPECT_EQ(V[1].angle, 9);
    ASSERT_EQ(H.size(), 2u);  // endpoints on or outside the border
    EXPECT_EQ(H[1].y1, 209);

    // Directions: left and right within 14 of 90 or 270; top and bottom
    // below 10, above 350 or within 9 of 180.
    std::vector<LIINE_INFO> L, R, T, B;
    // The values sit in neighbouring pairs on both sides of each limit, so a limit moved by one
    // degree fails here. For example 76 and 104 are exactly 14 from 90, while 75 and 105 are 15
    // away.
    for (int a : {75, 76, 104, 105, 255, 284, 285, 0}) L.push_back(Line(0, 0, 0, 1, a));
    R = L;
    for (int a : {9, 10, 350, 351, 170, 171, 189, 190, 90}) T.push_back(Line(0, 0, 1, 0, a));
    B = T;
    CCloudGeneral::FiltBigAngleLine(L, R, T, B);
    const auto angles = [](const std::vector<LIINE_INFO>& v) {
        std::vector<int> a;
        for (const LIINE_INFO& l : v) a.push_back(l.angle);
        return a;
    };
    EXPECT_EQ(angles(L), (std::vector<int>{76, 104, 284}));
    EXPECT_EQ(angles(R), angles(L));
    EXPECT_EQ(angles(T), (std::vector<int>{9, 351, 171, 189}));
    EXPECT_EQ(angles(B), angles(T));

    std::vector<LIINE_INFO> tilts;
    for (int a : {134, 135, 225, 226, 314, 315, 359, 5}) tilts.push_back(Line(0, 0, 1, 0, a));
    std::vector<LIINE_INFO> upright = tilts;
    // With true, angles are folded around level: 135 to 225 lose 180 and those from 315 lose 360,
    // so 135 gives -45 and 359 gives -1. Others, such as 134 or 226, stay unfolded.
    CCloudGeneral::reCheck4LAngle(tilts, true);
    EXPECT_EQ(angles(tilts), (std::vector<int>{134, -45, 45, 226, 314, -45, -1, 5}));
    // With false, the same angles are folded around upright: 134 and 135 lose 90, while 225 to 315
    // lose 270, so 226 gives -44. Near-level values such as 359 and 5 are left as they are.
    CCloudGeneral::reCheck4LAngle(upright, false);
    EXPECT_EQ(angles(upright), (std::vector<int>{44, 45, -45, -44, 44, 45, 359, 5}));
}

TEST(SideLineSelect, WhiteStripBesideTheBorder) {
    CRawImage white, dark;
    pxtest::MakeGray(white, 200, 200, 247);
    pxtest::MakeGray(dark, 200, 200, 246);
    const LIINE_INFO top = Line(20, 10, 180, 12);
    // The last argument selects the side: 0 is top, 2 left and 3 right. Brightness 247 counts as
    // white and 246 does not; an unknown side such as 4 is refused even over white.
    EXPECT_TRUE(CCloudGeneral::ProdCheckLine(white, top, 0));
    EXPECT_FALSE(CCloudGeneral::ProdCheckLine(dark, top, 0));
    EXPECT_FALSE(CCloudGeneral::ProdCheckLine(white, top, 4));
    // Upright left line: never white; a horizontal line with x1 = x2 has no
    // sample, so always is.
    EXPECT_FALSE(CCloudGeneral::ProdCheckLine(white, Line(10, 20, 10, 180), 2));
    // A line without a single usable sample counts as white, even on the dark still. The same rule
    // explains the true results below for samples above the image and for an empty image.
    EXPECT_TRUE(CCloudGeneral::ProdCheckLine(dark, Line(10, 5, 10, 5), 0));
    EXPECT_TRUE(CCloudGeneral::ProdCheckLine(dark, Line(20, 2, 180, 2), 0));  // samples above the image
    // A slant of two columns is enough for a left line to be sampled, unlike the upright one
    // above.
    EXPECT_TRUE(CCloudGeneral::ProdCheckLine(white, Line(10, 20, 12, 180), 2));
    EXPECT_FALSE(CCloudGeneral::ProdCheckLine(dark, Line(190, 20, 188, 180), 3));
    CRawImage empty, colour;
    pxtest::MakeColor(colour, 200, 200, 255, 255, 255);
    EXPECT_TRUE(CCloudGeneral::ProdCheckLine(empty, top, 0));
    EXPECT_FALSE(CCloudGeneral::ProdCheckLine(colour, top, 0));  // bytes are not pixels there
    // Samples at the end of the int range are skipped, not converted.
    EXPECT_TRUE(CCloudGeneral::ProdCheckLine(dark, Line(0, INT_MAX, 20, INT_MAX - 20), 1));

    // Border lines over white go, others stay; left and right need a slant.
    CCloudGeneral cg = Working(200, 200);
    // The still is white everywhere, so position makes the difference: the top line near row 10
    // and the bottom line near row 190 go, while those at rows 100 and 150 are too far from the
    // border to be dropped.
    std::vector<LIINE_INFO> T = {top, Line(20, 100, 180, 100)}, B = {Line(20, 190, 180, 188), Line(20, 150, 180, 150)};
    std::vector<LIINE_INFO> L = {Line(10, 20, 12, 180), Line(10, 20, 10, 180)}, R = {Line(190, 20, 188, 180)};
    cg.FiltRoteLine(white, L, R, T, B);
    ASSERT_EQ(T.size(), 1u);
    EXPECT_EQ(T[0].y1, 100);
    ASSERT_EQ(B.size(), 1u);
    EXPECT_EQ(B[0].y1, 150);
    ASSERT_EQ(L.size(), 1u);
    EXPECT_EQ(L[0].x2, 10);
    EXPECT_TRUE(R.empty());
    // ProdCheckLine answers true for an empty image, yet FiltRoteLine must not drop lines on that
    // answer: without pixels the top line has to survive.
    CRawImage none;
    std::vector<LIINE_INFO> kept = {top};
    cg.FiltRoteLine(none, L, R, kept, B);
    EXPECT_EQ(kept.size(), 1u);
}

TEST(SideLineSelect, BottomLineAndKeyLine) {
    const LIINE_INFO a = Line(100, 100, 200, 100);
    // A vertical line may pass beside the bottom line or touch its end at x = 200, but not cross
    // its inside at x = 150. The last case is refused for its length of 9, although the vertical
    // line is far from it.
    EXPECT_TRUE(CCloudGeneral::CheckBotLineValid(a, Line(250, 0, 250, 300)));
    EXPECT_TRUE(CCloudGeneral::CheckBotLineValid(a, Line(200, 0, 200, 300)));
    EXPECT_FALSE(CCloudGeneral::CheckBotLineValid(a, Line(150, 0, 150, 300)));
    EXPECT_FALSE(CCloudGeneral::CheckBotLineValid(Line(100, 100, 109, 100), Line(250, 0, 250, 300)));

    CCloudGeneral cg = Working(160, 100);
    tagRECT rect{};
    LIINE_INFO line{};
    // A single key rectangle is not enough to form a line, so the call reports 0.
    cg.m_vecKeyLineRects = {tagRECT{10, 10, 200, 40}};
    EXPECT_EQ(cg.GetIDRectAndLine(rect, line), 0);
    // The rectangles are given out of order on purpose. The call reorders the member list by left
    // edge, which brings the one at 20 from third to second place.
    cg.m_vecKeyLineRects = {tagRECT{10, 10, 200, 40}, tagRECT{150, 12, 170, 60}, tagRECT{20, 15, 40, 40},
                            tagRECT{80, 10, 100, 39}};
    EXPECT_EQ(cg.GetIDRectAndLine(rect, line), 1);
    EXPECT_EQ(cg.m_vecKeyLineRects[1].left, 20);
    // The rectangle is the union of the four, so its right side stays 200 even though the working
    // image is 160 wide. Only the line is limited to the image.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 60);
    EXPECT_EQ(rect.right, 200);
    // The line runs from the bottom left of the second rectangle, (20,40), to the bottom right of
    // the last one, (170,60), with x cut to 159. It drops 20 over 139 columns, about 8.2 degrees,
    // so the angle is -8.
    EXPECT_EQ(line.x1, 20);
    EXPECT_EQ(line.y1, 40);
    EXPECT_EQ(line.x2, 159);  // the working image's last column
    EXPECT_EQ(line.y2, 60);
    EXPECT_EQ(line.angle, -static_cast<int>(std::atan(20.0 / 139.0) * 180 / 3.1415926));
}

TEST(SideLineSelect, PairsAroundTheTextBoxAreInclusive) {
    const CCloudGeneral cg = Working(600, 400);
    const tagRECT rc{100, 100, 300, 200};
    // A left line on the box edge at 100 still encloses the box; at 101 it cuts one column off and
    // no candidate is formed. Both lists start in descending order and must come back sorted in
    // either case.
    for (int leftX : {100, 101}) {
        std::vector<LIINE_INFO> V = {Line(300, 50, 300, 250), Line(leftX, 50, leftX, 250)};
        std::vector<LIINE_INFO> H = {Line(50, 200, 350, 200), Line(50, 100, 350, 100)};
        std::vector<FOUR_LIINES> cands;
        cg.SelectByParallelLines(rc, V, H, cands);
        EXPECT_EQ(cands.size(), leftX == 100 ? 1u : 0u);
        EXPECT_TRUE(SortedX(V));
        EXPECT_TRUE(SortedY(H));
    }
    // The pair must be at least 0.7 of the box apart: 70 here.
    std::vector<LIINE_INFO> V = {Line(100, 50, 100, 250), Line(300, 50, 300, 250)};
    std::vector<LIINE_INFO> H = {Line(50, 100, 350, 100), Line(50, 200, 350, 200)};
    std::vector<FOUR_LIINES> cands;
    cg.SelectByParallelLines(tagRECT{100, 150, 300, 200}, V, H, cands);  // 100 apart, box 50 high: pairs
    EXPECT_EQ(cands.size(), 1u);
    cands.clear();
    cg.SelectByParallelLines(tagRECT{100, 100, 300, 242}, V, H, cands);  // 0.7 x 142 = 99.4 < 100, but 200 < 242
    EXPECT_TRUE(cands.empty());
}

TEST(SideLineSelect, ExPairsNeedAFifthOfTheImageAndAtMostFifty) {
    const CCloudGeneral cg = Working(1000, 500);
    // The gap must reach 0.2 x 1000 = 200. The slanted line has its middle at x = 300, so it pairs
    // with the line at 100 even though its upper end at 299 is only 199 away.
    std::vector<LIINE_INFO> V = {Line(100, 50, 100, 450), Line(299, 50, 301, 450), Line(300, 50, 300, 450)};
    std::vector<LIINE_INFO> H = {Line(50, 100, 950, 100), Line(50, 200, 950, 200)};
    std::vector<FOUR_LIINES> cands;
    cg.SelectByParallelLinesEx(V, H, cands);
    // x gaps 200, 200 and 0; y gap 100 = 0.2 x 500.
    EXPECT_EQ(cands.size(), 2u);
    for (int n : {50, 51}) {
        std::vector<LIINE_INFO> many;
        // The lines are created from right to left, 15 apart, so the list starts unsorted. With 50
        // the call sorts it and finds pairs; with 51 it must return before sorting, which the
        // order check reveals.
        for (int i = 0; i < n; ++i) many.push_back(Line(900 - 15 * i, 50, 900 - 15 * i, 450));
        cands.clear();
        cg.SelectByParallelLinesEx(many, H, cands);
        EXPECT_EQ(cands.empty(), n == 51) << n;
        EXPECT_EQ(SortedX(many), n == 50) << n;  // nothing at all happens with 51
    }
}

// A card of lines 100..500 x 100..400 in 600 x 500, with extra short
// vertical lines in its left part, and text centres over the card.
struct ChainFixture {
    CCloudGeneral cg = Working(600, 500);
    std::vector<LIINE_INFO> V, H;
    std::vector<tagRECT> texts;
    explicit ChainFixture(int verticals) {
        V = {Line(500, 100, 500, 400), Line(100, 100, 100, 400)};
        // These lines are 10 pixels high and stand at x = 112 and up, so they raise the count
        // without being plausible card sides. The argument counts all vertical lines, including
        // the two of the card.
        for (int i = 2; i < verticals; ++i) V.push_back(Line(110 + i, 240, 110 + i, 250));
        H = {Line(100, 400, 500, 400), Line(100, 100, 500, 100)};
        for (int i = 0; i < 10; ++i) {
            // Two text centres stand at x = 120, left of the short lines from x = 121 on. A
            // candidate with one of those as its left side would leave both texts outside.
            const int x = i < 2 ? 120 : 150 + 30 * i, y = 150 + 20 * i;
            texts.push_back(tagRECT{x - 5, y - 5, x + 5, y + 5});
        }
    }
};

TEST(SideLineSelect, FiftyOneVerticalLinesSkipTheFirstSelector) {
    // The card's lines lie inside the widened text box, so only the first
    // selector can choose them; after it the lists are filtered away.
    const tagRECT rc{95, 95, 505, 405};
    ChainFixture fifty(50);
    std::vector<FOUR_POINTS> out;
    EXPECT_EQ(fifty.cg.SelectLineProcess(rc, fifty.texts, fifty.V, fifty.H, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points[0].x, 100);
    EXPECT_EQ(out[0].points[0].y, 100);
    EXPECT_EQ(out[0].points[3].x, 500);
    EXPECT_EQ(out[0].points[3].y, 400);
    // Sorted lists show that the first selector took them and chose before the filter could empty
    // them.
    EXPECT_TRUE(SortedX(fifty.V));
    EXPECT_TRUE(SortedY(fifty.H));

    ChainFixture more(51);
    // A stale result is put in first: the chain must clear the list even when it finds nothing.
    out.assign(1, FOUR_POINTS{});
    EXPECT_EQ(more.cg.SelectLineProcess(rc, more.texts, more.V, more.H, out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(more.V.empty());  // all filtered: inside the box

    ChainFixture jp(50);
    EXPECT_EQ(jp.cg.SelectLineProcessForJPDL(rc, jp.texts, jp.V, jp.H, out), 1);
    EXPECT_EQ(out[0].points[3].x, 500);
}

TEST(SideLineSelect, RankingWithoutTextRectangles) {
    // Two candidates around the box; the right side at 500 is long, the one
    // at 480 short: the line terms choose 500.
    const CCloudGeneral cg = Working(600, 500);
    const tagRECT rc{150, 150, 450, 350};
    // Both 480 and 500 lie right of the box edge at 450, so each forms a candidate with the left
    // line at 100. The line at 480 covers only 100 of the 300 rows between top and bottom.
    std::vector<LIINE_INFO> V = {Line(100, 100, 100, 400), Line(480, 200, 480, 300), Line(500, 100, 500, 400)};
    std::vector<LIINE_INFO> H = {Line(100, 100, 500, 100), Line(100, 400, 500, 400)};
    std::vector<FOUR_POINTS> out;
    EXPECT_EQ(cg.SelectLines(rc, V, H, out, {}), 1);
    ASSERT_EQ(out.size(), 1u);
    // Points are ordered top left, top right, bottom left, bottom right, so index 1 shows which
    // right side was chosen.
    EXPECT_EQ(out[0].points[1].x, 500);

    std::vector<FOUR_LIINES> cands;
    cg.SelectByParallelLines(rc, V, H, cands);
    ASSERT_EQ(cands.size(), 2u);
    out.clear();
    EXPECT_EQ(cg.SelectBestLines(cands, out, {}), 1);
    EXPECT_EQ(out[0].points[1].x, 500);
    ASSERT_EQ(cands.size(), 2u);
    // The ranking reorders the candidate list in place, best first, and keeps the losers.
    EXPECT_GT(cands[0].score, cands[1].score);
    EXPECT_TRUE(std::isfinite(cands[0].score));
    // support 1400 of perimeter 1400, no ratio: 100.
    EXPECT_FLOAT_EQ(cands[0].score, 100.0f);
    // Nothing to rank: 0 and the result list untouched.
    std::vector<FOUR_LIINES> empty;
    EXPECT_EQ(cg.SelectBestLines(empty, out, {}), 0);
    EXPECT_EQ(out.size(), 1u);
}

// The drivers score candidates as they are formed; the rankings over a
// built list must choose the same.
TEST(SideLineSelect, DriversAgreeWithTheListRankings) {
    // The fixed seed gives the same lists on each run, so a failing round number can be
    // reproduced. At most 12 lines per direction keeps the lists under the limit of 50, where the
    // Ex pairing would do nothing.
    pxtest::Lcg rng(11);
    int chosen = 0;  // the fixture must make the rankings choose now and then
    for (int round = 0; round < 60; ++round) {
        CCloudGeneral cg = Working(800, 600);
        // Even rounds score with the target ratio and odd rounds without it, so both forms of the
        // score are compared.
        cg.m_bDstRatio = round % 2 == 0;
        cg.m_fDstRatio = 1.5f;
        std::vector<LIINE_INFO> V, H;
        const int nv = rng.Range(2, 12), nh = rng.Range(2, 12);
        for (int i = 0; i < nv; ++i) {
            const int x = rng.Range(0, 799), y = rng.Range(0, 200);
            V.push_back(Line(x, y, x + rng.Range(-20, 20), y + rng.Range(150, 400), rng.Range(0, 9)));
        }
        for (int i = 0; i < nh; ++i) {
            const int x = rng.Range(0, 300), y = rng.Range(0, 599);
            H.push_back(Line(x, y, x + rng.Range(200, 500), y + rng.Range(-20, 20), rng.Range(0, 9)));
        }
        std::vector<tagRECT> texts;
        for (int i = 0; i < rng.Range(0, 8); ++i) {
            const int x = rng.Range(250, 550), y = rng.Range(200, 400);
            texts.push_back(tagRECT{x, y, x + 10, y + 10});
        }
        const tagRECT rc{rng.Range(200, 300), rng.Range(150, 250), rng.Range(450, 600), rng.Range(350, 450)};
        // A failed ASSERT leaves only this lambda, so the remaining comparisons and rounds still
        // run. Both the return value and the corners must agree.
        const auto same = [&](int a, const std::vector<FOUR_POINTS>& pa, int b, const std::vector<FOUR_POINTS>& pb) {
            ASSERT_EQ(a, b) << round;
            ASSERT_EQ(pa.size(), pb.size()) << round;
            for (size_t k = 0; k < pa.size(); ++k)
                for (int i = 0; i < 4; ++i) {
                    EXPECT_EQ(pa[k].points[i].x, pb[k].points[i].x) << round;
                    EXPECT_EQ(pa[k].points[i].y, pb[k].points[i].y) << round;
                }
        };
        for (int strict = 0; strict < 2; ++strict) {
            // Each path gets fresh copies because the selectors sort their input. Reusing the
            // lists would hand the second path an order the first one had made.
            std::vector<LIINE_INFO> v = V, h = H;
            std::vector<FOUR_POINTS> a, b;
            const int ra = cg.SelectLinesNew(v, h, a, texts, strict != 0, 60, 0);
            std::vector<FOUR_LIINES> cands;
            v = V, h = H;
            cg.SelectByParallelLinesEx(v, h, cands);
            const int rb = cg.SelectBestLinesNew(cands, b, texts, strict != 0, 60, 0);
            same(ra, a, rb, b);
            chosen += ra;
            v = V, h = H;
            a.clear(), b.clear();
            const int ja = cg.SelectLinesJPDL(v, h, a, rc, texts, strict != 0, 60, 0);
            cands.clear();
            v = V, h = H;
            cg.SelectByParallelLinesEx(v, h, cands);
            const int jb = cg.SelectBestLinesJPDL(cands, b, rc, texts, strict != 0, 60, 0);
            same(ja, a, jb, b);
        }
        std::vector<LIINE_INFO> v = V, h = H;
        std::vector<FOUR_POINTS> a, b;
        const int sa = cg.SelectLines(rc, v, h, a, texts);
        std::vector<FOUR_LIINES> cands;
        v = V, h = H;
        // SelectLines pairs lines around the text box, so its list must come from
        // SelectByParallelLines and not from the Ex pairing used for the two drivers above.
        cg.SelectByParallelLines(rc, v, h, cands);
        const int sb = cg.SelectBestLines(cands, b, texts);
        same(sa, a, sb, b);
        chosen += sa;
    }
    EXPECT_GT(chosen, 10);
}

// ---- Painted stills ----

struct Still {
    CRawImage image;
    std::vector<pxtest::PaintedBlob> blobs;
    // The union of the painted blobs' rectangles, used as the text box.
    tagRECT box{};
    std::vector<tagRECT> texts;
    // Detected lines already normalised by ResetLinePoint, ready for the selectors.
    std::vector<LIINE_INFO> V, H;
};

// The corners come in the order of the result points: top left, top right, bottom left, bottom
// right. A test can therefore compare input and output index by index.
Still PaintStill(const double x[4], const double y[4], const std::vector<pxtest::BlobRow>& rows) {
    pxtest::CardQuadScene s;
    s.width = 1600, s.height = 1200;
    for (int i = 0; i < 4; ++i) s.x[i] = x[i], s.y[i] = y[i];
    s.rows = rows;
    Still still;
    pxtest::DrawCardQuadScene(still.image, s, &still.blobs);
    // The box starts inside out so that the first blob sets all four sides. Without blobs it would
    // stay inverted and be no usable text box.
    still.box = tagRECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const pxtest::PaintedBlob& b : still.blobs) {
        still.texts.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
        still.box.left = std::min(still.box.left, b.left);
        still.box.top = std::min(still.box.top, b.top);
        still.box.right = std::max(still.box.right, b.right);
        still.box.bottom = std::max(still.box.bottom, b.bottom);
    }
    CPXLineDetector detector;
    // The detector takes the horizontal list before the vertical one, while ResetLinePoint takes
    // them the other way round. Both have the same type, so a swap would compile.
    detector.pxlsdFrameLineForCG(still.image.m_lpRows, 1600, 1200, 1.0, still.H, still.V);
    // This must come before any selection: FilterLines drops angles of 10 and more, so an upright
    // line still stored as 90 would be lost.
    CCloudGeneral::ResetLinePoint(still.V, still.H);
    return still;
}

CCloudGeneral StillCrop(const Still& still) {
    CCloudGeneral cg = Working(1600, 1200);
    // The target size gives a ratio of 856 / 540, about 1.585, and has to be set before GetCGRatio
    // is called.
    cg.m_nDstWidth = 856, cg.m_nDstHeight = 540;
    cg.GetCGRatio();
    // The source is needed because an inferred rectangle is cut out of it during selection.
    cg.m_imgSrc = still.image;
    return cg;
}

TEST(SideLineSelect, PaintedStillGivesTheCardsCorners) {
    // The card is slightly distorted: its top edge drops 30 over 940 columns, under 2 degrees, and
    // its left edge leans 30 over 620 rows, under 3. Both stay well below the tilt limit of 10.
    const double x[4] = {330, 1270, 360, 1240}, y[4] = {260, 290, 880, 850};
    Still still = PaintStill(x, y, pxtest::StandardBlobRows());
    ASSERT_FALSE(still.blobs.empty());
    CCloudGeneral cg = StillCrop(still);
    std::vector<FOUR_POINTS> out;
    EXPECT_EQ(cg.SelectLineProcess(still.box, still.texts, still.V, still.H, out), 1);
    ASSERT_EQ(out.size(), 1u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[0].points[i].x, x[i], 3) << i;
        EXPECT_NEAR(out[0].points[i].y, y[i], 3) << i;
    }
    EXPECT_EQ(out[0].flag, 1);
}

TEST(SideLineSelect, PaintedStillCutByTheFrameIsInferred) {
    // The bottom edge lies just below the last row: three sides are found,
    // the bottom comes from the ratio and ends at the last row.
    // Characters far apart: a dense row's edges would join into a long
    // line that closes the card just as well.
    std::vector<pxtest::BlobRow> rows(4);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].x = 60;
        rows[i].y = 60 + 100 * static_cast<double>(i);
        rows[i].pitch = 56;
        rows[i].codes = "ABCDEFGHIJKL";
    }
    const double x[4] = {200, 1420, 205, 1415}, y[4] = {440, 445, 1215, 1210};
    Still still = PaintStill(x, y, rows);
    CCloudGeneral cg = StillCrop(still);
    std::vector<FOUR_POINTS> out;
    // Here 0 does not mean an empty result: it says that four real sides were not found, while the
    // list can still hold one inferred rectangle.
    EXPECT_EQ(cg.SelectLineProcess(still.box, still.texts, still.V, still.H, out), 0);
    ASSERT_EQ(out.size(), 1u);
    const FOUR_POINTS& p = out[0];
    // The rectangle takes the outer ends of the slanted sides: 200 rather than 205 on the left,
    // 440 rather than 445 at the top and 1420 rather than 1415 on the right.
    EXPECT_NEAR(p.points[0].x, 200, 4);
    EXPECT_NEAR(p.points[0].y, 440, 4);
    EXPECT_NEAR(p.points[3].x, 1420, 4);
    // The width of 1220 divided by 1.585 gives a height of about 770, which would put the bottom
    // near 1210. That is below the image, so it is cut to the last row, 1199.
    EXPECT_EQ(p.points[3].y, 1199);
    // The source has already been replaced by the cut-out. Right and bottom are exclusive, so its
    // size is the plain difference of the corners, about 1220 x 759.
    EXPECT_EQ(cg.m_imgSrc.m_nWidth, p.points[3].x - p.points[0].x);
    EXPECT_EQ(cg.m_imgSrc.m_nHeight, 1199 - p.points[0].y);
}

}  // namespace
