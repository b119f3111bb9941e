#include <gtest/gtest.h>

#include "AutoCropSupport.h"

using namespace autocroptest;

TEST(AutoCropDispatch, FreshObjectHoldsItsDefaults) {
    CAutoCrop crop;
    EXPECT_EQ(crop.m_nMinCardWidth, 300);
    EXPECT_EQ(crop.m_nMinCardHeight, 200);
    EXPECT_TRUE(crop.m_bHorizontal);
    EXPECT_TRUE(crop.m_bProdJudgeDirect);
    EXPECT_TRUE(crop.m_bProdConfirmed);
    EXPECT_EQ(crop.m_nDeviceKind, -1);
    EXPECT_EQ(crop.m_nDeviceMode, -1);
    EXPECT_FLOAT_EQ(crop.m_fProdScale, 1.0f);
}

TEST(AutoCropDispatch, TypesOutsideTheTablesGiveNothing) {
    CRawImage page = pxtest::GrayImage(600, 400, 255);
    CAutoCrop crop;
    crop.m_vecCardRect.push_back(R(1, 1, 2, 2));
    crop.m_vecCardKind.push_back(1);
    crop.m_vecCardAngle.push_back(0.f);
    struct Case {
        bool photo;
        int type;
    } cases[] = {{false, 7}, {false, -1}, {true, 6}, {true, -1}, {true, 9}};
    for (const Case& c : cases) {
        int result = c.photo ? crop.AutoPhotoCrop(page, c.type) : crop.AutoCrop(page, c.type);
        EXPECT_EQ(result, 0) << c.type;
        EXPECT_TRUE(crop.m_vecCardRect.empty() && crop.m_vecCardKind.empty() && crop.m_vecCardAngle.empty());
        EXPECT_EQ(crop.m_nCropType, c.type);
    }
}

TEST(AutoCropDispatch, IdPageWithoutCardGivesOneAndNoRectangle) {
    // A blank portrait page: the whole-page guess does not have a card's
    // proportions and is dropped in both passes.
    CRawImage page = pxtest::GrayImage(620, 877, 250);
    CAutoCrop crop;
    EXPECT_EQ(crop.AutoCrop(page, 0), 1);
    EXPECT_TRUE(crop.m_vecCardRect.empty());
    EXPECT_TRUE(ListsAgree(crop));
}

TEST(AutoCropDispatch, ResultListsHaveEqualLengthForEveryType) {
    // Text lines of blocks on a gray page, as colour, gray and 1-bit input.
    std::vector<tagRECT> blocks;
    for (int row = 0; row < 8; ++row) Append(blocks, Blocks(12, 100, 80 + row * 50, 18, 24, 8));
    CRawImage binary = BlockPage(700, 520, blocks);
    CRawImage gray, colour;
    binary.BinToGray(&gray);
    gray.GrayToTrueColor(&colour);
    for (CRawImage* image : {&colour, &gray, &binary}) {
        for (int type = -1; type <= 7; ++type) {
            for (bool photo : {false, true}) {
                CAutoCrop crop;
                int result = photo ? crop.AutoPhotoCrop(*image, type) : crop.AutoCrop(*image, type);
                EXPECT_TRUE(ListsAgree(crop)) << type << " " << photo;
                if (result == 0) {
                    EXPECT_TRUE(crop.m_vecCardRect.empty());
                }
                if (type >= 3 && type <= 6 && !(photo && type == 6)) {
                    EXPECT_EQ(crop.m_vecCardRect.size(), 1u) << type;
                }
            }
        }
    }
}

TEST(AutoCropDispatch, LicenceTypesShareOnePipeline) {
    std::vector<tagRECT> blocks;
    for (int row = 0; row < 6; ++row) Append(blocks, Blocks(10, 120, 100 + row * 45, 18, 24, 8));
    CRawImage page = BlockPage(640, 480, blocks);
    CAutoCrop driving, vehicle;
    driving.AutoCrop(page, 3);
    vehicle.AutoCrop(page, 4);
    ASSERT_EQ(driving.m_vecCardRect.size(), 1u);
    ASSERT_EQ(vehicle.m_vecCardRect.size(), 1u);
    EXPECT_TRUE(Same(driving.m_vecCardRect[0], vehicle.m_vecCardRect[0]));
    EXPECT_EQ(driving.m_vecCardKind[0], vehicle.m_vecCardKind[0]);
}

TEST(AutoCropLines, MergeJoinsLinesUpTo19Apart) {
    CAutoCrop crop;
    struct Case {
        int gap;
        size_t count;
    } cases[] = {{0, 1}, {10, 1}, {19, 1}, {20, 2}, {21, 2}, {40, 2}};
    for (const Case& c : cases) {
        std::vector<LIINE_INFO> hor = {Line(0, 100, 500, 100), Line(100, 100 + c.gap, 700, 100 + c.gap)};
        std::vector<LIINE_INFO> ver;
        crop.MergeLine(hor, ver);
        ASSERT_EQ(hor.size(), c.count) << c.gap;
        if (c.count == 1) {
            EXPECT_EQ(hor[0].x1, 0);
            EXPECT_EQ(hor[0].x2, 700);
            EXPECT_EQ(hor[0].y1, (200 + c.gap) / 2);
            EXPECT_EQ(hor[0].y1, hor[0].y2);
        }
    }
    // The vertical list swaps x and y; lines that do not overlap stay apart.
    std::vector<LIINE_INFO> hor;
    std::vector<LIINE_INFO> ver = {Line(50, 0, 50, 300), Line(60, 200, 60, 600), Line(65, 700, 65, 900)};
    crop.MergeLine(hor, ver);
    ASSERT_EQ(ver.size(), 2u);
    EXPECT_EQ(ver[0].y1, 0);
    EXPECT_EQ(ver[0].y2, 600);
    EXPECT_EQ(ver[0].x1, 55);
    EXPECT_EQ(ver[1].y1, 700);
}

TEST(AutoCropLines, ScanGoesOnPastALine20Away) {
    // The second line (20 away) does not merge, but the scan for it goes on
    // to the third, which merges into the first: the first then spans the
    CAutoCrop crop;
    std::vector<LIINE_INFO> hor = {Line(0, 100, 500, 100), Line(0, 120, 500, 120), Line(300, 110, 900, 110)};
    std::vector<LIINE_INFO> ver;
    crop.MergeLine(hor, ver);
    // third and the second counts as merged; in its own pass the third line
    // averages the first's height again: (100 + 110) / 2 = 105, then
    // (105 + 110) / 2 = 107.
    ASSERT_EQ(hor.size(), 1u);
    EXPECT_EQ(hor[0].x1, 0);
    EXPECT_EQ(hor[0].x2, 900);
    EXPECT_EQ(hor[0].y1, 107);
    // A line more than 20 away ends the scan: the third line is never reached.
    hor = {Line(0, 100, 500, 100), Line(0, 121, 500, 121), Line(300, 110, 900, 110)};
    crop.MergeLine(hor, ver);
    ASSERT_EQ(hor.size(), 2u);
    EXPECT_EQ(hor[0].x2, 500);
    EXPECT_EQ(hor[1].x2, 900);
    EXPECT_EQ(hor[1].y1, 115);
}

TEST(AutoCropLines, LengthIsTruncatedSquareRoot) {
    CAutoCrop crop;
    EXPECT_EQ(crop.GetLineLength(Line(0, 0, 3, 4)), 5);
    EXPECT_EQ(crop.GetLineLength(Line(0, 0, 1, 1)), 1);
    EXPECT_EQ(crop.GetLineLength(Line(10, 10, 10, 10)), 0);
    EXPECT_EQ(crop.GetLineLength(Line(0, 0, 100, 99)), 140);  // 140.71
}

TEST(AutoCropLines, DetectLineLeavesListsEmptyForNonGray) {
    CAutoCrop crop;
    CRawImage binary = BlockPage(100, 100, {});
    std::vector<LIINE_INFO> hor = {Line(0, 0, 1, 1)}, ver = {Line(0, 0, 1, 1)};
    crop.DetectLine(binary, hor, ver, 0.3);
    EXPECT_TRUE(hor.empty());
    EXPECT_TRUE(ver.empty());
}
