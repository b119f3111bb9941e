#include "template/steps/ProcessImage.h"

#include "template/TemplateState.h"
#include "template/TemplateValues.h"
#include "template/steps/Clahe.h"
#include "template/steps/FilterSteps.h"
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
    case 16: return new CRotateImage;
    case 3:   // CEraseBlackBorderEx
    case 8:   // CTiltCorrection
    case 9:   // CCropImage
    case 10:  // CAutoCropInTemplate
    case 11:  // CCorrectImgShape
    case 12:  // CRotateEx
    case 14:  // CAutoCropImage
    case 17:  // CAutoRotateInTemplate
    case 21:  // CIDCardAutoProcess
    default:  // 4, 5 and every other value: no step
        return nullptr;
    }
}

// Member-wise assignment of the step class.
template <class Step>
int Assign(const CProcessImgBase& source, CProcessImgBase& step) {
    static_cast<Step&>(step) = static_cast<const Step&>(source);
    return 1;
}

// Member-wise assignment of the step class of `type`; 0 when the type has
// no step.
int CopyPreProcessStep(int type, const CProcessImgBase& source, CProcessImgBase& step) {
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
    case 16: return Assign<CRotateImage>(source, step);
    case 3: case 8: case 9: case 10: case 11: case 12: case 14: case 17: case 21:
    default:
        return 0;
    }
}

CProcessImgBase* CreateAutoProcessStep(int type) {
    switch (type) {
    case 1: return new CTrueColorToGrayEx;
    case 21:  // CIDCardAutoProcess
    case 22:  // CIDCardAutoProcessEx
    case 23:  // CIDCardAutoProcessEx2
    case 24:  // PerspectiveTransformIDCard
    case 28:  // PerspectiveTransformIDCard
    case 25:  // CPerspectiveTransformExIDCard
    case 26:  // CPerspectiveDLModel
    case 27:  // CPerspectiveObjDectIDCard
    case 29:  // CPerspectiveEightCornersDL
    case 30:  // CPerspectiveEightCornersDLEx
    case 31:  // CPerspectiveFourCornersDL
    default:
        return nullptr;
    }
}

int CopyAutoProcessStep(int type, const CProcessImgBase& source, CProcessImgBase& step) {
    switch (type) {
    case 1: return Assign<CTrueColorToGrayEx>(source, step);
    case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29:
    case 30: case 31:
    default:
        return 0;
    }
}

CProcessImgBase* Create(bool autoProcess, int type) {
    const TemplateStepHooks& hooks = StepHooks();
    if (hooks.create) {
        if (CProcessImgBase* step = hooks.create(autoProcess, type)) return step;
    }
    return autoProcess ? CreateAutoProcessStep(type) : CreatePreProcessStep(type);
}

int Copy(bool autoProcess, int type, const CProcessImgBase* source, CProcessImgBase* step) {
    if (!source || !step) return 0;
    const TemplateStepHooks& hooks = StepHooks();
    if (hooks.copy && hooks.copy(autoProcess, type, *source, *step)) return 1;
    return autoProcess ? CopyAutoProcessStep(type, *source, *step) : CopyPreProcessStep(type, *source, *step);
}

}  // namespace

// ---- CProcessImage

CProcessImage::CProcessImage(const CProcessImage& other) : processType(other.processType) {
    pProcess = CreateObject(processType);
    if (pProcess) CopyData(other, pProcess);
}

CProcessImage& CProcessImage::operator=(const CProcessImage& other) {
    if (this == &other) return *this;
    delete pProcess;
    processType = other.processType;
    pProcess = CreateObject(processType);
    if (pProcess) CopyData(other, pProcess);
    return *this;
}

CProcessImage::~CProcessImage() { delete pProcess; }

CProcessImgBase* CProcessImage::CreateObject(int type) { return Create(false, type); }

int CProcessImage::CopyData(const CProcessImage& source, CProcessImgBase*& step) {
    return Copy(false, source.processType, source.pProcess, step);
}

bool CProcessImage::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_PREPROCESS)) return false;
    processType = AttribInt(xml, attrN_ProcessType);
    delete pProcess;
    pProcess = nullptr;
    const CStdStringW enable = xml.GetAttrib(attrN_nEnable);
    pProcess = CreateObject(processType);
    if (pProcess) {
        xml.IntoElem();
        pProcess->Read(xml);
        if (!enable.empty()) pProcess->nEnable = AttribInt(xml, attrN_nEnable);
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

int CProcessImage::ProcessImage(CRawImage& image) {
    if (pProcess) pProcess->Process(image);
    return 0;
}

int CProcessImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (pProcess) pProcess->ProcessImageALL(images, index);
    return 0;
}

int CProcessImage::InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point) {
    return pProcess ? pProcess->InverseMappingPoint(images, point) : 1;
}

int CProcessImage::SetResolution(int x, int y) { return pProcess ? pProcess->SetResolution(x, y) : 1; }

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
    CAutoProcess working;
    while (working.ReadAutoProcess(xml)) mode.vecAutoProcess.push_back(working);
    xml.OutOfElem();
    modes.push_back(mode);
    return true;
}

bool CAutoProcess::ReadVecAutoProcess(CMarkup& xml, std::vector<AutoProcessMode>& modes) {
    modes.clear();
    if (!xml.FindElem(mark_vecAutoProcess)) return false;
    xml.IntoElem();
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

void CAutoProcess::SetProcessType(int type, int subType) {
    if (pProcess) pProcess->SetProcessType(type, subType);
}

void CAutoProcess::SetCropInfo(tagRECT rect, bool crop, float angle) {
    if (pProcess) pProcess->SetCropInfo(rect, crop, angle);
}

void CAutoProcess::GetAutoProcessInfo(int& angle, bool& cropped, bool& rotated) {
    if (pProcess) pProcess->GetAutoProcessInfo(angle, cropped, rotated);
}

void CAutoProcess::GetAutoProcessScaleInfo(int& scaleX, int& scaleY) {
    if (pProcess) pProcess->GetAutoProcessScaleInfo(scaleX, scaleY);
}

void CAutoProcess::SetFourConers(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (pProcess) pProcess->SetFourConers(x1, y1, x2, y2, x3, y3, x4, y4);
}

void CAutoProcess::SetGpuID(int gpuID) {
    if (pProcess) pProcess->SetGpuID(gpuID);
}

}  // namespace libPelvarodinex
