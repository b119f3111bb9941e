/*
 * Exercises the layout analyser CAutoLayout on tiny synthetic pages and on hand-built internal
 * state. The page tests draw filled rectangles as ink, run Analyze over a rectangle and read the
 * results from the object's own members: m_vecTextLines, m_arrBlocks and the size and skew fields.
 * The stage tests skip Analyze, so they must first fill the blocks, flags and size limits that a
 * stage reads, then call that stage directly. In the text lines, attribute 4 marks a row of
 * characters, 5 a column, and 6 what a lone block gets. Expected values are worked by hand, and
 * cases often sit in pairs just either side of a threshold.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "LayoutSupport.h"
#include "cardfind/AutoLayout.h"
#include "support/Paint.h"

using cardfindtest::Page;
using cardfindtest::Row;
using cardfindtest::SameRect;
using cardfindtest::Whole;
using libIPLayout::CAutoLayout;
using libIPLayout::CBlock;
using libIPLayout::TextLineInfo;

namespace {

// One resolution with the upper and lower size bounds that Analyze must derive from it.
struct DpiCase {
    int dpi, high, low;
};

// The bounds are 250 and 10 scaled by dpi / 300 and rounded down: 100 gives 83.3 and 3.3, so 83
// and 3, while 1000 gives 833 and 33. 99 and 1001 lie one step outside the accepted range and give
// the same bounds as 300.
TEST(LayoutResolution, OutOfRangeActsAs300AndBoundsRound) {
    const DpiCase cases[] = {{99, 250, 10}, {1001, 250, 10}, {300, 250, 10}, {100, 83, 3}, {1000, 833, 33}};
    CRawImage page = Page(64, 64, {});
    for (const DpiCase& c : cases) {
        CAutoLayout lay;
        EXPECT_EQ(lay.Analyze(page, Whole(page), c.dpi), 0);
        EXPECT_EQ(lay.m_nSizeHigh, c.high) << c.dpi;
        EXPECT_EQ(lay.m_nSizeLow, c.low) << c.dpi;
    }
}

TEST(LayoutResolution, BlankRectangleGivesNoLines) {
    // The only ink ends at (30, 30), well clear of the analysed rectangle that starts at (100,
    // 50).
    CRawImage page = Page(300, 200, {{10, 10, 30, 30}});
    CAutoLayout lay;
    // Leftover lines stand in for an earlier result; Analyze must drop them even when it finds
    // nothing to put in their place.
    lay.m_vecTextLines.resize(3);
    EXPECT_EQ(lay.Analyze(page, tagRECT{100, 50, 290, 190}, 300), 0);
    EXPECT_TRUE(lay.m_vecTextLines.empty());
}

// Reversed rectangles far outside the image (a fuzzed one took the width
// difference past the int range) analyse nothing.
TEST(LayoutResolution, ReversedRectanglesFarOutsideGiveNoLines) {
    CRawImage page = Page(300, 200, {{10, 10, 30, 30}});
    // The first two cases push right minus left below the int minimum. In the third the
    // differences still fit an int, for instance -2000000000 - 250, so it tests a far reversed
    // rectangle without the overflow.
    const tagRECT cases[] = {{1377394855, 0, INT32_MIN, 150}, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                             {250, 150, -2000000000, -2000000000}};
    for (const tagRECT& rc : cases) {
        CAutoLayout lay;
        lay.m_vecTextLines.resize(2);
        // Only the empty result is asserted here, not the return value.
        lay.Analyze(page, rc, 300);
        EXPECT_TRUE(lay.m_vecTextLines.empty());
    }
}

// SetLink must range-check before it narrows the index to 16 bits. Plain truncation would turn
// 65537 into 1, a plausible link to the wrong block; with the check, whatever does not fit,
// negatives included, is stored as -1.
TEST(LayoutBlock, LinkIndicesBeyond16BitsAreNoLink) {
    CBlock b;
    b.ResetLinks();
    const int cases[][2] = {{0, 0}, {32767, 32767}, {32768, -1}, {40000, -1}, {65537, -1}, {-5, -1}};
    for (const auto& c : cases) {
        b.SetLink(2, c[0]);
        EXPECT_EQ(b.m_link[2].nIndex, c[1]) << c[0];
    }
}

// Components of the rectangle as CalcConnectComponent1 leaves them.
std::vector<CBlock> Components(CRawImage& page, tagRECT rc) {
    // The stage is called without Analyze, so the row pointers have to be set by hand first. The
    // blocks are copied out because the array belongs to the local analyser.
    CAutoLayout lay;
    lay.m_ppRows = page.m_lpRows;
    EXPECT_EQ(lay.CalcConnectComponent1(rc, lay.m_arrBlocks), 1);
    return std::vector<CBlock>(lay.m_arrBlocks.m_pData, lay.m_arrBlocks.m_pData + lay.m_arrBlocks.m_nCount);
}

// The square alone has 10 x 10 = 100 pixels and its top at 20. A run of one or two pixels counts
// only if ink touches it in the row below, diagonals included: the pixel at x = 29 touches the
// square's corner at x = 30 and gives 101, the one at x = 28 does not and leaves 100.
TEST(LayoutComponents, ShortRunsJoinOnlyWhatLiesBelowThem) {
    struct Case {
        const char* name;
        tagRECT run;
        int top, pixels;
    } cases[] = {
        {"two pixels right above the square", {30, 19, 32, 20}, 19, 102},
        {"one pixel touching it diagonally", {29, 19, 30, 20}, 19, 101},
        {"two pixels with white below", {30, 18, 32, 19}, 20, 100},
        {"one pixel off the diagonal", {28, 19, 29, 20}, 20, 100},
    };
    for (const Case& c : cases) {
        CRawImage page = Page(100, 100, {{30, 20, 40, 30}, c.run});
        const std::vector<CBlock> blocks = Components(page, tagRECT{0, 0, 100, 100});
        // A run that is not joined must vanish rather than turn up as a second block.
        ASSERT_EQ(blocks.size(), 1u) << c.name;
        EXPECT_EQ(blocks[0].m_rc.top, c.top) << c.name;
        EXPECT_EQ(blocks[0].m_nPixels, c.pixels) << c.name;
        EXPECT_EQ(blocks[0].m_rc.bottom, 30) << c.name;
    }
}

// The cases bracket each limit: both sides at least 5, width below three times the height (29 x 10
// passes, 30 x 10 fails), height at most five times the width (5 x 25 passes, 5 x 26 fails), and
// no side above a third of the rectangle.
TEST(LayoutComponents, SizeFilterDropsThinFlatAndLargeShapes) {
    struct Case {
        int w, h;
        bool kept;
    } cases[] = {
        {4, 10, false}, {5, 10, true},   {30, 10, false}, {29, 10, true},  {5, 26, false},
        {5, 25, true},  {31, 15, false}, {30, 15, true},  {4, 4, false},
    };
    for (const Case& c : cases) {
        CRawImage page = Page(100, 100, {{5, 5, 5 + c.w, 5 + c.h}});
        // A rectangle 90 wide: a third is 30.
        const std::vector<CBlock> blocks = Components(page, tagRECT{0, 0, 90, 100});
        EXPECT_EQ(blocks.size(), c.kept ? 1u : 0u) << c.w << " x " << c.h;
    }
    // 150 x 150 is 22,500 pixels in area, yet 150 is below a third of 600 and the shape is square,
    // so the area limit alone can reject it.
    CRawImage big = Page(600, 600, {{10, 10, 160, 160}});
    EXPECT_TRUE(Components(big, tagRECT{0, 0, 600, 600}).empty()) << "area above 22,000";
}

// The arms start as two components on row 10, the square starts on row 12, and the arms meet only
// on row 30. The merge must keep the first arm's place and close the gap left by the second, so
// the square ends up at index 1. The pixel counts add up too: 100 + 100 for the arms and 100 for
// the base.
TEST(LayoutComponents, UShapesBecomeOneBlockWithTheLowerIndex) {
    // Two arms joined at the bottom, and a separate square started between
    // them in time.
    CRawImage page = Page(100, 100, {{10, 10, 15, 30}, {25, 10, 30, 30}, {10, 30, 30, 35}, {50, 12, 60, 22}});
    const std::vector<CBlock> blocks = Components(page, tagRECT{0, 0, 100, 100});
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(SameRect(blocks[0].m_rc, tagRECT{10, 10, 30, 35}));
    EXPECT_EQ(blocks[0].m_nPixels, 5 * 20 * 2 + 20 * 5);
    EXPECT_TRUE(SameRect(blocks[1].m_rc, tagRECT{50, 12, 60, 22}));
}

// Ten characters 14 x 20 in a row, and a blob three times their size.
std::vector<tagRECT> RowWithBlob(int blobAt) {
    // Gaps are 8 pixels throughout: 14 + 8 = 22 after a character and 60 + 8 = 68 after the blob.
    // The blob spans 40 to 100 around the characters' 60 to 80, so both share a centre line and
    // differ only in size. The blob's index in the result is blobAt.
    std::vector<tagRECT> boxes;
    int x = 20;
    for (int i = 0; i < 11; ++i) {
        if (i == blobAt) {
            boxes.push_back(tagRECT{x, 40, x + 60, 100});
            x += 68;
        } else {
            boxes.push_back(tagRECT{x, 60, x + 14, 80});
            x += 22;
        }
    }
    return boxes;
}

// With the blob at index 10, boxes[0] to boxes[9] are the characters, and the line must end at the
// right edge of boxes[9], not reach over the blob 8 pixels further on.
TEST(LayoutLines, OversizedBlobAtTheEndLeavesOneLineOfTen) {
    const std::vector<tagRECT> boxes = RowWithBlob(10);
    CRawImage page = Page(400, 200, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
    const auto lines = cardfindtest::LinesWithAttr(lay, 4);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_vecBlocks.size(), 10u);
    EXPECT_TRUE(SameRect(lines[0]->m_rcLine, tagRECT{20, 60, boxes[9].right, 80}));
    for (const tagRECT& b : lines[0]->m_vecBlocks) EXPECT_FALSE(SameRect(b, boxes[10]));
    // The blob is not lost: it must come back as a line of its own with attribute 6.
    bool blobAlone = false;
    for (const TextLineInfo& l : lay.m_vecTextLines)
        blobAlone |= l.m_nAttr == 6 && l.m_vecBlocks.size() == 1 && SameRect(l.m_rcLine, boxes[10]);
    EXPECT_TRUE(blobAlone);
}

// The title ends at x = 210 and the small row starts at 218, so the gap between them is 8 while
// the title's own gaps are 20. Distance alone would join the two; the size difference has to keep
// them apart.
TEST(LayoutLines, TitleSeedKeepsOnlyTheLargeCharacters) {
    // Three 50-pixel title characters, then six 20-pixel ones on the same
    // baseline; the first block seeds the line.
    std::vector<tagRECT> boxes = Row(3, 20, 30, 50, 50, 20);
    const std::vector<tagRECT> small = Row(6, 218, 60, 14, 20, 8);
    boxes.insert(boxes.end(), small.begin(), small.end());
    CRawImage page = Page(400, 200, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
    const auto lines = cardfindtest::LinesWithAttr(lay, 4);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0]->m_vecBlocks.size(), 3u);
    for (const tagRECT& b : lines[0]->m_vecBlocks) EXPECT_EQ(b.right - b.left, 50);
    ASSERT_EQ(lines[1]->m_vecBlocks.size(), 6u);
    for (const tagRECT& b : lines[1]->m_vecBlocks) EXPECT_EQ(b.right - b.left, 14);
}

// The same object analyses the page twice, so state left from the first run, such as blocks, flags
// or lines, would show up as a different second result. Order is compared as well as content, for
// lines and for the blocks inside them.
TEST(LayoutLines, JoiningOrderAndRepeatability) {
    std::vector<tagRECT> boxes = Row(8, 30, 30, 14, 20, 8);
    const std::vector<tagRECT> second = Row(6, 40, 120, 16, 22, 9);
    boxes.insert(boxes.end(), second.begin(), second.end());
    CRawImage page = Page(320, 200, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
    // A copy is needed because the second Analyze replaces the vector's contents.
    const std::vector<TextLineInfo> first = lay.m_vecTextLines;
    ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
    ASSERT_EQ(first.size(), lay.m_vecTextLines.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(SameRect(first[i].m_rcLine, lay.m_vecTextLines[i].m_rcLine));
        EXPECT_EQ(first[i].m_nAttr, lay.m_vecTextLines[i].m_nAttr);
        ASSERT_EQ(first[i].m_vecBlocks.size(), lay.m_vecTextLines[i].m_vecBlocks.size());
        for (size_t k = 0; k < first[i].m_vecBlocks.size(); ++k)
            EXPECT_TRUE(SameRect(first[i].m_vecBlocks[k], lay.m_vecTextLines[i].m_vecBlocks[k]));
    }
    const auto lines = cardfindtest::LinesWithAttr(lay, 4);
    ASSERT_EQ(lines.size(), 2u);
    // Gathered from the first block outwards through the links.
    EXPECT_TRUE(SameRect(lines[0]->m_vecBlocks[0], boxes[0]));
    EXPECT_TRUE(SameRect(lines[0]->m_vecBlocks[1], boxes[1]));
}

// Eight 20-pixel squares stand in a column with gaps of 6. With both directions allowed they form
// one line of attribute 5; with the second argument of SetLayoutAtttib false, each square is left
// as a single-block line of attribute 6.
TEST(LayoutLines, HorizontalOnlyGivesNoVerticalLines) {
    std::vector<tagRECT> boxes;
    for (int i = 0; i < 8; ++i) boxes.push_back(tagRECT{60, 20 + 26 * i, 80, 40 + 26 * i});
    CRawImage page = Page(200, 260, boxes);
    CAutoLayout both, across;
    across.SetLayoutAtttib(true, false);
    ASSERT_EQ(both.Analyze(page, Whole(page), 300), 0);
    ASSERT_EQ(across.Analyze(page, Whole(page), 300), 0);
    EXPECT_EQ(cardfindtest::LinesWithAttr(both, 5).size(), 1u);
    EXPECT_TRUE(cardfindtest::LinesWithAttr(across, 5).empty());
    EXPECT_EQ(cardfindtest::LinesWithAttr(across, 6).size(), 8u);
}

// The row has 100 blocks more than a line may hold. Demanding exactly 2000, not just at most 2000,
// also shows that the line is filled up to the limit instead of being dropped or split early.
TEST(LayoutLines, NoLineHoldsMoreThan2000Blocks) {
    const std::vector<tagRECT> boxes = Row(2100, 4, 4, 6, 8, 3);
    // Boxes come every 9 pixels, so the last one ends at 4 + 2099 * 9 + 6 = 18901. That keeps the
    // page within 16-bit coordinates, and the block limit is the only one in play.
    CRawImage page = Page(boxes.back().right + 8, 40, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.Analyze(page, tagRECT{0, 0, page.m_nWidth, page.m_nHeight}, 300), 0);
    size_t most = 0;
    for (const TextLineInfo& l : lay.m_vecTextLines) most = std::max(most, l.m_vecBlocks.size());
    EXPECT_EQ(most, 2000u);
}

// Rows hold 30 dots of 10 x 10. Five rows (150 dots) leave m_nContentKind at 0 and six rows (180
// dots) set it to 1.
TEST(LayoutContent, SixRowsOfDotsAreDottedContentFive) {
    for (int rows : {5, 6}) {
        std::vector<tagRECT> boxes;
        for (int r = 0; r < rows; ++r) {
            const std::vector<tagRECT> row = Row(30, 20, 20 + 40 * r, 10, 10, 10);
            boxes.insert(boxes.end(), row.begin(), row.end());
        }
        CRawImage page = Page(640, 280, boxes);
        CAutoLayout lay;
        ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
        EXPECT_EQ(lay.m_nContentKind, rows == 6 ? 1 : 0) << rows;
    }
}

TEST(LayoutSeparators, DashedRuleReaching51To1BecomesOneSeparator) {
    for (int last : {20, 21}) {
        // Characters of varied heights set the sizes (smallest 10, dominant
        // 20); the rule is ten dashes 5 wide, narrow strokes.
        const int heights[] = {18, 19, 20, 20, 20, 20, 21, 22, 23, 24};
        std::vector<tagRECT> boxes;
        for (int i = 0; i < 10; ++i) boxes.push_back(tagRECT{100 + 22 * i, 20, 114 + 22 * i, 20 + heights[i]});
        std::vector<tagRECT> dashes;
        // Nine dashes of 20 with gaps of 6 bring y to 40 + 9 * 26 = 274. A last dash of 20 makes
        // the rule 254 high, 50.8 times its width of 5; a last dash of 21 makes it 255, exactly 51
        // times. Either dash passes the component filter by itself, since 21 is below 5 * 5.
        int y = 40;
        for (int i = 0; i < 10; ++i) {
            const int h = i == 9 ? last : 20;
            dashes.push_back(tagRECT{30, y, 35, y + h});
            y += h + 6;
        }
        boxes.insert(boxes.end(), dashes.begin(), dashes.end());
        CRawImage page = Page(400, 340, boxes);
        CAutoLayout lay;
        ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
        // The separator must cover the dashes from the first top to the last bottom, so single
        // dashes of the same class are not counted.
        const tagRECT rule{30, 40, 35, dashes.back().bottom};
        int separators = 0;
        for (int i = 0; i < lay.m_arrBlocks.m_nCount; ++i)
            if (lay.m_arrBlocks[i].m_nClass == libIPLayout::BLOCK_SEPARATOR &&
                SameRect(lay.m_arrBlocks[i].m_rc, rule))
                ++separators;
        EXPECT_EQ(lay.m_nMinCharSize, 10);
        EXPECT_EQ(separators, last == 21 ? 1 : 0) << "rule " << rule.bottom - rule.top << " high";
    }
}

// The two sizes are set by hand because the result depends on them. 510 x 10 is 51 to 1 and gives
// 2, while 500 x 10 is 50 to 1 and stays a text line. 60 x 20 returns the code passed in, 4 or 5;
// 30 x 20 is too short for its thickness and 60 x 9 too thin for a smallest size of 10, so both
// give 6.
TEST(LayoutLines, LineAttributes) {
    CAutoLayout lay;
    lay.m_nMinCharSize = 10;
    lay.m_nCharSize = 20;
    struct Case {
        int a, b, code, attr;
    } cases[] = {
        {510, 10, 4, 2}, {500, 10, 4, 4}, {200, 4, 4, 7}, {30, 8, 5, 7}, {40, 8, 5, 6},
        {30, 20, 4, 6}, {60, 20, 4, 4}, {60, 20, 5, 5}, {60, 9, 4, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(lay.LineAttribute(c.a, c.b, c.code), c.attr) << c.a << " x " << c.b;
}

// The page has a single line, too few for an estimate. The preset 0.25 tells an angle left alone
// from one that is reset to 0.
TEST(LayoutSkew, KeptWhenTooFewLinesQualify) {
    CAutoLayout lay;
    lay.m_fSkewAngle = 0.25f;
    CRawImage page = Page(320, 200, Row(8, 30, 30, 14, 20, 8));
    ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
    EXPECT_FLOAT_EQ(lay.m_fSkewAngle, 0.25f);
}

// The median has to ignore the level row: the three sloping rows give about -0.0454 radians,
// whereas a mean over all four would be near -0.034 and fail the 1e-6 tolerance.
TEST(LayoutSkew, MedianOfThreeSlopingLines) {
    // Three rows falling 1 pixel per character, one row level.
    std::vector<tagRECT> boxes;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 10; ++i) {
            const int drop = r < 3 ? i : 0;
            boxes.push_back(tagRECT{20 + 22 * i, 30 + 60 * r + drop, 34 + 22 * i, 50 + 60 * r + drop});
        }
    CRawImage page = Page(300, 300, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
    // Centres (27, y) and (225, y + 9): falling to the right is negative.
    EXPECT_NEAR(lay.m_fSkewAngle, atan(-9.0 / 198.0), 1e-6);
}

// The second row starts at x = 33000, past the 16-bit maximum of 32767. It must be left out rather
// than wrap round to negative coordinates, and the row at x = 100 must still be found.
TEST(LayoutSafety, PagesBeyond16BitsAreAnalysedUpTo32767) {
    std::vector<tagRECT> boxes = Row(8, 100, 10, 14, 20, 8);
    const std::vector<tagRECT> far = Row(8, 33000, 10, 14, 20, 8);
    boxes.insert(boxes.end(), far.begin(), far.end());
    CRawImage page = Page(34000, 80, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.Analyze(page, Whole(page), 300), 0);
    const auto lines = cardfindtest::LinesWithAttr(lay, 4);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_rcLine.left, 100);
    for (const TextLineInfo& l : lay.m_vecTextLines) EXPECT_LT(l.m_rcLine.right, 32768);
}

// The cases are a rectangle larger than the page, a reversed one, one wholly outside and an empty
// one; all must return 0.
TEST(LayoutSafety, RectanglesOutsideOrReversedAreClamped) {
    CRawImage page = Page(200, 100, Row(6, 20, 30, 14, 20, 8));
    const tagRECT rects[] = {{-50, -50, 500, 500}, {150, 90, 10, 10}, {300, 300, 400, 400}, {0, 0, 0, 0}};
    for (const tagRECT& r : rects) {
        CAutoLayout lay;
        EXPECT_EQ(lay.Analyze(page, r, 300), 0);
    }
    // The oversized rectangle is run again to show that clamping keeps the page's content: the row
    // of six is still one line.
    CAutoLayout lay;
    ASSERT_EQ(lay.Analyze(page, rects[0], 300), 0);
    EXPECT_EQ(cardfindtest::LinesWithAttr(lay, 4).size(), 1u);
}


// Blocks of class 6 linked by hand; strengths hand-computed from the rule
// (mx + 2 gap + offset - mn) / ref, every offset 0 here.
struct Linked {
    // Directions are 0 left, 1 up, 2 right and 3 down, so the opposite of d is (d + 2) & 3. A `to`
    // of -1 means the entry sets no link itself; its links then come from the entries that point
    // at it.
    tagRECT rc;
    int dir, to, gap;  // one link each way between rc and block `to`
};

// Blocks go in first and links second, because a link may point at a block later in the list, as
// block 0 does to block 1. Each link is written at both ends with the same gap, the state
// CalculateNNCS is given to weigh.
void Weigh(CAutoLayout& lay, const std::vector<Linked>& blocks) {
    lay.m_nMinCharSize = 10;
    for (const Linked& l : blocks) {
        CBlock b{};
        b.m_rc = l.rc;
        b.m_nClass = libIPLayout::BLOCK_CHAR;
        b.ResetLinks();
        lay.m_arrBlocks.Add(b);
    }
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
        const Linked& l = blocks[static_cast<size_t>(i)];
        if (l.to < 0) continue;
        CBlock& a = lay.m_arrBlocks[i];
        CBlock& t = lay.m_arrBlocks[l.to];
        a.m_link[l.dir].nIndex = static_cast<int16_t>(l.to);
        a.m_link[l.dir].nGap = static_cast<int16_t>(l.gap);
        // The far end gets the opposite direction: right (2) becomes (2 + 2) & 3 = 0, left, and up
        // (1) becomes 3, down.
        t.m_link[(l.dir + 2) & 3].nIndex = static_cast<int16_t>(i);
        t.m_link[(l.dir + 2) & 3].nGap = static_cast<int16_t>(l.gap);
    }
    lay.CalculateNNCS();
}

// For 20 x 20 blocks the rule reduces to 2 * gap / 20, so the strength is gap / 10: gap 5 gives
// 0.5 and gap 11 gives 1.1. A lower value is a stronger link. The side link is compared with the
// best one as a ratio, here 1.1 / 0.5 = 2.2, which exceeds the limit of 2.
TEST(LayoutLinks, StrengthThresholdsCutWeakSideLinks) {
    struct Case {
        const char* name;
        int below, left;  // gap of the block below (and of a block on the left, 0 none)
        bool belowKept;
    } cases[] = {
        // Best right 0.5, opposite side unlinked: (lo, hi) = (2, 4).
        {"side 1.0, ratio 2.0", 10, 0, true},
        {"side 1.1, ratio 2.2", 11, 0, false},
        // Left 0.6 not above the side 0.7: (lo, hi) = (0, 3), ratio 1.4 cuts.
        {"opposite 0.6, side 0.7", 7, 6, false},
        // Left 0.8 above the side 0.7: (2, 4) keeps it.
        {"opposite 0.8, side 0.7", 7, 8, true},
    };
    for (const Case& c : cases) {
        // Block 0 is the one examined, with block 1 to its right at gap 5 and block 2 below it.
        // The optional block on the left comes last, so its index is 3.
        std::vector<Linked> blocks = {
            {{100, 100, 120, 120}, 2, 1, 5},
            {{125, 100, 145, 120}, 0, -1, 0},
            {{100, 120 + c.below, 120, 140 + c.below}, 1, 0, c.below},
        };
        if (c.left) blocks.push_back({{80 - c.left, 100, 100 - c.left, 120}, 2, 0, c.left});
        CAutoLayout lay;
        Weigh(lay, blocks);
        EXPECT_EQ(lay.m_arrBlocks[0].m_link[2].nIndex, 1) << c.name;
        EXPECT_EQ(lay.m_arrBlocks[0].m_link[3].nIndex, c.belowKept ? 2 : -1) << c.name;
        // A cut has to clear both ends, or block 2 would still point at a block that no longer
        // links back.
        EXPECT_EQ(lay.m_arrBlocks[2].m_link[1].nIndex, c.belowKept ? 0 : -1) << c.name;
        if (c.left) {
            EXPECT_EQ(lay.m_arrBlocks[0].m_link[0].nIndex, 3) << c.name;
        }
    }
    // 20 high next to 10 high: ref 15; gap 10 gives 30 / 15 = 2.0 (kept),
    // gap 11 gives 32 / 15 (above 2: every link of both cut).
    for (int gap : {10, 11}) {
        CAutoLayout lay;
        Weigh(lay, {{{100, 100, 120, 120}, 2, 1, gap}, {{120 + gap, 100, 130 + gap, 110}, 0, -1, 0}});
        EXPECT_EQ(lay.m_arrBlocks[0].m_link[2].nIndex, gap == 10 ? 1 : -1) << gap;
        EXPECT_EQ(lay.m_arrBlocks[1].m_link[0].nIndex, gap == 10 ? 0 : -1) << gap;
    }
}


// In these cases the largest size is twice the dominant one and the smallest is half of it,
// rounded down: 21 gives 42 and 10. The lone block of 60 does not show up among the peaks.
TEST(LayoutSizes, DominantSizeFromTheHistogramPeaks) {
    // Square blocks of the given sizes and counts; expectations worked by
    // hand from the slope codes and the peak scan.
    struct Case {
        const char* name;
        int sizeLow;
        std::vector<std::pair<int, int>> sizes;
        int dominant, min, max;
        std::vector<int> peaks;
    } cases[] = {
        // The scan (13 .. 19) is empty: D stays at the peak 20.
        {"empty scan", 10, {{20, 6}, {22, 5}}, 20, 10, 40, {20}},
        // Second count 5 at 22 within 4 above D = 20: D = 21.
        {"second count close above", 10, {{20, 6}, {22, 5}, {60, 1}}, 21, 10, 42, {20}},
        // D at the first peak 10, second count at 2D = 20: D = 20.
        {"second count at twice the first peak", 3, {{10, 6}, {20, 5}, {60, 1}}, 20, 10, 40, {10, 20}},
    };
    for (const Case& c : cases) {
        CAutoLayout lay;
        lay.m_nSizeLow = c.sizeLow;
        lay.m_nSizeHigh = 250;
        for (const auto& sc : c.sizes)
            for (int k = 0; k < sc.second; ++k) {
                // All blocks lie at the origin, since only their sizes matter to the histogram.
                CBlock b{};
                b.m_rc = tagRECT{0, 0, sc.first, sc.first};
                lay.m_arrBlocks.Add(b);
            }
        ASSERT_EQ(lay.PeakValue(), 1) << c.name;
        EXPECT_EQ(lay.m_nCharSize, c.dominant) << c.name;
        EXPECT_EQ(lay.m_nMinCharSize, c.min) << c.name;
        EXPECT_EQ(lay.m_nMaxCharSize, c.max) << c.name;
        EXPECT_EQ(std::vector<int>(lay.m_pSizePeaks, lay.m_pSizePeaks + lay.m_nSizePeakCount), c.peaks) << c.name;
    }
}


TEST(LayoutLines, ConflictsGoToTheHigherWeightedConfidence) {
    // Unlinked blocks of confidence 0: a line's confidence is its rectangle's
    // aspect, set here by hand.
    struct Line {
        std::vector<int> blocks;
        int w, h;
    };
    struct Case {
        const char* name;
        std::vector<Line> hor, ver;
        bool horKept;
    } cases[] = {
        {"5 across against 2.5 down", {{{0, 1, 2, 3, 4}, 100, 20}}, {{{2, 5}, 20, 50}}, true},
        {"equal confidences: the horizontal line goes", {{{0, 1, 2, 3, 4}, 80, 20}}, {{{2, 5}, 20, 80}}, false},
        // One horizontal line against two vertical ones: 2.0 x 3 beats 5.
        {"two vertical lines tripled", {{{0, 1, 2, 3, 4}, 100, 20}}, {{{1, 5}, 20, 40}, {{3, 6}, 20, 40}}, false},
        {"tripled 1.5 stays below 5", {{{0, 1, 2, 3, 4}, 100, 20}}, {{{1, 5}, 20, 30}, {{3, 6}, 20, 30}}, true},
    };
    for (const Case& c : cases) {
        CAutoLayout lay;
        lay.m_nMinCharSize = 1;
        for (int i = 0; i < 7; ++i) {
            CBlock b{};
            b.m_rc = tagRECT{30 * i, 0, 30 * i + 20, 20};
            b.m_nClass = libIPLayout::BLOCK_CHAR;
            b.ResetLinks();
            lay.m_arrBlocks.Add(b);
        }
        // One zeroed flag byte for each of the seven blocks, needed before AddCandLine is called
        // with them.
        lay.m_pInHorLine = static_cast<unsigned char*>(calloc(7, 1));
        lay.m_pInVerLine = static_cast<unsigned char*>(calloc(7, 1));
        for (int dir = 0; dir < 2; ++dir) {
            auto& lines = dir == 0 ? lay.m_arrHorCandLines : lay.m_arrVerCandLines;
            for (const Line& l : dir == 0 ? c.hor : c.ver) {
                libIPLayout::CSimpleArrayZM<int> list(100, 100);
                for (int b : l.blocks) list.Add(b);
                ASSERT_EQ(lay.AddCandLine(lines, list, dir == 0 ? lay.m_pInHorLine : lay.m_pInVerLine), 1);
                // The rectangle is overwritten after the line is added, so the aspect is the one
                // chosen in the case and not that of the blocks.
                lines[lines.m_nCount - 1].m_rc = tagRECT{0, 0, l.w, l.h};
            }
        }
        ASSERT_EQ(lay.DealConfusedLine(), 1);
        EXPECT_EQ(lay.m_arrHorCandLines.m_nCount, c.horKept ? 1 : 0) << c.name;
        EXPECT_EQ(lay.m_arrVerCandLines.m_nCount, c.horKept ? 0 : static_cast<int>(c.ver.size())) << c.name;
        // Removing a line must also release its blocks: block 1 is flagged as in a horizontal line
        // only while that line survives.
        EXPECT_EQ(lay.m_pInHorLine[1], c.horKept ? 1 : 0) << c.name;
    }
}

// Overlapping lines merged by the pass-skipping rounds and by the plain
// rounds give the same lines, blocks and order, on crowded random pages
// whose merges cascade over many passes.
TEST(LayoutOverlapMerge, SkippingUnchangedPairsMergesAsThePlainRounds) {
    // A fixed seed makes the pages the same on each run. The unsigned arithmetic wraps by
    // definition, and the shift by 8 drops the low bits, which repeat quickly in a generator of
    // this kind.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    // Each line gets one block of its own, numbered across the horizontal lines and then the
    // vertical ones. After merging, a line's index list therefore shows which lines went into it
    // and in what order.
    auto fill = [](CAutoLayout& lay, const std::vector<tagRECT>& hor, const std::vector<tagRECT>& ver) {
        const int blocks = static_cast<int>(hor.size() + ver.size());
        for (int i = 0; i < blocks; ++i) {
            CBlock b{};
            b.m_rc = tagRECT{0, 0, 1, 1};
            b.ResetLinks();
            lay.m_arrBlocks.Add(b);
        }
        lay.m_pInHorLine = static_cast<unsigned char*>(calloc(static_cast<size_t>(blocks), 1));
        lay.m_pInVerLine = static_cast<unsigned char*>(calloc(static_cast<size_t>(blocks), 1));
        int block = 0;
        for (int dir = 0; dir < 2; ++dir) {
            auto& lines = dir == 0 ? lay.m_arrHorCandLines : lay.m_arrVerCandLines;
            for (const tagRECT& r : dir == 0 ? hor : ver) {
                libIPLayout::CSimpleArrayZM<int> list(4, 4);
                list.Add(block++);
                ASSERT_EQ(lay.AddCandLine(lines, list, dir == 0 ? lay.m_pInHorLine : lay.m_pInVerLine), 1);
                lines[lines.m_nCount - 1].m_rc = r;
            }
        }
    };
    int cascades = 0;
    for (int page = 0; page < 12; ++page) {
        std::vector<tagRECT> hor, ver;
        const int n = 50 + next(400), spread = 40 + next(600);
        for (int i = 0; i < n; ++i) {
            // Staircases of short pieces (each overlapping the next by a
            // pixel or two) among random pieces.
            const int x = next(spread), y = (page % 3 == 0) ? i % 7 * 3 : next(spread / 4 + 1);
            // Braced initialisers are evaluated left to right, so the random draws fall in the
            // same order with any compiler.
            hor.push_back(tagRECT{x, y, x + 2 + next(30), y + 6 + next(8)});
            if (i % 4 == 0) {
                const int vx = next(spread), vy = next(spread / 4 + 1);
                ver.push_back(tagRECT{vx, vy, vx + 6 + next(8), vy + 2 + next(40)});
            }
        }
        // Merging changes the candidate lines in place, so each method needs its own object filled
        // from the same input.
        CAutoLayout fast, plain;
        fill(fast, hor, ver);
        fill(plain, hor, ver);
        fast.MergeOverlapped();
        plain.MergeOverlappedPlain();
        for (int dir = 0; dir < 2; ++dir) {
            const auto& a = dir == 0 ? fast.m_arrHorCandLines : fast.m_arrVerCandLines;
            const auto& b = dir == 0 ? plain.m_arrHorCandLines : plain.m_arrVerCandLines;
            // The counts must agree before the elements are compared, or the loop would index past
            // the shorter array.
            ASSERT_EQ(a.m_nCount, b.m_nCount) << page << " " << dir;
            for (int i = 0; i < a.m_nCount; ++i) {
                ASSERT_TRUE(SameRect(a[i].m_rc, b[i].m_rc)) << page << " " << dir << " " << i;
                ASSERT_EQ(a[i].m_nCount, b[i].m_nCount) << page << " " << dir << " " << i;
                for (int k = 0; k < a[i].m_nCount; ++k) ASSERT_EQ(a[i].m_pIndex[k], b[i].m_pIndex[k]);
            }
        }
        // Adds 1 when fewer than half of the horizontal lines are left. Without this count the
        // comparison could pass on pages where hardly anything merged.
        cascades += fast.m_arrHorCandLines.m_nCount < static_cast<int>(hor.size()) / 2;
    }
    // The pages did merge, most of them heavily.
    EXPECT_GE(cascades, 6);
}

}  // namespace
