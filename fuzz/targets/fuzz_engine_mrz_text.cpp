// The engine's MRZ text checks: CheckMRZ on any text, MrzVerify with a
// fuzzed kind and a stated length independent of the text, and the two
// second-line checks on recognised lines.
#include <stddef.h>
#include <stdint.h>

#include <cwchar>
#include <string>
#include <vector>

#include "CharLineFuzzInput.h"
#include "engine/Process.h"

using namespace libPelvarodinex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CProcess* engine = new CProcess();
    FuzzedDataProvider in(data, size);
    static const int kMains[] = {9, 10, 11, 12, 13, 15, 17, 22, 23, 26, 29, 36, 2006, 2009, 2028, 0};
    int mainID = kMains[in.ConsumeIntegralInRange<size_t>(0, 15)];
    if (mainID == 0) mainID = in.ConsumeIntegral<int>();
    const int subID = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-3, 3) : in.ConsumeIntegral<int>();
    static const int kLengths[] = {30, 72, 88, 90};
    const int length =
        in.ConsumeBool() ? kLengths[in.ConsumeIntegralInRange<size_t>(0, 3)] : in.ConsumeIntegral<int>();
    const std::wstring text = pxfuzz::FuzzWide(in, 100);
    const std::vector<OCR_RESULT> line = pxfuzz::FuzzLine(in, 50);

    const int check = engine->CheckMRZ(text.c_str());
    // The text ends at its first zero.
    if (check < -1 || check > 5 || (std::wcslen(text.c_str()) != 44 && check != -1)) __builtin_trap();

    int bits = 0;
    int pairs[11];
    pairs[10] = 0x5A5A;
    const int verify = engine->MrzVerify(mainID, subID, text.c_str(), length, bits, pairs, 0);
    if (verify < -2 || verify > 1 || pairs[10] != 0x5A5A) __builtin_trap();
    if (verify < 0 && bits != 1) __builtin_trap();

    const std::vector<OCR_RESULT> copy = line;
    const int second = engine->CheckMRZ2(line);
    const int visa = engine->CheckMRZ2Visa(line);
    if (second < 0 || second > 7 || visa < 0 || visa > 7) __builtin_trap();
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i].wCode[0] != copy[i].wCode[0]) __builtin_trap();
    return 0;
}
