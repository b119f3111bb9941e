// Orientation by the zone band: quarter and half turns and the kept half,
// for one image and for a set that follows a reference image.
#include <gtest/gtest.h>

#include <vector>

#include "postproc/mrz/MRZRotate.h"
#include "support/MeasuresDraw.h"

namespace {

using libPelvarodinex::CLocateInfo;
using libPelvarodinex::CMRZRotate;

// A white image with one black pixel.
CRawImage Marked(int width, int height, int x, int y) {
    CRawImage image;
    pxtest::MakeGray(image, width, height, 255);
    pxtest::Px(image, x, y) = 0;
    return image;
}

bool BlackAt(CRawImage& image, int x, int y) { return pxtest::Px(image, x, y) < 128; }

TEST(MrzRotate, WideImageWithoutBandIsTurnedUpsideDownAndHalved) {
    // A quarter turn anticlockwise takes (x, y) to (y, W - 1 - x), the half
    // turn then to (H - 1 - y, x); the lower half starts at W / 2.
    CRawImage image = Marked(300, 200, 250, 20);
    CLocateInfo info;
    CMRZRotate rotate;
    EXPECT_EQ(rotate.RotateMRZImage(image, info), 0);
    EXPECT_TRUE(rotate.m_bTurnedUpright);
    EXPECT_TRUE(rotate.m_bTurned180);
    EXPECT_EQ(rotate.m_rcBand.top, 150);
    EXPECT_EQ(rotate.m_rcBand.right, 200);
    EXPECT_EQ(rotate.m_rcBand.bottom, 300);
    ASSERT_EQ(image.m_nWidth, 200);
    ASSERT_EQ(image.m_nHeight, 150);
    EXPECT_TRUE(BlackAt(image, 179, 100));
    // The record's rectangle is the whole band: 200/30 .. 200*29/30 by
    // 300*7/8 .. 300*99/100.
    EXPECT_EQ(info.rcPosition.right, 193 - 6);
    EXPECT_EQ(info.rcPosition.bottom, 297 - 262);

    CRawImage tall = Marked(200, 300, 10, 10);
    EXPECT_EQ(rotate.RotateMRZImage(tall, info), 0);
    EXPECT_FALSE(rotate.m_bTurnedUpright);
}

TEST(MrzRotate, SetFollowsTheReference) {
    CLocateInfo info;
    CMRZRotate rotate;
    std::vector<CRawImage> none;
    EXPECT_EQ(rotate.RotateMRZImageEx(none, info, -1), 1);

    std::vector<CRawImage> images = {Marked(300, 200, 5, 5), Marked(280, 190, 250, 20)};
    EXPECT_EQ(rotate.RotateMRZImageEx(images, info, 2), 1);
    EXPECT_EQ(rotate.RotateMRZImageEx(images, info, -2), 0);
    EXPECT_EQ(images[1].m_nWidth, 280);

    EXPECT_EQ(rotate.RotateMRZImageEx(images, info, 0), 0);
    // The second image: turned as the first, cut to the first's band with
    // right and bottom clipped to its own 190 x 280.
    ASSERT_EQ(images[1].m_nWidth, 190);
    ASSERT_EQ(images[1].m_nHeight, 130);
    EXPECT_TRUE(BlackAt(images[1], 169, 100));
    EXPECT_EQ(images[0].m_nWidth, 200);
    EXPECT_EQ(images[0].m_nHeight, 150);

    std::vector<CRawImage> each = {Marked(300, 200, 5, 5), Marked(200, 300, 5, 5)};
    EXPECT_EQ(rotate.RotateMRZImageEx(each, info, -1), 0);
    EXPECT_EQ(each[0].m_nHeight, 150);
    EXPECT_EQ(each[1].m_nWidth, 200);
    EXPECT_EQ(each[1].m_nHeight, 150);
}

}  // namespace

#include "support/PassportPaint.h"

namespace {

// Rows of 20 to 50 characters up to 60 pixels, by components.
CLocateInfo ZoneRecord() {
    CLocateInfo L;
    L.nMinElementNum = 20;
    L.nMaxElementNum = 50;
    L.nMaxWidth = L.nMaxHeight = 60;
    L.vecLocateMethod.resize(1);
    L.vecLocateMethod[0].nLocateMethod = 1;
    return L;
}

// A portrait page whose two zone lines sit in the band: found, no half turn.
// Upside down, the band holds nothing: the image is turned back.
TEST(MrzRotate, ZoneRowsInTheBandKeepThePageUpright) {
    pxtest::MrzPage spec;
    spec.width = 1200;
    spec.height = 1600;
    spec.fontSize = 34;
    spec.x0 = 60;
    spec.firstTop = 1420;
    spec.lineStep = 70;
    spec.bitCount = 1;
    const CRawImage page = pxtest::DrawMrzPage(spec);
    CLocateInfo info = ZoneRecord();
    CMRZRotate rotate;
    CRawImage upright(page);
    rotate.RotateMRZImage(upright, info);
    EXPECT_FALSE(rotate.m_bTurnedUpright);
    EXPECT_FALSE(rotate.m_bTurned180);

    CRawImage down;
    CRawImage(page).Rotate(&down, 2, 0.0);
    CLocateInfo info2 = ZoneRecord();
    rotate.RotateMRZImage(down, info2);
    EXPECT_TRUE(rotate.m_bTurned180);
    ASSERT_EQ(down.m_nHeight, upright.m_nHeight);
    EXPECT_EQ(std::vector<unsigned char>(down.m_lpRows[700], down.m_lpRows[700] + down.m_nLineBytes),
              std::vector<unsigned char>(upright.m_lpRows[700], upright.m_lpRows[700] + upright.m_nLineBytes));
}

}  // namespace
