// The camera helpers on the real image-processing entries: they hand over
// and keep what the entries give.
#include <vector>

#include <gtest/gtest.h>

#include "crop/IP.h"
#include "engine/Process.h"
#include "support/Paint.h"

namespace {

using libPelvarodinex::CProcess;
using libPelvarodinex::CRawImagePlus;

// A bright card on a dark desk, as padded 8-bit rows.
CRawImage Desk(int w, int h) {
    // For 320 by 240 the card spans x from 53 to 266 and y from 48 to 192, by integer division.
    CRawImage image = pxtest::GrayImage(w, h, 30);
    pxtest::FillGray(image, w / 6, h / 5, w * 5 / 6, h * 4 / 5, 215);
    return image;
}

// Runs the engine first and then the bare entries with the same input, so both must agree on the
// code, the region and the angle.
TEST(CameraRealEntries, SideLineConfirmationKeepsTheFacadeRegion) {
    CProcess engine;
    CRawImage frame = Desk(320, 240);
    engine.SetROI(20, 20, 300, 220);
    float a[4] = {0, 0, 0, 0};
    const int r = engine.ConfirmSideLine(frame.m_lpBits, 320, 240, 8, a[0], a[1], a[2], a[3]);
    int l = -1, t = -1, rr = -1, b = -1;
    // Has to be read before the direct IPConfirmSideLine call below, which runs a confirmation of
    // its own.
    IPGetConfirmRegion(l, t, rr, b);
    EXPECT_EQ(engine.m_rcCrop.left, l);
    EXPECT_EQ(engine.m_rcCrop.top, t);
    EXPECT_EQ(engine.m_rcCrop.right, rr);
    EXPECT_EQ(engine.m_rcCrop.bottom, b);
    EXPECT_FLOAT_EQ(engine.m_fTiltAngle, a[3]);

    float d[4] = {0, 0, 0, 0};
    // 280 and 200 are the width and height of the region set above; seven tenths give 196 and 140,
    // the limits the direct call needs to match the engine's.
    IPSetMinRegionInfo(280 * 7 / 10, 200 * 7 / 10, 1.5);
    EXPECT_EQ(IPConfirmSideLine(frame.m_lpBits, 320, 240, 8, d[0], d[1], d[2], d[3]), r);
}

TEST(CameraRealEntries, SharpnessIsTheFacadeGradientAboveEighty) {
    CProcess engine;
    CRawImage gray = pxtest::NoiseGray(200, 120, 5);
    engine.m_rcCrop = {20, 10, 180, 110};
    const int sharp = engine.CheckPicIsClear(gray.m_lpBits, 200, 120, 8);
    bool turned = false;
    // The part measured depends on this answer: a turned region uses the columns from 90 to 180,
    // otherwise those from 20 to 90. The engine must have picked the same part for the results to
    // agree.
    IPIsRotateConfirmRegion(&turned);
    if (turned)
        IPSetGradientRegion(90, 10, 180, 110);
    else
        IPSetGradientRegion(20, 10, 90, 110);
    EXPECT_EQ(sharp, IPGetRegionGradient(gray.m_lpBits, 200, 120, 8, 0) > 80 ? 1 : 0);
}

TEST(CameraRealEntries, AutoCropTakesTheFirstFacadeRegion) {
    CProcess engine;
    // The image is put into m_vecImages by hand, so the loaded flag has to be set by hand too.
    engine.m_bImageLoaded = true;
    CRawImagePlus plus;
    plus.nLightType = 1;
    plus.imgSource = Desk(600, 400);
    engine.m_vecImages.push_back(plus);
    EXPECT_EQ(engine.AutoCropImage(5), 1);

    // Painted afresh, because the engine's own image may have been cropped by now.
    CRawImage copy = Desk(600, 400);
    int count = 0;
    bool flag = false;
    IPAutoCropImage(copy.m_lpRows, 600, 400, 8, 3, count, flag);
    // Stays the whole picture when no region is found, so the comparison holds for a count of zero
    // as well.
    CRawImage expected = copy;
    if (count > 0) {
        tagRECT rect = {0, 0, 0, 0};
        int code = 0;
        float angle = 0;
        IPGetCropRegion(0, rect.left, rect.top, rect.right, rect.bottom, code, angle);
        expected.Crop(nullptr, rect);
    }
    EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[0].imgSource, expected));
}

TEST(CameraRealEntries, CardBorderGivesTheFacadeCornersAndDirection) {
    CProcess engine;
    CRawImage image = Desk(400, 300);
    bool p = false, s = false;
    int c[8] = {};
    int direction = -9;
    float angle = -9;
    const int r = engine.DetectCardBorderEx(image.m_lpRows, 400, 300, 8, p, s, c[0], c[1], c[2], c[3], c[4], c[5],
                                            c[6], c[7], false, 1.0f, direction, angle, false);
    int facadeDirection = -9;
    float facadeAngle = -9;
    // Fetched before the second detection below, so that it describes the engine's run.
    IPGetProdDirectAngle(facadeDirection, facadeAngle);
    EXPECT_EQ(direction, facadeDirection);
    EXPECT_FLOAT_EQ(angle, facadeAngle);
    // The padding flag must be true for result 2 and false for every other result.
    EXPECT_EQ(engine.m_bCardBorderPadding, r == 2);

    bool p2 = false, s2 = false;
    int d[8] = {};
    IPSetExpandCardType(0, 0, 0);
    EXPECT_EQ(IPDetectCardBorderEx(image.m_lpRows, 400, 300, 8, p2, s2, d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                                   d[7], false, 1.0f, false),
              r);
    EXPECT_EQ(std::vector<int>(c, c + 8), std::vector<int>(d, d + 8));
}

}  // namespace
