/*
 * Maps characters between Unicode and the GB codes by table lookup, and decodes four letters as
 * the hex digits of one code. The string converters look up one character at a time, collect the
 * result in a temporary array, report the size needed and copy only when the caller's buffer can
 * hold it.
 */
#include "util/GBCode.h"

#include <cstring>
#include <cwchar>
#include <vector>

int CGb2unicode::Unicode2GBcode(int ch) {
    // These two come before the pass-through test, which would otherwise return 64 unchanged.
    if (ch == 2) return 36;
    if (ch == 64) return 161;
    if (ch == 10 || ch == 13 || (ch >= 32 && ch <= 90) || (ch >= 97 && ch <= 126)) return ch;
    int low = 0;
    int high = GB2312_COUNT - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        // Halving the range relies on the table ascending by code point; an entry out of order
        // could become unreachable.
        const int key = Unicode_GB2312[middle][0];
        if (ch == key) return Unicode_GB2312[middle][1];
        if (ch > key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

int CGb2unicode::GBcode2Unicode(int code) {
    // The table is not ordered by this column, so it is scanned from the start and the first entry
    // with the code wins.
    for (int i = 0; i < GB2312_COUNT; ++i)
        if (Unicode_GB2312[i][1] == code) return Unicode_GB2312[i][0];
    return 0;
}

int CGb2unicode::gbk2unicode(int code) {
    for (int i = 0; i < GBK_COUNT; ++i)
        if (gbk_to_unicode[i][0] == code) return gbk_to_unicode[i][1];
    return 0;
}

int CGb2unicode::strUnicode2GB(const wchar_t* text, char* out, int& length) {
    if (!text) return 0;
    const size_t n = std::wcslen(text);
    std::vector<char> bytes(2 * n + 1, 0);
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        const int code = Unicode2GBcode(static_cast<int>(text[i]));
        if (code >= 1 && code <= 127) {
            bytes[used++] = static_cast<char>(code);
        } else if (code >= 255) {
            bytes[used++] = static_cast<char>((code >> 8) & 0xFF);
            bytes[used++] = static_cast<char>(code & 0xFF);
        } else {
            // No code, or one that would not survive as a single byte.
            bytes[used++] = '.';
            bytes[used++] = '.';
        }
    }
    const int needed = static_cast<int>(std::strlen(bytes.data())) + 1;
    // The capacity is saved before length is overwritten, so a refused call, or one with a null
    // out, still reports the size to allocate.
    const int capacity = length;
    length = needed;
    if (!out || capacity < needed) return 0;
    std::memcpy(out, bytes.data(), static_cast<size_t>(needed));
    return 1;
}

int CGb2unicode::strGB2Unicode(const char* text, wchar_t* out, int& length) {
    if (!text) return 0;
    const size_t n = std::strlen(text);
    std::vector<wchar_t> chars;
    chars.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int byte = static_cast<unsigned char>(text[i]);
        if (byte > 160) {
            // A lead byte just before the terminator gives a code with trail
            // 0, which no pair has.
            const int ch = GBcode2Unicode(byte * 256 + static_cast<unsigned char>(text[i + 1]));
            // One unknown pair gives up the whole text. The length of 0 tells this from a buffer
            // that is too small, where length is at least 1.
            if (ch == 0) {
                length = 0;
                return 0;
            }
            chars.push_back(static_cast<wchar_t>(ch));
            // Skips the trail byte, which the pair has used up.
            ++i;
        } else {
            chars.push_back(static_cast<wchar_t>(byte));
        }
    }
    const int needed = static_cast<int>(chars.size()) + 1;
    const int capacity = length;
    length = needed;
    if (!out || capacity < needed) return 0;
    for (size_t i = 0; i < chars.size(); ++i) out[i] = chars[i];
    out[chars.size()] = 0;
    return 1;
}

wchar_t HK_MAC_TWAIN_CODE_TO_GBK::getMap16(wchar_t letter) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (letter < L'A' || letter > L'P') return L' ';
    return static_cast<wchar_t>(kDigits[letter - L'A']);
}

int HK_MAC_TWAIN_CODE_TO_GBK::transToGbk(const wchar_t* code) {
    if (!code || std::wcslen(code) != 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const wchar_t digit = getMap16(code[i]);
        // No hex digit is a blank, so getMap16's blank can serve as the error mark.
        if (digit == L' ') return -1;
        // "LAKB" maps to the digits B, 0, A, 1 and gives 0xB0A1, or 45217.
        value = value * 16 + (digit <= L'9' ? digit - L'0' : digit - L'A' + 10);
    }
    return value;
}
