#include "image/binarise/Sauvola.h"

#include <limits.h>
#include <math.h>

#include <algorithm>
#include <new>
#include <vector>

#include "image/binarise/BinaryRows.h"

namespace {

// Inclusive integral image of f(pixel); 32-bit sums wrap, window
// differences stay exact.
template <typename F>
void Integrate(unsigned char* const* rows, int W, int H, std::vector<uint32_t>& out, F f) {
    out.resize(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        uint32_t rowSum = 0;
        uint32_t* o = &out[static_cast<size_t>(y) * W];
        const uint32_t* above = y ? o - W : nullptr;
        for (int x = 0; x < W; ++x) {
            rowSum += f(rows[y][x]);
            o[x] = rowSum + (above ? above[x] : 0);
        }
    }
}

// Sum over the inclusive rows y0..y1 and columns x0..x1, all inside the table.
inline uint32_t RectSum(const uint32_t* t, int W, int y0, int x0, int y1, int x1) {
    uint32_t s = t[static_cast<size_t>(y1) * W + x1];
    if (y0 > 0) s -= t[static_cast<size_t>(y0 - 1) * W + x1];
    if (x0 > 0) s -= t[static_cast<size_t>(y1) * W + x0 - 1];
    if (y0 > 0 && x0 > 0) s += t[static_cast<size_t>(y0 - 1) * W + x0 - 1];
    return s;
}

const int kSurfaceHalf = 20;
const int kRootTable = 16384;

}  // namespace

CSauvolaBinary::CSauvolaBinary() : m_nWindow(40), m_dK(0.2), m_dP1(0.5), m_dP2(0.8), m_dQ(0.7) {}

void CSauvolaBinary::SetParams(int window, double k, double p1, double p2, double q) {
    m_nWindow = window;
    m_dK = k;
    m_dP1 = p1;
    m_dP2 = p2;
    m_dQ = q;
}

uint32_t CSauvolaBinary::BoxIntegral(const uint32_t* table, int width, int height, int a, int b, int c, int d) {
    if (!table || a < 1 || b < 1) return 0;
    const int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(a) + c, height)) - 1;
    const int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(b) + d, width)) - 1;
    if (y1 < a || x1 < b) return 0;
    return RectSum(table, width, a, b, y1, x1);
}

uint32_t CSauvolaBinary::BoxIntegralEx(const uint32_t* table, int width, int height, int y, int x, int ry,
                                       int rx) {
    if (!table || width < 1 || height < 1) return 0;
    const int y0 = std::max(y - ry, 0), y1 = std::min(y + ry, height - 1);
    const int x0 = std::max(x - rx, 0), x1 = std::min(x + rx, width - 1);
    if (y1 <= y0 || x1 <= x0) return 0;
    return RectSum(table, width, y0 + 1, x0 + 1, y1, x1);
}

int CSauvolaBinary::Binarize() {
    const int W = m_nWidth, H = m_nHeight;
    if (W < 1 || H < 1 || !Usable()) return 0;
    unsigned char* const* gray = m_ppGray;
    try {
        std::vector<uint32_t> sum, squares;
        Integrate(gray, W, H, sum, [](uint32_t p) { return p; });
        Integrate(gray, W, H, squares, [](uint32_t p) { return p * p; });
        std::vector<int> root;
        if (H > 300) {
            root.resize(kRootTable);
            for (int i = 0; i < kRootTable; ++i) root[i] = static_cast<int>(sqrt(static_cast<double>(i)));
        }

        // Sauvola labelling: 1 background, 0 foreground.
        const int r = std::max(m_nWindow / 2, 0);
        std::vector<uint8_t> label(static_cast<size_t>(W) * H);
        std::vector<unsigned char*> labelRows(H);
        for (int y = 0; y < H; ++y) {
            labelRows[y] = &label[static_cast<size_t>(y) * W];
            const int y0 = std::max(y - r, 0), y1 = std::min(y + r, H - 1);
            for (int x = 0; x < W; ++x) {
                const int x0 = std::max(x - r, 0), x1 = std::min(x + r, W - 1);
                const int n = (y1 - y0 + 1) * (x1 - x0 + 1);
                const float s1 = static_cast<float>(RectSum(sum.data(), W, y0, x0, y1, x1));
                const float s2 = static_cast<float>(RectSum(squares.data(), W, y0, x0, y1, x1));
                const float fn = static_cast<float>(n);
                const float mean = s1 / fn;
                // Rounding can make a flat window's variance slightly negative.
                const float var = std::max((s2 - s1 * s1 / fn) / (n < 2 ? 1.0f : fn - 1.0f), 0.0f);
                const float dev = (H > 300 && var < kRootTable) ? static_cast<float>(root[static_cast<int>(var)])
                                                                 : sqrtf(var);
                const float t = static_cast<float>(mean * (1.0 + m_dK * (dev / 128.0 - 1.0)));
                labelRows[y][x] = t <= gray[y][x];
            }
        }
        std::vector<uint32_t>().swap(sum);
        std::vector<uint32_t>().swap(squares);

        // Count and sum of the background pixels.
        std::vector<uint32_t> bgCount, bgSum;
        Integrate(labelRows.data(), W, H, bgCount, [](uint32_t l) { return l; });
        bgSum.resize(static_cast<size_t>(W) * H);
        for (int y = 0; y < H; ++y) {
            uint32_t rowSum = 0;
            uint32_t* o = &bgSum[static_cast<size_t>(y) * W];
            const uint32_t* above = y ? o - W : nullptr;
            for (int x = 0; x < W; ++x) {
                if (labelRows[y][x]) rowSum += gray[y][x];
                o[x] = rowSum + (above ? above[x] : 0);
            }
        }

        // Background surface: the pixel itself on the background, else the
        // mean of the background pixels around it (0 when there are none).
        std::vector<uint8_t> surface(static_cast<size_t>(W) * H);
        uint32_t distance = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const int p = gray[y][x];
                uint8_t& b = surface[static_cast<size_t>(y) * W + x];
                if (labelRows[y][x]) {
                    b = static_cast<uint8_t>(p);
                    continue;
                }
                const uint32_t count =
                    BoxIntegralEx(bgCount.data(), W, H, y, x, kSurfaceHalf, kSurfaceHalf);
                const uint32_t total = BoxIntegralEx(bgSum.data(), W, H, y, x, kSurfaceHalf, kSurfaceHalf);
                b = count ? static_cast<uint8_t>(total / count) : 0;
                distance += static_cast<uint32_t>(b - p);
            }
        }

        const uint32_t nb = BoxIntegral(bgCount.data(), W, H, 1, 1, H, W);
        const uint32_t sb = BoxIntegral(bgSum.data(), W, H, 1, 1, H, W);
        const int64_t others = static_cast<int64_t>(W) * H - nb;
        const double delta = static_cast<double>(distance) / static_cast<double>(others == 0 ? 1 : others);
        double level = static_cast<double>(sb) / static_cast<double>(nb == 0 ? 1 : nb);
        if (level < 1e-8) level = 1;

        // Required distance below the surface, by surface level.
        int required[256];
        const float scale = static_cast<float>(delta * m_dQ);
        for (int L = 0; L < 256; ++L) {
            const float exponent =
                static_cast<float>(-4.0 * L / (level * (1.0 - m_dP1)) + 2.0 * (1.0 + m_dP1) / (1.0 - m_dP1));
            const double e = exp(static_cast<double>(exponent));
            const float d = scale * static_cast<float>((1.0 - m_dP2) / (1.0 + e) + m_dP2);
            // A wrapped distance sum gives distances no pixel can reach.
            required[L] = !(d < 2147483648.0f) ? INT_MAX : (d < -2147483648.0f ? INT_MIN : static_cast<int>(d));
        }

        std::vector<uint8_t> black(W);
        for (int y = 0; y < H; ++y) {
            const uint8_t* b = &surface[static_cast<size_t>(y) * W];
            for (int x = 0; x < W; ++x) black[x] = b[x] - gray[y][x] > required[b[x]];
            binrows::PackRow(black.data(), W, m_ppBz[y]);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
