/*
 * Turns the numeric type codes of the template XML into step objects and wraps each one in a
 * holder that owns it. There are two separate code tables, one for pre-processing and one for
 * automatic processing, and a flag picks the table for both creating and copying. Reading a holder
 * creates its step and lets the step read its own element; later calls are passed on to that step.
 * Hooks from StepHooks are asked before the built-in tables. Holders are kept by value in vectors,
 * so copying one always builds a second step rather than sharing the pointer.
 */
#include "template/steps/ProcessImage.h"

#include "template/TemplateState.h"
#include "util/Commanfunc.h"
#include "template/TemplateValues.h"
#include "template/steps/AutoCropSteps.h"
#include "template/steps/Clahe.h"
#include "template/steps/EdgeCropStep.h"
#include "template/steps/FilterSteps.h"
#include "template/steps/GeometrySteps.h"
#include "template/steps/PerspectiveSteps.h"
#include "template/steps/ResizeSteps.h"
#include "template/steps/RotateImage.h"

namespace libPelvarodinex {

const CStdStringW CProcessImage::mark_vecProcessImage = L"vecProcessImage";
const CStdStringW CProcessImage::mark_PREPROCESS = L"CProcessImage";
const CStdStringW CProcessImage::attrN_ProcessType = L"processType";
const CStdStringW CProcessImage::attrN_nEnable = L"nEnable";

const CStdStringW CAutoProcess::mark_vecAutoProcess = L"vecAutoProcess";
const CStdStringW CAutoProcess::mark_vecProcessMode = L"vecProcessMode";
const CStdStringW CAutoProcess::mark_CAutoProcess = L"CAutoProcess";
const CStdStringW CAutoProcess::attrN_nMode = L"nMode";
const CStdStringW CAutoProcess::attrN_ProcessType = L"processType";

namespace {

// Each arm gets its step class as that class lands; until then the code
// gives no step, like an unknown code.
CProcessImgBase* CreatePreProcessStep(int type) {
    switch (type) {
    case 1: return new CTrueColorToGrayEx;
    case 2: return new CIDGrayToBinaryEx;
    case 6: return new CBlurAverage;
    case 7: return new CMedianFilterEx;
    case 13: return new CInvertImage;
    case 15: return new CGaussianFilter;
    case 18: return new CHistogramEqualization;
    case 19: return new CReSizeImage;
    case 20: return new COptimizeImageOnClahe;
    case 22: return new CReSizeImageEx;
    case 23: return new CImageResizer;
    case 3: return new CEraseBlackBorderEx;
    case 8: return new CTiltCorrection;
    case 9: return new CCropImage;
    case 10: return new CAutoCropInTemplate;
    case 11: return new CCorrectImgShape;
    case 12: return new CRotateEx;
    case 14: return new CAutoCropImage;
    case 17: return new CAutoRotateInTemplate;
    case 21: return new CIDCardAutoProcess;
    case 16: return new CRotateImage;
    default:  // 4, 5 and every other value: no step
        return nullptr;
    }
}

// Member-wise assignment of the step class.
template <class Step>
int Assign(const CProcessImgBase& source, CProcessImgBase& step) {
    // The casts are unchecked, so both objects must really be of class Step; the type code is the
    // only evidence of that. The assignment also carries over the base fields, including nEnable
    // and the list of images already handled.
    static_cast<Step&>(step) = static_cast<const Step&>(source);
    return 1;
}

// Member-wise assignment of the step class of `type`; 0 when the type has
// no step.
int CopyPreProcessStep(int type, const CProcessImgBase& source, CProcessImgBase& step) {
    // Must name the same class per code as CreatePreProcessStep. A code known only there would
    // yield copies that silently keep default settings, and a different class here would make the
    // casts in Assign invalid.
    switch (type) {
    case 1: return Assign<CTrueColorToGrayEx>(source, step);
    case 2: return Assign<CIDGrayToBinaryEx>(source, step);
    case 6: return Assign<CBlurAverage>(source, step);
    case 7: return Assign<CMedianFilterEx>(source, step);
    case 13: return Assign<CInvertImage>(source, step);
    case 15: return Assign<CGaussianFilter>(source, step);
    case 18: return Assign<CHistogramEqualization>(source, step);
    case 19: return Assign<CReSizeImage>(source, step);
    case 20: return Assign<COptimizeImageOnClahe>(source, step);
    case 22: return Assign<CReSizeImageEx>(source, step);
    case 23: return Assign<CImageResizer>(source, step);
    case 3: return Assign<CEraseBlackBorderEx>(source, step);
    case 8: return Assign<CTiltCorrection>(source, step);
    case 9: return Assign<CCropImage>(source, step);
    case 10: return Assign<CAutoCropInTemplate>(source, step);
    case 11: return Assign<CCorrectImgShape>(source, step);
    case 12: return Assign<CRotateEx>(source, step);
    case 14: return Assign<CAutoCropImage>(source, step);
    case 17: return Assign<CAutoRotateInTemplate>(source, step);
    case 21: return Assign<CIDCardAutoProcess>(source, step);
    case 16: return Assign<CRotateImage>(source, step);
    default:
        return 0;
    }
}

// The codes are not interchangeable with the pre-processing ones: 1 and 21 give the same class in
// both tables, but 22 is CReSizeImageEx there and CIDCardAutoProcessEx here.
CProcessImgBase* CreateAutoProcessStep(int type) {
    switch (type) {
    case 1: return new CTrueColorToGrayEx;
    case 21: return new CIDCardAutoProcess;
    case 22: return new CIDCardAutoProcessEx;
    case 23: return new CIDCardAutoProcessEx2;
    // Both codes give the same class, so the step alone cannot tell them apart; the holder's
    // processType still can.
    case 24: case 28: return new PerspectiveTransformIDCard;
    case 25: return new CPerspectiveTransformExIDCard;
    case 26: return new CPerspectiveDLModel;
    case 27: return new CPerspectiveObjDectIDCard;
    case 29: return new CPerspectiveEightCornersDL;
    case 30: return new CPerspectiveEightCornersDLEx;
    case 31: return new CPerspectiveFourCornersDL;
    default:
        return nullptr;
    }
}

// Keep in step with CreateAutoProcessStep, including the shared arm for 24 and 28, because the
// class cast to is chosen from the code alone.
int CopyAutoProcessStep(int type, const CProcessImgBase& source, CProcessImgBase& step) {
    switch (type) {
    case 1: return Assign<CTrueColorToGrayEx>(source, step);
    case 21: return Assign<CIDCardAutoProcess>(source, step);
    case 22: return Assign<CIDCardAutoProcessEx>(source, step);
    case 23: return Assign<CIDCardAutoProcessEx2>(source, step);
    case 24: case 28: return Assign<PerspectiveTransformIDCard>(source, step);
    case 25: return Assign<CPerspectiveTransformExIDCard>(source, step);
    case 26: return Assign<CPerspectiveDLModel>(source, step);
    case 27: return Assign<CPerspectiveObjDectIDCard>(source, step);
    case 29: return Assign<CPerspectiveEightCornersDL>(source, step);
    case 30: return Assign<CPerspectiveEightCornersDLEx>(source, step);
    case 31: return Assign<CPerspectiveFourCornersDL>(source, step);
    default:
        return 0;
    }
}

// A hook may replace a built-in step or add a new code. A null answer from it means "not mine",
// and the built-in table decides.
CProcessImgBase* Create(bool autoProcess, int type) {
    const TemplateStepHooks& hooks = StepHooks();
    if (hooks.create) {
        if (CProcessImgBase* step = hooks.create(autoProcess, type)) return step;
    }
    return autoProcess ? CreateAutoProcessStep(type) : CreatePreProcessStep(type);
}

// A hook that creates its own class for a built-in code has to copy that code too. If it answers
// false, the built-in table casts both steps to the built-in class.
int Copy(bool autoProcess, int type, const CProcessImgBase* source, CProcessImgBase* step) {
    if (!source || !step) return 0;
    const TemplateStepHooks& hooks = StepHooks();
    if (hooks.copy && hooks.copy(autoProcess, type, *source, *step)) return 1;
    return autoProcess ? CopyAutoProcessStep(type, *source, *step) : CopyPreProcessStep(type, *source, *step);
}

}  // namespace

// ---- CProcessImage

CProcessImage::CProcessImage(const CProcessImage& other) : processType(other.processType) {
    // When the source has a type but no step, CopyData changes nothing and the new step keeps its
    // default settings.
    pProcess = CreateObject(processType);
    if (pProcess) CopyData(other, pProcess);
}

CProcessImage& CProcessImage::operator=(const CProcessImage& other) {
    // Without this test a self-assignment would delete the very step that CopyData is about to
    // read.
    if (this == &other) return *this;
    delete pProcess;
    processType = other.processType;
    pProcess = CreateObject(processType);
    if (pProcess) CopyData(other, pProcess);
    return *this;
}

CProcessImage::~CProcessImage() { delete pProcess; }

CProcessImgBase* CProcessImage::CreateObject(int type) { return Create(false, type); }

// The step pointer is taken by reference but not replaced; only the object behind it is written.
// It must have been created for source.processType, since that code selects the class.
int CProcessImage::CopyData(const CProcessImage& source, CProcessImgBase*& step) {
    return Copy(false, source.processType, source.pProcess, step);
}

// The answer tells only whether the element was found. An unknown type code still gives true, with
// a null step, and the result of the step's own Read is not passed on.
bool CProcessImage::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_PREPROCESS)) return false;
    processType = AttribInt(xml, attrN_ProcessType);
    delete pProcess;
    pProcess = nullptr;
    // Has to be fetched before IntoElem, while the holder's element is current. It is applied
    // after the step's Read, so a non-empty value wins over whatever that Read left in nEnable.
    const CStdStringW enable = xml.GetAttrib(attrN_nEnable);
    pProcess = CreateObject(processType);
    if (pProcess) {
        xml.IntoElem();
        pProcess->Read(xml);
        // The holder's attribute: the main position is the step's element now.
        if (!enable.empty()) pProcess->nEnable = CCommanfuncIDCard::Wtoi(enable.c_str());
        xml.OutOfElem();
    }
    return true;
}

int CProcessImage::Save(CMarkup&) { return 1; }

bool CProcessImage::ReadAllProcessInfo(CMarkup& xml, std::vector<CProcessImage>& steps) {
    return ReadRecordList(xml, mark_vecProcessImage, *this, steps, true);
}

int CProcessImage::SaveAllProcessInfo(CMarkup&, std::vector<CProcessImage>&) { return 1; }

int CProcessImage::Convert(int x, int y) {
    if (pProcess) pProcess->Convert(x, y);
    return 1;
}

// Answers 0 whatever the step returned. The enable mode is not consulted here, so any check of it
// is up to the step.
int CProcessImage::ProcessImage(CRawImage& image) {
    if (pProcess) pProcess->Process(image);
    return 0;
}

int CProcessImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (pProcess) pProcess->ProcessImageALL(images, index);
    return 0;
}

// Unlike the run methods, this passes the step's own answer on. The base step answers 1 and leaves
// the point alone, the same outcome as having no step.
int CProcessImage::InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point) {
    return pProcess ? pProcess->InverseMappingPoint(images, point) : 1;
}

// The base step answers 0 after storing the values, so 1 here means that there was no step to
// store them.
int CProcessImage::SetResolution(int x, int y) { return pProcess ? pProcess->SetResolution(x, y) : 1; }

// With a step this is its nRatio, which starts at 0 in the base class; the 1 appears only when
// there is no step.
int CProcessImage::GetRatio() { return pProcess ? pProcess->GetRatio() : 1; }

// ---- CAutoProcess

CAutoProcess::CAutoProcess(const CAutoProcess& other) : processType(other.processType) {
    pProcess = CreateObject(processType);
    if (pProcess) CopyData(other, pProcess);
}

CAutoProcess& CAutoProcess::operator=(const CAutoProcess& other) {
    if (this == &other) return *this;
    delete pProcess;
    processType = other.processType;
    pProcess = CreateObject(processType);
    if (pProcess) CopyData(other, pProcess);
    return *this;
}

CAutoProcess::~CAutoProcess() { delete pProcess; }

CProcessImgBase* CAutoProcess::CreateObject(int type) { return Create(true, type); }

int CAutoProcess::CopyData(const CAutoProcess& source, CProcessImgBase*& step) {
    return Copy(true, source.processType, source.pProcess, step);
}

// Reads no enable attribute, unlike CProcessImage::Read, so nEnable stays as the step itself sets
// it, starting from 3. An unknown type still answers true, which lets the loop in
// ReadVecProcessMode go on to the following entries.
bool CAutoProcess::ReadAutoProcess(CMarkup& xml) {
    if (!xml.FindElem(mark_CAutoProcess)) return false;
    processType = AttribInt(xml, attrN_ProcessType);
    delete pProcess;
    pProcess = CreateObject(processType);
    if (pProcess) {
        xml.IntoElem();
        pProcess->Read(xml);
        xml.OutOfElem();
    }
    return true;
}

bool CAutoProcess::ReadVecProcessMode(CMarkup& xml, std::vector<AutoProcessMode>& modes) {
    if (!xml.FindElem(mark_vecProcessMode)) return false;
    AutoProcessMode mode;
    mode.nMode = AttribInt(xml, attrN_nMode);
    xml.IntoElem();
    // One holder is reused for all entries. Each read deletes the previous step and creates a new
    // one, so settings do not leak from one entry to the next, and push_back stores a deep copy.
    // Entries of unknown type are kept too, with a null step.
    CAutoProcess working;
    while (working.ReadAutoProcess(xml)) mode.vecAutoProcess.push_back(working);
    xml.OutOfElem();
    modes.push_back(mode);
    return true;
}

bool CAutoProcess::ReadVecAutoProcess(CMarkup& xml, std::vector<AutoProcessMode>& modes) {
    // Cleared before the search, so a missing block leaves an empty list and not the modes of an
    // earlier read.
    modes.clear();
    if (!xml.FindElem(mark_vecAutoProcess)) return false;
    xml.IntoElem();
    // Each successful call appends one mode, in document order. Two elements with the same nMode
    // stay two entries; they are not merged.
    while (ReadVecProcessMode(xml, modes)) {
    }
    xml.OutOfElem();
    return true;
}

int CAutoProcess::Save(CMarkup&) { return 1; }

int CAutoProcess::Convert(int x, int y) {
    if (pProcess) pProcess->Convert(x, y);
    return 1;
}

int CAutoProcess::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (pProcess) pProcess->ProcessImageALL(images, index);
    return 0;
}

int CAutoProcess::SetResolution(int x, int y) { return pProcess ? pProcess->SetResolution(x, y) : 1; }

// Goes to the step only; the holder's processType, which governs creating and copying, stays
// unchanged.
void CAutoProcess::SetProcessType(int type, int subType) {
    if (pProcess) pProcess->SetProcessType(type, subType);
}

void CAutoProcess::SetCropInfo(tagRECT rect, bool crop, float angle) {
    if (pProcess) pProcess->SetCropInfo(rect, crop, angle);
}

// Without a step, or with one that does not override the call, the arguments are left untouched,
// so callers should initialise them. The perspective warp steps report their type through the
// first one.
void CAutoProcess::GetAutoProcessInfo(int& angle, bool& cropped, bool& rotated) {
    if (pProcess) pProcess->GetAutoProcessInfo(angle, cropped, rotated);
}

void CAutoProcess::GetAutoProcessScaleInfo(int& scaleX, int& scaleY) {
    if (pProcess) pProcess->GetAutoProcessScaleInfo(scaleX, scaleY);
}

// The warp steps take the points as top-left, top-right, bottom-left, bottom-right, not in order
// around the outline. Call this before ProcessImageALL, since those corners start as zeros.
void CAutoProcess::SetFourConers(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (pProcess) pProcess->SetFourConers(x1, y1, x2, y2, x3, y3, x4, y4);
}

void CAutoProcess::SetGpuID(int gpuID) {
    if (pProcess) pProcess->SetGpuID(gpuID);
}

}  // namespace libPelvarodinex
