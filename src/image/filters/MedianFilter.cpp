#include "image/filters/MedianFilter.h"

#include <stdint.h>

#include <algorithm>
#include <cstring>

#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/geometry/GeomSimd.h"

namespace {

typedef uint8_t V16 __attribute__((vector_size(16)));
#ifdef PX_GEOM_AVX2
typedef uint8_t V32 __attribute__((vector_size(32)));
#endif

#define PX_VMIN(a, b) ((a) < (b) ? (a) : (b))
#define PX_VMAX(a, b) ((a) < (b) ? (b) : (a))

// Bytes from i on, sizeof(V) at a time while a whole step fits before
// n - s; returns where it stopped. The median of nine is the median of:
// the largest column minimum, the median of the column medians and the
// smallest column maximum. (No vector crosses a call: the 32-byte form is
// inlined into its AVX2 function only.)
template <typename V>
inline __attribute__((always_inline)) int MedianSpan(const uint8_t* a, const uint8_t* b, const uint8_t* c,
                                                     uint8_t* out, int i, int n, int s) {
    for (; i + static_cast<int>(sizeof(V)) <= n - s; i += static_cast<int>(sizeof(V))) {
        V lo[3], mid[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            V va, vb, vc;
            const int at = i + (k - 1) * s;
            std::memcpy(&va, a + at, sizeof(V));
            std::memcpy(&vb, b + at, sizeof(V));
            std::memcpy(&vc, c + at, sizeof(V));
            const V t1 = PX_VMIN(va, vb), t2 = PX_VMAX(va, vb);
            lo[k] = PX_VMIN(t1, vc);
            const V t3 = PX_VMAX(t1, vc);
            mid[k] = PX_VMIN(t2, t3);
            hi[k] = PX_VMAX(t2, t3);
        }
        const V maxLo = PX_VMAX(PX_VMAX(lo[0], lo[1]), lo[2]);
        const V minHi = PX_VMIN(PX_VMIN(hi[0], hi[1]), hi[2]);
        const V medMid = PX_VMAX(PX_VMIN(mid[0], mid[1]), PX_VMIN(PX_VMAX(mid[0], mid[1]), mid[2]));
        const V r = PX_VMAX(PX_VMIN(maxLo, medMid), PX_VMIN(PX_VMAX(maxLo, medMid), minHi));
        std::memcpy(out + i, &r, sizeof(V));
    }
    return i;
}

#undef PX_VMIN
#undef PX_VMAX

#ifdef PX_GEOM_AVX2
PX_GEOM_AVX2_FN int MedianSpanAvx2(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int i, int n,
                                   int s) {
    return MedianSpan<V32>(a, b, c, out, i, n, s);
}
#endif

// One byte of the median by the same network, each of a pixel's bytes on
// its own.
inline uint8_t MedianByte(const uint8_t* a, const uint8_t* b, const uint8_t* c, int i, int s) {
    uint8_t lo[3], mid[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const int at = i + (k - 1) * s;
        const uint8_t t1 = std::min(a[at], b[at]), t2 = std::max(a[at], b[at]);
        lo[k] = std::min(t1, c[at]);
        const uint8_t t3 = std::max(t1, c[at]);
        mid[k] = std::min(t2, t3);
        hi[k] = std::max(t2, t3);
    }
    const uint8_t maxLo = std::max(std::max(lo[0], lo[1]), lo[2]);
    const uint8_t minHi = std::min(std::min(hi[0], hi[1]), hi[2]);
    const uint8_t medMid = std::max(std::min(mid[0], mid[1]), std::min(std::max(mid[0], mid[1]), mid[2]));
    return std::max(std::min(maxLo, medMid), std::min(std::max(maxLo, medMid), minHi));
}

// Bytes [s, n - s) of a row from the rows above (a), at (b) and below (c),
// s being the bytes per pixel. A row at least one step long ends with a
// step that overlaps the one before (out never is an input row).
void MedianRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n, int s) {
    const int end = n - s;
    int i = s;
#ifdef PX_GEOM_AVX2
    if (pxgeom::HasAvx2() && end - i >= 32) {
        i = MedianSpanAvx2(a, b, c, out, i, n, s);
        if (i < end) MedianSpanAvx2(a, b, c, out, end - 32, n, s);
        return;
    }
#endif
    if (end - i >= 16) {
        i = MedianSpan<V16>(a, b, c, out, i, n, s);
        if (i < end) MedianSpan<V16>(a, b, c, out, end - 16, n, s);
        return;
    }
    for (; i < end; ++i) out[i] = MedianByte(a, b, c, i, s);
}

}  // namespace

CMedianFilter::CMedianFilter(CRawImage* source) : CImageProcessor(source) {}

CMedianFilter::~CMedianFilter() {}

int CMedianFilter::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || !destination || src->IsEmpty()) return 0;
    if (src->m_nBitCount != 8 && src->m_nBitCount != 24) return 0;
    if (destination == src) return Process();
    const int w = src->m_nWidth, h = src->m_nHeight;
    // Narrow images are all border; otherwise only the border is cleared.
    if (w < 3 || h < 3) return destination->Init(w, h, src->m_nBitCount, src->m_nXDpi) ? 1 : 0;
    if (!destination->InitForOverwrite(w, h, src->m_nBitCount, src->m_nXDpi)) return 0;
    const int s = src->m_nBitCount / 8;
    const int n = w * s;
    std::memset(destination->m_lpRows[0], 0, static_cast<size_t>(n));
    std::memset(destination->m_lpRows[h - 1], 0, static_cast<size_t>(n));
    for (int y = 1; y < h - 1; ++y) {
        uint8_t* out = destination->m_lpRows[y];
        std::memset(out, 0, static_cast<size_t>(s));
        std::memset(out + n - s, 0, static_cast<size_t>(s));
        MedianRow(src->m_lpRows[y - 1], src->m_lpRows[y], src->m_lpRows[y + 1], out, n, s);
    }
    return 1;
}

int CMedianFilter::Process() { return ProcessThroughCopy(m_pSrcImage, &CRawImage::MedianFilter); }

int CRawImage::MedianFilter(CRawImage* destination) {
    CMedianFilter filter(this);
    return RunOperator(filter, destination);
}
