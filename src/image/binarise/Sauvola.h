#pragma once
// Background-surface binarisation: Sauvola's local threshold labels the
// background, the background surface is interpolated from the neighbouring
// background pixels, and a pixel is black when it lies far enough below
// that surface.
#include <stdint.h>

#include "image/binarise/BinaryRows.h"

class CSauvolaBinary : public CBinarBuffers {
public:
    CSauvolaBinary();
    ~CSauvolaBinary() {}

    void SetParams(int window, double k, double p1, double p2, double q);
    // 1; 0 when the width or height is below 1 or a buffer is missing.
    int Binarize();
    // The same result from full-size integral images, four lookups per
    // window: the plain form Binarize is checked against.
    int BinarizePlain();

    // Sum of an inclusive integral table over rows a to min(a + c, height) - 1
    // and columns b to min(b + d, width) - 1, for a and b of at least 1.
    static uint32_t BoxIntegral(const uint32_t* table, int width, int height, int a, int b, int c, int d);
    // Sum over rows max(y - ry, 0) + 1 to min(y + ry, height - 1) and
    // columns max(x - rx, 0) + 1 to min(x + rx, width - 1).
    static uint32_t BoxIntegralEx(const uint32_t* table, int width, int height, int y, int x, int ry, int rx);

private:
    int32_t m_nWindow;
    double m_dK;
    double m_dP1;
    double m_dP2;
    double m_dQ;
};
