// Field pattern check and repair of the kernel bridge: fuzzed patterns
// (mostly from the pattern alphabet) against fuzzed candidate lists, two
// records in a row through one bridge object, with and without matching.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "locate/Recog.h"

namespace {

using namespace libPelvarodinex;

const wchar_t kPatternAlphabet[] = L"\\DCLST-1AB0O()[]{}|*+?,2-9";
const uint16_t kCodes[] = {'0', 'O', '1', '8', 'A', 'B', '-', 'Z', 0x4E00, 0x4E2D, 0, 0xFFFF, 255, 256};

CStdStringW Pattern(FuzzedDataProvider& in) {
    CStdStringW p;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < n; ++i) {
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
            p += static_cast<wchar_t>(in.ConsumeIntegral<uint16_t>());
        else
            p += kPatternAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof(kPatternAlphabet) / sizeof(wchar_t) - 2)];
    }
    // Repeat counts of at most two digits: the matcher expands counts up to
    // its 65,536-character cap and compiles again for every repair step, so
    // long counts only make each run slow.
    CStdStringW bounded;
    int digits = 0;
    for (wchar_t c : p) {
        digits = c >= L'0' && c <= L'9' ? digits + 1 : 0;
        if (digits <= 2) bounded += c;
    }
    return bounded;
}

uint16_t Code(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeIntegral<uint16_t>();
    return kCodes[in.ConsumeIntegralInRange<size_t>(0, sizeof(kCodes) / sizeof(kCodes[0]) - 1)];
}

void FillRecord(FuzzedDataProvider& in, CRecogInfo& info) {
    info.bMatchRegExp = in.ConsumeBool();
    info.charOrder = Pattern(in);
    info.locateInfo.nMinElementNum = in.ConsumeIntegralInRange<int>(-1, 6);
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 24);
    int x = in.ConsumeIntegralInRange<int>(-1000000, 1000000);
    for (size_t i = 0; i < n; ++i) {
        OCR_RESULT r = {};
        const int w = in.ConsumeIntegralInRange<int>(-5, 80);
        r.rc = tagRECT{x, 0, x + w, 30};
        x = in.ConsumeIntegralInRange<int>(-100, 100);
        const int candidates = in.ConsumeIntegralInRange<int>(1, 10);
        for (int c = 0; c < candidates; ++c) {
            r.wCode[c] = Code(in);
            r.wScore[c] = in.ConsumeIntegral<uint16_t>();
        }
        info.vecResult.push_back(r);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CRecog recog;
    for (int k = 0; k < 2; ++k) {
        CRecogInfo info;
        FillRecord(in, info);
        const size_t n = info.vecResult.size();
        const int rc = recog.ProcessRecogResult(info);
        if (rc != 0 && rc != 1) __builtin_trap();
        if (info.vecResult.size() != n) __builtin_trap();
        if (!info.vecResultBeforeRepair.empty() && info.vecResultBeforeRepair.size() != n) __builtin_trap();
    }
    return 0;
}
