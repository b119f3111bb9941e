#include "image/binarise/BinaryRows.h"
#include "image/core/BitPixels.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace binrows {

void ClearRows(unsigned char** rows, int width, int height) {
    if (!rows || width <= 0) return;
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
        bytes &= 0x0101010101010101ull;
        row[x >> 3] = static_cast<unsigned char>((bytes * 0x8040201008040201ull) >> 56);
    }
#endif
    for (; x + 8 <= width; x += 8) {
        const uint8_t* f = flags + x;
        row[x >> 3] = static_cast<unsigned char>((f[0] ? 0x80 : 0) | (f[1] ? 0x40 : 0) | (f[2] ? 0x20 : 0) |
                                                 (f[3] ? 0x10 : 0) | (f[4] ? 0x08 : 0) | (f[5] ? 0x04 : 0) |
                                                 (f[6] ? 0x02 : 0) | (f[7] ? 0x01 : 0));
    }
    if (x < width) {
        unsigned byte = 0;
        for (int i = 0; x + i < width; ++i)
            if (flags[x + i]) byte |= pxbits::Mask(i);
        row[x >> 3] = static_cast<unsigned char>(byte);
    }
}

void BelowRow(const unsigned char* pixels, int width, int threshold, unsigned char* row) {
    if (width <= 0) return;
    const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    if (threshold <= 0 || threshold > 255) {
        memset(row, threshold > 255 ? 0xFF : 0, bytes);
        if (threshold > 255 && (width & 7)) row[bytes - 1] = static_cast<unsigned char>(0xFF00u >> (width & 7));
        return;
    }
    // Fixed-length chunks, which the compiler vectorises.
    const uint8_t t = static_cast<uint8_t>(threshold);
    uint8_t flags[64];
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        for (int j = 0; j < 64; ++j) flags[j] = pixels[x + j] < t;
        PackRow(flags, 64, row + (x >> 3));
    }
    for (int j = 0; x + j < width; ++j) flags[j] = pixels[x + j] < t;
    if (x < width) PackRow(flags, width - x, row + (x >> 3));
}

void Histogram(unsigned char* const* rows, int width, int height, int64_t hist[256]) {
    for (int i = 0; i < 256; ++i) hist[i] = 0;
    if (!rows || width <= 0) return;
    // Four partial tables keep runs of equal pixels from stalling on one counter.
    std::vector<uint32_t> part(4 * 256, 0);
    int64_t pending = 0;
    auto flush = [&]() {
        for (int i = 0; i < 256; ++i)
            hist[i] += static_cast<int64_t>(part[i]) + part[256 + i] + part[512 + i] + part[768 + i];
        std::fill(part.begin(), part.end(), 0u);
        pending = 0;
    };
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = rows[y];
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            ++part[p[x]];
            ++part[256 + p[x + 1]];
            ++part[512 + p[x + 2]];
            ++part[768 + p[x + 3]];
        }
        for (; x < width; ++x) ++part[p[x]];
        pending += width;
        if (pending > (int64_t(1) << 30)) flush();  // 32-bit partial counts never overflow
    }
    flush();
}

}  // namespace binrows

void CGrayCopy::Assign(int width, int height, unsigned char* const* rows) {
    Free();
    if (!rows || width <= 0 || height <= 0) return;
    const size_t line = (static_cast<size_t>(width) + 3) / 4 * 4;
    // Every row is copied whole, so only the bytes past each row are cleared.
    try {
        m_buf.reset(new unsigned char[line * static_cast<size_t>(height)]);
        m_rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        Free();
        return;
    }
    for (int y = 0; y < height; ++y) {
        m_rows[y] = m_buf.get() + line * static_cast<size_t>(y);
        memcpy(m_rows[y], rows[y], static_cast<size_t>(width));
        memset(m_rows[y] + width, 0, line - static_cast<size_t>(width));
    }
}

void CGrayCopy::Free() {
    m_buf.reset();
    std::vector<unsigned char*>().swap(m_rows);
}
