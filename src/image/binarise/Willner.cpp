#include "image/binarise/Willner.h"

#include <algorithm>
#include <vector>

#include "image/binarise/BinaryRows.h"

int CWillnerBinary::HalfWindow(int height) { return height < 288 ? 9 : height / 32; }

int CWillnerBinary::Binarize() {
    const int W = m_nWidth, H = m_nHeight;
    if (W <= 0 || H <= 0 || !Usable()) return 0;

    // Inclusive integral image; 32-bit sums wrap, window differences stay exact.
    std::vector<uint32_t> integral(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        uint32_t rowSum = 0;
        uint32_t* out = &integral[static_cast<size_t>(y) * W];
        const uint32_t* above = y ? out - W : nullptr;
        const unsigned char* p = m_ppGray[y];
        for (int x = 0; x < W; ++x) {
            rowSum += p[x];
            out[x] = rowSum + (above ? above[x] : 0);
        }
    }

    // The window spans rows y0 + 1 to y1 and columns x0 + 1 to x1, so row 0
    // and column 0 never enter a sum. The test count * p < s * 82 / 100 is
    // the same as 100 * (count * p + 1) <= 82 * s; 32 bits hold that where
    // the largest window allows, and 64 bits are used otherwise.
    const int a = HalfWindow(H);
    const int64_t largest = static_cast<int64_t>(std::min(2 * a, H - 1)) * std::min(2 * a, W - 1);
    const bool narrow = largest * 25500 + 100 < (int64_t(1) << 32) && largest * 255 * 82 < (int64_t(1) << 32);
    const int kChunk = 16;
    std::vector<uint8_t> black(W);
    for (int y = 0; y < H; ++y) {
        const int y0 = std::max(y - a, 0), y1 = std::min(y + a, H - 1);
        const uint32_t* top = &integral[static_cast<size_t>(y0) * W];
        const uint32_t* bottom = &integral[static_cast<size_t>(y1) * W];
        const unsigned char* p = m_ppGray[y];
        int x = 0;
        auto general = [&](int x) {
            const int x0 = std::max(x - a, 0), x1 = std::min(x + a, W - 1);
            const int64_t count = static_cast<int64_t>(y1 - y0) * (x1 - x0);
            const int64_t s = static_cast<uint32_t>(bottom[x1] - top[x1] - bottom[x0] + top[x0]);
            black[x] = count * p[x] < s * 82 / 100;
        };
        if (narrow) {
            // Columns whose window lies inside the image, in fixed-length chunks.
            for (; x < std::min(a, W); ++x) general(x);
            const uint32_t count = static_cast<uint32_t>((y1 - y0) * (2 * a));
            for (; x + kChunk - 1 <= W - 1 - a; x += kChunk) {
                const uint32_t* __restrict b1 = bottom + x + a;
                const uint32_t* __restrict t1 = top + x + a;
                const uint32_t* __restrict b0 = bottom + x - a;
                const uint32_t* __restrict t0 = top + x - a;
                const unsigned char* __restrict px = p + x;
                uint8_t* __restrict out = black.data() + x;
                for (int j = 0; j < kChunk; ++j) {
                    const uint32_t s = b1[j] - t1[j] - b0[j] + t0[j];
                    out[j] = 100u * (count * px[j] + 1u) <= 82u * s;
                }
            }
        }
        for (; x < W; ++x) general(x);
        binrows::PackRow(black.data(), W, m_ppBz[y]);
    }
    return 1;
}
