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

int SquareRootFeature(int32_t e) {
    const int target = e >> 6;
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
    uint16_t hist[256] = {0};
    for (int r = 0; r < img->h; ++r) {
        for (int c = 0; c < img->w; ++c) {
            uint8_t& p = img->at(r, c);
            p = static_cast<uint8_t>(255 - p);
            ++hist[p];
        }
    }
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
    for (int r = 0; r < img->h; ++r)
        for (int c = 0; c < img->w; ++c) img->at(r, c) = map[img->at(r, c)];
}

void GrayEngineNormalize(const GrayImage& src, int N, uint8_t* out, GrayArea* area) {
    *area = GrayArea();
    if (N < 2 || N > 64 || src.h < 1 || src.w < 1) return;
    std::fill(out, out + N * N, 0);
    const int H = src.h;
    const int W = src.w;
    const int half = N / 2;
    const int q = half * half;

    int64_t sumV = 0;
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (int r = 0; r < H; ++r) {
        for (int c = 0; c < W; ++c) {
            const int v = src.at(r, c);
            sumV += v;
            sumX += static_cast<int64_t>(v) * c;
            sumY += static_cast<int64_t>(v) * r;
        }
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

    const int* T = GrayAspectTable();
    GrayArea a;
    if (H < W) {
        const int P = T[std::min(10 * (W - H) / H, 99)];
        ly = ly * P / 100;
        ry = ry * P / 100;
        a.y0 = std::max(half - half * 100 / P, 0);
        a.y1 = std::min(half + half * 100 / P, N);
        a.x0 = 0;
        a.x1 = N;
    } else {
        const int P = T[std::min(10 * (H - W) / W, 99)];
        lx = lx * P / 100;
        rx = rx * P / 100;
        a.x0 = std::max(half - half * 100 / P, 0);
        a.x1 = std::min(half + half * 100 / P, N);
        a.y0 = 0;
        a.y1 = N;
    }
    *area = a;

    int mapY[64];
    int mapX[64];
    for (int j = 0; j < N; ++j) {
        if (j < half) {
            mapY[j] = std::max(0, half * sy + (j - half) * ly);
            mapX[j] = std::max(0, half * sx + (j - half) * lx);
        } else {
            mapY[j] = std::min(q * (H - 1), half * sy + (j - half) * ry);
            mapX[j] = std::min(q * (W - 1), half * sx + (j - half) * rx);
        }
    }
    for (int j = a.y0; j < a.y1; ++j) {
        // The maps stay inside the image; the clamps only guard the buffer.
        const int r = std::min(std::max(mapY[j] / q, 0), H - 1);
        const int fy = mapY[j] - q * r;
        for (int c = a.x0; c < a.x1; ++c) {
            const int m = std::min(std::max(mapX[c] / q, 0), W - 1);
            const int fx = mapX[c] - q * m;
            const int p00 = src.at(r, m);
            const int p10 = src.at(r + 1, m);
            const int p01 = src.at(r, m + 1);
            const int p11 = src.at(r + 1, m + 1);
            const int u1 = q * p00 + fy * (p10 - p00);
            const int u2 = q * p01 + fy * (p11 - p01);
            const int u = (q * u1 + fx * (u2 - u1)) / (q * q);
            const int16_t u16 = static_cast<int16_t>(static_cast<uint16_t>(u & 0xFFFF));
            out[j * N + c] = static_cast<uint8_t>(u16 >= 256 ? 255 : (u16 < 0 ? 0 : u16));
        }
    }
}

void GrayEngineGradientFeature(const uint8_t* norm, int N, int G, int B, const GrayArea& area,
                               int16_t* features) {
    // Padded copy of the area: every pixel outside it reads as 0.
    const int P = N + 2;
    std::vector<int> img(static_cast<size_t>(P) * P, 0);
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) img[(y + 1) * P + x + 1] = norm[y * N + x];

    const size_t planeSize = static_cast<size_t>(N) * N;
    std::vector<int32_t> planes(planeSize * 8, 0);
    for (int y = area.y0; y < area.y1; ++y) {
        const int* up = &img[y * P + 1];
        const int* mid = &img[(y + 1) * P + 1];
        const int* down = &img[(y + 2) * P + 1];
        for (int x = area.x0; x < area.x1; ++x) {
            const int X = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
            const int Y = (up[x - 1] + 2 * up[x] + up[x + 1]) - (down[x - 1] + 2 * down[x] + down[x + 1]);
            int axis, axisValue, diag, diagValue;
            GraySplitGradient(X, Y, &axis, &axisValue, &diag, &diagValue);
            const size_t at = static_cast<size_t>(y) * N + x;
            planes[axis * planeSize + at] = axisValue;
            planes[diag * planeSize + at] = diagValue;
        }
    }

    const int cell = N / G;
    std::vector<int32_t> rowMax(planeSize);
    std::vector<int32_t> blocks(static_cast<size_t>(G) * G);
    for (int d = 0; d < 8; ++d) {
        const int32_t* v = &planes[d * planeSize];
        // Plane values are never negative, so the maximum of 2v and the eight
        // neighbours equals the maximum of 2v and the full 3 x 3 window.
        for (int y = 0; y < N; ++y) {
            const int32_t* row = v + y * N;
            for (int x = 0; x < N; ++x) {
                int32_t m = row[x];
                if (x > 0) m = std::max(m, row[x - 1]);
                if (x + 1 < N) m = std::max(m, row[x + 1]);
                rowMax[y * N + x] = m;
            }
        }
        std::fill(blocks.begin(), blocks.end(), 0);
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                int32_t m = rowMax[y * N + x];
                if (y > 0) m = std::max(m, rowMax[(y - 1) * N + x]);
                if (y + 1 < N) m = std::max(m, rowMax[(y + 1) * N + x]);
                m = std::max(m, 2 * v[y * N + x]);
                blocks[(y / cell) * G + x / cell] += m;
            }
        }
        int16_t* out = features + d * B * B;
        for (int r = 0; r < B; ++r) {
            for (int c = 0; c < B; ++c) {
                int32_t e = 0;
                for (int a = 0; a < 5; ++a) {
                    const int bi = 2 * r + a - 2;
                    if (bi < 0 || bi >= G) continue;
                    for (int b = 0; b < 5; ++b) {
                        const int bk = 2 * c + b - 2;
                        if (bk < 0 || bk >= G) continue;
                        e += kGauss[a][b] * blocks[bi * G + bk];
                    }
                }
                out[r * B + c] = static_cast<int16_t>(SquareRootFeature(e));
            }
        }
    }
}

int GrayEngineExtractFeature(const unsigned char* const* rows, int top, int bottom, int left, int right,
                             int width, int height, int16_t* features, int N, int G, int B) {
    const int kFailed = 4097;
    if (!rows || !features || top < 0 || left < 0 || bottom <= top || right <= left || bottom > height ||
        right > width)
        return kFailed;
    if (N < 2 || N > 64 || G < 1 || N % G != 0 || B < 1 || B > G) return kFailed;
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
