// Every geometry, automatic and perspective step over images of no pixels,
// one pixel, one row and one column at each depth, with the outside calls
// unwired and scripted to find something; run under the sanitizers.
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "support/Paint.h"
#include "template/steps/AutoStepTesting.h"
#include "template/steps/ProcessImage.h"
#include "template/TemplateTesting.h"

namespace {

using namespace libPelvarodinex;

// Each scripted call reports a find, so in the second pass the steps also run the code that uses
// the reported regions, directions and images.
AutoStepCalls Finding() {
    AutoStepCalls calls;
    calls.IPAutoCropImage = [](unsigned char**, int, int, int, int, int& count, bool& horizontal) {
        count = 1;
        horizontal = true;
        return 1;
    };
    calls.IPGetCropRegion = [](int, int& l, int& t, int& r, int& b, int& code, float& angle) {
        // The box begins one pixel outside the image on the left and reaches column 7, so it fits
        // none of the shapes used below.
        l = -1;
        t = 0;
        r = 7;
        b = 9;
        code = 0;
        angle = 0.1f;
        return 0;
    };
    calls.IPJudgeTextDirect = [](unsigned char*, int, int, int, int, int& direction) {
        direction = 3;
        return 1;
    };
    calls.IPPTFindFourCorners = [](std::vector<CRawImage>& o, CRawImage* image, int, int, int) {
        // The one image handed back is a copy of the input, so it is just as small, and empty when
        // the input is empty.
        o.assign(1, *image);
        return 1;
    };
    calls.AutoRotate = [](CRawImage&, int) { return 3; };
    return calls;
}

CRawImage Blank(int w, int h, int bits) {
    CRawImage image;
    // The 0 x 0 shape is a default-constructed image that never went through Init, whatever depth
    // was asked for.
    if (w == 0 && h == 0) return image;
    image.Init(w, h, bits, 300);
    return image;
}

TEST(AutoStepsTinyImages, EveryStepEveryShape) {
    // Code 21 is in both lists because both factories accept it.
    const int pre[] = {3, 8, 9, 10, 11, 12, 14, 17, 21};
    const int autos[] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    const int shapes[][2] = {{0, 0}, {1, 1}, {1, 9}, {9, 1}, {2, 2}};
    // The first pass runs with the calls as the reset leaves them, the second with the scripted
    // ones. Both resets come first so that neither pass inherits state.
    for (int scripted = 0; scripted < 2; ++scripted) {
        ResetTemplateStateForTesting();
        ResetAutoStepStateForTesting();
        if (scripted) SetAutoStepCallsForTesting(Finding());
        for (int bits : {1, 8, 24}) {
            for (const auto& shape : shapes) {
                // The steps are made anew for each depth and shape, so nothing remembered from one
                // image can change how the next is handled.
                std::vector<CProcessImgBase*> steps;
                for (int type : pre) steps.push_back(CProcessImage::CreateObject(type));
                for (int type : autos) steps.push_back(CAutoProcess::CreateObject(type));
                for (CProcessImgBase* step : steps) {
                    ASSERT_NE(step, nullptr);
                    step->SetResolution(300, 300);
                    // This rectangle overhangs each of the shapes in at least one direction; even
                    // the 9 x 1 image has only one of its five rows.
                    step->rcProcess = {0, 0, 5, 5};
                    step->SetCropInfo(tagRECT{0, 0, 1, 1}, true, 0.1f);
                    step->SetFourConers(0, 0, 1, 0, 0, 1, 1, 1);
                    CRawImage image = Blank(shape[0], shape[1], bits);
                    // Results are not compared. The test asks only that the calls return cleanly,
                    // which is why it relies on the sanitizers.
                    step->Process(image);
                    std::vector<CRawImagePlus> card(2);
                    card[0].imgSource = Blank(shape[0], shape[1], bits);
                    // The second image has width and height exchanged, so a 1 x 9 image shares its
                    // list with a 9 x 1 one.
                    card[1].imgSource = Blank(shape[1], shape[0], bits);
                    step->ProcessImageALL(card, 0);
                    tagPOINT point = {0, 0};
                    // The point is mapped back after the list has been processed and before the
                    // temporary data goes, the order in which a step's stored geometry is still
                    // there.
                    step->InverseMappingPoint(card, point);
                    step->RemoveTemporaryData();
                    // CreateObject hands over ownership, and no holder takes the step here.
                    delete step;
                }
            }
        }
    }
    // Takes the scripted calls out again so that later tests in the same program do not meet them.
    ResetAutoStepStateForTesting();
}

}  // namespace

namespace {

using namespace libPelvarodinex;

TEST(AutoStepsFactory, CodesGiveTheirClassAndHoldersCloneTheSettings) {
    ResetTemplateStateForTesting();
    const int pre[] = {3, 8, 9, 10, 11, 12, 14, 17, 21};
    for (int type : pre) {
        CProcessImage holder;
        holder.processType = type;
        // The holder takes the step over: nothing in this loop deletes it, unlike the bare steps
        // at the end of the test.
        holder.pProcess = CProcessImage::CreateObject(type);
        ASSERT_NE(holder.pProcess, nullptr) << type;
        holder.pProcess->rcProcess.left = 77;
        holder.pProcess->vecProcessed.push_back(1);
        CProcessImage copy(holder);
        ASSERT_NE(copy.pProcess, nullptr);
        EXPECT_NE(copy.pProcess, holder.pProcess);
        // typeid of the dereferenced pointer gives the dynamic class, so a copy cut down to the
        // base class would fail here.
        EXPECT_EQ(typeid(*copy.pProcess), typeid(*holder.pProcess)) << type;
        EXPECT_EQ(copy.pProcess->rcProcess.left, 77) << type;
        // The list of processed indices travels with the copy, so a cloned step still counts image
        // 1 as done.
        EXPECT_EQ(copy.pProcess->IsHaveProcessed(1), 1) << type;
    }
    const int autos[] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    for (int type : autos) {
        CAutoProcess holder;
        holder.processType = type;
        holder.pProcess = CAutoProcess::CreateObject(type);
        ASSERT_NE(holder.pProcess, nullptr) << type;
        holder.pProcess->rcProcess.top = 55;
        CAutoProcess copy(holder);
        ASSERT_NE(copy.pProcess, nullptr);
        EXPECT_EQ(typeid(*copy.pProcess), typeid(*holder.pProcess)) << type;
        EXPECT_EQ(copy.pProcess->rcProcess.top, 55) << type;
    }
    // Codes 24 and 28 are two numbers for one class.
    CProcessImgBase* a = CAutoProcess::CreateObject(24);
    CProcessImgBase* b = CAutoProcess::CreateObject(28);
    EXPECT_EQ(typeid(*a), typeid(*b));
    delete a;
    delete b;
    // The pre-processing code 21 is the automatic-processing 21.
    CProcessImgBase* p = CProcessImage::CreateObject(21);
    CProcessImgBase* q = CAutoProcess::CreateObject(21);
    EXPECT_EQ(typeid(*p), typeid(*q));
    delete p;
    delete q;
}

}  // namespace
