#pragma once
// Small image helpers shared by the feature checks.
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

namespace libPelvarodinex {
namespace features {

// 8-bit gray in place: 24-bit by the default weighting, 1-bit black 0 and
// white 255; 8-bit as it is.
void MakeGray(CRawImage& image);
// Bounding boxes (right and bottom exclusive) of the black components of a
// 1-bit image with at least minPixels pixels, in labelling order.
std::vector<tagRECT> Components(CRawImage& binary, int minPixels);
// The rectangle clipped to width x height: 0 <= left <= right <= width,
// likewise the rows; the sums are taken in 64 bits.
tagRECT ClipRect(int64_t left, int64_t top, int64_t right, int64_t bottom, int width, int height);
// Pixels of an 8-bit image equal to value.
int CountValue(const CRawImage& gray, unsigned char value);

}  // namespace features
}  // namespace libPelvarodinex
