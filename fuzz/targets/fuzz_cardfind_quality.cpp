// The binarisation-quality and glare checks on fuzzed 1-, 8- and 24-bit
// images of fuzzed size and pixels (a tiled byte pattern with drawn
// patches): the evaluation with methods inside and outside 0..11, the glare
// check with rectangles anywhere.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "FuzzSupport.h"
#include "cardfind/DetectLightspot.h"
#include "cardfind/EvaluateBinary.h"
#include "image/core/RawImage.h"

// Builds one picture, has it evaluated once and then searches it for glare up to twice. A return
// value outside 0 and 1 stops the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int bitChoice = in.ConsumeIntegralInRange<int>(0, 2);
    const int bits = bitChoice == 0 ? 1 : bitChoice == 1 ? 8 : 24;
    // About one input in 32 may reach 1,100 pixels a side; the others stay within 200 by 200, at
    // most 40,000 pixels, which keeps the average run short.
    const bool large = in.ConsumeIntegralInRange<int>(0, 31) == 0;
    const int width = in.ConsumeIntegralInRange<int>(1, large ? 1100 : 200);
    const int height = in.ConsumeIntegralInRange<int>(1, large ? 1100 : 200);
    CRawImage image;
    if (!image.Init(width, height, bits, 300)) return 0;
    const int rowBytes = bits == 1 ? (width + 7) / 8 : width * bits / 8;
    // The base value fills the page when the pattern is empty; otherwise it is consumed but not
    // used.
    const uint8_t base = in.ConsumeIntegral<uint8_t>();
    const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 256));
    for (int y = 0; y < height; ++y) {
        // Row y asks for the pattern from offset 7 * y, so row 2 starts at 14.
        size_t at = static_cast<size_t>(y) * 7;
        if (pattern.empty()) std::memset(image.m_lpRows[y], base, static_cast<size_t>(rowBytes));
        else pxfuzz::CycleFill(image.m_lpRows[y], static_cast<size_t>(rowBytes), pattern.data(), pattern.size(), at);
    }
    const int patches = in.ConsumeIntegralInRange<int>(0, 20);
    for (int i = 0; i < patches; ++i) {
        const int x = in.ConsumeIntegralInRange<int>(0, width - 1), y = in.ConsumeIntegralInRange<int>(0, height - 1);
        const int w = in.ConsumeIntegralInRange<int>(1, 120), h = in.ConsumeIntegralInRange<int>(1, 120);
        const uint8_t v = in.ConsumeIntegral<uint8_t>();
        for (int r = y; r < std::min(height, y + h); ++r) {
            // Whole bytes are overwritten: on a 1-bit page x = 13 and w = 6 give bytes 1 and 2, so
            // pixels 8 to 23 change.
            const int from = bits == 1 ? x / 8 : x * bits / 8;
            const int to = bits == 1 ? (std::min(width, x + w) + 7) / 8 : std::min(width, x + w) * bits / 8;
            for (int b = from; b < to; ++b) image.m_lpRows[r][b] = v;
        }
    }

    CEvaluateBinary evaluate;
    // The range goes three steps past either end of 0..11, and an unknown method must still give 0
    // or 1.
    const int method = in.ConsumeIntegralInRange<int>(-3, 14);
    const int verdict = evaluate.Evaluelate(image, method);
    if (verdict != 0 && verdict != 1) __builtin_trap();

    CDetectLightspot glare;
    // Both rounds use the same detector, so the second also covers state left by the first.
    for (int k = 0; k < 2 && in.remaining_bytes() > 0; ++k) {
        tagRECT rect;
        if (in.ConsumeBool()) {
            rect = tagRECT{in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                           in.ConsumeIntegral<int32_t>()};
        } else {
            rect = tagRECT{in.ConsumeIntegralInRange<int>(-50, width + 50), in.ConsumeIntegralInRange<int>(-50, height + 50),
                           in.ConsumeIntegralInRange<int>(-50, width + 50), in.ConsumeIntegralInRange<int>(-50, height + 50)};
        }
        tagRECT spot{0, 0, 0, 0};
        const int found = glare.DetectLightspot(image, rect, spot);
        if (found != 0 && found != 1) __builtin_trap();
        // A spot must lie inside the page even when the search rectangle did not. Right and bottom
        // may equal the width and height. Without a hit the spot is not looked at.
        if (found && (spot.left < 0 || spot.top < 0 || spot.right > width || spot.bottom > height)) __builtin_trap();
    }
    return 0;
}
