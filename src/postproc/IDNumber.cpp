/*
 * Repairs the numbers and dates read from identity cards by choosing among the recognition
 * candidates of each character. Candidate codes are in wCode with their distances in wScore, and
 * entry 0 is the current reading; a repair either swaps a candidate to the front or overwrites the
 * front code alone. Resident numbers are trimmed, get their date digits fitted and then go through
 * one-character substitutions against the check character. Hong Kong numbers are searched for from
 * the right end of the text. Validity periods are fitted digit by digit before the two dates are
 * compared.
 */
#include "postproc/IDNumber.h"

#include <utility>

#include "util/Commanfunc.h"

namespace libPelvarodinex {

namespace {

// Weights of the first 17 characters; the weighted sum modulo 11 is the index into kCheckChars. A
// leading 1 followed by sixteen zeros sums to 7, which selects '5'.
const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
const char kCheckChars[] = "10X98765432";

struct Confusion {
    wchar_t from;
    wchar_t to;
};
// Table order is priority: ModifyIDNumber tries one pair at every allowed position before the next
// pair, and the first success wins. The sizes 8 and 2 are repeated there and must follow these
// tables.
const Confusion kMode1[8] = {{L'1', L'7'}, {L'1', L'4'}, {L'6', L'0'}, {L'8', L'3'},
                             {L'6', L'5'}, {L'8', L'9'}, {L'3', L'8'}, {L'0', L'6'}};
const Confusion kMode2[2] = {{L'4', L'1'}, {L'6', L'5'}};

wchar_t Best(const OCR_RESULT& r) { return static_cast<wchar_t>(r.wCode[0]); }
// Overwrites only the code. The distances stay those of the old reading, so CharConfidence does
// not change, and the replaced code is lost as a candidate.
void SetBest(OCR_RESULT& r, wchar_t c) { r.wCode[0] = static_cast<uint16_t>(c); }
// Candidate k and the best one change places, with their distances.
void Promote(OCR_RESULT& r, int k) {
    std::swap(r.wCode[0], r.wCode[k]);
    std::swap(r.wScore[0], r.wScore[k]);
}
bool In(wchar_t c, wchar_t lo, wchar_t hi) { return c >= lo && c <= hi; }
bool IsDigit(wchar_t c) { return In(c, L'0', L'9'); }

// First candidate of first..last (inclusive) passing `test`, or -1.
template <typename Test>
int FirstCandidate(const OCR_RESULT& r, int first, int last, Test test) {
    for (int k = first; k <= last; ++k)
        if (test(static_cast<wchar_t>(r.wCode[k]))) return k;
    return -1;
}

template <typename Test>
void PromoteFirst(OCR_RESULT& r, int first, int last, Test test) {
    const int k = FirstCandidate(r, first, last, test);
    if (k > 0) Promote(r, k);
}

int HkValue(wchar_t c) {
    if (IsDigit(c)) return c - L'0';
    if (In(c, L'A', L'Z')) return c - L'A' + 10;
    return -1;
}

std::vector<OCR_RESULT>* FirstUnitChars(COutPutResult& field) {
    if (field.vecRecogUnit.empty()) return nullptr;
    return &field.vecRecogUnit[0].recogInfo.vecResult;
}

}  // namespace

// Distances 30 and 120 give 75, equal ones give 0. After Promote the first distance can exceed the
// second, and the result turns negative: 60 and 40 give -50.
int CharConfidence(const OCR_RESULT& r) {
    if (r.wScore[1] == 0) return 0;
    return static_cast<int>((1.0 - static_cast<double>(r.wScore[0]) / static_cast<double>(r.wScore[1])) * 100.0);
}

// ---- CIDNumber

int CIDNumber::VerifyIDNumber(const std::vector<OCR_RESULT>& chars, int first, int last) {
    if (first < 0 || last != first + 17 || last >= static_cast<int>(chars.size())) return 0;
    int64_t sum = 0;
    for (int i = 0; i < 17; ++i) sum += (static_cast<int64_t>(Best(chars[static_cast<size_t>(first + i)])) - '0') * kWeights[i];
    // Codes below '0' contribute negative terms, and a negative sum would make sum % 11 a negative
    // index.
    if (sum < 0) return 0;
    return static_cast<wchar_t>(kCheckChars[sum % 11]) == Best(chars[static_cast<size_t>(last)]) ? 1 : 0;
}

int CIDNumber::ConfirmDateCorrect(std::vector<OCR_RESULT>& chars) {
    // Month and day tens are at 10 and 12 in the long form, at 8 and 10 in the short one, whose
    // year has two digits. The first candidate in range overwrites the reading; with none, the
    // digit stays.
    auto monthAndDay = [&chars](size_t month, size_t day) {
        const int m = FirstCandidate(chars[month], 0, 9, [](wchar_t c) { return In(c, L'0', L'1'); });
        if (m >= 0) SetBest(chars[month], static_cast<wchar_t>(chars[month].wCode[m]));
        const int d = FirstCandidate(chars[day], 0, 9, [](wchar_t c) { return In(c, L'0', L'3'); });
        if (d >= 0) SetBest(chars[day], static_cast<wchar_t>(chars[day].wCode[d]));
    };
    if (chars.size() == 18) {
        const wchar_t c6 = Best(chars[6]), c7 = Best(chars[7]);
        if (!((c6 == L'1' && c7 == L'9') || (c6 == L'2' && c7 == L'0'))) {
            // Only 19 and 20 are accepted as centuries. Otherwise the two-digit year decides: 85
            // is above 14 and gives 1985, 07 gives 2007.
            const int yy = (static_cast<int>(Best(chars[8])) - '0') * 10 + (static_cast<int>(Best(chars[9])) - '0');
            const bool last = yy > 14;
            SetBest(chars[6], last ? L'1' : L'2');
            SetBest(chars[7], last ? L'9' : L'0');
        }
        monthAndDay(10, 12);
        for (size_t i = 0; i < 17; ++i) {
            if (Best(chars[i]) != L'X') continue;
            const int k = FirstCandidate(chars[i], 1, 4, [](wchar_t c) { return In(c, L'1', L':'); });
            SetBest(chars[i], k >= 0 ? static_cast<wchar_t>(chars[i].wCode[k]) : L'1');
        }
    } else if (chars.size() == 15) {
        monthAndDay(8, 10);
    }
    return 1;
}

int CIDNumber::ModifyIDNumber(std::vector<OCR_RESULT>& chars, int mode) {
    const int n = static_cast<int>(chars.size());
    if (n == 16 || n == 17) {
        // One or two surplus characters come off the end whose distances add up higher. With 17
        // characters, 40 + 50 in front against 20 + 30 at the tail drops the front two; a tie
        // drops the tail.
        const int extra = n - 15;
        int64_t s1 = 0, s2 = 0;
        for (int i = 0; i < extra; ++i) {
            s1 += chars[static_cast<size_t>(i)].wScore[0];
            s2 += chars[static_cast<size_t>(n - extra + i)].wScore[0];
        }
        if (s2 < s1) chars.erase(chars.begin(), chars.begin() + extra);
        else chars.erase(chars.end() - extra, chars.end());
    } else if (n > 18) {
        // Slides an 18-character window over longer text. The first window that passes is returned
        // as it stands, without date fitting; failing that, the first 18 characters go on to the
        // steps below.
        for (int i = 0; i <= n - 18; ++i) {
            if (VerifyIDNumber(chars, i, i + 17)) {
                chars = std::vector<OCR_RESULT>(chars.begin() + i, chars.begin() + i + 18);
                return 1;
            }
        }
        chars.resize(18);
    }
    if (chars.size() == 15 || chars.size() == 18) ConfirmDateCorrect(chars);
    if (chars.size() != 18) return 0;

    const Confusion* pairs = mode == 1 ? kMode1 : mode == 2 ? kMode2 : nullptr;
    const int count = mode == 1 ? 8 : mode == 2 ? 2 : 0;
    std::vector<OCR_RESULT> copy = chars;
    for (int p = 0; p < count; ++p) {
        // Tries one substitution at a time, from the last character to the first: copy is reset to
        // chars after a failed trial, so changes never add up. Mode 1 skips the century and the
        // month and day tens, which ConfirmDateCorrect has just fitted.
        for (int pos = 17; pos >= 0; --pos) {
            if (mode == 1 && (pos == 6 || pos == 7 || pos == 10 || pos == 12)) continue;
            if (Best(copy[static_cast<size_t>(pos)]) != pairs[p].from) continue;
            SetBest(copy[static_cast<size_t>(pos)], pairs[p].to);
            if (VerifyIDNumber(copy, 0, 17)) {
                chars = copy;
                return 1;
            }
            copy = chars;
        }
    }
    return 0;
}

void CIDNumber::CheckIDNumber(COutPutResult& field) {
    // Units are tried from the front. One for which ModifyIDNumber does not return 1 is removed
    // unless it is the last left, so a field that had units keeps one.
    while (!field.vecRecogUnit.empty()) {
        CRecogUnit& unit = field.vecRecogUnit.front();
        const int mode = unit.recogInfo.locateInfo.nMinElementNum == 15 ? 1 : 2;
        if (ModifyIDNumber(unit.recogInfo.vecResult, mode) == 1) {
            field.vecRecogUnit.resize(1);
            return;
        }
        if (field.vecRecogUnit.size() == 1) return;
        field.vecRecogUnit.erase(field.vecRecogUnit.begin());
    }
}

// ---- hk_id_number_verify

int hk_id_number_verify::process(COutPutResult& field) {
    std::vector<OCR_RESULT>* chars = FirstUnitChars(field);
    if (!chars) return 0;
    return verifyEx(*chars) ? 1 : 0;
}

bool hk_id_number_verify::verifyEx(std::vector<OCR_RESULT>& chars) {
    const int n = static_cast<int>(chars.size());
    auto at = [&chars](int i) -> OCR_RESULT& { return chars[static_cast<size_t>(i)]; };
    // p is the supposed closing parenthesis. Before it come the check character at p - 1, the
    // opening parenthesis at p - 2, six digits at p - 8 to p - 3, a letter at p - 9 and perhaps
    // another at p - 10. Fewer than 10 characters give false.
    for (int i = 0; i <= n - 10; ++i) {
        const int p = n - 1 - i;
        // Chosen candidate per position p-10..p (-1: none chosen).
        int chosen[11];
        for (int& c : chosen) c = -1;
        const int check = FirstCandidate(at(p - 1), 0, 4, [](wchar_t c) { return IsDigit(c) || c == L'A'; });
        if (check < 0) return false;
        chosen[9] = check;
        int sum = HkValue(static_cast<wchar_t>(at(p - 1).wCode[check]));
        bool giveUp = false;
        // k is both the weight and the distance from the check character. Finding no digit at
        // weights 2 to 6 ends the whole search; at weight 7 it just moves on to the next window.
        for (int k = 2; k <= 7; ++k) {
            const int pos = p - 1 - k;
            const int d = FirstCandidate(at(pos), 0, 4, IsDigit);
            if (d < 0) {
                if (k < 7) return false;
                giveUp = true;
                break;
            }
            chosen[10 - 1 - k] = d;
            sum += k * (at(pos).wCode[d] - L'0');
        }
        if (giveUp) continue;

        // Promotes the chosen candidates in a copy of the span and writes the parentheses whatever
        // was read there. Assigning the copy to chars drops the text on both sides.
        auto build = [&](int first) {
            std::vector<OCR_RESULT> number(chars.begin() + first, chars.begin() + p + 1);
            for (int pos = first; pos <= p; ++pos) {
                OCR_RESULT& r = number[static_cast<size_t>(pos - first)];
                const int c = chosen[pos - (p - 10)];
                if (c > 0) Promote(r, c);
            }
            SetBest(number[number.size() - 3], L'(');
            SetBest(number.back(), L')');
            chars = number;
        };
        // The one-letter form is tried first, with 522 in place of the term that a first letter
        // would add with weight 9. For A123456(3) the digits give 77 and the check 3, so 80 + 8 *
        // 10 + 522 = 682 = 62 * 11.
        for (int a = 0; a < 5; ++a) {
            const int v = HkValue(static_cast<wchar_t>(at(p - 9).wCode[a]));
            if (v < 10) continue;
            if ((sum + 8 * v + 522) % 11 == 0) {
                chosen[1] = a;
                build(p - 9);
                return true;
            }
        }
        if (p >= 10) {
            for (int a = 0; a < 5; ++a) {
                const int v1 = HkValue(static_cast<wchar_t>(at(p - 10).wCode[a]));
                if (v1 < 10) continue;
                for (int b = 0; b < 5; ++b) {
                    const int v2 = HkValue(static_cast<wchar_t>(at(p - 9).wCode[b]));
                    if (v2 < 10) continue;
                    if ((sum + 8 * v2 + 9 * v1) % 11 == 0) {
                        chosen[0] = a;
                        chosen[1] = b;
                        build(p - 10);
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// ---- CSIDIssueExpiryDate

int CSIDIssueExpiryDate::CheckSIDIssueExpiryDate(COutPutResult& field) {
    std::vector<OCR_RESULT>* chars = FirstUnitChars(field);
    if (!chars || (chars->size() != 17 && chars->size() != 11)) return -1;
    // The format pass comes first so that the two dates are compared on fitted digits. Both
    // results are ignored: 0 tells that the length was acceptable, not that each digit could be
    // fitted.
    CheckDateFormat(field);
    CheckIssueExpiryDate(field);
    return 0;
}

int CSIDIssueExpiryDate::CheckDateFormat(COutPutResult& field) {
    CheckYear(field);
    CheckMonth(field);
    CheckDay(field);
    return 0;
}

namespace {
bool HasBoth(COutPutResult& field) {
    std::vector<OCR_RESULT>* chars = FirstUnitChars(field);
    return chars && chars->size() == 17;
}
}  // namespace

int CSIDIssueExpiryDate::CheckYear(COutPutResult& field) {
    CheckYearEx(field, 0, 1);
    if (HasBoth(field)) CheckYearEx(field, 9, 10);
    return 0;
}

int CSIDIssueExpiryDate::CheckMonth(COutPutResult& field) {
    CheckMonthEx(field, 4, 5);
    if (HasBoth(field)) CheckMonthEx(field, 13, 14);
    return 0;
}

int CSIDIssueExpiryDate::CheckDay(COutPutResult& field) {
    CheckDayEx(field, 6, 7);
    if (HasBoth(field)) CheckDayEx(field, 15, 16);
    return 0;
}

// Fits the year to 20 followed by 0 to 4. One century digit must already be right to justify
// changing the other; if neither is, the result is -1, but the decade digit at b + 1 is still
// fitted.
int CSIDIssueExpiryDate::CheckYearEx(COutPutResult& field, int a, int b) {
    std::vector<OCR_RESULT>* chars = FirstUnitChars(field);
    if (!chars || a < 0 || b < 0 || b + 1 >= static_cast<int>(chars->size()) || a >= static_cast<int>(chars->size()))
        return -1;
    OCR_RESULT& ra = (*chars)[static_cast<size_t>(a)];
    OCR_RESULT& rb = (*chars)[static_cast<size_t>(b)];
    OCR_RESULT& rc = (*chars)[static_cast<size_t>(b + 1)];
    int result = 0;
    if (Best(ra) == L'2') {
        if (Best(rb) != L'0') {
            const int k = FirstCandidate(rb, 1, 9, [](wchar_t c) { return c == L'0'; });
            if (k > 0) Promote(rb, k);
            else result = -1;
        }
    } else if (Best(rb) == L'0') {
        const int k = FirstCandidate(ra, 0, 9, [](wchar_t c) { return c == L'2' || c == L'O'; });
        if (k >= 0) {
            Promote(ra, k);
            SetBest(ra, L'2');
        } else {
            result = -1;
        }
    } else {
        result = -1;
    }
    if (!In(Best(rc), L'0', L'4')) PromoteFirst(rc, 1, 9, [](wchar_t c) { return In(c, L'0', L'4'); });
    return result;
}

int CSIDIssueExpiryDate::CheckMonthEx(COutPutResult& field, int a, int b) {
    std::vector<OCR_RESULT>* chars = FirstUnitChars(field);
    if (!chars || a < 0 || b < 0 || a >= static_cast<int>(chars->size()) || b >= static_cast<int>(chars->size()))
        return -1;
    OCR_RESULT& ra = (*chars)[static_cast<size_t>(a)];
    OCR_RESULT& rb = (*chars)[static_cast<size_t>(b)];
    if (!In(Best(ra), L'0', L'1')) PromoteFirst(ra, 0, 9, [](wchar_t c) { return In(c, L'0', L'1'); });
    if (Best(ra) == L'0' && !IsDigit(Best(rb))) PromoteFirst(rb, 0, 9, [](wchar_t c) { return In(c, L'1', L'9'); });
    else if (Best(ra) == L'1' && !In(Best(rb), L'0', L'2')) PromoteFirst(rb, 0, 9, [](wchar_t c) { return In(c, L'0', L'2'); });
    return 0;
}

int CSIDIssueExpiryDate::CheckDayEx(COutPutResult& field, int a, int b) {
    std::vector<OCR_RESULT>* chars = FirstUnitChars(field);
    if (!chars || a < 0 || b < 0 || a >= static_cast<int>(chars->size()) || b >= static_cast<int>(chars->size()))
        return -1;
    OCR_RESULT& ra = (*chars)[static_cast<size_t>(a)];
    OCR_RESULT& rb = (*chars)[static_cast<size_t>(b)];
    if (!In(Best(ra), L'0', L'3')) PromoteFirst(ra, 0, 9, [](wchar_t c) { return In(c, L'0', L'3'); });
    // Read after the tens were fitted, because it sets the range of the units: 38 becomes 30 when
    // '0' is the first units candidate in range.
    const wchar_t first = Best(ra);
    if (first == L'0') {
        if (!In(Best(rb), L'1', L'9')) PromoteFirst(rb, 0, 9, [](wchar_t c) { return In(c, L'1', L'9'); });
    } else if (first == L'1' || first == L'2') {
        if (!IsDigit(Best(rb))) PromoteFirst(rb, 0, 9, IsDigit);
    } else if (first == L'3') {
        if (!In(Best(rb), L'0', L'1')) PromoteFirst(rb, 0, 9, [](wchar_t c) { return In(c, L'0', L'1'); });
    }
    return 0;
}

int CSIDIssueExpiryDate::CheckIssueExpiryDate(COutPutResult& field) {
    if (field.vecRecogUnit.empty()) return -1;
    CheckIssueExpiryYear(field);
    CRecogUnit& unit = field.vecRecogUnit[0];
    // Refreshed here because the format pass may have changed characters, and CheckIssueExpiryYear
    // returns before its own call when there is only one date. Characters 4 to 7 are the issue
    // month and day, so 0229 reads as 229.
    unit.GetRecogString();
    // 29 February: the expiry day may differ from the issue day.
    if (CCommanfuncIDCard::Wtoi(unit.strRecogResult.Mid(4, 4).c_str()) != 229) {
        CheckIssueExpiryMonth(field);
        CheckIssueExpiryDay(field);
    }
    return 0;
}

int CSIDIssueExpiryDate::CheckIssueExpiryYear(COutPutResult& field) {
    if (!HasBoth(field)) return -1;
    CRecogUnit& unit = field.vecRecogUnit[0];
    unit.GetRecogString();
    std::vector<OCR_RESULT>& c = unit.recogInfo.vecResult;
    const int y1 = CCommanfuncIDCard::Wtoi(unit.strRecogResult.Mid(2, 2).c_str());
    const int y2 = CCommanfuncIDCard::Wtoi(unit.strRecogResult.Mid(11, 2).c_str());
    auto validSpan = [](int d) { return d == 5 || d == 10 || d == 20; };
    if (validSpan(y2 - y1)) return 0;
    bool lastRule = false;
    if (Best(c[3]) == Best(c[12])) {
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                if (validSpan(static_cast<int>(c[11].wCode[j]) - static_cast<int>(c[2].wCode[i]))) {
                    Promote(c[2], i);
                    Promote(c[11], j);
                    break;
                }
            }
        }
    } else if (Best(c[11]) - Best(c[2]) == 0 || Best(c[11]) - Best(c[2]) == 1) {
        // Looks for units digits 0 or 5 apart among the top three candidates. Issue 12 against
        // expiry 21 differs by 9; if '2' is the second candidate of the last digit, the pair 2 and
        // 2 is found and the expiry becomes 22.
        bool found = false;
        for (int i = 0; i < 3 && !found; ++i) {
            for (int j = 0; j < 3 && !found; ++j) {
                const int d = static_cast<int>(c[12].wCode[j]) - static_cast<int>(c[3].wCode[i]);
                if (d == 0 || d == 5) {
                    Promote(c[3], i);
                    Promote(c[12], j);
                    found = true;
                }
            }
        }
        lastRule = !found;
    } else {
        lastRule = true;
    }
    if (lastRule) {
        // With no such pair, the surer units digit is copied over the other. On equal confidence
        // the issue digit gives way.
        if (CharConfidence(c[12]) < CharConfidence(c[3])) SetBest(c[12], Best(c[3]));
        else SetBest(c[3], Best(c[12]));
    }
    return 0;
}

namespace {
// Issue and expiry dates share month and day: the less certain digit of a
// differing pair takes the other's.
template <typename Test>
void AgreeDigits(std::vector<OCR_RESULT>& c, size_t issue, size_t expiry, Test fits) {
    if (Best(c[issue]) == Best(c[expiry])) return;
    // If just one digit is out of range it loses, whatever its confidence: for month tens, issue
    // '7' against expiry '0' becomes '0'. When both fit, the issue digit yields on a tie.
    if (!fits(Best(c[issue])) || (fits(Best(c[expiry])) && CharConfidence(c[expiry]) >= CharConfidence(c[issue])))
        SetBest(c[issue], Best(c[expiry]));
    else
        SetBest(c[expiry], Best(c[issue]));
}
}  // namespace

int CSIDIssueExpiryDate::CheckIssueExpiryMonth(COutPutResult& field) {
    if (!HasBoth(field)) return -1;
    std::vector<OCR_RESULT>& c = field.vecRecogUnit[0].recogInfo.vecResult;
    AgreeDigits(c, 4, 13, [](wchar_t x) { return In(x, L'0', L'1'); });
    AgreeDigits(c, 5, 14, IsDigit);
    return 0;
}

int CSIDIssueExpiryDate::CheckIssueExpiryDay(COutPutResult& field) {
    if (!HasBoth(field)) return -1;
    std::vector<OCR_RESULT>& c = field.vecRecogUnit[0].recogInfo.vecResult;
    AgreeDigits(c, 6, 15, [](wchar_t x) { return In(x, L'0', L'3'); });
    AgreeDigits(c, 7, 16, IsDigit);
    return 0;
}

}  // namespace libPelvarodinex
