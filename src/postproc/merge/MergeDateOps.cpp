// Merge operations on dates: reformatting, century repair, issue dates
// derived from expiry dates, dates rebuilt from digit runs, and validation.
#include <stdlib.h>

#include "postproc/DateProcess.h"
#include "postproc/merge/LocalToday.h"
#include "postproc/merge/OutputOptimization.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

namespace {

typedef CStdStr<wchar_t> Text;

int Wtoi(const Text& t) { return CCommanfuncIDCard::Wtoi(t.c_str()); }

Text Itows(int value) {
    wchar_t buffer[16] = {0};
    CCommanfuncIDCard::my_itows(value, buffer, 10);
    return Text(buffer);
}

Text TwoDigits(int value) {
    Text t = Itows(value);
    // 7 becomes 07; negative numbers and those from 10 up stay as they are.
    if (value >= 0 && value < 10) t.Insert(0, L'0');
    return t;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Any other month number, even one outside 1 to 12, gives 31, so CheckDate tests the month itself.
int DaysInMonth(int month, int year) {
    if (month == 2) return IsLeapYear(year) ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

// The shortest prefix search of the digit-run dates: the first T (S without
// its last `count` characters) whose last four characters read as a month
// and a day. `minLength` is the shortest T tried.
bool NextDatePrefix(const Text& s, int& count, int minLength, Text& prefix) {
    // Characters are dropped from the end until the tail fits: 2019051234 fails with 34 as the
    // day, 201905123 with 51 as the month, and 20190512 is taken with count 2. Since count is the
    // caller's variable, a caller can add one and search on from there.
    for (; s.GetLength() - count >= minLength; ++count) {
        const Text t = s.Left(s.GetLength() - count);
        const int day = Wtoi(t.Right(2));
        const int month = Wtoi(t.Mid(t.GetLength() - 4, 2));
        if (day >= 1 && day <= 31 && month >= 1 && month <= 12) {
            prefix = t;
            return true;
        }
    }
    return false;
}

// Digits around the two hyphens, a month up to 12 and a day up to 31.
Text CheckedDate(const Text& r) {
    for (int i = 0; i < r.GetLength(); ++i)
        if (i != 4 && i != 7 && !IsDigit(r[static_cast<size_t>(i)])) return Text();
    // Only upper bounds are tested, so 00 passes for both parts. An empty r comes back empty.
    if (static_cast<unsigned>(Wtoi(r.Mid(5, 2))) > 12u || static_cast<unsigned>(Wtoi(r.Mid(8, 2))) > 31u) return Text();
    return r;
}

}  // namespace

int COutputOptimizationProcess::ProcessDate(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    const Text in = *src.text;
    // The result starts as the source text, so that text is what gets written if the conversion
    // leaves it alone.
    Text t = in;
    CDateProcess().ProcessDateInfo(rule.strSrc, in, rule.strDest, t, 4);
    if (dst.text) *dst.text = t;
    return 1;
}

int COutputOptimizationProcess::ProcessChnDate(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    const Text& s = *src.text;
    // The separators at positions 4 and 7 are skipped whatever they are: 2012年03月04日 becomes
    // 2012-03-04. The text is built in full before the write, so source and destination may be the
    // same.
    const Text result = s.Left(4) + L"-" + s.Mid(5, 2) + L"-" + s.Mid(8, 2);
    if (dst.text) *dst.text = result;
    return 1;
}

int COutputOptimizationProcess::ProcessBirth(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    const int bound = Wtoi(rule.strSrc);
    const int year = Wtoi(src.text->Left(4));
    // The rule's source string holds the latest year allowed. With 2015, 2068-01-02 becomes
    // 1968-01-02, while a year of 2015 or earlier leaves the destination untouched; the source is
    // not copied over in that case.
    if (bound < year && dst.text) *dst.text = Itows(year - 100) + src.text->Mid(4);
    return 1;
}

// Works back from an expiry date to the issue date: the year comes from the destination if it
// already holds one, else from the expiry year less the term, and the day is the one after the
// expiry day. Expiry 2029-05-11 with a ten-year term gives 2019-05-12.
int COutputOptimizationProcess::ProcessNewPPIssueDate(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    const Text& s = *src.text;
    int day = Wtoi(s.Right(2));
    int month = Wtoi(s.Mid(5, 2));
    const int expiryYear = Wtoi(s.Left(4));
    // Without a sixth field there is no birth year, and no result.
    const std::vector<COutPutResult>& fields = m_pTemplate->vecOutPutResult;
    // The sixth field is taken by its position in the list, not by its nIndex, so the order of the
    // fields matters here.
    const int birthYear = fields.size() > 5 ? Wtoi(fields[5].strResult.Left(4)) : 0;
    const int given = dst.text ? Wtoi(*dst.text) : 0;

    int year = 0;
    // A number of at least four characters counts as a year already read; anything shorter is
    // ignored and the year is computed.
    const bool fromDest = Itows(given).GetLength() >= 4;
    if (fromDest)
        year = given;
    else
        year = expiryYear - (abs(GetLocalToday().year - birthYear) >= 16 ? 10 : 5);

    // The day after, in the year written.
    ++day;
    // The month length is that of the issue year, not the expiry year: expiry 2030-02-28 with ten
    // years gives 2020-02-29, but 2029-02-28 rolls over to 2019-03-01.
    if (day == DaysInMonth(month, year) + 1) {
        day = 1;
        if (month == 12) {
            month = 1;
            // A computed year moves on with the roll-over, so expiry 2028-12-31 gives 2019-01-01.
            // A year taken from the destination is kept as the year of issue.
            if (!fromDest) ++year;
        } else {
            ++month;
        }
    }
    // Without a birth year the destination is emptied, even if it held a year.
    const Text result = birthYear < 1 ? Text() : Itows(year) + L"-" + TwoDigits(month) + L"-" + TwoDigits(day);
    if (dst.text) *dst.text = result;
    return 1;
}

// Rebuilds a date from a digit run of which only the last year digit, month and day need be
// present, and guesses the decade from the character before them. A ten-character source is only
// checked, and a run that yields no date empties the destination.
int COutputOptimizationProcess::OperateVehicleDate(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    const Text& s = *src.text;
    Text r;
    if (s.GetLength() == 10) {
        r = s;
    } else {
        int count = 0;
        Text t;
        if (NextDatePrefix(s, count, 5, t)) {
            const Text x = t.Right(5);
            // For 20190512 the last five are 90512 and the character before them is 1, which gives
            // 2019-05-12. A run of exactly five has none, so 80512 falls to the 200 decade and
            // gives 2008-05-12.
            const wchar_t before = t.GetLength() > 5 ? t[static_cast<size_t>(t.GetLength() - 6)] : 0;
            Text year = before == L'9' ? L"199" : before == L'1' ? L"201" : L"200";
            year += x.GetAt(0);
            r = year + L"-" + x.Mid(1, 2) + L"-" + x.Right(2);
        }
    }
    // The prefix search looks only at the numeric values of month and day, so stray characters are
    // caught here.
    r = CheckedDate(r);
    if (dst.text) *dst.text = r;
    return 1;
}

// Rebuilds a date with a two-digit year. A source of ten characters is passed on unchecked, and a
// run without a usable tail empties the destination.
int COutputOptimizationProcess::OperateDrivingDate(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    const Text& s = *src.text;
    const int pivot = Wtoi(rule.strSrc);
    Text r;
    if (s.GetLength() == 10) {
        r = s;
    } else {
        int count = 0;
        Text t;
        if (NextDatePrefix(s, count, 6, t)) {
            const Text x = t.Right(6);
            // The rule's source string is the first two-digit year of the 1900s: with 30, 190512
            // becomes 2019-05-12 and 850512 becomes 1985-05-12.
            const Text century = Wtoi(x.Left(2)) < pivot ? L"20" : L"19";
            r = century + x.Left(2) + L"-" + x.Mid(2, 2) + L"-" + x.Right(2);
        }
    }
    if (dst.text) *dst.text = r;
    return 1;
}

int COutputOptimizationProcess::OperateVehicle2Date(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    const Text& s = *src.text;
    const int limit = Wtoi(rule.strSrc);
    Text r;
    if (s.GetLength() == 10) {
        r = s;
    } else {
        Text t;
        // Each prefix whose year passes the limit is given up for a shorter one. With limit 2020,
        // 1610301 first reads as 61 03 01, and 2061 is too late; one character less gives
        // 2016-10-30. The step of count is needed, or the same prefix would be found again.
        for (int count = 0; NextDatePrefix(s, count, 5, t); ++count) {
            const Text x = t.Right(6);
            r = Text(L"20") + x.Left(2);
            if (limit >= Wtoi(r)) {
                r += Text(L"-") + x.Mid(2, 2) + L"-" + x.Right(2);
                break;
            }
            // Clearing r lets the fallback below run when no prefix meets the limit.
            r.Empty();
        }
        if (r.IsEmpty()) {
            const Text v = s.Right(8);
            // As a last resort the final eight characters are cut as year, month and day, without
            // the limit; CheckedDate still applies.
            r = v.Left(4) + L"-" + v.Mid(4, 2) + L"-" + v.Right(2);
        }
    }
    r = CheckedDate(r);
    if (dst.text) *dst.text = r;
    return 1;
}

// Settles a validity period and an end date that depend on each other. The source ends as 6年 or
// 10年 with an empty destination, or it ends empty with the date or 长期 in the destination. The
// tests run from the clearest evidence to the weakest: a 年, the words around a period, then the
// digits of a date.
int COutputOptimizationProcess::OperateDrivingDate2(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    Text& s = *src.text;
    Text& d = *dst.text;
    const Text six = L"6年";
    const Text ten = L"10年";
    const Text longTerm = L"长期";

    const int year = s.Find(L'年');
    if (year > 0) {
        const wchar_t before = s[static_cast<size_t>(year - 1)];
        if (before == L'0') {
            s = ten;
        } else if (before == L'6') {
            s = six;
        } else {
            s = six;
            // The digit read left of the 年 box in the date field decides.
            const OCR_RESULT* a = nullptr;
            if (src.field && !src.field->vecRecogUnit.empty())
                for (const OCR_RESULT& r : src.field->vecRecogUnit[0].recogInfo.vecResult)
                    if (r.wCode[0] == L'年') {
                        a = &r;
                        break;
                    }
            if (a && dst.field && !dst.field->vecRecogUnit.empty()) {
                const std::vector<OCR_RESULT>& chars = dst.field->vecRecogUnit[0].recogInfo.vecResult;
                for (size_t i = chars.size(); i-- > 0;) {
                    const OCR_RESULT& b = chars[i];
                    if (!(b.rc.left < a->rc.left && b.rc.top < a->rc.bottom && a->rc.top < b.rc.bottom)) continue;
                    // The gap between the two boxes must be smaller than the width of the 年 box:
                    // with 年 from 100 to 120, the character has to end beyond 80. This keeps
                    // distant characters of the date from being taken for the period.
                    if (a->rc.right + b.rc.right - 2 * a->rc.left > 0) {
                        if (b.wCode[0] == L'0') s = ten;
                        if (b.wCode[0] == L'6') s = six;
                    }
                    // Only the last character in list order that lies left of 年 on the same line
                    // is considered, near enough or not.
                    break;
                }
            }
        }
        d.Empty();
        return 1;
    }

    if (!s.IsEmpty()) {
        const int marks[3] = {s.Find(L'有'), s.Find(L'效'), s.Find(L'限')};
        int m = -1;
        // The search for the number starts after the last of the three marks, so characters before
        // it cannot be mistaken for the period.
        for (int at : marks) m = at > m ? at : m;
        if (m >= 0) {
            d.Empty();
            Text period = six;
            for (int i = s.GetLength() - 1; i > m; --i) {
                const wchar_t c = s[static_cast<size_t>(i)];
                if (c == L'6') break;
                // A 0 counts only with a 1 before it, both after the mark: 有效期限10 gives 10年. A
                // lone 0 is passed over and the scan goes on to the left.
                if (c == L'0' && i - 1 > m && s[static_cast<size_t>(i - 1)] == L'1') {
                    period = ten;
                    break;
                }
            }
            s = period;
            return 1;
        }
    }

    // A date of 20xx or 19xx among the digits; a month or day reading 4
    // where a 1 belongs is mended.
    auto searchDate = [&d](const Text& digits) {
        for (int i = 0; digits.GetLength() - i > 7; ++i) {
            Text t = digits.Mid(i);
            if (t.Left(2) != L"20" && t.Left(2) != L"19") continue;
            const int day = Wtoi(t.Mid(6, 2));
            const int month = Wtoi(t.Mid(4, 2));
            if (!(day >= 1 && day <= 31 && month >= 1 && month <= 12)) {
                // 20204105 reads as month 41, so the 4 becomes 1 and the date is 2020-11-05. The
                // result is not tested again here, and without a start of 20 or 19 the destination
                // keeps its text.
                if (t.GetAt(4) == L'4') t.SetAt(4, L'1');
                if (t.GetAt(6) == L'4') t.SetAt(6, L'1');
            }
            d = t.Left(4) + L"-" + t.Mid(4, 2) + L"-" + t.Mid(6, 2);
            break;
        }
    };

    if (!s.IsEmpty() && s.Find(L'至') < 0) {
        Text digits;
        for (wchar_t c : s)
            if (IsDigit(c)) digits += c;
        if (digits.GetLength() > 5) {
            if (isDateYYYYMMDD(d)) {
                s.Empty();
                return 1;
            }
            searchDate(digits);
            // Letters read in place of digits become 0, so 2O19-05-12 can still pass the test that
            // follows.
            for (size_t i = 0; i < d.size(); ++i)
                if (!IsDigit(d[i]) && d[i] != L'-') d[i] = L'0';
        }
        if (!isDateYYYYMMDD(d)) {
            const bool hasLong = s.Find(L'长') >= 0 || d.Find(L'长') >= 0;
            if (digits.IsEmpty() && hasLong) {
                s = longTerm;
                d = longTerm;
            } else {
                s = six;
                d.Empty();
            }
        }
    } else if (!s.IsEmpty()) {
        if (isDateYYYYMMDD(d)) {
            s.Empty();
            return 1;
        }
        Text h;
        // Only the part after 至 is searched, because the date before it is the start of the
        // period, not its end.
        const Text after = s.Mid(s.Find(L'至') + 1);
        for (wchar_t c : after)
            if (IsDigit(c) || c == L'长' || c == L'期') h += c;
        searchDate(h);
        Text kept;
        for (wchar_t c : d)
            if (c == L'-' || IsDigit(c) || c == L'长' || c == L'期') kept += c;
        d = kept;
    }

    // Both paths meet here, as does an empty source. A destination of ten characters or 长期 wins
    // and clears the period; otherwise the period falls back to 6年.
    if (d.GetLength() == 10 || d == longTerm) {
        s.Empty();
    } else {
        s = six;
        d.Empty();
    }
    return 1;
}

int COutputOptimizationProcess::CheckDateCentury(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    if (src.text->GetLength() < 30 || dst.text->GetLength() != 10) return 0;
    const wchar_t letter = src.text->GetAt(18);
    // The letter at index 18 names the century: with C, 1912-05-03 becomes 2012-05-03. Any other
    // character leaves the date as it is, still with result 1.
    const wchar_t* century = letter == L'A' ? L"18" : letter == L'B' ? L"19" : letter == L'C' ? L"20" : nullptr;
    if (century) *dst.text = Text(century) + dst.text->Mid(2);
    return 1;
}

// Copies the source date to the destination only if it exists in the calendar, and empties the
// destination otherwise: 2023-02-29 fails because that February has 28 days. A result of 0 means
// the rule did not apply and nothing was changed.
int COutputOptimizationProcess::CheckDate(const CMergeUnit& rule) {
    if (rule.nSrcUnitType != 4 || rule.nDestUnitType != 4) return 0;
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const Text& s = *src.text;
    bool valid = false;
    if (s.GetLength() == 10) {
        const int year = Wtoi(s.Left(4));
        const int month = Wtoi(s.Mid(5, 2));
        const int day = Wtoi(s.Mid(8, 2));
        valid = year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year);
        // With bMeet at 0 the date must also not lie in the future; today itself passes.
        if (valid && rule.bMeet == 0) {
            const CLocalDate today = GetLocalToday();
            valid = year < today.year ||
                    (year == today.year && (month < today.month || (month == today.month && day <= today.day)));
        }
    }
    *dst.text = valid ? Text(s) : Text();
    return 1;
}

}  // namespace libPelvarodinex
