#include <gtest/gtest.h>

#include <vector>

#include "LayoutSupport.h"
#include "cardfind/AutoLayout.h"

using namespace cardfindtest;
using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

TEST(LayoutOptions, ComponentsWithoutTheCharacterFilter) {
    // A rule 200 x 3, a speck 3 x 3, a dot 4 x 4 and a character 12 x 20.
    CRawImage page = Page(300, 100, {{10, 10, 210, 13}, {20, 40, 23, 43}, {40, 40, 44, 44}, {60, 40, 72, 60}});
    CAutoLayout lay;
    lay.m_ppRows = page.m_lpRows;
    const tagRECT all{0, 0, 300, 100};
    lay.CalcConnectComponent(all, lay.m_arrBlocks);
    EXPECT_EQ(lay.m_arrBlocks.m_nCount, 3);  // area 9 goes
    lay.CalcConnectComponent1(all, lay.m_arrBlocks);
    EXPECT_EQ(lay.m_arrBlocks.m_nCount, 1);  // the character only
    // Erasing small blocks: under 13 wide and under 21 high.
    CRawImage chars = Page(300, 100, {{60, 40, 72, 60}, {100, 40, 113, 60}, {140, 40, 152, 61}});
    lay.m_ppRows = chars.m_lpRows;
    lay.EnableErasingSmallBlock(13, 21, true);
    lay.GetAllBlock3(all, false);
    ASSERT_EQ(lay.m_arrBlocks.m_nCount, 2);
    lay.EnableErasingSmallBlock(13, 21, false);
    lay.GetAllBlock3(all, false);
    EXPECT_EQ(lay.m_arrBlocks.m_nCount, 3);
}

TEST(LayoutOptions, SmallHelpers) {
    struct Case {
        tagRECT rc;
        bool dot;
    } cases[] = {{{0, 0, 15, 15}, true}, {{0, 0, 16, 10}, false}, {{0, 0, 5, 16}, false}, {{3, 3, 3, 3}, true}};
    for (const Case& c : cases) EXPECT_EQ(CAutoLayout::IsDot(c.rc), c.dot);
    std::vector<TextLineInfo> lines;
    EXPECT_FALSE(CAutoLayout::Cluster2Line(lines));
    EXPECT_EQ(CAutoLayout::MergeContainment(), 1);
    TextLineInfo tall, low;
    tall.m_rcLine = tagRECT{0, 10, 50, 20};  // 10 high: counted
    low.m_rcLine = tagRECT{0, 30, 50, 39};   // 9 high: not
    lines = {tall, low};
    EXPECT_TRUE(CAutoLayout::Cluster2Line(lines));
    CAutoLayout lay;
    lay.m_nHeight = 50;
    lay.CalcHoriProj(lines);
    ASSERT_EQ(lay.m_vecRowIndex.size(), 50u);
    EXPECT_EQ(lay.m_vecRowIndex[10], 0);     // 1 - 10 / 10
    EXPECT_EQ(lay.m_vecRowIndex[15], 1000);  // the middle row
    EXPECT_EQ(lay.m_vecRowIndex[12], 400);  // 1 - |30 - 24| / 10
    EXPECT_EQ(lay.m_vecRowIndex[20], 0);
    EXPECT_EQ(lay.m_vecRowIndex[34], 0);
}

}  // namespace

namespace {

TEST(LayoutOptions, SegmentCharsGivesEveryCharacterBox) {
    // Eight characters 12 x 20 and an "i": a dot over a stem, one column
    // range, merged into one box. (Characters closer than this would be
    // joined as the pieces of one broken character by the neighbour pass.)
    std::vector<tagRECT> boxes = Row(8, 20, 40, 12, 20, 14);
    boxes.push_back(tagRECT{20 + 8 * 26, 40, 20 + 8 * 26 + 4, 44});
    boxes.push_back(tagRECT{20 + 8 * 26, 47, 20 + 8 * 26 + 4, 60});
    CRawImage page = Page(300, 100, boxes);
    CAutoLayout lay;
    ASSERT_EQ(lay.SegmentChars(page, Whole(page), 300), 0);
    ASSERT_EQ(lay.m_vecTextLines.size(), 9u);
    bool sawI = false;
    for (const TextLineInfo& l : lay.m_vecTextLines) {
        EXPECT_EQ(l.m_nAttr, 6);
        ASSERT_EQ(l.m_vecBlocks.size(), 1u);
        sawI = sawI || SameRect(l.m_rcLine, tagRECT{228, 40, 232, 60});
    }
    EXPECT_TRUE(sawI);
    // The full analysis makes a text line of the same characters.
    CAutoLayout full;
    ASSERT_EQ(full.Analyze(page, Whole(page), 300), 0);
    EXPECT_FALSE(LinesWithAttr(full, 4).empty());
    // Not 1-bit: nothing.
    CRawImage gray = pxtest::GrayImage(50, 50, 255);
    EXPECT_EQ(lay.SegmentChars(gray, tagRECT{0, 0, 49, 49}, 300), 0);
    EXPECT_TRUE(lay.m_vecTextLines.empty());
}

}  // namespace
