// MRZ text analysis through the engine: texts of the three layout lengths
// (and others) with any document IDs and language, then both queries with a
// fuzzed index and capacity.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/Process.h"

using libPelvarodinex::MainProcess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static const int kLengths[] = {72, 88, 90, 0, 1, 71, 89};
    const int length = in.PickValueInArray(kLengths);
    const int mainID = in.PickValueInArray({0, 13, 14, 15, 22, 25, 26, 29, 2009, -1});
    const int subID = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(0, 300);
    MainProcess.m_nLanguage = in.ConsumeIntegralInRange<int>(-1, 2);
    std::wstring text;
    static const wchar_t kAlphabet[] = L"<<<<0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ MF\x738b";
    for (int i = 0; i < length; ++i) {
        const uint8_t b = in.ConsumeIntegral<uint8_t>();
        text += b < 240 ? kAlphabet[b % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)] : static_cast<wchar_t>(b);
    }
    const int answer = MainProcess.Analyse_MRZ(text.c_str(), mainID, subID);
    if (answer != 0 && answer != 1) __builtin_trap();
    while (in.remaining_bytes() > 0) {
        const int index = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-1, 12);
        const int capacity = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 64) : in.ConsumeIntegral<int>();
        // The buffer holds the capacity plus a terminator, as the contract asks.
        const size_t room = capacity >= 0 && capacity <= 64 ? static_cast<size_t>(capacity) + 1 : 0;
        std::vector<wchar_t> buffer(room + 1, L'#');
        int given = room ? capacity : -1;
        const int r1 = MainProcess.GetAnalyseMRZResult(index, buffer.data(), given);
        if (r1 == 0 && (given < 0 || static_cast<size_t>(given) >= room)) __builtin_trap();
        given = room ? capacity : -1;
        const int r2 = MainProcess.GetAnalyseMRZFieldName(index, buffer.data(), given);
        if (answer == 1 && (r1 != 3 || r2 != 3)) __builtin_trap();
        if (buffer[room] != L'#') __builtin_trap();
    }
    return 0;
}
