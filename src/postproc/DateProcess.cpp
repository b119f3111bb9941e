/*
 * Turns a recognised date text into year, month and day and writes them in another layout.
 * ReadDate does the shared work: it reduces the text to digits, splits them at fixed places or
 * walks the text with a Reader, then normalises year, month and day in that order. ProcessDateInfo
 * sets the three parts into the output format, while GetYMDInfo hands them back in the caller's
 * buffers. The public Format methods run the same normalising helpers on a caller's buffer, and no
 * state is kept between calls.
 */
#include "postproc/DateProcess.h"

#include <cwchar>
#include <vector>

#include "util/Match.h"

namespace libPelvarodinex {

const CStdStr<wchar_t> CDateProcess::Month[12] = {L"JAN", L"FEB", L"MAR", L"APR", L"MAY", L"JUN",
                                                  L"JUL", L"AUG", L"SEP", L"OCT", L"NOV", L"DEC"};

namespace {

const int kMaxDigits = 20;
const int kPart = CDateProcess::kPartLength;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool IsAlnum(wchar_t c) { return IsDigit(c) || IsLetter(c); }

// Year, month or day while it is read: at most kPart characters. Dates are
// formatted field by field in bulk, so nothing here touches the heap.
struct Part {
    wchar_t c[kPart + 1] = {};
    int n = 0;
    // Characters past kPart are dropped silently, and the terminator is rewritten after each one,
    // so c is a valid string at every step.
    void Add(wchar_t ch) {
        if (n < kPart) c[n++] = ch;
        c[n] = 0;
    }
    // s may point into this part's own c, as when a year keeps its last two digits, but only from
    // c + 1 onwards: Add writes a terminator behind each copied character, which would wipe the
    // next one to be read if s were c itself.
    void Set(const wchar_t* s, int count) {
        n = 0;
        for (int i = 0; i < count; ++i) Add(s[i]);
        c[n] = 0;
    }
    void Load(const wchar_t* buffer) {
        n = 0;
        while (n < kPart && buffer[n]) {
            c[n] = buffer[n];
            ++n;
        }
        c[n] = 0;
    }
    // Fills all kPart + 1 places, padding with zeros, so the target buffer must have room for six
    // characters even when the part is short.
    void Store(wchar_t* buffer) const {
        for (int i = 0; i <= kPart; ++i) buffer[i] = i < n ? c[i] : 0;
    }
    void Erase(int from) {
        if (from < n) n = from;
        c[n] = 0;
    }
    // The old characters are saved first because Add writes over them. If the total exceeds kPart,
    // the end of the old text is lost, not the prefix.
    void Prepend(const wchar_t* s, int count) {
        wchar_t old[kPart + 1];
        const int oldN = n;
        for (int i = 0; i < oldN; ++i) old[i] = c[i];
        n = 0;
        for (int i = 0; i < count; ++i) Add(s[i]);
        for (int i = 0; i < oldN; ++i) Add(old[i]);
    }
    // The first characters become s; a shorter part grows to hold them.
    void Overwrite(const wchar_t* s, int count) {
        for (int i = 0; i < count && i < kPart; ++i) c[i] = s[i];
        if (n < count) n = count < kPart ? count : kPart;
        c[n] = 0;
    }
    bool Is(const wchar_t* s) const { return std::wcscmp(c, s) == 0; }
};

int Length(const wchar_t* s) { return s ? static_cast<int>(std::wcslen(s)) : 0; }

int Count(const wchar_t* s, int n, wchar_t ch) {
    int k = 0;
    for (int i = 0; i < n; ++i) k += s[i] == ch;
    return k;
}

// The decimal parse of CCommanfuncIDCard::Wtoi on a short text: blanks, a
// sign, then digits.
int Number(const wchar_t* s, int n) {
    int i = 0;
    while (i < n && (s[i] == L' ' || (s[i] >= L'\t' && s[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < n && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    // The bound in the loop stops v at nine digits, so it can't overflow an int; further digits
    // are ignored.
    int v = 0;
    while (i < n && IsDigit(s[i]) && v < 100000000) v = v * 10 + (s[i++] - L'0');
    return negative ? -v : v;
}

bool IsType(RECOGTYPE t, RECOGTYPE a, RECOGTYPE b = -1) { return t == a || t == b; }

// A cursor over the text with the reading rules of the dates.
class Reader {
public:
    Reader(const wchar_t* text, int end) : m_text(text), m_end(end) {}
    int pos = 0;
    bool AtEnd() const { return pos >= m_end; }
    wchar_t Peek() const { return AtEnd() ? 0 : m_text[pos]; }
    void SkipNonDigits() {
        while (!AtEnd() && !IsDigit(Peek())) ++pos;
    }
    // Up to `most` digits of the run at the cursor.
    void Digits(Part& part, int most) {
        // Reading stops at the first non-digit even if fewer than `most` were taken, and digits
        // already in the part stay in front of the new ones.
        int taken = 0;
        while (!AtEnd() && IsDigit(Peek()) && taken < most) {
            part.Add(m_text[pos++]);
            ++taken;
        }
    }
    // The next digit met, and the one after it when that is a digit.
    void DayDigits(Part& part) {
        SkipNonDigits();
        Digits(part, 2);
    }
    void SetEnd(int end) { m_end = end; }

private:
    const wchar_t* m_text;
    int m_end;
};

// Positions in s[from, to), or -1.
int Find(const wchar_t* s, int from, int to, wchar_t ch) {
    for (int i = from; i < to; ++i)
        if (s[i] == ch) return i;
    return -1;
}

int ReverseFind(const wchar_t* s, int from, int to, wchar_t ch) {
    for (int i = to - 1; i >= from; --i)
        if (s[i] == ch) return i;
    return -1;
}

int ReadDate(const wchar_t* inFormat, int inLength, const wchar_t* text, int textLength, const wchar_t* outFormat,
             int outLength, Part& Y, Part& M, Part& D, RECOGTYPE type);
int FormatYearPart(int count, Part& year, RECOGTYPE type);
int FormatMonthPart(int count, Part& month);
int FormatDayPart(int count, Part& day);

}  // namespace

// Returns 1 for a full date or the "long-term" text, which is passed through unchanged. An empty
// text leaves result alone, and so does a failed read for types 40 and 41. Other types clear
// result on failure, except type 38, which carries on with whatever parts were read.
int CDateProcess::ProcessDateInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                                  const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& result, RECOGTYPE type) {
    if (text.IsEmpty()) return 0;
    if (text == L"长期") {
        result = text;
        return 1;
    }
    Part Y, M, D;
    if (ReadDate(inFormat.c_str(), inFormat.GetLength(), text.c_str(), text.GetLength(), outFormat.c_str(),
                 outFormat.GetLength(), Y, M, D, type) != 0) {
        if (IsType(type, 40, 41)) return 0;
        if (type != 38) {
            result.Empty();
            return 0;
        }
    }

    // Type 38 also accepts partial dates, told apart by their digit count. "2019" becomes year
    // 2019 with month and day 00; "05.2019" has six digits and becomes month 05, year 2019, day
    // 00. A text of ten characters keeps what ReadDate found.
    if (type == 38 && text.GetLength() != 10) {
        wchar_t g[kMaxDigits];
        int k = 0;
        for (wchar_t c : text)
            if (IsDigit(c) && k < kMaxDigits) g[k++] = c;
        switch (k) {
        case 4:
            Y.Set(g, 4), M.Set(L"00", 2), D.Set(L"00", 2);
            break;
        case 6:
        case 7:
            Y.Set(g + k - 4, 4), M.Set(g, 2), D.Set(L"00", 2);
            break;
        case 11:
        case 12:
            Y.Overwrite(g + k - 2, 2);
            M.Overwrite(g + 4, 3);
            D.Set(L"00", 2);
            break;
        default:
            break;
        }
    }

    // The pieces of the output format around the year, month and day.
    const wchar_t* q = outFormat.c_str();
    const int n = outFormat.GetLength();
    // The month is searched only behind the last Y and the day only behind the last M, so the
    // output format must run year, month, day. For "YYYY-MM-DD": firstY 0, afterY 4, firstM 5,
    // lastM 6, afterM 7, firstD 8, afterD 10.
    const int firstY = Find(q, 0, n, L'Y');
    const int afterY = ReverseFind(q, 0, n, L'Y') + 1;
    const int firstM = firstY < 0 ? -1 : Find(q, afterY, n, L'M');
    const int lastM = firstY < 0 ? -1 : ReverseFind(q, afterY, n, L'M');
    const bool hasMonth = firstM >= 0 && lastM > afterY;
    const int afterM = lastM + 1;
    const int firstD = hasMonth ? Find(q, afterM, n, L'D') : -1;
    const int afterD = hasMonth ? ReverseFind(q, afterM, n, L'D') + 1 : 0;

    // This sum must match the put calls below term by term, since put writes through a raw pointer
    // without a bound. For "YYYY-MM-DD" with full parts it is 4, then 1 + 2, then 1 + 2, which
    // makes 10.
    int length = 0;
    if (firstY >= 0) length = firstY + Y.n;
    if (hasMonth) length += firstM - afterY + M.n;
    if (firstD >= 0) length += firstD - afterM + D.n + n - afterD;
    result.resize(static_cast<size_t>(length));
    wchar_t* w = result.data();
    auto put = [&w](const wchar_t* from, int count) {
        for (int i = 0; i < count; ++i) *w++ = from[i];
    };
    // A format without a year, month or day ends early with 0, yet result then holds the pieces
    // written up to that point.
    if (firstY < 0) return 0;
    put(q, firstY);
    put(Y.c, Y.n);
    if (!hasMonth) return 0;
    put(q + afterY, firstM - afterY);
    put(M.c, M.n);
    if (firstD < 0) return 0;
    put(q + afterM, firstD - afterM);
    put(D.c, D.n);
    put(q + afterD, n - afterD);
    return 1;
}

// Null texts are read as empty. All three buffers are written even when the return value reports a
// failure, so they may then hold partly read or unformatted parts.
int CDateProcess::GetYMDInfo(const wchar_t* inFormat, const wchar_t* text, const wchar_t* outFormat, wchar_t* year,
                             wchar_t* month, wchar_t* day, RECOGTYPE type) {
    Part Y, M, D;
    const int rc = ReadDate(inFormat ? inFormat : L"", Length(inFormat), text ? text : L"", Length(text),
                            outFormat ? outFormat : L"", Length(outFormat), Y, M, D, type);
    Y.Store(year);
    M.Store(month);
    D.Store(day);
    return rc;
}

namespace {

int ReadDate(const wchar_t* inFormat, int inLength, const wchar_t* text, int textLength, const wchar_t* outFormat,
             int outLength, Part& Y, Part& M, Part& D, RECOGTYPE type) {

    wchar_t g[kMaxDigits];
    int k = 0;
    // Placeholders count as digits so that a date with unread places keeps its length: '<' becomes
    // X and codes from 0x04BB up become 0. "1985<<<<" gives eight entries, and with YYYYMMDD the
    // month is "XX", which FormatMonthPart lets through. Other characters, such as separators, are
    // skipped.
    for (int i = 0; i < textLength && k < kMaxDigits; ++i) {
        const wchar_t c = text[i];
        if (IsDigit(c)) g[k++] = c;
        else if (c == L'<') g[k++] = L'X';
        else if (static_cast<uint32_t>(c) >= 0x04BB) g[k++] = L'0';
    }
    auto pairIs = [&g](int at, const wchar_t* two) { return g[at] == two[0] && g[at + 1] == two[1]; };
    // Type 22 ignores the caller's format and picks the order from the digits. "05031985" has 19
    // at the fifth place, so the day comes first; "19850305" has 03 there, so the year does.
    if (type == 22) {
        inFormat = (k >= 6 && (pairIs(4, L"19") || pairIs(4, L"20"))) ? L"DDMMYYYY" : L"YYYYMMDD";
        inLength = 8;
    }
    if (k < 4) return 1;

    const int y = Count(inFormat, inLength, L'Y'), m = Count(inFormat, inLength, L'M'), d = Count(inFormat, inLength, L'D');
    wchar_t first = 0;
    for (int i = 0; i < inLength; ++i) {
        const wchar_t c = inFormat[i];
        if (c == L'Y' || c == L'M' || c == L'D') {
            first = c;
            break;
        }
    }
    // With exactly the expected number of digits the split is by position in g, so separators
    // don't matter: "1985-03-05" and "19850305" read the same. Anything else goes to the cursor
    // branches below.
    if (k == 8 && y == 4 && m == 2 && d == 2) {
        if (first == L'Y') {
            Y.Set(g, 4), M.Set(g + 4, 2), D.Set(g + 6, 2);
        } else if (first == L'D') {
            D.Set(g, 2), M.Set(g + 2, 2), Y.Set(g + 4, 4);
        } else {
            M.Set(g, 2), D.Set(g + 2, 2), Y.Set(g + 4, 4);
        }
    } else if (k == 6 && y == 2 && m == 2 && d == 2) {
        if (first == L'Y') {
            Y.Set(g, 2), M.Set(g + 2, 2), D.Set(g + 4, 2);
        } else {
            D.Set(g, 2), M.Set(g + 2, 2), Y.Set(g + 4, 2);
        }
    } else if (first == L'D') {
        // This branch reads the raw text rather than g, because g has lost the letters of a month
        // name. "5 MAR 2019" with "DD MMM YYYY" gives day 5, month MAR and year 2019.
        Reader r(text, textLength);
        r.DayDigits(D);
        if (m > 0) {
            while (!r.AtEnd() && !IsAlnum(r.Peek())) ++r.pos;
            const int most = m < 3 ? m : 3;
            while (!r.AtEnd() && IsAlnum(r.Peek()) && M.n < most) M.Add(text[r.pos++]);
        }
        if (y > 0) {
            r.SkipNonDigits();
            if (y == 3) {
                r.Digits(Y, 4);
                if (Y.n == 4 && Y.c[0] != L'1' && Y.c[0] != L'2') Y.Erase(3);
            } else {
                r.Digits(Y, y < kPart ? y : kPart);
            }
        }
    } else if (first == L'Y') {
        // The last character is kept out of the year's reach; SetEnd gives it back before the
        // month and day are read.
        Reader r(text, textLength > 0 ? textLength - 1 : 0);
        r.SkipNonDigits();
        if (y == 3) {
            const int start = r.pos;
            r.Digits(Y, 4);
            // Three Ys stand for a year of two or four digits. From "850305" the cursor takes
            // "8503"; as that starts with neither 1 nor 2, only "85" is kept and the cursor goes
            // back to "03" for the month.
            if (Y.n == 4 && Y.c[0] != L'1' && Y.c[0] != L'2') {
                Y.Erase(2);
                r.pos = start + 2;
            }
        } else {
            r.Digits(Y, y < kPart ? y : kPart);
        }
        r.SetEnd(textLength);
        if (m > 0) {
            r.SkipNonDigits();
            if (m == 2) {
                r.Digits(M, 2);
            } else if (m == 1) {
                // A single M allows one or two digits. A first digit above 1 can't begin a
                // two-digit month, so in "2019315" with "YYYYMDD" the month is 3 and the day 15.
                r.Digits(M, !r.AtEnd() && r.Peek() > L'1' ? 1 : 2);
            } else {
                r.Digits(M, kPart);
            }
        }
        if (d > 0) r.DayDigits(D);
    }

    // A bad year stops everything, leaving month and day as read. The day is formatted only after
    // a good month, and its own result is dropped, so a missing day is not reported as a failure.
    const int rc = FormatYearPart(Count(outFormat, outLength, L'Y'), Y, type);
    if (rc != 0) return rc;
    const int monthRc = FormatMonthPart(Count(outFormat, outLength, L'M'), M);
    if (monthRc == 0) FormatDayPart(Count(outFormat, outLength, L'D'), D);
    return monthRc;
}

}  // namespace

namespace {

int FormatYearPart(int count, Part& year, RECOGTYPE type) {
    if (year.n < 2) return 1;
    if (count == 2) {
        if (year.n != 2) year.Set(year.c + year.n - 2, 2);
    } else if (count == 4) {
        if (year.n == 2) {
            // Two digits get a century by type. For types 3 and 4, "22" becomes 2022 and "23"
            // becomes 1923; for type 5, "49" becomes 2049 and "50" becomes 1950. Other types keep
            // the two digits.
            const int pivot = IsType(type, 3, 4) ? 22 : type == 5 ? 49 : -1;
            if (pivot >= 0) year.Prepend(Number(year.c, 2) <= pivot ? L"20" : L"19", 2);
        } else if (year.n == 3 || year.n == 4) {
            // The last two digits are copied out because Set and Add below overwrite the year they
            // come from.
            wchar_t t[2] = {year.c[year.n - 2], year.c[year.n - 1]};
            if (IsType(type, 3, 4)) {
                if (year.n == 3) {
                    year.Set(Number(t, 2) < 23 ? L"20" : L"19", 2);
                    year.Add(t[0]);
                    year.Add(t[1]);
                } else {
                    const bool is19 = year.c[0] == L'1' && year.c[1] == L'9';
                    const bool is20 = year.c[0] == L'2' && year.c[1] == L'0';
                    if (!is19 && !is20) {
                        // One wrong century digit is repaired when the other one fits: "1085" and
                        // "2985" become 1985, "2185" becomes 2085. The test for 19 comes first, so
                        // it wins where both could apply, and a century with neither digit right
                        // stays as it is.
                        if ((year.c[0] == L'1') != (year.c[1] == L'9')) year.c[0] = L'1', year.c[1] = L'9';
                        if ((year.c[0] == L'2') != (year.c[1] == L'0')) year.c[0] = L'2', year.c[1] = L'0';
                    }
                }
            } else if (type == 5) {
                year.Set(L"20", 2);
                year.Add(t[0]);
                year.Add(t[1]);
            }
        }
    }
    return 0;
}

int FormatMonthPart(int count, Part& month) {
    if (month.n == 0) return 1;
    if (month.n == 2) {
        if (!month.Is(L"XX")) {
            if (!IsDigit(month.c[0]) || !IsDigit(month.c[1])) return 2;
            // Of the months only 10 to 12 start with 1, so a last digit above 2 forces a leading
            // zero: "18" becomes "08", or "8" when the output has a single M.
            if (month.c[1] > L'2') month.c[0] = L'0';
            if (count == 1 && month.c[0] == L'0') month.Set(month.c + 1, 1);
        }
    } else if (month.n == 3 && (count == 1 || count == 2)) {
        // Three characters are taken as a month name. MAR has index 2 and becomes "03" for two Ms
        // or "3" for one; a name that matches nothing stays as text and still returns 0.
        const int i = CDateProcess().MatchMonth(month.c);
        if (i >= 0) {
            const int v = i + 1;
            month.n = 0;
            if (v >= 10) month.Add(L'1');
            else if (count == 2) month.Add(L'0');
            month.Add(static_cast<wchar_t>(L'0' + v % 10));
        }
    } else if (month.n == 1 && count == 2) {
        month.Prepend(L"0", 1);
    }
    return 0;
}

int FormatDayPart(int count, Part& day) {
    if (day.n == 0) return 1;
    if (day.n == 2) {
        if (count == 2 && day.c[0] > L'3') day.c[0] = L'0';
        else if (count == 1 && day.c[0] == L'0') day.Set(day.c + 1, 1);
    } else if (day.n == 1 && count == 2) {
        day.Prepend(L"0", 1);
    }
    return 0;
}

}  // namespace

int CDateProcess::FormatYear(int count, wchar_t* yearBuffer, RECOGTYPE type) {
    Part year;
    year.Load(yearBuffer);
    const int rc = FormatYearPart(count, year, type);
    year.Store(yearBuffer);
    return rc;
}

// Unlike FormatYear and FormatDay, this writes the buffer back only on success, so a rejected
// month stays exactly as the caller passed it.
int CDateProcess::FormatMonth(int count, wchar_t* monthBuffer) {
    Part month;
    month.Load(monthBuffer);
    const int rc = FormatMonthPart(count, month);
    if (rc == 0) month.Store(monthBuffer);
    return rc;
}

int CDateProcess::FormatDay(int count, wchar_t* dayBuffer) {
    Part day;
    day.Load(dayBuffer);
    const int rc = FormatDayPart(count, day);
    day.Store(dayBuffer);
    return rc;
}

// Scores the text against each abbreviation and returns the index with the highest total, so a
// partly misread name can still be placed.
int CDateProcess::MatchMonth(const wchar_t* text) {
    if (!text) return -1;
    std::vector<wchar_t> chars;
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t c = *p;
        if (static_cast<uint32_t>(c) <= 0xFF && c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
        else if (static_cast<uint32_t>(c) <= 0xFF && c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<wchar_t>(c - 32);
        chars.push_back(c);
    }
    int best = -1, bestTotal = 0;
    for (int i = 0; i < 12; ++i) {
        CMatchTable<wchar_t> table(chars, std::vector<wchar_t>(Month[i].begin(), Month[i].end()));
        int** cells = nullptr;
        if (!table.CreateMatchTable(cells)) return -1;
        const int n = static_cast<int>(chars.size());
        CCompare compare(cells, n, 3);
        std::vector<CMatch> matches(chars.size());
        int total = 0;
        compare.MaximumMatch(matches, n, total);
        // The strict comparison gives a tie to the earlier month, and a text with a total of 0 for
        // all twelve stays at -1.
        if (total > bestTotal) {
            bestTotal = total;
            best = i;
        }
    }
    return best;
}

}  // namespace libPelvarodinex
