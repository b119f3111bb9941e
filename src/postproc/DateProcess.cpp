#include "postproc/DateProcess.h"

#include <cwchar>
#include <string>
#include <vector>

#include "util/Commanfunc.h"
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

std::wstring FromBuffer(const wchar_t* buffer) {
    std::wstring s;
    for (int i = 0; i < kPart && buffer[i]; ++i) s += buffer[i];
    return s;
}

void ToBuffer(const std::wstring& s, wchar_t* buffer) {
    int i = 0;
    for (; i < kPart && i < static_cast<int>(s.size()); ++i) buffer[i] = s[static_cast<size_t>(i)];
    for (; i <= kPart; ++i) buffer[i] = 0;
}

int Count(const std::wstring& s, wchar_t c) {
    int n = 0;
    for (wchar_t x : s) n += x == c;
    return n;
}

int Number(const std::wstring& s) { return CCommanfuncIDCard::Wtoi(s.c_str()); }

bool IsType(RECOGTYPE t, RECOGTYPE a, RECOGTYPE b = -1) { return t == a || t == b; }

// A cursor over the text with the reading rules of the dates.
class Reader {
public:
    Reader(const std::wstring& text, size_t end) : m_text(text), m_end(end) {}
    size_t pos = 0;
    bool AtEnd() const { return pos >= m_end; }
    wchar_t Peek() const { return AtEnd() ? 0 : m_text[pos]; }
    void SkipNonDigits() {
        while (!AtEnd() && !IsDigit(Peek())) ++pos;
    }
    // Up to `most` digits of the run at the cursor.
    std::wstring Digits(int most) {
        std::wstring s;
        while (!AtEnd() && IsDigit(Peek()) && static_cast<int>(s.size()) < most) s += m_text[pos++];
        return s;
    }
    // The next digit met, and the one after it when that is a digit.
    std::wstring DayDigits() {
        SkipNonDigits();
        return Digits(2);
    }
    void SetEnd(size_t end) { m_end = end; }

private:
    const std::wstring& m_text;
    size_t m_end;
};

}  // namespace

int CDateProcess::ProcessDateInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                                  const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& result, RECOGTYPE type) {
    if (text.IsEmpty()) return 0;
    if (text == L"长期") {
        result = text;
        return 1;
    }
    wchar_t year[kPart + 1] = {}, month[kPart + 1] = {}, day[kPart + 1] = {};
    if (GetYMDInfo(inFormat.c_str(), text.c_str(), outFormat.c_str(), year, month, day, type) != 0) {
        if (IsType(type, 40, 41)) return 0;
        if (type != 38) {
            result.Empty();
            return 0;
        }
    }
    result.Empty();

    if (type == 38 && text.GetLength() != 10) {
        std::wstring g;
        for (wchar_t c : text)
            if (IsDigit(c) && static_cast<int>(g.size()) < kMaxDigits) g += c;
        auto put = [](wchar_t* buffer, const std::wstring& s) { ToBuffer(s, buffer); };
        auto overwrite = [](wchar_t* buffer, const std::wstring& s) {
            for (size_t i = 0; i < s.size(); ++i) buffer[i] = s[i];
        };
        switch (g.size()) {
        case 4:
            put(year, g.substr(0, 4));
            put(month, L"00");
            put(day, L"00");
            break;
        case 6:
            put(year, g.substr(2, 4));
            put(month, g.substr(0, 2));
            put(day, L"00");
            break;
        case 7:
            put(year, g.substr(3, 4));
            put(month, g.substr(0, 2));
            put(day, L"00");
            break;
        case 11:
            overwrite(year, g.substr(9, 2));
            overwrite(month, g.substr(4, 3));
            put(day, L"00");
            break;
        case 12:
            overwrite(year, g.substr(10, 2));
            overwrite(month, g.substr(4, 3));
            put(day, L"00");
            break;
        default:
            break;
        }
    }

    CStdStr<wchar_t> q = outFormat;
    if (q.IsEmpty() || q.Find(L'Y') < 0) return 0;
    result = q.Left(q.Find(L'Y')) + year;
    q = q.Mid(q.ReverseFind(L'Y') + 1);
    const int lastM = q.ReverseFind(L'M');
    if (q.Find(L'M') < 0 || lastM <= 0) return 0;
    result += q.Left(q.Find(L'M')) + month;
    q = q.Mid(lastM + 1);
    if (q.Find(L'D') < 0) return 0;
    result += q.Left(q.Find(L'D')) + day + q.Mid(q.ReverseFind(L'D') + 1);
    return 1;
}

int CDateProcess::GetYMDInfo(const wchar_t* inFormatText, const wchar_t* textIn, const wchar_t* outFormatText,
                             wchar_t* year, wchar_t* month, wchar_t* day, RECOGTYPE type) {
    const std::wstring text = textIn ? textIn : L"";
    std::wstring inFormat = inFormatText ? inFormatText : L"";
    const std::wstring outFormat = outFormatText ? outFormatText : L"";

    std::wstring g;
    for (wchar_t c : text) {
        if (static_cast<int>(g.size()) >= kMaxDigits) break;
        if (IsDigit(c)) g += c;
        else if (c == L'<') g += L'X';
        else if (static_cast<uint32_t>(c) >= 0x04BB) g += L'0';
    }
    const int k = static_cast<int>(g.size());
    if (type == 22) inFormat = (k >= 6 && (g.substr(4, 2) == L"19" || g.substr(4, 2) == L"20")) ? L"DDMMYYYY" : L"YYYYMMDD";
    if (k < 4) return 1;

    const int y = Count(inFormat, L'Y'), m = Count(inFormat, L'M'), d = Count(inFormat, L'D');
    wchar_t first = 0;
    for (wchar_t c : inFormat) {
        if (c == L'Y' || c == L'M' || c == L'D') {
            first = c;
            break;
        }
    }
    std::wstring Y, M, D;
    if (k == 8 && y == 4 && m == 2 && d == 2) {
        if (first == L'Y') {
            Y = g.substr(0, 4), M = g.substr(4, 2), D = g.substr(6, 2);
        } else if (first == L'D') {
            D = g.substr(0, 2), M = g.substr(2, 2), Y = g.substr(4, 4);
        } else {
            M = g.substr(0, 2), D = g.substr(2, 2), Y = g.substr(4, 4);
        }
    } else if (k == 6 && y == 2 && m == 2 && d == 2) {
        if (first == L'Y') {
            Y = g.substr(0, 2), M = g.substr(2, 2), D = g.substr(4, 2);
        } else {
            D = g.substr(0, 2), M = g.substr(2, 2), Y = g.substr(4, 2);
        }
    } else if (first == L'D') {
        Reader r(text, text.size());
        D = r.DayDigits();
        if (m > 0) {
            while (!r.AtEnd() && !IsAlnum(r.Peek())) ++r.pos;
            const int most = m < 3 ? m : 3;
            while (!r.AtEnd() && IsAlnum(r.Peek()) && static_cast<int>(M.size()) < most) M += text[r.pos++];
        }
        if (y > 0) {
            r.SkipNonDigits();
            if (y == 3) {
                Y = r.Digits(4);
                if (Y.size() == 4 && Y[0] != L'1' && Y[0] != L'2') Y.erase(3);
            } else {
                Y = r.Digits(y < kPart ? y : kPart);
            }
        }
    } else if (first == L'Y') {
        Reader r(text, text.empty() ? 0 : text.size() - 1);
        r.SkipNonDigits();
        if (y == 3) {
            const size_t start = r.pos;
            Y = r.Digits(4);
            if (Y.size() == 4 && Y[0] != L'1' && Y[0] != L'2') {
                Y.erase(2);
                r.pos = start + 2;
            }
        } else {
            Y = r.Digits(y < kPart ? y : kPart);
        }
        r.SetEnd(text.size());
        if (m > 0) {
            r.SkipNonDigits();
            if (m == 2) {
                M = r.Digits(2);
            } else if (m == 1) {
                if (!r.AtEnd() && r.Peek() > L'1') M = r.Digits(1);
                else M = r.Digits(2);
            } else {
                M = r.Digits(kPart);
            }
        }
        if (d > 0) D = r.DayDigits();
    }
    ToBuffer(Y, year);
    ToBuffer(M, month);
    ToBuffer(D, day);

    const int rc = FormatYear(Count(outFormat, L'Y'), year, type);
    if (rc != 0) return rc;
    const int monthRc = FormatMonth(Count(outFormat, L'M'), month);
    if (monthRc == 0) FormatDay(Count(outFormat, L'D'), day);
    return monthRc;
}

int CDateProcess::FormatYear(int count, wchar_t* yearBuffer, RECOGTYPE type) {
    std::wstring year = FromBuffer(yearBuffer);
    if (year.size() < 2) return 1;
    if (count == 2) {
        if (year.size() != 2) year = year.substr(year.size() - 2);
    } else if (count == 4) {
        if (year.size() == 2) {
            const int pivot = IsType(type, 3, 4) ? 22 : type == 5 ? 49 : -1;
            if (pivot >= 0) year = (Number(year) <= pivot ? L"20" : L"19") + year;
        } else if (year.size() == 3 || year.size() == 4) {
            const std::wstring t = year.substr(year.size() - 2);
            if (IsType(type, 3, 4)) {
                if (year.size() == 3) {
                    year = (Number(t) < 23 ? L"20" : L"19") + t;
                } else if (year.compare(0, 2, L"19") != 0 && year.compare(0, 2, L"20") != 0) {
                    if ((year[0] == L'1') != (year[1] == L'9')) year.replace(0, 2, L"19");
                    if ((year[0] == L'2') != (year[1] == L'0')) year.replace(0, 2, L"20");
                }
            } else if (type == 5) {
                year = L"20" + t;
            }
        }
    }
    ToBuffer(year, yearBuffer);
    return 0;
}

int CDateProcess::FormatMonth(int count, wchar_t* monthBuffer) {
    std::wstring month = FromBuffer(monthBuffer);
    if (month.empty()) return 1;
    if (month.size() == 2) {
        if (month != L"XX") {
            if (!IsDigit(month[0]) || !IsDigit(month[1])) return 2;
            if (month[1] > L'2') month[0] = L'0';
            if (count == 1 && month[0] == L'0') month.erase(0, 1);
        }
    } else if (month.size() == 3 && (count == 1 || count == 2)) {
        const int i = MatchMonth(month.c_str());
        if (i >= 0) {
            wchar_t digits[16] = {};
            CCommanfuncIDCard::my_itows(i + 1, digits, 10);
            month = digits;
            if (count == 2 && month.size() == 1) month = L"0" + month;
        }
    } else if (month.size() == 1 && count == 2) {
        month = L"0" + month;
    }
    ToBuffer(month, monthBuffer);
    return 0;
}

int CDateProcess::FormatDay(int count, wchar_t* dayBuffer) {
    std::wstring day = FromBuffer(dayBuffer);
    if (day.empty()) return 1;
    if (day.size() == 2) {
        if (count == 2 && day[0] > L'3') day[0] = L'0';
        else if (count == 1 && day[0] == L'0') day.erase(0, 1);
    } else if (day.size() == 1 && count == 2) {
        day = L"0" + day;
    }
    ToBuffer(day, dayBuffer);
    return 0;
}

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
        if (total > bestTotal) {
            bestTotal = total;
            best = i;
        }
    }
    return best;
}

}  // namespace libPelvarodinex
