#pragma once
// Conversions between the library's wide text, UTF-16 code units and UTF-8,
// number parsing and printing, and opening files by a wide path.
//
// Wide text holds one UTF-16 code unit per element: text decoded from UTF-8
// keeps characters above U+FFFF as a surrogate pair, and encoding back keeps
// only the low 16 bits of each element. The codecs are deliberately lax
// (no overlong or surrogate checks): texts and file names already stored by
// the library must keep converting the way they always have.
#include <stdint.h>
#include <cstdio>
#include <string>

class CCommanfuncIDCard {
public:
    CCommanfuncIDCard() {}
    ~CCommanfuncIDCard() {}

    // One character from `cursor`, which is advanced; -1 for a broken
    // sequence (the byte that broke it is left for the next call).
    static int DecodeCharUTF8(const char*& cursor, const char* end);
    // Appends `code` as one or two units at out[index] (out may be null:
    // then only the index advances).
    static void EncodeCharUTF16(int code, uint16_t* out, int& index);
    // Null out: the number of units. Otherwise: the input bytes consumed,
    // up to and including a character that decodes to 0.
    static int UTF8To16(uint16_t* out, const char* in, int length);
    // 0 when the whole text (with its terminator) fit in `capacity` wide
    // characters; otherwise `out` is untouched and the capacity needed is
    // returned.
    static int UTF8CharToWChar(wchar_t* out, const char* in, int capacity);

    static int DecodeCharUTF16(const uint16_t*& cursor, const uint16_t* end);
    static void EncodeCharUTF8(int code, char* out, int& index);
    // Bytes written (or needed, with a null out), terminator not counted.
    // Stops before the first character that does not fit, without writing
    // a terminator then.
    static int UTF16To8(char* out, const uint16_t* in, int capacity);
    static int WCharToUTF8Char(char* out, const wchar_t* in, int capacity);

    static int Wtoi(const wchar_t* text);
    static double Wtof(const wchar_t* text);
    // `end` is accepted for the libc signature but never written.
    static long wcstol(const wchar_t* text, wchar_t** end, int base);

    // Always decimal; the radix is accepted for the libc-style signature.
    static int my_itoa(int value, char* out, int radix);
    static int my_itows(int value, wchar_t* out, int radix);

    static std::wstring s2ws(const std::string& text);
    static std::string ws2s(const std::wstring& text);

    // Null when the file cannot be opened, or when the UTF-8 form of the
    // path or the mode does not fit its 1024-byte buffer.
    static FILE* Lfopen(const wchar_t* path, const wchar_t* mode);
};
