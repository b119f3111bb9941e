// Class-wide state of the geometry, automatic and perspective steps, in one
// place: the found border area, the applied skew angle, the perspective
// model directories and model types, and the table of outside calls.
#include "crop/IP.h"
#include "template/steps/AutoStepCalls.h"
#include "template/steps/AutoStepTesting.h"
#include "template/steps/GeometrySteps.h"
#include "template/steps/PerspectiveSteps.h"
#include "template/steps/RotateImage.h"

namespace libPelvarodinex {

// ResetAutoStepStateForTesting repeats these starting values by hand. A value changed or added
// here has to be entered there too, or one test leaves its state to the next.
tagRECT CEraseBlackBorderEx::nArea = {0, 0, 0, 0};
double CTiltCorrection::return_angle = 0.0;
// Each of the four classes has a directory of its own, so setting one leaves the other three as
// they were. Being static, the value is shared by all instances of its class and outlives any
// single step.
CStdStringW CPerspectiveDLModel::m_DLDirectory;
CStdStringW CPerspectiveEightCornersDL::m_DLDirectory;
CStdStringW CPerspectiveFourCornersDL::m_DLDirectory;
CStdStringW CPerspectiveEightCornersDLEx::m_DLDirectory;
int CPerspectiveEightCornersDL::DLKernalInfoType = -1;
int CPerspectiveFourCornersDL::DLKernalInfoType = -1;
int CPerspectiveEightCornersDLEx::DLKernalInfoType = -1;

namespace {

// Each rotation runs on a step of its own, as the steps' callers expect.
int RotateOnFreshStep(CRawImage& image, int mode) {
    // The local step starts with freshly constructed fields, so nothing one rotation stores in its
    // members reaches the next; only class-wide state carries over.
    CRotateImage step;
    return step.AutoRotate(image, mode);
}

// Returns a new table by value, which lets the first use and the test reset share one list. The
// leading :: picks the global engine functions. Since AutoStepCalls spells out each pointer type,
// an engine function whose signature changes stops compiling here rather than being called with
// the wrong arguments.
AutoStepCalls DefaultCalls() {
    AutoStepCalls calls;
    calls.IPAutoCropImage = ::IPAutoCropImage;
    calls.IPGetCropRegion = ::IPGetCropRegion;
    calls.IPJudgeTextDirect = ::IPJudgeTextDirect;
    calls.IPPTFindFourCorners = ::IPPTFindFourCorners;
    calls.IPPTFindFourCornersDL = ::IPPTFindFourCornersDL;
    calls.IPPTFindEightCornersDL = ::IPPTFindEightCornersDL;
    calls.IPPTFindFourPointCornersDL = ::IPPTFindFourPointCornersDL;
    calls.IPPTFindFourCornersObjDet = ::IPPTFindFourCornersObjDet;
    // AutoRotate is a member function and needs an object, so a free function of the matching
    // signature goes into the table in its place.
    calls.AutoRotate = RotateOnFreshStep;
    calls.IPSetROI = ::IPSetROI;
    calls.IPSetMinRegionInfo = ::IPSetMinRegionInfo;
    calls.IPSetDetectSideLineMethod = ::IPSetDetectSideLineMethod;
    calls.IPIsDetectRegionValid = ::IPIsDetectRegionValid;
    calls.IPIsDetect180Rotate = ::IPIsDetect180Rotate;
    calls.IPIsRotateConfirmRegion = ::IPIsRotateConfirmRegion;
    calls.IPSetIDCardType = ::IPSetIDCardType;
    calls.IPConfirmSideLine = ::IPConfirmSideLine;
    calls.IPConfirmSideLineEx = ::IPConfirmSideLineEx;
    calls.IPGetConfirmRegion = ::IPGetConfirmRegion;
    calls.IPGetSideLine = ::IPGetSideLine;
    calls.IPLoadImageData = ::IPLoadImageData;
    calls.IPSetVideoStreamDetectSideLineMethod = ::IPSetVideoStreamDetectSideLineMethod;
    calls.IPSetPixClear = ::IPSetPixClear;
    calls.IPSetCardScale = ::IPSetCardScale;
    calls.IPGetFourCorners = ::IPGetFourCorners;
    calls.IPGetFourCornersRT = ::IPGetFourCornersRT;
    calls.IPGetDrawCorners = ::IPGetDrawCorners;
    calls.IPGetCropPos = ::IPGetCropPos;
    calls.IPSetGradientRegion = ::IPSetGradientRegion;
    calls.IPGetRegionGradient = ::IPGetRegionGradient;
    calls.IPGetRegionGradientEx = ::IPGetRegionGradientEx;
    calls.IPSetTiltCorrectionInfo = ::IPSetTiltCorrectionInfo;
    calls.IPDetectCardBorderEx = ::IPDetectCardBorderEx;
    calls.IPSetExpandCardType = ::IPSetExpandCardType;
    calls.IPGetProdDirectAngle = ::IPGetProdDirectAngle;
    calls.GetDlCropPos = ::GetDlCropPos;
    return calls;
}

// A function-local static is built on the first call, so the table is ready even when another
// file's static initialiser asks for it. The language guards that first build against concurrent
// callers, but later assignments take no lock: swap the table only while no step is running.
AutoStepCalls& Table() {
    static AutoStepCalls table = DefaultCalls();
    return table;
}

}  // namespace

// The test functions assign into this same object, so a reference that a caller has kept shows the
// new entries after a swap.
const AutoStepCalls& StepCalls() { return Table(); }

namespace stepcall {

int AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int kind, int& count, bool& horizontal) {
    // The pointer is read once into a local, so the one that is tested is also the one that is
    // called. The other wrappers follow the same pattern.
    auto f = StepCalls().IPAutoCropImage;
    return f ? f(rows, width, height, bitCount, kind, count, horizontal) : -1;
}

int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& code, float& angle) {
    auto f = StepCalls().IPGetCropRegion;
    return f ? f(index, left, top, right, bottom, code, angle) : -1;
}

int JudgeTextDirect(unsigned char* pixels, int width, int height, int bitCount, int type, int& direction) {
    auto f = StepCalls().IPJudgeTextDirect;
    return f ? f(pixels, width, height, bitCount, type, direction) : -1;
}

int PTFindFourCorners(std::vector<CRawImage>& outputs, CRawImage* image, int docType, int width, int height) {
    auto f = StepCalls().IPPTFindFourCorners;
    return f ? f(outputs, image, docType, width, height) : -1;
}

int PTFindFourCornersDL(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType, int width,
                        int height) {
    auto f = StepCalls().IPPTFindFourCornersDL;
    return f ? f(modelDir, outputs, image, docType, width, height) : -1;
}

int PTFindEightCornersDL(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                         int width, int height, int modelId, int modelIndex, int gpuId, wchar_t* modelName) {
    auto f = StepCalls().IPPTFindEightCornersDL;
    return f ? f(modelDir, outputs, image, docType, width, height, modelId, modelIndex, gpuId, modelName) : -1;
}

int PTFindFourPointCornersDL(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                             int width, int height, int modelId, int modelIndex, int gpuId, wchar_t* modelName) {
    auto f = StepCalls().IPPTFindFourPointCornersDL;
    return f ? f(modelDir, outputs, image, docType, width, height, modelId, modelIndex, gpuId, modelName) : -1;
}

int PTFindFourCornersObjDet(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                            int width, int height) {
    auto f = StepCalls().IPPTFindFourCornersObjDet;
    return f ? f(modelDir, outputs, image, docType, width, height) : -1;
}

int AutoRotate(CRawImage& image, int mode) {
    auto f = StepCalls().AutoRotate;
    return f ? f(image, mode) : -1;
}

}  // namespace stepcall

// Replaces the whole table, not just the entries the test filled in. To script one entry and keep
// the engine behind the rest, copy StepCalls(), change the copy and pass that.
void SetAutoStepCallsForTesting(const AutoStepCalls& calls) { Table() = calls; }

void ResetAutoStepStateForTesting() {
    Table() = DefaultCalls();
    CEraseBlackBorderEx::nArea = {0, 0, 0, 0};
    CTiltCorrection::return_angle = 0.0;
    CPerspectiveDLModel::m_DLDirectory.clear();
    CPerspectiveEightCornersDL::m_DLDirectory.clear();
    CPerspectiveFourCornersDL::m_DLDirectory.clear();
    CPerspectiveEightCornersDLEx::m_DLDirectory.clear();
    CPerspectiveEightCornersDL::DLKernalInfoType = -1;
    CPerspectiveFourCornersDL::DLKernalInfoType = -1;
    CPerspectiveEightCornersDLEx::DLKernalInfoType = -1;
}

}  // namespace libPelvarodinex
