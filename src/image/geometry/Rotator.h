#pragma once
// Rotation operators: quarter and half turns (CRotator, CRotateProcessor),
// rotation by any angle about the centre (CRotateProcessor) and the strip
// rotation for small angles (CSmallAngleRotator). Angles are radians; codes
// 1, 2, 3 are 90 degrees clockwise, 180 degrees, 90 degrees anticlockwise.
#include <stdint.h>

#include "image/core/ImageProcessor.h"
#include "util/Types.h"

class CRotator : public CImageProcessor {
public:
    explicit CRotator(CRawImage* source);
    ~CRotator() override;

    void SetAngle(double angle);
    void SetOption(unsigned long code);

    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    // The angle is used as a slope; nothing in the library turns by angle
    // through this operator.
    int RotateBinByAngle(CRawImage* destination);
    int ShearGray(CRawImage* destination);
    int ShearColor(CRawImage* destination);

    double m_dAngle;
    uint32_t m_nOption;
};

class CRotateProcessor : public CImageProcessor {
public:
    explicit CRotateProcessor(CRawImage* source);
    ~CRotateProcessor() override;

    void SetAngle(double angle);
    void SetOption(unsigned long code);
    // 0 nearest pixel, anything else bilinear.
    void SetInterpolationMethod(int method);
    void SetKeepOriginalSize(int keep);
    // Non-zero white, 0 black.
    void SetBackGroundColor(int white);

    int ProcessTo(CRawImage* destination) override;
    int Process() override;

    // Size of the angle rotation's output.
    int CalculateNewImgSize(int& width, int& height);
    // Strip rotation like CSmallAngleRotator's, on canvases filled with the
    // background; 1 when an image was made into the destination.
    int RotateSmallAngle(CRawImage* destination, float angle, bool keepSize);

private:
    int RotateBinImage(CRawImage* destination);
    int RotateGrayImage(CRawImage* destination);
    int RotateColorImage(CRawImage* destination);
    int RotateByAngle(CRawImage* destination);

    double m_dAngle;
    uint32_t m_nOption;
    int32_t m_nInterpolation;
    int32_t m_bKeepOriginalSize;
    int32_t m_nBackGround;
};

class CSmallAngleRotator : public CImageProcessor {
public:
    explicit CSmallAngleRotator(CRawImage* source);
    ~CSmallAngleRotator() override;

    int ProcessTo(CRawImage* destination) override;
    int Process() override;

    // 1 and the rotated picture in result, or 0 when nothing needed doing
    // (result untouched).
    int RotateImage(CRawImage* source, CRawImage* result, double angle, bool keepSize);
    // Rotates image in place through a temporary; returns 0.
    int RotateSmallAngle(CRawImage* image, double angle, bool keepSize);
    // Copies [left, right) x [top, bottom) of source to target with its
    // top-left corner at (x, y), clipped to the target; 1-bit pixels are
    // OR-ed in, 8- and 24-bit rows copied as bytes.
    void CopyRegionFrom(CRawImage& source, CRawImage& target, tagRECT rect, int x, int y);

    // Stored straight into by CRawImage::RotateSmallAngle.
    double m_dAngle;
    bool m_bKeepSize;
};
