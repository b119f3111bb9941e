#pragma once
// Image fixtures written through the codec libraries themselves (and BMP
// byte by byte), so that loaders are tested against independent encoders.
#include <stdint.h>

#include <string>
#include <vector>

namespace pxtest {

// Interleaved samples, rows top first, no padding.
struct Picture {
    int width = 0;
    int height = 0;
    int components = 1;  // 1 gray, 3 RGB (JPEG: stored order is given order), 4 CMYK or RGBA
    std::vector<uint8_t> samples;
    uint8_t& at(int x, int y, int c) { return samples[(static_cast<size_t>(y) * width + x) * components + c]; }
};

// Deterministic pattern: every sample differs a little from its neighbours.
Picture PatternPicture(int width, int height, int components);
Picture SolidPicture(int width, int height, int components, const std::vector<uint8_t>& value);

struct JpegOptions {
    int quality = 90;
    int densityUnit = 1;  // 0 none, 1 dpi, 2 dots per cm
    int xDensity = 300;
    int yDensity = 300;
    bool bgrInput = false;  // the samples are blue, green, red
};
// 1 component gray, 3 RGB (or BGR), 4 CMYK with Adobe marker.
std::string JpegBytes(const Picture& picture, const JpegOptions& options = JpegOptions());

struct PngOptions {
    int colorType = 0;  // PNG colour type (0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA)
    int bitDepth = 8;
    bool interlaced = false;
    bool phys = false;
    int physUnit = 1;  // 1 metre, 0 unknown
    uint32_t physX = 0;
    uint32_t physY = 0;
    std::vector<uint8_t> palette;  // RGB triples for colour type 3
    std::vector<uint8_t> trns;     // alpha per palette entry
};
// Samples as libpng takes them for the colour type; 16-bit samples big
// endian (two bytes each); depths below 8 packed.
std::string PngBytes(int width, int height, const std::vector<uint8_t>& packedRows, const PngOptions& options);

// Lossless WebP of an RGB picture.
std::string WebpBytes(const Picture& rgb);

// Reversible (lossless) JPEG-2000 of a gray or RGB picture: a raw code
// stream or a JP2 file.
std::string Jpeg2000Bytes(const Picture& picture, bool jp2);

struct BmpOptions {
    char signature[2] = {'B', 'M'};
    int bitCount = 24;
    int32_t xPixelsPerMetre = 2835;
    int32_t yPixelsPerMetre = 2835;
    int infoSize = 40;
    int paletteEntries = -1;  // -1: 2^bitCount for palette images
};
// Rows given top first in the file's own pixel layout (already padded to the
// file's row length); stored bottom row first.
std::string BmpBytes(int width, int height, const std::vector<std::string>& rowsTopFirst, const BmpOptions& options);

}  // namespace pxtest
