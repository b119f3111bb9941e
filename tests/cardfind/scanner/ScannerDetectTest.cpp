/*
 * Runs the scanner's card border detection on drawn pages and checks its result code, its two
 * flags and its four corners. A call first refuses bad scales and small pages, may subtract a
 * background frame loaded beforehand, and stops early when the text is tilted. Otherwise it
 * reports a quadrilateral or an upright rectangle. Background, card type and device settings live
 * in the CAutoCrop object and must be set before the detection. The recognition and kernel modules
 * keep state outside it, which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/scanner/ScannerPage.h"
#include "kernel/KernelTesting.h"

namespace {

// The outputs start at -7, a value no test expects from a detection, so a call that must leave
// them alone can be told from one that wrote them.
struct Corners {
    bool quad = false, typed = false;
    int v[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
};

// Sets card type and size to zero before the detection. Tests that need a type or size of their
// own must therefore call ProdDetectCardBorder directly.
int Detect(CAutoCrop& crop, CRawImage& page, Corners& c, bool scaled = false, float scale = 1.0f,
           bool rotated = false) {
    crop.SetProdCardType(0, 0, 0);
    return crop.ProdDetectCardBorder(page, c.quad, c.typed, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6],
                                     c.v[7], scaled, scale, rotated);
}

class ScannerDetect : public ::testing::Test {
protected:
    // Reset on both sides: a test neither inherits settings from an earlier one nor leaves its own
    // behind, whatever order they run in.
    void SetUp() override {
        IPRecogResetState();
        KernalResetState();
    }
    void TearDown() override {
        IPRecogResetState();
        KernalResetState();
    }
    // Draws the page on first use and shares it afterwards. Tests copy it before a detection,
    // which takes the page by non-const reference.
    static const CRawImage& Scanner() {
        static CRawImage page;
        if (!page.HasPixels()) scannertest::DrawScannerPage(page, 1.0);
        return page;
    }
};

TEST_F(ScannerDetect, PagesBelowTheMinimumSizeAreRefused) {
    // One pixel under 800 in width, under 600 in height, then both. Either shortfall alone is
    // enough for a refusal.
    const int sizes[][2] = {{799, 1000}, {2000, 599}, {799, 599}};
    for (const auto& s : sizes) {
        CRawImage page;
        pxtest::MakeGray(page, s[0], s[1], 128);
        CAutoCrop crop;
        Corners c;
        EXPECT_EQ(Detect(crop, page, c), 0) << s[0] << " x " << s[1];
        EXPECT_EQ(c.v[0], -7);
    }
    CRawImage empty;
    CAutoCrop crop;
    Corners c;
    EXPECT_EQ(Detect(crop, empty, c), 0);
}

TEST_F(ScannerDetect, CardFoundAsQuadrilateralWithCornersInScannerOrder) {
    CRawImage page(Scanner());
    CAutoCrop crop;
    Corners c;
    ASSERT_EQ(Detect(crop, page, c), 1);
    EXPECT_TRUE(c.quad);
    EXPECT_FALSE(c.typed);
    double x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
    scannertest::ScannerScene(1.0).Corners(x, y);
    // Left-top, left-bottom, right-top, right-bottom.
    const int order[4] = {0, 3, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c.v[2 * i], x[order[i]], 4.0) << "corner " << i;
        EXPECT_NEAR(c.v[2 * i + 1], y[order[i]], 4.0) << "corner " << i;
    }
    int direction = -1;
    float angle = 1.0f;
    crop.ProdGetDirectAngle(direction, angle);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(angle, 0.0f);
}

TEST_F(ScannerDetect, TiltedTextStopsTheDetectionWithItsAngle) {
    // Rows of blocks rising by 3 degrees.
    CRawImage page;
    scannertest::DrawBlockRows(page, 1600, 1200, 6, 14, 200, 300, 30, 40, 12, 60, 3.0 * M_PI / 180.0);
    CAutoCrop crop;
    Corners c;
    // Result 2 means stopped for tilt: the angle is kept for ProdGetDirectAngle, while flags and
    // corners stay untouched.
    EXPECT_EQ(Detect(crop, page, c), 2);
    int direction = 0;
    float angle = 0.0f;
    crop.ProdGetDirectAngle(direction, angle);
    // 3 degrees are 0.0524 radians. Only the size of the angle is checked, not its sign.
    EXPECT_NEAR(std::fabs(angle), 0.0524, 0.004);
    EXPECT_FALSE(c.quad);
    for (int v : c.v) EXPECT_EQ(v, -7);

    // A card that may lie at any angle skips the check and the angle.
    CAutoCrop turned;
    Corners t;
    const int r = Detect(turned, page, t, false, 1.0f, true);
    // The variable still holds the tilt from the first object, so 0 shows that this object has
    // none of its own.
    turned.ProdGetDirectAngle(direction, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_NE(r, 0);

    // Level rows pass the check.
    CRawImage level;
    scannertest::DrawBlockRows(level, 1600, 1200, 6, 14, 200, 300, 30, 40, 12, 60, 0.0);
    CAutoCrop flat;
    CRawImage gray, binary, scaled;
    // The tilt check works on the binary image, so the three working images must be made first.
    flat.ProdGet3Image(level, scaled, gray, binary, false, 1.0f);
    EXPECT_EQ(flat.ProdCheckTilt(binary), 1);
    EXPECT_NEAR(flat.m_fAngle, 0.0f, 0.005);
}

TEST_F(ScannerDetect, BackgroundOfAnotherDepthIsIgnored) {
    CRawImage page(Scanner());
    CAutoCrop plain;
    Corners a;
    const int ra = Detect(plain, page, a);

    CRawImage back;
    pxtest::MakeBinary(back, page.m_nWidth, page.m_nHeight);
    CAutoCrop withBack;
    // Loading a 1-bit frame succeeds; its depth only matters once the detection compares it with
    // the page.
    ASSERT_EQ(withBack.LoadImageDataBackGround(back.m_lpRows, back.m_nWidth, back.m_nHeight, 1), 0);
    Corners b;
    EXPECT_EQ(Detect(withBack, page, b), ra);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.v[i], a.v[i]);
}

TEST_F(ScannerDetect, BackgroundOfTheSameDepthIsSubtracted) {
    // The empty scanner is the page without the card: what remains is the
    // card alone, found as before.
    pxtest::CardScene s = scannertest::ScannerScene(1.0);
    CRawImage page(Scanner());
    CRawImage empty;
    // Ground, texture, seed and blur are those of the scene, so the two images cancel out away
    // from the card. Another seed would leave the difference full of texture.
    pxtest::DrawTexture(empty, s.width, s.height, s.ground, s.texture, s.seed);
    pxtest::GaussianBlur(empty, s.blur);
    CAutoCrop crop;
    ASSERT_EQ(crop.LoadImageDataBackGround(empty.m_lpRows, empty.m_nWidth, empty.m_nHeight, 8), 0);
    Corners c;
    EXPECT_EQ(Detect(crop, page, c), 1);
    double x[4], y[4];
    s.Corners(x, y);
    EXPECT_NEAR(c.v[0], x[0], 6.0);
    EXPECT_NEAR(c.v[1], y[0], 6.0);
}

TEST_F(ScannerDetect, BackgroundInputIsChecked) {
    CRawImage good;
    pxtest::MakeGray(good, 40, 30, 9);
    CAutoCrop crop;
    ASSERT_EQ(crop.LoadImageDataBackGround(good.m_lpRows, 40, 30, 8), 0);
    ASSERT_TRUE(crop.m_imgBackGround.HasPixels());
    // The last pixel of the last row shows that the whole frame was taken over.
    EXPECT_EQ(crop.m_imgBackGround.m_lpRows[29][39], 9);

    std::vector<unsigned char*> withHole(good.m_lpRows, good.m_lpRows + 30);
    // The hole lies in the middle, so checking only the first row pointer would not find it.
    withHole[7] = nullptr;
    struct Case {
        unsigned char** rows;
        int w, h, bits;
    } cases[] = {{nullptr, 40, 30, 8}, {good.m_lpRows, 0, 30, 8}, {good.m_lpRows, 40, -1, 8},
                 {good.m_lpRows, 40, 30, 16}, {good.m_lpRows, 40, 30, 32}, {withHole.data(), 40, 30, 8}};
    for (const Case& k : cases) {
        // A good frame is loaded again before each bad one. Otherwise the empty image expected
        // below could be left over from the previous case and would not show that a failed load
        // drops the old frame.
        ASSERT_EQ(crop.LoadImageDataBackGround(good.m_lpRows, 40, 30, 8), 0);
        EXPECT_EQ(crop.LoadImageDataBackGround(k.rows, k.w, k.h, k.bits), -1) << k.w << " " << k.h << " " << k.bits;
        EXPECT_FALSE(crop.m_imgBackGround.HasPixels());
    }
    // 1- and 24-bit frames are accepted.
    CRawImage colour;
    pxtest::MakeColor(colour, 10, 10, 1, 2, 3);
    EXPECT_EQ(crop.LoadImageDataBackGround(colour.m_lpRows, 10, 10, 24), 0);
    // Ten pixels of three bytes fill bytes 0 to 29, so this is the last channel of the last pixel.
    EXPECT_EQ(crop.m_imgBackGround.m_lpRows[9][29], 3);
    CRawImage bits;
    pxtest::MakeBinary(bits, 10, 10);
    EXPECT_EQ(crop.LoadImageDataBackGround(bits.m_lpRows, 10, 10, 1), 0);
}

TEST_F(ScannerDetect, UnusableScalesAreRefusedBeforeAnythingChanges) {
    // NaN needs care, since comparisons such as s <= 0 are false for it. Some values are finite
    // and positive but too large: 4.5 would turn this page into 4500 x 3150.
    const float bad[] = {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         1e30f, 50.0f, 4.5f};
    for (float s : bad) {
        CRawImage page;
        pxtest::MakeColor(page, 1000, 700, 200, 200, 200);
        CAutoCrop crop;
        crop.SetProdCardType(1, 600, 400);
        bool quad = true, typed = true;
        int v[8] = {};
        EXPECT_EQ(crop.ProdDetectCardBorder(page, quad, typed, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], true, s,
                                            false),
                  -301)
            << s;
        // A colour page would show an early conversion by its changed depth. Card size and stored
        // scale must also be as before, so that a refused call can be repeated with a valid scale.
        EXPECT_EQ(page.m_nBitCount, 24);
        EXPECT_EQ(crop.m_nProdCardWidth, 600);
        EXPECT_EQ(crop.m_nProdCardHeight, 400);
        EXPECT_EQ(crop.m_fProdScale, 1.0f);
    }
}

TEST_F(ScannerDetect, ScaleIsIgnoredWithoutScaling) {
    CRawImage page(Scanner());
    CAutoCrop a, b;
    Corners ca, cb;
    ASSERT_EQ(Detect(a, page, ca, false, 1.0f), 1);
    EXPECT_EQ(Detect(b, page, cb, false, 0.37f), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cb.v[i], ca.v[i]);
    // The stored scale stays at 1, so no later step can apply the 0.37 that was passed.
    EXPECT_EQ(b.m_fProdScale, 1.0f);
}

TEST_F(ScannerDetect, ScaledDetectionGivesPageCoordinatesAndScalesTheCardSizeOnce) {
    CRawImage page(Scanner());
    CRawImage empty;
    pxtest::MakeGray(empty, page.m_nWidth, page.m_nHeight, 0);
    CAutoCrop crop;
    // A zero frame leaves the difference equal to the page.
    ASSERT_EQ(crop.LoadImageDataBackGround(empty.m_lpRows, empty.m_nWidth, empty.m_nHeight, 8), 0);
    crop.SetProdCardType(0, 1000, 600);
    Corners c;
    const int r = crop.ProdDetectCardBorder(page, c.quad, c.typed, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5],
                                            c.v[6], c.v[7], true, 0.5f, false);
    // 1000 x 600 halved once. A second scaling on the background path would give 250 x 150.
    EXPECT_EQ(crop.m_nProdCardWidth, 500);
    EXPECT_EQ(crop.m_nProdCardHeight, 300);
    EXPECT_EQ(crop.m_fProdScale, 0.5f);
    ASSERT_EQ(r, 1);
    double x[4], y[4];
    scannertest::ScannerScene(1.0).Corners(x, y);
    // Corners found on the half-size image are returned in page pixels. One pixel there is two on
    // the page, hence a wider tolerance than in the unscaled test.
    EXPECT_NEAR(c.v[0], x[0], 8.0);
    EXPECT_NEAR(c.v[1], y[0], 8.0);
    EXPECT_NEAR(c.v[6], x[2], 8.0);
    EXPECT_NEAR(c.v[7], y[2], 8.0);
}

TEST_F(ScannerDetect, DeviceKindThreeNeverUsesTheQuadrilateral) {
    CRawImage page(Scanner());
    CAutoCrop crop;
    // Must come before Detect, which resets the card type but not the device attribute.
    crop.SetDeviceAttribute(3, 0, 0);
    Corners c;
    const int r = Detect(crop, page, c);
    EXPECT_FALSE(c.quad);
    ASSERT_TRUE(r == 1 || r == 2) << r;
    // A rectangle: x1 = x3, x2 = x4, y1 = y2, y3 = y4.
    EXPECT_EQ(c.v[0], c.v[4]);
    EXPECT_EQ(c.v[2], c.v[6]);
    EXPECT_EQ(c.v[1], c.v[3]);
    EXPECT_EQ(c.v[5], c.v[7]);
    // Still around the card.
    EXPECT_NEAR(c.v[0], 360, 30);
    EXPECT_NEAR(c.v[6], 1560, 30);
}

TEST_F(ScannerDetect, HouseholdRegisterTakesThePage) {
    CRawImage page(Scanner());
    CAutoCrop crop;
    crop.SetProdCardType(3, 1000, 700);
    Corners c;
    ASSERT_EQ(crop.ProdDetectCardBorder(page, c.quad, c.typed, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6],
                                        c.v[7], false, 1.0f, true),
              1);
    EXPECT_TRUE(c.typed);
    EXPECT_FALSE(c.quad);
    // Again in row order, since quad is false. The frame runs from 1, 1 to 1919, 1439 and ignores
    // the card, whose sides lie near x = 360 and 1560.
    const int expect[8] = {1, 1, 1919, 1, 1, 1439, 1919, 1439};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.v[i], expect[i]);
}

}  // namespace
