// The corner-model crops through their exports against the scripted
// libvordeep.so double.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelCropSupport.h"
#include "cardfind/IPRecogTesting.h"
#include "support/FrontCardScene.h"
#include "crop/still/CloudGeneral.h"

namespace {

using modeltest::CountWord;
using modeltest::Gradient;

class ModelCrops : public modeltest::KernelFolder {
protected:
    // Straight to the model path on the next call.
    static void SkipClassic() { CImageProcess::m_nBeforeDLFalseNum = 5; }
    // Mean gray of a crop.
    static double Mean(const CRawImage& image) {
        double sum = 0;
        for (int y = 0; y < image.m_nHeight; ++y)
            for (int x = 0; x < image.m_nWidth; ++x) sum += image.m_lpRows[y][3 * x];
        return sum / (static_cast<double>(image.m_nWidth) * image.m_nHeight);
    }
};

TEST_F(ModelCrops, FiveClassicFailuresThenTwoModelPicturesThenClassicAgain) {
    DeepScript("");  // the model finds nothing
    CRawImage picture;
    Gradient(picture, 640, 480);
    std::vector<int> counters, modelCalls;
    for (int i = 1; i <= 8; ++i) {
        const int answer = Eight(picture);
        counters.push_back(CImageProcess::m_nBeforeDLFalseNum);
        modelCalls.push_back(CountWord(DeepLog(), "recog_ep"));
        if (i == 6 || i == 7) EXPECT_EQ(answer, -2) << i;
        else EXPECT_LE(answer, 0) << i;
    }
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(modelCalls, (std::vector<int>{0, 0, 0, 0, 0, 1, 2, 2}));
    // The picture reaches the plug-in as consecutive rows, top first.
    // Last row's first pixel: (479 x 13) % 5 = 2.
    EXPECT_EQ(DeepLog().back(), "recog_ep 1 2 640 480 1920 2 2 2");
}

// A front in slight perspective inside the guide, which the classic finder
// confirms: it appends to the position list without emptying it.
TEST_F(ModelCrops, ClassicSuccessesAppendToThePositionList) {
    pxtest::FrontRowReader::Install();
    const pxtest::CardQuadScene scene = pxtest::GuideFrontScene();
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, scene);
    IPSetROI(330, 165, 945, 570);
    IPSetPixClear(0);
    DeepScript("");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Eight(frame), 2) << i;
        EXPECT_EQ(crops.size(), 1u) << i;
        EXPECT_EQ(CImageProcess::m_nBeforeDLFalseNum, 0) << i;
        ASSERT_EQ(m_gImageProcess.m_vecCropPos.size(), 9u * i) << i;
    }
    EXPECT_EQ(CountWord(DeepLog(), "recog_ep"), 0);
    // Per card: the finder's code, then the corners clockwise.
    const std::vector<int>& pos = m_gImageProcess.m_vecCropPos;
    EXPECT_EQ(pos[0], 2);
    const int clockwise[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pos[1 + 2 * i], scene.x[clockwise[i]], 4) << i;
        EXPECT_NEAR(pos[2 + 2 * i], scene.y[clockwise[i]], 4) << i;
    }
    EXPECT_EQ(std::vector<int>(pos.begin() + 9, pos.begin() + 18), std::vector<int>(pos.begin(), pos.begin() + 9));
    std::vector<int> got{7};
    EXPECT_EQ(IPGetCropPos(got), 0);  // 27 values are refused and cleared
    EXPECT_EQ(got, std::vector<int>{7});
    EXPECT_TRUE(m_gImageProcess.m_vecCropPos.empty());
    // Two successes read in time hand out 18.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Eight(frame), 2) << i;
    EXPECT_EQ(IPGetCropPos(got), 1);
    EXPECT_EQ(got.size(), 18u);
}

TEST_F(ModelCrops, UnservedTypeKeepsTheFrameSettings) {
    CRawImage picture;
    Gradient(picture, 640, 480);
    IPSetVideoStreamDetectSideLineMethod(3);
    IPIsDetect180Rotate(false);
    EXPECT_EQ(Eight(picture, 4), -100);
    EXPECT_EQ(m_gImageProcess.m_imgCurrent.m_nWidth, 640);
    EXPECT_EQ(m_gImageProcess.m_nCornerMode, 0);
    EXPECT_TRUE(m_gImageProcess.m_bDetect180);
    CRawImage empty;
    EXPECT_EQ(Eight(empty), -101);
    EXPECT_EQ(Eight(picture, 0, 0, 540), -101);
    EXPECT_EQ(Eight(picture, 0, 856, 0), -101);
}

// 1/128 units: (int)(v x 0.0078125 x size), width for x, height for y.
TEST_F(ModelCrops, EightCornerUnitsAndPositionList) {
    DeepScript("ep 1.2 * 0 -1 8 8 64 1 128 128 1 120 0 0 0 0 0 0 0 0\n");
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    SkipClassic();
    EXPECT_EQ(Eight(picture), 1);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 856);
    EXPECT_EQ(crops[0].m_nHeight, 540);
    std::vector<int> pos;
    EXPECT_EQ(IPGetCropPos(pos), 1);
    EXPECT_EQ(pos, (std::vector<int>{2, 62, 50, 500, 6, 1000, 800, 7, 750}));
}

TEST_F(ModelCrops, BackOnlyGivesOneCropAndNinePositions) {
    DeepScript("ep 1.2 * -1 0 0 0 0 0 0 0 0 0 8 8 120 8 120 120 8 120\n");
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    SkipClassic();
    EXPECT_EQ(Eight(picture), 1);
    EXPECT_EQ(crops.size(), 1u);
    std::vector<int> pos;
    EXPECT_EQ(IPGetCropPos(pos), 1);
    EXPECT_EQ(pos, (std::vector<int>{3, 62, 50, 937, 50, 937, 750, 62, 750}));
    EXPECT_EQ(IPGetCropPos(pos), 0);  // handed out once
}

// Back corners all at one point, which the warp refuses: no empty crop
// beside the front (a fuzzed script found one), its positions still listed.
TEST_F(ModelCrops, BackTheWarpRefusesMakesNoCrop) {
    DeepScript("ep 1.2 * 0 0 8 8 120 8 120 120 8 120 5 5 5 5 5 5 5 5\n");
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    SkipClassic();
    EXPECT_EQ(Eight(picture), 1);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_nWidth, 856);
    EXPECT_EQ(crops[0].m_nHeight, 540);
    std::vector<int> pos;
    EXPECT_EQ(IPGetCropPos(pos), 1);
    EXPECT_EQ(pos.size(), 18u);
}

// A front of exactly a quarter is warped directly; a smaller one gets a
// second run on the card with a margin of a tenth of its width, whose
// corners are scaled by that crop's size and warped from it.
TEST_F(ModelCrops, QuarterFrontIsWarpedDirectly) {
    CRawImage picture;
    Gradient(picture, 1024, 800);
    IPSetPixClear(-1);
    DeepScript("ep 1.2 * 0 -1 0 0 64 0 64 64 0 64\n");  // 512 x 400
    SkipClassic();
    EXPECT_EQ(Eight(picture), 1);
    EXPECT_EQ(CountWord(DeepLog(), "recog_ep"), 1);
}

TEST_F(ModelCrops, SmallFrontZoomedRunAndItsFailure) {
    CRawImage picture;
    Gradient(picture, 1024, 800);
    IPSetPixClear(-1);
    const std::string first = "ep 1.2 1 0 -1 32 16 95 16 95 65 32 65\n";  // x 256..760, y 100..406
    const std::vector<int> pos{2, 256, 100, 760, 100, 760, 406, 256, 406};
    struct Case {
        const char* second;
        double mean;  // of the crop's gray: x / 4 over the warped columns
    } cases[] = {
        {"ep 1.2 2 0 -1 96 0 128 0 128 128 96 128\n", (659 + 810) / 8.0},  // zoom {206, 50, 810, 456}
        {"ep 1.2 2 -1 -1\n", (256 + 760) / 8.0},                          // first corners
    };
    for (const Case& c : cases) {
        ImageProcessResetState();
        std::remove(dir.file("DLKernel/vordeep_corners_log.txt").c_str());
        DeepScript(first + c.second);
        SkipClassic();
        // The front covers 504 x 306 of 1024 x 800, under 23 %: refused
        // after the crop was made.
        EXPECT_EQ(Eight(picture), -140) << c.second;
        ASSERT_EQ(crops.size(), 1u);
        EXPECT_NEAR(Mean(crops[0]), c.mean + 2, 3) << c.second;
        const std::vector<std::string> log = DeepLog();
        ASSERT_EQ(CountWord(log, "recog_ep"), 2);
        EXPECT_EQ(log.back().substr(0, 20), "recog_ep 1 2 604 406");
        std::vector<int> got;
        EXPECT_EQ(IPGetCropPos(got), 1);
        EXPECT_EQ(got, pos);
    }
}

TEST_F(ModelCrops, BlurredCardFailsTheClarityGate) {
    DeepScript("ep 1.2 * 0 -1 8 8 120 8 120 120 8 120\n");
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(1000000);
    SkipClassic();
    EXPECT_EQ(Eight(picture), -143);
    EXPECT_EQ(crops.size(), 1u);
    EXPECT_EQ(CImageProcess::m_nPixFalseNum, 1);
    EXPECT_GT(CImageProcess::m_nPix1, 0);
}

TEST_F(ModelCrops, ModelEntriesServeOnlyTypeZero) {
    CRawImage picture;
    Gradient(picture, 400, 300);
    CCloudGeneral cloud;
    crops.resize(2);
    EXPECT_EQ(cloud.ProcessAllEightCornersDL(m_gImageProcess.m_eightCorners, crops, picture, 2, 540, 856, 1, 2), -1);
    EXPECT_TRUE(crops.empty());
    crops.resize(2);
    EXPECT_EQ(cloud.ProcessAllFourCornersDL(m_gImageProcess.m_fourCorners, crops, picture, 3, 540, 856, 1, 2), -1);
    EXPECT_TRUE(crops.empty());
    crops.resize(2);
    EXPECT_EQ(cloud.ProcessAllDL(m_gImageProcess.m_segCrop, crops, picture, 4, 540, 856), -1);
    EXPECT_TRUE(crops.empty());
    // Eight-corner entry: types 2 and 3 pass its own filter, not the crop's.
    SkipClassic();
    EXPECT_EQ(Eight(picture, 2), -1);
}

TEST_F(ModelCrops, FourCornerCropIsCheckedOnItsOwnCorners) {
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    struct Case {
        const char* script;
        int answer;
    } cases[] = {
        {"fu 1.3 * 0 0 100 100 900 100 900 700 100 700\n", 1},
        {"fu 1.3 * 0 0 100 100 500 100 500 400 100 400\n", -140},  // 400 x 300: 15 %
        {"fu 1.3 * -1 0\n", -2},
    };
    for (const Case& c : cases) {
        DeepScript(c.script);
        SkipClassic();
        EXPECT_EQ(Four(picture), c.answer) << c.script;
        EXPECT_EQ(crops.size(), c.answer == -2 ? 0u : 1u) << c.script;
        std::vector<int> pos;
        EXPECT_EQ(IPGetCropPos(pos), 0);
    }
}

TEST_F(ModelCrops, ResetInitFreesTheEightCornerModelOnly) {
    DeepScript("ep 1.2 * 0 -1 8 8 120 8 120 120 8 120\nfu 1.3 * 0 0 100 100 900 100 900 700 100 700\n");
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    for (int round = 0; round < 2; ++round) {
        SkipClassic();
        EXPECT_EQ(Eight(picture), 1);
        SkipClassic();
        EXPECT_EQ(Four(picture), 1);
        IPResetInit();
    }
    const std::vector<std::string> log = DeepLog();
    EXPECT_EQ(CountWord(log, "init_ep"), 2);
    EXPECT_EQ(CountWord(log, "uninit_ep"), 2);
    EXPECT_EQ(CountWord(log, "init_fu"), 1);
    EXPECT_EQ(CountWord(log, "uninit_fu"), 0);
    // The segmentation model is never initialised.
    EXPECT_EQ(IPPTFindFourCornersDL(&kernel[0], crops, &picture, 0, 856, 540), -100);
    EXPECT_EQ(IPPTFindFourCornersDL(&kernel[0], crops, &picture, 5, 856, 540), -100);
    EXPECT_EQ(IPPTFindFourCornersDL(&kernel[0], crops, &picture, 0, 0, 540), -101);
    int corners[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(GetDlCropPos(corners), 0);
    for (int v : corners) EXPECT_EQ(v, 0);
}

TEST_F(ModelCrops, InitFailureAndLongDirectory) {
    DeepScript("init ep 7\n");
    CRawImage picture;
    Gradient(picture, 640, 480);
    SkipClassic();
    EXPECT_EQ(Eight(picture), -301);
    EXPECT_EQ(CImageProcess::m_nBeforeDLFalseNum, 6);  // raised before the init
    // A directory that does not fit 260 bytes with "DLKernel/" is a failed
    // load, never a cut path.
    std::wstring longDir(252, L'a');
    longDir += L"/";
    SkipClassic();
    EXPECT_EQ(IPPTFindEightCornersDL(&longDir[0], crops, &picture, 0, 856, 540, 1, 2, 0, nullptr), -301);
    std::wstring longLocator(242, L'a');
    EXPECT_EQ(m_gImageProcess.m_objectDetect.InitObjectDetect(longLocator.c_str(), 2), -3);
}

}  // namespace
