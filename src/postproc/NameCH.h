#pragma once
// Chinese personal names. Here: the four-character name codes of permits,
// letter codes ("CCCC": GBK in hexadecimal with 'A' = 0 ... 'P' = 15) and
// digit codes (GB2312 row and cell).
#include "stdstr/StdStr.h"
#include "template/records/RecogType.h"

namespace libPelvarodinex {

class CNameCH {
public:
    CNameCH() {}
    ~CNameCH() {}

    // Letter codes when inFormat is "CCCC", else digit codes. 1 decoded, 0 refused.
    int ProcessNameInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                        const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type);
    int ProcessNameInfoCCCC(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out,
                            RECOGTYPE type);
    int ProcessNameInfoDDDD(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out,
                            RECOGTYPE type);
    // Both append the character of a four-character group to the
    // zero-terminated `dst`, which must have room for one more character.
    int CharsToGbk(const wchar_t* group, wchar_t* dst);
    int Gb2312ToGbk(const wchar_t* group, wchar_t* dst);
    // Value of a lower-case hexadecimal text (wraps past 32 bits).
    int str16ToNum10(char* text);
    int Power16(int n);
};

}  // namespace libPelvarodinex
