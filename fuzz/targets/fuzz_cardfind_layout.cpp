// The text-layout analyser on fuzzed 1-bit pages: the input gives the size
// (up to a few thousand pixels, now and then beyond 32,767 in one
// direction), the pixels (a tiled byte pattern and drawn boxes), the
// rectangle (whole, reversed, outside, beyond), the resolution and the
// direction flags; then the image tool's projections over fuzzed
// rectangles of the same page.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "cardfind/IPImageTool.h"
#include "image/core/RawImage.h"

namespace {

const int64_t kMaxPixels = 1 << 21;
// The narrow side of the strips beyond 32,767: room for a line of blocks.
const int kStrip = 32;

tagRECT FuzzRect(FuzzedDataProvider& in, int width, int height) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return tagRECT{0, 0, width - 1, height - 1};
        case 1: return tagRECT{1, 1, width - 1, height - 1};
        case 2: {
            const int a = in.ConsumeIntegralInRange<int>(-64, width + 64);
            const int b = in.ConsumeIntegralInRange<int>(-64, height + 64);
            const int c = in.ConsumeIntegralInRange<int>(-64, width + 64);
            const int d = in.ConsumeIntegralInRange<int>(-64, height + 64);
            return tagRECT{a, b, c, d};
        }
        default: {
            const int a = in.ConsumeIntegral<int32_t>(), b = in.ConsumeIntegral<int32_t>();
            const int c = in.ConsumeIntegral<int32_t>(), d = in.ConsumeIntegral<int32_t>();
            return tagRECT{a, b, c, d};
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Mostly small pages, some of a few thousand pixels, a few beyond
    // 32,767 in one direction.
    const int kind = in.ConsumeIntegralInRange<int>(0, 15);
    const int most = kind >= 12 ? 3000 : 600;
    int width = in.ConsumeIntegralInRange<int>(1, most);
    int height = in.ConsumeIntegralInRange<int>(1, most);
    // Labelling costs about a microsecond a pixel under the sanitizers: the
    // larger side of a big page is halved until it holds at most
    // kMaxPixels (3,000 x 690 stays whole; the long strips below stay).
    while (static_cast<int64_t>(width) * height > kMaxPixels) (width > height ? width : height) /= 2;
    if (kind == 14) {
        width = 32760 + in.ConsumeIntegralInRange<int>(0, 4000);
        height = std::min(height, kStrip);
    } else if (kind == 15) {
        height = 32760 + in.ConsumeIntegralInRange<int>(0, 4000);
        width = std::min(width, kStrip);
    }
    CRawImage page;
    if (!page.Init(width, height, 1, 300)) return 0;

    // Boxes first, then a byte pattern tiled over a band of rows.
    const int boxes = in.ConsumeIntegralInRange<int>(0, 300);
    for (int i = 0; i < boxes && in.remaining_bytes() > 0; ++i) {
        const int x = in.ConsumeIntegralInRange<int>(0, width - 1), y = in.ConsumeIntegralInRange<int>(0, height - 1);
        const int w = in.ConsumeIntegralInRange<int>(1, 80), h = in.ConsumeIntegralInRange<int>(1, 80);
        for (int r = y; r < std::min(height, y + h); ++r)
            for (int c = x; c < std::min(width, x + w); ++c)
                page.m_lpRows[r][c >> 3] = static_cast<unsigned char>(page.m_lpRows[r][c >> 3] | (0x80 >> (c & 7)));
    }
    const int bandTop = in.ConsumeIntegralInRange<int>(0, height - 1);
    const int bandRows = in.ConsumeIntegralInRange<int>(0, 256);
    const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 512));
    const int rowBytes = (width + 7) / 8;
    if (!pattern.empty())
        for (int r = bandTop, k = 0; r < std::min(height, bandTop + bandRows); ++r)
            for (int b = 0; b < rowBytes; ++b, ++k) page.m_lpRows[r][b] |= pattern[static_cast<size_t>(k) % pattern.size()];

    const tagRECT rect = FuzzRect(in, width, height);
    const int dpi = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int>(90, 1010);
    libIPLayout::CAutoLayout lay;
    lay.SetLayoutAtttib(in.ConsumeBool(), in.ConsumeBool());
    const int result = lay.Analyze(page, rect, dpi);
    if (result != 0 && result != 1 && result != 4) __builtin_trap();
    for (const libIPLayout::TextLineInfo& l : lay.m_vecTextLines)
        if (l.m_vecBlocks.size() > 2000) __builtin_trap();

    CIPImageTool tool;
    std::vector<PROJINFO> rows(static_cast<size_t>(height) + 1), cols(static_cast<size_t>(width) + 1);
    for (int k = 0; k < 3 && in.remaining_bytes() > 0; ++k) {
        tagRECT r = FuzzRect(in, width, height);
        tool.HGetProjInfo(page, rows.data(), &r);
        r = FuzzRect(in, width, height);
        tool.VGetProjInfo(page.m_lpRows, width, height, cols.data(), &r);
        const int a = in.ConsumeIntegralInRange<int>(0, height), b = in.ConsumeIntegralInRange<int>(0, height);
        tool.GetAverageProjEx(std::min(a, b), std::max(a, b), rows.data());
        tool.GetAverageProj(std::min(a, b), std::max(a, b), rows.data());
    }
    return 0;
}
