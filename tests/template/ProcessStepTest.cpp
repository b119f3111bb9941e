// The step framework: holders without a step, the enable mode, the usual
// run over all images, reading the holders and copying them.
#include <gtest/gtest.h>

#include <vector>

#include "template/records/LocateInfo.h"
#include "template/steps/ProcessImage.h"
#include "template/records/RectInfo.h"
#include "template/TemplateTesting.h"
#include "template/TemplateValues.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;
using pxtest::XmlList;

// A step that reads "CTestStep" with a "RECT" and one number, and counts
// what it is asked to do.
class TestStep : public CProcessImgBase {
public:
    // Returns false before touching any member when the element is missing, so the step then keeps
    // its defaults.
    bool Read(CMarkup& xml) override {
        if (!xml.FindElem(L"CTestStep")) return false;
        nValue = AttribInt(xml, L"nValue");
        GetProcessRect(xml);
        return true;
    }
    int Save(CMarkup&) override { return 1; }
    // The 1 returned here does not reach the caller of the holder: CProcessImage::ProcessImage
    // answers 0 after running this step.
    int Process(CRawImage&) override {
        ++nProcessed;
        return 1;
    }
    // Hands the run two parts: the first measures on the image at the given index, the second is
    // applied to each image not yet handled. Recording nLightType shows which image was measured,
    // and nProcessed counts the applications.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override {
        return RunOverAllImages(
            images, index, [this](CRawImagePlus& image) { nMeasuredOn = image.nLightType; },
            [this](CRawImage& image) { Process(image); });
    }
    int nValue = 0;
    int nProcessed = 0;
    int nMeasuredOn = -1;
};

constexpr int kTestType = 9;

// Type 9 gives a test step in both kinds of holder, type 29 only in a CAutoProcess. The caller
// receives a new object, and a null answer, as for type 99, leaves the holder without a step in
// these tests.
CProcessImgBase* CreateTestStep(bool autoProcess, int type) {
    return type == kTestType || (autoProcess && type == 29) ? new TestStep : nullptr;
}

// The casts hold only because CreateTestStep makes nothing but TestStep objects. The assignment
// takes over the run state too, that is the counters and vecProcessed, not just the settings read
// from XML.
int CopyTestStep(bool, int, const CProcessImgBase& source, CProcessImgBase& step) {
    static_cast<TestStep&>(step) = static_cast<const TestStep&>(source);
    return 1;
}

class ProcessSteps : public ::testing::Test {
protected:
    void SetUp() override {
        TemplateStepHooks hooks;
        hooks.create = CreateTestStep;
        hooks.copy = CopyTestStep;
        SetStepHooksForTesting(hooks);
    }
    void TearDown() override { ResetTemplateStateForTesting(); }
};

// Builds one image per entry, with a source of 8 x 6 pixels and an empty working image. The light
// type is the index plus one, so a measurement on index 2 shows up as 3 and cannot be confused
// with the initial -1.
std::vector<CRawImagePlus> Images(const std::vector<int>& sources) {
    std::vector<CRawImagePlus> images(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        images[i].nImageSource = sources[i];
        images[i].nLightType = static_cast<int>(i) + 1;
        images[i].imgSource.Init(8, 6, 8, 300);
    }
    return images;
}

TEST(ProcessStepsPlain, TypesWithoutAStepPassEverythingOver) {
    // This test does not use the fixture, so it clears the hooks and other template state itself
    // before relying on the built-in type tables.
    ResetTemplateStateForTesting();
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlList("vecProcessImage", {XmlElement("CProcessImage").Attr("processType", 4),
                                          XmlElement("CProcessImage").Attr("processType", 5).Attr("nEnable", "1"),
                                          XmlElement("CProcessImage").Attr("processType", 99)})});
    std::vector<CProcessImage> steps;
    CProcessImage working;
    ASSERT_TRUE(working.ReadAllProcessInfo(xml, steps));
    ASSERT_EQ(steps.size(), 3u);
    std::vector<CRawImagePlus> images = Images({0});
    CRawImage image;
    for (CProcessImage& step : steps) {
        EXPECT_EQ(step.pProcess, nullptr);
        // Without a step the answers differ by operation: converting, mapping a point and setting
        // the resolution give 1, while processing gives 0 and so looks like success to the caller.
        EXPECT_EQ(step.Convert(100, 100), 1);
        EXPECT_EQ(step.ProcessImage(image), 0);
        EXPECT_EQ(step.ProcessImageALL(images, 0), 0);
        tagPOINT point = {3, 4};
        EXPECT_EQ(step.InverseMappingPoint(images, point), 1);
        EXPECT_EQ(point.x, 3);
        EXPECT_EQ(step.SetResolution(200, 200), 1);
        EXPECT_EQ(step.GetRatio(), 1);
        CProcessImage copy(step);
        EXPECT_EQ(copy.pProcess, nullptr);
        EXPECT_EQ(copy.processType, step.processType);
    }
    // A holder without a step does not even prepare the working image, unlike a run of a real
    // step, which fills it from the source.
    EXPECT_TRUE(images[0].imgWork.IsEmpty());
    // Codes outside either table have no step class.
    for (int type : {-1, 0, 4, 5, 24, 40}) EXPECT_EQ(CProcessImage::CreateObject(type), nullptr) << type;
    for (int type : {-1, 0, 2, 20, 32, 40}) EXPECT_EQ(CAutoProcess::CreateObject(type), nullptr) << type;
}

TEST_F(ProcessSteps, EnableModeAgainstTheImageSource) {
    const struct {
        int mode, source;
        bool runs;
    } cases[] = {
        {1, 0, true}, {1, 1, false}, {2, 0, false}, {2, 1, true},
        {3, 0, true}, {3, 1, true},  {0, 0, false}, {0, 1, false},
    };
    for (const auto& c : cases) {
        TestStep step;
        step.nEnable = c.mode;
        // The second image has the opposite source, yet it shares the fate of the first. With mode
        // 1 and source 0 both are processed, because only the image at the given index is compared
        // with the mode. Mode 1 admits source 0, mode 2 source 1, mode 3 both and mode 0 neither.
        std::vector<CRawImagePlus> images = Images({c.source, 1 - c.source});
        EXPECT_EQ(step.Check(images, 0), c.runs) << c.mode << " " << c.source;
        // Not to run: every image counts as handled, so the run does nothing.
        EXPECT_EQ(step.vecProcessed.size(), c.runs ? 0u : 2u);
        EXPECT_EQ(step.ProcessImageALL(images, 0), 0);
        EXPECT_EQ(step.nProcessed, c.runs ? 2 : 0);
    }
    TestStep step;
    step.nEnable = 1;
    std::vector<CRawImagePlus> images = Images({0});
    // An index past the end is refused even though mode 1 would admit the only image.
    EXPECT_FALSE(step.Check(images, 5));
}

TEST_F(ProcessSteps, UsualRunOverAllImages) {
    TestStep step;
    std::vector<CRawImagePlus> images = Images({0, 0, 0});
    // An index equal to the size or below zero gives 1, and the run stops before it creates a
    // working image.
    EXPECT_EQ(step.ProcessImageALL(images, 3), 1);
    EXPECT_EQ(step.ProcessImageALL(images, -1), 1);
    EXPECT_TRUE(images[0].imgWork.IsEmpty());
    // This image gets a working image of its own size beforehand, 2 pixels wide against 8 in the
    // source, so that overwriting it would show.
    images[1].imgWork.Init(2, 2, 24, 300);
    EXPECT_EQ(step.ProcessImageALL(images, 2), 0);
    EXPECT_EQ(step.nMeasuredOn, 3);
    EXPECT_EQ(step.nProcessed, 3);
    EXPECT_EQ(images[0].imgWork.m_nWidth, 8);
    EXPECT_EQ(images[1].imgWork.m_nWidth, 2);  // a working image is kept
    EXPECT_EQ(step.IsHaveProcessed(1), 1);
    // Everything handled: measured and applied no more.
    step.nMeasuredOn = -1;
    EXPECT_EQ(step.ProcessImageALL(images, 0), 0);
    EXPECT_EQ(step.nProcessed, 3);
    EXPECT_EQ(step.nMeasuredOn, -1);
    // Forgetting the handled indices is what allows the same step to run again. The next run
    // applies it to all three images, taking the count from 3 to 6, and measures on index 0, whose
    // light type is 1.
    step.RemoveTemporaryData();
    EXPECT_EQ(step.IsHaveProcessed(1), 0);
    EXPECT_EQ(step.ProcessImageALL(images, 0), 0);
    EXPECT_EQ(step.nProcessed, 6);
    EXPECT_EQ(step.nMeasuredOn, 1);
}

TEST_F(ProcessSteps, HoldersReadTheirStepAndTheEnableMode) {
    const XmlElement child = XmlElement("CTestStep").Attr("nValue", 7).Child(pxtest::XmlRect(1000, 2000, 9000, 8000));
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlList("vecProcessImage",
                      {XmlElement("CProcessImage").Attr("processType", kTestType).Child(child),
                       XmlElement("CProcessImage").Attr("processType", kTestType).Attr("nEnable", "0").Child(child),
                       XmlElement("CProcessImage").Attr("processType", kTestType).Attr("nEnable", ""),
                       XmlElement("CProcessImage").Attr("processType", kTestType).Attr("nEnable", "2").Child(child)})});
    std::vector<CProcessImage> steps;
    CProcessImage working;
    ASSERT_TRUE(working.ReadAllProcessInfo(xml, steps));
    ASSERT_EQ(steps.size(), 4u);
    const TestStep* first = static_cast<const TestStep*>(steps[0].pProcess);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nValue, 7);
    // An absent nEnable means 3, which admits both image sources.
    EXPECT_EQ(first->nEnable, 3);
    EXPECT_EQ(first->rcProcess.right, 9000);
    EXPECT_EQ(steps[1].pProcess->nEnable, 0);
    // Step element missing: the step keeps its defaults.
    EXPECT_EQ(static_cast<const TestStep*>(steps[2].pProcess)->nValue, 0);
    EXPECT_EQ(steps[2].pProcess->nEnable, 3);
    // The holder's number, not one of the step's element.
    EXPECT_EQ(steps[3].pProcess->nEnable, 2);

    // The rectangle is stored in ten-thousandths of the image size and overwritten in place with
    // pixels: left 1000 * 500 / 10000 = 50, top 2000 * 300 / 10000 = 60, right 450 and bottom 240.
    EXPECT_EQ(steps[0].Convert(500, 300), 1);
    const tagRECT r = steps[0].pProcess->rcProcess;
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 450);
    EXPECT_EQ(r.bottom, 240);
    // With a step present the holder answers 0 here, against 1 without one, and passes the
    // resolution on.
    EXPECT_EQ(steps[0].SetResolution(200, 150), 0);
    EXPECT_EQ(steps[0].pProcess->nResolutionY, 150);
    steps[0].pProcess->nRatio = 4;
    EXPECT_EQ(steps[0].GetRatio(), 4);
    CRawImage image;
    EXPECT_EQ(steps[0].ProcessImage(image), 0);
    EXPECT_EQ(static_cast<const TestStep*>(steps[0].pProcess)->nProcessed, 1);
}

TEST_F(ProcessSteps, CopiesOwnIndependentSteps) {
    CProcessImage holder;
    holder.processType = kTestType;
    holder.pProcess = CProcessImage::CreateObject(kTestType);
    ASSERT_NE(holder.pProcess, nullptr);
    holder.pProcess->rcProcess = {1000, 2000, 9000, 8000};
    holder.pProcess->vecProcessed = {0, 2};
    // Construction and assignment are separate paths, and both have to create a new step instead
    // of sharing the pointer. The list of handled images travels with the copy.
    CProcessImage copy(holder);
    CProcessImage assigned;
    assigned = holder;
    ASSERT_NE(copy.pProcess, nullptr);
    EXPECT_NE(copy.pProcess, holder.pProcess);
    EXPECT_NE(assigned.pProcess, holder.pProcess);
    EXPECT_EQ(copy.pProcess->vecProcessed, (std::vector<int32_t>{0, 2}));
    // Converting rewrites the rectangle of this copy alone. A shared step would show 50 in the
    // other two holders as well.
    copy.Convert(500, 300);
    EXPECT_EQ(copy.pProcess->rcProcess.left, 50);
    EXPECT_EQ(holder.pProcess->rcProcess.left, 1000);
    EXPECT_EQ(assigned.pProcess->rcProcess.left, 1000);
    // Self-assignment must keep the step: releasing the old one before copying would leave nothing
    // to copy from.
    assigned = assigned;
    EXPECT_EQ(assigned.pProcess->rcProcess.right, 9000);
    // Large template values convert without overflow.
    holder.pProcess->rcProcess = {2147483647, 0, 0, 0};
    // The product 2147483647 * 3000 does not fit into 32 bits, so it has to be formed in 64 bits
    // before the division, which brings it down to 644245094.
    holder.Convert(3000, 3000);
    EXPECT_EQ(holder.pProcess->rcProcess.left, static_cast<int>(int64_t{2147483647} * 3000 / 10000));
}

TEST_F(ProcessSteps, LocateInfoConvertsTheStepsOfItsMethods) {
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlElement("CLocateInfo")
                  .Child(XmlList("vecCLocateMethod",
                                 {XmlElement("CLocateMethod")
                                      .Attr("nLocateMethod", 3)
                                      .Child(XmlList("vecProcessImage",
                                                     {XmlElement("CProcessImage").Attr("processType", kTestType).Child(
                                                         XmlElement("CTestStep").Child(pxtest::XmlRect(1000, 2000, 9000, 8000)))}))
                                      .Child(XmlElement("CKernalInfo").Attr("nKernalSubType", 2)),
                                  XmlElement("CLocateMethod")}))});
    CLocateInfo info;
    ASSERT_TRUE(info.Read(xml));
    ASSERT_EQ(info.vecLocateMethod.size(), 2u);
    EXPECT_TRUE(info.vecLocateMethod[0].bHaveKernal);
    EXPECT_EQ(info.vecLocateMethod[0].kernalInfo.nKernalSubType, 2);
    EXPECT_FALSE(info.vecLocateMethod[1].bHaveKernal);
    EXPECT_TRUE(info.vecLocateMethod[1].vecProcessImage.empty());
    // One call on the outer record passes through its methods to the steps they hold, and the
    // second method, with no steps, has to be passed over without trouble.
    info.Convert(500, 300);
    const tagRECT r = info.vecLocateMethod[0].vecProcessImage[0].pProcess->rcProcess;
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, 240);
}

TEST_F(ProcessSteps, AutomaticProcessingModes) {
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlElement("vecAutoProcess")
                  .Child(XmlElement("vecProcessMode").Attr("nMode", 2))
                  .Child(XmlElement("vecProcessMode")
                             .Attr("nMode", 5)
                             .Child(XmlElement("CAutoProcess").Attr("processType", 29).Attr("nEnable", "0").Child(
                                 XmlElement("CTestStep").Attr("nValue", 3)))
                             .Child(XmlElement("CAutoProcess").Attr("processType", 99)))});
    // The list starts with three entries but ends with the two modes of the XML, so reading
    // replaces what was there instead of adding to it.
    std::vector<CAutoProcess::AutoProcessMode> modes(3);
    CAutoProcess working;
    ASSERT_TRUE(working.ReadVecAutoProcess(xml, modes));
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].nMode, 2);
    EXPECT_TRUE(modes[0].vecAutoProcess.empty());
    EXPECT_EQ(modes[1].nMode, 5);
    ASSERT_EQ(modes[1].vecAutoProcess.size(), 2u);
    CAutoProcess& step = modes[1].vecAutoProcess[0];
    ASSERT_NE(step.pProcess, nullptr);
    EXPECT_EQ(static_cast<TestStep*>(step.pProcess)->nValue, 3);
    EXPECT_EQ(step.pProcess->nEnable, 3);  // "nEnable" is not read here
    // An unknown type still takes its place in the list, with a null step, so positions match the
    // XML and users have to expect the null.
    EXPECT_EQ(modes[1].vecAutoProcess[1].pProcess, nullptr);
    // The base operations do nothing; forwarded calls reach the step.
    int angle = 7, sx = 1, sy = 2;
    bool cropped = true, rotated = false;
    step.GetAutoProcessInfo(angle, cropped, rotated);
    step.GetAutoProcessScaleInfo(sx, sy);
    EXPECT_EQ(angle, 7);
    EXPECT_TRUE(cropped);
    EXPECT_EQ(sx, 1);
    step.SetProcessType(1, 2);
    step.SetCropInfo(tagRECT{0, 0, 1, 1}, true, 0.5f);
    step.SetFourConers(0, 0, 1, 0, 0, 1, 1, 1);
    step.SetGpuID(1);
    EXPECT_EQ(step.SetResolution(100, 100), 0);
    EXPECT_EQ(modes[1].vecAutoProcess[1].SetResolution(100, 100), 1);
    std::vector<CRawImagePlus> images = Images({0});
    EXPECT_EQ(step.ProcessImageALL(images, 0), 0);
    EXPECT_EQ(static_cast<TestStep*>(step.pProcess)->nProcessed, 1);
    const CAutoProcess copy(step);
    EXPECT_NE(copy.pProcess, step.pProcess);
    // The count of 1 was made by the run above, so the copy carries the state of the step and not
    // only its settings.
    EXPECT_EQ(static_cast<TestStep*>(copy.pProcess)->nProcessed, 1);
    // No block: an empty mode list.
    CMarkup none;
    // The mode element stands here without its enclosing vecAutoProcess. Reading then returns
    // false and also clears the two modes left from the first read.
    pxtest::OpenElements(none, {XmlElement("vecProcessMode")});
    EXPECT_FALSE(working.ReadVecAutoProcess(none, modes));
    EXPECT_TRUE(modes.empty());
}

}  // namespace
