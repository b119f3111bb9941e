#pragma once
// Caller pixel buffers for the facade's buffer and row-table targets:
// padded rows of 1, 8 or 24 bits, one table of row pointers.
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pxfuzz {

inline int LineBytes(int width, int bits) {
    const int64_t w = width;
    if (bits == 1) return static_cast<int>((w + 31) / 32 * 4);
    if (bits == 24) return static_cast<int>((3 * w + 3) / 4 * 4);
    return static_cast<int>((w * (bits > 0 ? bits : 8) / 8 + 3) / 4 * 4);
}

struct Buffer {
    int width = 0, height = 0, bits = 8;
    std::vector<unsigned char> bytes;  // height x padded line bytes
    std::vector<unsigned char*> rows;
    unsigned char* data() { return bytes.empty() ? nullptr : bytes.data(); }
    unsigned char** table() { return rows.empty() ? nullptr : rows.data(); }
};

inline void SetPixel(Buffer& b, int x, int y, unsigned char v) {
    if (x < 0 || y < 0 || x >= b.width || y >= b.height) return;
    unsigned char* row = b.bytes.data() + static_cast<size_t>(y) * LineBytes(b.width, b.bits);
    if (b.bits == 8) row[x] = v;
    else if (b.bits == 24) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    else if (b.bits == 1 && v < 128) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
}

// bytes[i] = pattern[(7 i + i / 97) % n] (i itself for no pattern). The
// sequence repeats every 97 n bytes (256 without a pattern): one period is
// worked out, then copied.
inline void FillWithPattern(std::vector<unsigned char>& bytes, const std::vector<uint8_t>& pattern) {
    const size_t n = pattern.size();
    const size_t period = std::min(bytes.size(), n == 0 ? size_t{256} : 97 * n);
    for (size_t i = 0; i < period; ++i)
        bytes[i] = n == 0 ? static_cast<unsigned char>(i) : pattern[(i * 7 + i / 97) % n];
    for (size_t i = period; i < bytes.size(); i += period)
        std::memcpy(bytes.data() + i, bytes.data(), std::min(period, bytes.size() - i));
}

// SetPixel over the rectangle [x0, x1) x [y0, y1), clipped, a row at a time.
inline void FillRect(Buffer& b, int x0, int y0, int x1, int y1, unsigned char v) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, b.width), y1 = std::min(y1, b.height);
    if (x0 >= x1 || y0 >= y1) return;
    const size_t line = static_cast<size_t>(LineBytes(b.width, b.bits));
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = b.bytes.data() + static_cast<size_t>(y) * line;
        if (b.bits == 8) {
            std::memset(row + x0, v, static_cast<size_t>(x1 - x0));
        } else if (b.bits == 24) {
            std::memset(row + 3 * static_cast<size_t>(x0), v, 3 * static_cast<size_t>(x1 - x0));
        } else if (b.bits == 1 && v < 128) {
            for (int x = x0; x < x1; ++x) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    }
}

// A rectangle of `inside` on a ground of `outside` over the whole buffer;
// the ground is painted around the rectangle, as a 1-bit pixel once set
// stays set.
inline void PaintCardOnGround(Buffer& b, int l, int t, int r, int bt, unsigned char inside, unsigned char outside) {
    FillRect(b, 0, 0, b.width, t, outside);
    FillRect(b, 0, bt, b.width, b.height, outside);
    FillRect(b, 0, t, l, bt, outside);
    FillRect(b, r, t, b.width, bt, outside);
    FillRect(b, l, t, r, bt, inside);
}

}  // namespace pxfuzz
