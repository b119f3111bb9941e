#include "cardfind/scanner/ScannerSupport.h"

#include <math.h>

namespace pxscanner {

IntegralImage::IntegralImage(const CRawImage& gray) {
    if (!gray.HasPixels() || gray.m_nBitCount != 8) return;
    const size_t w = static_cast<size_t>(gray.m_nWidth), h = static_cast<size_t>(gray.m_nHeight);
    m_sums.resize(w * h);
    m_rows.resize(h);
    for (size_t y = 0; y < h; ++y) m_rows[y] = m_sums.data() + y * w;
    ComputeIntegral(gray, m_rows.data());
}

void ComputeIntegral(const CRawImage& gray, unsigned int** rows) {
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    for (int y = 0; y < h; ++y) {
        const unsigned char* g = gray.m_lpRows[y];
        unsigned int* out = rows[y];
        const unsigned int* up = y > 0 ? rows[y - 1] : nullptr;
        unsigned int run = 0;
        if (up) {
            for (int x = 0; x < w; ++x) {
                run += g[x];
                out[x] = up[x] + run;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                run += g[x];
                out[x] = run;
            }
        }
    }
}

int32_t SatInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace pxscanner
