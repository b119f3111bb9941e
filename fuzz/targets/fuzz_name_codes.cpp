// Permit name codes and Latin-script names on fuzzed texts.
#include <stddef.h>
#include <stdint.h>

#include "CharLineFuzzInput.h"
#include "postproc/NameCH.h"
#include "postproc/NameEN.h"

using namespace libPelvarodinex;

// Builds a text of up to 40 characters and passes it to one of three name conversions, then checks
// the return code or output length. The type value matters only for the Latin-script branch.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeIntegralInRange<int>(0, 2);
    const int type = in.ConsumeBool() ? 45 : 11;
    CStdStr<wchar_t> text;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        // Half of the byte values give letters A to P, the next 96 digits, 16 a space or comma,
        // and the last 16 any 16-bit code.
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        if (pick < 0x80) text += static_cast<wchar_t>(L'A' + pick % 16);
        else if (pick < 0xE0) text += static_cast<wchar_t>(L'0' + pick % 10);
        else if (pick < 0xF0) text += pick & 1 ? L' ' : L',';
        else text += static_cast<wchar_t>(in.ConsumeIntegral<uint16_t>());
    }
    CStdStr<wchar_t> out = L"old";
    if (kind == 0) {
        const int r = CNameCH().ProcessNameInfo(L"CCCC", text, L"", out, 0);
        if (r != 0 && r != 1) __builtin_trap();
        // Four input characters make one output character, with 3 to spare: 10 characters allow 5.
        // An untouched "old" also fits.
        if (out.GetLength() > text.GetLength() / 4 + 3) __builtin_trap();
    } else if (kind == 1) {
        CNameCH().ProcessNameInfo(L"DDDD", text, L"", out, 0);
        if (out.GetLength() > text.GetLength() / 4 + 3) __builtin_trap();
    } else {
        out.Empty();
        if (CNameEN().ProcessNameInfo(L"", text, L"", out, type) != 1) __builtin_trap();
        if (out.GetLength() > text.GetLength()) __builtin_trap();
    }
    return 0;
}
