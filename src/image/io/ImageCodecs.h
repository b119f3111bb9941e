#pragma once
// Codec entry points behind CDibRWGeneral. Each answers 1 on success and 0
// on failure.
#include <cstdio>
#include <stdint.h>

class CDib;

namespace pximage {

// JPEG from an open file (file != null) or from memory.
int DecodeJpeg(CDib* target, FILE* file, const unsigned char* data, unsigned long length);
// 8-bit gray or 24-bit, quality 80 with baseline tables, no density written.
int EncodeJpeg(CDib* source, FILE* file);

// BMP held in memory. A file (fileKind) must carry the 'B'/'b' signature and
// may be 32-bit; the memory kind takes 1, 8 or 24 bits only.
int ParseBmp(CDib* target, const unsigned char* data, int64_t size, bool fileKind);

// Rows row .. height - 1 of image set to 0 (a decode stopped there).
void ClearRowsFrom(CDib& image, int row);

// Four-component (CMYK, a byte of 255 is no ink) pixels to blue, green, red.
void CmykToBgr(const unsigned char* cmyk, unsigned char* bgr, int width);

// Whole file into a new[] buffer of its size plus one byte; false when it
// cannot be read or exceeds INT_MAX bytes.
bool ReadWholeFile(FILE* file, unsigned char*& data, int64_t& size);

}  // namespace pximage
