/*
 * Finds straight line segments in a region of an image and sorts them into flat and steep ones.
 * Run crops the region, converts it to grey, optionally rescales it and smooths it; CalGradient
 * then fills the shared maps, and MarkAndConnectAchor walks along gradient ridges to collect pixel
 * chains. FitChains turns the straight chains into lines in m_vecHorLines and m_vecVerLines, which
 * are merged and finally mapped back to image coordinates in place. m_nWidth and m_nHeight hold
 * the working size and must be set before tracing and fitting, which index and clamp with them.
 */
#include "lines/edges/EdgeDrawing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/core/RawImage.h"

namespace {

// Truncation toward zero that saturates instead of overflowing (NaN: 0).
int32_t TruncInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

const double kPi = 3.14159265358979323846;
// Working maps stay below this many pixels (several bytes each).
const int64_t kMaxWorkPixels = INT_MAX / 8;

}  // namespace

// The fixed seed makes the sampling of a new object repeatable; the state then carries over from
// one call to the next.
CEdgeDrawing::CEdgeDrawing() : m_nWidth(0), m_nHeight(0), m_nRandom(0x1234ABCD330EULL) {}

CEdgeDrawing::~CEdgeDrawing() {}

// available is 255 while a pixel is free and turns 0 once a chain has used it.
void CEdgeDrawing::Maps::Reset(int width, int height) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    gradient.assign(n, 0);
    direction.assign(n, 0);
    available.assign(n, 255);
    anchor.assign(n, 0);
}

int CEdgeDrawing::EdgeDrawing(CRawImage& image, tagRECT rect, float zoom, int gradientThreshold,
                              int minChainLength) {
    return Run(image, rect, zoom, gradientThreshold, minChainLength, false, false);
}

int CEdgeDrawing::EdgeDrawingEX(CRawImage& image, tagRECT rect, float zoom, int gradientThreshold,
                                int minChainLength, bool horizontal) {
    return Run(image, rect, zoom, gradientThreshold, minChainLength, true, horizontal);
}

// Returns 1 for a zoom of about zero and -1 for an empty image, in both cases with the lines of an
// earlier run left in place. From then on the result is 0, also when the region is empty, the
// depth is unsupported or the working size is out of range; the lists are then empty. horizontal
// matters only when ex is set.
int CEdgeDrawing::Run(CRawImage& image, tagRECT rect, float zoom, int gradientThreshold, int minChainLength,
                      bool ex, bool horizontal) {
    if (std::fabs(zoom) <= 1e-6f) return 1;
    if (image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0) return -1;
    m_vecHorLines.clear();
    m_vecVerLines.clear();
    m_nWidth = 0;
    m_nHeight = 0;

    CRawImage crop;
    if (!image.Crop(&crop, rect) || crop.IsEmpty() || crop.m_nWidth <= 0 || crop.m_nHeight <= 0) return 0;
    CRawImage gray;
    if (crop.m_nBitCount == 24)
        crop.TrueColorToGray(&gray, 0);
    else if (crop.m_nBitCount == 1)
        crop.BinToGray(&gray);
    else
        gray = crop;
    if (gray.IsEmpty() || gray.m_nBitCount != 8) return 0;
    // Lines map back from the crop's own origin: the crop clamps the
    // rectangle to the image.
    const int originX = rect.left > 0 ? rect.left : 0;
    const int originY = rect.top > 0 ? rect.top : 0;

    const bool zoomed = std::fabs(zoom - 1.0f) > 1e-6f;
    int w = gray.m_nWidth;
    int h = gray.m_nHeight;
    if (zoomed) {
        const float fw = static_cast<float>(w) * zoom;
        const float fh = static_cast<float>(h) * zoom;
        // The negated test also rejects a NaN or negative zoom. The limits are checked on the
        // float sizes, before they are cast to int.
        if (!(fw >= 1.0f && fh >= 1.0f) || static_cast<double>(fw) * fh > static_cast<double>(kMaxWorkPixels))
            return 0;
        w = static_cast<int>(fw);
        h = static_cast<int>(fh);
    } else if (static_cast<int64_t>(w) * h > kMaxWorkPixels) {
        return 0;
    }
    m_nWidth = w;
    m_nHeight = h;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);

    std::vector<unsigned char> smooth(n, 0);
    if (zoomed) {
        std::vector<unsigned char> work(n, 0);
        ZoomGrayImgEx(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, work.data(), w, h, zoom);
        // The variants smooth differently only after a zoom: GaussianBlur weighs the pixels,
        // GaussianSmooth is a box mean. Without a zoom both use the box mean.
        if (ex) {
            std::vector<unsigned char*> rows(static_cast<size_t>(h));
            for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = work.data() + static_cast<size_t>(y) * w;
            GaussianBlur(smooth.data(), rows.data(), w, h, 3, 1.0);
        } else {
            GaussianSmooth(work.data(), smooth.data(), w, h, 1.0);
        }
    } else {
        std::vector<unsigned char> work(n);
        for (int y = 0; y < h; ++y)
            std::memcpy(work.data() + static_cast<size_t>(y) * w, gray.m_lpRows[y], static_cast<size_t>(w));
        GaussianSmooth(work.data(), smooth.data(), w, h, 1.0);
    }

    Maps maps;
    maps.Reset(w, h);
    // The 3 x 3 operator needs a margin of 1. A margin of 2 also keeps it off the outermost
    // smoothed pixels, which GaussianBlur darkens by padding with zeros.
    CalGradient(smooth.data(), w, h, gradientThreshold, ex ? 2 : 1, maps.gradient.data(), maps.direction.data());
    std::vector<Chain> chains;
    MarkAndConnectAchor(maps, minChainLength, chains);
    FitChains(chains);

    if (ex) {
        std::vector<unsigned char> mask(n);
        // Tracing does not alter the gradient, so the mask still shows the pixels above the
        // threshold; Merge uses it to test whether a gap between two lines is backed by an edge.
        for (size_t i = 0; i < n; ++i) mask[i] = maps.gradient[i] != 0 ? 255 : 0;
        Merge(mask.data(), w, h, horizontal);
    } else {
        // This merge also discards short lines, in both lists. The other variant works on the list
        // that horizontal selects and leaves the other one as fitted.
        pxmergeHorLineBase(m_vecHorLines);
        pxmergeVerLineBase(m_vecVerLines);
    }

    const float fx = static_cast<float>(originX);
    const float fy = static_cast<float>(originY);
    const int maxX = image.m_nWidth;
    const int maxY = image.m_nHeight;
    for (std::vector<EdgeDrawingLine>* list : {&m_vecHorLines, &m_vecVerLines}) {
        for (EdgeDrawingLine& l : *list) {
            // Undoes the zoom, then adds the origin of the crop: x = 50 at zoom 0.5 with origin 20
            // becomes 120. An upper limit is enough, as the working coordinates are not negative;
            // a result may equal the width or height itself. The angle stays, since both axes
            // share one zoom.
            l.x1 = std::min(TruncInt(static_cast<float>(l.x1) / zoom + fx), maxX);
            l.y1 = std::min(TruncInt(static_cast<float>(l.y1) / zoom + fy), maxY);
            l.x2 = std::min(TruncInt(static_cast<float>(l.x2) / zoom + fx), maxX);
            l.y2 = std::min(TruncInt(static_cast<float>(l.y2) / zoom + fy), maxY);
        }
    }
    return 0;
}

// ---- smoothing and resampling ----

void CEdgeDrawing::GaussianSmooth(const unsigned char* src, unsigned char* dst, int width, int height, double) {
    // The unnamed last parameter has no effect; the result is a 5 x 5 box mean in two passes. The
    // first pass ends in tmp before dst is written, so src and dst may be the same buffer.
    if (!src || !dst || width <= 0 || height <= 0) return;
    std::vector<unsigned char> tmp(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = src + static_cast<size_t>(y) * width;
        unsigned char* t = tmp.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int lo = x - 2 < 0 ? 0 : x - 2;
            const int hi = x + 2 > width - 1 ? width - 1 : x + 2;
            int sum = 0;
            for (int k = lo; k <= hi; ++k) sum += s[k];
            t[x] = static_cast<unsigned char>(sum / (hi - lo + 1));
        }
    }
    for (int y = 0; y < height; ++y) {
        const int lo = y - 2 < 0 ? 0 : y - 2;
        const int hi = y + 2 > height - 1 ? height - 1 : y + 2;
        const int count = hi - lo + 1;
        unsigned char* d = dst + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int k = lo; k <= hi; ++k) sum += tmp[static_cast<size_t>(k) * width + x];
            d[x] = static_cast<unsigned char>(sum / count);
        }
    }
}

// Fills a size x size kernel whose weights add up to 1. For size 3 and sigma 1 the raw values are
// 1 in the centre, 0.607 at the sides and 0.368 in the corners; their sum is 4.898, so the centre
// ends at 0.204.
void CEdgeDrawing::GaussianSpecial(Gaussian_Filter& filter, int size, double sigma) {
    filter.size = size;
    filter.sigma = static_cast<float>(sigma);
    filter.weights.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0.0);
    const int half = size / 2;
    double largest = 0.0;
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            const double y = i - half;
            const double x = j - half;
            const double e = std::exp(-(x * x + y * y) / (2.0 * sigma * sigma));
            filter.weights[static_cast<size_t>(i) * size + j] = e;
            if (e > largest) largest = e;
        }
    }
    const double bound = 1e-16 * largest;
    double sum = 0.0;
    for (double& e : filter.weights) {
        if (e < bound) e = 0.0;
        sum += e;
    }
    if (sum > bound)
        for (double& e : filter.weights) e /= sum;
}

// Adds size / 2 zero pixels on each side, so a kernel centred on a border pixel stays inside the
// buffer. An even size has no centre and is refused. out.rows points into out.pixels, so pixels
// must not be resized while the rows are in use.
int CEdgeDrawing::BorderHandle(ImgInfo& out, unsigned char** rows, int width, int height, int size) {
    if (size % 2 == 0 || !rows || width <= 0 || height <= 0) return 0;
    const int r = size / 2;
    out.width = width + 2 * r;
    out.height = height + 2 * r;
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    out.rows.resize(static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        out.rows[static_cast<size_t>(y)] = out.pixels.data() + static_cast<size_t>(y) * out.width;
    for (int y = 0; y < height; ++y) std::memcpy(out.rows[static_cast<size_t>(y + r)] + r, rows[y], static_cast<size_t>(width));
    return 1;
}

int CEdgeDrawing::GaussianBlur(unsigned char* dst, unsigned char** rows, int width, int height, int size,
                               double sigma) {
    if (!dst) return 0;
    // Sizes outside 3 to 5 become 3; 4 passes here, but BorderHandle refuses it and the result is
    // 0.
    if (size < 3 || size > 5) size = 3;
    Gaussian_Filter filter;
    GaussianSpecial(filter, size, sigma);
    ImgInfo pad;
    if (!BorderHandle(pad, rows, width, height, size)) return 0;
    const double* k = filter.weights.data();
    for (int y = 0; y < height; ++y) {
        unsigned char* d = dst + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The padding shifts the image by size / 2, so the kernel that starts at padded (x, y)
            // is centred on source pixel (x, y). Padding zeros count with their full weight: with
            // size 3 and sigma 1 the corner of a flat area of 100 comes out as 52.
            double s = 0.0;
            for (int i = 0; i < size; ++i) {
                const unsigned char* p = pad.rows[static_cast<size_t>(y + i)] + x;
                const double* kr = k + static_cast<size_t>(i) * size;
                for (int j = 0; j < size; ++j) s += p[j] * kr[j];
            }
            const int v = TruncInt(s);
            d[x] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    return 1;
}

void CEdgeDrawing::ZoomGrayImgEx(unsigned char** rows, int width, int height, unsigned char* dst, int dstWidth,
                                 int dstHeight, float zoom) {
    if (!rows || !dst || width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0 || !(zoom > 0.0f)) return;
    // Source index and 11-bit weight of every column and row.
    auto table = [zoom](int count, int last, std::vector<int>& c0, std::vector<int>& c1, std::vector<int>& wt) {
        c0.resize(static_cast<size_t>(count));
        c1.resize(static_cast<size_t>(count));
        wt.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const float p = static_cast<float>(i) / zoom;
            const int c = static_cast<int>(p);
            // The fraction of the position is scaled to 0..2047: at zoom 2, i = 3 lies at 1.5, so
            // c is 1 and the weight 1024. At zoom 0.5 the positions are whole numbers and the
            // result is plain subsampling.
            wt[static_cast<size_t>(i)] = static_cast<int>((p - static_cast<float>(c)) * 2048.0f);
            c0[static_cast<size_t>(i)] = Clamp(c, 0, last);
            c1[static_cast<size_t>(i)] = Clamp(c + 1, 0, last);
        }
    };
    std::vector<int> x0, x1, dx, y0, y1, dy;
    table(dstWidth, width - 1, x0, x1, dx);
    table(dstHeight, height - 1, y0, y1, dy);
    for (int i = 0; i < dstHeight; ++i) {
        const unsigned char* r0 = rows[y0[static_cast<size_t>(i)]];
        const unsigned char* r1 = rows[y1[static_cast<size_t>(i)]];
        const int e = dy[static_cast<size_t>(i)];
        unsigned char* out = dst + static_cast<size_t>(i) * dstWidth;
        for (int j = 0; j < dstWidth; ++j) {
            const int a = x0[static_cast<size_t>(j)];
            const int b = x1[static_cast<size_t>(j)];
            const int d = dx[static_cast<size_t>(j)];
            const int top = (2048 - d) * r0[a] + d * r0[b];
            const int bottom = (2048 - d) * r1[a] + d * r1[b];
            // The shift by 22 removes two weights of 11 bits each. The sum is at most 2048 * 2048
            // * 255, which still fits a 32-bit int.
            const int v = ((2048 - e) * top + e * bottom) >> 22;
            out[j] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}

// Like ZoomGrayImgEx, but with a zoom for each axis and row pointers on both sides. dst must
// provide trunc(height * zy) rows of trunc(width * zx) bytes.
void CEdgeDrawing::ZoomGrayImg(unsigned char** src, int width, int height, unsigned char** dst, double zx,
                               double zy, bool bilinear) {
    if (!src || !dst || width <= 0 || height <= 0 || !(zx > 0.0) || !(zy > 0.0)) return;
    const int dw = TruncInt(width * zx);
    const int dh = TruncInt(height * zy);
    if (dw <= 0 || dh <= 0) return;
    if (zx == 0.5 && zy == 0.5) {
        for (int i = 0; i < dh; ++i)
            for (int j = 0; j < dw; ++j) dst[i][j] = src[2 * i][2 * j];
        return;
    }
    for (int i = 0; i < dh; ++i) {
        const double py = i / zy;
        const int cy = Clamp(TruncInt(py), 0, height - 1);
        const int cy1 = Clamp(cy + 1, 0, height - 1);
        const int e = TruncInt((py - TruncInt(py)) * 2048.0);
        for (int j = 0; j < dw; ++j) {
            const double px = j / zx;
            const int cx = Clamp(TruncInt(px), 0, width - 1);
            // Without bilinear the position is truncated, so the pixel at or before it is taken,
            // not the closest one.
            if (!bilinear) {
                dst[i][j] = src[cy][cx];
                continue;
            }
            const int cx1 = Clamp(cx + 1, 0, width - 1);
            const int d = TruncInt((px - TruncInt(px)) * 2048.0);
            const int top = (2048 - d) * src[cy][cx] + d * src[cy][cx1];
            const int bottom = (2048 - d) * src[cy1][cx] + d * src[cy1][cx1];
            const int v = ((2048 - e) * top + e * bottom) >> 22;
            dst[i][j] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}

// ---- gradient, anchors and tracing ----

void CEdgeDrawing::CalGradient(const unsigned char* smooth, int width, int height, int threshold, int border,
                               uint16_t* gradient, unsigned char* direction) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::memset(gradient, 0, n * sizeof(uint16_t));
    std::memset(direction, 0, n);
    // border must be at least 1, because the rows and columns next to the pixel are read. Pixels
    // in the margin keep gradient 0, which stops TraceEdge before it can leave the image.
    for (int y = border; y < height - border; ++y) {
        const unsigned char* r0 = smooth + static_cast<size_t>(y - 1) * width;
        const unsigned char* r1 = r0 + width;
        const unsigned char* r2 = r1 + width;
        uint16_t* g = gradient + static_cast<size_t>(y) * width;
        unsigned char* d = direction + static_cast<size_t>(y) * width;
        for (int x = border; x < width - border; ++x) {
            const int gx = (r0[x + 1] + 2 * r1[x + 1] + r2[x + 1]) - (r0[x - 1] + 2 * r1[x - 1] + r2[x - 1]);
            const int gy = (r2[x - 1] + 2 * r2[x] + r2[x + 1]) - (r0[x - 1] + 2 * r0[x] + r0[x + 1]);
            // Both sums lie within -1020..1020, so the magnitude is at most 1442 and fits 16 bits.
            const int mag = static_cast<int>(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
            if (mag > threshold) {
                g[x] = static_cast<uint16_t>(mag);
                // 1 means that the brightness changes mainly from row to row, so the edge runs
                // sideways; 2 is the reverse and also covers a tie. TraceEdge takes its walking
                // direction from this.
                d[x] = std::abs(gx) < std::abs(gy) ? 1 : 2;
            }
        }
    }
}

// Tracing starts as soon as an anchor is found, so pixels used by an earlier chain are no longer
// considered as anchors. The scan order therefore influences which chains arise.
void CEdgeDrawing::MarkAndConnectAchor(Maps& maps, int minChainLength, std::vector<Chain>& chains) const {
    const int w = m_nWidth;
    const int h = m_nHeight;
    const uint16_t* g = maps.gradient.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int v = g[i];
            if (v == 0 || maps.available[i] == 0) continue;
            // Non-zero gradients lie inside the border, so the neighbours exist.
            int a, b;
            if (maps.direction[i] == 1) {
                a = g[i - w];
                b = g[i + w];
            } else {
                a = g[i - 1];
                b = g[i + 1];
            }
            // An anchor must exceed both neighbours across the edge by at least 8: 60 between 50
            // and 52 qualifies, 60 between 50 and 53 does not.
            if (v - a >= 8 && v - b >= 8) {
                maps.anchor[i] = 1;
                TraceEdge(maps, x, y, minChainLength, chains);
            }
        }
    }
}

// Applies the same test as MarkAndConnectAchor, since above 7 equals at least 8 for integers, but
// marks the anchors without regard to used pixels and leaves the tracing to ConnectAchor.
void CEdgeDrawing::MarkAchor(Maps& maps) const {
    const int w = m_nWidth;
    const int h = m_nHeight;
    const uint16_t* g = maps.gradient.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int v = g[i];
            if (v == 0) continue;
            const int a = maps.direction[i] == 1 ? g[i - w] : g[i - 1];
            const int b = maps.direction[i] == 1 ? g[i + w] : g[i + 1];
            if (v - a > 7 && v - b > 7) maps.anchor[i] = 1;
        }
    }
}

void CEdgeDrawing::ConnectAchor(Maps& maps) const {
    // The chains are thrown away, so the lasting effect is on maps.available.
    std::vector<Chain> discarded;
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x)
            if (maps.anchor[static_cast<size_t>(y) * m_nWidth + x]) TraceEdge(maps, x, y, 50, discarded);
}

// Walks away from an anchor one pixel per step and stores each long enough run of equal direction
// as a chain. A visited pixel is used up, so the walk must end. The walk does not return to the
// anchor to try its other side; that part is left to later anchors.
void CEdgeDrawing::TraceEdge(Maps& maps, int x, int y, int minChainLength, std::vector<Chain>& chains) const {
    const int w = m_nWidth;
    const size_t minLen = static_cast<size_t>(std::max(minChainLength, 10));
    const uint16_t* g = maps.gradient.data();
    unsigned char* avail = maps.available.data();
    auto at = [w](int px, int py) { return static_cast<size_t>(py) * w + px; };
    Chain chain;
    // Starting with the anchor's own direction keeps the first pixel from counting as a turn.
    int previous = maps.direction[at(x, y)];
    while (true) {
        const size_t i = at(x, y);
        if (g[i] == 0 || avail[i] == 0) break;
        chain.push_back(tagPOINT{x, y});
        avail[i] = 0;
        const int d = maps.direction[i];
        // At a turn the chain is closed with the turning pixel as its last one, and the next chain
        // starts at the following pixel. Each chain thus keeps to one main direction.
        if (d != previous) {
            if (chain.size() >= minLen) chains.push_back(chain);
            chain.clear();
        }
        previous = d;
        // The pixel has a non-zero gradient, so all eight neighbours exist.
        if (d == 1) {
            int nx;
            // All three pixels on a side must be unused. After a step sideways the side just left
            // holds a used pixel, so the walk does not turn back.
            if (avail[at(x - 1, y - 1)] && avail[at(x - 1, y)] && avail[at(x - 1, y + 1)])
                nx = x - 1;
            else if (avail[at(x + 1, y - 1)] && avail[at(x + 1, y)] && avail[at(x + 1, y + 1)])
                nx = x + 1;
            else
                break;
            const int up = g[at(nx, y - 1)], mid = g[at(nx, y)], down = g[at(nx, y + 1)];
            // A diagonal step needs a strictly larger gradient than both others: 40, 35, 30 goes
            // up, while 40, 30, 40 is a tie and goes straight on.
            if (up > mid && up > down)
                y = y - 1;
            else if (down > mid && down > up)
                y = y + 1;
            x = nx;
        } else {
            int ny;
            if (avail[at(x - 1, y + 1)] && avail[at(x, y + 1)] && avail[at(x + 1, y + 1)])
                ny = y + 1;
            else if (avail[at(x - 1, y - 1)] && avail[at(x, y - 1)] && avail[at(x + 1, y - 1)])
                ny = y - 1;
            else
                break;
            const int left = g[at(x - 1, ny)], mid = g[at(x, ny)], right = g[at(x + 1, ny)];
            if (left > mid && left > right)
                x = x - 1;
            else if (right > mid && right > left)
                x = x + 1;
            y = ny;
        }
    }
    if (chain.size() >= minLen) chains.push_back(chain);
}

// ---- line fitting ----

void CEdgeDrawing::FitChains(const std::vector<Chain>& chains) {
    m_vecHorLines.clear();
    m_vecVerLines.clear();
    for (const Chain& c : chains) {
        EdgeDrawingLine line;
        bool horizontal = false;
        if (!LineFit(c, line, horizontal)) continue;
        (horizontal ? m_vecHorLines : m_vecVerLines).push_back(line);
    }
}

// (a, b) must be a unit vector, so that the expression is a distance in pixels. Truncation makes
// the limit 4 full pixels, and more than a fifth of the chain must lie that far off: of 50 pixels,
// 10 are still accepted and 11 are not.
bool CEdgeDrawing::IsCurve(const Chain& chain, double a, double b, double f) {
    size_t far = 0;
    for (const tagPOINT& p : chain)
        if (TruncInt(std::fabs(a * p.x + b * p.y - f)) > 3) ++far;
    return far * 5 > chain.size();
}

// Fits by total least squares, so steep and flat chains are treated alike, in the form a * x + b *
// y = f. Returns 0 for fewer than two pixels or a curve, and then line and horizontal are not set.
int CEdgeDrawing::LineFit(const Chain& chain, EdgeDrawingLine& line, bool& horizontal) const {
    const size_t n = chain.size();
    if (n < 2) return 0;
    double mx = 0.0, my = 0.0;
    for (const tagPOINT& p : chain) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const tagPOINT& p : chain) {
        const double dx = p.x - mx;
        const double dy = p.y - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // Normal of the line: eigenvector of the smaller eigenvalue.
    const double lambda = 0.5 * ((sxx + syy) - std::sqrt((sxx - syy) * (sxx - syy) + 4.0 * sxy * sxy));
    // Both rows of the 2 x 2 scatter matrix yield the same eigenvector, but one of them can
    // vanish. For an exactly vertical chain sxx and sxy are 0, so a1 and b1 are 0 and only the
    // second pair is usable; the longer pair is therefore taken.
    double a1 = sxy, b1 = lambda - sxx;
    double a2 = lambda - syy, b2 = sxy;
    const double n1 = a1 * a1 + b1 * b1;
    const double n2 = a2 * a2 + b2 * b2;
    double a, b;
    if (n1 >= n2 && n1 > 0.0) {
        a = a1 / std::sqrt(n1);
        b = b1 / std::sqrt(n1);
    } else if (n2 > 0.0) {
        a = a2 / std::sqrt(n2);
        b = b2 / std::sqrt(n2);
    } else {
        a = 0.0;
        b = 1.0;
    }
    const double f = a * mx + b * my;
    if (IsCurve(chain, a, b, f)) return 0;

    const tagPOINT& p0 = chain.front();
    const tagPOINT& p1 = chain.back();
    int x1 = p0.x, y1 = p0.y, x2 = p1.x, y2 = p1.y;
    // The upper limit is the size itself, so a clamped coordinate may lie one past the last pixel.
    auto cx = [this](double v) { return Clamp(TruncInt(v), 0, m_nWidth); };
    auto cy = [this](double v) { return Clamp(TruncInt(v), 0, m_nHeight); };
    if (std::fabs(a) <= 1e-6) {
        y1 = y2 = cy(f / b);
    } else if (std::fabs(b) <= 1e-6) {
        x1 = x2 = cx(f / a);
    } else if (std::fabs(a / b) >= 1.0) {
        // Steep lines keep y and solve for x, flat ones keep x and solve for y; the division is
        // thus by the larger coefficient.
        x1 = cx((f - b * y1) / a);
        x2 = cx((f - b * y2) / a);
    } else {
        y1 = cy((f - a * x1) / b);
        y2 = cy((f - a * x2) / b);
    }
    horizontal = std::fabs(a) <= 1e-6 || (std::fabs(b) > 0.0 && std::fabs(a / b) < 1.0);
    // Horizontal lines run left to right and vertical ones top to bottom. ChainMerge depends on
    // this when it compares the end of one line with the start of another.
    if (horizontal ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
    line.angle = LineAngle(x1, y1, x2, y2);
    return 1;
}

// Degrees counted anticlockwise as seen on screen, where y grows downward: from (0, 0) to (10,
// -10) is 45, straight down is 270. Equal x is handled first, which keeps the quotient below from
// dividing by 0.
int CEdgeDrawing::LineAngle(int x1, int y1, int x2, int y2) {
    if (x1 == x2) return y1 < y2 ? 270 : 90;
    if (y1 == y2) return x1 < x2 ? 0 : 180;
    // The shared angle rule: quotient and arc tangent in single precision,
    // the scaling in double rounded to single, sums in single.
    const float q = std::fabs(static_cast<float>(y2) - static_cast<float>(y1)) /
                    std::fabs(static_cast<float>(x2) - static_cast<float>(x1));
    const float t = static_cast<float>(static_cast<double>(std::atan(q)) / 3.1415926 * 180.0);
    float a;
    if (y2 < y1)
        a = x1 < x2 ? t : 180.0f - t;
    else
        a = x2 < x1 ? 180.0f + t : 360.0f - t;
    return TruncInt(a);
}

// ---- chaining merge ----

namespace {

// Lets ChainMerge serve both lists: for vertical lines x and y exchange their roles, and end picks
// the second point.
struct Axis {
    // Along: the coordinate that grows along the list's lines; across: the
    // other one.
    static int Along(const EdgeDrawingLine& l, bool vertical, bool end) {
        return vertical ? (end ? l.y2 : l.y1) : (end ? l.x2 : l.x1);
    }
    static int Across(const EdgeDrawingLine& l, bool vertical, bool end) {
        return vertical ? (end ? l.x2 : l.x1) : (end ? l.y2 : l.y1);
    }
};

// Joins lines end to end greedily: each unused line seeds a chain, which takes the line with the
// smallest gap at its end, then at its start, until nothing fits. Each join uses up a line, so the
// loops end.
void ChainMerge(std::vector<EdgeDrawingLine>& lines, bool vertical) {
    for (EdgeDrawingLine& l : lines) {
        // Opposite or wrapped angles are brought together before they are compared. In the
        // horizontal list 355 becomes -5 and lies 8 from 3 instead of 352; in the vertical list
        // 270 becomes 90.
        if (vertical) {
            if (l.angle >= 181 && l.angle <= 359) l.angle -= 180;
        } else if (l.angle >= 271 && l.angle <= 360) {
            l.angle -= 360;
        } else if (l.angle >= 91 && l.angle <= 270) {
            l.angle -= 180;
        }
    }
    const size_t n = lines.size();
    std::vector<bool> used(n, false);
    std::vector<EdgeDrawingLine> kept;
    for (size_t s = 0; s < n; ++s) {
        if (used[s]) continue;
        used[s] = true;
        const int seedAngle = lines[s].angle;
        EdgeDrawingLine chain = lines[s];
        // Forward from the chain's end, then backward from its start.
        for (int pass = 0; pass < 2; ++pass) {
            const bool forward = pass == 0;
            while (true) {
                size_t best = n;
                int bestGap = 0;
                for (size_t k = 0; k < n; ++k) {
                    // Angles are compared with the seed, not with the line added last, so a chain
                    // cannot bend away step by step.
                    if (used[k] || std::abs(lines[k].angle - seedAngle) > 14) continue;
                    const EdgeDrawingLine& c = lines[k];
                    int across, gap;
                    if (forward) {
                        across = Axis::Across(c, vertical, false) - Axis::Across(chain, vertical, true);
                        gap = Axis::Along(c, vertical, false) - Axis::Along(chain, vertical, true);
                    } else {
                        across = Axis::Across(c, vertical, true) - Axis::Across(chain, vertical, false);
                        gap = Axis::Along(chain, vertical, false) - Axis::Along(c, vertical, true);
                    }
                    // The facing ends may be off by 2 pixels across and may overlap by up to 20
                    // along the line.
                    if (std::abs(across) > 2 || gap < -20) continue;
                    if (best == n || gap < bestGap) {
                        best = k;
                        bestGap = gap;
                    }
                }
                // best has the smallest gap, so beyond 29 no other candidate fits either. In the
                // horizontal list a chain ending at (100, 40) can take a line starting at (120,
                // 41), with gap 20 and offset 1, but not one starting at x = 135.
                if (best == n || bestGap > 29) break;
                used[best] = true;
                if (forward) {
                    chain.x2 = lines[best].x2;
                    chain.y2 = lines[best].y2;
                } else {
                    chain.x1 = lines[best].x1;
                    chain.y1 = lines[best].y1;
                }
            }
        }
        const int64_t dx = static_cast<int64_t>(chain.x2) - chain.x1;
        const int64_t dy = static_cast<int64_t>(chain.y2) - chain.y1;
        chain.angle = seedAngle;
        // The length is truncated, so a chain of 30 by 40, exactly 50 long, is dropped. Single
        // lines that found no partner face the same limit.
        if (static_cast<int64_t>(std::sqrt(static_cast<float>(dx * dx + dy * dy))) > 50) kept.push_back(chain);
    }
    lines.swap(kept);
}

}  // namespace

void CEdgeDrawing::pxmergeHorLineBase(std::vector<EdgeDrawingLine>& lines) { ChainMerge(lines, false); }

void CEdgeDrawing::pxmergeVerLineBase(std::vector<EdgeDrawingLine>& lines) { ChainMerge(lines, true); }

// ---- refitting merge ----

int CEdgeDrawing::Merge(const unsigned char* gradient, int width, int height, bool horizontal) {
    if (!gradient || width <= 0 || height <= 0) return 0;
    return MergeHorOrVerLine(horizontal ? m_vecHorLines : m_vecVerLines, gradient, width, height);
}

// Each merge shortens the list by one, so the loop ends. The scan restarts after a merge, because
// the indices have shifted and the joined line may fit one that was refused before.
int CEdgeDrawing::MergeHorOrVerLine(std::vector<EdgeDrawingLine>& lines, const unsigned char* gradient, int width,
                                    int height) {
    if (!gradient || width <= 0 || height <= 0) return 0;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < lines.size() && !merged; ++i) {
            for (size_t j = i + 1; j < lines.size(); ++j) {
                EdgeDrawingLine result;
                if (!MergeLine(result, lines[i], lines[j], gradient, width, height)) continue;
                // j is greater than i and goes first; erasing i first would shift the line at j.
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                lines.push_back(result);
                merged = true;
                break;
            }
        }
    }
    return 1;
}

// value is an angle in radians, not a slope. A vertical line gets a marker far outside that range,
// so CompareLineAngle matches it only with another exactly vertical line.
void CEdgeDrawing::CalLineAngleAndSlope(const EdgeDrawingLine& line, float& value, int& degree) {
    if (line.x2 == line.x1) {
        degree = 90;
        value = 2147483648.0f;
        return;
    }
    value = std::atan2(static_cast<float>(line.y2 - line.y1), static_cast<float>(line.x2 - line.x1));
    degree = TruncInt(value * 180.0 / kPi);
}

bool CEdgeDrawing::CompareLineAngle(const EdgeDrawingLine& a, const EdgeDrawingLine& b) {
    float va, vb;
    int da, db;
    CalLineAngleAndSlope(a, va, da);
    CalLineAngleAndSlope(b, vb, db);
    // The second test is needed because the degrees are truncated: 10.1 and 13.9 become 10 and 13
    // and pass the first, while their difference of about 0.066 radians fails the second.
    return std::abs(da - db) <= 3 && std::fabs(va - vb) <= 0.05240778f;
}

// If three of the four points share a y, or failing that an x, the fourth is moved onto it when it
// is at most 2 away: y values 50, 50, 50, 52 all become 50, while a 55 stays. Only the first such
// triple is treated.
void CEdgeDrawing::DataDenoise(tagPOINT points[4]) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 4; ++k) {
            int v[3], m = 0;
            for (int i = 0; i < 4; ++i)
                if (i != k) v[m++] = pass == 0 ? points[i].y : points[i].x;
            if (v[0] != v[1] || v[1] != v[2]) continue;
            int& mine = pass == 0 ? points[k].y : points[k].x;
            if (std::abs(mine - v[0]) <= 2) mine = v[0];
            return;
        }
    }
}

// Fits y = k * x + b and returns the sum, not the mean, of the squared vertical deviations. The
// points (0, 0), (10, 0), (20, 1), (30, 1) give k = 0.04, b = -0.1 and an error of 0.2.
double CEdgeDrawing::LeastSquareLineFit(const tagPOINT* points, int count, LineEquation& equation) {
    equation.k = 0.0;
    equation.b = 0.0;
    if (count <= 1) {
        equation.type = 2;
        return 0.0;
    }
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < count; ++i) {
        mx += points[i].x;
        my += points[i].y;
    }
    mx /= count;
    my /= count;
    double vx = 0.0, cxy = 0.0;
    for (int i = 0; i < count; ++i) {
        vx += (points[i].x - mx) * (points[i].x - mx);
        cxy += (points[i].x - mx) * (points[i].y - my);
    }
    vx /= count;
    cxy /= count;
    // Practically equal x values leave k undefined; type 1 then means a vertical line and b holds
    // its x.
    if (vx < 1e-8) {
        equation.type = 1;
        equation.b = mx;
        return 0.0;
    }
    equation.type = 0;
    equation.k = cxy / vx;
    equation.b = my - equation.k * mx;
    double error = 0.0;
    for (int i = 0; i < count; ++i) {
        const double r = points[i].y - equation.k * points[i].x - equation.b;
        error += r * r;
    }
    return error;
}

// Steps a 48-bit linear congruential generator. The shift keeps the upper 31 bits, so the result
// is never negative and its remainder can serve as an index.
int32_t CEdgeDrawing::NextRandom() {
    m_nRandom = (m_nRandom * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1);
    return static_cast<int32_t>(m_nRandom >> 17);
}

// Collects at most count distinct points of the line that lie in the image: picked at random on a
// long line, taken in sequence from one end on a short one. Fewer or none may come back.
void CEdgeDrawing::RandSelectLinePoints(std::vector<tagPOINT>& points, const EdgeDrawingLine& line, int count,
                                        int width, int height) {
    points.clear();
    if (count <= 0) return;
    auto inside = [width, height](int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; };
    float value;
    int degree;
    CalLineAngleAndSlope(line, value, degree);
    if (degree == 90 && line.x1 == line.x2) {
        const int64_t d = std::llabs(static_cast<int64_t>(line.y2) - line.y1);
        const int top = std::min(line.y1, line.y2);
        if (d > 2 * static_cast<int64_t>(count)) {
            // Offsets already drawn are skipped without counting. At most count + 2 different ones
            // are drawn before a limit is met, and d is at least that large, so the loop does not
            // run out of offsets.
            std::vector<bool> seen(static_cast<size_t>(d), false);
            int misses = 0;
            while (static_cast<int>(points.size()) < count && misses < 3) {
                const int64_t off = NextRandom() % d;
                if (seen[static_cast<size_t>(off)]) continue;
                seen[static_cast<size_t>(off)] = true;
                const int y = static_cast<int>(top + off);
                if (inside(line.x1, y))
                    points.push_back(tagPOINT{line.x1, y});
                else
                    ++misses;
            }
        } else {
            for (int64_t i = 0; i < std::min<int64_t>(d, count); ++i) {
                const int y = static_cast<int>(top + i);
                if (inside(line.x1, y)) points.push_back(tagPOINT{line.x1, y});
            }
        }
        return;
    }
    // The segment's own slope (its end points differ in x here).
    const double dxl = static_cast<double>(line.x2) - line.x1;
    const double slope = dxl != 0.0 ? (static_cast<double>(line.y2) - line.y1) / dxl : 0.0;
    const int64_t e = std::llabs(static_cast<int64_t>(line.x2) - line.x1) + 1;
    const int left = std::min(line.x1, line.x2);
    const int ymin = std::min(line.y1, line.y2);
    const int ymax = std::max(line.y1, line.y2);
    auto take = [&](int64_t x) {
        const int32_t y = TruncInt(line.y1 + slope * (static_cast<double>(x) - line.x1));
        if (y < ymin || y > ymax || x > INT32_MAX || !inside(static_cast<int>(x), y)) return false;
        points.push_back(tagPOINT{static_cast<int>(x), y});
        return true;
    };
    // A gap from (100, 40) to (110, 42) has e = 11, so with count 20 the columns from 100 to 110
    // are tried one after the other.
    if (e < 2 * static_cast<int64_t>(count)) {
        for (int64_t i = 0; i < std::min<int64_t>(e, count); ++i) take(left + i);
        return;
    }
    std::vector<bool> seen(static_cast<size_t>(e), false);
    int misses = 0;
    while (static_cast<int>(points.size()) < count && misses < 3) {
        const int64_t off = NextRandom() % e;
        if (seen[static_cast<size_t>(off)]) continue;
        seen[static_cast<size_t>(off)] = true;
        if (!take(left + off)) ++misses;
    }
}

bool CEdgeDrawing::LineIsGradientSubSet(const EdgeDrawingLine& gap, const unsigned char* gradient, int width,
                                        int height) {
    std::vector<tagPOINT> points;
    RandSelectLinePoints(points, gap, 20, width, height);
    if (points.empty()) return false;
    size_t hits = 0;
    for (const tagPOINT& p : points)
        if (gradient[static_cast<size_t>(p.y) * width + p.x] != 0) ++hits;
    // More than nine tenths must hit: of 20 points 19 are needed, of 11 points 10.
    return hits * 10 > points.size() * 9;
}

// Three tests come before the merge: similar direction, all four end points near one line, and the
// gap between the lines backed by gradient pixels.
int CEdgeDrawing::MergeLine(EdgeDrawingLine& result, const EdgeDrawingLine& a, const EdgeDrawingLine& b,
                            const unsigned char* gradient, int width, int height) {
    if (!CompareLineAngle(a, b)) return 0;
    tagPOINT points[4] = {{a.x1, a.y1}, {a.x2, a.y2}, {b.x1, b.y1}, {b.x2, b.y2}};
    // Only this local array is adjusted; the merged line is built from the unchanged a and b.
    DataDenoise(points);
    LineEquation equation;
    const double error = LeastSquareLineFit(points, 4, equation);
    if (equation.type == 2 || error > 1.5) return 0;
    const EdgeDrawingLine& first = b.x1 < a.x1 ? b : a;
    const EdgeDrawingLine& second = b.x1 < a.x1 ? a : b;
    const EdgeDrawingLine gap = {first.x2, first.y2, second.x1, second.y1, 0};
    if (!LineIsGradientSubSet(gap, gradient, width, height)) return 0;
    return MergeLineOperate(result, a, b);
}

// The longer line becomes the base and keeps its own angle; no new fit is made. result is written
// only on success.
int CEdgeDrawing::MergeLineOperate(EdgeDrawingLine& result, const EdgeDrawingLine& a, const EdgeDrawingLine& b) {
    auto byX = [](EdgeDrawingLine l) {
        if (l.x1 > l.x2) {
            std::swap(l.x1, l.x2);
            std::swap(l.y1, l.y2);
        }
        return l;
    };
    EdgeDrawingLine p = byX(a), q = byX(b);
    if (q.x1 < p.x1) std::swap(p, q);
    auto length = [](const EdgeDrawingLine& l) {
        const float dx = static_cast<float>(l.x2) - static_cast<float>(l.x1);
        const float dy = static_cast<float>(l.y2) - static_cast<float>(l.y1);
        return std::sqrt(dx * dx + dy * dy);
    };
    EdgeDrawingLine base = length(p) >= length(q) ? p : q;
    EdgeDrawingLine other = length(p) >= length(q) ? q : p;
    float value;
    int degree;
    CalLineAngleAndSlope(base, value, degree);
    if (degree == 90) {
        auto byY = [](EdgeDrawingLine& l) {
            if (l.y1 > l.y2) {
                std::swap(l.x1, l.x2);
                std::swap(l.y1, l.y2);
            }
        };
        byY(base);
        byY(other);
        // A vertical base is extended at one end only, the lower one if the other line reaches at
        // least as far down.
        if (other.y2 >= base.y2) {
            base.x2 = other.x2;
            base.y2 = other.y2;
        } else {
            base.x1 = other.x1;
            base.y1 = other.y1;
        }
        result = base;
        return 1;
    }
    // Only x is taken from the other line; y stays with the base. A base (0, 10)-(100, 12) and a
    // line (110, 12)-(150, 13) give (0, 10)-(150, 12). If the y values at the end being replaced
    // differ by more than 2, the merge is refused.
    if (base.x1 < other.x1) {
        base.x2 = other.x2;
        if (std::abs(base.y2 - other.y2) > 2) return 0;
    } else {
        base.x1 = other.x1;
        if (std::abs(base.y1 - other.y1) > 2) return 0;
    }
    result = base;
    return 1;
}

// ---- uncalled helpers ----

int CEdgeDrawing::enhance_grayEx(unsigned char** rows, int width, int height) {
    if (!rows || width <= 0 || height <= 0) return 0;
    int64_t sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum += rows[y][x];
    const int mean = static_cast<int>(sum / (static_cast<int64_t>(width) * height));
    // Only images of medium brightness are changed; the lower limit also keeps the division below
    // from being by 0.
    if (mean < 140 || mean > 180) return mean;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int v = rows[y][x];
            // Values below the mean get darker and those above it brighter: with mean 160, 80
            // becomes 40, 200 becomes 250 and 220 is cut to 255.
            const int e = v * v / mean;
            rows[y][x] = static_cast<unsigned char>(e > 255 ? 255 : e);
        }
    }
    return mean;
}

int CEdgeDrawing::enhance_gray(CRawImage src, CRawImage& dst) {
    dst = src;
    // An empty copy has no mean to divide by.
    if (dst.IsEmpty() || dst.m_nBitCount != 8 || dst.m_nWidth <= 0 || dst.m_nHeight <= 0) return 0;
    // The rows of dst are rewritten in place, and the value returned is the mean before that
    // change.
    return enhance_grayEx(dst.m_lpRows, dst.m_nWidth, dst.m_nHeight);
}
