#pragma once

// Searches over wide-character arrays used by the field-result handling.
class CCharFind {
public:
    CCharFind() {}
    ~CCharFind() {}

    // First index at or after `start` where `needle` occurs, or -1. A
    // mismatch after a partial match resumes after the mismatching
    // position, not at the character after the partial match's start:
    // callers rely on this ("-1" is not found in "--1").
    static int FindChars(const wchar_t* text, int textLength, const wchar_t* needle,
                         int needleLength, int start);
    // Last index at or before `start` holding `ch`, or -1.
    static int ReverseFindChar(const wchar_t* text, wchar_t ch, int start);
};
