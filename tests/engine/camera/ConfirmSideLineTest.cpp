/*
 * Scripts the answers and outputs of the image-processing calls through ip, runs the engine's
 * side-line confirmation, and compares the answer code, the two corner arrays, the engine flags
 * and the recorded calls. Most tests first install a template through Steps, whose main ID and
 * mode must match what SetUp chose, and then call ConfirmSideLineEx. Model steps are tried before
 * the side-line calls, and a perspective step finds its corners by other entries. The last two
 * tests need no template: they cover handing out crop positions and confirming on a raw frame.
 */
#include <string>
#include <vector>

#include "engine/camera/CameraFixture.h"
#include "template/steps/PerspectiveSteps.h"

namespace {

using libPelvarodinex::CAutoProcess;
using libPelvarodinex::CDLKernalInfo;
using libPelvarodinex::CIDCardTemplate;
using libPelvarodinex::CPerspectiveEightCornersDLEx;

// SetUp makes this the configured type and Steps writes it into each model record, so one constant
// keeps the two equal.
constexpr int kModelType = 7;

using CameraSettings = pxtest::CameraEngineTest;

// Steps needs only the type number; the concrete step class is whatever CreateObject returns for
// it.
CAutoProcess Holder(int type) {
    CAutoProcess h;
    h.processType = type;
    h.pProcess = CAutoProcess::CreateObject(type);
    return h;
}

class ConfirmSideLineEx : public pxtest::CameraEngineTest {
protected:
    // Read while the fixture is constructed, which is before SetUp overwrites the static, so
    // TearDown can put the earlier value back.
    int savedType = CPerspectiveEightCornersDLEx::DLKernalInfoType;

    void SetUp() override {
        CameraEngineTest::SetUp();
        CPerspectiveEightCornersDLEx::DLKernalInfoType = kModelType;
        AddImage(pxtest::GrayImage(120, 80, 128));
        // ID 2 and mode 1 are the values Steps gives its template. A main ID without a template
        // ends in -2, as FailuresBeforeConfirmation shows with 99.
        engine.m_nAutoProcessMainID = 2;
        engine.m_nAutoProcessMode = 1;
        // The region is 100 wide and 50 high. Seven tenths of each give the 70 and 35 expected in
        // the IPSetMinRegionInfo calls.
        engine.m_rcROI = {10, 20, 110, 70};
        ip.answers["IPLoadImageData"] = {1};
    }
    // The type is static and outlives the fixture, so without this the value 7 would leak into
    // later tests of the same process.
    void TearDown() override { CPerspectiveEightCornersDLEx::DLKernalInfoType = savedType; }

    // A template of the auto-process main ID whose mode 1 holds these steps;
    // every model step carries one record of the configured type.
    void Steps(const std::vector<int>& types) {
        CIDCardTemplate t;
        t.nMainDocumentID = 2;
        CAutoProcess::AutoProcessMode mode;
        mode.nMode = 1;
        for (int type : types) mode.vecAutoProcess.push_back(Holder(type));
        t.vecAutoProcess.push_back(mode);
        engine.m_vecIDCardTemplates = {{t}};
        // Goes over the steps the engine now holds, not over the local template.
        for (auto& h : engine.m_vecIDCardTemplates[0][0].vecAutoProcess[0].vecAutoProcess) {
            // A step of another class gives null here and stays without a record.
            if (auto* step = dynamic_cast<CPerspectiveEightCornersDLEx*>(h.pProcess)) {
                CDLKernalInfo info;
                info.nType = kModelType;
                // The 4 and 5 come back as the fourth and fifth arguments of the expected
                // IPPTFindEightCornersDL call.
                info.nID = 4;
                info.nIndex = 5;
                step->vecDLKernalInfo = {info};
            }
        }
    }
    // Copies the eight ints into a vector so that one comparison covers all four corners.
    std::vector<int> Confirmed() const { return {engine.m_nConfirmedCorners, engine.m_nConfirmedCorners + 8}; }
    std::vector<int> RealTime() const { return {engine.m_nRealTimeCorners, engine.m_nRealTimeCorners + 8}; }
};

// Two model steps both answer -301. That code does not end the run: the second step is still
// tried, and then the side lines decide. Confirmation 1 becomes 0, the codes 1033, 1034 and 1036
// pass through unchanged, and 5 and 0 become -4.
TEST_F(ConfirmSideLineEx, ModelThatCannotBeSetUpFallsBackToSideLines) {
    Steps({30, 30});
    const struct {
        int confirmation, answer;
    } cases[] = {{1, 0}, {1033, 1033}, {1034, 1034}, {1036, 1036}, {5, -4}, {0, -4}};
    for (const auto& c : cases) {
        // Engine and log live through all cases, so without clearing, the exact call lists below
        // would grow with each round.
        ip.log.clear();
        ip.answers["IPPTFindEightCornersDL"] = {-301};
        ip.answers["IPConfirmSideLineEx"] = {c.confirmation};
        ip.outputs["IPGetConfirmRegion"] = {{3, 4, 50, 60}};
        EXPECT_EQ(engine.ConfirmSideLineEx(2), c.answer) << c.confirmation;
        EXPECT_EQ(ip.Calls("IPPTFindEightCornersDL").size(), 2u);
        EXPECT_EQ(ip.Calls("IPConfirmSideLineEx"), std::vector<std::string>{"IPConfirmSideLineEx(2)"});
        EXPECT_EQ(ip.Calls("IPSetMinRegionInfo"), std::vector<std::string>{"IPSetMinRegionInfo(70,35,1.5)"});
        EXPECT_EQ(ip.Calls("IPSetDetectSideLineMethod"), std::vector<std::string>{"IPSetDetectSideLineMethod(4)"});
        EXPECT_EQ(ip.IndexOf("IPGetFourCorners"), -1);
        EXPECT_FALSE(engine.m_bPerspectiveBlock);
        EXPECT_FALSE(engine.m_bClassified);
        // The crop takes the confirmed region {3, 4, 50, 60}, whose third number is the right
        // edge.
        EXPECT_EQ(engine.m_rcCrop.right, 50);
    }
}

// The positions are a leading 3 and four x, y pairs. The 3 becomes the answer and the last main
// ID. The model lists the corners row by row, so the last two pairs change places: 30, 31, 40, 41
// is stored as 40, 41, 30, 31.
TEST_F(ConfirmSideLineEx, ModelCornersRunClockwiseFromTheTopLeft) {
    Steps({30, 30});
    ip.answers["IPPTFindEightCornersDL"] = {1};
    ip.outputs["IPGetCropPos"] = {{3, 10, 11, 20, 21, 30, 31, 40, 41}};
    EXPECT_EQ(engine.ConfirmSideLineEx(0), 3);
    const std::vector<int> corners = {10, 11, 20, 21, 40, 41, 30, 31};
    EXPECT_EQ(Confirmed(), corners);
    EXPECT_EQ(RealTime(), corners);
    EXPECT_TRUE(engine.m_bClassified);
    EXPECT_EQ(engine.m_nLastMainID, 3);
    EXPECT_EQ(engine.m_nLastSubID, 1);
    EXPECT_TRUE(engine.m_bPerspectiveBlock);
    // The first success ends the element.
    EXPECT_EQ(ip.Calls("IPPTFindEightCornersDL"), std::vector<std::string>{"IPPTFindEightCornersDL(0,1004,638,4,5,0)"});
    EXPECT_EQ(ip.IndexOf("IPConfirmSideLineEx"), -1);
    // The positions are handed out once.
    std::vector<int> out(18, -1);
    engine.GetCropPos(out.data());
    EXPECT_EQ(out[0], 3);
    // Index 8 holding 41 shows that the raw order is handed out; the clockwise order would end in
    // 31.
    EXPECT_EQ(out[8], 41);
    EXPECT_TRUE(engine.m_vecCropPositions.empty());
}

// Unlike -301, a code such as -7 is returned as it is, and the side-line path is not entered, so
// no image is loaded.
TEST_F(ConfirmSideLineEx, ModelFailureIsPassedOnWithTheCornersCleared) {
    Steps({30});
    // Starts from non-zero corners, since otherwise the zeros checked below would prove nothing.
    for (int i = 0; i < 8; ++i) engine.m_nRealTimeCorners[i] = engine.m_nConfirmedCorners[i] = i + 1;
    ip.answers["IPPTFindEightCornersDL"] = {-7};
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -7);
    EXPECT_EQ(ip.IndexOf("IPLoadImageData"), -1);
    int v[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // The getter answers -1 for cleared corners but still writes all eight outputs, replacing the
    // nines with zeros.
    EXPECT_EQ(engine.GetRealTimeFourConersEx(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -1);
    EXPECT_EQ(std::vector<int>(v, v + 8), std::vector<int>(8, 0));
    EXPECT_EQ(Confirmed(), std::vector<int>(8, 0));
}

// The model reports success but gives five values instead of nine, so there are no four corners to
// store and nothing counts as classified.
TEST_F(ConfirmSideLineEx, ModelWithoutNinePositionsAnswersZero) {
    Steps({30});
    ip.answers["IPPTFindEightCornersDL"] = {1};
    ip.outputs["IPGetCropPos"] = {{2, 10, 11, 20, 21}};
    EXPECT_EQ(engine.ConfirmSideLineEx(0), 0);
    EXPECT_FALSE(engine.m_bClassified);
    EXPECT_EQ(Confirmed(), std::vector<int>(8, 0));
    EXPECT_EQ(RealTime(), std::vector<int>(8, 0));
}

TEST_F(ConfirmSideLineEx, PerspectiveBlockFindsCornersByCropType) {
    Steps({24});
    ip.answers["IPGetFourCorners"] = {2};
    ip.outputs["IPGetFourCorners"] = {{1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(engine.ConfirmSideLineEx(0), 2);
    EXPECT_EQ(Confirmed(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(engine.m_bClassified);
    EXPECT_EQ(engine.m_nLastMainID, 2);
    EXPECT_NE(engine.m_pPerspectiveStep, nullptr);
    EXPECT_EQ(ip.IndexOf("IPGetFourCornersRT"), -1);
    EXPECT_EQ(ip.Calls("IPSetCardScale"), std::vector<std::string>{"IPSetCardScale(1004,638)"});

    // The second run must be judged by its own calls, because the first one did log
    // IPGetFourCorners.
    ip.log.clear();
    engine.m_nCropType = 1;
    ip.answers["IPGetFourCornersRT"] = {1};
    ip.outputs["IPGetDrawCorners"] = {{8, 7, 6, 5, 4, 3, 2, 1}};
    EXPECT_EQ(engine.ConfirmSideLineEx(0), 1);
    EXPECT_EQ(ip.IndexOf("IPGetFourCorners"), -1);
    EXPECT_EQ(RealTime(), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
    // The first run left this flag true, so false shows that the crop type 1 path resets it.
    EXPECT_FALSE(engine.m_bClassified);
}

TEST_F(ConfirmSideLineEx, FailuresBeforeConfirmation) {
    Steps({23});
    ip.answers["IPLoadImageData"] = {0};
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -3);
    EXPECT_EQ(ip.IndexOf("IPConfirmSideLineEx"), -1);

    // A loaded facade is not loaded again, and the flag is spent.
    engine.m_bFacadeLoaded = true;
    ip.answers["IPConfirmSideLineEx"] = {1};
    EXPECT_EQ(engine.ConfirmSideLineEx(0), 0);
    EXPECT_FALSE(engine.m_bFacadeLoaded);
    // The log is not cleared in this test, so the single load is the failed one from the first
    // run.
    EXPECT_EQ(ip.Calls("IPLoadImageData").size(), 1u);

    engine.m_nAutoProcessMainID = 99;
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -2);
    // The main ID is still 99 here, so -1 instead of -2 shows that this check comes before the
    // template lookup.
    engine.m_bInitialised = false;
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -1);
    // Restored so that the next -1 can only come from the empty image.
    engine.m_bInitialised = true;
    engine.m_vecImages[0].imgSource = CRawImage();
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -1);
}

// Twelve values are neither written out nor dropped. Nine are written once, leaving the tenth slot
// at -1, and are then used up, so a second call writes nothing.
TEST_F(CameraSettings, CropPositionsAreHandedOutOnlyAsNineOrEighteen) {
    std::vector<int> twelve(12, 5);
    engine.m_vecCropPositions = twelve;
    std::vector<int> out(18, -1);
    engine.GetCropPos(out.data());
    EXPECT_EQ(out, std::vector<int>(18, -1));
    EXPECT_EQ(engine.m_vecCropPositions, twelve);

    engine.m_vecCropPositions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    engine.GetCropPos(out.data());
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, -1}));
    std::vector<int> again(18, -1);
    engine.GetCropPos(again.data());
    EXPECT_EQ(again, std::vector<int>(18, -1));
}

TEST_F(CameraSettings, ConfirmSideLineOnAFrame) {
    std::vector<unsigned char> frame(100 * 50, 128);
    engine.m_rcROI = {0, 0, 100, 50};
    // A value unlike the scripted fourth output, 0.25, so that the overwrite is visible.
    engine.m_fTiltAngle = 9;
    ip.answers["IPConfirmSideLine"] = {1033};
    ip.outputs["IPConfirmSideLine"] = {{0.1, 0.2, 0.3, 0.25}};
    ip.outputs["IPGetConfirmRegion"] = {{5, 6, 70, 40}};
    float a[4] = {0, 0, 0, 0};
    EXPECT_EQ(engine.ConfirmSideLine(frame.data(), 100, 50, 8, a[0], a[1], a[2], a[3]), 1033);
    EXPECT_FLOAT_EQ(engine.m_fTiltAngle, 0.25f);
    EXPECT_EQ(engine.m_rcCrop.left, 5);
    EXPECT_EQ(engine.m_rcCrop.bottom, 40);
    EXPECT_EQ(ip.Calls("IPSetMinRegionInfo"), std::vector<std::string>{"IPSetMinRegionInfo(70,35,1.5)"});
}

}  // namespace
