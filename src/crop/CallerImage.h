#pragma once
// Images built from caller data for the buffer entries of the facade. The
// data is the caller's: sizes, bit count and pointers are tested before a
// row is read, and a refusal leaves the image empty.
#include "image/core/RawImage.h"

namespace pxcrop {

// True for a non-null buffer, width and height of at least 1 and a bit
// count the builders below accept (1, 8 or 24).
bool CallerSizesUsable(const void* data, int width, int height, int bitCount);

// Consecutive rows of stride bytes (stride 0: the padded line length of the
// bit count). 1 built; 0 refused or out of memory.
int ImageFromBuffer(CRawImage& image, const unsigned char* buffer, int width, int height, int bitCount,
                    int stride = 0);
// A row-pointer table, one padded line per row; a null row refuses it.
int ImageFromRows(CRawImage& image, unsigned char* const* rows, int width, int height, int bitCount);

// 8-bit rows copied, 24-bit rows turned to gray (padded rows); 0 for other
// bit counts.
int CallerGray(CRawImage& gray, const unsigned char* buffer, int width, int height, int bitCount);

// The gray copy the measures work on: 24-bit turned to gray, 1-bit
// expanded, 8-bit copied. 0 for an image without pixels.
int GrayCopy(CRawImage& image, CRawImage& gray);

}  // namespace pxcrop
