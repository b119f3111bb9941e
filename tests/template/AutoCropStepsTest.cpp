// The automatic crop, quarter-turn and automatic-processing steps against
// scripted answers of the image-processing interface and the rotation.
#include <gtest/gtest.h>

#include <vector>

#include "support/Paint.h"
#include "template/steps/AutoCropSteps.h"
#include "template/steps/AutoStepTesting.h"
#include "template/steps/ProcessImage.h"
#include "template/TemplateTesting.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;

// What the scripted calls answer and what they were asked.
struct Script {
    // The defaults describe a crop call that succeeds and reports one region. A test for "nothing
    // found" sets count to 0 and leaves cropAnswer alone.
    int cropAnswer = 1, count = 1;
    bool horizontal = false;
    tagRECT region = {0, 0, 0, 0};
    int code = 1;
    float angle = 0.0f;
    int judgeAnswer = 1, direction = 0;
    int rotateAnswer = 0;
    // Recorded.
    int cropCalls = 0, kind = -1, judgeCalls = 0, judgeType = -1, rotateCalls = 0, rotateMode = -1;
    // Size of the image the rotation was handed, which shows whether a step passed the full image
    // or a reduced copy.
    int rotateWidth = 0, rotateHeight = 0;
    bool judgeGotPixels = false;
};
// The scripted lambdas capture nothing and reach the script through this global. Assigning
// Script() resets the answers and the recorded values together.
Script g;

// The lambdas read g when they are called, so a test can change answers between two runs without
// installing the table again.
AutoStepCalls ScriptedCalls() {
    AutoStepCalls calls;
    calls.IPAutoCropImage = [](unsigned char**, int, int, int, int kind, int& count, bool& horizontal) {
        ++g.cropCalls;
        g.kind = kind;
        count = g.count;
        horizontal = g.horizontal;
        return g.cropAnswer;
    };
    // Answers 0 whatever index is asked for, so a missing region is expressed through count and
    // not through a failure here.
    calls.IPGetCropRegion = [](int, int& l, int& t, int& r, int& b, int& code, float& angle) {
        l = g.region.left;
        t = g.region.top;
        r = g.region.right;
        b = g.region.bottom;
        code = g.code;
        angle = g.angle;
        return 0;
    };
    calls.IPJudgeTextDirect = [](unsigned char* pixels, int, int, int, int type, int& direction) {
        ++g.judgeCalls;
        g.judgeGotPixels = pixels != nullptr;
        g.judgeType = type;
        direction = g.direction;
        return g.judgeAnswer;
    };
    // Records the request but leaves the image as it is; a turn that a test sees was made by the
    // step itself.
    calls.AutoRotate = [](CRawImage& image, int mode) {
        ++g.rotateCalls;
        g.rotateMode = mode;
        g.rotateWidth = image.m_nWidth;
        g.rotateHeight = image.m_nHeight;
        return g.rotateAnswer;
    };
    return calls;
}

class AutoSteps : public ::testing::Test {
protected:
    // The scripted table goes in after the resets and over a fresh script, so neither answers nor
    // counters carry over from an earlier test. TearDown resets again so that the table does not
    // stay in place for tests outside this fixture.
    void SetUp() override {
        ResetTemplateStateForTesting();
        ResetAutoStepStateForTesting();
        g = Script();
        SetAutoStepCallsForTesting(ScriptedCalls());
    }
    void TearDown() override { ResetAutoStepStateForTesting(); }
};

// Wraps the step's element in the outer element that the chosen holder reads; processType on that
// outer element selects the step class. The holder type decides between the pre-processing and the
// automatic-processing reader, so one step can be read both ways.
template <class Holder>
Holder Read(int type, const XmlElement& element) {
    CMarkup xml;
    Holder holder;
    if constexpr (std::is_same<Holder, CProcessImage>::value) {
        pxtest::OpenElements(xml, {XmlElement("CProcessImage").Attr("processType", type).Child(element)});
        EXPECT_TRUE(holder.Read(xml));
    } else {
        pxtest::OpenElements(xml, {XmlElement("CAutoProcess").Attr("processType", type).Child(element)});
        EXPECT_TRUE(holder.ReadAutoProcess(xml));
    }
    EXPECT_NE(holder.pProcess, nullptr) << type;
    return holder;
}

template <class Step, class Holder>
Step& As(Holder& holder) {
    Step* step = dynamic_cast<Step*>(holder.pProcess);
    EXPECT_NE(step, nullptr);
    return *step;
}

// Neighbouring pixels differ in both directions, so a crop that is off by a pixel shows up. The
// remainder keeps values below 250, within a byte: Pattern(10, 20) is (70 + 260) % 250 = 80.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) % 250); }

// A 200 x 100 image with a dark mark in the top-left corner.
CRawImage Marked() {
    // With one marked corner, a half turn cannot pass for no turn, nor one quarter turn for the
    // opposite one.
    return pxtest::GrayImage(200, 100, [](int x, int y) { return static_cast<uint8_t>(x < 10 && y < 10 ? 0 : 200); });
}

// Turns a copy with the image's own Rotate, so the tests check which option a step chose and not
// the pixel arithmetic of the turn.
CRawImage Turned(const CRawImage& image, int code) {
    CRawImage out = image;
    out.Rotate(nullptr, static_cast<unsigned long>(code), 0.0);
    return out;
}

// Each row pairs a crop type with the kind the crop entry must receive. A kind of -1 marks types
// for which the entry must not be called at all and the image must stay as it was.
TEST_F(AutoSteps, TemplateCropKinds) {
    const struct {
        int cropType, kind;
    } cases[] = {{2, 0}, {3, 0}, {1031, 1}, {1032, 1}, {1030, 2}, {5, 3}, {6, 4}, {4, -1}, {13, -1}, {0, -1}};
    for (const auto& c : cases) {
        // A new script per row, because cropCalls counts up and is compared with 1 or 0.
        g = Script();
        g.region = {10, 20, 110, 70};
        CProcessImage holder = Read<CProcessImage>(10, XmlElement("CAutoCropInTemplate").Attr("nCropType", c.cropType));
        const CRawImage source = pxtest::GrayImage(300, 200, Pattern);
        CRawImage image = source;
        EXPECT_EQ(holder.ProcessImage(image), 0);
        EXPECT_EQ(g.cropCalls, c.kind >= 0 ? 1 : 0) << c.cropType;
        if (c.kind < 0) {
            EXPECT_TRUE(pxtest::SamePixels(image, source)) << c.cropType;
            continue;
        }
        EXPECT_EQ(g.kind, c.kind) << c.cropType;
        EXPECT_EQ(image.m_nWidth, 100);
        EXPECT_EQ(image.m_nHeight, 50);
        // The region's right and bottom are exclusive: 10 to 110 gives 100 columns and 20 to 70
        // gives 50 rows. The new top-left pixel is therefore the old one at (10, 20), with value
        // 80.
        EXPECT_EQ(pxtest::GrayAt(image, 0, 0), Pattern(10, 20));
    }
    // No region found: the image stays.
    g = Script();
    g.count = 0;
    CProcessImage holder = Read<CProcessImage>(10, XmlElement("CAutoCropInTemplate").Attr("nCropType", 2));
    CRawImage image = pxtest::GrayImage(30, 20, Pattern);
    holder.ProcessImage(image);
    EXPECT_EQ(image.m_nWidth, 30);
}

TEST_F(AutoSteps, AutoProcessUsesThePassportKindAndKeepsSmallCrops) {
    // Type 13 reaches the crop entry as kind 5 here, while the template crop in the test above
    // ignores the same type.
    CAutoProcess holder = Read<CAutoProcess>(21, XmlElement("CIDCardAutoProcess").Attr("nCropType", 13));
    g.region = {0, 0, 1280, 960};
    CRawImage image = pxtest::GrayImage(1400, 1000, Pattern);
    EXPECT_EQ(As<CIDCardAutoProcess>(holder).Process(image), 0);
    EXPECT_EQ(g.kind, 5);
    EXPECT_EQ(image.m_nWidth, 1280);
    EXPECT_EQ(image.m_nHeight, 960);
    // Nothing found: unchanged; the pre-processing code gives the same class.
    g.count = 0;
    // Type 21 is read through the other holder this time. With no region found, the 50 x 40 image
    // must be neither cropped nor enlarged.
    CProcessImage pre = Read<CProcessImage>(21, XmlElement("CIDCardAutoProcess").Attr("nCropType", 2));
    CRawImage small = pxtest::GrayImage(50, 40, Pattern);
    pre.ProcessImage(small);
    EXPECT_EQ(small.m_nWidth, 50);
}

// A region code other than 0 settles the turn by itself: 2, 3 and 4 give rotation options 3, 2 and
// 1, while 1 and 7 give none. The text direction entry must not be asked in these cases.
TEST_F(AutoSteps, RegionCodeTurnsTheCrop) {
    const struct {
        int code, turn;  // rotation option expected, 0 none
    } cases[] = {{1, 0}, {2, 3}, {3, 2}, {4, 1}, {7, 0}};
    for (const auto& c : cases) {
        g = Script();
        g.code = c.code;
        // The region covers the whole marked image, so the crop removes nothing and the turn is
        // the one visible change.
        g.region = {0, 0, 200, 100};
        // Crop type 77 arrives at the entry unchanged, where the template crop translates its
        // types into kinds.
        CAutoProcess holder = Read<CAutoProcess>(22, XmlElement("CIDCardAutoProcessEx").Attr("bCrop", 1).Attr("bRotate", 1).Attr("nCropType", 77));
        CRawImage image = Marked();
        As<CIDCardAutoProcessEx>(holder).Process(image);
        EXPECT_EQ(g.kind, 77);
        const CRawImage expected = c.turn ? Turned(Marked(), c.turn) : Marked();
        EXPECT_TRUE(pxtest::SamePixels(image, expected)) << c.code;
        EXPECT_EQ(g.judgeCalls, 0);
    }
}

// With region code 0 the step asks for the text direction and first narrows nRotateType by the
// horizontal flag. The rows fit a bit mask: value & 1 when not horizontal, value & 2 when
// horizontal. So 3 becomes 1 or 2, and 2 without the flag becomes 0. Even with type 0 the
// judgement is asked and its direction applied.
TEST_F(AutoSteps, CodeZeroAdjustsTheRotateTypeForLaterRuns) {
    const struct {
        bool horizontal;
        int before, after;
    } cases[] = {{false, 3, 1}, {false, 2, 0}, {false, 1, 1}, {true, 3, 2}, {true, 1, 0}, {true, 2, 2}};
    for (const auto& c : cases) {
        g = Script();
        g.code = 0;
        g.horizontal = c.horizontal;
        g.region = {0, 0, 200, 100};
        g.direction = 1;
        CAutoProcess holder = Read<CAutoProcess>(22, XmlElement("CIDCardAutoProcessEx").Attr("bCrop", 1).Attr("bRotate", 1).Attr("nRotateType", c.before));
        CIDCardAutoProcessEx& step = As<CIDCardAutoProcessEx>(holder);
        CRawImage image = Marked();
        step.Process(image);
        EXPECT_EQ(step.nRotateType, c.after);
        EXPECT_EQ(g.judgeType, c.after);
        EXPECT_TRUE(pxtest::SamePixels(image, Turned(Marked(), 1)));
        // Kept: the next run asks with the adjusted type.
        image = Marked();
        // The step object keeps the narrowed type. Running it again under the same flag changes
        // nothing more, for example 3 to 1 and then 1 again.
        step.Process(image);
        EXPECT_EQ(g.judgeType, c.after);
    }
    // A refused judgement leaves the crop.
    g = Script();
    g.code = 0;
    g.region = {0, 0, 200, 100};
    g.direction = 1;
    // The direction still asks for a turn, so this shows that the answer decides whether the
    // direction is used.
    g.judgeAnswer = 0;
    CIDCardAutoProcessEx step;
    step.bCrop = step.bRotate = true;
    CRawImage image = Marked();
    step.Process(image);
    EXPECT_TRUE(pxtest::SamePixels(image, Marked()));
}

TEST_F(AutoSteps, CropWithoutRowsIsJudgedWithoutPixels) {
    // A region of zero height crops to an image with no rows: the judgement
    // gets no pixels rather than a row that is not there.
    g.code = 0;
    // Top and bottom are both 20, which leaves 100 columns and 0 rows.
    g.region = {10, 20, 110, 20};
    CIDCardAutoProcessEx step;
    step.bCrop = step.bRotate = true;
    CRawImage image = Marked();
    step.Process(image);
    // Needed beside the next check: judgeGotPixels starts as false and would also pass if the
    // judgement had not been asked.
    EXPECT_EQ(g.judgeCalls, 1);
    EXPECT_FALSE(g.judgeGotPixels);
}

// The first argument is a mask over the three switches, the second says whether to set or clear.
// The resize switch lies outside the mask and must survive each call.
TEST_F(AutoSteps, SetProcessTypeMasks) {
    CIDCardAutoProcessEx step;
    step.bResize = true;
    step.bRotate = true;
    // Setting replaces all three switches: 5 turns crop and tilt on and also turns rotation off,
    // which was on before.
    step.SetProcessType(5, 1);
    EXPECT_TRUE(step.bCrop);
    EXPECT_FALSE(step.bRotate);
    EXPECT_TRUE(step.bTilt);
    // Switched on again by hand to show that clearing with 5 touches crop and tilt alone.
    step.bRotate = true;
    step.SetProcessType(5, 0);
    EXPECT_FALSE(step.bCrop);
    EXPECT_TRUE(step.bRotate);
    EXPECT_FALSE(step.bTilt);
    step.SetProcessType(7, 1);
    // The 8 must leave the three switches set by the 7 in place, whereas the 0 further down clears
    // them.
    step.SetProcessType(8, 1);
    EXPECT_TRUE(step.bCrop && step.bRotate && step.bTilt);
    step.SetProcessType(0, 1);
    EXPECT_FALSE(step.bCrop || step.bRotate || step.bTilt);
    EXPECT_TRUE(step.bResize);
}

// Without a crop the work goes to the rotation entry, with nRotateType passed on as its mode and
// the uncropped image, 200 wide. Neither the crop nor the direction entry takes part.
TEST_F(AutoSteps, ExWithoutCropRotatesByTheRotationStep) {
    CAutoProcess holder = Read<CAutoProcess>(22, XmlElement("CIDCardAutoProcessEx").Attr("bRotate", 1).Attr("nRotateType", 2));
    CRawImage image = Marked();
    std::vector<CRawImagePlus> card(1);
    card[0].imgSource = image;
    holder.ProcessImageALL(card, 0);
    EXPECT_EQ(g.cropCalls, 0);
    EXPECT_EQ(g.judgeCalls, 0);
    EXPECT_EQ(g.rotateCalls, 1);
    EXPECT_EQ(g.rotateMode, 2);
    EXPECT_EQ(g.rotateWidth, 200);
}

// The target size treats 0 as "not given" and keeps 1280 x 960. Other values are overwritten by
// what is read, so an element without them turns nRotateType from 3 to 0 and bSameSize from true
// to false.
TEST_F(AutoSteps, ExTargetSizeKeptWhenAbsentOrZero) {
    CAutoProcess absent = Read<CAutoProcess>(22, XmlElement("CIDCardAutoProcessEx"));
    EXPECT_EQ(As<CIDCardAutoProcessEx>(absent).nWidth, 1280);
    EXPECT_EQ(As<CIDCardAutoProcessEx>(absent).nHeight, 960);
    // Read values of a present element: 0 where absent.
    EXPECT_EQ(As<CIDCardAutoProcessEx>(absent).nRotateType, 0);
    EXPECT_FALSE(As<CIDCardAutoProcessEx>(absent).bSameSize);
    // The two sides are decided separately: the width of 0 keeps 1280 while the height of 700 is
    // taken.
    CAutoProcess zero = Read<CAutoProcess>(22, XmlElement("CIDCardAutoProcessEx").Attr("nWidth", 0).Attr("nHeight", 700));
    EXPECT_EQ(As<CIDCardAutoProcessEx>(zero).nWidth, 1280);
    EXPECT_EQ(As<CIDCardAutoProcessEx>(zero).nHeight, 700);
    CIDCardAutoProcessEx fresh;
    EXPECT_EQ(fresh.nRotateType, 3);
    EXPECT_TRUE(fresh.bSameSize);
}

TEST_F(AutoSteps, AngleBoundsInclusiveInAutoProcessStrictInEx2) {
    // 0.25 has an exact value in both float and double, so comparing the float angle with the
    // double bound is a true test of equality. A value such as 0.3 would differ after the
    // conversion.
    const float angle = 0.25f;
    // Crop of exactly the resize target, so that only the rotation differs.
    g.region = {0, 0, 1280, 960};
    g.angle = angle;
    CIDCardAutoProcess auto1;
    auto1.nCropType = 2;
    // The lower bound equals the angle; the rotation must still take place here, while the same
    // bound in the second half of this test must prevent it.
    auto1.dMinAngle = 0.25;
    auto1.dMaxAngle = 0.5;
    auto1.bSameSize = true;
    CRawImage image = pxtest::GrayImage(1280, 960, Pattern);
    auto1.Process(image);
    CRawImage rotated = pxtest::GrayImage(1280, 960, Pattern);
    rotated.RotateEx(nullptr, 0, angle, 1, 1, 0);
    EXPECT_TRUE(pxtest::SamePixels(image, rotated));

    CIDCardAutoProcessEx2 ex2;
    ex2.dMinAngle = 0.25;
    ex2.dMaxAngle = 0.5;
    // The rectangle covers the full image and the angle sits on the bound, so the step reports 0
    // and changes nothing.
    ex2.SetCropInfo(tagRECT{0, 0, 100, 80}, false, angle);
    CRawImage second = pxtest::GrayImage(100, 80, Pattern);
    EXPECT_EQ(ex2.Process(second), 0);
    EXPECT_TRUE(pxtest::SamePixels(second, pxtest::GrayImage(100, 80, Pattern)));
    // 0.3 lies strictly between the bounds, and the true flag adds a half turn. The expected image
    // is built in the same order, first the small angle and then the half turn.
    ex2.SetCropInfo(tagRECT{0, 0, 100, 80}, true, 0.3f);
    CRawImage third = pxtest::GrayImage(100, 80, Pattern);
    EXPECT_EQ(ex2.Process(third), 0);
    CRawImage expected = pxtest::GrayImage(100, 80, Pattern);
    expected.RotateEx(nullptr, 0, 0.3f, 1, 1, 0);
    expected.Rotate(nullptr, 2, 0.0);
    EXPECT_TRUE(pxtest::SamePixels(third, expected));
}

TEST_F(AutoSteps, Ex2RefusesCropsOutsideOrEmpty) {
    CAutoProcess holder = Read<CAutoProcess>(23, XmlElement("CIDCardAutoProcessEx2").Attr("nCropType", 9).Attr("bIs180Rotate", 1));
    CIDCardAutoProcessEx2& step = As<CIDCardAutoProcessEx2>(holder);
    const CRawImage source = pxtest::GrayImage(120, 90, Pattern);
    // One column too many, one row too many, empty in both directions, no width, no height. Each
    // must give -1 before the image is touched.
    for (const tagRECT rect : {tagRECT{0, 0, 121, 90}, tagRECT{0, 0, 120, 91}, tagRECT{0, 0, 0, 0}, tagRECT{50, 10, 50, 80},
                               tagRECT{10, 60, 100, 60}}) {
        holder.SetCropInfo(rect, false, 0.0f);
        CRawImage image = source;
        EXPECT_EQ(step.Process(image), -1) << rect.left << " " << rect.right;
        EXPECT_TRUE(pxtest::SamePixels(image, source));
    }
    // Set on the holder, which has to pass it on to its step. The width becomes 110 - 10 = 100.
    holder.SetCropInfo(tagRECT{10, 20, 110, 80}, false, 0.0f);
    std::vector<CRawImagePlus> card(1);
    card[0].imgSource = source;
    holder.ProcessImageALL(card, 0);
    EXPECT_EQ(card[0].imgWork.m_nWidth, 100);
    // Copied back into the source.
    EXPECT_EQ(card[0].imgSource.m_nWidth, 100);
    // The three outputs start with values opposite to the expected ones, so an output that is not
    // written makes the test fail.
    int type = 0;
    bool is180 = false, valid = true;
    holder.GetAutoProcessInfo(type, is180, valid);
    EXPECT_EQ(type, 9);
    EXPECT_TRUE(is180);
    EXPECT_FALSE(valid);
}

// An answer of 0 or below means no turn and a result of -1. Answers 1 and 2 are used directly as
// rotation options; 3 is built from option 1 followed by option 2, which equals option 3.
TEST_F(AutoSteps, AutoRotateInTemplateTurnsByTheAnswer) {
    const struct {
        int answer, result, turn1, turn2;
    } cases[] = {{0, -1, 0, 0}, {-1, -1, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 1, 2}};
    for (const auto& c : cases) {
        g = Script();
        g.rotateAnswer = c.answer;
        CProcessImage holder = Read<CProcessImage>(17, XmlElement("CAutoRotateInTemplate").Attr("nRotateType", 4));
        CRawImage image = Marked();
        EXPECT_EQ(As<CAutoRotateInTemplate>(holder).Process(image), c.result);
        EXPECT_EQ(g.rotateMode, 4);
        CRawImage expected = Marked();
        if (c.turn1) expected = Turned(expected, c.turn1);
        if (c.turn2) expected = Turned(expected, c.turn2);
        EXPECT_TRUE(pxtest::SamePixels(image, expected)) << c.answer;
    }
    // Three quarters clockwise is one anticlockwise.
    EXPECT_TRUE(pxtest::SamePixels(Turned(Turned(Marked(), 1), 2), Turned(Marked(), 3)));
    // Large images are judged on a reduced copy.
    const struct {
        // 1000 x 1009 is passed in full, 1010 x 1000 at half width, and 1735 x 1735 at a quarter,
        // 433.75 cut to 433. The first two lie close together on either side of the size where
        // reduction starts.
        int width, height, seenWidth;
    } sizes[] = {{1000, 1009, 1000}, {1010, 1000, 505}, {1735, 1735, 433}};
    for (const auto& s : sizes) {
        g = Script();
        CAutoRotateInTemplate step;
        CRawImage image = pxtest::GrayImage(s.width, s.height, 128);
        step.Process(image);
        EXPECT_EQ(g.rotateWidth, s.seenWidth) << s.width;
    }
    std::vector<CRawImagePlus> card(1);
    card[0].imgSource = Marked();
    CAutoRotateInTemplate step;
    // The fresh script answers 0, for which Process alone gives -1; the call for the whole card
    // reports 1 nevertheless.
    EXPECT_EQ(step.ProcessImageALL(card, 0), 1);
}

// Uses plain TEST, so the fixture does not install the scripted calls. The crop steps report 0
// although nothing was cropped, so their result does not tell whether a crop took place; the
// rotation step reports -1.
TEST(AutoStepsUnwired, NullEntriesFailAndLeaveTheImage) {
    ResetAutoStepStateForTesting();
    const CRawImage source = pxtest::GrayImage(60, 40, Pattern);
    CIDCardAutoProcess auto1;
    auto1.nCropType = 2;
    CIDCardAutoProcessEx ex;
    ex.bCrop = ex.bRotate = true;
    CAutoCropInTemplate crop;
    crop.nCropType = 2;
    CAutoRotateInTemplate rotate;
    CRawImage a = source, b = source, c = source, d = source;
    EXPECT_EQ(auto1.Process(a), 0);
    EXPECT_EQ(ex.Process(b), 0);
    EXPECT_EQ(crop.Process(c), 0);
    EXPECT_EQ(rotate.Process(d), -1);
    for (const CRawImage* image : {&a, &b, &c, &d}) EXPECT_TRUE(pxtest::SamePixels(*image, source));
}

}  // namespace
