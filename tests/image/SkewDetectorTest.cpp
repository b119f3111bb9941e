#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "image/measures/SkewDetector.h"
#include "support/MeasuresDraw.h"

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

TEST(SkewDetectorTest, ScaleFollowsTheResolutionFlag) {
    CRawImage image;
    pxtest::MakeGray(image, 60, 60, 255);
    CSkewDetector clear(&image);
    EXPECT_EQ(clear.GetScale(), 6);
    image.m_bHasResolution = 1;
    image.m_nXDpi = 300;
    CSkewDetector fine(&image);
    EXPECT_EQ(fine.GetScale(), 4);
    image.m_nXDpi = 96;
    CSkewDetector coarse(&image);
    EXPECT_EQ(coarse.GetScale(), 1);
    CRawImage copy(image);  // copies do not carry the flag
    CSkewDetector copied(&copy);
    EXPECT_EQ(copied.GetScale(), 6);
}

TEST(SkewDetectorTest, OneBitRowsAreReducedWithinTheirBytes) {
    // 33 pixels wide: 8 bytes a row, all bits set (padding too). Reduced by
    // 6, the output is (64 + 7) / 6 = 11 wide; its last column covers bits
    // 60 to 65, of which 64 and 65 lie past the row and count as white. The
    // last row is read, so a read past the row would leave the buffer.
    CRawImage image;
    pxtest::MakeBinary(image, 33, 36);
    ASSERT_EQ(image.m_nLineBytes, 8);
    for (int y = 0; y < 36; ++y) std::memset(image.m_lpRows[y], 0xFF, 8);
    CSkewDetector detector(&image);
    double slope = 7.0;
    EXPECT_EQ(detector.Analyse(&slope), 1);
    EXPECT_EQ(slope, 0.0);
    ASSERT_EQ(detector.m_nScale, 6);
    ASSERT_EQ(detector.m_GrayImage.m_nWidth, 11);
    ASSERT_EQ(detector.m_GrayImage.m_nHeight, 6);
    // The smoothing leaves the last three rows and columns as reduced.
    for (int y = 3; y < 6; ++y) {
        EXPECT_EQ(pxtest::Px(detector.m_GrayImage, 9, y), 0);
        EXPECT_EQ(pxtest::Px(detector.m_GrayImage, 10, y), 255 - 24 * 255 / 36);
    }
    EXPECT_EQ(image.DetectSkew(), 0.0);

    // White areas of a 1-bit image are 255.
    CRawImage white;
    pxtest::MakeBinary(white, 100, 60);
    pxtest::FillBinaryRect(white, 0, 0, 12, 60);
    CSkewDetector w(&white);
    EXPECT_EQ(w.Analyse(&slope), 1);
    EXPECT_EQ(pxtest::Px(w.m_GrayImage, 15, 8), 255);
    EXPECT_EQ(pxtest::Px(w.m_GrayImage, 0, 8), 0);
}

TEST(SkewDetectorTest, GrayAndColourBlocksAreMeanedAndOtherImagesMeasureNothing) {
    CRawImage gray;
    pxtest::MakeGray(gray, 60, 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 60; ++x) pxtest::Px(gray, x, y) = static_cast<unsigned char>(x * 4 + y);
    CSkewDetector g(&gray);
    double slope = 1.0;
    ASSERT_EQ(g.Analyse(&slope), 1);
    ASSERT_EQ(g.m_GrayImage.m_nWidth, 10);
    ASSERT_EQ(g.m_GrayImage.m_nHeight, 8);
    int sum = 0;
    for (int y = 42; y < 48; ++y)
        for (int x = 54; x < 60; ++x) sum += pxtest::Px(gray, x, y);
    EXPECT_EQ(pxtest::Px(g.m_GrayImage, 9, 7), sum / 36);

    CRawImage color;
    pxtest::MakeColor(color, 60, 48, 10, 200, 90);
    CSkewDetector c(&color);
    ASSERT_EQ(c.Analyse(&slope), 1);
    const int value = static_cast<int>(static_cast<unsigned>(0.587 * 200 + 0.299 * 90 + 0.114 * 10) % 256);
    EXPECT_EQ(pxtest::Px(c.m_GrayImage, 9, 7), value);
    EXPECT_EQ(c.m_GrayImage.m_nXDpi, 300);

    CRawImage empty;
    CSkewDetector e(&empty);
    slope = 3.0;
    EXPECT_EQ(e.Analyse(&slope), 0);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(empty.DetectSkew(), 0.0);

    CRawImage packed;
    packed.InitYUY2(64, 32, 16);
    CSkewDetector p(&packed);
    slope = 3.0;
    EXPECT_EQ(p.Analyse(&slope), 1);
    EXPECT_EQ(slope, 0.0);
    EXPECT_TRUE(p.m_GrayImage.IsEmpty());

    CRawImage tiny;  // smaller than one block
    pxtest::MakeGray(tiny, 5, 5, 0);
    EXPECT_EQ(tiny.DetectSkew(), 0.0);
}

TEST(SkewDetectorTest, RotatedPagesGiveTheirSlope) {
    // DetectSkew answers in image rows: text rising by theta has slope
    // -tan(theta). The pages are made in code, so their resolution flag is
    // clear and they are reduced by 6.
    struct Case {
        int bitCount;
        int degrees;
    };
    std::vector<Case> cases;
    for (int degrees = -5; degrees <= 5; ++degrees) cases.push_back({1, degrees});
    for (int degrees : {-5, -2, 3, 5}) cases.push_back({8, degrees});
    for (const Case& c : cases) {
        CRawImage page;
        pxtest::DrawRotatedBlockPage(page, 1800, 1300, c.degrees * kPi / 180, c.bitCount);
        ASSERT_EQ(page.m_bHasResolution, 0);
        const double slope = page.DetectSkew();
        EXPECT_NEAR(std::atan(slope) * 180 / kPi, -c.degrees, 0.5) << c.bitCount << "-bit, " << c.degrees;
    }
}

TEST(SkewDetectorTest, DegenerateImagesMeasureNothing) {
    // Init(0, h) and Init(w, 0) leave a row table but no pixels; thin images
    // reduce to a gray image of a few lines or none, at every reduction factor.
    const struct {
        int w, h;
    } sizes[] = {{0, 5}, {5, 0}, {1, 1}, {1, 300}, {300, 1}, {7, 600}, {600, 7}};
    for (int bits : {1, 8, 24}) {
        for (const auto& s : sizes) {
            for (int dpi : {0, 300, 72}) {  // 0: flag clear
                CRawImage image;
                ASSERT_EQ(image.Init(s.w, s.h, bits, dpi ? dpi : 300), 1);
                image.m_bHasResolution = dpi ? 1 : 0;
                for (int y = 0; y < s.h; ++y)
                    for (int b = 0; b < image.m_nLineBytes; ++b)
                        image.m_lpRows[y][b] = static_cast<unsigned char>(b * 53 + y * 29);
                CSkewDetector detector(&image);
                double slope = 5.0;
                const bool pixels = s.w > 0 && s.h > 0;
                EXPECT_EQ(detector.Analyse(&slope), pixels ? 1 : 0) << bits << " " << s.w << "x" << s.h;
                if (!pixels) {
                    EXPECT_EQ(slope, 0.0);
                } else {
                    EXPECT_TRUE(std::isfinite(slope));  // a long thin pattern may show a slope
                }
            }
        }
    }
}
