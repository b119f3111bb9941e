/*
 * Scans wide text forward for a sequence or backward for one character; both answer -1 for null
 * text or no match.
 */
#include "util/CharFind.h"

#include <cwchar>

int CCharFind::FindChars(const wchar_t* text, int textLength, const wchar_t* needle,
                         int needleLength, int start) {
    if (!text || !needle || needleLength <= 0) return -1;
    // Negative positions never match, so the scan may begin at 0.
    int p = start < 0 ? 0 : start;
    int candidate = -1;
    int matched = 0;
    for (; p < textLength; ++p) {
        if (text[p] == needle[matched]) {
            if (candidate < 0) candidate = p;
            if (++matched == needleLength) return candidate;
        } else if (candidate >= 0) {
            candidate = -1;
            matched = 0;
        }
    }
    return -1;
}

int CCharFind::ReverseFindChar(const wchar_t* text, wchar_t ch, int start) {
    if (!text) return -1;
    // Never look past the terminator.
    const size_t length = std::wcslen(text);
    // A start equal to the length is kept, so looking for 0 finds the terminator. A negative start
    // never enters the loop and gives -1.
    if (start >= 0 && static_cast<size_t>(start) > length) start = static_cast<int>(length);
    for (int p = start; p >= 0; --p)
        if (text[p] == ch) return p;
    return -1;
}
