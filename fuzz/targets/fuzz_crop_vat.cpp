// The invoice corner finder: its frame search over fuzzed line lists, text
// lines, text rectangle, working size, kind and direction; and, for one
// input in eight, the export's refusals over fuzzed sizes, bit counts and
// kinds.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "crop/IP.h"
#include "crop/invoice/CloudVAT.h"

namespace {

// The detector's lines lie on a working page of at most about 2,200 pixels
// a side; the shared distances are 32-bit like the rest of the finder.
int Coord(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int>(-3000, 5000); }

LIINE_INFO Line(FuzzedDataProvider& in, bool horizontal) {
    LIINE_INFO l{};
    if (in.ConsumeBool()) {
        l.x1 = Coord(in), l.y1 = Coord(in), l.x2 = Coord(in), l.y2 = Coord(in);
    } else {
        // Near an axis and inside a 2000-pixel page, as the detector gives.
        l.x1 = in.ConsumeIntegralInRange<int>(0, 2000), l.y1 = in.ConsumeIntegralInRange<int>(0, 2000);
        l.x2 = l.x1 + in.ConsumeIntegralInRange<int>(horizontal ? -1900 : -20, horizontal ? 1900 : 20);
        l.y2 = l.y1 + in.ConsumeIntegralInRange<int>(horizontal ? -20 : -1900, horizontal ? 20 : 1900);
    }
    return l;
}

tagRECT Rect(FuzzedDataProvider& in) {
    const int l = in.ConsumeIntegralInRange<int>(-100, 2000), t = in.ConsumeIntegralInRange<int>(-100, 2000);
    return tagRECT{l, t, l + in.ConsumeIntegralInRange<int>(-10, 2000), t + in.ConsumeIntegralInRange<int>(-10, 2000)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        const int width = in.ConsumeIntegralInRange<int>(390, 520), height = in.ConsumeIntegralInRange<int>(390, 520);
        const int bitCounts[] = {1, 8, 24, 16};
        const int bits = bitCounts[in.ConsumeIntegralInRange<int>(0, 3)];
        const int kind = in.ConsumeIntegralInRange<int>(0, 5);
        // A usable page runs the whole finder on a 2,000-pixel working
        // image, longer than a fuzzing unit may take under the sanitizers:
        // the export is fuzzed on its refusals, the finder's steps below.
        if (width >= 400 && height >= 400 && bits != 16) return 0;
        const size_t line = static_cast<size_t>((width * (bits == 16 ? 8 : bits) + 31) / 32 * 4);
        std::vector<uint8_t> buffer(line * static_cast<size_t>(height), 255);
        const std::vector<uint8_t> pixels = in.ConsumeRemainingBytes<uint8_t>();
        // The bytes once, the rest white: a page of repeated noise makes the
        // layout analysis of the 2,000-pixel working image take seconds.
        for (size_t i = 0; i < buffer.size() && i < pixels.size(); ++i) buffer[i] = pixels[i];
        int v[8];
        const int r = IPVATCloud(in.remaining_bytes() == 0 && pixels.size() == 1 ? nullptr : buffer.data(), width,
                                 height, bits, kind, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        if (r > 0 && r != kind) __builtin_trap();
        return 0;
    }
    CloudVAT vat;
    vat.m_nWorkWidth = in.ConsumeIntegralInRange<int>(1, 2600);
    vat.m_nWorkHeight = in.ConsumeIntegralInRange<int>(1, 2600);
    vat.m_nKind = in.ConsumeIntegralInRange<int>(0, 5);
    vat.m_nDirect = in.ConsumeIntegralInRange<int>(0, 3);
    vat.m_bHorizontal = in.ConsumeBool();
    std::vector<libIPLayout::TextLineInfo> lines(in.ConsumeIntegralInRange<size_t>(0, 12));
    for (libIPLayout::TextLineInfo& l : lines) {
        l.m_rcLine = Rect(in);
        l.m_vecBlocks.resize(in.ConsumeIntegralInRange<size_t>(0, 8));
    }
    std::vector<LIINE_INFO> H(in.ConsumeIntegralInRange<size_t>(0, 40)), V(in.ConsumeIntegralInRange<size_t>(0, 40));
    for (LIINE_INFO& l : H) l = Line(in, true);
    for (LIINE_INFO& l : V) l = Line(in, false);
    int out[8];
    const int found = vat.SelectProcess(lines, H, V, Rect(in), out);
    if (found != 0 && found != 1) __builtin_trap();
    if (!found)
        for (int v : out)
            if (v != 0) __builtin_trap();
    return 0;
}
