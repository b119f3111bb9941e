#pragma once
// Latin-script names written "SURNAME, Given names".
#include "stdstr/StdStr.h"
#include "template/records/RecogType.h"

namespace libPelvarodinex {

class CNameEN {
public:
    CNameEN() {}
    ~CNameEN() {}

    // The surname upper-cased and each given name capitalised (type 45
    // keeps every case); a text without ", " goes to an empty `out` as it
    // is. Always 1.
    int ProcessNameInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                        const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type);
};

}  // namespace libPelvarodinex
