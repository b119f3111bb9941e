// Business-card and HCP corners: the whole image or side lines around the
// text, the negative of light print, portrait and angle of the chosen box.
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

namespace {

using CornerPoints = cardfindtest::ScriptedKernelTest;

TEST_F(CornerPoints, SmallImagesRefusedWithZeroCorners) {
    for (const auto& size : {std::pair<int, int>{99, 500}, std::pair<int, int>{500, 99}}) {
        CRawImage image;
        pxtest::MakeGray(image, size.first, size.second, 200);
        int v[8] = {5, 5, 5, 5, 5, 5, 5, 5};
        bool portrait = true;
        float angle = 2.0f;
        CCloudGeneral bc;
        EXPECT_EQ(bc.BCProcess(image, 1010, portrait, angle, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -1);
        for (int x : v) EXPECT_EQ(x, 0);
        EXPECT_FALSE(portrait);
        EXPECT_EQ(angle, 0.0f);
        int u[8] = {5, 5, 5, 5, 5, 5, 5, 5};
        CCloudGeneral hcp;
        EXPECT_EQ(hcp.HCPProcess(image, 7, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7]), -1);
        for (int x : u) EXPECT_EQ(x, 0);
    }
}

// A card on a darker ground with no text; cut by the frame's bottom when
// cut is set.
void CardOnGround(CRawImage& image, bool cut) {
    pxtest::CardScene scene;
    scene.width = 640;
    scene.height = 640;
    scene.cx = 320;
    scene.cy = cut ? 480 : 320;
    scene.cardWidth = 420;
    scene.cardHeight = cut ? 520 : 300;
    scene.text = false;
    pxtest::DrawCardScene(image, scene);
}

TEST_F(CornerPoints, WeakTextWithLinesBothWaysFails) {
    CRawImage whole, cut;
    CardOnGround(whole, false);
    CardOnGround(cut, true);
    int v[8];
    CCloudGeneral a;
    EXPECT_EQ(a.HCPProcess(whole, 7, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -5);
    for (int x : v) EXPECT_EQ(x, 0);
    // One horizontal side only: the whole image, in the caller's pixels.
    CCloudGeneral b;
    EXPECT_EQ(b.HCPProcess(cut, 7, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 7);
    const int expected[8] = {0, 0, 639, 0, 0, 639, 639, 639};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], expected[i]) << i;
}

TEST_F(CornerPoints, LightPrintOnADarkCardUsesTheNegative) {
    pxtest::CardQuadScene scene;
    scene.card = 40;
    scene.ink = 230;
    scene.ground = 120;
    scene.rows = pxtest::StandardBlobRows();
    CCloudGeneral cloud;
    pxtest::DrawCardQuadScene(cloud.m_imgWork, scene);
    CRawImage gray, bin;
    cloud.GetGrayBinImgBC(gray, bin);
    CRawImage negative(cloud.m_imgWork);
    negative.Invert(nullptr, tagRECT{0, 0, 0, 0});
    ASSERT_EQ(gray.m_nWidth, negative.m_nWidth);
    EXPECT_EQ(pxtest::Px(gray, 400, 300), pxtest::Px(negative, 400, 300));
    EXPECT_EQ(bin.m_nBitCount, 1);
    // Dark print on a light card stays as it is.
    scene.card = 200;
    scene.ink = 30;
    CCloudGeneral light;
    pxtest::DrawCardQuadScene(light.m_imgWork, scene);
    light.GetGrayBinImgBC(gray, bin);
    EXPECT_EQ(pxtest::Px(gray, 400, 300), pxtest::Px(light.m_imgWork, 400, 300));
    // A 1-bit image gives nothing.
    CCloudGeneral one;
    pxtest::MakeBinary(one.m_imgWork, 200, 200);
    CRawImage g2, b2;
    one.GetGrayBinImgBC(g2, b2);
    EXPECT_TRUE(g2.IsEmpty());
    EXPECT_TRUE(b2.IsEmpty());
}

TEST_F(CornerPoints, PortraitAndAngleOfTheChosenBox) {
    CRawImage gray, bin;
    pxtest::MakeGray(gray, 400, 300, 255);
    gray.GrayToBinary(&bin, 6);
    auto quad = [](int l, int t, int r, int b) {
        FOUR_POINTS q{};
        q.points[0] = tagPOINT{l, t};
        q.points[1] = tagPOINT{r, t};
        q.points[2] = tagPOINT{l, b};
        q.points[3] = tagPOINT{r, b};
        return q;
    };
    const struct {
        FOUR_POINTS q;
        bool portrait;
    } cases[] = {
        {quad(100, 20, 200, 280), true},
        {quad(20, 100, 380, 200), false},
        {quad(100, 20, 400, 280), false},  // right = width: nothing measured
        {quad(100, 20, 200, 300), false},  // bottom = height
    };
    for (const auto& c : cases) {
        CCloudGeneral cloud;
        CRawImage g(gray), b(bin);
        bool portrait = !c.portrait;
        float angle = 1.5f;
        FOUR_POINTS q = c.q;
        cloud.PointGetBCAngleVV(g, b, q, portrait, angle);
        EXPECT_EQ(portrait, c.portrait) << c.q.points[1].x;
        EXPECT_EQ(angle, 0.0f);
    }
    // An empty image leaves both as they were.
    CCloudGeneral cloud;
    CRawImage empty;
    bool portrait = true;
    float angle = 1.5f;
    FOUR_POINTS q = cases[0].q;
    cloud.PointGetBCAngleVV(empty, bin, q, portrait, angle);
    EXPECT_TRUE(portrait);
    EXPECT_EQ(angle, 1.5f);
}

}  // namespace
