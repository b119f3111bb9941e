// Zone recognition on drawn pages: which lines make the band, the crop of
// every input image and the portrait beside the zone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "engine/mrz/MrzBlobLines.h"
#include "support/KernelDirWriter.h"

using namespace libPelvarodinex;
using pxtest::BlobPage;
using pxtest::BlobRow;

namespace {

// A 1600 x 1200 page (searched at quarter size) with blobs of 16 x 28
// every 28 pixels from x = 160: a 44-blob line is 1220 pixels wide.
CRawImage Page(const std::vector<BlobRow>& rows) { return BlobPage(1600, 1200, rows, 160, 16, 28, 28); }

// The page loaded as visible and infrared image.
void Load(CProcess& engine, const CRawImage& page) {
    for (int light : {1, 2}) {
        CRawImagePlus image;
        image.nLightType = light;
        image.imgSource = page;
        engine.m_vecImages.push_back(image);
    }
    engine.m_bImageLoaded = true;
}

// Every source image is the band; its rows are expected to span the rows
// of the two lines (top of the first to bottom of the second) plus the
// margin of 5 reduced pixels.
void ExpectBand(const CProcess& engine, int firstTop, int lastBottom) {
    for (const CRawImagePlus& image : engine.m_vecImages) {
        EXPECT_NEAR(image.imgSource.m_nHeight, lastBottom - firstTop + 40, 8);
        EXPECT_NEAR(image.imgSource.m_nWidth, 1220 + 40, 8);
    }
}

}  // namespace

TEST(MrzZoneSearch, BandLinesByRule) {
    const struct {
        const char* what;
        std::vector<BlobRow> rows;
        int firstTop, lastBottom;
    } cases[] = {
        {"two zone lines", {{20, 200}, {20, 300}, {20, 400}, {44, 900}, {44, 960}}, 900, 988},
        {"first line and the one below", {{44, 200}, {22, 300}, {22, 400}}, 200, 328},
        {"second line and the one below", {{22, 200}, {44, 300}, {22, 400}}, 300, 428},
        {"third line and the one above", {{25, 200}, {21, 300}, {44, 400}, {22, 500}}, 300, 428},
        {"third line, the one above too short", {{25, 200}, {20, 300}, {44, 400}, {22, 500}}, 400, 528},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProcess engine;
        Load(engine, Page(c.rows));
        // No 1020 template: the recognition's own answer.
        EXPECT_EQ(engine.RecogMRZ(0, 0, 0, 0, true), -101);
        ExpectBand(engine, c.firstTop, c.lastBottom);
    }
}

TEST(MrzZoneSearch, PortraitLeftOfAndAboveTheZone) {
    CProcess engine;
    Load(engine, Page({{44, 900}, {44, 960}}));
    ASSERT_EQ(engine.RecogMRZ(0, 0, 0, 0, true), -101);
    // Quarter-size box (40, 225) - (345, 247): left 40 - 305 / 37 = 32,
    // right 40 + 305 * 32 / 111 = 127, top 7 * 225 - 6 * 247 = 93,
    // bottom 225 - 22 * 10 / 9 = 201; four times that.
    EXPECT_NEAR(engine.m_imgHead.m_nWidth, (127 - 32) * 4, 12);
    EXPECT_NEAR(engine.m_imgHead.m_nHeight, (201 - 93) * 4, 12);
}

TEST(MrzZoneSearch, GivenRectangleIsBandAndPortrait) {
    CProcess engine;
    Load(engine, Page({}));
    EXPECT_EQ(engine.RecogMRZ(100, 200, 700, 500, false), -101);
    for (const CRawImagePlus& image : engine.m_vecImages) {
        EXPECT_EQ(image.imgSource.m_nWidth, 600);
        EXPECT_EQ(image.imgSource.m_nHeight, 300);
    }
    EXPECT_EQ(engine.m_imgHead.m_nWidth, 600);
    EXPECT_EQ(engine.m_imgHead.m_nHeight, 300);
}

TEST(MrzZoneSearch, OtherZoneKinds) {
    // Glyphs of 8 x 14 every 24 pixels drop out at quarter size and are
    // found at half size.
    const CRawImage small = BlobPage(1600, 1200, {{36, 600}, {36, 660}}, 160, 8, 14, 24);
    {
        CProcess engine;
        Load(engine, small);
        EXPECT_EQ(engine.RecogThreeLinesMRZ(), -101);
        EXPECT_NEAR(engine.m_vecImages[0].imgSource.m_nHeight, 674 - 600 + 20, 6);
    }
    {
        CProcess engine;
        Load(engine, Page({{20, 200}, {32, 800}, {32, 860}}));
        EXPECT_EQ(engine.RecogTwoLines36MRZ(), -101);
        EXPECT_NEAR(engine.m_vecImages[0].imgSource.m_nHeight, 888 - 800 + 40, 8);
    }
    {
        // Lines of 26 components are too few in both searches.
        CProcess engine;
        Load(engine, Page({{26, 700}, {26, 760}, {26, 820}}));
        EXPECT_EQ(engine.RecogThreeLinesMRZ(), -10);
        EXPECT_EQ(engine.m_vecImages[0].imgSource.m_nHeight, 1200);
    }
    {
        CProcess engine;
        Load(engine, Page({{25, 200}, {18, 700}, {30, 900}}));
        EXPECT_EQ(engine.RecogIDNumber(), -101);
        EXPECT_NEAR(engine.m_vecImages[0].imgSource.m_nHeight, 28 + 30, 8);
    }
}

TEST(MrzZoneSearch, NoZoneOrNoImage) {
    {
        CProcess engine;
        Load(engine, Page({{20, 200}, {20, 300}}));
        EXPECT_EQ(engine.RecogMRZ(0, 0, 0, 0, true), -10);
        EXPECT_EQ(engine.RecogMRZEx(), -10);
        EXPECT_EQ(engine.RecogTwoLines36MRZ(), -10);
        EXPECT_EQ(engine.RecogIDNumber(), -10);
        EXPECT_EQ(engine.m_vecImages[0].imgSource.m_nWidth, 1600);
    }
    CProcess engine;
    EXPECT_EQ(engine.RecogMRZ(0, 0, 0, 0, true), -1);
    EXPECT_EQ(engine.RecogMRZEx(), -1);
    EXPECT_EQ(engine.RecogThreeLinesMRZ(), -1);
    EXPECT_EQ(engine.RecogTwoLines36MRZ(), -1);
    EXPECT_EQ(engine.RecogIDNumber(), -2);
    engine.m_bImageLoaded = true;
    EXPECT_EQ(engine.RecogMRZ(0, 0, 0, 0, true), -1);
    EXPECT_EQ(engine.RecogIDNumber(), -1);
}

TEST(MrzZoneSearch, PassportPageThroughTheFixedTemplate) {
    pxtest::KernelDirWriter kernel(1, {1020});
    const std::wstring folder = pxtest::Wide(kernel.Write());
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, folder.c_str()), 0);
    pxtest::TempDir dir;
    CRawImage page = Page({{20, 200}, {20, 300}, {44, 900}, {44, 960}});
    ASSERT_EQ(page.Save(pxtest::Wide(dir.file("page.png")).c_str(), 2), 1);
    ASSERT_EQ(engine.LoadImageToMemory(pxtest::Wide(dir.file("page.png")).c_str(), 1), 0);
    EXPECT_EQ(engine.RecogMRZ(0, 0, 0, 0, true), 1020);
    // The portrait rectangle of the quarter-size box (40, 225) - (345, 247).
    EXPECT_NEAR(engine.m_imgHead.m_nWidth, (127 - 32) * 4, 12);
    EXPECT_NEAR(engine.m_imgHead.m_nHeight, (201 - 93) * 4, 12);
    EXPECT_EQ(engine.m_CurTemplate.nMainDocumentID, 1020);
}
