#pragma once
// Automatic steps that crop a card out of a larger picture through the
// image-processing interface, turn it upright and straighten it: the
// template crop by document kind, the automatic quarter turn, and the three
// complete automatic-processing steps.
#include <stdint.h>

#include <vector>

#include "template/steps/ProcessImgBase.h"

namespace libPelvarodinex {

// The crop kind of the interface for a template crop type, -1 for none;
// crop type 13 (passport) only where `passport` allows it.
int AutoCropKind(int cropType, bool passport);

class CAutoCropInTemplate : public CProcessImgBase {
public:
    static const CStdStringW mark_CAutoCropInTemplate;
    static const CStdStringW attrN_nCropType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // The first region found, or the image as it was; 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nCropType = 0;
};

class CAutoRotateInTemplate : public CProcessImgBase {
public:
    static const CStdStringW mark_CAutoRotateInTemplate;
    static const CStdStringW attrN_nRotateType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // -1 when no orientation was found (image unchanged), else 0.
    int Process(CRawImage& image) override;
    // The usual run, answering 1.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nRotateType = 0;
};

class CIDCardAutoProcess : public CProcessImgBase {
public:
    static const CStdStringW mark_CIDCardAutoProcess;
    static const CStdStringW attrN_nCropType;
    static const CStdStringW attrN_nRotateType;
    static const CStdStringW attrN_bSameSize;
    static const CStdStringW attrN_nFilledType;
    static const CStdStringW attrN_nMinAngle;
    static const CStdStringW attrN_nMaxAngle;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nCropType = 0;
    // Adjusted by the runs and kept for later ones.
    int32_t nRotateType = 0;
    bool bSameSize = false;
    int32_t nFilledType = 0;
    double dMinAngle = 0.0;
    double dMaxAngle = 0.0;

protected:
    // The six attributes shared with CIDCardAutoProcessEx.
    void ReadCommon(CMarkup& xml);
};

class CIDCardAutoProcessEx : public CIDCardAutoProcess {
public:
    static const CStdStringW mark_CIDCardAutoProcessEx;
    static const CStdStringW attrN_bCrop;
    static const CStdStringW attrN_bRotate;
    static const CStdStringW attrN_bTilt;
    static const CStdStringW attrN_bResize;
    static const CStdStringW attrN_nWidth;
    static const CStdStringW attrN_nHeight;

    CIDCardAutoProcessEx() {
        nRotateType = 3;
        bSameSize = true;
        dMinAngle = 0.017;
        dMaxAngle = 0.3;
    }
    bool Read(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    // Copies each processed working image back into its source.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    // Mask bit 0 crop, 1 rotate, 2 tilt.
    void SetProcessType(int mask, int on) override;

    bool bCrop = false;
    bool bRotate = false;
    bool bTilt = false;
    bool bResize = false;
    int32_t nWidth = 1280;
    int32_t nHeight = 960;
};

class CIDCardAutoProcessEx2 : public CProcessImgBase {
public:
    static const CStdStringW mark_CIDCardAutoProcessEx2;
    static const CStdStringW attrN_nCropType;
    static const CStdStringW attrN_bSameSize;
    static const CStdStringW attrN_nFilledType;
    static const CStdStringW attrN_nMinAngle;
    static const CStdStringW attrN_nMaxAngle;
    static const CStdStringW attrN_bIs180Rotate;
    static const CStdStringW attrN_bIsValid;
    static const CStdStringW attrN_bTilt;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // -1 for a crop rectangle outside the image or empty (image unchanged).
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    void SetCropInfo(tagRECT rect, bool upsideDown, float angle) override;
    void GetAutoProcessInfo(int& cropType, bool& is180, bool& isValid) override;

    int32_t nCropType = 0;
    bool bSameSize = true;
    int32_t nFilledType = 0;
    double dMinAngle = 0.017;
    double dMaxAngle = 0.3;
    bool bIs180Rotate = false;
    bool bIsValid = false;
    bool bTilt = false;
    float fCropAngle = 0.0f;
    bool bCropRotate = false;
    tagRECT rcCrop = {0, 0, 0, 0};
};

}  // namespace libPelvarodinex
