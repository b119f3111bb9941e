#pragma once
// One input image of the recognition engine: the image as loaded and the
// working copy the template steps transform.
#include <stdint.h>

#include "image/core/RawImage.h"

namespace libPelvarodinex {

class CRawImagePlus {
public:
    // 1 visible, 2 infrared, 4 ultraviolet; 0 when not given.
    int32_t nLightType = 0;
    CRawImage imgSource;
    // Empty after loading; recognition starts it as a copy of the source.
    CRawImage imgWork;
    int32_t nResolutionX = 0;
    int32_t nResolutionY = 0;
    // Where the image came from (camera frame or file); the steps' enable
    // modes test it.
    int32_t nImageSource = 0;
};

}  // namespace libPelvarodinex
