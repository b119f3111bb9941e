#pragma once
// Glare check: a compact, dense spot of pixels brighter than a threshold
// taken from the region's histogram.
#include <list>

#include "util/Types.h"

class CRawImage;

class CDetectLightspot {
public:
    // 1 when a glare spot lies in rect (its box in spot), else 0. 8- and
    // 24-bit images.
    int DetectLightspot(CRawImage& image, tagRECT rect, tagRECT& spot);
    // Brightness threshold of rect (clamped to the image), at least 170.
    int CalculateBrightTH(CRawImage& image, tagRECT rect);
    // The longest runs of well-filled columns and rows of the points: left
    // and top their first, right and bottom one past their last. 0 when
    // there is none.
    int SearchLightSpotRegion(CRawImage& image, std::list<tagPOINT>& points, tagRECT& spot);
};
