/*
 * Builds 8-, 24- and 1-bit test images and reads, writes and compares their pixels through the row
 * table. The constant, noise and checkerboard makers hand a lambda to the painter overloads, which
 * visit pixels row by row from the left, so a painter with state gives the same picture for the
 * same seed. Rectangle fills clip first and then use the single-pixel setters. Those setters and
 * the readers check neither bounds nor bit count, so the caller must match both to the image.
 */
#include "support/Paint.h"

#include <cstring>
#include <sstream>

namespace pxtest {

namespace {

// Linear congruential step modulo 2^32. The low bits of such a generator repeat quickly, so the
// lowest eight are dropped and 24 bits come back. State 1 becomes 1015568748 and gives 3967065.
uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

}  // namespace

CRawImage GrayImage(int width, int height, const std::function<uint8_t(int, int)>& paint, int dpi) {
    CRawImage img;
    img.Init(width, height, 8, dpi);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.m_lpRows[y][x] = paint(x, y);
    return img;
}

CRawImage GrayImage(int width, int height, uint8_t value, int dpi) {
    return GrayImage(width, height, [value](int, int) { return value; }, dpi);
}

CRawImage ColorImage(int width, int height, const std::function<BGR(int, int)>& paint, int dpi) {
    CRawImage img;
    img.Init(width, height, 24, dpi);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetColor(img, x, y, paint(x, y));
    return img;
}

CRawImage ColorImage(int width, int height, BGR value, int dpi) {
    return ColorImage(width, height, [value](int, int) { return value; }, dpi);
}

CRawImage BinaryImage(int width, int height, const std::function<bool(int, int)>& black, int dpi) {
    CRawImage img;
    img.Init(width, height, 1, dpi);
    // Only black pixels are written; the others keep what Init left there.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (black(x, y)) SetBlack(img, x, y, true);
    return img;
}

CRawImage NoiseGray(int width, int height, uint32_t seed) {
    uint32_t s = seed;
    // The state is captured by reference because std::function copies the lambda; the local
    // outlives the painting, which ends before the return.
    return GrayImage(width, height, [&s](int, int) { return static_cast<uint8_t>(Next(s)); });
}

CRawImage NoiseColor(int width, int height, uint32_t seed) {
    uint32_t s = seed;
    return ColorImage(width, height, [&s](int, int) {
        // One draw supplies all three channels: with seed 1 the first value 3967065 splits into
        // blue 89, green 136 and red 60.
        const uint32_t v = Next(s);
        return BGR{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
    });
}

CRawImage NoiseBinary(int width, int height, uint32_t seed) {
    uint32_t s = seed;
    return BinaryImage(width, height, [&s](int, int) { return (Next(s) & 1) != 0; });
}

CRawImage Checkerboard(int width, int height, int cell) {
    // The parity of the cell column plus the cell row picks the colour: with cell 4, pixel (5, 2)
    // gives 1 + 0, odd, so 255. A cell of 0 would divide by zero.
    return GrayImage(width, height,
                     [cell](int x, int y) { return static_cast<uint8_t>(((x / cell + y / cell) & 1) ? 255 : 0); });
}

namespace {

// A rectangle wholly outside ends up inverted, not an error: in a width of 10, columns 12 to 15
// become 12 to 10 and the fill loops do not run.
void Clip(const CRawImage& img, int& left, int& top, int& right, int& bottom) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > img.m_nWidth) right = img.m_nWidth;
    if (bottom > img.m_nHeight) bottom = img.m_nHeight;
}

}  // namespace

void FillGray(CRawImage& img, int left, int top, int right, int bottom, uint8_t value) {
    Clip(img, left, top, right, bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetGray(img, x, y, value);
}

void FillColor(CRawImage& img, int left, int top, int right, int bottom, BGR value) {
    Clip(img, left, top, right, bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetColor(img, x, y, value);
}

void FillBinary(CRawImage& img, int left, int top, int right, int bottom, bool black) {
    Clip(img, left, top, right, bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetBlack(img, x, y, black);
}

uint8_t GrayAt(const CRawImage& img, int x, int y) { return img.m_lpRows[y][x]; }

BGR ColorAt(const CRawImage& img, int x, int y) {
    const uint8_t* p = img.m_lpRows[y] + 3 * x;
    return BGR{p[0], p[1], p[2]};
}

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with mask 0x20.
bool BlackAt(const CRawImage& img, int x, int y) { return (img.m_lpRows[y][x >> 3] & (0x80 >> (x & 7))) != 0; }

void SetGray(CRawImage& img, int x, int y, uint8_t value) { img.m_lpRows[y][x] = value; }

void SetColor(CRawImage& img, int x, int y, BGR value) {
    uint8_t* p = img.m_lpRows[y] + 3 * x;
    p[0] = value.b;
    p[1] = value.g;
    p[2] = value.r;
}

void SetBlack(CRawImage& img, int x, int y, bool black) {
    uint8_t& byte = img.m_lpRows[y][x >> 3];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    // The seven neighbouring pixels in the byte must survive, hence the read and masked write.
    byte = static_cast<uint8_t>(black ? (byte | mask) : (byte & ~mask));
}

std::string FirstDifference(const CRawImage& a, const CRawImage& b) {
    std::ostringstream out;
    if (a.IsEmpty() != b.IsEmpty()) return "one image is empty";
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nBitCount != b.m_nBitCount) {
        out << "geometry " << a.m_nWidth << "x" << a.m_nHeight << "x" << a.m_nBitCount << " vs " << b.m_nWidth << "x"
            << b.m_nHeight << "x" << b.m_nBitCount;
        return out.str();
    }
    // Two empty images of equal geometry are equal; returning here keeps the loops away from their
    // rows.
    if (a.IsEmpty()) return "";
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < a.m_nWidth; ++x) {
            bool same = true;
            switch (a.m_nBitCount) {
            case 1: same = BlackAt(a, x, y) == BlackAt(b, x, y); break;
            case 8: same = GrayAt(a, x, y) == GrayAt(b, x, y); break;
            case 24: same = ColorAt(a, x, y) == ColorAt(b, x, y); break;
            // Other depths compare the whole stored row, so a difference is reported at x = 0.
            default: same = std::memcmp(a.m_lpRows[y], b.m_lpRows[y], static_cast<size_t>(a.m_nLineBytes)) == 0;
            }
            if (!same) {
                out << "pixel (" << x << ", " << y << ")";
                // The casts to int make the stream print numbers instead of characters.
                if (a.m_nBitCount == 8) out << ": " << int(GrayAt(a, x, y)) << " vs " << int(GrayAt(b, x, y));
                return out.str();
            }
        }
    return "";
}

bool SamePixels(const CRawImage& a, const CRawImage& b) { return FirstDifference(a, b).empty(); }

}  // namespace pxtest
