#pragma once
// 3x3 median of 8-bit and 24-bit images (each byte of a colour pixel on its
// own). The outermost rows and columns of the result stay 0.
#include "image/core/ImageProcessor.h"

class CMedianFilter : public CImageProcessor {
public:
    explicit CMedianFilter(CRawImage* source);
    ~CMedianFilter() override;

    // 0 when the source is 1-bit or has no pixels, or the destination is
    // missing or cannot be initialised.
    int ProcessTo(CRawImage* destination) override;
    int Process() override;
};
