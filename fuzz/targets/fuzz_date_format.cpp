// Dates read and written by fuzzed formats, texts and field types.
#include <stddef.h>
#include <stdint.h>

#include "CharLineFuzzInput.h"
#include "postproc/DateProcess.h"

using namespace libPelvarodinex;

namespace {

// Builds an input format, an output format and a date text from the fuzzed bytes and converts the
// text with ProcessDateInfo under one of ten field types. It traps when the return value is
// neither 0 nor 1, or when the result is over 15 characters longer than the output format. The
// same text then goes through MatchMonth.
std::wstring FormatText(FuzzedDataProvider& in) {
    static const wchar_t kLetters[] = L"YYYMMMDDD-./ 年月日";
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 16);
    std::wstring s;
    // The - 1 leaves out the terminating null, so a byte picks among 16 characters, 9 of them Y, M
    // or D.
    for (size_t i = 0; i < n; ++i) s += kLetters[in.ConsumeIntegral<uint8_t>() % (sizeof(kLetters) / sizeof(wchar_t) - 1)];
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static const int kTypes[] = {3, 4, 5, 21, 22, 38, 40, 41, 20, 0};
    const int type = kTypes[in.ConsumeIntegral<uint8_t>() % 10];
    const CStdStr<wchar_t> inFormat = FormatText(in);
    const CStdStr<wchar_t> outFormat = FormatText(in);
    CStdStr<wchar_t> text = pxfuzz::FuzzWide(in, 30);
    if (in.ConsumeBool()) text += L"年5月";
    CStdStr<wchar_t> result = L"old";
    const int r = CDateProcess().ProcessDateInfo(inFormat, text, outFormat, result, type);
    if (r != 0 && r != 1) __builtin_trap();
    // Each part holds at most five characters.
    if (result.GetLength() > outFormat.GetLength() + 15 && text != L"长期") __builtin_trap();
    CDateProcess().MatchMonth(text.c_str());
    return 0;
}
