// The OpenCV-backed stand-ins of the corner models and the locator on a
// painted photo: a card in perspective on a textured table.
#include <gtest/gtest.h>

#include "ModelCropSupport.h"
#include "crop/FrameSupport.h"

namespace {

class RealStandIns : public modeltest::KernelFolder {
protected:
    void SetUp() override {
        KernelFolder::SetUp();
        scene = frametest::TiltedCard(1920, 1080);
        scene.colour = true;
        pxtest::DrawCardQuadScene(photo, scene);
        IPSetPixClear(0);
    }
    // Clockwise from left-top, as the plug-ins give them.
    double X(int i) const { return scene.x[kClockwise[i]]; }
    double Y(int i) const { return scene.y[kClockwise[i]]; }
    static constexpr int kClockwise[4] = {0, 1, 3, 2};
    pxtest::CardQuadScene scene;
    CRawImage photo;
};

TEST_F(RealStandIns, FourCornerModelCropsTheCardAfterFiveMissedPictures) {
    if (!PX_HAVE_TESSERACT) GTEST_SKIP() << "stand-ins not built";
    IPSetROI(0, 0, 200, 150);  // the guide away from the card
    for (int i = 0; i < 5; ++i) EXPECT_LE(Four(photo), 0) << i;
    EXPECT_EQ(Four(photo), 1);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 856);
    EXPECT_EQ(crops[0].m_nHeight, 540);
    // The plug-in's own corners, in pixels.
    void* h = dlopen("libvordeep.so", RTLD_NOW);
    ASSERT_TRUE(h);
    typedef int (*Recog)(int, int, unsigned char*, int, int, int, int*);
    int r[18];
    reinterpret_cast<Recog>(dlsym(h, "deep_recognize_fu"))(1, 3, photo.m_lpBits, 1920, 1080, photo.m_nLineBytes, r);
    ASSERT_EQ(r[0], 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r[2 + 2 * i], X(i), 4) << i;
        EXPECT_NEAR(r[3 + 2 * i], Y(i), 4) << i;
    }
    dlclose(h);
}

TEST_F(RealStandIns, EightCornerFrontAndLocatorCorners) {
    if (!PX_HAVE_TESSERACT) GTEST_SKIP() << "stand-ins not built";
    CImageProcess::m_nBeforeDLFalseNum = 5;
    EXPECT_EQ(Eight(photo), 1);
    std::vector<int> pos;
    ASSERT_EQ(IPGetCropPos(pos), 1);
    EXPECT_EQ(pos[0], 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pos[1 + 2 * i], X(i), 1920 / 128 + 2) << i;
        EXPECT_NEAR(pos[2 + 2 * i], Y(i), 1080 / 128 + 2) << i;
    }
    EXPECT_EQ(Locate(photo, 2), 1);
    int c[8];
    GetObjDetCropPos(c);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[2 * i], X(i), 4) << i;
        EXPECT_NEAR(c[2 * i + 1], Y(i), 4) << i;
    }
}

}  // namespace
