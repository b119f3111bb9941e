#pragma once
// Sharpness of a rectangle of a gray image. Rectangles are left, top, right,
// bottom with right and bottom exclusive; they are clamped to the image, and
// a rectangle empty after clamping, an image without pixels or one that is
// not 8-bit measures 0.
#include "util/Types.h"

class CRawImage;

class CCalRegionGradient {
public:
    // type 1 Roberts, 2 Laplacian energy, 3 Sobel magnitude, 4 twice blur,
    // 0 and any other squared forward differences.
    int GetRegionGradient(CRawImage& image, tagRECT rect, int type);
    // Works on its own copy: a 24-bit image is measured as gray, 1-bit images
    // and rectangles under 11 x 11 give 0.
    int CheckPixClear(CRawImage image, tagRECT rect, int type);
    // 10 x the mean |pixel - smoothed pixel| over the rectangle.
    int TwiceBlur(CRawImage& image, tagRECT rect);
    // 7-tap mean along rows, then along columns, truncated; out holds width x
    // height bytes, row y at out + y * width. sigma is not used.
    void GaussianSmooth(const CRawImage& image, int width, int height, double sigma, unsigned char* out);
    int GetRegionHPACM(CRawImage& image, tagRECT rect);
    int CalRegionHPACM(CRawImage& image, tagRECT rect);
    int CalPointAcutance(CRawImage& image, tagRECT rect);
};
