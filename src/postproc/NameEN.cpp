/*
 * Normalises the letter case of a name written with a comma and a blank after the surname. The
 * surname is upper-cased whole and each later word gets a capital first letter and a lower-case
 * rest. Type 45 leaves the letters alone, but the words are still rejoined with single blanks.
 */
#include "postproc/NameEN.h"

namespace libPelvarodinex {

int CNameEN::ProcessNameInfo(const CStdStr<wchar_t>&, const CStdStr<wchar_t>& text, const CStdStr<wchar_t>&,
                             CStdStr<wchar_t>& out, RECOGTYPE type) {
    const bool keepCase = type == 45;
    const int p = text.Find(L", ");
    if (p >= 0) {
        CStdStr<wchar_t> surname = text.Left(p);
        if (!keepCase) surname.MakeUpper();
        out = surname + L", ";
        const CStdStr<wchar_t> rest = text.Mid(p + 2);
        bool firstWord = true;
        int start = 0;
        // For "an na" the words start at 0 and 3; the second finds no blank, so the length 5
        // stands in and start becomes 6, which ends the loop.
        while (start <= rest.GetLength()) {
            int blank = rest.Find(L' ', start);
            if (blank < 0) blank = rest.GetLength();
            CStdStr<wchar_t> word = rest.Mid(start, blank - start);
            // An empty word (two blanks, a blank at the end) adds nothing.
            if (!word.IsEmpty()) {
                CStdStr<wchar_t> head = word.Left(1);
                CStdStr<wchar_t> tail = word.Mid(1);
                if (!keepCase) {
                    head.MakeUpper();
                    tail.MakeLower();
                }
                if (!firstWord) out += L' ';
                out += head + tail;
                firstWord = false;
            }
            start = blank + 1;
        }
    }
    if (out.IsEmpty() && !text.IsEmpty()) out = text;
    return 1;
}

}  // namespace libPelvarodinex
