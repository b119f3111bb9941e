// The pipelines by document type: which pipeline a type reaches, the size
// checks, the card wrappers' resize rule and the big-angle road of the
// identity card.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

namespace {

using Pipelines = cardfindtest::ScriptedKernelTest;

TEST(CropResizeRule, FactorRoundedToFloatComparedInDouble) {
    const struct {
        int dstWidth, cropWidth;
        bool resized;
    } cases[] = {
        {500, 400, true},   // 1.25
        {500, 500, false},  // 1
        {600, 500, true},   // 1.2 rounds to a float just above 1.2
        {400, 500, false},  // 0.8 rounds to a float just above 0.8
        {300, 500, true},   // 0.6
        {700, 500, true},
    };
    for (const auto& c : cases) {
        float f = 0.0f;
        EXPECT_EQ(CCloudGeneral::NeedsResize(c.dstWidth, c.cropWidth, f), c.resized) << c.dstWidth << "/" << c.cropWidth;
        EXPECT_EQ(f, static_cast<float>(static_cast<double>(c.dstWidth) / c.cropWidth));
    }
}

TEST(CropResizeRule, CropsScaledInOrderAndEmptyOnesLeft) {
    std::vector<CRawImage> crops(4);
    pxtest::MakeGray(crops[0], 400, 250, 100);  // factor 1.25
    pxtest::MakeGray(crops[2], 500, 300, 100);  // the target width
    pxtest::MakeGray(crops[3], 1000, 600, 100); // factor 0.5
    CCloudGeneral::ResizeToTarget(crops, 500);
    ASSERT_EQ(crops.size(), 4u);
    EXPECT_EQ(crops[0].m_nWidth, 500);
    EXPECT_TRUE(crops[1].IsEmpty());
    EXPECT_EQ(crops[2].m_nWidth, 500);
    EXPECT_EQ(crops[2].m_nHeight, 300);
    EXPECT_EQ(crops[3].m_nWidth, 500);
    EXPECT_EQ(crops[3].m_nHeight, 300);
}

TEST_F(Pipelines, TypeChoosesThePipeline) {
    const struct {
        int size, type, expected;
        size_t crops;
    } cases[] = {
        {50, 0, -1, 0},   // card pipelines need 51
        {50, 4, -1, 0},
        {50, 5, -1, 0},
        {50, 6, -1, 0},
        {50, 14, 14, 1},  // the general pipeline takes 50
        {49, 14, -1, 0},
        {51, 0, -5, 0},   // no number line on a blank card
        {200, 2, 2, 1},   // single sides run the general pipeline
        {200, 3, 3, 1},
        {200, 99, 99, 1},
        {200, 2080, 2080, 1},
        {200, 2051, 2051, 1},
        {200, 13, -1, 0},
    };
    for (const auto& c : cases) {
        CRawImage image;
        pxtest::MakeGray(image, c.size, c.size, 220);
        CCloudGeneral cloud;
        std::vector<CRawImage> crops(3);
        EXPECT_EQ(cloud.ProcessAll(crops, &image, c.type, 540, 856), c.expected) << c.size << " type " << c.type;
        EXPECT_EQ(crops.size(), c.crops) << c.type;
    }
    // 1-bit images are refused by the general pipeline only.
    CRawImage bin;
    pxtest::MakeBinary(bin, 200, 200);
    CCloudGeneral cloud;
    std::vector<CRawImage> crops;
    EXPECT_EQ(cloud.ProcessAll(crops, &bin, 99, 540, 856), -1);
    EXPECT_EQ(cloud.ProcessAll(crops, &bin, 0, 540, 856), -5);
}

TEST_F(Pipelines, HeightThenWidth) {
    CRawImage image;
    pxtest::MakeGray(image, 300, 200, 220);
    CCloudGeneral cloud;
    std::vector<CRawImage> crops;
    ASSERT_EQ(cloud.ProcessAll(crops, &image, 99, 540, 856), 99);
    EXPECT_EQ(cloud.m_nDstHeight, 540);
    EXPECT_EQ(cloud.m_nDstWidth, 856);
}

TEST_F(Pipelines, BigAngleIdentityCardGivesUpWhenTheFallbackFindsNothing) {
    // A page of text turned by 24 degrees on white: no card edges for the
    // real-time finder.
    CRawImage page;
    pxtest::DrawRotatedBlockPage(page, 900, 480, 24 * 3.141592653589793 / 180.0, 8);
    CCloudGeneral cloud;
    std::vector<CRawImage> crops;
    EXPECT_EQ(cloud.ProcessAll(crops, &page, 0, 540, 856), -5);
    EXPECT_TRUE(cloud.m_bBigAngle);
    EXPECT_TRUE(crops.empty());
    EXPECT_TRUE(cloud.m_vecKeyLineRects.empty());
}

TEST_F(Pipelines, BigAngleIdentityCardGivesUpWithoutATextSearch) {
    // A 1-bit page of text: no card edges for the real-time finder. Once
    // the working image has turned gray, the text search is the one reader
    // of the whole working image: upright it reads the page's lines, past
    // 20 degrees it must not run.
    CCloudGeneral cloud;
    int searchReads = 0;
    kernel.recog = [&](const OCR_REGION& region, OCR_RESULT& r) {
        if (cloud.m_imgWork.m_nBitCount == 8 && region.nWidth == cloud.m_nWorkWidth) ++searchReads;
        cardfindtest::SetResult(r, '0', 100, 200);
        return 0;
    };
    for (const int degrees : {24, 0}) {
        searchReads = 0;
        CRawImage page;
        pxtest::DrawRotatedBlockPage(page, 900, 480, degrees * 3.141592653589793 / 180.0, 1);
        std::vector<CRawImage> crops;
        const int r = cloud.ProcessAll(crops, &page, 0, 540, 856);
        EXPECT_EQ(cloud.m_bBigAngle, degrees == 24);
        if (degrees == 24) {
            EXPECT_EQ(r, -5);
            EXPECT_TRUE(crops.empty());
            EXPECT_TRUE(cloud.m_vecKeyLineRects.empty());
            EXPECT_EQ(searchReads, 0);
        } else {
            EXPECT_GT(searchReads, 0);
        }
    }
}

}  // namespace

namespace {

// Two rows of blocks along the top and bottom edges: the text box covers
// nearly the whole picture. The title search reads its first candidate as
// the licences' first title character, everything else fails.
class LicenceWrappers : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        cardfindtest::ScriptedKernelTest::SetUp();
        kernel.recog = [this](const OCR_REGION&, OCR_RESULT& r) {
            if (kernel.paramSubs.empty() || kernel.paramSubs.back() != 18 || titleRead) return 1;
            titleRead = true;
            cardfindtest::SetResult(r, 0x4E2D, 100, 4000);
            return 0;
        };
        pxtest::MakeGray(page, 400, 300, 235);
        for (int row : {3, 300 - 3 - 16})
            for (int i = 0; i < 21; ++i) pxtest::FillGrayRect(page, 3 + 19 * i, row, 3 + 19 * i + 16, row + 16, 20);
    }
    bool titleRead = false;
    CRawImage page;
};

TEST_F(LicenceWrappers, OnlyTheVehicleLicenceKeepsItsCropWidth) {
    for (int type : {5, 6}) {
        titleRead = false;
        CCloudGeneral cloud;
        std::vector<CRawImage> crops;
        ASSERT_EQ(cloud.ProcessAll(crops, &page, type, 540, 856), type);
        ASSERT_EQ(crops.size(), 1u);
        // The whole source is the crop: 400 wide, factor 2.14.
        EXPECT_EQ(crops[0].m_nWidth, type == 5 ? 856 : 400) << type;
    }
}

}  // namespace
