#include "kernel/GrayFeature.h"

#include <algorithm>
#include <new>

namespace {

// Smoothing kernel of the Gaussian sampling. Its last column is 1 in every
// row; data files are trained with exactly these weights.
const int kGauss[5][5] = {
    {1, 6, 11, 6, 1},
    {6, 38, 71, 38, 1},
    {11, 71, 131, 71, 1},
    {6, 38, 71, 38, 1},
    {1, 6, 11, 6, 1},
};

struct AspectTable {
    int t[100];
    AspectTable() {
        // Largest v with v^3 <= 100^3 * (10 + k) / 10, by integer search.
        for (int k = 0; k < 100; ++k) {
            const int64_t limit = 100000LL * (10 + k);
            int v = 100;
            while (static_cast<int64_t>(v + 1) * (v + 1) * (v + 1) <= limit) ++v;
            t[k] = v;
        }
    }
};

// The integer square root search of the features: for target t = e >> 6 it
// ends at min(254, isqrt(t - 1)) (0 for t <= 0). The table holds the search's
// own answers for every t below 254^2 + 1; from there on it answers 254.
int SquareRootSearch(int target) {
    int lo = 0;
    int hi = 255;
    int v = 90;
    while (lo != v) {
        if (v * v < target) {
            lo = v;
            v = (v + hi) / 2;
        } else {
            hi = v;
            v = (v + lo) / 2;
        }
    }
    return v;
}

const int kRootTableSize = 254 * 254 + 1;

struct RootTable {
    uint8_t t[kRootTableSize];
    RootTable() {
        for (int i = 0; i < kRootTableSize; ++i) t[i] = static_cast<uint8_t>(SquareRootSearch(i));
    }
};

// Built on first use, once for the process.
const RootTable& Roots() {
    static const RootTable table;
    return table;
}

inline int SquareRootFeature(int32_t e, const RootTable& table) {
    const int target = e >> 6;
    if (target <= 0) return 0;
    return target < kRootTableSize ? table.t[target] : 254;
}

}  // namespace

bool GrayFeatureGeometry(int engineType, int* N, int* G, int* B) {
    if (engineType == 513) {
        *N = 39;
        *G = 13;
        *B = 7;
        return true;
    }
    if (engineType == 514) {
        *N = 18;
        *G = 9;
        *B = 5;
        return true;
    }
    return false;
}

const int* GrayAspectTable() {
    static const AspectTable table;
    return table.t;
}

void GrayImage::Reset(int rows, int cols) {
    h = rows;
    w = cols;
    stride = cols + 1;
    pix.assign(static_cast<size_t>(rows + 1) * stride, 0);
}

void GraySplitGradient(int X, int Y, int* axis, int* axisValue, int* diag, int* diagValue) {
    if (X >= 0 && Y >= 0) {
        *diag = 1;
        if (X >= Y) {
            *axis = 0, *axisValue = X - Y, *diagValue = Y;
        } else {
            *axis = 2, *axisValue = Y - X, *diagValue = X;
        }
    } else if (X < 0 && Y >= 0) {
        *diag = 3;
        if (-X < Y) {
            *axis = 2, *axisValue = Y + X, *diagValue = -X;
        } else {
            *axis = 4, *axisValue = -X - Y, *diagValue = Y;
        }
    } else if (X < 0) {
        *diag = 5;
        if (-X >= -Y) {
            *axis = 4, *axisValue = Y - X, *diagValue = -Y;
        } else {
            *axis = 6, *axisValue = X - Y, *diagValue = -X;
        }
    } else {
        *diag = 7;
        if (X < -Y) {
            *axis = 6, *axisValue = -X - Y, *diagValue = X;
        } else {
            *axis = 0, *axisValue = X + Y, *diagValue = -Y;
        }
    }
}

void GrayEngineScaleCrop(const unsigned char* const* rows, int top, int left, int h, int w, int N,
                         GrayImage* out) {
    auto src = [&](int r, int c) -> int { return rows[top + r][left + c]; };
    const int M = std::max(h, w);
    const int ratio = N * 1000 / M;
    if (ratio <= 1000) {
        const int f = M / N;
        const int H = std::max(1, (h - 1) / f);
        const int W = std::max(1, (w - 1) / f);
        out->Reset(H, W);
        if (f == 1) {
            // One-pixel blocks: a copy of the first H' rows and W' columns.
            for (int a = 0; a < H; ++a) std::copy(rows[top + a] + left, rows[top + a] + left + W, &out->at(a, 0));
            return;
        }
        const int area = f * f;
        for (int a = 0; a < H; ++a) {
            const int s = a * f;
            for (int b = 0; b < W; ++b) {
                const int c = b * f;
                int v;
                if (s + f < h && c + f < w) {
                    int sum = 0;
                    for (int y = 0; y < f; ++y)
                        for (int x = 0; x < f; ++x) sum += src(s + y, c + x);
                    v = sum / area;
                } else {
                    v = src(s, c);
                }
                out->at(a, b) = static_cast<uint8_t>(v);
            }
        }
        return;
    }
    const int k = (ratio + 700) / 1000;
    const int H = k * (h - 1) + 1;
    const int W = k * (w - 1) + 1;
    out->Reset(H, W);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) out->at(k * i, k * j) = static_cast<uint8_t>(src(i, j));
    if (k == 1) return;
    // Only positions inside H' x W' are kept, so the fill never needs the zero
    // row and column below and right of the crop.
    for (int i = 0; i + 1 < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const int a = src(i, j);
            const int b = src(i + 1, j);
            for (int t = 1; t < k; ++t)
                out->at(k * i + t, k * j) = static_cast<uint8_t>((k * a + t * (b - a)) / k);
        }
    }
    for (int y = 0; y < H; ++y) {
        for (int j = 0; j + 1 < w; ++j) {
            const int a = out->at(y, k * j);
            const int b = out->at(y, k * (j + 1));
            for (int t = 1; t < k; ++t)
                out->at(y, k * j + t) = static_cast<uint8_t>((k * a + t * (b - a)) / k);
        }
    }
}

void GrayEngineInvertStretch(GrayImage* img) {
    // Four part histograms (runs of one level would otherwise wait on the
    // same counter), summed into the 16-bit counts.
    uint16_t part[4][256] = {{0}};
    for (int r = 0; r < img->h; ++r) {
        uint8_t* row = &img->at(r, 0);
        for (int c = 0; c < img->w; ++c) {
            row[c] = static_cast<uint8_t>(255 - row[c]);
            ++part[c & 3][row[c]];
        }
    }
    uint16_t hist[256];
    for (int i = 0; i < 256; ++i)
        hist[i] = static_cast<uint16_t>(part[0][i] + part[1][i] + part[2][i] + part[3][i]);
    const int tail = img->h * img->w * 2 / 100;
    int low = 255;
    int cum = 0;
    for (int level = 0; level < 256; ++level) {
        cum += hist[level];
        if (cum > tail) {
            low = level;
            break;
        }
    }
    uint8_t map[256];
    for (int level = 0; level <= low; ++level) map[level] = 0;
    int high = low;
    cum = 0;
    for (int level = 255; level > low; --level) {
        cum += hist[level];
        map[level] = 255;
        if (cum > tail) {
            high = level;
            break;
        }
    }
    for (int level = low; level < high; ++level)
        map[level] = static_cast<uint8_t>((level - low) * 255 / (high - low));
    for (int r = 0; r < img->h; ++r) {
        uint8_t* row = &img->at(r, 0);
        for (int c = 0; c < img->w; ++c) row[c] = map[row[c]];
    }
}

namespace {

// Aspect adaptation along the shorter side: its slopes grow by P / 100 and
// the character occupies [lo, hi) of that side.
void AdaptAspect(int shortSide, int longSide, int half, int N, int* slopeLow, int* slopeHigh, int* lo, int* hi) {
    const int P = GrayAspectTable()[std::min(10 * (longSide - shortSide) / shortSide, 99)];
    *slopeLow = *slopeLow * P / 100;
    *slopeHigh = *slopeHigh * P / 100;
    *lo = std::max(half - half * 100 / P, 0);
    *hi = std::min(half + half * 100 / P, N);
}

// The normalisation for one size N, so that the divisions by half squared and
// by its square are divisions by constants.
template <int N>
void NormalizeN(const GrayImage& src, uint8_t* out, GrayArea* area) {
    constexpr int half = N / 2;
    constexpr int q = half * half;
    constexpr int qq = q * q;
    std::fill(out, out + N * N, 0);
    const int H = src.h;
    const int W = src.w;

    int64_t sumV = 0;
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (int r = 0; r < H; ++r) {
        const uint8_t* row = &src.pix[static_cast<size_t>(r) * src.stride];
        int64_t rowV = 0;
        int64_t rowX = 0;
        for (int c = 0; c < W; ++c) {
            rowV += row[c];
            rowX += static_cast<int64_t>(row[c]) * c;
        }
        sumV += rowV;
        sumX += rowX;
        sumY += rowV * r;
    }
    int sx;
    int sy;
    if (sumV == 0) {
        sx = W / 2;
        sy = H / 2;
    } else {
        sx = static_cast<int>(half * sumX / sumV);
        sy = static_cast<int>(half * sumY / sumV);
    }
    int lx = sx;
    int rx = half * W - sx;
    int ly = sy;
    int ry = half * H - sy;

    GrayArea a;
    if (H < W) {
        AdaptAspect(H, W, half, N, &ly, &ry, &a.y0, &a.y1);
        a.x0 = 0;
        a.x1 = N;
    } else {
        AdaptAspect(W, H, half, N, &lx, &rx, &a.x0, &a.x1);
        a.y0 = 0;
        a.y1 = N;
    }
    *area = a;

    // Maps in units of 1 / q of a source pixel; they stay inside the image,
    // the clamps only guard the buffer.
    int rowOf[N], fracY[N], colOf[N], fracX[N];
    for (int j = 0; j < N; ++j) {
        int mapY, mapX;
        if (j < half) {
            mapY = std::max(0, half * sy + (j - half) * ly);
            mapX = std::max(0, half * sx + (j - half) * lx);
        } else {
            mapY = std::min(q * (H - 1), half * sy + (j - half) * ry);
            mapX = std::min(q * (W - 1), half * sx + (j - half) * rx);
        }
        rowOf[j] = std::min(std::max(mapY / q, 0), H - 1);
        fracY[j] = mapY - q * rowOf[j];
        colOf[j] = std::min(std::max(mapX / q, 0), W - 1);
        fracX[j] = mapX - q * colOf[j];
    }
    for (int j = a.y0; j < a.y1; ++j) {
        const uint8_t* r0 = &src.pix[static_cast<size_t>(rowOf[j]) * src.stride];
        const uint8_t* r1 = r0 + src.stride;
        const int fy = fracY[j];
        for (int c = a.x0; c < a.x1; ++c) {
            const int m = colOf[c];
            const int fx = fracX[c];
            const int p00 = r0[m], p01 = r0[m + 1], p10 = r1[m], p11 = r1[m + 1];
            const int u1 = q * p00 + fy * (p10 - p00);
            const int u2 = q * p01 + fy * (p11 - p01);
            // Both weights lie in [0, q), so the sum is never negative and an
            // unsigned division by the constant gives the same quotient.
            const int u = static_cast<int>(static_cast<uint32_t>(q * u1 + fx * (u2 - u1)) / static_cast<uint32_t>(qq));
            const int16_t u16 = static_cast<int16_t>(static_cast<uint16_t>(u & 0xFFFF));
            out[j * N + c] = static_cast<uint8_t>(u16 >= 256 ? 255 : (u16 < 0 ? 0 : u16));
        }
    }
}

// Row kernels of the gradient features over W pixels; restrict lets them
// vectorise.
template <int W>
inline void RowMax3(const int16_t* __restrict a, int16_t* __restrict o) {
    for (int x = 0; x < W; ++x) o[x] = std::max(std::max(a[x], a[x + 1]), a[x + 2]);
}

template <int W>
inline void AddDilatedRow(const int16_t* __restrict above, const int16_t* __restrict here,
                          const int16_t* __restrict below, const int16_t* __restrict centre,
                          int16_t* __restrict colSum) {
    // Plane values are never negative, so the maximum of 2v and the eight
    // neighbours is the maximum of 2v and the 3 x 3 window.
    for (int x = 0; x < W; ++x) {
        const int16_t m = std::max(std::max(above[x], here[x]), below[x]);
        colSum[x] = static_cast<int16_t>(colSum[x] + std::max(m, static_cast<int16_t>(2 * centre[x])));
    }
}

// The gradient features for one geometry. Rows are processed W pixels at a
// time (W >= N, a multiple of 16) with fixed trip counts so that the loops
// vectorise; images are padded with zeros: pixel (x, y) sits at
// (y + 1) * S + x + 1.
template <int N, int G, int B, int W>
void GradientN(const uint8_t* norm, const GrayArea& area, int16_t* features) {
    static_assert(W >= N && W % 16 == 0 && N % G == 0, "geometry");
    constexpr int S = W + 8;
    constexpr int R = N + 2;
    constexpr int plane = R * S;
    constexpr int cell = N / G;
    constexpr int GP = (G > 2 * B - 1 ? G : 2 * B - 1) + 4;
    const RootTable& roots = Roots();

    std::vector<int16_t> buf(static_cast<size_t>(plane) * 10, 0);
    int16_t* img = &buf[0];
    int16_t* planes = &buf[plane];
    int16_t* rowMax = &buf[static_cast<size_t>(plane) * 9];
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) img[(y + 1) * S + x + 1] = norm[y * N + x];

    int16_t inArea[W];
    for (int x = 0; x < W; ++x) inArea[x] = (x >= area.x0 && x < area.x1) ? -1 : 0;

    // The octant split of the direction table in closed form: the axis planes
    // get max(major - |minor|, 0), the diagonal planes the smaller of the two
    // components when both point their way.
    for (int y = area.y0; y < area.y1; ++y) {
        const int16_t* up = img + y * S;
        const int16_t* mid = up + S;
        const int16_t* down = mid + S;
        const int at = (y + 1) * S + 1;
        int16_t* p0 = planes + at;
        for (int x = 0; x < W; ++x) {
            const int16_t X = static_cast<int16_t>((up[x + 2] + 2 * mid[x + 2] + down[x + 2]) -
                                                   (up[x] + 2 * mid[x] + down[x]));
            const int16_t Y = static_cast<int16_t>((up[x] + 2 * up[x + 1] + up[x + 2]) -
                                                   (down[x] + 2 * down[x + 1] + down[x + 2]));
            const int16_t nX = static_cast<int16_t>(-X), nY = static_cast<int16_t>(-Y);
            const int16_t aX = std::max(X, nX), aY = std::max(Y, nY);
            const int16_t zero = 0;
            const int16_t mask = inArea[x];
            p0[0 * plane + x] = static_cast<int16_t>(std::max(static_cast<int16_t>(X - aY), zero) & mask);
            p0[1 * plane + x] = static_cast<int16_t>(std::max(std::min(X, Y), zero) & mask);
            p0[2 * plane + x] = static_cast<int16_t>(std::max(static_cast<int16_t>(Y - aX), zero) & mask);
            p0[3 * plane + x] = static_cast<int16_t>(std::max(std::min(nX, Y), zero) & mask);
            p0[4 * plane + x] = static_cast<int16_t>(std::max(static_cast<int16_t>(nX - aY), zero) & mask);
            p0[5 * plane + x] = static_cast<int16_t>(std::max(std::min(nX, nY), zero) & mask);
            p0[6 * plane + x] = static_cast<int16_t>(std::max(static_cast<int16_t>(nY - aX), zero) & mask);
            p0[7 * plane + x] = static_cast<int16_t>(std::max(std::min(X, nY), zero) & mask);
        }
    }

    // Dilation reaches one row beyond the area; rows further out stay 0.
    const int ry0 = std::max(area.y0 - 1, 0);
    const int ry1 = std::min(area.y1 + 1, N);
    // Block sums with a zero border of two, as even and odd columns so that
    // the stride-2 sampling reads both contiguously.
    constexpr int BW = 8;  // sampled columns per row, B rounded up
    static_assert(B <= BW, "sampled row");
    constexpr int half = BW + 2;
    int32_t even[GP][half];
    int32_t odd[GP][half];
    for (int d = 0; d < 8; ++d) {
        const int16_t* v = planes + d * plane;
        // rowMax at (row, x): the maximum over columns x - 1 .. x + 1.
        for (int py = ry0; py <= ry1 + 1; ++py) RowMax3<W>(v + py * S, rowMax + py * S);
        std::fill(&even[0][0], &even[0][0] + GP * half, 0);
        std::fill(&odd[0][0], &odd[0][0] + GP * half, 0);
        for (int bi = ry0 / cell; bi <= (ry1 - 1) / cell; ++bi) {
            // Column sums of the dilated rows of one block row.
            int16_t colSum[W] = {0};
            for (int y = std::max(bi * cell, ry0); y < std::min(bi * cell + cell, ry1); ++y) {
                const int py = y + 1;
                AddDilatedRow<W>(rowMax + (py - 1) * S, rowMax + py * S, rowMax + (py + 1) * S, v + py * S + 1,
                                 colSum);
            }
            for (int bk = 0; bk < G; ++bk) {
                int32_t sum = 0;
                for (int x = bk * cell; x < bk * cell + cell; ++x) sum += colSum[x];
                const int col = bk + 2;
                (col % 2 ? odd : even)[bi + 2][col / 2] = sum;
            }
        }
        // Rows of the kernel filtered along the block rows: kernel rows 0 and
        // 4, 1 and 3 are equal; the last column is 1 in every row.
        int32_t e[B][BW] = {{0}};
        for (int i = 0; i < 2 * B + 3; ++i) {
            for (int a = 0; a < 5; ++a) {
                const int r2 = i - a;  // output row r with 2r + a = i
                if (r2 < 0 || r2 % 2 || r2 / 2 >= B) continue;
                const int* k = kGauss[a];
                int32_t* er = e[r2 / 2];
                const int32_t* ev = even[i];
                const int32_t* od = odd[i];
                for (int c = 0; c < BW; ++c)
                    er[c] += k[0] * ev[c] + k[1] * od[c] + k[2] * ev[c + 1] + k[3] * od[c + 1] + k[4] * ev[c + 2];
            }
        }
        int16_t* out = features + d * B * B;
        for (int r = 0; r < B; ++r)
            for (int c = 0; c < B; ++c) out[r * B + c] = static_cast<int16_t>(SquareRootFeature(e[r][c], roots));
    }
}

}  // namespace

void GrayEngineNormalize(const GrayImage& src, int N, uint8_t* out, GrayArea* area) {
    *area = GrayArea();
    if (src.h < 1 || src.w < 1) return;
    if (N == 39) NormalizeN<39>(src, out, area);
    if (N == 18) NormalizeN<18>(src, out, area);
}

void GrayEngineGradientFeature(const uint8_t* norm, int N, int G, int B, const GrayArea& area,
                               int16_t* features) {
    if (N == 39 && G == 13 && B == 7) GradientN<39, 13, 7, 48>(norm, area, features);
    if (N == 18 && G == 9 && B == 5) GradientN<18, 9, 5, 32>(norm, area, features);
}

int GraySquareRootFeature(int32_t e) {
    const RootTable& roots = Roots();
    return SquareRootFeature(e, roots);
}

int GrayEngineExtractFeature(const unsigned char* const* rows, int top, int bottom, int left, int right,
                             int width, int height, int16_t* features, int N, int G, int B) {
    const int kFailed = 4097;
    if (!rows || !features || top < 0 || left < 0 || bottom <= top || right <= left || bottom > height ||
        right > width)
        return kFailed;
    if (!((N == 39 && G == 13 && B == 7) || (N == 18 && G == 9 && B == 5))) return kFailed;
    try {
        GrayImage scaled;
        GrayEngineScaleCrop(rows, top, left, bottom - top, right - left, N, &scaled);
        GrayEngineInvertStretch(&scaled);
        std::vector<uint8_t> norm(static_cast<size_t>(N) * N);
        GrayArea area;
        GrayEngineNormalize(scaled, N, norm.data(), &area);
        GrayEngineGradientFeature(norm.data(), N, G, B, area, features);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    return 0;
}
