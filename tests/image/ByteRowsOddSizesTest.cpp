// Crop, mirror and halving of byte images of odd sizes against their
// per-pixel rules, at every bit depth each takes; destinations are reused
// with stale pixels (all must be rewritten) and the bytes past each row's
// pixels stay 0.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/core/RawImage.h"
#include "support/Paint.h"

using namespace pxtest;

namespace {

// Widths 31, 33, 65, 97 and 130 lie one or two pixels off a multiple of 32, so a row ends with a
// short tail. A size with a 1 in it halves to a width or height of 0, where the pixel loops have
// nothing to compare.
const int kSizes[][2] = {{1, 1}, {1, 11}, {11, 1}, {7, 3}, {31, 2}, {33, 5}, {65, 3}, {97, 2}, {130, 3}, {261, 4}};

CRawImage Noise(int bits, int w, int h, uint32_t seed) {
    return bits == 1 ? NoiseBinary(w, h, seed) : bits == 8 ? NoiseGray(w, h, seed) : NoiseColor(w, h, seed);
}

// A destination of this geometry full of 0xA5, as a reused image holds.
void Stale(CRawImage& d, int w, int h, int bits) {
    d.Init(w, h, bits, 300);
    // The fill runs over whole lines, padding included; without that, ExpectZeroPadding could not
    // tell a cleared tail from one that was never written.
    std::memset(d.m_lpBits, 0xA5, static_cast<size_t>(d.m_nLineBytes) * static_cast<size_t>(h));
}

void ExpectZeroPadding(const CRawImage& d) {
    // The used bytes are rounded up, so a partly used last byte is not taken for padding. Seven
    // pixels of 24 bits give (168 + 7) / 8 = 21, and the check starts at byte 21.
    const int used = (d.m_nWidth * d.m_nBitCount + 7) / 8;
    for (int y = 0; y < d.m_nHeight; ++y)
        for (int x = used; x < d.m_nLineBytes; ++x) ASSERT_EQ(0, d.m_lpRows[y][x]) << "row " << y << " byte " << x;
}

bool SamePixel(const CRawImage& a, int ax, int ay, const CRawImage& b, int bx, int by) {
    // The depth is read from the first image alone, so both images must have the same one.
    switch (a.m_nBitCount) {
    case 1: return BlackAt(a, ax, ay) == BlackAt(b, bx, by);
    case 8: return GrayAt(a, ax, ay) == GrayAt(b, bx, by);
    default: return ColorAt(a, ax, ay) == ColorAt(b, bx, by);
    }
}

}  // namespace

TEST(ByteRowsOddSizes, CropAndMirrorFollowThePixelRule) {
    for (int bits : {1, 8, 24})
        for (const auto& s : kSizes) {
            const int w = s[0], h = s[1];
            const CRawImage src = Noise(bits, w, h, static_cast<uint32_t>(w * 7 + h + bits));
            // The operations run on a copy, and src stays the reference that the expected pixels
            // are read from.
            CRawImage src2 = src;
            CRawImage flip;
            Stale(flip, w, h, bits);
            ASSERT_EQ(1, src2.FlipHori(&flip));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_TRUE(SamePixel(flip, x, y, src, w - 1 - x, y)) << bits << " " << w << "x" << h << " " << x;
            // At 1 bit only the pixels are compared; nothing is claimed here about the bits and
            // bytes behind them.
            if (bits != 1) ExpectZeroPadding(flip);

            // Right and bottom are exclusive. For 33x5 the rectangle is 11, 1, 27, 5, a crop of
            // 16x4 whose left edge falls inside a byte at 1 bit; for 1x1 it is still the one
            // pixel.
            const int left = w / 3, top = h / 4, right = w - w / 5, bottom = h;
            CRawImage crop;
            Stale(crop, right - left, bottom - top, bits);
            ASSERT_EQ(1, src2.Crop(&crop, tagRECT{left, top, right, bottom}));
            ASSERT_EQ(right - left, crop.m_nWidth);
            for (int y = 0; y < bottom - top; ++y)
                for (int x = 0; x < right - left; ++x)
                    ASSERT_TRUE(SamePixel(crop, x, y, src, x + left, y + top)) << bits << " " << w << "x" << h;
            if (bits != 1) ExpectZeroPadding(crop);
        }
}

TEST(ByteRowsOddSizes, HalvingFollowsTheBlockMeans) {
    for (int bits : {1, 8, 24})
        for (const auto& s : kSizes) {
            const int w = s[0], h = s[1];
            CRawImage src = Noise(bits, w, h, static_cast<uint32_t>(w + 5 * h + bits));
            CRawImage half;
            // A binary source halves to an 8 bit gray image, so the stale destination is given
            // that depth.
            Stale(half, w / 2, h / 2, bits == 1 ? 8 : bits);
            src.ReduceImage(&half, 2);
            ASSERT_EQ(w / 2, half.m_nWidth);
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    if (bits == 1) {
                        int black = 0;
                        // k walks the 2x2 block as (0,0), (1,0), (0,1), (1,1). With an odd width
                        // or height the last column or row belongs to no block and is not read.
                        for (int k = 0; k < 4; ++k) black += BlackAt(src, 2 * x + k % 2, 2 * y + k / 2);
                        // Each black pixel takes off 63, so the levels are 255, 192, 129, 66 and
                        // 3; a fully black block gives 3, not 0.
                        ASSERT_EQ(255 - 63 * black, GrayAt(half, x, y));
                    } else if (bits == 8) {
                        int sum = 0;
                        for (int k = 0; k < 4; ++k) sum += GrayAt(src, 2 * x + k % 2, 2 * y + k / 2);
                        // The mean is cut, not rounded: a sum of 7 gives 1.
                        ASSERT_EQ(sum / 4, GrayAt(half, x, y)) << w << "x" << h << " " << x;
                    } else {
                        int b = 0, g = 0, r = 0;
                        for (int k = 0; k < 4; ++k) {
                            const BGR p = ColorAt(src, 2 * x + k % 2, 2 * y + k / 2);
                            b += p.b, g += p.g, r += p.r;
                        }
                        const BGR got = ColorAt(half, x, y);
                        ASSERT_EQ(b / 4, got.b);
                        ASSERT_EQ(g / 4, got.g);
                        ASSERT_EQ(r / 4, got.r);
                    }
                }
            ExpectZeroPadding(half);
        }
}
