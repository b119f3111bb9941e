#pragma once
// Shared by the feature-check tests: 8-bit patches of 0 and 255 and input
// images put straight into the engine's list.
#include <vector>

#include "engine/Process.h"
#include "support/Paint.h"

namespace pxtest {

// A white patch with the given pixels black.
inline CRawImage Patch(int width, int height, const std::vector<std::pair<int, int>>& black) {
    CRawImage patch = GrayImage(width, height, uint8_t(255));
    for (const auto& p : black) SetGray(patch, p.first, p.second, 0);
    return patch;
}

inline libPelvarodinex::CRawImagePlus Input(const CRawImage& image, int lightType) {
    libPelvarodinex::CRawImagePlus plus;
    plus.nLightType = lightType;
    plus.imgSource = image;
    return plus;
}

}  // namespace pxtest
