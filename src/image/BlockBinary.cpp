#include "image/BlockBinary.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "image/BinaryRows.h"

namespace {

// Weights by |row offset| and |column offset|; the 7 x 7 kernel sums to
// 32893, its checkerboard half (even offset sum) to 16473.
const int32_t kKernel[4][4] = {
    {2113, 1807, 1056, 234},
    {1807, 1549, 915, 211},
    {1056, 915, 540, 117},
    {234, 211, 117, 23},
};

// All 49 taps, columns clamped into the row; used for the three columns at
// each end of a row.
int SmoothFull(unsigned char* const* win, int width, int x) {
    int32_t sum = 0;
    for (int dy = -3; dy <= 3; ++dy) {
        const unsigned char* row = win[dy + 3];
        const int32_t* k = kKernel[dy < 0 ? -dy : dy];
        for (int dx = -3; dx <= 3; ++dx) {
            const int cx = std::min(std::max(x + dx, 0), width - 1);
            sum += k[dx < 0 ? -dx : dx] * row[cx];
        }
    }
    sum >>= 15;
    return sum > 255 ? 255 : sum;
}

// The checkerboard taps of the columns 3 to width - 4, from the vertical
// pair sums of the window rows: e0 centre row, e2 rows +-2, o1 rows +-1,
// o3 rows +-3.
void SmoothInterior(const int32_t* __restrict e0, const int32_t* __restrict e2, const int32_t* __restrict o1,
                    const int32_t* __restrict o3, int width, uint8_t* __restrict out) {
    for (int x = 3; x < width - 3; ++x) {
        int32_t sum = 2113 * e0[x] + 1056 * (e0[x - 2] + e0[x + 2] + e2[x]) + 540 * (e2[x - 2] + e2[x + 2]) +
                      1549 * (o1[x - 1] + o1[x + 1]) + 211 * (o1[x - 3] + o1[x + 3] + o3[x - 1] + o3[x + 1]) +
                      23 * (o3[x - 3] + o3[x + 3]);
        sum >>= 14;
        out[x] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
}

// Averaging passes that give blocks without a threshold of their own the
// mean of their determined neighbours; the first two passes smooth every block.
std::vector<uint8_t> FillThresholds(std::vector<uint8_t> plane, int bw, int bh) {
    std::vector<uint8_t> next(plane.size());
    for (int pass = 1; pass <= 100; ++pass) {
        bool changed = false;
        for (int r = 0; r < bh; ++r) {
            for (int c = 0; c < bw; ++c) {
                const uint8_t v = plane[static_cast<size_t>(r) * bw + c];
                uint8_t out = v;
                if (v == 0 || pass <= 2) {
                    int sum = 0, count = 0;
                    for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, bh - 1); ++rr) {
                        for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, bw - 1); ++cc) {
                            const uint8_t n = plane[static_cast<size_t>(rr) * bw + cc];
                            if (n) {
                                sum += n;
                                ++count;
                            }
                        }
                    }
                    if (count >= 2) {
                        out = static_cast<uint8_t>((sum + count / 2) / count);
                        changed = true;
                    }
                }
                next[static_cast<size_t>(r) * bw + c] = out;
            }
        }
        plane.swap(next);
        if (!changed) break;
    }
    for (uint8_t& v : plane)
        if (v == 0) v = 128;
    return plane;
}

}  // namespace

CBlockBinary::CBlockBinary()
    : m_nWidth(0), m_nHeight(0), m_ppGray(nullptr), m_ppBz(nullptr), m_nBzWidth(0), m_nBzHeight(0) {}

void CBlockBinary::SetGrayImgBuf(int width, int height, unsigned char** rows) {
    m_nWidth = width;
    m_nHeight = height;
    m_ppGray = rows;
}

void CBlockBinary::SetBzImgBuf(int width, int height, unsigned char** rows) {
    m_nBzWidth = width;
    m_nBzHeight = height;
    m_ppBz = rows;
}

int CBlockBinary::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!m_ppGray || !m_ppBz || m_nBzWidth < m_nWidth || m_nBzHeight < m_nHeight) return 0;
    const int W = m_nWidth, H = m_nHeight;
    const int bw = (W + 7) / 8, bh = (H + 7) / 8;
    unsigned char* const* gray = m_ppGray;

    // Block statistics of the smoothed image: block row k gathers the centre
    // rows 8k + 3 to 8k + 10; rows no window reaches keep (0, 0).
    std::vector<uint8_t> bmin(static_cast<size_t>(bw) * bh, 0), bmax(static_cast<size_t>(bw) * bh, 0);
    {
        std::vector<int32_t> e0(W), e2(W), o1(W), o3(W);
        std::vector<uint8_t> smooth(W), colMin(W), colMax(W);
        for (int i = 0; i < H - 6; ++i) {
            unsigned char* const* win = gray + i;
            for (int x = 0; x < W; ++x) {
                e0[x] = win[3][x];
                e2[x] = win[1][x] + win[5][x];
                o1[x] = win[2][x] + win[4][x];
                o3[x] = win[0][x] + win[6][x];
            }
            SmoothInterior(e0.data(), e2.data(), o1.data(), o3.data(), W, smooth.data());
            for (int x = 0; x < std::min(3, W); ++x) smooth[x] = static_cast<uint8_t>(SmoothFull(win, W, x));
            for (int x = std::max(W - 3, 3); x < W; ++x) smooth[x] = static_cast<uint8_t>(SmoothFull(win, W, x));

            if (i % 8 == 0) {
                std::fill(colMin.begin(), colMin.end(), 255);
                std::fill(colMax.begin(), colMax.end(), 0);
            }
            for (int x = 0; x < W; ++x) {
                colMin[x] = std::min(colMin[x], smooth[x]);
                colMax[x] = std::max(colMax[x], smooth[x]);
            }
            if (i % 8 == 7 || i == H - 7) {
                const size_t base = static_cast<size_t>(i / 8) * bw;
                for (int c = 0; c < bw; ++c) {
                    uint8_t lo = 255, hi = 0;
                    for (int x = 8 * c; x < std::min(8 * c + 8, W); ++x) {
                        lo = std::min(lo, colMin[x]);
                        hi = std::max(hi, colMax[x]);
                    }
                    bmin[base + c] = lo;
                    bmax[base + c] = hi;
                }
            }
        }
    }

    std::vector<uint8_t> thr(static_cast<size_t>(bw) * bh);
    for (size_t b = 0; b < thr.size(); ++b)
        thr[b] = bmax[b] - bmin[b] <= 40 ? 0 : static_cast<uint8_t>((bmin[b] + bmax[b]) / 2);
    thr = FillThresholds(std::move(thr), bw, bh);

    // Weighted 3 x 3 sum (total weight 16) against 16 times the block
    // threshold; a one-pixel-wide image uses its only column for both of the
    // border rule's two columns.
    unsigned char** out = m_ppBz;
    binrows::ClearRows(out, W, 1);
    if (H > 1) binrows::ClearRows(out + (H - 1), W, 1);
    std::vector<uint16_t> v(W), limit(W);
    std::vector<uint8_t> black(W);
    for (int y = 1; y < H - 1; ++y) {
        if (y == 1 || y % 8 == 0) {
            const uint8_t* t = &thr[static_cast<size_t>(y / 8) * bw];
            for (int x = 0; x < W; ++x) limit[x] = static_cast<uint16_t>(16 * t[x >> 3]);
        }
        const unsigned char* up = gray[y - 1];
        const unsigned char* mid = gray[y];
        const unsigned char* dn = gray[y + 1];
        for (int x = 0; x < W; ++x) v[x] = static_cast<uint16_t>(up[x] + 2 * mid[x] + dn[x]);
        const uint16_t* pv = v.data();
        const uint16_t* pl = limit.data();
        uint8_t* pb = black.data();
        for (int x = 1; x < W - 1; ++x) pb[x] = (pv[x - 1] + 2 * pv[x] + pv[x + 1]) < pl[x];
        if (W == 1) {
            pb[0] = 4 * pv[0] < pl[0];
        } else {
            pb[0] = 2 * (pv[0] + pv[1]) < pl[0];
            pb[W - 1] = 2 * (pv[W - 2] + pv[W - 1]) < pl[W - 1];
        }
        binrows::PackRow(pb, W, out[y]);
    }
    return 1;
}
