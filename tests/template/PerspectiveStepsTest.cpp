// The perspective steps: finders against scripted answers of the
// image-processing interface, and the warp steps' destination corners.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Paint.h"
#include "template/steps/AutoStepTesting.h"
#include "template/steps/PerspectiveSteps.h"
#include "template/steps/ProcessImage.h"
#include "template/TemplateTesting.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;
using pxtest::XmlList;

// Drives the perspective correction steps with scripted corner finders in place of the real
// image-processing functions. Each scripted call writes its arguments into one shared record and
// hands back the answer and the number of output images chosen beforehand. The fixture renews that
// record and installs the functions before each test, which then builds a step by reading a small
// XML element into a CAutoProcess holder, runs it and compares the record and the image. The tests
// of the warp steps check corner coordinates, reported settings and pixels instead.
struct Finder {
    int answer = 1;
    int outputs = 1;
    int calls = 0;
    std::wstring dir, model;
    int type = -1, width = 0, height = 0, id = 0, index = 0, gpu = 0;
};
Finder f;

// Clears the list before filling it, so no output of an earlier call survives, and returns the
// chosen answer as it is, even when there are no outputs.
int Answer(std::vector<CRawImage>& outputs, CRawImage* image, int type, int width, int height) {
    ++f.calls;
    f.type = type;
    f.width = width;
    f.height = height;
    outputs.clear();
    // The output width carries the requested width in small: 900 gives 9 pixels, 896 gives 8 by
    // integer division, and 0 falls back to 1. The gray value is the position plus one, which
    // tells the first output from the second.
    for (int i = 0; i < f.outputs; ++i) outputs.push_back(pxtest::GrayImage(width > 0 ? width / 100 : 1, 3, static_cast<uint8_t>(i + 1)));
    (void)image;
    return f.answer;
}

AutoStepCalls ScriptedFinders() {
    AutoStepCalls calls;
    calls.IPPTFindFourCorners = [](std::vector<CRawImage>& o, CRawImage* i, int t, int w, int h) { return Answer(o, i, t, w, h); };
    calls.IPPTFindFourCornersDL = [](wchar_t* d, std::vector<CRawImage>& o, CRawImage* i, int t, int w, int h) {
        f.dir = d;
        return Answer(o, i, t, w, h);
    };
    calls.IPPTFindFourCornersObjDet = calls.IPPTFindFourCornersDL;
    calls.IPPTFindEightCornersDL = [](wchar_t* d, std::vector<CRawImage>& o, CRawImage* i, int t, int w, int h, int id,
                                      int index, int gpu, wchar_t* model) {
        // The strings are copied into the record, so the later checks do not depend on how long
        // the step keeps its buffers.
        f.dir = d;
        f.model = model;
        f.id = id;
        f.index = index;
        f.gpu = gpu;
        return Answer(o, i, t, w, h);
    };
    calls.IPPTFindFourPointCornersDL = calls.IPPTFindEightCornersDL;
    return calls;
}

class PerspectiveSteps : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTemplateStateForTesting();
        ResetAutoStepStateForTesting();
        f = Finder();
        SetAutoStepCallsForTesting(ScriptedFinders());
    }
    void TearDown() override { ResetAutoStepStateForTesting(); }
};

// processType on the outer element decides which step class reads the inner one. The checks here
// only report a failure and let the test go on, so callers still dereference pProcess after a
// failed read.
CAutoProcess Read(int type, const XmlElement& element) {
    CMarkup xml;
    pxtest::OpenElements(xml, {XmlElement("CAutoProcess").Attr("processType", type).Child(element)});
    CAutoProcess holder;
    EXPECT_TRUE(holder.ReadAutoProcess(xml));
    EXPECT_NE(holder.pProcess, nullptr) << type;
    return holder;
}

XmlElement Records() {
    return XmlList("vecDLKernalInfo", {XmlElement("CDLKernalInfo").Attr("nType", 0).Attr("nID", 11).Attr("nIndex", 12).Attr("strModel", "zero.bin"),
                                       XmlElement("CDLKernalInfo").Attr("nType", 1).Attr("nID", 21).Attr("nIndex", 22).Attr("strModel", "one.bin")});
}

TEST_F(PerspectiveSteps, CornerModelsPickTheirRecordByTheModelType) {
    for (int type : {29, 31}) {
        f = Finder();
        const char* element = type == 29 ? "PerspectiveEightCornersDL" : "PerspectiveFourCornersDL";
        CAutoProcess holder = Read(type, XmlElement(element).Attr("nType", 3).Attr("nWidth", 900).Attr("nHeight", 600).Child(Records()));
        CRawImage image = pxtest::GrayImage(40, 30, 7);
        // Never configured: no record, no call.
        EXPECT_EQ(holder.pProcess->Process(image), -1);
        // The model type is set per step class. The second pass, for type 31, still starts
        // unconfigured although the first pass has configured type 29.
        EXPECT_EQ(f.calls, 0);
        if (type == 29) {
            CPerspectiveEightCornersDL::SetDLKernalInfoType(1);
            CPerspectiveEightCornersDL::SetEngineDirectory(L"/models/");
        } else {
            CPerspectiveFourCornersDL::SetDLKernalInfoType(1);
            CPerspectiveFourCornersDL::SetEngineDirectory(L"/models/");
        }
        holder.SetGpuID(2);
        EXPECT_EQ(holder.pProcess->Process(image), 0);
        EXPECT_EQ(f.calls, 1);
        // Model type 1 selects the second record, hence 21, 22 and one.bin. The element's own
        // nType of 3 plays no part in that choice and goes to the finder as its type.
        EXPECT_EQ(f.id, 21);
        EXPECT_EQ(f.index, 22);
        EXPECT_EQ(f.model, L"one.bin");
        EXPECT_EQ(f.dir, L"/models/");
        EXPECT_EQ(f.gpu, 2);
        EXPECT_EQ(f.type, 3);
        EXPECT_EQ(f.width, 900);
        EXPECT_EQ(f.height, 600);
        // The first output image replaces the image.
        EXPECT_EQ(image.m_nWidth, 9);
        EXPECT_EQ(pxtest::GrayAt(image, 0, 0), 1);
    }
}

TEST_F(PerspectiveSteps, FinderAnswersAndTheRun) {
    const struct {
        int answer, outputs, result;
        // A positive answer counts as success only with an output: 2 with two images becomes 0,
        // while 3 without images is returned as 3. A negative answer is passed on and the image
        // kept, even though the finder delivered an output.
        bool replaced;
    } cases[] = {{2, 2, 0, true}, {3, 0, 3, false}, {0, 0, 0, false}, {-100, 1, -100, false}};
    for (const auto& c : cases) {
        f = Finder();
        f.answer = c.answer;
        f.outputs = c.outputs;
        CAutoProcess holder = Read(25, XmlElement("PerspectiveTransformEx").Attr("nType", 99).Attr("nWidth", 896).Attr("nHeight", 569));
        CRawImage image = pxtest::GrayImage(40, 30, 7);
        EXPECT_EQ(holder.pProcess->Process(image), c.result) << c.answer;
        EXPECT_EQ(image.m_nWidth, c.replaced ? 8 : 40) << c.answer;
        EXPECT_EQ(f.type, 99);
    }
    // The run stops at the first failing image; each processed image is
    // copied back into its source.
    f = Finder();
    f.outputs = 0;
    f.answer = 5;
    CAutoProcess holder = Read(25, XmlElement("PerspectiveTransformEx").Attr("nWidth", 500));
    std::vector<CRawImagePlus> card(2);
    card[0].imgSource = pxtest::GrayImage(40, 30, 7);
    card[1].imgSource = pxtest::GrayImage(40, 30, 8);
    EXPECT_EQ(holder.pProcess->ProcessImageALL(card, 0), 5);
    EXPECT_EQ(f.calls, 1);
    EXPECT_TRUE(card[1].imgWork.IsEmpty());
    // The answer is still 5, so the output alone turns the failure into success. The same holder
    // now reaches the second image as well, where nWidth 500 gives 5 pixels.
    f.outputs = 1;
    EXPECT_EQ(holder.pProcess->ProcessImageALL(card, 0), 0);
    EXPECT_EQ(card[1].imgSource.m_nWidth, 5);
    EXPECT_EQ(holder.pProcess->ProcessImageALL(card, 2), 1);
}

TEST_F(PerspectiveSteps, DirectoriesOfTheModelAndLocatorSteps) {
    CPerspectiveDLModel::SetEngineDirectory(L"/kernel/");
    CAutoProcess model = Read(26, XmlElement("PerspectiveDLModel").Attr("nType", 2));
    CRawImage image = pxtest::GrayImage(40, 30, 7);
    model.pProcess->Process(image);
    EXPECT_EQ(f.dir, L"/kernel/");
    EXPECT_EQ(f.type, 2);
    EXPECT_EQ(f.width, 0);  // present element, absent attribute
    CPerspectiveObjDectIDCard fresh;
    EXPECT_EQ(fresh.nType, 6);
    EXPECT_EQ(fresh.nWidth, 1039);
    EXPECT_EQ(fresh.nHeight, 709);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    fresh.Process(image);
    // Without a configured directory the step passes the working directory with a slash at its
    // end. Widening byte by byte gives the right text for an ASCII path.
    const std::string narrow = std::string(cwd) + "/";
    EXPECT_EQ(f.dir, std::wstring(narrow.begin(), narrow.end()));
    EXPECT_EQ(f.type, 6);
}

TEST_F(PerspectiveSteps, WarpDestinationCorners) {
    CAutoProcess offsets = Read(30, XmlElement("PerspectiveEightCornersDLEx").Attr("nType", 4).Attr("nWidth", 1004).Attr("nHeight", 638)
                                           .Attr("nOffsetLeft", 10).Attr("nOffsetRight", -10).Attr("nOffsetTop", 5).Attr("nOffsetBottom", -5).Child(Records()));
    const CPerspectiveEightCornersDLEx& ex = *dynamic_cast<CPerspectiveEightCornersDLEx*>(offsets.pProcess);
    // The corners are x, y pairs: top left, top right, bottom left, bottom right. Offsets are
    // added to the outermost pixel, so the right edge is 1004 - 1 - 10 = 993 and the bottom 638 -
    // 1 - 5 = 632.
    const int withOffsets[8] = {10, 5, 993, 5, 10, 632, 993, 632};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ex.nDst[i], withOffsets[i]) << i;
    EXPECT_EQ(ex.vecDLKernalInfo.size(), 2u);
    int type = 0;
    bool is180 = true, valid = true;
    offsets.GetAutoProcessInfo(type, is180, valid);
    EXPECT_EQ(type, 4);
    EXPECT_TRUE(is180 && valid);  // left as the caller set them
    CAutoProcess plain = Read(24, XmlElement("PerspectiveTransform").Attr("nWidth", 1004).Attr("nHeight", 638));
    const PerspectiveTransformIDCard& warp = *dynamic_cast<PerspectiveTransformIDCard*>(plain.pProcess);
    const int noOffsets[8] = {0, 0, 1003, 0, 0, 637, 1003, 637};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(warp.nDst[i], noOffsets[i]) << i;
    int w = 0, h = 0;
    plain.GetAutoProcessScaleInfo(w, h);
    EXPECT_EQ(w, 1004);
    EXPECT_EQ(h, 638);
    PerspectiveTransformIDCard fresh;
    EXPECT_EQ(fresh.nWidth, 1004);
    EXPECT_EQ(fresh.nHeight, 638);
}

TEST_F(PerspectiveSteps, TypesTwentyFourAndTwentyEightAndTheUpsideDownFlag) {
    for (int type : {24, 28}) {
        CAutoProcess holder = Read(type, XmlElement("PerspectiveTransform").Attr("nType", 3).Attr("nWidth", 120).Attr("nHeight", 80).Attr("bIs180Rotate", 1));
        ASSERT_NE(dynamic_cast<PerspectiveTransformIDCard*>(holder.pProcess), nullptr) << type;
        int kind = 0;
        // Both flags start opposite to the values expected below, so a call that left them alone
        // would fail the test.
        bool is180 = false, valid = true;
        holder.GetAutoProcessInfo(kind, is180, valid);
        EXPECT_EQ(kind, 3);
        EXPECT_TRUE(is180);
        EXPECT_FALSE(valid);
        // The whole image onto an output of its own size: not turned.
        const CRawImage source = pxtest::GrayImage(120, 80, [](int x, int y) { return static_cast<uint8_t>(x < 30 && y < 20 ? 0 : 255); });
        // The corners come in the same order as nDst and are inclusive, so 119 and 79 are the last
        // column and row of the 120 x 80 source.
        holder.SetFourConers(0, 0, 119, 0, 0, 79, 119, 79);
        std::vector<CRawImagePlus> card(2);
        card[0].imgSource = source;
        card[1].imgSource = source;
        EXPECT_EQ(holder.pProcess->ProcessImageALL(card, 0), 0);
        for (const CRawImagePlus& image : card) {
            ASSERT_EQ(image.imgSource.m_nWidth, 120);
            // A half turn would move the dark patch to x 90 to 119 and y 60 to 79, which covers
            // the point (114, 74). The flag is therefore reported by the step but not applied by
            // this warp. The limits 50 and 200 leave room for interpolation.
            EXPECT_LT(pxtest::GrayAt(image.imgSource, 5, 5), 50);
            EXPECT_GT(pxtest::GrayAt(image.imgSource, 114, 74), 200);
        }
    }
}

}  // namespace
