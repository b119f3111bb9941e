#pragma once
// Image painters for tests: gray, colour and 1-bit images drawn in code, and
// pixel readers and comparisons that go through the row table.
#include <stdint.h>

#include <functional>
#include <string>

#include "image/core/RawImage.h"

namespace pxtest {

struct BGR {
    uint8_t b, g, r;
    bool operator==(const BGR& o) const { return b == o.b && g == o.g && r == o.r; }
};

// New images of the given size at `dpi`, every pixel from the painter.
CRawImage GrayImage(int width, int height, const std::function<uint8_t(int x, int y)>& paint, int dpi = 300);
CRawImage GrayImage(int width, int height, uint8_t value, int dpi = 300);
CRawImage ColorImage(int width, int height, const std::function<BGR(int x, int y)>& paint, int dpi = 300);
CRawImage ColorImage(int width, int height, BGR value, int dpi = 300);
CRawImage BinaryImage(int width, int height, const std::function<bool(int x, int y)>& black, int dpi = 300);

// A pattern in which neighbouring pixels differ (deterministic).
CRawImage NoiseGray(int width, int height, uint32_t seed = 1);
CRawImage NoiseColor(int width, int height, uint32_t seed = 1);
CRawImage NoiseBinary(int width, int height, uint32_t seed = 1);
// Squares of `cell` pixels, the top-left one black (0) on white (255).
CRawImage Checkerboard(int width, int height, int cell);

// Filled rectangles, right and bottom exclusive, clipped to the image.
void FillGray(CRawImage& img, int left, int top, int right, int bottom, uint8_t value);
void FillColor(CRawImage& img, int left, int top, int right, int bottom, BGR value);
void FillBinary(CRawImage& img, int left, int top, int right, int bottom, bool black);

uint8_t GrayAt(const CRawImage& img, int x, int y = 0);
BGR ColorAt(const CRawImage& img, int x, int y);
bool BlackAt(const CRawImage& img, int x, int y);
void SetGray(CRawImage& img, int x, int y, uint8_t value);
void SetColor(CRawImage& img, int x, int y, BGR value);
void SetBlack(CRawImage& img, int x, int y, bool black);

// Same size, bit count and pixels (padding bytes are not compared).
bool SamePixels(const CRawImage& a, const CRawImage& b);
// Where two images first differ, for failure messages ("" when equal).
std::string FirstDifference(const CRawImage& a, const CRawImage& b);

}  // namespace pxtest
