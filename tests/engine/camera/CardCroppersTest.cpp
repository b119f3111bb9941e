/*
 * Checks how cards are cut out of images, at three levels. The static croppers take a source and
 * an output image, and their results are compared with sizes worked out by hand from painted
 * cards. The engine methods above them choose one cropper and overwrite the images in m_vecImages,
 * so the croppers' own output serves as the expected result. The passport reader crop instead
 * takes its corners from scripted border detection. The croppers return 1 on success, while the
 * passport reader crop returns 0.
 */
#include <string>
#include <vector>

#include "engine/camera/CameraFixture.h"

namespace {

using libPelvarodinex::CProcess;
using Croppers = pxtest::CameraEngineTest;

// A card of `card` gray on a background of `back`, right and bottom exclusive.
CRawImage Card(int w, int h, uint8_t back, tagRECT card, uint8_t value = 200) {
    CRawImage image = pxtest::GrayImage(w, h, back);
    pxtest::FillGray(image, card.left, card.top, card.right, card.bottom, value);
    return image;
}

struct Size {
    int w, h;
};

TEST(CardCroppers, LightBackgroundRightEdgeRunStartsAtTheLastColumn) {
    // All bright: the right edge is the run's first column W - 1; no dark row
    // keeps top 0 and bottom 94H/100; p = 94 takes the factor 14512.
    CRawImage source = pxtest::GrayImage(1000, 600, 200);
    CRawImage out;
    EXPECT_EQ(CProcess::SpecialCropImage(source, out), 1);
    // The height is 600 * 94 / 100 = 564. The product 564 * 14512 = 8184768 is divided last,
    // giving 818, so the left edge is 181 and the width 818. Dividing first would lose the
    // fraction of the factor.
    const int h = 564, right = 999, left = right - h * 14512 / 10000;
    EXPECT_EQ(out.m_nWidth, right - left);
    EXPECT_EQ(out.m_nHeight, h);
}

// The 80 is a strip of three columns that touches the card with one of them: (20 + 20 + 200) / 3.
// The next strip lies wholly on the card and rises by 120 instead of 60, so the edge found is 351,
// one column inside the card.
TEST(CardCroppers, StripStepsFindTheCard) {
    // The left scan keeps the largest step: 20 -> 80 at 348, then 80 -> 200
    // at 351. The right scan never leaves the card and keeps 90W/100.
    CRawImage source = Card(1000, 700, 20, {350, 100, 950, 600});
    CRawImage out;
    EXPECT_EQ(CProcess::SpecialCropImageEx(source, out), 1);
    // This is 549, less than the card's 600 columns, because the right edge falls back to 900
    // while the card reaches 950.
    EXPECT_EQ(out.m_nWidth, 900 - 351);
    // Bottom: the step 80 -> 200 at the strip from row 599 beats 20 -> 80.
    EXPECT_EQ(out.m_nHeight, 599 - 99);
}

TEST(CardCroppers, BinarySourcesAreMeasuredThroughTheirGrayTwin) {
    // A card of 255 on 0: its 1-bit form must crop to the same rectangle.
    CRawImage gray = Card(1000, 700, 0, {350, 100, 950, 600}, 255);
    CRawImage binary = gray;
    // The conversion works on the copy itself. It is asserted because the comparison below would
    // mean nothing if the copy were still gray.
    ASSERT_TRUE(binary.GrayToBinary(nullptr, 6));
    ASSERT_EQ(binary.m_nBitCount, 1);
    // The three croppers share one signature, so the same checks run through a function pointer.
    for (int (*crop)(const CRawImage&, CRawImage&) :
         {CProcess::SpecialCropImage, CProcess::SpecialCropImageEx, CProcess::SpecialCropImageEx3}) {
        CRawImage fromGray, fromBinary;
        EXPECT_EQ(crop(gray, fromGray), 1);
        EXPECT_EQ(crop(binary, fromBinary), 1);
        // The gray form serves only for measuring; the result is still cut from the 1-bit source.
        EXPECT_EQ(fromBinary.m_nBitCount, 1);
        EXPECT_EQ(fromBinary.m_nWidth, fromGray.m_nWidth);
        EXPECT_EQ(fromBinary.m_nHeight, fromGray.m_nHeight);
    }
}

TEST(CardCroppers, WideResultStaysUnturned) {
    CRawImage source = Card(1000, 700, 20, {300, 150, 950, 550});
    CRawImage out;
    EXPECT_EQ(CProcess::SpecialCropImageEx3(source, out), 1);
    EXPECT_EQ(out.m_nWidth, 950 - 300);
    // The result is 650 by 401: the bottom edge lands on row 551, one past the card's exclusive
    // end at 550.
    EXPECT_EQ(out.m_nHeight, 551 - 150);
}

TEST(CardCroppers, TallCardLosesItsTopFifth) {
    // Crop (100, 90, 700, 629): 600 x 539, then rows from (int)(539 - 431.2).
    CRawImage source = Card(800, 700, 20, {100, 90, 700, 630});
    // Marks the row where the output should begin. Of 539 rows four fifths are kept, 431.2, so the
    // first is (int)107.8 = 107, and rows 107 to 538 make 432. The mark differs from the card by
    // 20 only, far less than the step of 180 at the card's edge.
    pxtest::FillGray(source, 100, 90 + 107, 700, 90 + 108, 180);
    CRawImage out;
    EXPECT_EQ(CProcess::SpecialCropImageEx3(source, out), 1);
    EXPECT_EQ(out.m_nWidth, 600);
    EXPECT_EQ(out.m_nHeight, 432);
    EXPECT_EQ(pxtest::GrayAt(out, 10, 0), 180);
}

TEST(CardCroppers, TinyAndColourImagesAreCroppedWithoutReadingOutside) {
    // These images are about as small as the scan strips or smaller, so every edge search has to
    // stop at the image border.
    const Size sizes[] = {{1, 1}, {2, 3}, {4, 4}, {5, 2}, {3, 40}};
    for (const Size& s : sizes) {
        CRawImage gray = pxtest::NoiseGray(s.w, s.h, 3);
        CRawImage colour = pxtest::NoiseColor(s.w, s.h, 4);
        for (CRawImage* source : {&gray, &colour}) {
            CRawImage out;
            EXPECT_EQ(CProcess::SpecialCropImage(*source, out), 1);
            EXPECT_EQ(CProcess::SpecialCropImageEx(*source, out), 1);
            EXPECT_EQ(CProcess::SpecialCropImageEx3(*source, out), 1);
            // The bound is the longer side, not the width, so it also holds if the cropper turns
            // the result. It applies to the last cropper, because the output image is reused.
            EXPECT_LE(out.m_nWidth, std::max(s.w, s.h));
        }
    }
}

TEST_F(Croppers, AutomaticChoiceByTheLowerRightPart) {
    CRawImage light = pxtest::GrayImage(1300, 1000, 230);
    // Mostly dark below and right of (1102, 878).
    CRawImage dark = pxtest::GrayImage(1300, 1000, [](int x, int) { return static_cast<uint8_t>(x % 10 < 3 ? 230 : 20); });
    const struct {
        CRawImage* image;
        bool lightCropper;
    } cases[] = {{&light, true}, {&dark, false}};
    for (const auto& c : cases) {
        // The crop overwrites the images, so each case starts from a new list. Two equal images
        // show that the second is cropped like the first.
        engine.m_vecImages.clear();
        AddImage(*c.image);
        AddImage(*c.image, 2);
        // These two hide the sources of the same names outside the loop; c.image still points to
        // the sources.
        CRawImage light, dark;
        CProcess::SpecialCropImage(*c.image, light);
        CProcess::SpecialCropImageEx3(*c.image, dark);
        // If both croppers gave the same pixels, the comparison below could not tell which one was
        // chosen.
        ASSERT_FALSE(pxtest::SamePixels(light, dark));
        const CRawImage& expected = c.lightCropper ? light : dark;
        EXPECT_EQ(engine.SpecialAutoCropImage(), 1);
        for (const auto& plus : engine.m_vecImages) EXPECT_TRUE(pxtest::SamePixels(plus.imgSource, expected));
    }
}

// Kind 3 selects SpecialCropImageEx3 and the default argument SpecialCropImageEx. The unknown kind
// 7 returns 0 and leaves the image as it was.
TEST_F(Croppers, KindsOfTheFixedGeometryCrops) {
    CRawImage card = Card(400, 300, 20, {100, 50, 380, 250});
    AddImage(card);
    CRawImage ex, ex3;
    CProcess::SpecialCropImageEx(card, ex);
    CProcess::SpecialCropImageEx3(card, ex3);
    EXPECT_EQ(engine.SpecialAutoCropImageEx(7), 0);
    EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[0].imgSource, card));
    EXPECT_EQ(engine.SpecialAutoCropImageEx(3), 1);
    EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[0].imgSource, ex3));
    // The previous call replaced the image by its crop, so the card is put back before the default
    // kind is tried.
    engine.m_vecImages[0].imgSource = card;
    EXPECT_EQ(engine.SpecialAutoCropImageEx(), 1);
    EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[0].imgSource, ex));
    engine.m_bImageLoaded = false;
    EXPECT_EQ(engine.SpecialAutoCropImageEx(), 0);
    EXPECT_EQ(engine.SpecialAutoCropImage(), 0);
    EXPECT_EQ(engine.SpecialAutoCropImageEx(3), 0);
}

// Prepares a visible image of light type 1 and an infrared one of type 2, with a border detected
// in perspective. The tests replace single script entries to reach the other branches.
class PassportReader : public pxtest::CameraEngineTest {
protected:
    void SetUp() override {
        // This override replaces the base version, which marks the engine as started and its
        // images as loaded, so it has to be called here.
        CameraEngineTest::SetUp();
        CRawImage visible = pxtest::GrayImage(1000, 700, [](int x, int y) { return static_cast<uint8_t>((x + y) % 200); });
        visible.m_nXDpi = visible.m_nYDpi = 300;
        CRawImage infrared = pxtest::GrayImage(1000, 700, 90);
        // The resolutions differ, 300 and 200, so a test can see which image's value was carried
        // over to the other.
        infrared.m_nXDpi = infrared.m_nYDpi = 200;
        AddImage(visible, 1);
        AddImage(infrared, 2);
        ip.answers["IPDetectCardBorderEx"] = {1};
        // The first value is the perspective flag. From the third on come the corners as x and y
        // pairs: upper left, upper right, lower left, lower right.
        ip.outputs["IPDetectCardBorderEx"] = {{1, 0, 100, 100, 900, 100, 100, 600, 900, 600}};
        ip.outputs["IPGetProdDirectAngle"] = {{1, 0}};
    }
};

TEST_F(PassportReader, OneImageOrNoBorder) {
    std::vector<CRawImage> before = {engine.m_vecImages[0].imgSource, engine.m_vecImages[1].imgSource};
    // With no border the result is 2 and both images stay untouched; with a single image it is 1.
    ip.answers["IPDetectCardBorderEx"] = {0};
    EXPECT_EQ(engine.CroppingImagePassportReader(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[i].imgSource, before[i]));
    EXPECT_EQ(ip.Calls("IPDetectCardBorderEx"), std::vector<std::string>{"IPDetectCardBorderEx(1000,700,8,1,0.5,0)"});
    engine.m_vecImages.pop_back();
    EXPECT_EQ(engine.CroppingImagePassportReader(), 1);
}

// The corners 100 to 900 and 100 to 600 become 85 to 915 and 85 to 615. Directions 1 and 3
// exchange the sides. Direction 4 leaves the size at 1000 by 700, yet the resolution still becomes
// the infrared image's 200.
TEST_F(PassportReader, WarpSizesByDirection) {
    // Widened by 15: sides 830 across and 530 down.
    const struct {
        int direction;
        Size size;
    } cases[] = {{0, {830, 530}}, {1, {530, 830}}, {2, {830, 530}}, {3, {530, 830}}, {4, {1000, 700}}};
    const std::vector<libPelvarodinex::CRawImagePlus> loaded = engine.m_vecImages;
    for (const auto& c : cases) {
        // Each direction needs the uncropped images again, since the previous round replaced them.
        engine.m_vecImages = loaded;
        ip.outputs["IPGetProdDirectAngle"] = {{double(c.direction), 0}};
        EXPECT_EQ(engine.CroppingImagePassportReader(), 0);
        for (const auto& plus : engine.m_vecImages) {
            EXPECT_EQ(plus.imgSource.m_nWidth, c.size.w) << c.direction;
            EXPECT_EQ(plus.imgSource.m_nHeight, c.size.h) << c.direction;
            EXPECT_EQ(plus.imgSource.m_nXDpi, 200);
            EXPECT_EQ(plus.imgSource.m_nYDpi, 200);
        }
    }
}

TEST_F(PassportReader, WithoutPerspectiveTheWidenedRectangleIsCropped) {
    // A first value of 0 selects a straight crop instead of a warp. The crop comes first and the
    // turn by direction 2 after it, as in the expected image below.
    ip.outputs["IPDetectCardBorderEx"] = {{0, 0, 100, 100, 900, 100, 100, 600, 900, 600}};
    ip.outputs["IPGetProdDirectAngle"] = {{2, 0}};
    const CRawImage visible = engine.m_vecImages[0].imgSource;
    EXPECT_EQ(engine.CroppingImagePassportReader(), 0);
    CRawImage expected;
    CRawImage(visible).Crop(&expected, tagRECT{85, 85, 915, 615});
    expected.Rotate(nullptr, 2, 0);
    EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[0].imgSource, expected));
    // The scripted angle is 0, so the border is not searched for a second time.
    EXPECT_EQ(ip.Calls("IPDetectCardBorderEx").size(), 1u);
}

TEST_F(PassportReader, TiltedBorderIsDetectedAgainOnTheStraightenedCopy) {
    ip.outputs["IPDetectCardBorderEx"] = {{0, 0, 100, 100, 900, 100, 100, 600, 900, 600},
                                          {0, 0, 200, 200, 800, 200, 200, 500, 800, 500}};
    // The first angle, 0.05, causes the second detection, which is logged with a last argument of
    // 1. The 0.9 that follows does not cause a third, so the repetition is limited to one.
    ip.outputs["IPGetProdDirectAngle"] = {{0, 0.05}, {0, 0.9}};
    EXPECT_EQ(engine.CroppingImagePassportReader(), 0);
    EXPECT_EQ(ip.Calls("IPDetectCardBorderEx"), (std::vector<std::string>{"IPDetectCardBorderEx(1000,700,8,1,0.5,0)",
                                                                          "IPDetectCardBorderEx(1000,700,8,1,0.5,1)"}));
    // The second corners, widened again: (185, 185) to (815, 515).
    EXPECT_EQ(engine.m_vecImages[1].imgSource.m_nWidth, 630);
    EXPECT_EQ(engine.m_vecImages[1].imgSource.m_nHeight, 330);
}

TEST_F(PassportReader, WithoutInfraredOnlyTheResolutionChanges) {
    // With type 4 no infrared image is left. The call still returns 0, but it asks for no border,
    // keeps the visible pixels and gives the second image the visible resolution of 300.
    engine.m_vecImages[1].nLightType = 4;
    const CRawImage visible = engine.m_vecImages[0].imgSource;
    EXPECT_EQ(engine.CroppingImagePassportReader(), 0);
    EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[0].imgSource, visible));
    EXPECT_EQ(engine.m_vecImages[0].imgSource.m_nXDpi, 300);
    EXPECT_EQ(engine.m_vecImages[1].imgSource.m_nYDpi, 300);
    EXPECT_TRUE(ip.log.empty());
}

}  // namespace
