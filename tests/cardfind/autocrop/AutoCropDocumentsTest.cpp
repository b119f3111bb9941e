#include <gtest/gtest.h>

#include "AutoCropSupport.h"

using namespace autocroptest;

namespace {
// Paints n red seal pixels row by row from the top-left of the area.
void PaintRed(CRawImage& image, const tagRECT& area, int n) {
    for (int y = area.top; y < area.bottom && n > 0; ++y)
        for (int x = area.left; x < area.right && n > 0; ++x, --n) pxtest::FillColor(image, x, y, x + 1, y + 1, {40, 30, 200});
}
}  // namespace

TEST(AutoCropDocuments, TwoPageLicenceIsCutToOnePage) {
    CAutoCrop crop;
    crop.m_nTextSide = 0;
    CRawImage unused;
    // 1000 x 300 with text on the left: a left page 1.8 x 300 = 540 wide.
    tagRECT region = R(0, 0, 1000, 300);
    std::vector<tagRECT> boxes;
    crop.CalSingleRegion(unused, boxes, region, true);
    EXPECT_TRUE(Same(region, R(0, 0, 540, 300)));
    // Then the cut side snaps to the nearest text edge left of it.
    region = R(0, 0, 1000, 300);
    boxes = {R(20, 40, 480, 70), R(20, 100, 500, 130), R(600, 100, 900, 130)};
    crop.CalSingleRegion(unused, boxes, region, true);
    EXPECT_TRUE(Same(region, R(0, 0, 500, 300)));
    // Text on the right.
    crop.m_nTextSide = 2;
    region = R(0, 0, 1000, 300);
    crop.CalSingleRegion(unused, boxes, region, true);
    EXPECT_TRUE(Same(region, R(600, 0, 1000, 300)));
    // Neither two pages wide nor tall: unchanged.
    region = R(0, 0, 500, 300);
    crop.CalSingleRegion(unused, boxes, region, true);
    EXPECT_TRUE(Same(region, R(0, 0, 500, 300)));
}

TEST(AutoCropDocuments, SealCornerGivesTheLicenceKind) {
    // Horizontal licence 960 x 640: A = x 60..320, y 320..600; B = x 640..900,
    // y 40..320.
    const tagRECT n = R(0, 0, 960, 640);
    const tagRECT a = R(60, 320, 320, 600), b = R(640, 40, 900, 320);
    struct Case {
        int redA, redB, kind;
    } cases[] = {{1200, 900, 1}, {900, 1200, 3}, {500, 500, 0}, {500, 0, 1}, {0, 500, 3}, {0, 0, 0}, {260 * 280, 0, 0}};
    for (const Case& c : cases) {
        CRawImage image = pxtest::ColorImage(960, 640, {255, 255, 255});
        PaintRed(image, a, c.redA);
        PaintRed(image, b, c.redB);
        CAutoCrop crop;
        int countA = -1;
        crop.ExtractRedColor(image, a, countA);
        EXPECT_EQ(countA, c.redA);
        EXPECT_EQ(crop.CalDVLDirect(image, n, true), c.kind) << c.redA << " " << c.redB;
    }
    // Vertical: A upper left, B lower right.
    CRawImage image = pxtest::ColorImage(640, 960, {255, 255, 255});
    PaintRed(image, R(40, 60, 320, 320), 1500);
    CAutoCrop crop;
    EXPECT_EQ(crop.CalDVLDirect(image, R(0, 0, 640, 960), false), 2);
    // Pink is not seal red; gray images have no seal.
    CRawImage pink = pxtest::ColorImage(100, 100, {214, 215, 235});  // red only 20 above green
    int count = -1;
    crop.ExtractRedColor(pink, R(0, 0, 100, 100), count);
    EXPECT_EQ(count, 0);
    CRawImage gray = pxtest::GrayImage(100, 100, 0);
    crop.ExtractRedColor(gray, R(0, 0, 100, 100), count);
    EXPECT_EQ(count, 0);
}

TEST(AutoCropDocuments, LinesAlongTextAreRemoved) {
    CAutoCrop crop;
    crop.m_nImgWidth = 1000;
    crop.m_nImgHeight = 800;
    const tagRECT region = R(100, 100, 900, 700);
    std::vector<tagRECT> boxes = {R(400, 300, 600, 330)};
    std::vector<LIINE_INFO> hor = {Line(300, 335, 700, 335), Line(300, 500, 700, 500), Line(0, 110, 1000, 110)};
    std::vector<LIINE_INFO> ver = {Line(400, 100, 400, 700)};
    crop.RemoveInRegionLine(boxes, hor, ver, true, region);
    ASSERT_EQ(hor.size(), 2u);
    EXPECT_EQ(hor[0].y1, 500);
    EXPECT_EQ(hor[1].y1, 110);
    EXPECT_EQ(ver.size(), 1u);
}

TEST(AutoCropDocuments, LicenceWithoutLinesStillGivesOneRectangle) {
    CAutoCrop crop;
    crop.m_nImgWidth = 1200;
    crop.m_nImgHeight = 900;
    CRawImage binary = BlockPage(1200, 900, {});
    std::vector<tagRECT> boxes;
    std::vector<LIINE_INFO> hor, ver;
    // Text region of 435 x 300 (aspect 1.45): kept as it is.
    crop.AccurateCropVehicleLicense(binary, boxes, R(300, 300, 735, 600), hor, ver, true, 0, 0);
    ASSERT_EQ(crop.m_vecCardRect.size(), 1u);
    EXPECT_EQ(crop.m_vecCardKind[0], 0);
    const tagRECT& r = crop.m_vecCardRect[0];
    EXPECT_GT(r.right - r.left, 133);
    EXPECT_GT(r.bottom - r.top, 133);
    // A text region too small for a licence: the whole page.
    crop.m_vecCardRect.clear();
    crop.m_vecCardKind.clear();
    crop.m_vecCardAngle.clear();
    crop.AccurateCropVehicleLicense(binary, boxes, R(300, 300, 400, 360), hor, ver, true, 0, 0);
    ASSERT_EQ(crop.m_vecCardRect.size(), 1u);
    EXPECT_TRUE(Same(crop.m_vecCardRect[0], R(0, 0, 1200, 900)));
}

TEST(AutoCropDocuments, BusinessCardSnapsToItsFrameLines) {
    CAutoCrop crop;
    crop.m_nImgWidth = 1200;
    crop.m_nImgHeight = 900;
    std::vector<tagRECT> boxes;
    // Text region inside a card framed by four lines.
    std::vector<LIINE_INFO> hor = {Line(180, 190, 1020, 190), Line(180, 710, 1020, 710)};
    std::vector<LIINE_INFO> ver = {Line(180, 190, 180, 710), Line(1020, 190, 1020, 710)};
    CRawImage binary = BlockPage(1200, 900, {});
    crop.AccuratePhotoCropBSCard(binary, boxes, R(220, 230, 980, 670), hor, ver, true, true, 0, 0);
    ASSERT_EQ(crop.m_vecCardRect.size(), 1u);
    // mid(190, 200, 225), mid(710, 705, 675), mid(180, 190, 215), mid(1020, 1010, 985).
    EXPECT_TRUE(Same(crop.m_vecCardRect[0], R(190, 200, 1010, 705)));
}
