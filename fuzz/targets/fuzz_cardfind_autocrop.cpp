// The automatic card crop on fuzzed scans and photos: the input gives the
// bit depth (1, 8, 24), the size (mostly small, some up to 2,000 a side),
// the ground, rows of character-sized blocks (text lines, some slanted),
// straight strokes (card edges and rules) and red marks, then a few calls
// of both entries with any type on one object, so that the metrics carried
// between calls are exercised.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>

#include "cardfind/autocrop/AutoCrop.h"
#include "image/core/RawImage.h"

namespace {

void Fill(CRawImage& g, int l, int t, int r, int b, uint8_t v) {
    l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, g.m_nWidth), b = std::min(b, g.m_nHeight);
    for (int y = t; y < b; ++y) std::fill(g.m_lpRows[y] + l, g.m_lpRows[y] + std::max(l, r), v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int depth = in.ConsumeIntegralInRange<int>(0, 2);
    const int most = in.ConsumeIntegralInRange<int>(0, 7) == 7 ? 2000 : 700;
    const int width = in.ConsumeIntegralInRange<int>(1, most);
    const int height = in.ConsumeIntegralInRange<int>(1, most);
    CRawImage gray;
    if (!gray.Init(width, height, 8, 300)) return 0;
    Fill(gray, 0, 0, width, height, in.ConsumeIntegral<uint8_t>());

    // A card: a darker rectangle with its own edge strokes.
    if (in.ConsumeBool()) {
        const int l = in.ConsumeIntegralInRange<int>(0, width), t = in.ConsumeIntegralInRange<int>(0, height);
        Fill(gray, l, t, l + in.ConsumeIntegralInRange<int>(0, width), t + in.ConsumeIntegralInRange<int>(0, height),
             in.ConsumeIntegral<uint8_t>());
    }
    // Text lines of blocks; a step per block slants the line.
    const int rows = in.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < rows && in.remaining_bytes() > 0; ++i) {
        int x = in.ConsumeIntegralInRange<int>(0, width), y = in.ConsumeIntegralInRange<int>(0, height);
        const int w = in.ConsumeIntegralInRange<int>(1, 60), h = in.ConsumeIntegralInRange<int>(1, 60);
        const int gap = in.ConsumeIntegralInRange<int>(0, 40), step = in.ConsumeIntegralInRange<int>(-3, 3);
        const int n = in.ConsumeIntegralInRange<int>(1, 50);
        const uint8_t ink = in.ConsumeIntegralInRange<uint8_t>(0, 120);
        for (int k = 0; k < n; ++k, x += w + gap, y += step) Fill(gray, x, y, x + w, y + h, ink);
    }
    // Straight strokes, horizontal or vertical, a few pixels thick.
    const int strokes = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < strokes && in.remaining_bytes() > 0; ++i) {
        const int x = in.ConsumeIntegralInRange<int>(-50, width), y = in.ConsumeIntegralInRange<int>(-50, height);
        const int len = in.ConsumeIntegralInRange<int>(0, std::max(width, height));
        const int thick = in.ConsumeIntegralInRange<int>(1, 6);
        const uint8_t ink = in.ConsumeIntegral<uint8_t>();
        if (in.ConsumeBool()) Fill(gray, x, y, x + len, y + thick, ink);
        else Fill(gray, x, y, x + thick, y + len, ink);
    }

    CRawImage image;
    if (depth == 0) {
        gray.GrayToBinary(&image, in.ConsumeBool() ? 6 : 0);
    } else if (depth == 1) {
        image = gray;
    } else {
        gray.GrayToTrueColor(&image);
        // Red marks (seals) for the licences' kind.
        const int marks = in.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < marks && image.HasPixels(); ++i) {
            const int l = in.ConsumeIntegralInRange<int>(0, width), t = in.ConsumeIntegralInRange<int>(0, height);
            const int r = std::min(width, l + in.ConsumeIntegralInRange<int>(0, 300));
            const int b = std::min(height, t + in.ConsumeIntegralInRange<int>(0, 300));
            for (int yy = t; yy < b; ++yy)
                for (int xx = l; xx < r; ++xx) {
                    unsigned char* p = image.m_lpRows[yy] + 3 * xx;
                    p[0] = 40, p[1] = 30, p[2] = 220;
                }
        }
    }
    if (!image.HasPixels()) return 0;

    CAutoCrop crop;
    const int calls = in.ConsumeIntegralInRange<int>(1, 3);
    for (int i = 0; i < calls; ++i) {
        const bool photo = in.ConsumeBool();
        const int type = in.ConsumeIntegralInRange<int>(-2, 8);
        const int result = photo ? crop.AutoPhotoCrop(image, type) : crop.AutoCrop(image, type);
        if (crop.m_vecCardRect.size() != crop.m_vecCardKind.size() ||
            crop.m_vecCardRect.size() != crop.m_vecCardAngle.size())
            __builtin_trap();
        if (result == 0 && !crop.m_vecCardRect.empty()) __builtin_trap();
    }
    return 0;
}
