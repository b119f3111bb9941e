#pragma once
// Conversions between Unicode and the Chinese GB2312 / GBK codes, and the
// decoder of the four-letter character codes of Hong Kong, Macau and Taiwan
// travel permits.
#include <stdint.h>

class CGb2unicode {
public:
    CGb2unicode() {}
    ~CGb2unicode() {}

    static const int GB2312_COUNT = 7445;
    static const int GBK_COUNT = 21791;
    // (code point, GB2312 code as lead x 256 + trail), ascending by code point.
    static const uint16_t Unicode_GB2312[GB2312_COUNT][2];
    // (GBK code, code point), ascending by GBK code.
    static const uint16_t gbk_to_unicode[GBK_COUNT][2];

    // GB2312 code of a character, or 0. Line breaks and most printable ASCII
    // pass through; '[' to '`' do not.
    static int Unicode2GBcode(int ch);
    static int GBcode2Unicode(int code);
    static int gbk2unicode(int code);

    // `length`: in, the capacity of `out`; out, the bytes (characters)
    // needed including the terminator. 1 when copied, else 0.
    static int strUnicode2GB(const wchar_t* text, char* out, int& length);
    static int strGB2Unicode(const char* text, wchar_t* out, int& length);
};

class HK_MAC_TWAIN_CODE_TO_GBK {
public:
    HK_MAC_TWAIN_CODE_TO_GBK() {}
    ~HK_MAC_TWAIN_CODE_TO_GBK() {}

    // 'A'..'P' give the hex digits '0'..'F'; anything else a blank.
    static wchar_t getMap16(wchar_t letter);
    // The GBK code spelled by four letters, or -1.
    static int transToGbk(const wchar_t* code);
};
