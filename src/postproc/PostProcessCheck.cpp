// Credibility of a post-processed card: main fields, identity numbers and
// machine-readable-zone check digits.
#include <cwchar>

#include "postproc/MRZ.h"
#include "postproc/PostProcess.h"
#include "postproc/PostProcessCheckers.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// Values of the check-digit rule for a whole line: a character outside
// digits, capitals and '<' takes the value of the character before it.
std::vector<int> LineValues(const wchar_t* text, int n) {
    std::vector<int> values(static_cast<size_t>(n));
    // The carried value starts at 0, so an unknown character at the front counts as 0. "A?<7"
    // gives 10, 10, 0, 7.
    int previous = 0;
    for (int i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') previous = c - L'0';
        else if (c >= L'A' && c <= L'Z') previous = c - L'A' + 10;
        else if (c == L'<') previous = 0;
        values[static_cast<size_t>(i)] = previous;
    }
    return values;
}

const int kWeights[3] = {7, 3, 1};

// Weighted sum of positions first..last, weights from 7.
int StretchSum(const std::vector<int>& values, int first, int last) {
    int sum = 0;
    // The weights restart at 7 for every stretch: the values 1, 2, 3, 4 give 7 + 6 + 3 + 28 = 44,
    // so the check digit is 4.
    for (int i = first; i <= last; ++i) sum += values[static_cast<size_t>(i)] * kWeights[(i - first) % 3];
    return sum;
}

bool DigitIs(wchar_t c, int sum) { return c == static_cast<wchar_t>(L'0' + sum % 10); }

// Weighted sum over several stretches, the weights running on across them.
int CompositeSum(const std::vector<int>& values, std::initializer_list<std::pair<int, int>> stretches) {
    int sum = 0, k = 0;
    // k is not reset between stretches. After the 25 positions 5..29 the next stretch starts with
    // weight 3, as 25 % 3 is 1.
    for (const auto& s : stretches)
        for (int i = s.first; i <= s.second; ++i) sum += values[static_cast<size_t>(i)] * kWeights[k++ % 3];
    return sum;
}

CStdStr<wchar_t> JoinedFinal(const COutPutResult& field) {
    CStdStr<wchar_t> text;
    for (const CRecogUnit& unit : field.vecRecogUnit) text += unit.strRecogResult;
    return text;
}

// Joins the text as recognised, before post-processing; JoinedFinal joins the processed text.
// Comparing the two shows whether a correction changed what was read.
CStdStr<wchar_t> JoinedRaw(const COutPutResult& field) {
    CStdStr<wchar_t> text;
    for (const CRecogUnit& unit : field.vecRecogUnit) text += unit.strRawResult;
    return text;
}

bool BeginsWithPermitRegion(const CStdStr<wchar_t>& text) {
    const CStdStr<wchar_t> head = text.Left(2);
    return head == L"81" || head == L"82" || head == L"83";
}

// Document letters of line 1 by the recognised kind; other kinds accept
// the field's own first letter.
bool DocumentLetterAllowed(int documentKind, wchar_t letter, wchar_t fieldFirst) {
    const wchar_t* allowed = nullptr;
    switch (documentKind) {
        case 9: allowed = L"AW"; break;
        case 10: allowed = L"T"; break;
        case 11: allowed = L"D"; break;
        case 12: allowed = L"VRT"; break;
        case 13: allowed = L"P"; break;
        case 2006: allowed = L"IDCA"; break;
        default: return letter == fieldFirst;
    }
    // wcschr also finds the terminator, so a zero letter would pass; the caller tests for an empty
    // raw text first.
    return std::wcschr(allowed, letter) != nullptr;
}

}  // namespace

// Checks the main fields in order. A broken number, letter or check digit returns -2, -3 or -4 at
// once, while empty or low-confidence fields are only counted and give -1 after all fields have
// passed. A hard failure therefore outranks a weak field, even one met earlier.
int CPostProcess::CheckRecogResult(CIDCardTemplate& tmpl, CStdStr<wchar_t> dataDirectory, int documentKind) {
    CStaticTime scope("CPostProcess::CheckRecogResult");
    m_strDataDirectory = dataDirectory;
    const std::vector<COutPutResult> fields = tmpl.vecOutPutResult;
    int weak = 0;
    // Collects text over several fields: type 32 adds its line and type 33 adds the next and runs
    // the check, so the fields must come in that order.
    CStdStr<wchar_t> threeLine;
    for (const COutPutResult& field : fields) {
        if (!field.bMainField) continue;
        const CStdStr<wchar_t>& text = field.strResult;
        // An empty field counts as weak and skips the checks by type, which read its characters.
        if (text.empty()) {
            ++weak;
            continue;
        }
        if (field.nConfidence < field.nRejectThresh) ++weak;
        switch (field.cellRecogType) {
            case 7:
                // Types 7 and 29 share the number check but split the region codes: 81, 82 and 83
                // are refused here and required there.
                if (CheckSecondIDNumber(text) != 0 || BeginsWithPermitRegion(text)) return -2;
                break;
            case 29:
                if (CheckSecondIDNumber(text) != 0 || !BeginsWithPermitRegion(text)) return -2;
                break;
            case 8:
            case 10:
            case 25: {
                const CStdStr<wchar_t> raw = JoinedRaw(field);
                // The order matters: the test for an empty text protects GetAt(0). The first
                // letter must suit the document kind and must not have been changed by
                // post-processing.
                if (raw.empty() || !DocumentLetterAllowed(documentKind, raw.GetAt(0), text.GetAt(0)) ||
                    raw.GetAt(0) != text.GetAt(0))
                    return -3;
                break;
            }
            case 9:
            case 26:
                if (CheckMRZ2(JoinedFinal(field).c_str()) != 0) return -4;
                break;
            case 32:
                threeLine += JoinedRaw(field);
                break;
            case 33:
                threeLine += JoinedRaw(field);
                if (CheckTD1(threeLine.c_str()) != 0) return -4;
                break;
            case 35:
            case 36:
                // CMRZ reports failure as 0, the reverse of the CheckMRZ2 and CheckTD1 results
                // above.
                if (CMRZ().HKAndMacao(JoinedFinal(field), field.cellRecogType == 35 ? 1 : 2) == 0) return -4;
                break;
            case 37:
                if (CMRZ().Taiwan(JoinedFinal(field)) == 0) return -4;
                break;
            default:
                break;
        }
    }
    return weak > 0 ? -1 : 0;
}

int CPostProcess::CheckMRZ2(const wchar_t* line) {
    if (line == nullptr) return -1;
    const size_t length = std::wcslen(line);
    if (length != 36 && length != 44) return -1;
    const CStdStr<wchar_t> text(line);
    const std::vector<int> v = CMRZ::CheckValues(text);
    const int head = CMRZ::CheckTD3Head(text, v);
    if (head != 0) return head;
    if (length == 36) {
        // Visa lines carry no composite digit.
        if (v[35] != CMRZ::StretchSum(v, 28, 34) % 10) return 4;
        return 7;
    }
    if (!CMRZ::TD3OptionalPasses(v)) return 4;
    return line[43] == CMRZ::TD3CompositeDigit(v) ? 0 : 5;
}

// Takes the first two 30-character lines joined without a break, so position 30 opens the second
// line. The digit at 14 covers the document number, 36 the birth date, 44 the expiry date and 59
// the composite. The result is 1, 2 or 3 for the first digit that fails.
int CPostProcess::CheckTD1(const wchar_t* text) {
    if (text == nullptr || std::wcslen(text) != 60) return -1;
    const std::vector<int> v = LineValues(text, 60);
    if (!DigitIs(text[14], StretchSum(v, 5, 13))) return 1;
    if (!DigitIs(text[36], StretchSum(v, 30, 35))) return 1;
    if (!DigitIs(text[44], StretchSum(v, 38, 43))) return 2;
    return DigitIs(text[59], CompositeSum(v, {{5, 29}, {30, 36}, {38, 44}, {48, 58}})) ? 0 : 3;
}

int CPostProcess::CheckSecondIDNumber(CStdStr<wchar_t> number) {
    const int n = number.GetLength();
    if (n != 15 && n != 18) return -1;
    // Three equal pairs at the front, as in 111111, are filler rather than a region code and get
    // their own result.
    if (number.Mid(0, 2) == number.Mid(2, 2) && number.Mid(2, 2) == number.Mid(4, 2)) return -3;

    static const wchar_t* const kRegions[] = {L"11", L"12", L"13", L"14", L"15", L"21", L"22", L"23", L"31",
                                              L"32", L"33", L"34", L"35", L"36", L"37", L"41", L"42", L"43",
                                              L"44", L"45", L"46", L"50", L"51", L"52", L"53", L"54", L"61",
                                              L"62", L"63", L"64", L"65", L"81", L"82", L"83"};
    // Faults are counted instead of returned, but one is enough for -2.
    int faults = 0;
    const CStdStr<wchar_t> region = number.Left(2);
    bool known = false;
    for (const wchar_t* code : kRegions) known = known || region == code;
    if (!known) ++faults;
    const bool full = n == 18;
    if (full) {
        const CStdStr<wchar_t> century = number.Mid(6, 2);
        if (century != L"19" && century != L"20") ++faults;
    }
    // The birth date starts at position 6 in both forms. The long form has a four-digit year,
    // which puts the month at 10; the short form has two digits, which puts it at 8.
    const int month = CCommanfuncIDCard::Wtoi(number.Mid(full ? 10 : 8, 2).c_str());
    if (month < 1 || month > 12) ++faults;
    const int day = CCommanfuncIDCard::Wtoi(number.Mid(full ? 12 : 10, 2).c_str());
    if (day < 1 || day > 31) ++faults;
    // X is a check character, allowed only at the last place of the long form.
    if (number.Left(full ? 17 : 15).Find(L'X') >= 0) ++faults;
    if (full) {
        static const int kFactors[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int64_t sum = 0;
        // Each of the first 17 digits is multiplied by its factor, and the remainder by 11 picks
        // the check character: a sum of 167 leaves 2, which selects X.
        for (int i = 0; i < 17; ++i)
            sum += static_cast<int64_t>(kFactors[i]) * (static_cast<int64_t>(number.GetAt(i)) - L'0');
        // Characters below '0' can make the sum negative; no check
        // character matches it.
        const int64_t at = sum % 11;
        if (at < 0 || number.GetAt(17) != L"10X98765432"[at]) ++faults;
    }
    return faults > 0 ? -2 : 0;
}

}  // namespace libPelvarodinex
