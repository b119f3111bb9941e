/*
 * Converts between wide text and UTF-8 by way of 16-bit units. Decoders take one character from a
 * cursor and encoders append one at an index; the whole-text loops pair one with the other and put
 * '?' for a broken sequence. The wide-text functions copy into or out of a temporary unit array
 * around those loops. Number parsing and file opening turn their wide text into UTF-8 first and
 * then call libc, while printing produces its digits directly.
 */
#include "util/Commanfunc.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

const int kReplacement = '?';
const int kPathBufferSize = 1024;

}  // namespace

// The first byte is read before any test against end, so the cursor must stand on a readable byte.
// The bytes E4 BD A0 give 4, then 0x13D, then 0x4F60.
int CCommanfuncIDCard::DecodeCharUTF8(const char*& cursor, const char* end) {
    const unsigned char lead = static_cast<unsigned char>(*cursor++);
    if ((lead & 0x80) == 0) return lead;

    // Only bits 7, 5, 4 and 3 of the lead byte decide the length.
    int count;
    int value;
    if ((lead & 0x20) == 0) {
        count = 1;
        value = lead & 0x1F;
    } else if ((lead & 0x10) == 0) {
        count = 2;
        value = lead & 0x0F;
    } else if ((lead & 0x08) == 0) {
        count = 3;
        value = lead & 0x07;
    } else {
        // The lead byte is already consumed here, so a caller looping over broken text still
        // advances.
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // The terminator has bit 7 clear, so it also ends a cut-off sequence; that makes a null
        // end workable on terminated text.
        if ((end && cursor >= end) || (static_cast<unsigned char>(*cursor) & 0x80) == 0) return -1;
        value = (value << 6) | (static_cast<unsigned char>(*cursor) & 0x3F);
        ++cursor;
    }
    return value;
}

void CCommanfuncIDCard::EncodeCharUTF16(int code, uint16_t* out, int& index) {
    if (code >= 0 && code < 0x10000) {
        if (out) out[index] = static_cast<uint16_t>(code);
        ++index;
        return;
    }
    // Unsigned arithmetic gives negative values their two's-complement bits.
    const uint32_t w = static_cast<uint32_t>(code) - 0x10000u;
    // For 0x1F600, w is 0xF600: the upper ten bits 0x3D give 0xD83D and the lower ten 0x200 give
    // 0xDE00.
    if (out) {
        out[index] = static_cast<uint16_t>(0xD800u | ((w >> 10) & 0x3FFu));
        out[index + 1] = static_cast<uint16_t>(0xDC00u | (w & 0x3FFu));
    }
    index += 2;
}

int CCommanfuncIDCard::UTF8To16(uint16_t* out, const char* in, int length) {
    if (!in || length <= 0) return 0;
    const char* cursor = in;
    const char* const end = in + length;
    int index = 0;
    while (cursor < end) {
        int code = DecodeCharUTF8(cursor, end);
        if (code == 0) {
            // The zero is stored but not counted in index. The cursor has already passed it, so
            // the byte count returned includes it. Without a zero in the input, no terminator is
            // written.
            if (out) out[index] = 0;
            break;
        }
        if (code == -1) code = kReplacement;
        EncodeCharUTF16(code, out, index);
    }
    return out ? static_cast<int>(cursor - in) : index;
}

int CCommanfuncIDCard::UTF8CharToWChar(wchar_t* out, const char* in, int capacity) {
    if (!in) in = "";
    const int n = static_cast<int>(std::strlen(in)) + 1;
    // Every unit takes at least one input byte, so n units always suffice.
    std::vector<uint16_t> units(static_cast<size_t>(n), 0);
    // This is a count of bytes, not of units, so it may exceed the elements really used: one
    // three-byte character and its terminator ask for 4 and fill 2, the other two being zeros.
    const int needed = UTF8To16(units.data(), in, n);
    if (!out || capacity < needed) return needed;
    // Clears the whole capacity, not just the part copied below, so the caller's array must really
    // be that long.
    std::memset(out, 0, static_cast<size_t>(capacity) * sizeof(wchar_t));
    for (int i = 0; i < needed; ++i) out[i] = static_cast<wchar_t>(units[static_cast<size_t>(i)]);
    return 0;
}

int CCommanfuncIDCard::DecodeCharUTF16(const uint16_t*& cursor, const uint16_t* end) {
    const uint16_t u = *cursor++;
    if (u < 0xD800 || u > 0xDFFF) return u;
    // Either half of a pair joins with whatever unit follows it.
    if ((end && cursor >= end) || *cursor == 0) return -1;
    const uint16_t t = *cursor++;
    // Undoes EncodeCharUTF16: 0xD83D and 0xDE00 give 0xF400 | 0x200 = 0xF600, plus 0x10000 is
    // 0x1F600.
    return 0x10000 + (((u & 0x3FF) << 10) | (t & 0x3FF));
}

void CCommanfuncIDCard::EncodeCharUTF8(int code, char* out, int& index) {
    // As unsigned, a negative code lands in the four-byte branch; UTF16To8 therefore swaps -1 for
    // '?' before it calls here.
    const uint32_t v = static_cast<uint32_t>(code);
    unsigned char bytes[4];
    int k;
    if (v < 0x80) {
        bytes[0] = static_cast<unsigned char>(v);
        k = 1;
    } else if (v < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | ((v >> 6) & 0x1F));
        bytes[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        k = 2;
    } else if (v < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | ((v >> 12) & 0x0F));
        bytes[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        k = 3;
    } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | ((v >> 18) & 0x07));
        bytes[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        k = 4;
    }
    // The bytes are built locally and copied in one go, so a null out measures a character without
    // writing it.
    if (out) std::memcpy(out + index, bytes, static_cast<size_t>(k));
    index += k;
}

int CCommanfuncIDCard::UTF16To8(char* out, const uint16_t* in, int capacity) {
    static const uint16_t kEmpty[1] = {0};
    if (!in) in = kEmpty;
    int index = 0;
    const uint16_t* cursor = in;
    while (*cursor != 0) {
        int code = DecodeCharUTF16(cursor, nullptr);
        if (code == -1) code = kReplacement;
        // No character takes more than four bytes, so its exact size matters only when fewer than
        // four are left. With capacity 5 and index 2, a three-byte character still fits and a
        // four-byte one returns 2.
        if (out && index + 3 >= capacity) {
            int k = 0;
            EncodeCharUTF8(code, nullptr, k);
            if (index + k > capacity) return index;
        }
        EncodeCharUTF8(code, out, index);
    }
    // A text that fills the buffer exactly gets no terminator; a result equal to the capacity
    // tells the caller so.
    if (out && index < capacity) out[index] = 0;
    return index;
}

int CCommanfuncIDCard::WCharToUTF8Char(char* out, const wchar_t* in, int capacity) {
    if (!in) in = L"";
    const size_t n = std::wcslen(in);
    // The extra zero element is the terminator that UTF16To8 stops at. An element whose low 16
    // bits are zero ends the text there as well.
    std::vector<uint16_t> units(n + 1, 0);
    for (size_t i = 0; i < n; ++i) units[i] = static_cast<uint16_t>(static_cast<uint32_t>(in[i]) & 0xFFFFu);
    return UTF16To8(out, units.data(), capacity);
}

namespace {

// UTF-8 form of a wide text for libc's parsers; 4 bytes per element always
// suffice (at most 3 per element, 4 per surrogate pair).
std::vector<char> ToNarrowForParsing(const wchar_t* text) {
    // Null becomes an empty text, which the libc parsers below read as 0.
    if (!text) text = L"";
    const size_t size = 4 * std::wcslen(text) + 1;
    std::vector<char> buffer(size, 0);
    CCommanfuncIDCard::WCharToUTF8Char(buffer.data(), text, static_cast<int>(size));
    return buffer;
}

}  // namespace

int CCommanfuncIDCard::Wtoi(const wchar_t* text) {
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call.
    return std::atoi(ToNarrowForParsing(text).data());
}

double CCommanfuncIDCard::Wtof(const wchar_t* text) {
    return std::strtod(ToNarrowForParsing(text).data(), nullptr);
}

long CCommanfuncIDCard::wcstol(const wchar_t* text, wchar_t** /*end*/, int base) {
    return std::strtol(ToNarrowForParsing(text).data(), nullptr, base);
}

int CCommanfuncIDCard::my_itoa(int value, char* out, int /*radix*/) {
    char digits[16];
    int n = 0;
    // The magnitude as unsigned, so INT_MIN prints in full.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Runs at least once so that 0 prints as "0". The digits come out lowest first and the loop
    // further down reverses them: -120 collects 0, 2, 1 and prints "-120", length 4.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0) {
        if (out) out[length] = '-';
        ++length;
    }
    while (n > 0) {
        --n;
        if (out) out[length] = digits[n];
        ++length;
    }
    // The longest result, "-2147483648", needs 12 elements with its terminator; nothing here
    // checks the size of out.
    if (out) out[length] = 0;
    return length;
}

int CCommanfuncIDCard::my_itows(int value, wchar_t* out, int radix) {
    std::vector<char> narrow(128, 0);
    const int length = my_itoa(value, narrow.data(), radix);
    if (out) {
        for (int i = 0; i < length; ++i) out[i] = static_cast<wchar_t>(narrow[static_cast<size_t>(i)]);
        out[length] = 0;
    }
    return length;
}

std::wstring CCommanfuncIDCard::s2ws(const std::string& text) {
    const int n = static_cast<int>(text.size()) + 1;
    std::vector<wchar_t> wide(static_cast<size_t>(n), 0);
    // One element per byte plus one always satisfies the capacity test, so this call never
    // refuses. Text after an embedded zero is dropped.
    UTF8CharToWChar(wide.data(), text.c_str(), n);
    return std::wstring(wide.data());
}

std::string CCommanfuncIDCard::ws2s(const std::wstring& text) {
    const size_t size = 4 * text.size() + 1;
    std::vector<char> narrow(size, 0);
    WCharToUTF8Char(narrow.data(), text.c_str(), static_cast<int>(size));
    return std::string(narrow.data());
}

FILE* CCommanfuncIDCard::Lfopen(const wchar_t* path, const wchar_t* mode) {
    if (!path || !mode) return nullptr;
    // A text that does not fit would leave its buffer unterminated.
    if (WCharToUTF8Char(nullptr, path, 0) >= kPathBufferSize ||
        WCharToUTF8Char(nullptr, mode, 0) >= kPathBufferSize)
        return nullptr;
    // Both lengths are below the buffer size by now, so at most 1023 bytes are written and the
    // terminator fits.
    std::vector<char> narrowPath(kPathBufferSize, 0);
    std::vector<char> narrowMode(kPathBufferSize, 0);
    WCharToUTF8Char(narrowPath.data(), path, kPathBufferSize);
    WCharToUTF8Char(narrowMode.data(), mode, kPathBufferSize);
    return std::fopen(narrowPath.data(), narrowMode.data());
}
