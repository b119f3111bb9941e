#include "image/filters/CannyDetector.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/core/RawImage.h"
#include "image/filters/DerivativeRows.h"
#include "image/filters/FilterTesting.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

namespace {

// Saturating double to int (NaN gives 0), truncated toward zero.
int32_t ToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Label map values.
const unsigned char kCandidate = 0;
const unsigned char kNotEdge = 1;
const unsigned char kEdge = 2;

// Stack of label-map offsets; starts at max(w * h / 10, 1024) entries and
// grows by half whenever a push could overflow it.
class EdgeStack {
public:
    ~EdgeStack() { std::free(m_items); }
    bool Start(int64_t pixels) {
        int64_t cap = pixels / 10;
        if (cap < 1024) cap = 1024;
        return Grow(static_cast<size_t>(cap));
    }
    // Room for n more entries.
    bool Room(size_t n) {
        if (m_size + n <= m_cap) return true;
        size_t cap = m_cap + m_cap / 2;
        if (cap < m_size + n) cap = m_size + n;
        return Grow(cap);
    }
    void Push(uint32_t v) { m_items[m_size++] = v; }
    // Writes v in the next free entry and keeps it only when `keep`.
    void PushIf(uint32_t v, bool keep) {
        m_items[m_size] = v;
        m_size += keep ? 1 : 0;
    }
    bool Empty() const { return m_size == 0; }
    uint32_t Pop() { return m_items[--m_size]; }

private:
    bool Grow(size_t cap) {
        if (cap > SIZE_MAX / sizeof(uint32_t)) return false;
        void* p = std::realloc(m_items, cap * sizeof(uint32_t));
        if (!p) return false;
        m_items = static_cast<uint32_t*>(p);
        m_cap = cap;
        return true;
    }
    uint32_t* m_items = nullptr;
    size_t m_size = 0;
    size_t m_cap = 0;
};

// Magnitudes of one row into out[1..w]; out[0] and out[w + 1] stay 0.
// Unsigned arithmetic: derivatives from 8-bit images are far from overflow,
// and any caller's values wrap instead of being undefined.
void Magnitudes(int32_t* out, const int* dx, const int* dy, int w, bool l2) {
    int32_t* o = out + 1;
    if (l2) {
        for (int j = 0; j < w; ++j) {
            const uint32_t x = static_cast<uint32_t>(dx[j]);
            const uint32_t y = static_cast<uint32_t>(dy[j]);
            o[j] = static_cast<int32_t>(x * x + y * y);
        }
    } else {
        for (int j = 0; j < w; ++j) {
            const uint32_t x = dx[j] < 0 ? 0u - static_cast<uint32_t>(dx[j]) : static_cast<uint32_t>(dx[j]);
            const uint32_t y = dy[j] < 0 ? 0u - static_cast<uint32_t>(dy[j]) : static_cast<uint32_t>(dy[j]);
            o[j] = static_cast<int32_t>(x + y);
        }
    }
}

}  // namespace

CannyDetector::CannyDetector(double low, double high, int aperture, bool L2gradient)
    : m_nLowThresh(0),
      m_nHighThresh(0),
      m_nApertureSize(3),
      m_bL2Gradient(L2gradient),
      m_nHeight(0),
      m_nWidth(0),
      m_pSrc(nullptr) {
    if (high < low) {
        const double t = low;
        low = high;
        high = t;
    }
    if (L2gradient) {
        if (low < 32767.0) {
            if (high > 32767.0) high = 32767.0;
            if (low > 0) low *= low;
        } else {
            low = 1073676289.0;  // 32767 squared
            if (high > 32767.0) high = 32767.0;
        }
        if (high > 0) high *= high;
    }
    m_nLowThresh = ToInt(low);
    m_nHighThresh = ToInt(high);
    if (aperture == 3 || aperture == 5 || aperture == 7) m_nApertureSize = aperture;
}

namespace {

// Derivative rows read from the caller's two matrices.
class MatrixRows {
public:
    MatrixRows(const MatData<int>& dx, const MatData<int>& dy) : m_dx(dx), m_dy(dy) {}
    void Row(int i, const int*& dx, const int*& dy) {
        dx = m_dx.data[i];
        dy = m_dy.data[i];
    }

private:
    const MatData<int>& m_dx;
    const MatData<int>& m_dy;
};

// Sobel rows derived as they are needed, two at a time in a ring: the
// loop reads row i's derivatives while it takes row i + 1's magnitudes.
class DerivedRows {
public:
    explicit DerivedRows(const CRawImage& image) : m_image(image) {}
    bool Start() {
        const size_t w = static_cast<size_t>(m_image.m_nWidth);
        m_buf = static_cast<int*>(std::malloc(4 * w * sizeof(int)));
        for (int k = 0; k < 2; ++k) {
            m_dx[k] = m_buf + (2 * k) * w;
            m_dy[k] = m_buf + (2 * k + 1) * w;
        }
        return m_buf != nullptr;
    }
    ~DerivedRows() { std::free(m_buf); }
    DerivedRows(const DerivedRows&) = delete;
    DerivedRows& operator=(const DerivedRows&) = delete;
    void Row(int i, const int*& dx, const int*& dy) {
        const int k = i & 1;
        if (m_row[k] != i) {
            const int h = m_image.m_nHeight;
            pxfilter::DerivativeRow(m_image.m_lpRows[i > 0 ? i - 1 : 0], m_image.m_lpRows[i],
                                    m_image.m_lpRows[i + 1 < h ? i + 1 : h - 1], m_image.m_nWidth, 1, 2, m_dx[k],
                                    m_dy[k]);
            m_row[k] = i;
        }
        dx = m_dx[k];
        dy = m_dy[k];
    }

private:
    const CRawImage& m_image;
    int* m_buf = nullptr;
    int* m_dx[2] = {nullptr, nullptr};
    int* m_dy[2] = {nullptr, nullptr};
    int m_row[2] = {-1, -1};
};

// Hysteresis: candidates 8-connected to an edge become edges.
__attribute__((noinline)) bool Hysteresis(unsigned char* map, EdgeStack& stack, int32_t mapStep) {
    const int32_t offsets[8] = {-mapStep - 1, -mapStep, -mapStep + 1, -1, 1, mapStep - 1, mapStep, mapStep + 1};
    while (!stack.Empty()) {
        if (!stack.Room(8)) return false;
        const uint32_t p = stack.Pop();
        for (int k = 0; k < 8; ++k) {
            const uint32_t q = static_cast<uint32_t>(static_cast<int64_t>(p) + offsets[k]);
            if (map[q] == kCandidate) {
                map[q] = kEdge;
                stack.Push(q);
            }
        }
    }
    return true;
}

// Sixteen magnitudes all at or below the low threshold, four lanes at a
// time through the compiler's generic vectors (SSE2 or NEON where there is
// one).
typedef int32_t V4i __attribute__((vector_size(16)));

inline bool AllAtOrBelow(const int32_t* m, int32_t low) {
    V4i v[4];
    std::memcpy(v, m, sizeof v);
    const V4i lim = {low, low, low, low};
    const V4i above = (v[0] > lim) | (v[1] > lim) | (v[2] > lim) | (v[3] > lim);
    return (above[0] | above[1] | above[2] | above[3]) == 0;
}

// The detector on rows from `rows`. The `fast` loop labels runs of sixteen
// pixels at or below the low threshold at once (each such pixel gets the
// label the pixel loop gives it and ends any edge run) and the others
// without branches; the plain loop follows the rule pixel by pixel.
template <bool fast, typename Rows>
int Detect(CRawImage& dst, Rows& rows, int w, int h, bool l2, int32_t low, int32_t high) {
    const int64_t mapStep64 = static_cast<int64_t>(w) + 2;
    const int64_t mapSize64 = mapStep64 * (static_cast<int64_t>(h) + 2);
    if (mapSize64 > INT32_MAX) return 0;
    const int32_t mapStep = static_cast<int32_t>(mapStep64);

    unsigned char* map = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(mapSize64)));
    int32_t* magBuf = static_cast<int32_t*>(std::calloc(3 * static_cast<size_t>(mapStep), sizeof(int32_t)));
    EdgeStack stack;
    if (!map || !magBuf || !stack.Start(static_cast<int64_t>(w) * h)) {
        std::free(map);
        std::free(magBuf);
        return 0;
    }
    // A frame of non-edges around the image keeps the neighbour walks inside.
    std::memset(map, kNotEdge, static_cast<size_t>(mapStep));
    std::memset(map + static_cast<size_t>(h + 1) * mapStep, kNotEdge, static_cast<size_t>(mapStep));
    for (int i = 1; i <= h; ++i) {
        map[static_cast<size_t>(i) * mapStep] = kNotEdge;
        map[static_cast<size_t>(i) * mapStep + w + 1] = kNotEdge;
    }

    // Three magnitude rows: above (zeros for row 0), current, below (zeros
    // below the last row).
    int32_t* magPrev = magBuf;
    int32_t* magCur = magBuf + mapStep;
    int32_t* magNext = magBuf + 2 * mapStep;
    const int* dxr = nullptr;
    const int* dyr = nullptr;
    rows.Row(0, dxr, dyr);
    Magnitudes(magCur, dxr, dyr, w, l2);
    bool ok = true;

    for (int i = 0; i < h && ok; ++i) {
        if (i + 1 < h) {
            const int* nx = nullptr;
            const int* ny = nullptr;
            rows.Row(i + 1, nx, ny);
            Magnitudes(magNext, nx, ny, w, l2);
        } else {
            std::memset(magNext, 0, static_cast<size_t>(mapStep) * sizeof(int32_t));
        }
        const int32_t* mp = magPrev + 1;
        const int32_t* mc = magCur + 1;
        const int32_t* mn = magNext + 1;
        rows.Row(i, dxr, dyr);
        const uint32_t rowBase = static_cast<uint32_t>(i + 1) * static_cast<uint32_t>(mapStep) + 1;
        unsigned char* mrow = map + rowBase;
        if (!stack.Room(static_cast<size_t>(w))) {
            ok = false;
            break;
        }
        bool prevEdge = false;
        for (int j = 0; j < w; ++j) {
            if (fast) {
                if ((j & 15) == 0 && j + 16 <= w && AllAtOrBelow(mc + j, low)) {
                    std::memset(mrow + j, kNotEdge, 16);
                    prevEdge = false;
                    j += 15;
                    continue;
                }
                // The pixel loop below without its branches: the sector
                // picks the two neighbours by selection, not by jumps.
                const int32_t m = mc[j];
                const int xs = dxr[j];
                const int ys = dyr[j];
                const uint32_t x = xs < 0 ? 0u - static_cast<uint32_t>(xs) : static_cast<uint32_t>(xs);
                const uint32_t y = (ys < 0 ? 0u - static_cast<uint32_t>(ys) : static_cast<uint32_t>(ys)) << 15;
                const bool horizontal = y < x * 13573u;
                const bool vertical = !horizontal && y > x * 79109u;
                const int sd = (xs ^ ys) < 0 ? -1 : 1;
                const int before = horizontal ? j - 1 : vertical ? j : j - sd;
                const int after = horizontal ? j + 1 : vertical ? j : j + sd;
                const int32_t a = horizontal ? mc[before] : mp[before];
                const int32_t b = horizontal ? mc[after] : mn[after];
                const bool diagonal = !horizontal && !vertical;
                const bool keep = (m > low) & (m > a) & ((m > b) | (!diagonal & (m == b)));
                const bool edge = keep & !prevEdge & (m > high) & (mrow[j - mapStep] != kEdge);
                mrow[j] = edge ? kEdge : keep ? kCandidate : kNotEdge;
                stack.PushIf(rowBase + static_cast<uint32_t>(j), edge);
                prevEdge = edge;
                continue;
            }
            const int32_t m = mc[j];
            if (m > low) {
                const int xs = dxr[j];
                const int ys = dyr[j];
                const uint32_t x = xs < 0 ? 0u - static_cast<uint32_t>(xs) : static_cast<uint32_t>(xs);
                const uint32_t y = (ys < 0 ? 0u - static_cast<uint32_t>(ys) : static_cast<uint32_t>(ys)) << 15;
                // tan 22.5 and tan 67.5 degrees in 15-bit fixed point.
                const uint32_t tg22x = x * 13573u;
                bool keep;
                if (y < tg22x) {
                    keep = m > mc[j - 1] && m >= mc[j + 1];
                } else if (y > x * 79109u) {
                    keep = m > mp[j] && m >= mn[j];
                } else {
                    const int s = (xs ^ ys) < 0 ? -1 : 1;
                    keep = m > mp[j - s] && m > mn[j + s];
                }
                if (keep) {
                    if (!prevEdge && m > high && mrow[j - mapStep] != kEdge) {
                        mrow[j] = kEdge;
                        stack.Push(rowBase + static_cast<uint32_t>(j));
                        prevEdge = true;
                    } else {
                        mrow[j] = kCandidate;
                        prevEdge = false;
                    }
                    continue;
                }
            }
            mrow[j] = kNotEdge;
            prevEdge = false;
        }
        int32_t* t = magPrev;
        magPrev = magCur;
        magCur = magNext;
        magNext = t;
    }

    ok = ok && Hysteresis(map, stack, mapStep);
    if (ok) {
        for (int i = 0; i < h; ++i) {
            const unsigned char* mrow = map + static_cast<size_t>(i + 1) * mapStep + 1;
            unsigned char* out = dst.m_lpRows[i];
            for (int j = 0; j < w; ++j) out[j] = mrow[j] == kEdge ? 255 : 0;
        }
    }
    std::free(map);
    std::free(magBuf);
    return ok ? 1 : 0;
}

bool FitsDerivatives(const CRawImage& dst, const MatData<int>& dx, const MatData<int>& dy) {
    const int w = dx.cols;
    const int h = dx.rows;
    if (dx.empty() || dy.empty() || dy.rows != h || dy.cols != w) return false;
    return !dst.IsEmpty() && dst.m_nBitCount == 8 && dst.m_nWidth == w && dst.m_nHeight == h;
}

}  // namespace

int CannyDetector::Process(CRawImage* src, CRawImage& dst) {
    if (!src || !src->HasPixels() || !src->IsGray()) return 0;
    m_pSrc = src;
    m_nWidth = src->m_nWidth;
    m_nHeight = src->m_nHeight;
    // The derivatives come row by row rather than through two whole
    // matrices; every edge-map pixel is written.
    DerivedRows rows(*src);
    if (!rows.Start()) return 0;
    if (!dst.InitForOverwrite(m_nWidth, m_nHeight, 8, 300)) return 0;
    return Detect<true>(dst, rows, m_nWidth, m_nHeight, m_bL2Gradient, m_nLowThresh, m_nHighThresh);
}

int CannyDetector::CannyProcess(CRawImage& dst, const MatData<int>& dx, const MatData<int>& dy) {
    if (!FitsDerivatives(dst, dx, dy)) return 0;
    MatrixRows rows(dx, dy);
    return Detect<true>(dst, rows, dx.cols, dx.rows, m_bL2Gradient, m_nLowThresh, m_nHighThresh);
}

int pxfilter::CannyPlain(CannyDetector& detector, CRawImage* src, CRawImage& dst) {
    if (!src || !src->HasPixels() || !src->IsGray()) return 0;
    const int w = src->m_nWidth, h = src->m_nHeight;
    MatData<int> dx;
    MatData<int> dy;
    if (!dx.init(h, w) || !dy.init(h, w)) return 0;
    if (!DerivativesPlain(dx, dy, src, 1, 2)) return 0;
    if (!dst.Init(w, h, 8, 300)) return 0;
    MatrixRows rows(dx, dy);
    return Detect<false>(dst, rows, w, h, detector.m_bL2Gradient, detector.m_nLowThresh, detector.m_nHighThresh);
}
