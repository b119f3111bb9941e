#pragma once
// Dates: reads a recognised date by an input format ('Y', 'M', 'D' stand
// for year, month and day characters; anything else is copied), normalises
// year, month and day and writes them by an output format.
#include "stdstr/StdStr.h"
#include "template/records/RecogType.h"

namespace libPelvarodinex {

class CDateProcess {
public:
    CDateProcess() {}
    ~CDateProcess() {}

    // Upper-case English month abbreviations, JAN to DEC.
    static const CStdStr<wchar_t> Month[12];
    // Year, month and day buffers hold this many characters and a terminator.
    static const int kPartLength = 5;

    // 1 when a date was written to `result`.
    int ProcessDateInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                        const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& result, RECOGTYPE type);
    // The three buffers hold kPartLength + 1 characters each. 0 success;
    // 1 too few digits, too short a year or an empty month; 2 a bad month.
    int GetYMDInfo(const wchar_t* inFormat, const wchar_t* text, const wchar_t* outFormat, wchar_t* year,
                   wchar_t* month, wchar_t* day, RECOGTYPE type);
    // count: the number of 'Y', 'M' or 'D' letters of the output format.
    int FormatYear(int count, wchar_t* year, RECOGTYPE type);
    int FormatMonth(int count, wchar_t* month);
    int FormatDay(int count, wchar_t* day);
    // 0 to 11, or -1.
    int MatchMonth(const wchar_t* text);
};

}  // namespace libPelvarodinex
