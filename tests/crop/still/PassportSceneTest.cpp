// Passport pages and an identity card painted in perspective on a table,
// through the passport pipeline, the passport corner finder and the
// identity-card fallback crop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "crop/CloudPTIDCard.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/IP.h"
#include "crop/still/CloudGeneral.h"
#include "support/FrontCardScene.h"
#include "support/MeasuresDraw.h"
#include "support/PassportPaint.h"

namespace {

using pxtest::BlobRow;
using pxtest::CardQuadScene;

constexpr double kTW = pxtest::kCardTemplateWidth, kTH = pxtest::kCardTemplateHeight;
using pxtest::PassportPage;
using pxtest::PassportScene;

// Each corner tenth of the crop holds a dark mark.
void ExpectMarksInCorners(const CRawImage& crop) {
    ASSERT_TRUE(crop.HasPixels());
    CRawImage gray(crop);
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, 0);
    const int w = gray.m_nWidth, h = gray.m_nHeight, tw = w / 10, th = h / 10;
    for (int cxq : {0, 1})
        for (int cyq : {0, 1}) {
            int dark = 0;
            for (int y = cyq ? h - th : 0; y < (cyq ? h : th); ++y)
                for (int x = cxq ? w - tw : 0; x < (cxq ? w : tw); ++x) dark += gray.m_lpRows[y][x] < 60;
            EXPECT_GT(dark, 30) << "corner " << cxq << cyq << " of " << w << " x " << h;
        }
}

TEST(PassportScene, TiltedPageThroughThePipelineEndsInTheBoxCrop) {
    CRawImage photo;
    pxtest::DrawCardQuadScene(photo, PassportScene(PassportPage{}));
    CCloudGeneral cg;
    std::vector<CRawImage> crops;
    ASSERT_EQ(cg.ProcessPassportEx(crops, &photo, 13, 569, 896), 13);
    ASSERT_EQ(crops.size(), 1u);
    // The box cut, not a warp to the target size; the wrapper warps its full
    // extent once more.
    EXPECT_FALSE(crops[0].m_nWidth == 896 && crops[0].m_nHeight == 569);
    CRawImage warped;
    CRawImage& c = crops[0];
    ASSERT_TRUE(c.PerspectiveTransform(&warped, 0, 0, c.m_nWidth - 1, 0, 0, c.m_nHeight - 1, c.m_nWidth - 1,
                                       c.m_nHeight - 1, 896, 569));
    ExpectMarksInCorners(warped);
}

TEST(PassportScene, UprightPageNearTheTopTakesTheFourLines) {
    PassportPage p;
    p.angle = 0;
    p.cy = 30 + p.ph / 2;
    CRawImage photo;
    pxtest::DrawCardQuadScene(photo, PassportScene(p));
    CCloudGeneral cg;
    std::vector<CRawImage> crops;
    ASSERT_EQ(cg.ProcessPassportEx(crops, &photo, 13, 569, 896), 13);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 896);
    EXPECT_EQ(crops[0].m_nHeight, 569);
    ExpectMarksInCorners(crops[0]);
}

TEST(PassportScene, CornerFinderWarpsTheTiltedPage) {
    CRawImage photo;
    pxtest::DrawCardQuadScene(photo, PassportScene(PassportPage{}));
    CConfirmIDCardCorners finder;
    ASSERT_EQ(finder.FindCornersCloudOrMBPassport(photo, 896, 569), 0);
    EXPECT_EQ(photo.m_nWidth, 896);
    EXPECT_EQ(photo.m_nHeight, 569);
    ExpectMarksInCorners(photo);
}

TEST(PassportScene, PageWithoutZoneFallsBackOnTheAutoCrop) {
    PassportPage p;
    p.zone = false;
    p.textBlobs = 20;
    CRawImage photo;
    pxtest::DrawCardQuadScene(photo, PassportScene(p));
    CCloudGeneral cg;
    std::vector<CRawImage> crops;
    CRawImage copy(photo);
    EXPECT_EQ(cg.ProcessPassportEx(crops, &copy, 13, 569, 896), -1);
    CConfirmIDCardCorners finder;
    EXPECT_EQ(finder.FindCornersCloudOrMBPassport(photo, 896, 569), 0);
    EXPECT_TRUE(photo.HasPixels());
}

TEST(PassportScene, ZoneWithoutTopEdgeFallsBackOnTheAutoCrop) {
    // The page runs off the image top: the zone is found, but no top edge
    // is there for the filter to keep.
    PassportPage p;
    p.angle = 0;
    p.cy = p.ph / 2 - 220;
    CRawImage photo;
    pxtest::DrawCardQuadScene(photo, PassportScene(p));
    CConfirmIDCardCorners finder;
    EXPECT_EQ(finder.FindCornersCloudOrMBPassport(photo, 896, 569), 0);
    // Past the zone (the text region measured its lines), but no corners:
    // the crop is the auto-crop's.
    EXPECT_GT(finder.m_nTextLineHeight, 0);
    EXPECT_TRUE(finder.m_vecCorners.empty());
    EXPECT_TRUE(photo.HasPixels());
    EXPECT_LT(photo.m_nHeight, 1200);
    // The same page inside the image takes the four lines.
    p.cy = 30 + p.ph / 2;
    pxtest::DrawCardQuadScene(photo, PassportScene(p));
    CConfirmIDCardCorners inside;
    EXPECT_EQ(inside.FindCornersCloudOrMBPassport(photo, 896, 569), 0);
    EXPECT_EQ(inside.m_vecCorners.size(), 4u);
}

// Through the export: the pipeline's box crop re-warped to the target size;
// without a zone the pipeline fails and the zone finder's fallback crops.
TEST(PassportScene, ExportCropsThePageWithAndWithoutZone) {
    for (const bool zone : {true, false}) {
        PassportPage p;
        p.zone = zone;
        if (!zone) p.textBlobs = 20;
        CRawImage photo;
        pxtest::DrawCardQuadScene(photo, PassportScene(p));
        const CRawImage before(photo);
        std::vector<CRawImage> crops;
        ASSERT_EQ(IPPTFindFourCorners(crops, &photo, 13, 896, 569), 1) << zone;
        ASSERT_EQ(crops.size(), 1u);
        if (zone) {
            EXPECT_EQ(crops[0].m_nWidth, 896);
            EXPECT_EQ(crops[0].m_nHeight, 569);
            ExpectMarksInCorners(crops[0]);
        }
        EXPECT_TRUE(crops[0].HasPixels());
        // The finders work on copies: the caller's image is as it was.
        EXPECT_EQ(photo.m_nWidth, before.m_nWidth);
        EXPECT_EQ(photo.m_nHeight, before.m_nHeight);
    }
}

TEST(IDCardScene, TurnedFrontCroppedAndAccepted) {
    pxtest::FrontRowReader::Install();
    CardQuadScene s;
    s.width = 1280, s.height = 900;
    const double a = 5 * M_PI / 180, c = cos(a), sn = sin(a), cw = 700, ch = 442;
    const double dx[4] = {-cw / 2, cw / 2, -cw / 2, cw / 2}, dy[4] = {-ch / 2, -ch / 2, ch / 2, ch / 2};
    for (int i = 0; i < 4; ++i) {
        s.x[i] = 640 + dx[i] * c + dy[i] * sn;
        s.y[i] = 450 - dx[i] * sn + dy[i] * c;
    }
    s.texture = 0;
    BlobRow number;
    // Two key characters at the left, then the eighteen digits.
    number.x = 20, number.y = 450, number.charWidth = 20, number.charHeight = 30, number.pitch = 30;
    number.codes = "11     111111111111111111";
    s.rows = pxtest::StandardBlobRows();
    s.rows.back() = number;
    for (double mx : {12.0, kTW - 12 - 22})
        for (double my : {12.0, kTH - 12 - 22}) {
            BlobRow m;
            m.x = mx, m.y = my, m.charWidth = 22, m.charHeight = 22, m.codes = "A";
            s.rows.push_back(m);
        }
    CRawImage photo;
    pxtest::DrawCardQuadScene(photo, s);
    // Asked for the back, the one rectangle without a back region is
    // searched as the front.
    CRawImage asBack(photo);
    CloudPTIDCard back;
    const bool backOk = back.Process(3, asBack, 540, 856);
    CloudPTIDCard card;
    const bool ok = card.Process(2, photo, 540, 856);
    IPRecogResetState();
    EXPECT_TRUE(backOk);
    EXPECT_EQ(back.m_nSide, 0);
    ASSERT_TRUE(ok);
    std::vector<CRawImage> crops;
    ASSERT_EQ(card.GetPTResult(crops), 1);
    EXPECT_EQ(crops[0].m_nWidth, 856);
    EXPECT_EQ(crops[0].m_nHeight, 540);
    ExpectMarksInCorners(crops[0]);
}

}  // namespace
