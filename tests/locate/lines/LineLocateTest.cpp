// Text-line location of a region: checks of the rectangles found, their
// assignment to template lines and the detector's quadrilaterals.
#include <gtest/gtest.h>

#include <vector>

#include "locate/lines/LocateLineProcess.h"
#include "support/Paint.h"

using namespace libPelvarodinex;

namespace {

// Each pair is a top and a bottom. The columns are the same for all, as the checks that use these
// look at rows alone.
std::vector<tagRECT> Bands(std::vector<std::pair<int, int>> rows) {
    std::vector<tagRECT> out;
    for (const auto& r : rows) out.push_back(tagRECT{0, r.first, 100, r.second});
    return out;
}

// Each line gets one recognition unit, so that a copy stripped of its units can be told from a
// template line.
CLine Line(int index, bool exist, bool startOffset, bool endOffset) {
    CLine line;
    line.nIndex = index;
    line.bExist = exist;
    line.bStartOffset = startOffset;
    line.bEndOffset = endOffset;
    line.bNeedRecog = true;
    line.vecRecogUnit.resize(1);
    return line;
}

// A region over a 1-bit card with blocks of text-like boxes.
CRawImage BlockCard(int width, int height, std::vector<tagRECT> lines) {
    return pxtest::BinaryImage(width, height, [lines](int x, int y) {
        // Inside a block, 9 of every 12 columns are ink, which gives glyph-like boxes with gaps of
        // 3. An empty list gives a blank card.
        for (const tagRECT& l : lines)
            if (x >= l.left && x < l.right && y >= l.top && y < l.bottom) return (x - l.left) % 12 < 9;
        return false;
    });
}

CRegion SearchRegion(int minLines) {
    CRegion region;
    region.nRegionType = 5;
    region.vecImageLightType = {1};
    CLocateInfo& I = region.locateLine.locateInfo;
    I.vecImageLightType = {1};
    I.nMinElementNum = minLines;
    I.nMaxElementNum = -1;
    I.nMinHeight = 5;
    I.nMaxHeight = 60;
    I.nMinWidth = 10;
    I.nMaxWidth = 1000;
    I.nMinSpace = 0;
    I.nMaxSpace = 1000;
    I.bPostProcess = false;
    CLocateMethod method;
    method.nLocateMethod = 1;
    I.vecLocateMethod = {method};
    // Search rectangles are percentages of the region, so these cover all of it.
    region.locateLine.rcVertical = tagRECT{0, 0, 100, 100};
    region.locateLine.rcHorizontal = tagRECT{0, 0, 100, 100};
    // One template line per required line, all counted from the top, so a search that finds the
    // minimum leaves no line without a rectangle.
    for (int i = 0; i < minLines; ++i) region.vecLine.push_back(Line(i, true, true, false));
    return region;
}

}  // namespace

TEST(LineChecks, GapCutKeepsLinesBeforeTheFirstWideGap) {
    CLocateLineProcess stage;
    CLocateInfo info;
    info.nMaxSpace = 40;
    info.nMinElementNum = 1;
    // The gaps are 35 - 30 = 5 and 120 - 60 = 60. The second is above 40, so the list is cut there
    // and two lines remain.
    info.vecLocateRect = Bands({{10, 30}, {35, 60}, {120, 140}});
    EXPECT_EQ(stage.CheckLineSpace(info), 0);
    EXPECT_EQ(info.vecLocateRect.size(), 2u);
    // Cutting at the same gap would leave two lines where three are required, so the call returns
    // 1 and the list keeps its full length.
    info.nMinElementNum = 3;
    info.vecLocateRect = Bands({{10, 30}, {35, 60}, {120, 140}});
    EXPECT_EQ(stage.CheckLineSpace(info), 1);
    EXPECT_EQ(info.vecLocateRect.size(), 3u);
}

TEST(LineChecks, HeightModes) {
    CLocateLineProcess stage;
    CLocateInfo info;
    info.nStandardHeight = 20;
    info.vecLocateRect = Bands({{5, 40}, {50, 80}});
    // Mode 2 trims from the top and keeps the bottom: 35 rows against a standard of 20 become 20
    // to 40. The second line, 30 high, is left as it is.
    EXPECT_EQ(stage.CheckHeight(info, 2), 0);
    EXPECT_EQ(info.vecLocateRect[0].top, 20);
    EXPECT_EQ(info.vecLocateRect[1].top, 50);
    info.vecLocateRect = Bands({{0, 26}});
    // Mode 1 changes nothing and only judges: for a standard of 20, a height of 26 still passes
    // and 27 fails. Mode 3 lets the same 27 through.
    EXPECT_EQ(stage.CheckHeight(info, 1), 0);
    info.vecLocateRect = Bands({{0, 27}});
    EXPECT_EQ(stage.CheckHeight(info, 1), -1);
    EXPECT_EQ(stage.CheckHeight(info, 3), 0);
}

TEST(LineChecks, SpacingChainNeedsThreeLinesAndFollowsFittingGaps) {
    CLocateLineProcess stage;
    CLocateInfo info;
    info.nMinSpace = 5;
    info.nMaxSpace = 15;
    info.nMaxElementNum = -1;
    // An old value, to show that the output is cleared even when the call ends early with 1.
    std::vector<int> keep{7};
    info.vecLocateRect = Bands({{0, 10}, {20, 30}});
    EXPECT_EQ(stage.GetRevomeLineInfo(info, true, keep), 1);
    EXPECT_TRUE(keep.empty());
    // Line 1 is too close to line 0 (gap 2); line 2 fits after line 0.
    info.vecLocateRect = Bands({{0, 10}, {12, 18}, {20, 30}, {40, 50}});
    EXPECT_EQ(stage.GetRevomeLineInfo(info, true, keep), 0);
    EXPECT_EQ(keep, (std::vector<int>{0, 2, 3}));
    // With the flag false the same lines are kept, and the indexes again come in ascending order.
    EXPECT_EQ(stage.GetRevomeLineInfo(info, false, keep), 0);
    EXPECT_EQ(keep, (std::vector<int>{0, 2, 3}));
    // The limit ends the chain after two lines, where -1 let it run on to the last.
    info.nMaxElementNum = 2;
    EXPECT_EQ(stage.GetRevomeLineInfo(info, true, keep), 0);
    EXPECT_EQ(keep, (std::vector<int>{0, 2}));
}

TEST(LineAssignment, ThreeStartLinesTwoRectanglesDropTheThird) {
    CLocateLineProcess stage;
    std::vector<CLine> lines{Line(0, true, true, false), Line(1, true, true, false), Line(2, true, true, false)};
    CLocateInfo info;
    info.nMinElementNum = 2;
    info.nMaxElementNum = -1;
    info.vecLocateRect = Bands({{10, 20}, {30, 40}});
    // Lines counted from the start take the rectangles in order from the top. Two rectangles meet
    // the minimum of two, and the line that gets none is erased from the vector.
    EXPECT_TRUE(stage.ConfirmLinePos(lines, info));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rcLine.top, 10);
    EXPECT_EQ(lines[1].rcLine.top, 30);
    EXPECT_EQ(lines[1].nIndex, 1);
}

TEST(LineAssignment, SurplusRectanglesBecomeStrippedCopiesAfterTheLastLine) {
    CLocateLineProcess stage;
    std::vector<CLine> lines{Line(0, true, true, false), Line(1, true, true, false)};
    CLocateInfo info;
    info.nMinElementNum = 1;
    // A maximum of 5 leaves room for all four rectangles, so the two without a template line are
    // kept as added lines.
    info.nMaxElementNum = 5;
    info.vecLocateRect = Bands({{10, 20}, {30, 40}, {50, 60}, {70, 80}});
    EXPECT_TRUE(stage.ConfirmLinePos(lines, info));
    ASSERT_EQ(lines.size(), 4u);
    const int tops[] = {10, 30, 50, 70};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[static_cast<size_t>(i)].rcLine.top, tops[i]) << i;
        // The added lines carry on the numbering with 2 and 3, so the indexes have no gaps.
        EXPECT_EQ(lines[static_cast<size_t>(i)].nIndex, i);
    }
    EXPECT_TRUE(lines[1].bExist);
    EXPECT_TRUE(lines[0].bExist);
    // Added lines are not marked as existing and carry no units, unlike the two template lines
    // before them.
    EXPECT_FALSE(lines[3].bExist);
    EXPECT_TRUE(lines[3].vecRecogUnit.empty());
    // The end lines of a backward template take the rectangles from the end.
    std::vector<CLine> back{Line(0, true, false, true), Line(1, true, false, true), Line(2, true, false, true)};
    info.nMinElementNum = 2;
    info.vecLocateRect = Bands({{10, 20}, {30, 40}});
    EXPECT_TRUE(stage.ConfirmLinePos(back, info));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].nIndex, 1);
    EXPECT_EQ(back[0].rcLine.top, 10);
    EXPECT_EQ(back[1].rcLine.top, 30);
}

TEST(LineAssignment, MarginsReachNeighboursAndLocatedRectanglesStayBare) {
    CLocateLineProcess stage;
    CRegion region;
    region.rcRegion = tagRECT{0, 0, 200, 100};
    region.vecLine = {Line(0, true, true, false), Line(1, true, true, false)};
    CLocateLine& record = region.locateLine;
    // Negative values move the upper and left edges outwards, positive ones the lower and right
    // edges. The sideways margins here are large enough to leave the region: 10 - 20 stops at 0
    // and 150 + 500 at 200.
    record.nTopPlus = -5;
    record.nBottomPlus = 4;
    record.nLeftPlus = -20;
    record.nRightPlus = 500;
    record.locateInfo.nMinElementNum = 2;
    record.locateInfo.nMaxElementNum = -1;
    record.locateInfo.bPostProcess = false;
    record.locateInfo.vecLocateRect = {tagRECT{10, 30, 150, 50}, tagRECT{10, 52, 150, 70}};
    std::vector<CAnchor> anchors;
    EXPECT_EQ(stage.PostProcessLinePos(region, anchors), 0);
    // The predecessor ends at 50: the second line's top 52 with margin -5
    // stops there.
    EXPECT_EQ(region.vecLine[0].rcLine.top, 25);
    // 50 + 4 would be 54, but the next line begins at 52. The neighbour's located edge is the
    // limit, not its widened one, so the two widened lines may share rows 50 to 52.
    EXPECT_EQ(region.vecLine[0].rcLine.bottom, 52);
    EXPECT_EQ(region.vecLine[1].rcLine.top, 50);
    EXPECT_EQ(region.vecLine[1].rcLine.bottom, 74);
    EXPECT_EQ(region.vecLine[0].rcLine.left, 0);
    EXPECT_EQ(region.vecLine[0].rcLine.right, 200);
    // The margins go into rcLine alone. Later steps that read vecLocateRect still see the edges as
    // they were found.
    EXPECT_EQ(record.locateInfo.vecLocateRect[1].top, 52);
    // No reference line: nothing to check.
    std::vector<tagRECT> none;
    EXPECT_EQ(stage.CheckKeywords(region, anchors, none), 0);
}

TEST(LineDriver, TooSmallMinimumHeightLocatesNothing) {
    CRawImage card = BlockCard(100, 100, {{10, 10, 90, 25}});
    CLocateLineProcess stage;
    stage.SetFullImage(card);
    CRegion region = SearchRegion(1);
    region.rcRegion = tagRECT{0, 0, 100, 100};
    // The block is 15 rows high and lies within the other limits, so the low minimum height alone
    // makes the search end with 1.
    region.locateLine.locateInfo.nMinHeight = 2;
    region.locateLine.rcHorizontal.right = 50;
    std::vector<CAnchor> anchors;
    EXPECT_EQ(stage.LocateLine(region, anchors), 1);
    EXPECT_EQ(region.locateLine.rcHorizontal.right, 50);
    EXPECT_TRUE(region.locateLine.locateInfo.vecLocateRect.empty());
}

// The blocks span columns 40 to 200 and 60 to 180, so they differ at both ends. Type 1 gives the
// results one common right edge; types 0 and 2 give them one common left edge. The opposite edge
// keeps its own value in each case.
TEST(LineDriver, AlignmentByLineType) {
    // Two lines with different ends inside a region at (20, 10).
    CRawImage card = BlockCard(240, 130, {{40, 30, 200, 45}, {60, 70, 180, 85}});
    struct Case {
        int lineType;
        bool rightsEqual;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        CLocateLineProcess stage;
        stage.SetFullImage(card);
        // Stage and region are built anew for each case, because LocateLine writes into the
        // region: it converts the search rectangles and fills in the lines.
        CRegion region = SearchRegion(2);
        region.rcRegion = tagRECT{20, 10, 220, 110};
        region.locateLine.locateInfo.nLineType = c.lineType;
        std::vector<CAnchor> anchors;
        ASSERT_EQ(stage.LocateLine(region, anchors), 0) << c.lineType;
        const std::vector<tagRECT>& r = region.locateLine.locateInfo.vecLocateRect;
        ASSERT_EQ(r.size(), 2u);
        if (c.rightsEqual) {
            EXPECT_EQ(r[0].right, r[1].right);
            EXPECT_NE(r[0].left, r[1].left);
        } else {
            EXPECT_EQ(r[0].left, r[1].left) << c.lineType;
            EXPECT_NE(r[0].right, r[1].right);
        }
        // Results are in card coordinates, so they cannot start before the region's corner at (20,
        // 10).
        EXPECT_EQ(r[0].left >= 20 && r[0].top >= 10, true);
        EXPECT_EQ(region.vecLine[1].rcLine.top, r[1].top);
    }
}

TEST(LineDriver, SecondLightTypeRunsAgainWithConvertedSearchRectangles) {
    CRawImage blank = BlockCard(200, 100, {});
    CRawImage infrared = BlockCard(200, 100, {{20, 20, 180, 35}});
    infrared.m_nLightType = 2;
    CLocateLineProcess stage;
    // Images are kept by light type, so the second call adds the infrared image and does not
    // replace the blank one.
    stage.SetFullImage(blank);
    stage.SetFullImage(infrared);
    CRegion region = SearchRegion(1);
    region.rcRegion = tagRECT{0, 0, 200, 100};
    // The types are tried in order: the blank image gives no line, and the search goes on with
    // type 2.
    region.locateLine.locateInfo.vecImageLightType = {1, 2};
    // The left half of the region, as a percentage. Had the second round converted it again, 50
    // would first become 100 and then 100 % of 200, which is 200.
    region.locateLine.rcHorizontal = tagRECT{0, 0, 50, 100};
    region.locateLine.rcVertical = tagRECT{0, 0, 100, 100};
    std::vector<CAnchor> anchors;
    ASSERT_EQ(stage.LocateLine(region, anchors), 0);
    // Converted once: 50 % of 200.
    EXPECT_EQ(region.locateLine.rcHorizontal.right, 100);
    EXPECT_EQ(region.locateLine.rcVertical.right, 200);
    EXPECT_GE(region.vecLine[0].rcLine.top, 19);
    // The block reaches to column 180, but the search sees only the left half, so the line ends at
    // 100 at the latest.
    EXPECT_LE(region.vecLine[0].rcLine.right, 100);
}

TEST(LineDriver, SearchRectanglesBeyondTheImageAreClamped) {
    CRawImage card = BlockCard(200, 100, {{20, 20, 180, 35}});
    CLocateLineProcess stage;
    stage.SetFullImage(card);
    CRegion region = SearchRegion(1);
    region.rcRegion = tagRECT{0, 0, 200, 100};
    // In pixels these would be -60 to 300 across and -5 to 250 down. They are cut to the region of
    // 200 x 100, so the search never reads outside the image.
    region.locateLine.rcHorizontal = tagRECT{-30, -10, 150, 100};
    region.locateLine.rcVertical = tagRECT{0, -5, 100, 250};
    std::vector<CAnchor> anchors;
    EXPECT_EQ(stage.LocateLine(region, anchors), 0);
    EXPECT_EQ(region.locateLine.rcHorizontal.left, 0);
    EXPECT_EQ(region.locateLine.rcHorizontal.right, 200);
    EXPECT_EQ(region.locateLine.rcVertical.top, 0);
    EXPECT_EQ(region.locateLine.rcVertical.bottom, 100);
    ASSERT_EQ(region.locateLine.locateInfo.vecLocateRect.size(), 1u);
    EXPECT_LE(region.locateLine.locateInfo.vecLocateRect[0].right, 200);
}

TEST(DetectorLines, CandidatesNeedACornerStrictlyInsideTheRegion) {
    CLocateLineProcess stage;
    CRegion region;
    region.rcRegion = tagRECT{100, 100, 300, 200};
    region.vecLine = {Line(0, true, true, false), Line(1, true, true, false), Line(2, true, true, false)};
    std::vector<CAnchor> anchors;
    // With no quadrilaterals set the result is 1; with some set but none inside the region it is
    // 2, and the template lines stay untouched.
    EXPECT_EQ(stage.LocateLineByDBnet(region), 1);
    // Touching the border only: no candidate.
    stage.SetTextLinesRect(std::vector<std::vector<tagPOINT>>{{{100, 50}, {300, 50}, {300, 100}, {100, 100}}});
    EXPECT_EQ(stage.LocateLineByDBnet(region), 2);
    EXPECT_EQ(region.vecLine.size(), 3u);

    // A slanted line widened by the margins, and one beyond the region's end.
    stage.SetTextLinesRect(std::vector<std::vector<tagPOINT>>{
        {{120, 120}, {220, 130}, {220, 150}, {120, 140}}, {{250, 160}, {350, 160}, {350, 180}, {250, 180}}});
    // Margins in pixels, applied to the four corners along the line's slope and not just to its
    // upright box.
    region.locateLine.nLeftPlus = -10;
    region.locateLine.nRightPlus = 10;
    region.locateLine.nTopPlus = -4;
    region.locateLine.nBottomPlus = 4;
    EXPECT_EQ(stage.LocateLineByDBnet(region), 0);
    // The second quadrilateral has its left corners inside the region and its right ones outside;
    // that is enough to be a candidate. The third template line finds nothing and is removed.
    ASSERT_EQ(region.vecLine.size(), 2u);
    // The upright box around the corners as detected, without margins. Only vecLinePoints below is
    // widened.
    const tagRECT& r = region.vecLine[0].rcLine;
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right, 220);
    EXPECT_EQ(r.bottom, 150);
    // s = 0.1: left corners up by 1, right down by 1; then t = 0.
    const std::vector<tagPOINT>& q = region.vecLine[0].vecLinePoints;
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].x, 110);
    // The top edge rises 10 rows over 100 columns, so moving a corner 10 to the left lifts it by
    // 1, and the margin lifts it by 4 more: 120 - 1 - 4 = 115. At the right end it is 130 + 1 - 4
    // = 127.
    EXPECT_EQ(q[0].y, 115);
    EXPECT_EQ(q[1].x, 230);
    EXPECT_EQ(q[1].y, 127);
    EXPECT_EQ(q[2].y, 155);
    EXPECT_EQ(q[3].y, 143);
    // The second line is cut at the region's right edge.
    EXPECT_EQ(region.vecLine[1].vecLinePoints[1].x, 300);
    EXPECT_EQ(region.locateLine.locateInfo.vecLocatePoints.size(), 2u);
}

TEST(LineChecks, TextTestDropsBarsAndGappedLinesAndStopsAtAnEmptyOne) {
    // Row 0: eight glyph boxes; row 1: one bar; row 2: two glyphs and one
    // far to the right; row 3: nothing.
    CRawImage image = pxtest::BinaryImage(300, 140, [](int x, int y) {
        // Eight boxes, 14 wide at steps of 20. In the third row the last box starts 206 columns
        // after the second one ends, which breaks the line apart.
        if (y >= 5 && y < 25) return x >= 10 && x < 170 && (x - 10) % 20 < 14;
        if (y >= 40 && y < 60) return x >= 20 && x < 220;
        if (y >= 75 && y < 95) return (x >= 10 && x < 24) || (x >= 30 && x < 44) || (x >= 250 && x < 264);
        return false;
    });
    const std::vector<tagRECT> rows{{0, 0, 300, 30}, {0, 35, 300, 65}, {0, 70, 300, 100}, {0, 105, 300, 140}};
    // The first case drops the bar and the gapped line. The second begins with the empty row,
    // which ends the test there, so nothing is removed. In the third, dropping the bar would leave
    // one line where two are required, so both stay.
    struct Case {
        std::vector<size_t> order;
        int minLines;
        size_t kept;
    } cases[] = {{{0, 1, 2}, 0, 1}, {{3, 1, 2}, 0, 3}, {{0, 1}, 2, 2}};
    for (const Case& c : cases) {
        CLocateLineProcess stage;
        CRegion region;
        region.locateLine.locateInfo.imgWork = image;
        region.locateLine.locateInfo.nMinElementNum = c.minLines;
        for (size_t i : c.order) region.locateLine.locateInfo.vecLocateRect.push_back(rows[i]);
        stage.RemoveInvalidLine(region);
        const std::vector<tagRECT>& left = region.locateLine.locateInfo.vecLocateRect;
        ASSERT_EQ(left.size(), c.kept) << c.order.front();
        if (c.order.front() == 0 && c.minLines == 0) {
            EXPECT_EQ(left[0].top, 0);
        }
    }
    // Orders boxes by left edge first and by top edge when the left edges are equal. Two boxes
    // equal in both compare false, as std::sort requires of a comparison.
    EXPECT_TRUE(CompareCcInfo(tagRECT{1, 9, 2, 10}, tagRECT{2, 0, 3, 1}));
    EXPECT_TRUE(CompareCcInfo(tagRECT{1, 0, 2, 10}, tagRECT{1, 1, 3, 1}));
    EXPECT_FALSE(CompareCcInfo(tagRECT{1, 1, 2, 10}, tagRECT{1, 1, 3, 1}));
}
