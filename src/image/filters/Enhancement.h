#pragma once
// Shading correction of colour documents: the value channel is divided by
// an estimate of the paper background (its gray-scale closing over a 41 x 41
// square), which evens out shadows and uneven lighting.
#include <stdint.h>

#include "image/core/ImageProcessor.h"

class CEnhancement : public CImageProcessor {
public:
    explicit CEnhancement(CRawImage* source);
    ~CEnhancement() override;

    // 0 to 100 scales the result by 193 + strength; any other value by 293.
    void SetParams(int strength);

    // 24-bit sources only; the destination is (re)initialised. 0 when the
    // source has no pixels or is not 24-bit, or no destination is given.
    int ProcessTo(CRawImage* destination) override;
    // In place with the stored strength; 1.
    int Process() override;

private:
    int32_t m_nStrength;
};
