/*
 * Computes an edge map in plain buffers and writes it inverted to the destination image.
 * CCanny::Canny smooths the source, then runs the shared pxcanny steps in a fixed order:
 * gradients, magnitude, suppression, which leaves candidates in map, and hysteresis, which turns
 * those candidates into final edges. The buffers belong to one call and the class has no fields,
 * so nothing carries over between calls.
 */
#include "lines/edges/Canny.h"

#include <stddef.h>

#include <cstring>
#include <new>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/CannySteps.h"

namespace {

const int kBoxRadius = 3;
const int kMinSide = 10;

}  // namespace

void CCanny::GaussianSmooth(const CRawImage& source, unsigned char* smoothed) {
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    if (width <= 0 || height <= 0) return;
    std::vector<unsigned char> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = source.m_lpRows[y];
        unsigned char* out = &rows[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            // The window shrinks at a border and the divisor with it: at x = 0 of a wide row it
            // covers columns 0 to 3 and divides by 4, so borders do not darken.
            const int lo = x - kBoxRadius < 0 ? 0 : x - kBoxRadius;
            const int hi = x + kBoxRadius >= width ? width - 1 : x + kBoxRadius;
            int sum = 0;
            for (int xx = lo; xx <= hi; ++xx) sum += in[xx];
            out[x] = static_cast<unsigned char>(sum / (hi - lo + 1));
        }
    }
    // Whole rows are added into one sum per column, which walks memory in row order. A sum stays
    // at or below 7 * 255 = 1785.
    std::vector<int> sums(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const int lo = y - kBoxRadius < 0 ? 0 : y - kBoxRadius;
        const int hi = y + kBoxRadius >= height ? height - 1 : y + kBoxRadius;
        for (int x = 0; x < width; ++x) sums[static_cast<size_t>(x)] = 0;
        for (int yy = lo; yy <= hi; ++yy) {
            const unsigned char* r = &rows[static_cast<size_t>(yy) * width];
            for (int x = 0; x < width; ++x) sums[static_cast<size_t>(x)] += r[x];
        }
        unsigned char* out = smoothed + static_cast<size_t>(y) * width;
        const int count = hi - lo + 1;
        for (int x = 0; x < width; ++x) out[x] = static_cast<unsigned char>(sums[static_cast<size_t>(x)] / count);
    }
}

void CCanny::Canny(const CRawImage& source, double sigma, double lowRatio, double highRatio,
                   CRawImage& destination) {
    (void)sigma;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    // Only 8-bit rows hold one byte per pixel; reading others as such would
    // run past a 1-bit row.
    if (source.IsEmpty() || source.m_nBitCount != 8 || width < kMinSide || height < kMinSide) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    try {
        // Working memory is taken before Init, so running out of it here leaves the destination as
        // it was.
        std::vector<unsigned char> smoothed(n), map(n);
        std::vector<int> gx(n), gy(n), mag(n);
        GaussianSmooth(source, smoothed.data());
        pxcanny::DirGrad(smoothed.data(), width, width, height, gx.data(), gy.data());
        pxcanny::GradMagnitude(gx.data(), gy.data(), width, height, mag.data());
        pxcanny::NonmaxSuppress<float>(mag.data(), gx.data(), gy.data(), width, height, map.data(), width);
        pxcanny::Hysteresis(mag.data(), width, height, lowRatio, highRatio, map.data(), width);
        // Read before Init: from here on the source is not needed, even if both arguments are the
        // same image.
        const int bitCount = source.m_nBitCount;
        if (!destination.Init(width, height, bitCount, 300)) return;
        destination.m_nXDpi = 300;
        destination.m_nYDpi = 300;
        for (int y = 0; y < height; ++y) {
            const unsigned char* m = &map[static_cast<size_t>(y) * width];
            unsigned char* out = destination.m_lpRows[y];
            for (int x = 0; x < width; ++x) out[x] = static_cast<unsigned char>(255 - m[x]);
        }
    } catch (const std::bad_alloc&) {
    }
}
