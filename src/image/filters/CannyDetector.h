#pragma once
// Canny edge detector of the filter library, in integer arithmetic: 3 x 3
// Sobel derivatives, non-maximum suppression by fixed-point sector tests and
// hysteresis with an explicit stack. Edge pixels come out 255, others 0.
#include <stdint.h>

#include "image/core/MatData.h"

class CRawImage;

class CannyDetector {
public:
    // Thresholds given in the wrong order are swapped; with the L2 gradient
    // they are stored squared. Apertures other than 3, 5 and 7 become 3; the
    // derivatives are always 3 x 3 whatever the aperture.
    CannyDetector(double low, double high, int aperture, bool L2gradient);

    // 8-bit source only; dst becomes an 8-bit edge map of the same size.
    int Process(CRawImage* src, CRawImage& dst);
    // dst must be an 8-bit image of the derivatives' size.
    int CannyProcess(CRawImage& dst, const MatData<int>& dx, const MatData<int>& dy);

    int32_t m_nLowThresh;
    int32_t m_nHighThresh;
    int32_t m_nApertureSize;
    bool m_bL2Gradient;
    int32_t m_nHeight;
    int32_t m_nWidth;
    CRawImage* m_pSrc;  // last source, not owned
};
