#pragma once
// Brings an image towards a target size: enlarges by a rounded whole ratio
// or reduces by a rounded whole factor.
#include <stdint.h>

class CRawImage;

class ReSizeImage {
public:
    ReSizeImage();

    // Returns 1.
    int SetReSizeParams(int width, int height);
    // 0 for an image without pixels (and for a reduction towards a target
    // side of 0 or less), else the enlargement's result or 1.
    int Process(CRawImage* image);
    // Enlarges by trunc(ratio + 0.5); 8- and 24-bit only.
    int ResizeImage(CRawImage* image, float ratio);
    void SetReSizeRatio(float ratio);
    float GetResizeRatio();
    // Ratio = trunc(larger of target / side) of the last image; 0 without one.
    int CalReSizeRatio();

private:
    int32_t m_nTargetWidth;
    int32_t m_nTargetHeight;
    // > 0 the enlargement ratio used, < 0 the reduction factor, 0 unchanged.
    int32_t m_nRatio;
    CRawImage* m_pImage;  // not owned
};
