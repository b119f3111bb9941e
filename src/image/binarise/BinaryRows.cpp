/*
 * Compares 8-bit rows with a threshold and packs the outcome into 1-bit rows or 64-bit words,
 * counts brightness histograms, and keeps padded copies of gray images. The row functions settle
 * out-of-range thresholds apart, let AVX2 code do the whole blocks where it is built in and
 * HasAvx2 agrees, and finish with plain loops from the position it returns. Those blocks are
 * multiples of 8 pixels, so the plain part starts on a byte boundary. A HistogramCounter takes
 * rows through Add until Finish hands out the totals, and CGrayCopy can feed one while it copies.
 */
#include "image/binarise/BinaryRows.h"
#include "image/core/BitPixels.h"
#include "image/geometry/GeomSimd.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace binrows {

void ClearRows(unsigned char** rows, int width, int height) {
    if (!rows || width <= 0) return;
    // A width of 10 clears 2 bytes; padding beyond them is left alone.
    const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    for (int y = 0; y < height; ++y) memset(rows[y], 0, bytes);
}

void PackRow(const uint8_t* flags, int width, unsigned char* row) {
    int x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight 0/1 bytes become one byte, the first flag in the top bit: the
    // product places flag i at bit 63 - i without carries from below.
    for (; x + 8 <= width; x += 8) {
        uint64_t bytes;
        memcpy(&bytes, flags + x, 8);
        // Only the lowest bit of a flag counts here, while the loops below accept any nonzero
        // value. Flags must therefore be exactly 0 or 1 to give the same bits on every path.
        bytes &= 0x0101010101010101ull;
        // A lone first flag leaves 0x80 in the product's top byte, a lone eighth flag 0x01.
        row[x >> 3] = static_cast<unsigned char>((bytes * 0x8040201008040201ull) >> 56);
    }
#endif
    // Does the whole bytes where the block above is not compiled; otherwise fewer than 8 flags
    // remain and it does not run.
    for (; x + 8 <= width; x += 8) {
        const uint8_t* f = flags + x;
        row[x >> 3] = static_cast<unsigned char>((f[0] ? 0x80 : 0) | (f[1] ? 0x40 : 0) | (f[2] ? 0x20 : 0) |
                                                 (f[3] ? 0x10 : 0) | (f[4] ? 0x08 : 0) | (f[5] ? 0x04 : 0) |
                                                 (f[6] ? 0x02 : 0) | (f[7] ? 0x01 : 0));
    }
    if (x < width) {
        // Starting from 0 keeps the bits beyond width clear.
        unsigned byte = 0;
        for (int i = 0; x + i < width; ++i)
            if (flags[x + i]) byte |= pxbits::Mask(i);
        row[x >> 3] = static_cast<unsigned char>(byte);
    }
}

#if PX_GEOM_AVX2
namespace {

// Bit i of the mask: pixel i of the 32 is below t (t from 1 to 255).
PX_GEOM_AVX2_FN inline uint32_t Below32(__m256i v, __m256i t) {
    // AVX2 has no unsigned byte comparison for "less than". The maximum of v and t equals v
    // exactly when v >= t, so the complement marks the pixels below t.
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, t), v)));
}

// The same with the pixels of every eight in reverse, so that the mask's
// bytes are 1-bit bytes, the first pixel in the top bit.
PX_GEOM_AVX2_FN inline uint32_t BelowBytes32(__m256i v, __m256i t) {
    // movemask puts the first pixel in the lowest bit, but a 1-bit row wants it in the highest.
    // The shuffle works within each 128-bit half, which is enough because only groups of eight are
    // reversed.
    const __m256i reverse = _mm256_broadcastsi128_si256(_mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
    return Below32(_mm256_shuffle_epi8(v, reverse), t);
}

// The whole blocks of 32 pixels; answers how many pixels were done.
PX_GEOM_AVX2_FN int BelowRowAvx2(const unsigned char* pixels, int width, int threshold, unsigned char* row) {
    const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint32_t bits = BelowBytes32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), t);
        // x is a multiple of 32, so the four bytes start exactly at x >> 3; memcpy asks for no
        // alignment of row.
        memcpy(row + (x >> 3), &bits, 4);
    }
    return x;
}

// ceiling below 255, threshold from 1 to 255.
PX_GEOM_AVX2_FN int FlattenBelowRowAvx2(unsigned char* pixels, int width, int ceiling, int level, int threshold,
                                        unsigned char* row) {
    const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
    // The test below is "at least", so one more than ceiling selects the pixels above it. At 255
    // the sum would wrap to 0, hence the limit on ceiling.
    const __m256i above = _mm256_set1_epi8(static_cast<char>(ceiling + 1));
    const __m256i bg = _mm256_set1_epi8(static_cast<char>(level));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
        v = _mm256_blendv_epi8(v, bg, _mm256_cmpeq_epi8(_mm256_max_epu8(v, above), v));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x), v);
        // Compares the flattened values, not the ones first loaded.
        const uint32_t bits = BelowBytes32(v, t);
        memcpy(row + (x >> 3), &bits, 4);
    }
    return x;
}

PX_GEOM_AVX2_FN int DarkWordsAvx2(const unsigned char* pixels, int width, int threshold, uint64_t* words) {
    const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        // No reversal here, because the words want the first pixel in bit 0. The halves are
        // widened to 64 bits before the shift by 32, which a 32-bit value would not allow.
        const uint64_t lo = Below32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), t);
        const uint64_t hi = Below32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x + 32)), t);
        words[x >> 6] = lo | hi << 32;
    }
    return x;
}

PX_GEOM_AVX2_FN inline uint32_t Equal32(__m256i v, unsigned char value) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(value)))));
}

// In blocks of 32 the pixels equal to the block's first (paper, borders)
// and then those equal to the first other one (ink) go into their bins at
// once, the rest one by one; blocks without a common value are counted
// plainly. Answers how many pixels were counted.
PX_GEOM_AVX2_FN int HistogramAvx2(const unsigned char* p, int width, uint32_t* part) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const unsigned char* q = p + x;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        // The first pixel matches itself, so at least one bit is set.
        const uint32_t same = Equal32(v, q[0]);
        const int n = __builtin_popcount(same);
        // Neighbouring pixels go to different tables, so a run of one level is spread over four
        // counters.
        if (n < 8) {
            for (int i = 0; i < 32; i += 4) {
                ++part[q[i]];
                ++part[256 + q[i + 1]];
                ++part[512 + q[i + 2]];
                ++part[768 + q[i + 3]];
            }
            continue;
        }
        // It does not matter which of the four tables takes a count, since Flush adds them up.
        part[q[0]] += static_cast<uint32_t>(n);
        uint32_t rest = ~same;
        // More than 4 bits also means that rest is not 0, for which __builtin_ctz has no defined
        // result. With 20 paper, 10 ink and 2 other pixels, ink being the first to differ, two
        // additions cover 30 and the loop below counts 2.
        if (__builtin_popcount(rest) > 4) {
            const unsigned char second = q[__builtin_ctz(rest)];
            const uint32_t also = Equal32(v, second) & rest;
            part[second] += static_cast<uint32_t>(__builtin_popcount(also));
            rest &= ~also;
        }
        // Each round clears the lowest set bit, so the loop runs once per remaining pixel.
        for (; rest; rest &= rest - 1) {
            const int i = __builtin_ctz(rest);
            ++part[256 * (i & 3) + q[i]];
        }
    }
    return x;
}

}  // namespace
#endif

// The threshold is at least 1 and at most 255 here; x is a multiple of 8.
static void BelowRowFrom(const unsigned char* pixels, int x, int width, int threshold, unsigned char* row) {
    // Fixed-length chunks, which the compiler vectorises.
    const uint8_t t = static_cast<uint8_t>(threshold);
    uint8_t flags[64];
    for (; x + 64 <= width; x += 64) {
        for (int j = 0; j < 64; ++j) flags[j] = pixels[x + j] < t;
        PackRow(flags, 64, row + (x >> 3));
    }
    // Fewer than 64 pixels are left, so flags is large enough.
    for (int j = 0; x + j < width; ++j) flags[j] = pixels[x + j] < t;
    if (x < width) PackRow(flags, width - x, row + (x >> 3));
}

void BelowRow(const unsigned char* pixels, int width, int threshold, unsigned char* row) {
    if (width <= 0) return;
    const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    // These values do not survive the cast to a byte: 256 would become 0 and turn an all-black row
    // white.
    if (threshold <= 0 || threshold > 255) {
        memset(row, threshold > 255 ? 0xFF : 0, bytes);
        // Clears the bits past width: for 10 pixels 0xFF00 >> 2 ends in 0xC0, the two top bits of
        // the second byte.
        if (threshold > 255 && (width & 7)) row[bytes - 1] = static_cast<unsigned char>(0xFF00u >> (width & 7));
        return;
    }
    int x = 0;
#if PX_GEOM_AVX2
    if (pxgeom::HasAvx2()) x = BelowRowAvx2(pixels, width, threshold, row);
#endif
    BelowRowFrom(pixels, x, width, threshold, row);
}

void FlattenBelowRow(unsigned char* pixels, int width, int ceiling, int level, int threshold, unsigned char* row) {
    if (width <= 0) return;
    // No 8-bit pixel lies above such a ceiling, so nothing needs flattening.
    if (ceiling >= 255) {
        BelowRow(pixels, width, threshold, row);
        return;
    }
    int x = 0;
#if PX_GEOM_AVX2
    // The vector code needs a threshold that fits a byte; any other leaves x at 0 and BelowRow
    // deals with it for the whole row.
    if (threshold >= 1 && threshold <= 255 && pxgeom::HasAvx2())
        x = FlattenBelowRowAvx2(pixels, width, ceiling, level, threshold, row);
#endif
    const uint8_t top = static_cast<uint8_t>(ceiling < 0 ? 0 : ceiling), bg = static_cast<uint8_t>(level);
    // Must come before BelowRow reads the pixels. With ceiling 200, level 230 and threshold 220, a
    // pixel of 210 becomes 230 and stays white, though 210 itself would be black.
    for (int i = x; i < width; ++i) pixels[i] = pixels[i] > top ? bg : pixels[i];
    if (x < width) BelowRow(pixels + x, width - x, threshold, row + (x >> 3));
}

void DarkWords(const unsigned char* pixels, int width, int threshold, uint64_t* words) {
    const int count = (width + 63) / 64;
    if (threshold <= 0 || threshold > 255) {
        for (int i = 0; i < count; ++i) words[i] = threshold > 255 ? ~0ull : 0;
        // 70 pixels leave 6 in the second word, so ~0 >> 58 gives 0x3F. The test on width & 63
        // also avoids a shift by 64, which is undefined.
        if (threshold > 255 && (width & 63)) words[count - 1] = ~0ull >> (64 - (width & 63));
        return;
    }
    int x = 0;
#if PX_GEOM_AVX2
    if (pxgeom::HasAvx2()) x = DarkWordsAvx2(pixels, width, threshold, words);
#endif
    const uint8_t t = static_cast<uint8_t>(threshold);
    uint8_t flags[64];
    // x is a multiple of 64 here, so each round fills one whole word.
    for (; x < width; x += 64) {
        const int n = std::min(64, width - x);
        const unsigned char* p = pixels + x;
        if (n == 64) {
            for (int j = 0; j < 64; ++j) flags[j] = p[j] < t;  // vectorised
        } else {
            for (int j = 0; j < n; ++j) flags[j] = p[j] < t;
            // flags still holds the previous block or nothing defined, so the unused part is
            // zeroed to keep the bits past width clear.
            for (int j = n; j < 64; ++j) flags[j] = 0;
        }
        uint64_t word = 0;
        for (int b = 0; b < 8; ++b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // Flag j of the eight lands in bit j of the top byte.
            uint64_t bytes;
            memcpy(&bytes, flags + 8 * b, 8);
            // The multiplier is PackRow's with its bytes in the opposite order: a lone first flag
            // gives 0x01, a lone eighth 0x80.
            const uint64_t byte = (bytes * 0x0102040810204080ull) >> 56;
#else
            uint64_t byte = 0;
            for (int j = 0; j < 8; ++j) byte |= static_cast<uint64_t>(flags[8 * b + j]) << j;
#endif
            // The first eight pixels take the lowest byte of the word.
            word |= byte << (8 * b);
        }
        words[x >> 6] = word;
    }
}

HistogramCounter::HistogramCounter() : m_part(4 * 256, 0), m_pending(0), m_total{} {}

void HistogramCounter::Add(const unsigned char* p, int width) {
    if (width <= 0) return;
    uint32_t* part = m_part.data();
    int x = 0;
#if PX_GEOM_AVX2
    if (pxgeom::HasAvx2()) x = HistogramAvx2(p, width, part);
#endif
    // Continues after the pixels the vector code counted, or from the start without it.
    for (; x + 4 <= width; x += 4) {
        ++part[p[x]];
        ++part[256 + p[x + 1]];
        ++part[512 + p[x + 2]];
        ++part[768 + p[x + 3]];
    }
    for (; x < width; ++x) ++part[p[x]];
    m_pending += width;
    // A bin cannot gain more than one count per pixel. At most 2^30 pixels are pending before a
    // row, and a row adds less than 2^31, so the 32-bit counts stay below 2^32.
    if (m_pending > (int64_t(1) << 30)) Flush();
}

void HistogramCounter::Flush() {
    // The cast on the first term makes the whole sum 64-bit, so the four partial counts cannot
    // overflow while being added.
    for (int i = 0; i < 256; ++i)
        m_total[i] += static_cast<int64_t>(m_part[i]) + m_part[256 + i] + m_part[512 + i] + m_part[768 + i];
    std::fill(m_part.begin(), m_part.end(), 0u);
    m_pending = 0;
}

void HistogramCounter::Finish(int64_t hist[256]) {
    // Counts still in the partial tables would otherwise be missing from the totals.
    Flush();
    for (int i = 0; i < 256; ++i) {
        hist[i] = m_total[i];
        m_total[i] = 0;
    }
}

void Histogram(unsigned char* const* rows, int width, int height, int64_t hist[256]) {
    HistogramCounter counter;
    // A null table or an empty image leaves the counter untouched, so hist comes back all zero.
    if (rows && width > 0)
        for (int y = 0; y < height; ++y) counter.Add(rows[y], width);
    counter.Finish(hist);
}

}  // namespace binrows

void CGrayCopy::Assign(int width, int height, unsigned char* const* rows, binrows::HistogramCounter* counter) {
    // The old buffer is gone before rows is read, so rows must not point into this same copy.
    Free();
    if (!rows || width <= 0 || height <= 0) return;
    // Rounds up to a multiple of 4: a width of 10 gives lines of 12 bytes.
    const size_t line = (static_cast<size_t>(width) + 3) / 4 * 4;
    // Every row is copied whole, so only the bytes past each row are cleared.
    try {
        m_buf.reset(new unsigned char[line * static_cast<size_t>(height)]);
        m_rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        // If the buffer succeeded but the row table did not, both are dropped, so Empty stays true
        // to what can be read.
        Free();
        return;
    }
    for (int y = 0; y < height; ++y) {
        // The table points into m_buf, so the pointers from Rows are valid only until the next
        // Assign or Free.
        m_rows[y] = m_buf.get() + line * static_cast<size_t>(y);
        memcpy(m_rows[y], rows[y], static_cast<size_t>(width));
        memset(m_rows[y] + width, 0, line - static_cast<size_t>(width));
        if (counter) counter->Add(m_rows[y], width);
    }
}

void CGrayCopy::Free() {
    m_buf.reset();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<unsigned char*>().swap(m_rows);
}
