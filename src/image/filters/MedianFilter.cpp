#include "image/filters/MedianFilter.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"

namespace {

// Sixteen bytes at a time through the compiler's generic vectors (SSE2 or
// NEON where there is one, plain code elsewhere).
typedef uint8_t V16 __attribute__((vector_size(16)));

#define PX_VMIN(a, b) ((a) < (b) ? (a) : (b))
#define PX_VMAX(a, b) ((a) < (b) ? (b) : (a))

// Each column's three rows sorted: lo <= mid <= hi, byte by byte.
void SortColumns(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* lo, uint8_t* mid, uint8_t* hi,
                 int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        V16 va, vb, vc;
        memcpy(&va, a + i, 16);
        memcpy(&vb, b + i, 16);
        memcpy(&vc, c + i, 16);
        const V16 t1 = PX_VMIN(va, vb);
        const V16 t2 = PX_VMAX(va, vb);
        const V16 vlo = PX_VMIN(t1, vc);
        const V16 t3 = PX_VMAX(t1, vc);
        const V16 vmid = PX_VMIN(t2, t3);
        const V16 vhi = PX_VMAX(t2, t3);
        memcpy(lo + i, &vlo, 16);
        memcpy(mid + i, &vmid, 16);
        memcpy(hi + i, &vhi, 16);
    }
    for (; i < n; ++i) {
        const uint8_t t1 = std::min(a[i], b[i]);
        const uint8_t t2 = std::max(a[i], b[i]);
        const uint8_t t3 = std::max(t1, c[i]);
        lo[i] = std::min(t1, c[i]);
        mid[i] = std::min(t2, t3);
        hi[i] = std::max(t2, t3);
    }
}

// The median of nine is the median of: the largest column minimum, the
// median of the column medians and the smallest column maximum. Writes
// bytes [s, n - s), s being the bytes per pixel.
void CombineColumns(const uint8_t* lo, const uint8_t* mid, const uint8_t* hi, uint8_t* out, int n, int s) {
    int i = s;
    for (; i + 16 <= n - s; i += 16) {
        V16 l0, l1, l2, m0, m1, m2, h0, h1, h2;
        memcpy(&l0, lo + i - s, 16);
        memcpy(&l1, lo + i, 16);
        memcpy(&l2, lo + i + s, 16);
        memcpy(&m0, mid + i - s, 16);
        memcpy(&m1, mid + i, 16);
        memcpy(&m2, mid + i + s, 16);
        memcpy(&h0, hi + i - s, 16);
        memcpy(&h1, hi + i, 16);
        memcpy(&h2, hi + i + s, 16);
        const V16 maxLo = PX_VMAX(PX_VMAX(l0, l1), l2);
        const V16 minHi = PX_VMIN(PX_VMIN(h0, h1), h2);
        const V16 mLow = PX_VMIN(m0, m1);
        const V16 mHigh = PX_VMAX(m0, m1);
        const V16 medMid = PX_VMAX(mLow, PX_VMIN(mHigh, m2));
        const V16 aLow = PX_VMIN(maxLo, medMid);
        const V16 aHigh = PX_VMAX(maxLo, medMid);
        const V16 r = PX_VMAX(aLow, PX_VMIN(aHigh, minHi));
        memcpy(out + i, &r, 16);
    }
    for (; i < n - s; ++i) {
        const uint8_t maxLo = std::max(std::max(lo[i - s], lo[i]), lo[i + s]);
        const uint8_t minHi = std::min(std::min(hi[i - s], hi[i]), hi[i + s]);
        const uint8_t medMid =
            std::max(std::min(mid[i - s], mid[i]), std::min(std::max(mid[i - s], mid[i]), mid[i + s]));
        out[i] = std::max(std::min(maxLo, medMid), std::min(std::max(maxLo, medMid), minHi));
    }
}

#undef PX_VMIN
#undef PX_VMAX

}  // namespace

CMedianFilter::CMedianFilter(CRawImage* source) : CImageProcessor(source) {}

CMedianFilter::~CMedianFilter() {}

int CMedianFilter::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || !destination || src->IsEmpty()) return 0;
    if (src->m_nBitCount != 8 && src->m_nBitCount != 24) return 0;
    if (destination == src) return Process();
    if (!destination->Init(src->m_nWidth, src->m_nHeight, src->m_nBitCount, src->m_nXDpi)) return 0;
    const int s = src->m_nBitCount / 8;
    const int n = src->m_nWidth * s;
    if (src->m_nWidth < 3 || src->m_nHeight < 3) return 1;
    std::vector<uint8_t> lo(static_cast<size_t>(n)), mid(static_cast<size_t>(n)), hi(static_cast<size_t>(n));
    for (int y = 1; y < src->m_nHeight - 1; ++y) {
        SortColumns(src->m_lpRows[y - 1], src->m_lpRows[y], src->m_lpRows[y + 1], lo.data(), mid.data(), hi.data(),
                    n);
        CombineColumns(lo.data(), mid.data(), hi.data(), destination->m_lpRows[y], n, s);
    }
    return 1;
}

int CMedianFilter::Process() { return ProcessThroughCopy(m_pSrcImage, &CRawImage::MedianFilter); }

int CRawImage::MedianFilter(CRawImage* destination) {
    CMedianFilter filter(this);
    return RunOperator(filter, destination);
}
