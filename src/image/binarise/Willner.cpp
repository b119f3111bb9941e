#include "image/binarise/Willner.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "image/binarise/BinaryRows.h"
#include "image/core/OpsVector.h"

namespace {

const int kChunk = 16;

// 100 * (count * p + 1) <= 82 * window sum for `chunks` runs of kChunk
// pixels, the sums from running sums at both ends of each window.
PX_VECTOR_CLONES void DarkerThanMean(const uint32_t* __restrict hi, const uint32_t* __restrict lo,
                                     const unsigned char* __restrict p, uint8_t* __restrict out, int chunks,
                                     uint32_t count) {
    for (int c = 0; c < chunks; ++c, hi += kChunk, lo += kChunk, p += kChunk, out += kChunk)
        for (int j = 0; j < kChunk; ++j) out[j] = 100u * (count * p[j] + 1u) <= 82u * (hi[j] - lo[j]);
}

// col[x] += in[x] - out[x] (32-bit, wrapping).
PX_VECTOR_CLONES void SlideColumns(uint32_t* __restrict col, const unsigned char* __restrict in,
                                   const unsigned char* __restrict out, int w) {
    int x = 0;
    for (; x + kPxVectorBlock <= w; x += kPxVectorBlock) {
        uint32_t* c = col + x;
        const unsigned char* a = in + x;
        const unsigned char* b = out + x;
        for (int j = 0; j < kPxVectorBlock; ++j) c[j] += static_cast<uint32_t>(a[j]) - b[j];
    }
    for (; x < w; ++x) col[x] += static_cast<uint32_t>(in[x]) - out[x];
}

}  // namespace

int CWillnerBinary::HalfWindow(int height) { return height < 288 ? 9 : height / 32; }

int CWillnerBinary::BinarizePlain() {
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

// The window sums of the plain form, taken from column sums of the band of
// rows y0 + 1 to y1 moved down the image instead of a full-size integral
// image: the same numbers, with a few rows of memory.
int CWillnerBinary::Binarize() {
    const int W = m_nWidth, H = m_nHeight;
    if (W <= 0 || H <= 0 || !Usable()) return 0;
    const size_t w = static_cast<size_t>(W);
    std::unique_ptr<uint32_t[]> work(new (std::nothrow) uint32_t[2 * w + 1 + (w + 3) / 4]);
    if (!work) return 0;
    uint32_t* col = work.get();
    uint32_t* run = col + w;  // run[x + 1]: columns 0 to x
    uint8_t* black = reinterpret_cast<uint8_t*>(run + w + 1);
    std::fill(col, col + w, 0u);
    run[0] = 0;

    const int a = HalfWindow(H);
    const int64_t largest = static_cast<int64_t>(std::min(2 * a, H - 1)) * std::min(2 * a, W - 1);
    const bool narrow = largest * 25500 + 100 < (int64_t(1) << 32) && largest * 255 * 82 < (int64_t(1) << 32);
    int top = 1, bottom = 0;  // the band's rows, empty at first
    for (int y = 0; y < H; ++y) {
        const int y0 = std::max(y - a, 0), y1 = std::min(y + a, H - 1);
        if (bottom < y1 && top <= y0 && bottom + 1 == y1 && top == y0) {
            // The band moves down one row: update and run in one pass.
            SlideColumns(col, m_ppGray[y1], m_ppGray[top], W);
            uint32_t sum = 0;
            for (size_t x = 0; x < w; ++x) run[x + 1] = sum += col[x];
            bottom = y1;
            top = y0 + 1;
        } else {
            for (; bottom < y1; ++bottom) {
                const unsigned char* in = m_ppGray[bottom + 1];
                for (size_t x = 0; x < w; ++x) col[x] += in[x];
            }
            for (; top <= y0; ++top) {
                const unsigned char* out = m_ppGray[top];
                for (size_t x = 0; x < w; ++x) col[x] -= out[x];
            }
            uint32_t sum = 0;
            for (size_t x = 0; x < w; ++x) run[x + 1] = sum += col[x];
        }
        const unsigned char* p = m_ppGray[y];
        int x = 0;
        auto general = [&](int x) {
            const int x0 = std::max(x - a, 0), x1 = std::min(x + a, W - 1);
            const int64_t count = static_cast<int64_t>(y1 - y0) * (x1 - x0);
            const uint32_t s = run[x1 + 1] - run[x0 + 1];
            // The 32-bit form of the test where it cannot overflow, as inside.
            black[x] = narrow ? 100u * (static_cast<uint32_t>(count) * p[x] + 1u) <= 82u * s
                              : count * p[x] < static_cast<int64_t>(s) * 82 / 100;
        };
        if (narrow) {
            for (; x < std::min(a, W); ++x) general(x);
            const uint32_t count = static_cast<uint32_t>((y1 - y0) * (2 * a));
            const int chunks = std::max(W - a - x, 0) / kChunk;
            DarkerThanMean(run + x + a + 1, run + x - a + 1, p + x, black + x, chunks, count);
            x += chunks * kChunk;
        }
        for (; x < W; ++x) general(x);
        binrows::PackRow(black, W, m_ppBz[y]);
    }
    return 1;
}
