#pragma once
// Caller pixel buffers for the facade's buffer and row-table targets:
// padded rows of 1, 8 or 24 bits, one table of row pointers.
#include <stdint.h>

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

}  // namespace pxfuzz
