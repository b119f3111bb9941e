#pragma once
// Reader of one "RECT" element into a rectangle; no state of its own.
#include "markup/Markup.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CRectInfo {
public:
    static const CStdStringW mark_RECT;
    static const CStdStringW attrN_Left;
    static const CStdStringW attrN_Top;
    static const CStdStringW attrN_Right;
    static const CStdStringW attrN_Bottom;

    // The next "RECT" sibling into rect; false (rect untouched) when none.
    bool Read(CMarkup& xml, tagRECT& rect);
    int Save(CMarkup& xml, tagRECT& rect);
};

}  // namespace libPelvarodinex
