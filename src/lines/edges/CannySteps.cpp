/*
 * Turns an 8-bit image into a thinned binary edge map in steps that hand plain buffers from one to
 * the next. DirGrad fills two difference buffers, GradMagnitude combines them, and NonmaxSuppress
 * marks ridge pixels as candidates in a byte map. Hysteresis then derives two thresholds with
 * EstimateThreshold, grows paths with TraceEdgeEx and wipes the leftovers. The order matters,
 * because each step reads what the one before wrote. The functions keep no state between calls,
 * and the caller owns the buffers.
 */
#include "lines/edges/CannySteps.h"

#include <stddef.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pxcanny {

namespace {

inline size_t At(int x, int y, int width) { return static_cast<size_t>(y) * static_cast<size_t>(width) + x; }

// A grey gradient has differences of at most 255 per axis, so its magnitude is at most 361; two
// colour distances of up to 441 give at most 624.
const int kHistogramBins = 1024;

}  // namespace

void DirGrad(const unsigned char* image, int stride, int width, int height, int* gx, int* gy) {
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = image + static_cast<ptrdiff_t>(y) * stride;
        const unsigned char* up = image + static_cast<ptrdiff_t>(y > 0 ? y - 1 : 0) * stride;
        const unsigned char* down = image + static_cast<ptrdiff_t>(y + 1 < height ? y + 1 : height - 1) * stride;
        int* ox = gx + At(0, y, width);
        int* oy = gy + At(0, y, width);
        for (int x = 0; x < width; ++x) {
            // At the last column right stays at x, so the difference spans one pixel instead of
            // two; an image one pixel wide gives 0.
            const int right = x + 1 < width ? x + 1 : width - 1;
            const int left = x > 0 ? x - 1 : 0;
            ox[x] = row[right] - row[left];
            oy[x] = down[x] - up[x];
        }
    }
}

void GradMagnitude(const int* gx, const int* gy, int width, int height, int* mag) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height > 0 ? height : 0);
    for (size_t i = 0; i < n; ++i) {
        const double sq = static_cast<double>(gx[i]) * gx[i] + static_cast<double>(gy[i]) * gy[i];
        mag[i] = static_cast<int>(std::sqrt(sq) + 0.5);
    }
}

template <class Real>
void NonmaxSuppress(const int* mag, const int* gx, const int* gy, int width, int height, unsigned char* map,
                    int mapStride) {
    for (int y = 0; y < height; ++y) {
        unsigned char* out = map + static_cast<ptrdiff_t>(y) * mapStride;
        if (y == 0 || y == height - 1) {
            std::memset(out, kNotEdge, static_cast<size_t>(width > 0 ? width : 0));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const size_t i = At(x, y, width);
            const int m = mag[i];
            // A zero magnitude means that both differences are 0, and skipping it keeps the
            // division by abs(dx) below from being 0 / 0.
            if (x == 0 || x == width - 1 || m == 0) {
                out[x] = kNotEdge;
                continue;
            }
            const int dx = gx[i];
            const int dy = gy[i];
            const int* above = mag + i - width;
            const int* below = mag + i + width;
            const int* here = mag + i;
            Real w;
            int g1, g2, g3, g4;
            // The gradient ray passes between a straight neighbour (g2, g4) and a diagonal one
            // (g1, g3) on each side, and w is the share of the diagonal. For dx = 1, dy = 2 with y
            // downward, w is 0.5 and the ray runs midway between below[0] and below[1] on one side
            // and above[0] and above[-1] on the other.
            if (std::abs(dy) > std::abs(dx)) {
                w = static_cast<Real>(std::abs(dx)) / static_cast<Real>(std::abs(dy));
                g2 = above[0];
                g4 = below[0];
                if (dx * dy > 0) {
                    g1 = above[-1];
                    g3 = below[1];
                } else {
                    g1 = above[1];
                    g3 = below[-1];
                }
            } else {
                w = static_cast<Real>(std::abs(dy)) / static_cast<Real>(std::abs(dx));
                g2 = here[1];
                g4 = here[-1];
                if (dx * dy > 0) {
                    g1 = below[1];
                    g3 = above[-1];
                } else {
                    g1 = above[1];
                    g3 = below[-1];
                }
            }
            const Real one = 1;
            const Real t1 = w * static_cast<Real>(g1) + (one - w) * static_cast<Real>(g2);
            const Real t2 = w * static_cast<Real>(g3) + (one - w) * static_cast<Real>(g4);
            const Real v = static_cast<Real>(m);
            // Ties pass, so a ridge of two equal magnitudes can keep both pixels.
            out[x] = (v >= t1 && v >= t2) ? kCandidate : kNotEdge;
        }
    }
}

// The template body is visible only in this source, so other sources can link just these two
// precisions.
template void NonmaxSuppress<float>(const int*, const int*, const int*, int, int, unsigned char*, int);
template void NonmaxSuppress<double>(const int*, const int*, const int*, int, int, unsigned char*, int);

void EstimateThreshold(const int* mag, const unsigned char* map, int mapStride, int width, int height,
                       double lowRatio, double highRatio, int* high, int* low) {
    int histogram[kHistogramBins] = {};
    int total = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = map + static_cast<ptrdiff_t>(y) * mapStride;
        const int* m = mag + At(0, y, width);
        for (int x = 0; x < width; ++x) {
            if (row[x] != kCandidate) continue;
            // Magnitudes of 8-bit gradients stay far below the last bin.
            int v = m[x];
            if (v < 0) v = 0;
            if (v >= kHistogramBins) v = kHistogramBins - 1;
            ++histogram[v];
            ++total;
        }
    }
    int top = 0;
    for (int k = kHistogramBins - 1; k >= 1; --k) {
        if (histogram[k] != 0) {
            top = k;
            break;
        }
    }
    const int target = static_cast<int>(highRatio * total + 0.5);
    int k = 1;
    int count = histogram[1];
    // With 4 candidates at 5, 5 at 20 and 1 at 60, a highRatio of 0.8 gives target 8; the count
    // reaches 9 at k = 20, so high is 20 and a lowRatio of 0.4 gives low 8. Without candidates k
    // stays 1.
    while (k < top - 1 && count < target) {
        ++k;
        count += histogram[k];
    }
    *high = k;
    *low = static_cast<int>(k * lowRatio + 0.5);
}

// Loops instead of recursing and follows one branch only. The start pixel is not marked here, so
// the caller does that first. Each step turns a candidate into an edge, so the walk cannot enter a
// pixel twice and must end.
void TraceEdgeEx(int y, int x, int low, const int* mag, unsigned char* map, int mapStride, int width, int height) {
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    for (;;) {
        if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
            // Inside the frame every neighbour exists: no tests per neighbour.
            unsigned char* cell = map + static_cast<ptrdiff_t>(y) * mapStride + x;
            const int* m = mag + At(x, y, width);
            int k = 0;
            for (; k < 8; ++k) {
                const ptrdiff_t dm = static_cast<ptrdiff_t>(kDy[k]) * mapStride + kDx[k];
                const ptrdiff_t dg = static_cast<ptrdiff_t>(kDy[k]) * width + kDx[k];
                if (cell[dm] == kCandidate && m[dg] >= low) {
                    cell[dm] = kEdge;
                    x += kDx[k];
                    y += kDy[k];
                    break;
                }
            }
            if (k == 8) return;
            continue;
        }
        int k = 0;
        for (; k < 8; ++k) {
            const int nx = x + kDx[k];
            const int ny = y + kDy[k];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            unsigned char& cell = map[static_cast<ptrdiff_t>(ny) * mapStride + nx];
            if (cell == kCandidate && mag[At(nx, ny, width)] >= low) {
                cell = kEdge;
                x = nx;
                y = ny;
                break;
            }
        }
        if (k == 8) return;
    }
}

void Hysteresis(const int* mag, int width, int height, double lowRatio, double highRatio, unsigned char* map,
                int mapStride) {
    int high = 0, low = 0;
    // Must precede the loop below, which turns candidates into edges that the histogram would
    // skip.
    EstimateThreshold(mag, map, mapStride, width, height, lowRatio, highRatio, &high, &low);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = map + static_cast<ptrdiff_t>(y) * mapStride;
        const int* m = mag + At(0, y, width);
        for (int x = 0; x < width; ++x) {
            if (row[x] == kCandidate && m[x] >= high) {
                row[x] = kEdge;
                TraceEdgeEx(y, x, low, mag, map, mapStride, width, height);
            }
        }
    }
    // Candidates that no path reached, side branches included, are dropped here.
    for (int y = 0; y < height; ++y) {
        unsigned char* row = map + static_cast<ptrdiff_t>(y) * mapStride;
        for (int x = 0; x < width; ++x)
            if (row[x] != kEdge) row[x] = kNotEdge;
    }
}

}  // namespace pxcanny
