/*
 * Runs the steps of CAutoLayout one at a time on hand-made rectangles, then GetTextLine on a whole
 * page. Text lines are clustered into rows, rows are merged with their neighbours, and lines
 * within a row are joined; over-tall lines wait in a separate list until they are given a row. The
 * later tests cover blocks, which feed the lines: white-on-black areas and table rules. Most tests
 * fill the layout's members directly, so each must set the sizes and pointers its step reads,
 * above all the dominant character size that scales many limits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LayoutSupport.h"
#include "cardfind/AutoLayout.h"

using namespace cardfindtest;
using libIPLayout::CAutoLayout;
using libIPLayout::CTextRowInfo;
using libIPLayout::TextLineInfo;

namespace {

// Builds a line with attribute 4, the value that clustering later changes to 0 once a row has
// taken the line. The blocks are all copies of the line's rectangle, so only their number carries
// meaning.
TextLineInfo Line(tagRECT rc, int blocks = 1) {
    TextLineInfo l;
    l.m_rcLine = rc;
    l.m_nAttr = 4;
    for (int i = 0; i < blocks; ++i) l.m_vecBlocks.push_back(rc);
    return l;
}

// The reference height is stored apart from the rectangle, so it has to be set here as well; the
// merging steps maintain both.
CTextRowInfo RowOf(tagRECT rc) {
    CTextRowInfo r;
    r.m_rcRow = rc;
    r.m_nRowHeight = rc.bottom - rc.top;
    r.m_vecLines.push_back(Line(rc));
    return r;
}

TEST(LayoutRows, TallSingleBlocksAreSplitOrSetAside) {
    // Two stacked 20 x 20 pieces in one tall line; a narrow bar; a wide blob
    // of one piece; a tall line of two blocks (never split).
    CRawImage page = Page(200, 200, {{10, 10, 30, 30}, {35, 45, 55, 65}, {100, 10, 110, 60}, {120, 100, 170, 140}});
    CAutoLayout lay;
    lay.m_ppRows = page.m_lpRows;
    lay.m_nWidth = 200;
    lay.m_nHeight = 200;
    lay.m_nCharSize = 20;  // split above 35 high
    // The first line is 60 high and its ink has an empty gap between y = 30 and 45, where it can
    // be cut. The bar is 50 high but only 10 wide, so it moves to m_vecRowLines instead.
    lay.m_vecTextLines = {Line({10, 10, 60, 70}), Line({100, 10, 110, 60}), Line({120, 100, 170, 140}),
                          Line({10, 150, 190, 190}, 2)};
    ASSERT_EQ(lay.SplitOverHeightBolck(), 1);
    ASSERT_EQ(lay.m_vecRowLines.size(), 1u);
    EXPECT_TRUE(SameRect(lay.m_vecRowLines[0].m_rcLine, tagRECT{100, 10, 110, 60}));
    // The two parts take the place of the split line and keep its full width, 10 to 60, while top
    // and bottom shrink to the ink: 10 to 30 and 45 to 65.
    std::vector<tagRECT> want = {{10, 10, 60, 30}, {10, 45, 60, 65}, {120, 100, 170, 140}, {10, 150, 190, 190}};
    ASSERT_EQ(lay.m_vecTextLines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(SameRect(lay.m_vecTextLines[i].m_rcLine, want[i])) << i;
}

// The cases bracket the limits of both passes. For inclusion, a bottom 2 past the first row's is
// accepted and one 5 past is not; a later row that covers the first must stick out by 3 at both
// ends. For equal heights, 22 / 30 = 0.73 is refused and 23 / 30 = 0.77 accepted, and an overlap
// of 10 between rows 30 high is too little. The third row of the scan case would fit the first,
// but the row at 50 ends the search, so the order of rows matters.
TEST(LayoutRows, RowMerging) {
    struct Case {
        const char* what;
        std::vector<tagRECT> rows;
        int include;  // rows left by MergeRowsInclude
        int same;     // rows left by MergeRowInSameHeight
    } cases[] = {
        {"inside the band", {{0, 10, 200, 40}, {50, 12, 100, 42}}, 1, 1},
        {"4 below the band", {{0, 10, 200, 44}, {50, 12, 100, 49}}, 2, 1},
        {"starts left of the row", {{50, 10, 200, 40}, {0, 12, 100, 38}}, 2, 1},
        {"covers by 3 both ends", {{50, 10, 100, 40}, {0, 7, 200, 43}}, 1, 1},
        {"covers by 2 at the top", {{50, 10, 100, 40}, {0, 8, 200, 43}}, 2, 1},
        {"scan stops at a row below", {{0, 10, 200, 40}, {300, 50, 400, 60}, {50, 12, 100, 30}}, 3, 3},
        {"heights 30 and 28", {{0, 10, 100, 40}, {200, 12, 300, 40}}, 2, 1},
        {"overlap 10", {{0, 10, 100, 40}, {200, 30, 300, 60}}, 2, 2},
        {"height ratio 22 / 30", {{0, 10, 100, 40}, {200, 10, 300, 32}}, 2, 2},
        {"height ratio 23 / 30", {{0, 10, 100, 40}, {200, 10, 300, 33}}, 2, 1},
    };
    for (const Case& c : cases) {
        CAutoLayout lay;
        for (const tagRECT& r : c.rows) lay.m_vecRows.push_back(RowOf(r));
        ASSERT_EQ(lay.MergeRowsInclude(), 1);
        EXPECT_EQ(static_cast<int>(lay.m_vecRows.size()), c.include) << c.what;
        // The first pass may have merged rows, so they are built again to give the second pass the
        // same input.
        lay.m_vecRows.clear();
        for (const tagRECT& r : c.rows) lay.m_vecRows.push_back(RowOf(r));
        ASSERT_EQ(lay.MergeRowInSameHeight(), 1);
        EXPECT_EQ(static_cast<int>(lay.m_vecRows.size()), c.same) << c.what;
    }
    // The absorbing row takes the union and the larger reference height.
    CAutoLayout lay;
    lay.m_vecRows = {RowOf({50, 10, 100, 40}), RowOf({0, 7, 200, 43})};
    lay.MergeRowsInclude();
    ASSERT_EQ(lay.m_vecRows.size(), 1u);
    EXPECT_TRUE(SameRect(lay.m_vecRows[0].m_rcRow, tagRECT{0, 7, 200, 43}));
    EXPECT_EQ(lay.m_vecRows[0].m_nRowHeight, 36);
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines.size(), 2u);
}

// The cases show that a gap must be under half the dominant size and also under half the line
// height: with heights of 12 a gap of 5 joins and 6 does not. A dot is let off the second limit,
// as it joins at 9 although half its height is 5. FormatOutput is stricter for ordinary lines,
// refusing a gap of 5 at height 12 and heights of 17 against 20 even at a gap of 2.
TEST(LayoutRows, LinesJoinedWithinARow) {
    // Dominant size 20: half of it is 10.
    struct Case {
        const char* what;
        std::vector<tagRECT> lines;
        int inRows;  // lines left by MergeInRows
        int format;  // lines left by FormatOutput
    } cases[] = {
        {"gap 9, heights 20", {{0, 0, 30, 20}, {39, 0, 69, 20}}, 1, 2},
        {"gap 10, heights 20", {{0, 0, 30, 20}, {40, 0, 70, 20}}, 2, 2},
        {"gap 6, heights 12", {{0, 0, 30, 12}, {36, 0, 66, 12}}, 2, 2},
        {"gap 5, heights 12", {{0, 0, 30, 12}, {35, 0, 65, 12}}, 1, 2},
        {"gap 4 heights 20", {{0, 0, 30, 20}, {34, 0, 64, 20}}, 1, 1},
        {"overlapping", {{0, 0, 30, 20}, {28, 0, 58, 20}}, 1, 1},
        {"dot 9 before a line", {{0, 5, 10, 15}, {19, 0, 49, 20}}, 1, 1},
        {"dot 10 before a line", {{0, 5, 10, 15}, {20, 0, 50, 20}}, 2, 2},
        {"dot 5 after a line", {{0, 0, 30, 20}, {35, 5, 45, 15}}, 1, 1},
        {"height 17 of 20", {{0, 3, 30, 20}, {32, 0, 62, 20}}, 1, 2},
    };
    for (const Case& c : cases) {
        // Each step gets a fresh layout, because both shorten the line list of the row they work
        // on.
        for (int step = 0; step < 2; ++step) {
            CAutoLayout lay;
            lay.m_nCharSize = 20;
            CTextRowInfo row;
            for (const tagRECT& r : c.lines) row.m_vecLines.push_back(Line(r));
            lay.m_vecRows.push_back(row);
            if (step == 0)
                lay.MergeInRows();
            else
                ASSERT_EQ(lay.FormatOutput(), 1);
            EXPECT_EQ(static_cast<int>(lay.m_vecRows[0].m_vecLines.size()), step == 0 ? c.inRows : c.format)
                << c.what << " step " << step;
        }
    }
    CAutoLayout lay;
    lay.m_nCharSize = 20;
    CTextRowInfo row;
    // The dot is listed before the line that stands to its left, so the join must not depend on
    // the order of the input. The gap is 35 - 30 = 5.
    row.m_vecLines = {Line({35, 5, 45, 15}), Line({0, 0, 30, 20})};
    lay.m_vecRows.push_back(row);
    lay.FormatOutput();
    ASSERT_EQ(lay.m_vecRows[0].m_vecLines.size(), 1u);
    EXPECT_TRUE(SameRect(lay.m_vecRows[0].m_vecLines[0].m_rcLine, tagRECT{0, 0, 45, 20}));
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines[0].m_vecBlocks.size(), 2u);
}

TEST(LayoutRows, NeighbourRowsGathered) {
    CAutoLayout lay;
    // A; B below sharing 80 of its 80; C below B sharing 30 of its 40; D
    // right of A; E below C sharing 10 of its 120.
    lay.m_vecRows = {RowOf({0, 0, 100, 20}), RowOf({10, 30, 90, 50}), RowOf({0, 60, 40, 80}), RowOf({200, 0, 300, 20}),
                     RowOf({30, 90, 150, 110})};
    lay.CalcRowNeighbor();
    // Links are indexed 0 left, 1 up, 2 right and 3 down, with -1 for no neighbour. The gap is the
    // distance between facing edges: A ends at x = 100 and D starts at 200, which gives 100.
    EXPECT_EQ(lay.m_vecRows[0].m_rowLink[2].nIndex, 3);
    EXPECT_EQ(lay.m_vecRows[0].m_rowLink[2].nGap, 100);
    EXPECT_EQ(lay.m_vecRows[1].m_rowLink[1].nIndex, 0);
    EXPECT_EQ(lay.m_vecRows[1].m_rowLink[1].nGap, 10);
    EXPECT_EQ(lay.m_vecRows[3].m_rowLink[0].nIndex, 0);
    EXPECT_EQ(lay.m_vecRows[3].m_rowLink[3].nIndex, -1);
    EXPECT_EQ(lay.m_vecRows[2].m_rowLink[3].nIndex, 4);
    // This step relies on the links just calculated. A, B and C are gathered, as C shares 30 of
    // its 40 with B; E is linked to C too but shares only 10 of its 120, so it stays alone, as
    // does D, which lies to the side.
    lay.MergeAndSplitNeighbor();
    ASSERT_EQ(lay.m_vecRows.size(), 3u);
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines.size(), 3u);
    EXPECT_TRUE(SameRect(lay.m_vecRows[0].m_rcRow, tagRECT{0, 0, 100, 80}));
    // Lines of a gathered row sorted by left, then right.
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines[0].m_rcLine.right, 40);
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines[1].m_rcLine.right, 100);

    // Lines set aside: one overlapping two rows is dropped, one overlapping
    // a single row joins it, one overlapping none is a row of its own.
    CAutoLayout aside;
    aside.m_vecRows = {RowOf({0, 0, 100, 20}), RowOf({0, 40, 100, 60})};
    // All three lie to the right of both rows, so only vertical overlap decides. The first spans 5
    // to 50 and touches the rows at 0 to 20 and 40 to 60, so it belongs to neither.
    aside.m_vecRowLines = {Line({150, 5, 160, 50}), Line({150, 0, 160, 15}), Line({150, 100, 160, 150})};
    aside.MergeOverHeightLine();
    ASSERT_EQ(aside.m_vecRows.size(), 3u);
    EXPECT_EQ(aside.m_vecRows[0].m_vecLines.size(), 2u);
    EXPECT_TRUE(SameRect(aside.m_vecRows[0].m_rcRow, tagRECT{0, 0, 160, 20}));
    EXPECT_EQ(aside.m_vecRows[1].m_vecLines.size(), 1u);
    EXPECT_TRUE(SameRect(aside.m_vecRows[2].m_rcRow, tagRECT{150, 100, 160, 150}));
    // The list is emptied completely, including the line that was dropped.
    EXPECT_TRUE(aside.m_vecRowLines.empty());
}

TEST(LayoutRows, ClusteringByVerticalOverlap) {
    CAutoLayout lay;
    lay.m_nCharSize = 20;  // lines under 10 high stay out
    lay.m_vecTextLines = {Line({0, 10, 50, 30}), Line({60, 14, 100, 34}), Line({110, 16, 150, 36}),
                          Line({160, 10, 170, 19})};
    ASSERT_EQ(lay.Cluster2LineBase(), 1);
    // Overlaps 16 > 15 joins; then 18 with the row's last line; 3 apart.
    ASSERT_EQ(lay.m_vecRows.size(), 1u);
    // The third line overlaps the first by only 14 (16 to 30), which would not be enough; it gets
    // in because it is compared with the second line.
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines.size(), 3u);
    EXPECT_TRUE(SameRect(lay.m_vecRows[0].m_rcRow, tagRECT{0, 10, 150, 36}));
    EXPECT_EQ(lay.m_vecTextLines[0].m_nAttr, 0);
    EXPECT_EQ(lay.m_vecTextLines[3].m_nAttr, 4);
    // The low line joins the row it overlaps most of.
    lay.m_nWidth = 400;
    // Clustering has to come first, since a low line needs an existing row to join. This one spans
    // 10 to 19, wholly inside the row's 10 to 36.
    lay.MergeSmallBlocks();
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines.size(), 4u);
    EXPECT_EQ(lay.m_vecTextLines[3].m_nAttr, 0);

    CAutoLayout apart;
    apart.m_nCharSize = 20;
    apart.m_vecTextLines = {Line({0, 10, 50, 30}), Line({60, 15, 100, 35})};  // overlap 15
    // The limit is strict: an overlap of exactly 15, three quarters of the height 20, leaves two
    // rows.
    apart.Cluster2LineBase();
    EXPECT_EQ(apart.m_vecRows.size(), 2u);
}

TEST(LayoutRows, GetTextLineOnAPage) {
    std::vector<tagRECT> boxes = Row(8, 20, 40, 12, 20, 14);
    std::vector<tagRECT> second = Row(8, 20, 100, 12, 20, 14);
    boxes.insert(boxes.end(), second.begin(), second.end());
    CRawImage page = Page(300, 200, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.GetTextLine(page, Whole(page), 300), 0);
    // Two stacked lines of one width are linked up and down: one row, and
    // as they overlap horizontally the tidy-up joins them into one line.
    ASSERT_EQ(lay.m_vecRows.size(), 1u);
    ASSERT_EQ(lay.m_vecRows[0].m_vecLines.size(), 1u);
    EXPECT_EQ(lay.m_vecRows[0].m_vecLines[0].m_vecBlocks.size(), 16u);
    EXPECT_TRUE(SameRect(lay.m_vecRows[0].m_rcRow, tagRECT{20, 40, 20 + 7 * 26 + 12, 120}));
    for (const TextLineInfo& l : lay.m_vecRows[0].m_vecLines) EXPECT_EQ(l.m_nAttr, 4);

    CRawImage empty = Page(300, 200, {});
    // The same layout is used again, so the rows of the previous page must be cleared even when
    // the new page has no ink. An empty page still answers 0.
    ASSERT_EQ(lay.GetTextLine(empty, Whole(empty), 300), 0);
    EXPECT_TRUE(lay.m_vecRows.empty());
}

}  // namespace

namespace {

using libIPLayout::CBlock;

// Counts the set bits, which are black, with right and bottom exclusive. The leftmost pixel is the
// highest bit of its byte, so x = 10 is read from byte 1 with a shift of 5.
int CountBlack(const CRawImage& page, const tagRECT& rc) {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) n += (page.m_lpRows[y][x >> 3] >> (7 - (x & 7))) & 1;
    return n;
}

// Each refused case breaks one condition of the first. A dominant size of 41 asks for 5 x 41 =
// 205, more than the bar's width of 200; a hole 41 wide exceeds the largest size of 40; and holes
// of 6 x 6 only equal the smallest size, which is not enough.
TEST(LayoutReverse, DarkBlocksWithCharacterHoles) {
    const tagRECT bar{20, 20, 220, 90};  // 200 x 70: holes up to 22 high pass the character filter
    struct Case {
        const char* what;
        int option, dom, holeW, holeH, holes;
        int extraPixels;  // added to the block's pixel count
        bool reversed;
    } cases[] = {
        {"eight character holes", 1, 20, 12, 20, 8, 0, true},
        {"option off", 0, 20, 12, 20, 8, 0, false},
        {"not 5 x the dominant size", 1, 41, 12, 20, 8, 0, false},
        {"black on two thirds exactly", 1, 20, 12, 20, 8, -1, false},
        {"a hole beyond the largest size", 1, 20, 41, 20, 3, 0, false},
        {"holes no larger than the smallest size", 1, 20, 6, 6, 8, 0, false},
        {"holes of confidence 58", 1, 20, 20, 8, 6, 0, false},
    };
    for (const Case& c : cases) {
        CRawImage page = Page(300, 120, {bar});
        int white = 0;
        for (int k = 0; k < c.holes; ++k) {
            const int x = 30 + k * (c.holeW + 10);
            pxtest::FillBinary(page, x, 35, x + c.holeW, 35 + c.holeH, false);
            white += c.holeW * c.holeH;
        }
        CAutoLayout lay;
        lay.m_ppRows = page.m_lpRows;
        lay.m_nWidth = 300;
        lay.m_nHeight = 120;
        lay.m_nCharSize = c.dom;
        lay.m_nMinCharSize = 6;
        lay.m_nMaxCharSize = 40;
        lay.m_pSizePeaks = static_cast<int32_t*>(malloc(sizeof(int32_t)));
        lay.m_pSizePeaks[0] = 20;
        lay.m_nSizePeakCount = 1;
        lay.m_nReverseOption = c.option;
        CBlock b;
        b.m_rc = bar;
        b.m_nPixels = 200 * 70 - white + c.extraPixels;
        // A negative value replaces the count instead of being added: 14000 * 2 / 3 gives 9333.
        // The page itself still has the same holes as in the first case, so the refusal shows that
        // the black share is taken from the block's count and not from the image.
        if (c.extraPixels < 0) b.m_nPixels = 200 * 70 * 2 / 3;
        b.m_nClass = 1;
        b.m_nConf = 0;
        b.ResetLinks();
        lay.m_arrBlocks.Add(b);
        CBlock inside = b;
        inside.m_rc = tagRECT{25, 22, 28, 25};
        inside.m_nClass = 7;
        lay.m_arrBlocks.Add(inside);
        CBlock outside = inside;
        outside.m_rc = tagRECT{250, 22, 253, 25};
        lay.m_arrBlocks.Add(outside);

        ASSERT_EQ(lay.CheckReverse(), 1) << c.what;
        // The return value is 1 either way, so a refusal shows only in the three blocks and the
        // pixels being unchanged.
        if (!c.reversed) {
            EXPECT_EQ(lay.m_arrBlocks.m_nCount, 3) << c.what;
            EXPECT_EQ(CountBlack(page, bar), 200 * 70 - white) << c.what;
            continue;
        }
        // The bar and the mark inside it give way to the eight holes.
        ASSERT_EQ(lay.m_arrBlocks.m_nCount, 1 + c.holes) << c.what;
        // The holes come first, from left to right, and the mark outside the bar follows them at
        // index c.holes.
        for (int k = 0; k < c.holes; ++k) {
            const int x = 30 + k * (c.holeW + 10);
            EXPECT_TRUE(SameRect(lay.m_arrBlocks[k].m_rc, tagRECT{x, 35, x + c.holeW, 35 + c.holeH})) << k;
        }
        EXPECT_TRUE(SameRect(lay.m_arrBlocks[c.holes].m_rc, outside.m_rc));
        // Inversion turns the holes black and the rest of the bar white, so the black count is now
        // the former white one: 8 x 12 x 20 = 1920 pixels.
        EXPECT_EQ(CountBlack(page, bar), white);
    }
}

TEST(LayoutReverse, RowsInvertedBetweenTheirEnds) {
    // Row 1: black at 5..9 and 20; row 2 empty; row 3 one pixel at 12.
    CRawImage page = Page(40, 4, {{5, 1, 10, 2}, {20, 1, 21, 2}, {12, 3, 13, 4}});
    CAutoLayout lay;
    lay.m_ppRows = page.m_lpRows;
    lay.m_nWidth = 40;
    lay.m_nHeight = 4;
    // Each row is inverted from its first to its last black pixel. In row 1 that is 5 to 20, so
    // both ends turn white and the gap turns black; a single pixel is both ends at once and
    // disappears.
    lay.ReverseArea(tagRECT{0, 0, 40, 4});
    EXPECT_EQ(CountBlack(page, tagRECT{0, 1, 40, 2}), 10);  // 10..19
    EXPECT_EQ(CountBlack(page, tagRECT{10, 1, 20, 2}), 10);
    EXPECT_EQ(CountBlack(page, tagRECT{0, 2, 40, 3}), 0);
    EXPECT_EQ(CountBlack(page, tagRECT{0, 3, 40, 4}), 0);
}

}  // namespace

namespace {

// Distances below H count from its top at 50. The first vertical must start more than 10 and at
// most about 50 below it, so 61 passes while 60 and 101 fail, and a second must start more than 10
// below the first. H then reaches down to the bottom of the last one taken, 72 + 800 = 872. The
// case that is too wide keeps the 50 to 1 shape, so its width of 21 alone decides.
TEST(LayoutTable, VerticalRulesFoldedIntoTheHorizontal) {
    // Dominant size 10. H is 50 x 1; a vertical 16 x 800 whose ends lie 15
    // and 19 pixels from H's.
    const tagRECT h{100, 50, 150, 51};
    auto vert = [](int left, int top) { return tagRECT{left, top, left + 16, top + 800}; };
    struct Case {
        const char* what;
        std::vector<tagRECT> after;  // blocks after H, in order
        int bottom;                  // H's bottom afterwards (51: untouched)
        std::vector<int> removed;    // indices into after
    } cases[] = {
        {"two verticals", {vert(115, 61), vert(115, 72)}, 872, {0, 1}},
        {"one vertical", {vert(115, 61)}, 51, {}},
        {"first more than 5 x below", {vert(115, 101), vert(115, 112)}, 51, {}},
        {"second one size below the first", {vert(115, 61), vert(115, 71)}, 51, {}},
        {"the next beyond one size taken", {vert(115, 61), vert(115, 71), vert(115, 73)}, 873, {0, 2}},
        {"top one size below H", {vert(115, 60), vert(115, 72)}, 51, {}},
        {"right end 20 away", {vert(114, 61), vert(114, 72)}, 51, {}},
        {"too wide", {{115, 61, 136, 1111}, {115, 72, 136, 1122}}, 51, {}},
    };
    for (const Case& c : cases) {
        CAutoLayout lay;
        lay.m_nCharSize = 10;
        std::vector<tagRECT> all{h};
        all.insert(all.end(), c.after.begin(), c.after.end());
        for (const tagRECT& r : all) {
            libIPLayout::CBlock b{};
            b.m_rc = r;
            b.m_nClass = 2;
            b.ResetLinks();
            lay.m_arrBlocks.Add(b);
        }
        lay.Process3LineTable();
        EXPECT_EQ(lay.m_arrBlocks[0].m_rc.bottom, c.bottom) << c.what;
        EXPECT_EQ(lay.m_arrBlocks.m_nCount, static_cast<int>(all.size() - c.removed.size())) << c.what;
        // The survivors keep their order.
        int k = 1;
        for (size_t i = 0; i < c.after.size(); ++i) {
            bool gone = false;
            for (int r : c.removed) gone = gone || r == static_cast<int>(i);
            if (gone) continue;
            // H stays at index 0, so k starts at 1; this check stops the test before k can run
            // past the end of the array.
            ASSERT_LT(k, lay.m_arrBlocks.m_nCount) << c.what;
            EXPECT_TRUE(SameRect(lay.m_arrBlocks[k++].m_rc, c.after[i])) << c.what;
        }
    }
    // Verticals before H in the array are not its own.
    CAutoLayout lay;
    lay.m_nCharSize = 10;
    // These are the rectangles of the first case, which do merge when H comes first; only the
    // order differs.
    for (const tagRECT& r : {vert(115, 61), vert(115, 72), h}) {
        libIPLayout::CBlock b{};
        b.m_rc = r;
        b.m_nClass = 2;
        b.ResetLinks();
        lay.m_arrBlocks.Add(b);
    }
    lay.Process3LineTable();
    EXPECT_EQ(lay.m_arrBlocks.m_nCount, 3);
    EXPECT_EQ(lay.m_arrBlocks[2].m_rc.bottom, 51);
}

}  // namespace
