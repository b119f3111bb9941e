// The three MRZ presence signals on fuzzed frames: sizes, the caller's
// region over the whole int range and the rotation from a header, the
// pixels from the rest, in a buffer of the size each contract gives.
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Process.h"

using namespace libPelvarodinex;

namespace {

int32_t Int32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CProcess* engine = new CProcess();
    if (size < 24) return 0;
    const int which = data[0] % 3;
    // Mostly small sizes; now and then a negative or zero one, or a height
    // of 600 or 901, the first that the zone check reduces by 2 and 3.
    const int width = data[1] < 250 ? 1 + data[1] * 4 : -static_cast<int>(data[1] & 3);
    const int height = data[2] < 250 ? 1 + data[2] * 2
                       : data[2] == 254 ? 600
                       : data[2] == 255 ? 901
                                        : -static_cast<int>(data[2] & 3);
    const int rotation = static_cast<int8_t>(data[3]) % 5;
    const bool wholeFrame = data[4] & 1;
    int left = Int32(data + 5), right = Int32(data + 9), top = Int32(data + 13), bottom = Int32(data + 17);
    if (wholeFrame) {
        left = top = 0;
        right = width;
        bottom = height;
    }
    const uint8_t* pixels = data + 21;
    const size_t count = size - 21;
    const size_t frameSize = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 1;
    std::vector<uint8_t> frame(which == 2 ? frameSize * 3 : frameSize);
    pxfuzz::Repeat(frame.data(), frame.size(), pixels, count);

    if (which == 0) {
        int l = 0, t = 0, r = 0, b = 0;
        const int found = engine->GetAcquireMRZSignal(frame.data(), width, height, l, t, r, b);
        if (found == 1 && (l < 0 || t < 0 || r > width - 1 || b > height - 1 || l > r || t > b)) __builtin_trap();
    } else if (which == 1) {
        const int answer = engine->GetAcquireMRZSignalEx(frame.data(), width, height, left, right, top, bottom, rotation);
        if (answer < 0 || answer > 3) __builtin_trap();
    } else {
        std::vector<unsigned char*> rows;
        for (int y = 0; y < (height > 0 ? height : 1); ++y)
            rows.push_back(frame.data() + static_cast<size_t>(y) * static_cast<size_t>(width > 0 ? width : 0) * 3);
        const int answer =
            engine->GetAcquireMRZSignalIOS(rows.data(), width, height, left, right, top, bottom, rotation);
        if (answer < 0 || answer > 3) __builtin_trap();
    }
    for (int c : engine->m_nMRZSignalCounters)
        if (c < 0 || c > 3) __builtin_trap();
    return 0;
}
