/*
 * Works out how far four crossing points fall outside an image, builds a larger white copy with
 * room for them and moves the points to match. PadsForCorners yields one CornerPads, and the same
 * value has to go to both ExpandToWhite and ShiftCorners, otherwise points and pixels no longer
 * line up. Sums run in 64 bits until they are checked against the int range.
 */
#include "crop/CornerPadding.h"

#include <string.h>

#include <algorithm>
#include <climits>

namespace {

int64_t Below(int64_t a, int64_t b) {
    const int64_t m = std::min(a, b);
    // A crossing at -5 gives 7, so it lands at 2 after the shift; 0 is still inside and needs no
    // pad.
    return m < 0 ? 2 - m : 0;
}
int64_t Beyond(int64_t a, int64_t b, int64_t size) {
    const int64_t m = std::max(a, b);
    // With size 100, a crossing at 104 gives 7: the size grows to 107 and two pixels remain past
    // the crossing.
    return m >= size ? m - size + 3 : 0;
}

}  // namespace

CornerPads PadsForCorners(const tagPOINT c[4], int width, int height) {
    CornerPads p;
    p.left = Below(c[0].x, c[2].x);
    p.top = Below(c[0].y, c[1].y);
    p.right = Beyond(c[1].x, c[3].x, width);
    p.bottom = Beyond(c[2].y, c[3].y, height);
    // 7 becomes 9, while 0 stays 0.
    if (p.left % 3 != 0) p.left += 3 - p.left % 3;
    return p;
}

bool ExpandToWhite(const CRawImage& image, CRawImage& dst, const CornerPads& pads, int64_t extraWidth) {
    if (!image.HasPixels()) return false;
    const int bits = image.m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24) return false;
    const int64_t w = static_cast<int64_t>(image.m_nWidth) + pads.left + pads.right + extraWidth;
    const int64_t h = static_cast<int64_t>(image.m_nHeight) + pads.top + pads.bottom;
    // The last two tests refuse negative pads or extraWidth that would make the canvas smaller
    // than the source.
    if (w > INT_MAX || h > INT_MAX || w < image.m_nWidth || h < image.m_nHeight) return false;
    CRawImage canvas;
    const int sw = image.m_nWidth;
    if (bits == 1) {
        // Init leaves every bit clear, which is white at 1 bit.
        if (!canvas.Init(static_cast<int>(w), static_cast<int>(h), bits, 300) || !canvas.HasPixels()) return false;
        for (int y = 0; y < image.m_nHeight; ++y) {
            const unsigned char* src = image.m_lpRows[y];
            unsigned char* row = canvas.m_lpRows[y + pads.top];
            for (int x = 0; x < sw; ++x) {
                if (!(src[x >> 3] & (0x80 >> (x & 7)))) continue;
                // The left pad need not fill whole bytes, so bits move one by one: with a pad of
                // 9, x = 0 goes to byte 1, mask 0x40.
                const int64_t dx = x + pads.left;
                row[dx >> 3] = static_cast<unsigned char>(row[dx >> 3] | (0x80 >> (dx & 7)));
            }
        }
    } else {
        // Every pixel is written below: white around the copied rows.
        if (!canvas.InitForOverwrite(static_cast<int>(w), static_cast<int>(h), bits, 300) || !canvas.HasPixels())
            return false;
        const size_t bpp = static_cast<size_t>(bits / 8);
        const size_t canvasBytes = static_cast<size_t>(w) * bpp;
        const size_t leftBytes = static_cast<size_t>(pads.left) * bpp, rowBytes = static_cast<size_t>(sw) * bpp;
        for (int64_t y = 0; y < h; ++y) {
            unsigned char* row = canvas.m_lpRows[y];
            const int64_t sy = y - pads.top;
            if (sy < 0 || sy >= image.m_nHeight) {
                memset(row, 255, canvasBytes);
                continue;
            }
            memset(row, 255, leftBytes);
            memcpy(row + leftBytes, image.m_lpRows[sy], rowBytes);
            memset(row + leftBytes + rowBytes, 255, canvasBytes - leftBytes - rowBytes);
        }
    }
    canvas.m_nLightType = image.m_nLightType;
    dst.AdoptPixels(canvas);
    return true;
}

bool ShiftCorners(tagPOINT c[4], const CornerPads& pads) {
    for (int i = 0; i < 4; ++i) {
        const int64_t x = static_cast<int64_t>(c[i].x) + pads.left, y = static_cast<int64_t>(c[i].y) + pads.top;
        // Corners are stored as the loop goes, so on false those before i have already moved.
        if (x > INT_MAX || y > INT_MAX) return false;
        c[i].x = static_cast<int32_t>(x);
        c[i].y = static_cast<int32_t>(y);
    }
    return true;
}
