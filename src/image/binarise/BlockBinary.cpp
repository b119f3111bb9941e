#include "image/binarise/BlockBinary.h"

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "image/binarise/BinaryRows.h"
#include "image/core/OpsVector.h"
#include "image/geometry/GeomSimd.h"

namespace {

// Weights by |row offset| and |column offset|; the 7 x 7 kernel sums to
// 32893, its checkerboard half (even offset sum) to 16473.
const int32_t kKernel[4][4] = {
    {2113, 1807, 1056, 234},
    {1807, 1549, 915, 211},
    {1056, 915, 540, 117},
    {234, 211, 117, 23},
};

// All 49 taps of the window rows at the column positions cols (clamped into
// the row); used for the three columns at each end of a row.
struct EdgeColumn {
    int x;
    int cols[7];
};

int SmoothFull(unsigned char* const* win, const EdgeColumn& c) {
    int32_t sum = 0;
    for (int dy = -3; dy <= 3; ++dy) {
        const unsigned char* row = win[dy + 3];
        const int32_t* k = kKernel[dy < 0 ? -dy : dy];
        sum += k[3] * (row[c.cols[0]] + row[c.cols[6]]) + k[2] * (row[c.cols[1]] + row[c.cols[5]]) +
               k[1] * (row[c.cols[2]] + row[c.cols[4]]) + k[0] * row[c.cols[3]];
    }
    sum >>= 15;
    return sum > 255 ? 255 : sum;
}

// Work rows are padded so that the fixed-length chunk loops below (which
// the compiler vectorises) may run past the last column.
const int kChunk = 16;
const int kPad = 16;

// Checkerboard taps of kChunk columns from the vertical sums of the window
// rows: e0 centre row, e2 rows +-2, o1 rows +-1, o3 rows +-3. Every partial
// sum fits 16 bits, every product and the total 32 bits.
inline void SmoothChunk(const int16_t* __restrict e0, const int16_t* __restrict e2, const int16_t* __restrict o1,
                        const int16_t* __restrict o3, uint8_t* __restrict out) {
    for (int j = 0; j < kChunk; ++j) {
        const int16_t b = static_cast<int16_t>(e0[j - 2] + e0[j + 2] + e2[j]);
        const int16_t c = static_cast<int16_t>(e2[j - 2] + e2[j + 2]);
        const int16_t d = static_cast<int16_t>(o1[j - 1] + o1[j + 1]);
        const int16_t e = static_cast<int16_t>(o1[j - 3] + o1[j + 3] + o3[j - 1] + o3[j + 1]);
        const int16_t f = static_cast<int16_t>(o3[j - 3] + o3[j + 3]);
        int32_t sum = 2113 * e0[j] + 1056 * b + 540 * c + 1549 * d + 211 * e + 23 * f;
        sum >>= 14;
        out[j] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
}

#if PX_GEOM_AVX2
PX_GEOM_AVX2_FN inline __m256i At(const int16_t* p, int offset) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset));
}

// SmoothChunk for the columns from `from` while below `to` with pairwise
// multiply-adds, 16 columns at a time.
PX_GEOM_AVX2_FN void SmoothRowAvx2(const int16_t* e0, const int16_t* e2, const int16_t* o1, const int16_t* o3,
                                   uint8_t* out, int from, int to) {
    const __m256i w01 = _mm256_set1_epi32((1056 << 16) | 2113);
    const __m256i w23 = _mm256_set1_epi32((1549 << 16) | 540);
    const __m256i w45 = _mm256_set1_epi32((23 << 16) | 211);
    for (int x = from; x < to; x += kChunk) {
        const __m256i a = At(e0, x);
        const __m256i b = _mm256_add_epi16(_mm256_add_epi16(At(e0, x - 2), At(e0, x + 2)), At(e2, x));
        const __m256i c = _mm256_add_epi16(At(e2, x - 2), At(e2, x + 2));
        const __m256i d = _mm256_add_epi16(At(o1, x - 1), At(o1, x + 1));
        const __m256i e = _mm256_add_epi16(_mm256_add_epi16(At(o1, x - 3), At(o1, x + 3)),
                                           _mm256_add_epi16(At(o3, x - 1), At(o3, x + 1)));
        const __m256i f = _mm256_add_epi16(At(o3, x - 3), At(o3, x + 3));
        __m256i sum[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i ab = h ? _mm256_unpackhi_epi16(a, b) : _mm256_unpacklo_epi16(a, b);
            const __m256i cd = h ? _mm256_unpackhi_epi16(c, d) : _mm256_unpacklo_epi16(c, d);
            const __m256i ef = h ? _mm256_unpackhi_epi16(e, f) : _mm256_unpacklo_epi16(e, f);
            sum[h] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(ab, w01), _mm256_madd_epi16(cd, w23)),
                                                        _mm256_madd_epi16(ef, w45)),
                                       14);
        }
        // Values above 255 become 255 in the byte pack.
        const __m256i v = _mm256_packs_epi32(sum[0], sum[1]);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
}
#endif

inline void WidenChunk(const unsigned char* __restrict a, int16_t* __restrict out) {
    for (int j = 0; j < kChunk; ++j) out[j] = a[j];
}

inline void PairChunk(const unsigned char* __restrict a, const unsigned char* __restrict b, int16_t* __restrict out) {
    for (int j = 0; j < kChunk; ++j) out[j] = static_cast<int16_t>(a[j] + b[j]);
}

inline void MinMaxChunk(const uint8_t* __restrict v, uint8_t* __restrict lo, uint8_t* __restrict hi) {
    for (int j = 0; j < kChunk; ++j) {
        lo[j] = v[j] < lo[j] ? v[j] : lo[j];
        hi[j] = v[j] > hi[j] ? v[j] : hi[j];
    }
}

inline void ColumnChunk(const unsigned char* __restrict up, const unsigned char* __restrict mid,
                        const unsigned char* __restrict dn, uint16_t* __restrict out) {
    for (int j = 0; j < kChunk; ++j) out[j] = static_cast<uint16_t>(up[j] + 2 * mid[j] + dn[j]);
}

inline void DecideChunk(const uint16_t* __restrict v, const uint16_t* __restrict limit, uint8_t* __restrict black) {
    for (int j = 0; j < kChunk; ++j) black[j] = static_cast<uint16_t>(v[j - 1] + 2 * v[j] + v[j + 1]) < limit[j];
}

// A padded work row, indexable from -kPad.
template <typename T>
struct PaddedRow {
    explicit PaddedRow(int width) : data(static_cast<size_t>(width) + 2 * kPad + kChunk, 0) {}
    T* operator+(int offset) { return data.data() + kPad + offset; }
    T& operator[](int x) { return data[static_cast<size_t>(kPad + x)]; }
    std::vector<T> data;
};

// One averaging step of block (r, c) from plane: the rounded mean of the
// non-zero values among it and its neighbours inside the grid, or -1 when
// fewer than two are non-zero.
inline int NeighbourMean(const uint8_t* plane, int bw, int bh, int r, int c) {
    int sum = 0, count = 0;
    const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, bw - 1);
    for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, bh - 1); ++rr) {
        const uint8_t* row = plane + static_cast<size_t>(rr) * bw;
        for (int cc = c0; cc <= c1; ++cc) {
            sum += row[cc];  // zeros add nothing
            count += row[cc] != 0;
        }
    }
    return count >= 2 ? (sum + count / 2) / count : -1;
}

// Averaging passes that give blocks without a threshold of their own the
// mean of their determined neighbours; the first two passes smooth every
// block. From the third pass on only blocks still 0 can change, so only
// they are visited, each pass reading the values of the one before.
std::vector<uint8_t> FillThresholds(std::vector<uint8_t> plane, int bw, int bh) {
    std::vector<uint8_t> next(plane.size());
    int pass = 1;
    for (; pass <= 2; ++pass) {
        bool changed = false;
        for (int r = 0; r < bh; ++r)
            for (int c = 0; c < bw; ++c) {
                const size_t i = static_cast<size_t>(r) * bw + c;
                const int m = NeighbourMean(plane.data(), bw, bh, r, c);
                next[i] = m < 0 ? plane[i] : static_cast<uint8_t>(m);
                changed |= m >= 0;
            }
        plane.swap(next);
        if (!changed) break;
    }
    if (pass > 2) {
        std::vector<int32_t> open;
        for (size_t i = 0; i < plane.size(); ++i)
            if (plane[i] == 0) open.push_back(static_cast<int32_t>(i));
        std::vector<std::pair<int32_t, uint8_t>> filled;
        for (; pass <= 100 && !open.empty(); ++pass) {
            filled.clear();
            size_t keep = 0;
            for (const int32_t i : open) {
                const int m = NeighbourMean(plane.data(), bw, bh, i / bw, i % bw);
                if (m >= 0)
                    filled.push_back({i, static_cast<uint8_t>(m)});
                else
                    open[keep++] = i;
            }
            if (filled.empty()) break;
            open.resize(keep);
            for (const auto& f : filled) plane[static_cast<size_t>(f.first)] = f.second;
        }
    }
    for (uint8_t& v : plane)
        if (v == 0) v = 128;
    return plane;
}

// The whole binarisation of a W x H image into the 1-bit rows out.
PX_VECTOR_CLONES void BlockContrast(int W, int H, unsigned char* const* gray, unsigned char** out) {
    const int bw = (W + 7) / 8, bh = (H + 7) / 8;
#if PX_GEOM_AVX2
    const bool avx2 = pxgeom::HasAvx2();
#endif
    std::vector<EdgeColumn> edges;
    for (int x = 0; x < W; ++x) {
        if (x >= 3 && x < W - 3) continue;
        EdgeColumn c;
        c.x = x;
        for (int dx = -3; dx <= 3; ++dx) c.cols[dx + 3] = std::min(std::max(x + dx, 0), W - 1);
        edges.push_back(c);
    }

    // Block statistics of the smoothed image: block row k gathers the centre
    // rows 8k + 3 to 8k + 10; rows no window reaches keep (0, 0).
    std::vector<uint8_t> bmin(static_cast<size_t>(bw) * bh, 0), bmax(static_cast<size_t>(bw) * bh, 0);
    {
        PaddedRow<int16_t> e0(W), e2(W), o1(W), o3(W);
        PaddedRow<uint8_t> smooth(W), colMin(W), colMax(W);
        const int whole = W / kChunk * kChunk;
        for (int i = 0; i < H - 6; ++i) {
            unsigned char* const* win = gray + i;
            for (int x = 0; x < whole; x += kChunk) {
                WidenChunk(win[3] + x, e0 + x);
                PairChunk(win[1] + x, win[5] + x, e2 + x);
                PairChunk(win[2] + x, win[4] + x, o1 + x);
                PairChunk(win[0] + x, win[6] + x, o3 + x);
            }
            for (int x = whole; x < W; ++x) {
                e0[x] = win[3][x];
                e2[x] = static_cast<int16_t>(win[1][x] + win[5][x]);
                o1[x] = static_cast<int16_t>(win[2][x] + win[4][x]);
                o3[x] = static_cast<int16_t>(win[0][x] + win[6][x]);
            }
#if PX_GEOM_AVX2
            if (avx2)
                SmoothRowAvx2(e0 + 0, e2 + 0, o1 + 0, o3 + 0, smooth + 0, 3, W - 3);
            else
#endif
                for (int x = 3; x < W - 3; x += kChunk) SmoothChunk(e0 + x, e2 + x, o1 + x, o3 + x, smooth + x);
            for (const EdgeColumn& c : edges) smooth[c.x] = static_cast<uint8_t>(SmoothFull(win, c));

            if (i % 8 == 0) {
                std::fill(colMin.data.begin(), colMin.data.end(), 255);
                std::fill(colMax.data.begin(), colMax.data.end(), 0);
            }
            for (int x = 0; x < W; x += kChunk) MinMaxChunk(smooth + x, colMin + x, colMax + x);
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
    binrows::ClearRows(out, W, 1);
    if (H > 1) binrows::ClearRows(out + (H - 1), W, 1);
    PaddedRow<uint16_t> v(W), limit(W);
    PaddedRow<uint8_t> black(W);
    const int whole = W / kChunk * kChunk;
    for (int y = 1; y < H - 1; ++y) {
        if (y == 1 || y % 8 == 0) {
            const uint8_t* t = &thr[static_cast<size_t>(y / 8) * bw];
            for (int c = 0; c < bw; ++c) {
                const uint16_t v = static_cast<uint16_t>(16 * t[c]);
                for (int k = 0; k < 8; ++k) limit[8 * c + k] = v;  // the padding takes the bytes past W
            }
        }
        const unsigned char* up = gray[y - 1];
        const unsigned char* mid = gray[y];
        const unsigned char* dn = gray[y + 1];
        for (int x = 0; x < whole; x += kChunk) ColumnChunk(up + x, mid + x, dn + x, v + x);
        for (int x = whole; x < W; ++x) v[x] = static_cast<uint16_t>(up[x] + 2 * mid[x] + dn[x]);
        for (int x = 1; x < W - 1; x += kChunk) DecideChunk(v + x, limit + x, black + x);
        if (W == 1) {
            black[0] = 4 * v[0] < limit[0];
        } else {
            black[0] = 2 * (v[0] + v[1]) < limit[0];
            black[W - 1] = 2 * (v[W - 2] + v[W - 1]) < limit[W - 1];
        }
        binrows::PackRow(black + 0, W, out[y]);
    }
}

}  // namespace

int CBlockBinary::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    BlockContrast(m_nWidth, m_nHeight, m_ppGray, m_ppBz);
    return 1;
}
