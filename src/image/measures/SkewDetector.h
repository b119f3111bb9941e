#pragma once
// Skew of any image as a slope (rows per column; negative for text rising to
// the right): the image is reduced to a small gray image, binarised, cleaned
// with morphology, and the slopes of its wide, flat components are averaged.
#include "image/core/ImageProcessor.h"
#include "image/core/RawImage.h"

class CSkewDetector : public CImageAnalyzer {
public:
    explicit CSkewDetector(CRawImage* image);
    ~CSkewDetector() override;

    // result points to a double that receives the mean slope (0 when no
    // component qualifies); 0 when the image has no pixels, else 1.
    int Analyse(void* result) override;
    // 1 below 100 dpi and 4 otherwise when the resolution was read from the
    // file; 6 when it was not.
    int GetScale();

    int m_nScale;
    CRawImage m_GrayImage;  // reduced gray work image
    CRawImage m_BinImage;   // its binarised, cleaned form

private:
    void MakeGrayImage();
};
