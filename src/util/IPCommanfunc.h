#pragma once
#include "util/Commanfunc.h"

// The image-processing layer's own copy of the conversions. Its printers
// take no radix, and it has no Wtof or my_itows.
class CIPCommanfunc : private CCommanfuncIDCard {
public:
    CIPCommanfunc() {}
    ~CIPCommanfunc() {}

    using CCommanfuncIDCard::DecodeCharUTF8;
    using CCommanfuncIDCard::EncodeCharUTF16;
    using CCommanfuncIDCard::UTF8To16;
    using CCommanfuncIDCard::UTF8CharToWChar;
    using CCommanfuncIDCard::DecodeCharUTF16;
    using CCommanfuncIDCard::EncodeCharUTF8;
    using CCommanfuncIDCard::UTF16To8;
    using CCommanfuncIDCard::WCharToUTF8Char;
    using CCommanfuncIDCard::Wtoi;
    using CCommanfuncIDCard::wcstol;
    using CCommanfuncIDCard::s2ws;
    using CCommanfuncIDCard::ws2s;
    using CCommanfuncIDCard::Lfopen;

    static int my_itoa(int value, char* out);
    static int my_itoa(int value, wchar_t* out);
};
