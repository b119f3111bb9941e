/*
 * Checks the engine's camera operations without real image processing. A test queues answers and
 * output values under the name of a facade call, runs an engine method, and then compares its
 * return code, the logged calls and the images held in m_vecImages. Queued entries are used in
 * call order, so a list of two describes two successive calls. The log grows until it is cleared,
 * which is why the tests clear it before they compare a new round.
 */
#include <string>
#include <vector>

#include "engine/camera/CameraFixture.h"

namespace {

using CameraOperations = pxtest::CameraEngineTest;
using Calls = std::vector<std::string>;

// The crop rectangle spans columns 200 to 600. The plain call cuts it at column 300 and the Ex
// call at 400, the middle; unturned they measure the columns left of the cut, turned those right
// of it. Rows 0 to 400 are used in full in all four cases.
TEST_F(CameraOperations, SharpnessMeasuresOneHalfOfTheCropRectangle) {
    const struct {
        bool turned;
        const char *plainRegion, *exRegion;
    } cases[] = {{false, "IPSetGradientRegion(200,0,300,400)", "IPSetGradientRegion(200,0,400,400)"},
                 {true, "IPSetGradientRegion(300,0,600,400)", "IPSetGradientRegion(400,0,600,400)"}};
    std::vector<unsigned char> frame(800 * 400, 100);
    engine.m_rcCrop = {200, 0, 600, 400};
    for (const auto& c : cases) {
        ip.log.clear();
        // The turned state comes back as an output value of the facade, not as its answer, and the
        // engine keeps it in m_bCropFlag, which is checked below.
        ip.outputs["IPIsRotateConfirmRegion"] = {{c.turned ? 1.0 : 0.0}};
        // The plain check runs first, because the expected list below holds its region before that
        // of Ex.
        engine.CheckPicIsClear(frame.data(), 800, 400, 8);
        engine.CheckPicIsClearEx();
        EXPECT_EQ(ip.Calls("IPSetGradientRegion"), (Calls{c.plainRegion, c.exRegion}));
        EXPECT_EQ(engine.m_bCropFlag, c.turned);
    }
}

TEST_F(CameraOperations, SharpnessThresholdIsEighty) {
    std::vector<unsigned char> frame(100 * 100, 100);
    // This setting must not move the threshold: with 200 set, the result still changes between 80
    // and 81.
    engine.SetPixClear(200);
    const struct {
        // The two methods code the same outcome differently. A gradient of 80 is not enough and
        // gives 0 or -2; 81 passes and gives 1 or 0. So 0 means failure from the plain call and
        // success from Ex.
        int gradient, plain, ex;
    } cases[] = {{80, 0, -2}, {81, 1, 0}};
    for (const auto& c : cases) {
        ip.answers["IPGetRegionGradient"] = {c.gradient};
        ip.answers["IPGetRegionGradientEx"] = {c.gradient};
        EXPECT_EQ(engine.CheckPicIsClear(frame.data(), 100, 100, 8), c.plain);
        EXPECT_EQ(engine.CheckPicIsClearEx(), c.ex);
    }
    engine.m_bPerspectiveBlock = true;
    EXPECT_EQ(engine.CheckPicIsClearEx(), 0);
    // The block is lifted again so that the -1 below can come only from the engine not being
    // started.
    engine.m_bPerspectiveBlock = false;
    engine.m_bInitialised = false;
    EXPECT_EQ(engine.CheckPicIsClearEx(), -1);
}

TEST_F(CameraOperations, PlainForwards) {
    AddImage(pxtest::GrayImage(30, 20, 90));
    // Taken before the calls, so the comparison below can show that they left the pixels alone.
    const CRawImage before = engine.m_vecImages[0].imgSource;
    EXPECT_EQ(engine.ProcessImage(4), 1);
    EXPECT_EQ(engine.CheckColor(), 0);
    EXPECT_EQ(engine.ProcessImage(3), 0);
    // None of the three calls above may reach the facade, neither the accepted kind 4 nor the
    // refused kind 3.
    EXPECT_TRUE(ip.log.empty());
    EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[0].imgSource, before));

    // The answer 6 differs from the argument 3, so a method that merely returned its argument
    // would be noticed.
    ip.answers["IPSetDetectSideLineMethod"] = {6};
    ip.answers["IPSetIDCardType"] = {0};
    EXPECT_EQ(engine.SetConfirmSideMethod(3), 6);
    EXPECT_EQ(engine.SetDetectIDCardType(2), 0);
    engine.IsDetect180Rotate(true);
    engine.IsDetectRegionValid(false);
    // The log was still empty above, so the whole of it can be compared, order included. Booleans
    // are logged as 1 and 0.
    EXPECT_EQ(ip.log, (Calls{"IPSetDetectSideLineMethod(3)", "IPSetIDCardType(2)", "IPIsDetect180Rotate(1)",
                             "IPIsDetectRegionValid(0)"}));

    int v[16];
    // The first call finds lines and the second does not. The engine turns these answers, 1 and 0,
    // into its own codes 0 and -2.
    ip.answers["IPGetSideLine"] = {1, 0};
    ip.outputs["IPGetSideLine"] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    EXPECT_EQ(engine.GetFourSideLines(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                      v[12], v[13], v[14], v[15]),
              0);
    // The last of the sixteen values is checked, since a shifted or shortened transfer would show
    // there.
    EXPECT_EQ(v[15], 16);
    EXPECT_EQ(engine.GetFourSideLines(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                      v[12], v[13], v[14], v[15]),
              -2);
    engine.m_bInitialised = false;
    EXPECT_EQ(engine.GetFourSideLines(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                      v[12], v[13], v[14], v[15]),
              -1);
    // An image is loaded at this point, so the -1 comes from the cleared start flag.
    EXPECT_EQ(engine.CropBySideLine(), -1);
}

// Right and bottom are exclusive: columns 10 to 29 and rows 5 to 24 give 20 by 20. The new corner
// pixel is the old (10, 5), whose value is 10 + 5 = 15.
TEST_F(CameraOperations, CropBySideLineCropsTheFirstImage) {
    AddImage(pxtest::GrayImage(60, 40, [](int x, int y) { return static_cast<uint8_t>(x + y); }));
    engine.m_rcCrop = {10, 5, 30, 25};
    EXPECT_EQ(engine.CropBySideLine(), 0);
    const CRawImage& out = engine.m_vecImages[0].imgSource;
    EXPECT_EQ(out.m_nWidth, 20);
    EXPECT_EQ(out.m_nHeight, 20);
    EXPECT_EQ(pxtest::GrayAt(out, 0, 0), 15);
}

// Several types share one facade kind. Only type 2 also sends tilt settings, and without a
// scripted region count no region is asked for, although the method still returns 1.
TEST_F(CameraOperations, AutoCropKindsByType) {
    const struct {
        int type, kind;
    } cases[] = {{2, 0}, {3, 0}, {1031, 1}, {1032, 1}, {1030, 2}, {5, 3}, {6, 4}};
    AddImage(pxtest::GrayImage(40, 30, 90));
    for (const auto& c : cases) {
        ip.log.clear();
        EXPECT_EQ(engine.AutoCropImage(c.type), 1);
        EXPECT_EQ(ip.Calls("IPAutoCropImage"), Calls{"IPAutoCropImage(40,30,8," + std::to_string(c.kind) + ")"});
        EXPECT_EQ(ip.Calls("IPSetTiltCorrectionInfo").size(), c.type == 2 ? 1u : 0u);
        EXPECT_EQ(ip.IndexOf("IPGetCropRegion"), -1);
    }
    ip.log.clear();
    EXPECT_EQ(engine.AutoCropImage(2), 1);
    // Position 0 matters: the tilt settings have to arrive before the crop call that uses them.
    EXPECT_EQ(ip.log[0], "IPSetTiltCorrectionInfo(0.005,0.3,1,1)");

    ip.log.clear();
    // Type 4 is not in the table, so it is refused with 0 before any facade call.
    EXPECT_EQ(engine.AutoCropImage(4), 0);
    EXPECT_TRUE(ip.log.empty());
    engine.m_bImageLoaded = false;
    EXPECT_EQ(engine.AutoCropImage(2), 0);
}

TEST_F(CameraOperations, AutoCropReplacesEveryImageByItsRegion) {
    AddImage(pxtest::GrayImage(40, 30, [](int x, int) { return static_cast<uint8_t>(x); }));
    AddImage(pxtest::GrayImage(40, 30, 7), 2);
    // One row for each image: the first reports one region, the second none. Region (5, 2) to (25,
    // 22) makes the first image 20 wide, and as its gray equals x, its new corner pixel is 5.
    ip.outputs["IPAutoCropImage"] = {{1, 0}, {0, 0}};
    ip.outputs["IPGetCropRegion"] = {{5, 2, 25, 22, 1, 0.5}};
    EXPECT_EQ(engine.AutoCropImage(5), 1);
    EXPECT_EQ(engine.m_vecImages[0].imgSource.m_nWidth, 20);
    EXPECT_EQ(pxtest::GrayAt(engine.m_vecImages[0].imgSource, 0, 0), 5);
    // A count of 0 leaves the second image.
    EXPECT_EQ(engine.m_vecImages[1].imgSource.m_nWidth, 40);
}

TEST_F(CameraOperations, AutoRotateTurnsTheOtherImagesTheSameWay) {
    std::vector<CRawImage> originals;
    for (int i = 0; i < 3; ++i) {
        // The pattern differs along x, along y and between images, so a wrong turn or swapped
        // images would show. Its largest value is 20 + 29 + 57 = 106, which fits in a byte.
        originals.push_back(
            pxtest::GrayImage(30, 20, [i](int x, int y) { return static_cast<uint8_t>(10 * i + x + 3 * y); }));
        AddImage(originals.back());
    }
    ip.answers["AutoRotate"] = {2};
    EXPECT_EQ(engine.AutoRotateImage(1), 1);
    // The direction is asked for once, and the answer 2 is then applied to all three images, so
    // they stay aligned with each other.
    EXPECT_EQ(ip.log, Calls{"AutoRotate(1)"});
    for (int i = 0; i < 3; ++i) {
        CRawImage expected = originals[i];
        expected.Rotate(nullptr, 2, 0);
        EXPECT_TRUE(pxtest::SamePixels(engine.m_vecImages[i].imgSource, expected)) << i;
    }

    ip.log.clear();
    ip.answers["AutoRotate"] = {0};
    EXPECT_EQ(engine.RotateImage(), 1);
    EXPECT_EQ(engine.ProcessImage(2), 1);
    EXPECT_EQ(ip.log, (Calls{"AutoRotate(3)", "AutoRotate(3)"}));
    // m_bImageLoaded is still true here, so the 0 below depends on the list being empty.
    engine.m_vecImages.clear();
    EXPECT_EQ(engine.AutoRotateImage(1), 0);
}

TEST_F(CameraOperations, CardBorderPassesTheFacadeAnswers) {
    CRawImage image = pxtest::GrayImage(50, 40, 100);
    ip.answers["IPDetectCardBorderEx"] = {2, 1};
    ip.outputs["IPDetectCardBorderEx"] = {{1, 0, 1, 2, 3, 4, 5, 6, 7, 8}};
    ip.outputs["IPGetProdDirectAngle"] = {{3, 0.25}};
    // Both flags start opposite to the values expected, so an output that was never written fails
    // the test.
    bool perspective = false, second = true;
    int c[8] = {};
    int direction = 0;
    float angle = 0;
    // The card-border settings of the road go to the facade first.
    engine.SetExpandCardType(7, 860, 540);
    EXPECT_EQ(engine.DetectCardBorderEx(image.m_lpRows, 50, 40, 8, perspective, second, c[0], c[1], c[2], c[3], c[4],
                                        c[5], c[6], c[7], true, 0.5f, direction, angle, false),
              2);
    EXPECT_EQ(ip.Calls("IPSetExpandCardType"), Calls{"IPSetExpandCardType(7,860,540)"});
    engine.SetExpandCardType(0, 0, 0);
    EXPECT_TRUE(perspective);
    EXPECT_FALSE(second);
    EXPECT_EQ(c[7], 8);
    EXPECT_EQ(direction, 3);
    EXPECT_FLOAT_EQ(angle, 0.25f);
    // The padding flag follows the answer: 2 sets it, and the answer 1 of the second call below
    // clears it again.
    EXPECT_TRUE(engine.m_bCardBorderPadding);
    EXPECT_EQ(ip.Calls("IPDetectCardBorderEx"), Calls{"IPDetectCardBorderEx(50,40,8,1,0.5,0)"});
    EXPECT_EQ(engine.DetectCardBorderEx(image.m_lpRows, 50, 40, 8, perspective, second, c[0], c[1], c[2], c[3], c[4],
                                        c[5], c[6], c[7], true, 0.5f, direction, angle, false),
              1);
    EXPECT_FALSE(engine.m_bCardBorderPadding);
}

}  // namespace
