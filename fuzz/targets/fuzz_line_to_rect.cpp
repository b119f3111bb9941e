// Fuzzed seeds on small fuzzed pictures (8-bit, 24-bit or 1-bit) through the
// text-block growth or one of the two saving forms (the depth byte chooses:
// each binarises the picture, so running all three tripled the time).
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "FuzzSupport.h"
#include "image/core/RawImage.h"
#include "locate/LineToRect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace libPelvarodinex;
    // Width - 1, height - 1, depth (8, 24 or 1) and entry, four seed
    // values + 4, then the rows' bytes.
    if (size < 7) return 0;
    const int w = data[0] % 96 + 1, h = data[1] % 96 + 1;
    const int depths[3] = {8, 24, 1};
    const int depth = depths[data[2] % 3];
    const int entry = data[2] / 3 % 3;
    int seed[4];
    for (int i = 0; i < 4; ++i) seed[i] = data[3 + i] % 105 - 4;
    CRawImage image;
    if (!image.Init(w, h, depth, 300)) return 0;
    const int bytes = depth == 1 ? (w + 7) / 8 : w * depth / 8;
    size_t at = 7;
    for (int y = 0; y < h && at < size; ++y)
        for (int b = 0; b < bytes && at < size; ++b) image.m_lpRows[y][b] = data[at++];
    static const std::wstring path = pxfuzz::Widen(pxfuzz::TempPath("-block.jpg"));
    CLineToRect grow;
    int l = seed[0], t = seed[1], r = seed[2], b = seed[3];
    tagRECT block{};
    if (entry == 0)
        grow.GetRectPosFromLine(image, l, t, r, b, 0, block);
    else if (entry == 1)
        grow.GetRectPos(image, l, t, r, b, 0, path.c_str());
    else
        grow.GetRectPosVehicleNum(image, l, t, r, b, 0, path.c_str());
    return 0;
}
