#pragma once
// Template steps that change the image size: toward a target size by a
// whole factor (CReSizeImage), to a target width (CReSizeImageEx) and by
// percentages (CImageResizer, element "CResizeImage"); and the scaler
// CImageScaleIDCard they and the completeness check use.
#include <stdint.h>

#include <vector>

#include "template/ProcessImgBase.h"

namespace libPelvarodinex {

class CImageScaleIDCard {
public:
    CImageScaleIDCard() = default;
    virtual ~CImageScaleIDCard();

    // dst becomes trunc(width x sx) by trunc(height x sy), src's bit count,
    // 300 dpi; interpolate non-zero blends the four neighbours. 1, or 0 for
    // a bit count other than 1, 8, 24 (ImageScaleIDCard) or when dst
    // cannot be made.
    int ImageScaleIDCard(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    int BinnaryImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    int GrayImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    int TrueColorImgScaleEx(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
};

class CReSizeImage : public CProcessImgBase {
public:
    static const CStdStringW mark_CReSizeImage;
    static const CStdStringW attrN_nWidth;
    static const CStdStringW attrN_nHeight;

    CReSizeImage() { nRatio = 0; }

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Enlarges by a rounded whole factor (ratio k) or reduces by one
    // (ratio -k); 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    int SetParams(int width, int height);
    int GetRatio() { return nRatio; }
    // k = trunc(s + 0.5) times wider and higher, 8- and 24-bit; 0 for other
    // bit counts.
    int ResizeImage(CRawImage& image, float s);

    int32_t nWidth = 1280;
    int32_t nHeight = 960;
};

class CReSizeImageEx : public CProcessImgBase {
public:
    static const CStdStringW mark_CReSizeImageEx;
    static const CStdStringW attrN_nWidth;
    static const CStdStringW attrN_nHeight;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Scales both sides by target width / width unless that is within 5 %
    // of 1; 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nWidth = 2048;
    int32_t nHeight = 1440;
};

class CImageResizer : public CProcessImgBase {
public:
    static const CStdStringW mark_CResizeImage;
    static const CStdStringW attrN_nScaleX;
    static const CStdStringW attrN_nScaleY;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Bilinear, 8-bit only (-1 otherwise); 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    // Percentages / 100.
    float fScaleX = 1.0f;
    float fScaleY = 1.0f;
};

}  // namespace libPelvarodinex
