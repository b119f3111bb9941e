#pragma once
// Small 1-bit painters for the component, toolbox, filter and border tests
// (the general painters are in support/Paint.h).
#include <string>
#include <vector>

#include "image/core/RawImage.h"

namespace pxtest {

// A white 1-bit image.
CRawImage Binary(int width, int height, int dpi = 300);
// A 1-bit image from text rows: '#' black, anything else white.
CRawImage BinaryFromArt(const std::vector<std::string>& art);
int BinCount(const CRawImage& image);
// Rows as text, '#' black and '.' white, for failure messages.
std::string BinArt(const CRawImage& image);

}  // namespace pxtest
