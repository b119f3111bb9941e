// The invoice corner finder: the whole export on small pages drawn from a
// few fuzzed rules and rows of text blobs; its frame search over fuzzed
// line lists, text lines, text rectangle, working size, kind and
// direction; and the export's refusals over fuzzed sizes, bit counts and
// kinds.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <cstring>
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

// A usable page whose working image stays small: long and thin (a long
// side of 1,820 to 2,200 is not resized, a short side of 400 to 440), or
// now and then a page of just over 400 x 400, enlarged about five times.
// A few rules and text rows bound the work of layout and line detection.
void FuzzPage(FuzzedDataProvider& in) {
    const bool enlarged = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    const bool portrait = in.ConsumeBool();
    int width = enlarged ? in.ConsumeIntegralInRange<int>(400, 420) : in.ConsumeIntegralInRange<int>(1820, 2200);
    int height = in.ConsumeIntegralInRange<int>(400, enlarged ? 420 : 440);
    if (portrait) std::swap(width, height);
    const int bitCounts[] = {1, 8, 24};
    const int bits = bitCounts[in.ConsumeIntegralInRange<int>(0, 2)];
    const int kinds[] = {1, 4, 1, 4, 0, 2, 3, 5};
    const int kind = kinds[in.ConsumeIntegralInRange<int>(0, 7)];
    const uint8_t paper = in.ConsumeIntegralInRange<uint8_t>(120, 255);
    const uint8_t ink = in.ConsumeIntegralInRange<uint8_t>(0, 110);
    std::vector<uint8_t> gray(static_cast<size_t>(width) * height, paper);
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t v) {
        x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(width, x1), y1 = std::min(height, y1);
        for (int y = y0; y < y1 && x0 < x1; ++y)
            std::memset(&gray[static_cast<size_t>(y) * width + x0], v, static_cast<size_t>(x1 - x0));
    };
    const int rules = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < rules; ++i) {
        const bool across = in.ConsumeBool();
        const int at = in.ConsumeIntegralInRange<int>(0, across ? height : width);
        const int from = in.ConsumeIntegralInRange<int>(0, across ? width : height);
        const int to = in.ConsumeIntegralInRange<int>(0, across ? width : height);
        const int thick = in.ConsumeIntegralInRange<int>(1, 4);
        if (across) fill(std::min(from, to), at, std::max(from, to), at + thick, ink);
        else fill(at, std::min(from, to), at + thick, std::max(from, to), ink);
    }
    const int rows = in.ConsumeIntegralInRange<int>(0, 10);
    for (int i = 0; i < rows; ++i) {
        int x = in.ConsumeIntegralInRange<int>(0, width), y = in.ConsumeIntegralInRange<int>(0, height);
        const int n = in.ConsumeIntegralInRange<int>(0, 10);
        const int w = in.ConsumeIntegralInRange<int>(2, 40), h = in.ConsumeIntegralInRange<int>(2, 40);
        const int gap = in.ConsumeIntegralInRange<int>(1, 30);
        const bool upright = in.ConsumeBool();  // rows across the page or down it
        for (int k = 0; k < n; ++k) {
            fill(x, y, x + w, y + h, ink);
            (upright ? x : y) += (upright ? w : h) + gap;
        }
    }
    // A few stray pixels, never a page of noise.
    for (int i = 0; i < 64 && in.remaining_bytes() >= 5; ++i) {
        const int x = in.ConsumeIntegralInRange<int>(0, width - 1), y = in.ConsumeIntegralInRange<int>(0, height - 1);
        gray[static_cast<size_t>(y) * width + x] = in.ConsumeIntegral<uint8_t>();
    }
    const size_t line = static_cast<size_t>((width * bits + 31) / 32 * 4);
    std::vector<uint8_t> buffer(line * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* g = &gray[static_cast<size_t>(y) * width];
        uint8_t* row = &buffer[line * static_cast<size_t>(y)];
        if (bits == 8) {
            std::memcpy(row, g, static_cast<size_t>(width));
        } else if (bits == 1) {
            for (int x = 0; x < width; ++x)
                if (g[x] < 128) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        } else {
            for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = g[x];
        }
    }
    int v[8] = {};
    const int r = IPVATCloud(buffer.data(), width, height, bits, kind, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    if (r > 0 && r != kind) __builtin_trap();
    if (r < -5) __builtin_trap();
    if (r < 0)
        for (int c : v)
            if (c != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange<int>(0, 7);
    if (mode >= 6) {
        FuzzPage(in);
        return 0;
    }
    if (mode == 0) {
        const int width = in.ConsumeIntegralInRange<int>(390, 520), height = in.ConsumeIntegralInRange<int>(390, 520);
        const int bitCounts[] = {1, 8, 24, 16};
        const int bits = bitCounts[in.ConsumeIntegralInRange<int>(0, 3)];
        const int kind = in.ConsumeIntegralInRange<int>(0, 5);
        // Usable pages are drawn above.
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
