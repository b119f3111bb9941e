#include <gtest/gtest.h>

#include <algorithm>

#include "AutoCropSupport.h"

using namespace autocroptest;

namespace {
// Key line K followed by character boxes of the given heights (width 20).
std::vector<tagRECT> KeyLine(const tagRECT& k, const std::vector<int>& heights) {
    std::vector<tagRECT> v = {k};
    int x = k.left;
    for (int h : heights) {
        v.push_back(R(x, k.bottom - h, x + 20, k.bottom));
        x += 30;
    }
    return v;
}
void Push(CAutoCrop& crop, const tagRECT& r, int kind) {
    crop.m_vecCardRect.push_back(r);
    crop.m_vecCardKind.push_back(kind);
    crop.m_vecCardAngle.push_back(0.1f * kind);
}
}  // namespace

TEST(AutoCropIDCard, CardFromTheKeyLineUsesTheMeanForAnOutlyingHeight) {
    CAutoCrop crop;
    crop.m_nImgWidth = 2000;
    crop.m_nImgHeight = 2000;
    // Heights 40, 15, 15, 15, 15: mean 20, largest 40 (more than a quarter
    // above the mean): c = (20 + 20) x 540 / 57 = 378, d = 378 x 85 / 55 = 584.
    crop.m_vecKeyLineRects = KeyLine(R(600, 900, 1200, 940), {40, 15, 15, 15, 15});
    tagRECT rect = R(100, 100, 1500, 1000);
    int kind = -1;
    float angle = 1.0f;
    crop.ResizeRegionByID(true, rect, kind, angle);
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(Same(rect, R(600 - 30 * 584 / 85, 900 - 45 * 378 / 55, 600 - 30 * 584 / 85 + 584, 900 - 45 * 378 / 55 + 378)));
    EXPECT_EQ(rect.bottom - rect.top, 378);
    // The number in the upper part: turned by 180 degrees.
    crop.m_vecKeyLineRects = KeyLine(R(600, 150, 1200, 190), {40, 15, 15, 15, 15});
    rect = R(100, 100, 1500, 1000);
    crop.ResizeRegionByID(true, rect, kind, angle);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(rect.top, 150 - 6 * 378 / 55);
    EXPECT_EQ(rect.left, 600 - 10 * 584 / 85);
    // Without a key line nothing changes.
    crop.m_vecKeyLineRects.clear();
    rect = R(1, 2, 3, 4);
    crop.ResizeRegionByID(true, rect, kind, angle);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(Same(rect, R(1, 2, 3, 4)));
}

TEST(AutoCropIDCard, KeyLineAngleFromTheCharacterBottoms) {
    CAutoCrop crop;
    // Three characters of height 20, bottoms 100, 98, 96, centres 30 apart:
    // (2 / 30 + 2 / 30) / 3 boxes.
    crop.m_vecKeyLineRects = {R(0, 70, 100, 100), R(0, 80, 20, 100), R(30, 78, 50, 98), R(60, 76, 80, 96)};
    float angle = 0.0f;
    crop.CalIDAngle(true, 20, 20, angle);
    EXPECT_FLOAT_EQ(angle, (2.0f / 30 + 2.0f / 30) / 3);
    int maxH, maxW, meanW, meanH;
    crop.CalIDRegionElem(maxH, maxW, meanW, meanH);
    EXPECT_EQ(maxH, 20);
    EXPECT_EQ(maxW, 20);
    EXPECT_EQ(meanW, 20);
    EXPECT_EQ(meanH, 20);
}

TEST(AutoCropIDCard, PostProcessKeepsPlausibleCards) {
    const tagRECT small = R(0, 0, 400, 250);      // 100 000, aspect 1.6
    const tagRECT large = R(500, 0, 1200, 500);   // 350 000, aspect 1.4
    const tagRECT wide = R(0, 0, 380, 200);       // aspect 1.9
    {
        CAutoCrop crop;
        Push(crop, small, 1);
        Push(crop, large, 2);
        crop.PostProcessByRegion(false, false);
        ASSERT_EQ(crop.m_vecCardRect.size(), 1u);
        EXPECT_TRUE(Same(crop.m_vecCardRect[0], large));
        EXPECT_EQ(crop.m_vecCardKind[0], 2);
        EXPECT_FLOAT_EQ(crop.m_vecCardAngle[0], 0.2f);
    }
    {
        CAutoCrop crop;
        Push(crop, small, 1);
        Push(crop, large, 2);
        crop.PostProcessByRegion(true, false);
        ASSERT_EQ(crop.m_vecCardRect.size(), 1u);
        EXPECT_TRUE(Same(crop.m_vecCardRect[0], small));
    }
    for (bool sure : {false, true}) {
        CAutoCrop crop;
        Push(crop, wide, 1);
        crop.PostProcessByRegion(sure, false);
        EXPECT_EQ(crop.m_vecCardRect.size(), sure ? 1u : 0u);
        EXPECT_EQ(crop.m_vecCardKind.size(), crop.m_vecCardRect.size());
    }
    {
        // Two cards of similar size: kept, the second (from the key line)
        // moved first.
        CAutoCrop crop;
        Push(crop, R(0, 0, 400, 250), 0);
        Push(crop, R(500, 0, 900, 260), 1);
        crop.PostProcessByRegion(false, true);
        ASSERT_EQ(crop.m_vecCardRect.size(), 2u);
        EXPECT_EQ(crop.m_vecCardKind[0], 1);
        EXPECT_EQ(crop.m_vecCardRect[0].left, 500);
    }
    {
        // A sure rectangle without area is no second card (no division by 0).
        CAutoCrop crop;
        Push(crop, small, 0);
        Push(crop, R(500, 0, 500, 0), 1);
        crop.PostProcessByRegion(false, true);
        ASSERT_EQ(crop.m_vecCardRect.size(), 1u);
        EXPECT_EQ(crop.m_vecCardKind[0], 1);
    }
}

TEST(AutoCropIDCard, OneOrTwoCardsBySplitAndCounts) {
    CAutoCrop crop;
    crop.m_nImgWidth = 2000;
    crop.m_nImgHeight = 1000;
    crop.m_nTextLineWidth = 100;
    crop.m_nTextLineHeight = 20;
    // Side by side: 6 lines in each half of a region more than 3 times wide.
    std::vector<tagRECT> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back(R(100, 100 + 40 * i, 400, 120 + 40 * i));
    for (int i = 0; i < 6; ++i) boxes.push_back(R(1100, 100 + 40 * i, 1400, 120 + 40 * i));
    tagRECT region = R(100, 100, 1400, 420);
    bool split = true;
    EXPECT_FALSE(crop.IsSingleEx(boxes, region, true, split));
    EXPECT_FALSE(split);
    // Five on one side: one card.
    std::vector<tagRECT> fewer(boxes.begin() + 1, boxes.end());
    split = true;
    EXPECT_TRUE(crop.IsSingleEx(fewer, region, true, split));
    // Fewer than 10 boxes: one card.
    std::vector<tagRECT> nine(boxes.begin(), boxes.begin() + 9);
    EXPECT_TRUE(crop.IsSingleEx(nine, region, true, split));
    // One above the other (taller than 1.26 x wide), 4 lines each.
    std::vector<tagRECT> stacked;
    for (int i = 0; i < 5; ++i) stacked.push_back(R(100, 100 + 40 * i, 400, 120 + 40 * i));
    for (int i = 0; i < 5; ++i) stacked.push_back(R(100, 600 + 40 * i, 400, 620 + 40 * i));
    region = R(100, 100, 400, 780);
    split = false;
    EXPECT_FALSE(crop.IsSingleEx(stacked, region, true, split));
    EXPECT_TRUE(split);
}

TEST(AutoCropIDCard, CrossCornerAndHalfTest) {
    CAutoCrop crop;
    crop.m_nImgWidth = 2000;
    crop.m_nImgHeight = 2000;
    crop.m_bHorizontal = true;
    // Text in the upper-left and lower-right quarters only.
    std::vector<tagRECT> boxes = {R(100, 100, 400, 200), R(100, 250, 400, 350), R(1100, 1100, 1400, 1200),
                                  R(1100, 1250, 1400, 1350)};
    bool split = false;
    EXPECT_TRUE(crop.IsCrossCorner(boxes, R(0, 0, 1600, 1600), split));
    EXPECT_TRUE(split);
    // Upper-left and upper-right: not diagonal.
    std::vector<tagRECT> upper = {R(100, 100, 400, 200), R(1100, 100, 1400, 200)};
    EXPECT_FALSE(crop.IsCrossCorner(upper, R(0, 0, 1600, 1600), split));
    std::vector<tagRECT> one = {boxes[0]};
    EXPECT_FALSE(crop.IsCrossCorner(one, R(0, 0, 1600, 1600), split));

    // Text only in the upper half: the region shrinks to it.
    std::vector<tagRECT> top = {R(100, 100, 400, 140), R(100, 200, 400, 240), R(100, 300, 400, 340)};
    tagRECT region = R(0, 0, 1000, 1600);
    crop.m_nTextLineHeight = 30;
    EXPECT_FALSE(crop.IsRegionValid(top, region, true));
    EXPECT_TRUE(Same(region, R(100, 100, 400, 340)));
    std::vector<tagRECT> both = top;
    Append(both, {R(100, 1000, 400, 1040), R(100, 1100, 400, 1140)});
    region = R(0, 0, 1000, 1600);
    EXPECT_TRUE(crop.IsRegionValid(both, region, true));
}

TEST(AutoCropIDCard, TaiwanTitleRegion) {
    CAutoCrop crop;
    std::vector<libIPLayout::TextLineInfo> lines(3);
    lines[0].m_rcLine = R(300, 100, 700, 140);  // the widest: the title
    lines[1].m_rcLine = R(100, 400, 400, 430);  // a line 6 title heights below
    lines[2].m_rcLine = R(100, 200, 300, 230);
    tagRECT rect = R(0, 0, 2000, 2000);
    ASSERT_EQ(crop.FindRegion(lines, rect, 1), 1);
    // m = 500, w = 400, c = 40.
    EXPECT_TRUE(Same(rect, R(100, 70, 500 + static_cast<int>(1.6 * 400 + 10), 140 + 240)));
    // Nothing below 3.5 title heights: no region.
    lines[1].m_rcLine = R(100, 250, 400, 270);
    rect = R(0, 0, 2000, 2000);
    EXPECT_EQ(crop.FindRegion(lines, rect, 1), 0);
    EXPECT_EQ(crop.FindRegion(lines, rect, 0), 0);
    std::vector<libIPLayout::TextLineInfo> none;
    EXPECT_EQ(crop.FindRegion(none, rect, 1), 0);
    EXPECT_EQ(crop.FindTaiWanTextLine_x(lines, 0), 0);
}

TEST(AutoCropIDCard, BackFromTwoLabels) {
    CAutoCrop crop;
    crop.m_nImgWidth = 2000;
    crop.m_nImgHeight = 2000;
    // Two labels in the lower left of the back: the card lies upward and
    // to the right of them (side 1).
    const tagRECT a = R(200, 700, 300, 730), b = R(200, 780, 300, 810);
    tagRECT region = R(150, 350, 1000, 850);
    int side = 0;
    crop.CardBackResizeRegion(a, b, true, side, region);
    const int o = (810 - 700) * 54 / 10, r = o * 85 / 54;
    EXPECT_EQ(side, 1);
    EXPECT_EQ(region.bottom, 810 + 5 * o / 54);
    EXPECT_EQ(region.top, region.bottom - o);
    EXPECT_EQ(region.left, 0);  // 200 - 20 r / 85 clamped
    EXPECT_LT(200 - 20 * r / 85, 0);
    EXPECT_EQ(region.right, region.left + r);
}
