#pragma once
// Recognised-character lines and texts spelled from fuzz bytes, mostly from
// the alphabet of machine-readable zones and numbers so that the checks get
// past their first test, with any 16-bit code now and then.
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "util/Types.h"

namespace pxfuzz {

inline uint16_t FuzzCode(FuzzedDataProvider& in) {
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<<<<()-. ,OI17";
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    if (pick < 0xF0) return static_cast<uint16_t>(kAlphabet[pick % (sizeof(kAlphabet) - 1)]);
    return in.ConsumeIntegral<uint16_t>();
}

// One character: a box near the previous one (or anywhere), up to ten
// candidates, distances.
inline OCR_RESULT FuzzChar(FuzzedDataProvider& in, int32_t& x) {
    OCR_RESULT r{};
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    if (shape < 0xF8) {
        const int32_t w = 4 + (shape & 15);
        const int32_t gap = in.ConsumeIntegralInRange<int32_t>(-3, 40);
        const int32_t top = in.ConsumeIntegralInRange<int32_t>(0, 60);
        r.rc = {x + gap, top, x + gap + w, top + 20 + (shape >> 4)};
        x = r.rc.right;
    } else {
        r.rc = {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                in.ConsumeIntegral<int32_t>()};
    }
    const int candidates = in.ConsumeIntegralInRange<int>(1, 10);
    for (int k = 0; k < candidates; ++k) {
        r.wCode[k] = FuzzCode(in);
        r.wScore[k] = in.ConsumeIntegral<uint16_t>();
    }
    return r;
}

inline std::vector<OCR_RESULT> FuzzLine(FuzzedDataProvider& in, size_t most) {
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    std::vector<OCR_RESULT> line;
    int32_t x = 0;
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) line.push_back(FuzzChar(in, x));
    return line;
}

inline std::wstring FuzzWide(FuzzedDataProvider& in, size_t most) {
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    std::wstring s;
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) s += static_cast<wchar_t>(FuzzCode(in));
    return s;
}

inline std::string FuzzNarrow(FuzzedDataProvider& in, size_t most) {
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    std::string s;
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const uint16_t c = FuzzCode(in);
        s += static_cast<char>(c & 0xFF);
    }
    return s;
}

}  // namespace pxfuzz
