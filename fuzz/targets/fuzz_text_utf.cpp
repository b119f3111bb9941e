// The wide / UTF-16 / UTF-8 conversions, number parsing and printing and the
// wide-text searches on arbitrary bytes. Every output buffer is exactly as
// large as the capacity handed over, so a write past it is caught.
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "util/CharFind.h"
#include "util/Commanfunc.h"
#include "util/IPCommanfunc.h"

namespace {

typedef CCommanfuncIDCard F;

void Utf8Side(const std::string& bytes, int capacityPick) {
    // Decoding over the raw bytes, zeros included.
    const char* cursor = bytes.data();
    const char* end = bytes.data() + bytes.size();
    // The loop ends only because each decode moves the cursor on, also over malformed bytes; one
    // that stood still would hang here.
    while (cursor < end) {
        const int code = F::DecodeCharUTF8(cursor, end);
        // The upper limit is what the 21 payload bits of a four-byte sequence can hold, which is
        // more than the last Unicode code point, 0x10FFFF. The value -1 is accepted too.
        if (code < -1 || code > 0x1FFFFF) __builtin_trap();
    }
    const char* text = bytes.c_str();
    const int length = static_cast<int>(bytes.size());
    // Without a buffer the call returns the number of units to allocate. With one, its result is
    // checked against the input length instead, so the two results are not comparable.
    const int units = F::UTF8To16(nullptr, text, length);
    std::vector<uint16_t> out(static_cast<size_t>(units) + 1, 0xAAAA);
    const int consumed = F::UTF8To16(out.data(), text, length);
    if (consumed < 0 || consumed > length) __builtin_trap();

    // An overlong zero (C0 80) ends the text early.
    const int needed = F::UTF8CharToWChar(nullptr, text, 0);
    if (needed < 1 || needed > static_cast<int>(std::strlen(text)) + 1) __builtin_trap();
    const int capacity = capacityPick % (needed + 2);
    // Filled with a value other than zero, so that the terminator check below cannot pass on an
    // element that was never written.
    std::vector<wchar_t> wide(static_cast<size_t>(capacity), 0x55);
    const int rc = F::UTF8CharToWChar(capacity ? wide.data() : nullptr, text, capacity);
    // Here 0 means success, and a buffer that is too small returns the size needed, terminator
    // included.
    if (capacity >= needed ? rc != 0 : rc != needed) __builtin_trap();
    // The last element must be zero even with one place to spare: with 4 needed and a capacity of
    // 5, wide[4] is checked. Success implies a capacity of at least 1, so the index is valid.
    if (rc == 0 && wide[static_cast<size_t>(capacity) - 1] != 0) __builtin_trap();

    const std::wstring ws = F::s2ws(bytes.substr(0, std::strlen(text)));
    const std::string back = F::ws2s(ws);
    if (back.size() > 4 * ws.size()) __builtin_trap();
}

void WideSide(const std::vector<wchar_t>& wide, int capacityPick, int base, int value, int start) {
    const wchar_t* w = wide.data();
    const int needed = F::WCharToUTF8Char(nullptr, w, 0);
    const int capacity = capacityPick % (needed + 5);
    std::vector<char> narrow(static_cast<size_t>(capacity));
    const int written = F::WCharToUTF8Char(capacity ? narrow.data() : nullptr, w, capacity);
    if (capacity > 0 && (written < 0 || written > capacity)) __builtin_trap();
    // Unlike the wide direction, needed leaves out the terminator, so the full result and its zero
    // are only due when capacity is larger than needed. An equal capacity falls under the looser
    // check above.
    if (capacity > needed && (written != needed || narrow[static_cast<size_t>(needed)] != 0)) __builtin_trap();

    // The same through the 16-bit units of the text.
    std::vector<uint16_t> units;
    // Each character is cut to its low 16 bits, not split into a surrogate pair: 0x1F600 becomes
    // 0xF600. Surrogates standing alone can therefore occur.
    for (const wchar_t* p = w; *p; ++p) units.push_back(static_cast<uint16_t>(static_cast<uint32_t>(*p)));
    units.push_back(0);
    const int need16 = F::UTF16To8(nullptr, units.data(), 0);
    const uint16_t* cursor = units.data();
    // The end lies before the added zero, so the decoder has to cope with a high surrogate as the
    // last unit.
    const uint16_t* end = units.data() + units.size() - 1;
    while (cursor < end)
        if (F::DecodeCharUTF16(cursor, end) > 0x10FFFF) __builtin_trap();
    std::vector<char> narrow16(static_cast<size_t>(need16) + 1);
    if (F::UTF16To8(narrow16.data(), units.data(), need16 + 1) != need16) __builtin_trap();

    // The parsed numbers have no expected value to compare with; these calls only have to finish.
    // The base runs from -1 to 40 and so goes beyond the usual 2 to 36.
    F::Wtoi(w);
    F::Wtof(w);
    F::wcstol(w, nullptr, base);
    CIPCommanfunc::Wtoi(w);

    // Twelve places hold the longest 32-bit decimal, -2147483648, with its 11 characters and the
    // ending zero.
    char digits[12];
    wchar_t wdigits[12];
    if (F::my_itoa(value, digits, 10) != static_cast<int>(std::strlen(digits))) __builtin_trap();
    if (F::my_itows(value, wdigits, 10) != static_cast<int>(std::wcslen(wdigits))) __builtin_trap();
    CIPCommanfunc::my_itoa(value, digits);
    CIPCommanfunc::my_itoa(value, wdigits);

    const int length = static_cast<int>(wide.size()) - 1;
    if (length > 0) {
        // The unsigned remainder keeps a negative value in range, giving a split from 1 to length.
        // For length 10 and value 13 it is 4, so the pattern is the last four characters and does
        // occur in the text. The start may lie before the text or far past it.
        const int split = static_cast<int>(static_cast<unsigned>(value) % static_cast<unsigned>(length)) + 1;
        const int found = CCharFind::FindChars(w, length, w + length - split, split, start);
        if (found < -1 || found >= length) __builtin_trap();
        const int at = CCharFind::ReverseFindChar(w, w[static_cast<unsigned>(value) % static_cast<unsigned>(length)], start);
        // This search may also return length itself, one more than FindChars is allowed above.
        if (at < -1 || at > length) __builtin_trap();
    }

    // A path below a folder that does not exist: never opens anything.
    std::wstring path = L"/nonexistent-pxfuzz/";
    path.append(w);
    if (F::Lfopen(path.c_str(), L"rb")) __builtin_trap();
    if (F::Lfopen(L"/nonexistent-pxfuzz/x", w)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int capacityPick = in.ConsumeIntegralInRange<int>(0, 1 << 20);
    const int base = in.ConsumeIntegralInRange<int>(-1, 40);
    const int value = in.ConsumeIntegral<int>();
    const int start = in.ConsumeIntegralInRange<int>(-4, 4096);
    const std::string bytes = in.ConsumeRandomLengthString(4096);
    Utf8Side(bytes, capacityPick);
    const std::vector<wchar_t> wide = pxfuzz::WideText(in, 1024);
    WideSide(wide, capacityPick, base, value, start);
    return 0;
}
