/*
 * Computes edge maps and related grey-level operations on image objects. GetEdgeResult and
 * GetCannyResult delegate to CCanny, while GetEdgeBase chains GaussianSmooth, GetSobelEdge,
 * NonmaxSuppress and Hysteresis, passing gradient buffers and one map image between them. The map
 * steps check the image and then hand raw rows and the line stride to the pxcanny functions. The
 * remaining operators each work alone on one source. Those that write an image take a copy or
 * finish reading the source before they initialise the destination, so that one object can serve
 * as both.
 */
#include "lines/edges/DetectEdge.h"

#include <stddef.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "image/core/RawImage.h"
#include "lines/edges/Canny.h"
#include "lines/edges/CannySteps.h"

namespace {

// Guards the row accesses and size products below, which need at least one pixel.
inline bool HasPixels(const CRawImage& image) {
    return !image.IsEmpty() && image.m_nWidth > 0 && image.m_nHeight > 0;
}

inline size_t Pixels(const CRawImage& image) {
    return static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nHeight);
}

// A zeroed 8-bit image at 300 dpi, whatever the image held before.
bool InitGray(CRawImage& image, int width, int height) {
    if (!image.Init(width, height, 8, 300)) return false;
    image.m_nXDpi = 300;
    image.m_nYDpi = 300;
    return true;
}

inline unsigned char* MapBase(CRawImage& map) { return map.m_lpRows[0]; }

// Euclidean distance over the three channels, truncated: channel differences 3, 4, 0 give 5 and 1,
// 1, 1 give 1. The largest value is 441.
inline int ColourDistance(const unsigned char* p, const unsigned char* q) {
    const double b = p[0] - q[0], g = p[1] - q[1], r = p[2] - q[2];
    return static_cast<int>(std::sqrt(b * b + g * g + r * r));
}

}  // namespace

int CDetectEdge::GetEdgeResult(const CRawImage& source, tagRECT rect, double lowRatio, double highRatio,
                               CRawImage& destination) {
    // The crop is made on a copy because the source is const. The result of GetCannyResult is not
    // passed on, so a depth it refuses also gives 0 here.
    CRawImage copy(source);
    copy.Crop(nullptr, rect);
    GetCannyResult(copy, lowRatio, highRatio, destination);
    return 0;
}

int CDetectEdge::GetCannyResult(const CRawImage& source, double lowRatio, double highRatio,
                                CRawImage& destination) {
    if (source.m_nBitCount != 8) return 1;
    CCanny canny;
    canny.Canny(source, 1.0, lowRatio, highRatio, destination);
    return 0;
}

int CDetectEdge::GetEdgeBase(const CRawImage& first, const CRawImage& second, double lowRatio, double highRatio,
                             CRawImage& destination) {
    (void)first;
    if (second.m_nBitCount != 8 || !HasPixels(second)) return 1;
    const int width = second.m_nWidth;
    const int height = second.m_nHeight;
    try {
        CRawImage smoothed;
        if (GaussianSmooth(second, 1.0, smoothed) != 0) return 1;
        const size_t n = Pixels(second);
        std::vector<int> gx(n), gy(n), mag(n);
        GetSobelEdge(smoothed, gx.data(), gy.data(), mag.data());
        NonmaxSuppress(mag.data(), gx.data(), gy.data(), width, height, destination);
        // NonmaxSuppress returns nothing, so an empty map is the sign that its image could not be
        // set up; the steps below need the rows.
        if (!HasPixels(destination)) return 0;
        Hysteresis(mag.data(), lowRatio, highRatio, destination);
        // Hysteresis leaves only 0 and 255, so the subtraction swaps the two.
        for (int y = 0; y < height; ++y) {
            unsigned char* row = destination.m_lpRows[y];
            for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(255 - row[x]);
        }
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

int CDetectEdge::GaussianSmooth(const CRawImage& source, double sigma, CRawImage& destination) {
    if (source.m_nBitCount != 8 || !HasPixels(source)) return 1;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    // Taps beyond the image are never inside it: a wider box changes nothing.
    const double widest = width > height ? width : height;
    const double half = sigma > 0 ? std::ceil(3 * sigma) : 0;
    // The smaller value is chosen in double, before the cast, so a huge sigma cannot overflow int.
    // Sigma 1 gives radius 3, a window of 7 pixels.
    const int radius = static_cast<int>(half < widest ? half : widest);
    std::vector<unsigned char> rows(Pixels(source));
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = source.m_lpRows[y];
        unsigned char* out = &rows[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            // The window is cut at the border and the sum divided by the pixels that are left, so
            // the border is not darkened: at x = 0 with radius 3, four pixels are averaged.
            const int lo = x - radius < 0 ? 0 : x - radius;
            const int hi = x + radius >= width ? width - 1 : x + radius;
            int sum = 0;
            for (int t = lo; t <= hi; ++t) sum += in[t];
            out[x] = static_cast<unsigned char>(sum / (hi - lo + 1));
        }
    }
    // The first pass is complete and held in rows, so the source is no longer read from here on,
    // even if it is the destination.
    if (!InitGray(destination, width, height)) return 1;
    for (int y = 0; y < height; ++y) {
        const int lo = y - radius < 0 ? 0 : y - radius;
        const int hi = y + radius >= height ? height - 1 : y + radius;
        unsigned char* out = destination.m_lpRows[y];
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int t = lo; t <= hi; ++t) sum += rows[static_cast<size_t>(t) * width + x];
            out[x] = static_cast<unsigned char>(sum / (hi - lo + 1));
        }
    }
    return 0;
}

int CDetectEdge::GetSobelEdge(const CRawImage& source, int* gx, int* gy, int* mag) {
    if (source.m_nBitCount != 8 || !HasPixels(source)) return 1;
    // No Sobel kernel is applied: DirGrad takes plain differences. Each of the three buffers must
    // hold width * height ints without row padding, although the source rows have their own
    // stride.
    pxcanny::DirGrad(source.m_lpRows[0], source.m_nLineBytes, source.m_nWidth, source.m_nHeight, gx, gy);
    pxcanny::GradMagnitude(gx, gy, source.m_nWidth, source.m_nHeight, mag);
    return 0;
}

void CDetectEdge::NonmaxSuppress(const int* mag, const int* gx, const int* gy, int width, int height,
                                 CRawImage& map) {
    // InitGray brings the map to the size of the gradient buffers; with a size that is not
    // positive the map is left untouched.
    if (width <= 0 || height <= 0 || !InitGray(map, width, height)) return;
    pxcanny::NonmaxSuppress<double>(mag, gx, gy, width, height, MapBase(map), map.m_nLineBytes);
}

void CDetectEdge::EstimateThreshold(const int* mag, const CRawImage& map, double lowRatio, double highRatio,
                                    int& high, int& low) {
    if (!HasPixels(map) || map.m_nBitCount != 8) {
        // With size 0 the loops never touch the null map; high becomes 1 and low trunc(lowRatio +
        // 0.5), so both outputs are set.
        pxcanny::EstimateThreshold(mag, nullptr, 0, 0, 0, lowRatio, highRatio, &high, &low);
        return;
    }
    pxcanny::EstimateThreshold(mag, map.m_lpRows[0], map.m_nLineBytes, map.m_nWidth, map.m_nHeight, lowRatio,
                               highRatio, &high, &low);
}

// mag is indexed with the map's width, so both must have the same dimensions. The start pixel is
// not marked here either.
void CDetectEdge::TraceEdgeEx(int y, int x, int low, const int* mag, CRawImage& map) {
    if (!HasPixels(map) || map.m_nBitCount != 8) return;
    pxcanny::TraceEdgeEx(y, x, low, mag, MapBase(map), map.m_nLineBytes, map.m_nWidth, map.m_nHeight);
}

void CDetectEdge::Hysteresis(const int* mag, double lowRatio, double highRatio, CRawImage& map) {
    if (!HasPixels(map) || map.m_nBitCount != 8) return;
    pxcanny::Hysteresis(mag, map.m_nWidth, map.m_nHeight, lowRatio, highRatio, MapBase(map), map.m_nLineBytes);
}

int CDetectEdge::GetColorEdgeBase(const CRawImage& source, int* gx, int* gy, int* mag) {
    if (source.m_nBitCount != 24 || !HasPixels(source)) return 1;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = source.m_lpRows[y];
        const unsigned char* up = source.m_lpRows[y > 0 ? y - 1 : 0];
        const unsigned char* down = source.m_lpRows[y + 1 < height ? y + 1 : height - 1];
        const size_t base = static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int right = x + 1 < width ? x + 1 : width - 1;
            const int left = x > 0 ? x - 1 : 0;
            // Distances have no sign, so the buffers tell how strong the change is but not which
            // way it runs; dx * dy can never be negative in a suppression fed with them.
            gx[base + x] = ColourDistance(row + 3 * right, row + 3 * left);
            gy[base + x] = ColourDistance(down + 3 * x, up + 3 * x);
        }
    }
    pxcanny::GradMagnitude(gx, gy, width, height, mag);
    return 0;
}

int CDetectEdge::GetSusanResult(const CRawImage& source, CRawImage& destination) {
    if (source.m_nBitCount != 8 || !HasPixels(source)) return 1;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    CRawImage copy(source);  // the destination may be the source
    if (!InitGray(destination, width, height)) return 1;
    // InitGray leaves zeros, which mean an edge here, so the whole image is set to white first,
    // the 2-pixel border included.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) destination.m_lpRows[y][x] = 255;
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            const int c = copy.m_lpRows[y][x];
            int near = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const int d = copy.m_lpRows[y + dy][x + dx] - c;
                    if (d >= -10 && d <= 10) ++near;
                }
            // near counts neighbours similar to the centre: with c = 100 and neighbours 95, 108
            // and six of 200, near is 2 and the pixel becomes 0. An isolated pixel (0) and flat
            // areas (4 or more) stay white.
            if (near >= 1 && near <= 3) destination.m_lpRows[y][x] = 0;
        }
    }
    return 0;
}

int CDetectEdge::ContrastStretch(const CRawImage& source, CRawImage& destination) {
    if (source.m_nBitCount != 8 || !HasPixels(source)) return 1;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    int lo = 255, hi = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = source.m_lpRows[y][x];
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    CRawImage copy(source);
    if (!InitGray(destination, width, height)) return 1;
    // A single grey level has no range to stretch.
    const bool stretch = hi - lo < 221 && hi > lo;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = copy.m_lpRows[y][x];
            // With lo 50 and hi 150, v = 100 gives 50 * 255 / 100 = 127. The multiplication comes
            // first, because the integer quotient alone would be 0 for each v below hi.
            destination.m_lpRows[y][x] = static_cast<unsigned char>(stretch ? (v - lo) * 255 / (hi - lo) : v);
        }
    return 0;
}

int CDetectEdge::GrayHistogram(const CRawImage& source, CRawImage& destination) {
    if (source.m_nBitCount != 8 || !HasPixels(source)) return 1;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    double histogram[256] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) histogram[source.m_lpRows[y][x]] += 1;
    const double total = static_cast<double>(Pixels(source));
    unsigned char table[256];
    double cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        // The table holds the running share of pixels scaled to 255: for pixels 10, 10, 20, 30 it
        // maps 10 to 127, 20 to 191 and 30 to 255.
        table[v] = static_cast<unsigned char>(static_cast<int>(cumulative / total * 255));
    }
    CRawImage copy(source);
    if (!InitGray(destination, width, height)) return 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) destination.m_lpRows[y][x] = table[copy.m_lpRows[y][x]];
    return 0;
}

int CDetectEdge::GetLaplaceEdge(const CRawImage& source, std::vector<std::vector<int>>& laplace) {
    if (source.m_nBitCount != 8 || !HasPixels(source)) return 1;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    // The inner vectors are as long as the source's line in bytes, so entries past the width may
    // exist and stay 0.
    laplace.assign(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(source.m_nLineBytes), 0));
    for (int y = 1; y < height - 1; ++y) {
        const unsigned char* up = source.m_lpRows[y - 1];
        const unsigned char* row = source.m_lpRows[y];
        const unsigned char* down = source.m_lpRows[y + 1];
        for (int x = 1; x < width - 1; ++x) {
            const int ring = up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x + 1] + down[x - 1] + down[x] +
                             down[x + 1];
            // The weights add up to 0, so a flat area gives 0. Results lie between -2040 and 2040,
            // hence signed ints instead of an image.
            laplace[static_cast<size_t>(y)][static_cast<size_t>(x)] = 8 * row[x] - ring;
        }
    }
    return 0;
}

int CDetectEdge::GetColorEdge(const CRawImage& source, CRawImage& destination) {
    if (source.m_nBitCount != 24 || !HasPixels(source)) return 1;
    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    const unsigned char kUnvisited = 0, kRegion = 255, kBoundary = 2;
    std::vector<unsigned char> map(Pixels(source), kUnvisited);
    std::vector<int> stack;  // pixel indices still to grow from
    for (int start = 0; start < static_cast<int>(map.size()); ++start) {
        if (map[static_cast<size_t>(start)] != kUnvisited) continue;
        // Pixels are marked when they are pushed, not when they are popped, so none enters the
        // stack twice.
        map[static_cast<size_t>(start)] = kRegion;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int px = p % width, py = p / width;
            const unsigned char* a = source.m_lpRows[py] + 3 * px;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int qx = px + dx, qy = py + dy;
                    if ((dx == 0 && dy == 0) || qx < 0 || qy < 0 || qx >= width || qy >= height) continue;
                    const int q = qy * width + qx;
                    if (map[static_cast<size_t>(q)] != kUnvisited) continue;
                    const unsigned char* b = source.m_lpRows[qy] + 3 * qx;
                    bool same = true;
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(a[c] - b[c]) > 9) same = false;
                    // The comparison is with pixel p, not with the start, so a region may drift:
                    // channel values 100, 108, 116 join one by one although the ends differ by 16.
                    // A pixel marked as boundary stays so even if a later region would have
                    // matched it, and the result thus depends on the scan order.
                    map[static_cast<size_t>(q)] = same ? kRegion : kBoundary;
                    if (same) stack.push_back(q);
                }
        }
    }
    if (!InitGray(destination, width, height)) return 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) destination.m_lpRows[y][x] = map[static_cast<size_t>(y) * width + x];
    return 0;
}

int CDetectEdge::GetKirschEdge(const CRawImage& source, CRawImage& destination) {
    CRawImage gray(source);
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, -1);
    if (gray.m_nBitCount != 8 || !HasPixels(gray)) return 1;
    const int width = gray.m_nWidth;
    const int height = gray.m_nHeight;
    if (!InitGray(destination, width, height)) return 1;
    // The ring of neighbours clockwise from the upper left; compass mask k
    // weighs ring positions k, k + 1, k + 2 by 5 and the other five by -3.
    static const int kRx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static const int kRy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The outermost pixels have no full ring; best stays 0 for them and they come out
            // white.
            int best = 0;
            if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
                int ring[8], sum = 0;
                for (int i = 0; i < 8; ++i) {
                    ring[i] = gray.m_lpRows[y + kRy[i]][x + kRx[i]];
                    sum += ring[i];
                }
                best = -0x7FFFFFFF;
                for (int k = 0; k < 8; ++k) {
                    const int five = ring[k] + ring[(k + 1) % 8] + ring[(k + 2) % 8];
                    // A flat ring gives 0, since 5 * 3 equals 3 * 5. With three adjacent
                    // neighbours at 100 and the other five at 90 the best response is 1500 - 1350
                    // = 150, written as 105.
                    const int response = 5 * five - 3 * (sum - five);
                    if (response > best) best = response;
                }
                best = best < 0 ? 0 : (best > 255 ? 255 : best);
            }
            destination.m_lpRows[y][x] = static_cast<unsigned char>(255 - best);
        }
    }
    return 0;
}
