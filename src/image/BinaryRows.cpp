/*
 * Works on images held as arrays of row pointers: zeroes packed-bit rows, packs one byte per pixel
 * into one bit per pixel, counts grey values and keeps a separate copy of a grey image. The
 * binrows functions hold no state and work directly on the caller's rows. CGrayCopy owns one pixel
 * block plus a table of pointers into it, so the two are built and dropped together.
 */
#include "image/BinaryRows.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace binrows {

void ClearRows(unsigned char** rows, int width, int height) {
    if (!rows || width <= 0) return;
    // Eight pixels share a byte, rounded up: width 10 clears 2 bytes, and anything further along
    // the row keeps its content.
    const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    for (int y = 0; y < height; ++y) memset(rows[y], 0, bytes);
}

void PackRow(const uint8_t* flags, int width, unsigned char* row) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const uint8_t* f = flags + x;
        row[x >> 3] = static_cast<unsigned char>((f[0] ? 0x80 : 0) | (f[1] ? 0x40 : 0) | (f[2] ? 0x20 : 0) |
                                                 (f[3] ? 0x10 : 0) | (f[4] ? 0x08 : 0) | (f[5] ? 0x04 : 0) |
                                                 (f[6] ? 0x02 : 0) | (f[7] ? 0x01 : 0));
    }
    // Leftover pixels fill the last byte from the high bit down, the rest being 0: with width 10,
    // flags 8 and 9 become 0x80 and 0x40 of row[1].
    if (x < width) {
        unsigned byte = 0;
        for (int i = 0; x + i < width; ++i)
            if (flags[x + i]) byte |= 0x80u >> i;
        row[x >> 3] = static_cast<unsigned char>(byte);
    }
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
        // At most 2^30 plus one int-sized width is pending here, which stays below 2^32 even if
        // every pixel hit the same counter.
        if (pending > (int64_t(1) << 30)) flush();  // 32-bit partial counts never overflow
    }
    flush();
}

}  // namespace binrows

void CGrayCopy::Assign(int width, int height, unsigned char* const* rows) {
    Free();
    if (!rows || width <= 0 || height <= 0) return;
    // Lines are padded to a multiple of 4 bytes: width 5 takes 8, the last 3 staying 0.
    const size_t line = (static_cast<size_t>(width) + 3) / 4 * 4;
    try {
        m_buf.assign(line * static_cast<size_t>(height), 0);
        m_rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        // A failed allocation leaves the copy empty, not half built.
        Free();
        return;
    }
    for (int y = 0; y < height; ++y) {
        m_rows[y] = m_buf.data() + line * static_cast<size_t>(y);
        memcpy(m_rows[y], rows[y], static_cast<size_t>(width));
    }
}

void CGrayCopy::Free() {
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<unsigned char>().swap(m_buf);
    std::vector<unsigned char*>().swap(m_rows);
}
