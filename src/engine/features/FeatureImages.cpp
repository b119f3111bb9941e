/*
 * Prepares pixels and rectangles for the feature checks: depth conversion, component boxes,
 * clipping and counting. No state is kept between calls, and input of an unsuitable depth gives an
 * empty or zero answer or is left as it is.
 */
#include "engine/features/FeatureImages.h"

#include <algorithm>

namespace libPelvarodinex {
namespace features {

void MakeGray(CRawImage& image) {
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, -1);
    else if (image.m_nBitCount == 1) image.BinToGray(nullptr);
}

std::vector<tagRECT> Components(CRawImage& binary, int minPixels) {
    std::vector<tagRECT> boxes;
    if (!binary.HasPixels() || binary.m_nBitCount != 1) return boxes;
    int count = 256;
    boxes.resize(static_cast<size_t>(count));
    // The first try has room for 256 boxes. With 300 components it fails and sets count to 300,
    // and the second call fills a vector of that size.
    if (!binary.GetConnectedComponent(minPixels, boxes.data(), count)) {
        // count now gives the total: room for all of them.
        boxes.assign(static_cast<size_t>(count), tagRECT{0, 0, 0, 0});
        binary.GetConnectedComponent(minPixels, boxes.data(), count);
    }
    boxes.resize(static_cast<size_t>(std::max(count, 0)));
    return boxes;
}

tagRECT ClipRect(int64_t left, int64_t top, int64_t right, int64_t bottom, int width, int height) {
    const int64_t w = std::max(width, 0);
    const int64_t h = std::max(height, 0);
    const int64_t l = std::min(std::max<int64_t>(left, 0), w);
    const int64_t t = std::min(std::max<int64_t>(top, 0), h);
    // The right edge is raised to the left one before clipping, so a reversed pair such as 50 and
    // 20 becomes the empty range 50 to 50.
    const int64_t r = std::min(std::max(right, l), w);
    const int64_t b = std::min(std::max(bottom, t), h);
    return tagRECT{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                   static_cast<int32_t>(b)};
}

int CountValue(const CRawImage& gray, unsigned char value) {
    if (!gray.HasPixels() || gray.m_nBitCount != 8) return 0;
    int n = 0;
    for (int y = 0; y < gray.m_nHeight; ++y) {
        const unsigned char* row = gray.m_lpRows[y];
        for (int x = 0; x < gray.m_nWidth; ++x) n += row[x] == value;
    }
    return n;
}

}  // namespace features
}  // namespace libPelvarodinex
