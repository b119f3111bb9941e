// The facade's quality measures and text direction on caller data:
// sharpness, skew, binarisation quality, glare over the guide and the
// direction of a card's text.
#include <algorithm>

#include "cardfind/DetectDirectNew.h"
#include "cardfind/DetectLightspot.h"
#include "cardfind/EvaluateBinary.h"
#include "crop/CallerImage.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/ImageProcess.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"
#include "image/measures/RegionGradient.h"
#include "image/measures/SkewEstimation.h"

tagRECT CImageProcess::ClampedGradientRegion(int width, int height) const {
    // The region is the caller's: keep it inside the image.
    tagRECT rect = m_rcGradient;
    rect.left = std::max<int32_t>(rect.left, 0);
    rect.top = std::max<int32_t>(rect.top, 0);
    rect.right = std::min<int32_t>(rect.right, width - 1);
    rect.bottom = std::min<int32_t>(rect.bottom, height - 1);
    return rect;
}

int CImageProcess::GetRegionGradient(unsigned char* buffer, int width, int height, int bitCount, int measure) {
    if (bitCount != 8 && bitCount != 24) return 0;
    if (!pxcrop::CallerSizesUsable(buffer, width, height, bitCount)) return 0;
    const tagRECT rect = ClampedGradientRegion(width, height);
    if (static_cast<int64_t>(rect.right) - rect.left < 3 || static_cast<int64_t>(rect.bottom) - rect.top < 3) return 0;
    CRawImage image;
    // Unlike every other buffer entry, 8-bit rows come without padding.
    if (!pxcrop::ImageFromBuffer(image, buffer, width, height, bitCount, bitCount == 8 ? width : 0)) return 0;
    CRawImage gray;
    // Into a second image: the in-place conversion copies the frame first.
    if (bitCount == 24) image.TrueColorToGray(&gray, -1);
    CCalRegionGradient measures;
    return measures.GetRegionGradient(bitCount == 24 ? gray : image, rect, measure);
}

int CImageProcess::SkewImage(unsigned char** rows, int width, int height, int bitCount, float& angle, int method) {
    angle = 0.0f;
    CRawImage image;
    if (!pxcrop::ImageFromRows(image, rows, width, height, bitCount)) return 0;
    CRawImage binary;
    if (bitCount == 24) {
        // Into a second image: the in-place conversion copies the page first.
        CRawImage gray;
        image.TrueColorToGray(&gray, -1);
        gray.GrayToBinary(&binary, method);
    } else if (bitCount == 8) {
        image.GrayToBinary(&binary, method);
    } else {
        binary = image;
    }
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (pixels > 1009999) {
        const double factor = pixels < 3010000 ? 0.5 : 0.25;
        CRawImage scaled;
        if (CImageScale::ImageScale(&binary, &scaled, factor, factor, true)) binary = scaled;
    }
    double skew = 0.0;
    CSkewCalculate().CalculateSkew(binary, skew);
    angle = static_cast<float>(skew);
    return 0;
}

int CImageProcess::EvaluateBinary(unsigned char** rows, int width, int height, int bitCount, int method) {
    CRawImage image;
    if (!pxcrop::ImageFromRows(image, rows, width, height, bitCount)) return -1;
    return CEvaluateBinary().Evaluelate(image, method);
}

int CImageProcess::DetectLightspot(int& left, int& top, int& right, int& bottom) {
    if (m_imgCurrent.IsEmpty()) return -1;
    const tagRECT& g = m_rcGuide;
    if (g.left >= g.right || g.top >= g.bottom) return -1;
    if (left >= right || top >= bottom || left < 0 || top < 0 || right <= 0 || bottom <= 0) return -1;
    if (left > g.left || top > g.top || right < g.right || bottom < g.bottom) return -1;
    tagRECT spot{0, 0, 0, 0};
    if (!CDetectLightspot().DetectLightspot(m_imgCurrent, tagRECT{left, top, right, bottom}, spot)) return 0;
    left = spot.left;
    top = spot.top;
    right = spot.right;
    bottom = spot.bottom;
    // Touching the guide at an edge counts as over it.
    const bool outside = std::max(spot.left, g.left) > std::min(spot.right, g.right) ||
                         std::max(spot.top, g.top) > std::min(spot.bottom, g.bottom);
    return outside ? 2 : 1;
}

int CImageProcess::JudgeTextDirect(unsigned char* buffer, int width, int height, int bitCount, int kind,
                                   int& direction) {
    return CCloudGeneral::JudgeTextDirect(buffer, width, height, bitCount, kind, direction);
}
