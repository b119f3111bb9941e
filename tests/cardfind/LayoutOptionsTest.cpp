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
