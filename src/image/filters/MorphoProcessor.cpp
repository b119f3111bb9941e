/*
 * Dilates and erodes 1-bit images in place along rows or columns, a set bit being black, and
 * builds closing, opening and the removal of long vertical runs on top. Horizontal passes load
 * each row into 64-bit words and shift them, while vertical passes combine whole rows byte by
 * byte; both reach a window of n pixels by doubling. The CRawImage methods wrap a processor around
 * the image itself and choose the direction by type: 1 vertical, 2 horizontal, 3 both. Their
 * result replaces the image's own pixels, and the destination argument receives nothing.
 */
#include "image/filters/MorphoProcessor.h"

#include <stdint.h>
#include <string.h>

#include <vector>

#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"

namespace {

// Rows are worked on as 64-bit words holding pixels most significant bit
// first, so that shifting a word moves pixels along the row.
inline uint64_t LoadBigEndian(const unsigned char* p) {
    // memcpy allows any alignment of p. After the swap the leftmost pixel of the eight bytes is
    // bit 63, so a left shift moves pixels towards column 0 across byte limits too.
    uint64_t v;
    memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void StoreBigEndian(unsigned char* p, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    memcpy(p, &v, 8);
}

// out[x] = in[x + s] (pixels move towards column 0); beyond the row: fill.
void ShiftTowardsStart(const uint64_t* in, uint64_t* out, int words, int s, uint64_t fill) {
    // The shift is split into q whole words and r bits. For s = 70, q is 1 and r is 6: out[i]
    // takes the low 58 bits of in[i + 1] and the top 6 bits of in[i + 2].
    const int q = s >> 6;
    const int r = s & 63;
    for (int i = 0; i < words; ++i) {
        const uint64_t a = i + q < words ? in[i + q] : fill;
        // Handled apart because 64 - r would be 64, and shifting a 64-bit value by 64 is
        // undefined.
        if (r == 0) {
            out[i] = a;
        } else {
            const uint64_t b = i + q + 1 < words ? in[i + q + 1] : fill;
            out[i] = (a << r) | (b >> (64 - r));
        }
    }
}

// out[x] = in[x - s] (pixels move away from column 0); before the row: fill.
void ShiftTowardsEnd(const uint64_t* in, uint64_t* out, int words, int s, uint64_t fill) {
    // Here out[i] is built from words at or before i, so in and out must be different arrays; in
    // place, words already shifted would be read again.
    const int q = s >> 6;
    const int r = s & 63;
    for (int i = 0; i < words; ++i) {
        const uint64_t a = i - q >= 0 ? in[i - q] : fill;
        if (r == 0) {
            out[i] = a;
        } else {
            const uint64_t b = i - q - 1 >= 0 ? in[i - q - 1] : fill;
            out[i] = (a >> r) | (b << (64 - r));
        }
    }
}

}  // namespace

CMorphoProcessor::CMorphoProcessor(CRawImage* source) : CImageProcessor(source) {}

CMorphoProcessor::~CMorphoProcessor() {}

// The generic entry points do no work and answer 0; the operations are reached through the bin
// methods.
int CMorphoProcessor::ProcessTo(CRawImage*) { return 0; }

int CMorphoProcessor::Process() { return 0; }

bool CMorphoProcessor::IsBinary() const {
    const CRawImage* img = m_pSrcImage;
    return img && img->HasPixels() && img->Is1Bit();
}

// The window of n pixels is built by doubling: W(2p) from W(p) and a shift
// by p, and W(m + p) from W(m) and W(p) shifted by m, so a row costs
// log2(n) passes whatever n is.
int CMorphoProcessor::Horizontal(int n, bool dilate) {
    // Dilation sets pixel x if any of x to x + n - 1 is set; erosion keeps x only if all of x - n
    // + 1 to x are set. The opposite directions cancel, so a closing or opening along the row
    // leaves shapes where they were.
    if (!IsBinary()) return 0;
    if (n <= 1) return 1;
    CRawImage* img = m_pSrcImage;
    const int width = img->m_nWidth;
    const int rowBytes = (width + 7) / 8;
    const int words = (width + 63) / 64;
    // The value that changes nothing in the combination: 0 for OR, all ones for AND. Pixels
    // missing before column 0 therefore never erode a run that starts there.
    const uint64_t identity = dilate ? 0 : ~static_cast<uint64_t>(0);
    // A row may be shorter than a whole number of words, so it is worked on in a padded copy
    // instead of reading past its end.
    std::vector<unsigned char> bytes(static_cast<size_t>(words) * 8);
    std::vector<uint64_t> a(static_cast<size_t>(words)), r(static_cast<size_t>(words)), t(static_cast<size_t>(words));
    // Keeps only the pixels of the last byte: for a width of 10 it is 0xC0, two pixels. Without
    // it, dilation would pull stray padding bits into the row.
    const unsigned char tailMask = (width & 7) ? static_cast<unsigned char>(0xFF << (8 - (width & 7))) : 0xFF;
    for (int y = 0; y < img->m_nHeight; ++y) {
        unsigned char* row = img->m_lpRows[y];
        if (!row) continue;
        memset(bytes.data(), 0, bytes.size());
        memcpy(bytes.data(), row, static_cast<size_t>(rowBytes));
        bytes[static_cast<size_t>(rowBytes) - 1] &= tailMask;
        for (int i = 0; i < words; ++i) a[i] = LoadBigEndian(&bytes[static_cast<size_t>(i) * 8]);
        int m = 0;
        // At the top of each pass a holds the window of p pixels and r that of m. For n = 5, r
        // starts as W(1), a grows to W(2) and W(4), and W(4) shifted by 1 completes columns x to x
        // + 4.
        for (int p = 1; p <= n; p <<= 1) {
            if (n & p) {
                if (m == 0) {
                    r = a;
                } else if (dilate) {
                    ShiftTowardsStart(a.data(), t.data(), words, m, identity);
                    for (int i = 0; i < words; ++i) r[i] |= t[i];
                } else {
                    ShiftTowardsEnd(a.data(), t.data(), words, m, identity);
                    for (int i = 0; i < words; ++i) r[i] &= t[i];
                }
                m += p;
            }
            // Stops once the next power would exceed n. This saves a useless doubling and keeps p
            // from overflowing for very large n.
            if (p > n / 2) break;
            if (dilate) {
                ShiftTowardsStart(a.data(), t.data(), words, p, identity);
                for (int i = 0; i < words; ++i) a[i] |= t[i];
            } else {
                ShiftTowardsEnd(a.data(), t.data(), words, p, identity);
                for (int i = 0; i < words; ++i) a[i] &= t[i];
            }
        }
        for (int i = 0; i < words; ++i) StoreBigEndian(&bytes[static_cast<size_t>(i) * 8], r[i]);
        bytes[static_cast<size_t>(rowBytes) - 1] &= tailMask;
        memcpy(row, bytes.data(), static_cast<size_t>(rowBytes));
    }
    return 1;
}

int CMorphoProcessor::Vertical(int n, bool dilate) {
    if (!IsBinary()) return 0;
    if (n <= 1) return 1;
    CRawImage* img = m_pSrcImage;
    const int height = img->m_nHeight;
    const size_t rowBytes = static_cast<size_t>((img->m_nWidth + 7) / 8);
    // Checked before anything is written, so a missing row leaves the image unchanged.
    for (int y = 0; y < height; ++y)
        if (!img->m_lpRows[y]) return 0;
    // a holds W(p) for every row; the image becomes W(m) and finally W(n).
    std::vector<unsigned char> a(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) memcpy(&a[rowBytes * y], img->m_lpRows[y], rowBytes);
    // Padding bits need no mask here, since bits are only combined with those of the same column.
    auto combine = [dilate, rowBytes](unsigned char* dst, const unsigned char* src) {
        if (dilate)
            for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<unsigned char>(dst[i] | src[i]);
        else
            for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<unsigned char>(dst[i] & src[i]);
    };
    int m = 0;
    // Both operations look upwards, at row y and the n - 1 rows above it. For n = 3 the image
    // first gets W(1), then W(2) from one row higher, which covers y, y - 1 and y - 2.
    for (int p = 1; p <= n; p <<= 1) {
        if (n & p) {
            if (m == 0) {
                for (int y = 0; y < height; ++y) memcpy(img->m_lpRows[y], &a[rowBytes * y], rowBytes);
            } else {
                // Rows above the image leave a pixel as it is.
                for (int y = m; y < height; ++y) combine(img->m_lpRows[y], &a[rowBytes * (y - m)]);
            }
            m += p;
        }
        if (p > n / 2) break;
        // Goes from the bottom up so that row y - p still holds the old window when it is read.
        // From the top down, rows already doubled would be combined again and the window would
        // grow too large.
        for (int y = height - 1; y >= p; --y) combine(&a[rowBytes * y], &a[rowBytes * (y - p)]);
    }
    return 1;
}

int CMorphoProcessor::binErodeHorz(int n) { return Horizontal(n, false); }

int CMorphoProcessor::binDilateHorz(int n) { return Horizontal(n, true); }

int CMorphoProcessor::binErodeVert(int n) { return Vertical(n, false); }

int CMorphoProcessor::binDilateVert(int n) { return Vertical(n, true); }

// Fills white gaps shorter than n between black pixels of a row: with n = 3, black at columns 0
// and 3 becomes 0 to 3, while a gap of three stays open.
int CMorphoProcessor::binCloseHorz(int n) {
    if (!IsBinary()) return 0;
    binDilateHorz(n);
    binErodeHorz(n);
    return 1;
}

// Removes black runs shorter than n and keeps longer ones in place. A short run touching column 0
// survives, because erosion counts the pixels before the row as set.
int CMorphoProcessor::binOpenHorz(int n) {
    if (!IsBinary()) return 0;
    binErodeHorz(n);
    binDilateHorz(n);
    return 1;
}

// The results of the two passes are not looked at, so 1 is also the answer when the image is not
// 1-bit and nothing was changed.
int CMorphoProcessor::binCloseVert(int n) {
    binDilateVert(n);
    binErodeVert(n);
    return 1;
}

int CMorphoProcessor::binOpenVert(int n) {
    binErodeVert(n);
    binDilateVert(n);
    return 1;
}

// Whitens each vertical black run longer than n, whatever its width, so solid areas taller than n
// go too. A run of exactly n stays; with n of 0 or less every run is removed.
int CMorphoProcessor::binVertLineRemoval(int n) {
    if (!IsBinary()) return 0;
    CRawImage* img = m_pSrcImage;
    const int width = img->m_nWidth;
    const int height = img->m_nHeight;
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y)
        if (!img->m_lpRows[y]) return 0;
    // Length of the black run ending in the row above, per column; a byte
    // column whose eight counters are all 0 is skipped while it stays white.
    std::vector<int> run(static_cast<size_t>(rowBytes) * 8, 0);
    std::vector<unsigned char> open(static_cast<size_t>(rowBytes), 0);
    // Only rows above the current one are cleared, and those have already been counted, so editing
    // in place does not disturb the scan.
    auto clear = [img](int x, int from, int to) {
        const unsigned char mask = static_cast<unsigned char>(~pxbits::Mask(x));
        for (int y = from; y < to; ++y) img->m_lpRows[y][x >> 3] &= mask;
    };
    const unsigned char tailMask = (width & 7) ? static_cast<unsigned char>(0xFF << (8 - (width & 7))) : 0xFF;
    // The extra pass at y = height acts as a white row and ends the runs that reach the bottom
    // edge.
    for (int y = 0; y <= height; ++y) {
        const unsigned char* row = y < height ? img->m_lpRows[y] : nullptr;
        for (int i = 0; i < rowBytes; ++i) {
            unsigned char v = row ? row[i] : 0;
            if (i == rowBytes - 1) v &= tailMask;
            if (v == 0 && open[i] == 0) continue;
            unsigned char still = 0;
            for (int k = 0; k < 8; ++k) {
                const int x = 8 * i + k;
                int& len = run[static_cast<size_t>(x)];
                if (v & pxbits::Mask(k)) {
                    ++len;
                    still = static_cast<unsigned char>(still | pxbits::Mask(k));
                } else if (len > 0) {
                    // With n = 3, a run over rows 10 to 14 is noticed at y = 15 with len 5, and
                    // rows 10 to 14 are cleared.
                    if (len > n) clear(x, y - len, y);
                    len = 0;
                }
            }
            open[i] = still;
        }
    }
    return 1;
}

int CRawImage::binDilate(CRawImage*, int type, int size) {
    CMorphoProcessor morpho(this);
    switch (type) {
    case 1: return morpho.binDilateVert(size);
    case 2: morpho.binDilateHorz(size); return 1;
    // A vertical and then a horizontal pass equal one pass with a square of size x size, at far
    // fewer operations.
    case 3: {
        const int result = morpho.binDilateVert(size);
        morpho.binDilateHorz(size);
        return result;
    }
    default: return 1;
    }
}

int CRawImage::binErode(CRawImage*, int type, int size) {
    CMorphoProcessor morpho(this);
    switch (type) {
    case 1: return morpho.binErodeVert(size);
    case 2: return morpho.binErodeHorz(size);
    case 3: morpho.binErodeVert(size); return morpho.binErodeHorz(size);
    default: return 1;
    }
}

int CRawImage::binClose(CRawImage* destination, int type, int size) {
    CMorphoProcessor morpho(this);
    switch (type) {
    case 1: morpho.binDilateVert(size); return morpho.binErodeVert(size);
    case 2: morpho.binDilateHorz(size); return morpho.binErodeHorz(size);
    // Both directions are dilated before either is eroded, which closes with the square; closing
    // each direction in turn would give a different result.
    case 3: binDilate(destination, 3, size); return binErode(destination, 3, size);
    default: return 1;
    }
}

int CRawImage::binOpen(CRawImage* destination, int type, int size) {
    CMorphoProcessor morpho(this);
    switch (type) {
    case 1: morpho.binErodeVert(size); return morpho.binDilateVert(size);
    case 2: morpho.binErodeHorz(size); return morpho.binDilateHorz(size);
    // As in binClose, the square is applied whole: erosion in both directions comes first, then
    // dilation in both.
    case 3: binErode(destination, 3, size); return binDilate(destination, 3, size);
    default: return 1;
    }
}
