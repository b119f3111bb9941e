#pragma once
// Dates for the output formatter. For now the formatter's call leaves the
// result as it stands; the field checkers bring the real conversion.
#include "stdstr/StdStr.h"
#include "template/RecogType.h"

namespace libPelvarodinex {

class CDateProcess {
public:
    int ProcessDateInfo(const CStdStringW& inFormat, const CStdStringW& text, const CStdStringW& outFormat,
            CStdStringW& out, RECOGTYPE type);
};

}  // namespace libPelvarodinex
