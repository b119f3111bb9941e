#pragma once
// Holders of one template step each: CProcessImage for the pre-processing
// lists ("vecProcessImage"), CAutoProcess for the automatic-processing
// modes ("vecAutoProcess"). A holder creates its step from the type code
// with its factory, owns it, and copies by creating a fresh step of the same
// type and copying the settings into it.
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "template/steps/ProcessImgBase.h"

namespace libPelvarodinex {

class CProcessImage {
public:
    static const CStdStringW mark_vecProcessImage;
    static const CStdStringW mark_PREPROCESS;
    static const CStdStringW attrN_ProcessType;
    static const CStdStringW attrN_nEnable;

    CProcessImage() = default;
    CProcessImage(const CProcessImage& other);
    CProcessImage& operator=(const CProcessImage& other);
    ~CProcessImage();

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllProcessInfo(CMarkup& xml, std::vector<CProcessImage>& steps);
    int SaveAllProcessInfo(CMarkup& xml, std::vector<CProcessImage>& steps);

    // A new step for the pre-processing type code, or null.
    static CProcessImgBase* CreateObject(int type);
    // Copies source's step settings into `step`, a fresh step of the same
    // type; 1 for a known type, 0 otherwise.
    static int CopyData(const CProcessImage& source, CProcessImgBase*& step);

    // Forwarded to the step; without one nothing happens.
    int Convert(int x, int y);
    int ProcessImage(CRawImage& image);
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index);
    int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point);
    // The step's results, or 1 without a step.
    int SetResolution(int x, int y);
    int GetRatio();

    int32_t processType = 0;
    // Owned; null when the type has no step.
    CProcessImgBase* pProcess = nullptr;
};

class CAutoProcess {
public:
    static const CStdStringW mark_vecAutoProcess;
    static const CStdStringW mark_vecProcessMode;
    static const CStdStringW mark_CAutoProcess;
    static const CStdStringW attrN_nMode;
    static const CStdStringW attrN_ProcessType;

    // One mode of the automatic-processing block: its number and its steps.
    class AutoProcessMode;

    CAutoProcess() = default;
    CAutoProcess(const CAutoProcess& other);
    CAutoProcess& operator=(const CAutoProcess& other);
    ~CAutoProcess();

    bool ReadAutoProcess(CMarkup& xml);
    bool ReadVecProcessMode(CMarkup& xml, std::vector<AutoProcessMode>& modes);
    bool ReadVecAutoProcess(CMarkup& xml, std::vector<AutoProcessMode>& modes);
    int Save(CMarkup& xml);

    static CProcessImgBase* CreateObject(int type);
    static int CopyData(const CAutoProcess& source, CProcessImgBase*& step);

    int Convert(int x, int y);
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index);
    int SetResolution(int x, int y);
    void SetProcessType(int type, int subType);
    void SetCropInfo(tagRECT rect, bool crop, float angle);
    void GetAutoProcessInfo(int& angle, bool& cropped, bool& rotated);
    void GetAutoProcessScaleInfo(int& scaleX, int& scaleY);
    void SetFourConers(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void SetGpuID(int gpuID);

    int32_t processType = 0;
    CProcessImgBase* pProcess = nullptr;
};

class CAutoProcess::AutoProcessMode {
public:
    int32_t nMode = 0;
    std::vector<CAutoProcess> vecAutoProcess;
};

}  // namespace libPelvarodinex
