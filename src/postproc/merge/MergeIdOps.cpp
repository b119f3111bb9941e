// Merge operations on Chinese identity numbers: sex, birth date, digit
// candidates and the address check.
#include "postproc/merge/AdminDivision.h"
#include "postproc/merge/OutputOptimization.h"

namespace libPelvarodinex {

namespace {

// Fills in or corrects the sex, birth date and number texts of an identity card from one another.
// OperateSex and SIDCardRReplaceDate work on the two texts a rule names, while
// SIDCardBirthIDNumber and SIDCardReplaceHanzi go through m_pTemplate directly, which must point
// at the card before they run. Edits are made in place, so the order of the rules decides which
// number a later operation reads. An answer of 0 means that a text or a condition the operation
// needs was missing.
typedef CStdStr<wchar_t> Text;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Characters 7 to 14 of the number as a hyphenated date.
Text BirthFrom(const Text& id) { return id.Mid(6, 4) + L"-" + id.Mid(10, 2) + L"-" + id.Mid(12, 2); }

}  // namespace

int COutputOptimizationProcess::OperateSex(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const wchar_t first = dst.text->GetAt(0);
    // A sex that was already read from the card wins over the one derived from the number.
    if (first == L'男' || first == L'女') return 1;
    const Text& s = *src.text;
    auto odd = [](wchar_t c) { return IsDigit(c) && (c - L'0') % 2 == 1; };
    bool male = true;
    // Parity of the sequence digit decides: odd is male. It is the 17th character of an
    // 18-character number and the last of a 15-character one, so a 7 there gives male and a 4
    // female.
    if (s.GetLength() == 18)
        male = odd(s.GetAt(16));
    else if (s.GetLength() == 15)
        male = s.GetAt(14) == L'X' || odd(s.GetAt(14));
    *dst.text = male ? L"男" : L"女";
    return 1;
}

int COutputOptimizationProcess::IDCheckAddressProcess(const CMergeUnit& rule, CStdStr<wchar_t> dataDirectory) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text) return 0;
    if (dst.text) m_IDCheckAddress.IDCheckAddressProcess(src.text, dst.text, dataDirectory);
    return 1;
}

int COutputOptimizationProcess::SIDCardBirthIDNumber(const CMergeUnit& rule) {
    std::vector<COutPutResult>& fields = m_pTemplate->vecOutPutResult;
    Text n;
    if (!m_pTemplate->vecRecogUnit.empty() && !fields.empty() && !fields.back().vecRecogUnit.empty() &&
        fields.back().vecRecogUnit[0].nIndex == rule.nSrcUnitIndex) {
        // The number is brought to exactly 18 characters, with X for whatever is not a digit. The
        // checks below index all 18 without testing the length.
        for (wchar_t c : fields.back().strResult) n += IsDigit(c) ? c : L'X';
        if (n.GetLength() > 18) n = n.Right(18);
        while (n.GetLength() < 18) n += L'X';
    }
    COutPutResult* idField = FieldByIndex(rule.nSrcUnitIndex);
    COutPutResult* birthField = FieldByIndex(rule.nDestUnitIndex);
    Text id = idField ? n : Text();
    Text birth = birthField ? birthField->strResult : Text();
    // An id that is not empty proves that idField exists, so the write at the end needs no test of
    // its own.
    if (id.IsEmpty()) return 0;

    if (birth.GetLength() == 10) {
        int values[18];
        for (int i = 0; i < 18; ++i) values[i] = n[static_cast<size_t>(i)] - L'0';
        // A number that passes its check overrules the printed date. Otherwise the date is tried
        // inside the number: 1990-01-02 becomes 19900102 in values 6 to 13, and the check runs
        // again.
        if (CorrentIDNumber(values)) {
            birth = BirthFrom(n);
        } else {
            Text digits = birth;
            digits.Remove(L'-');
            bool verified = false;
            if (digits.GetLength() >= 8) {
                for (int i = 0; i < 8; ++i) values[6 + i] = digits[static_cast<size_t>(i)] - L'0';
                verified = CorrentIDNumber(values) == 1;
            }
            // Only the eight digits that were checked go into the number.
            if (verified)
                id = n.Left(6) + digits.Left(8) + n.Right(4);
            else
                birth = BirthFrom(id);
        }
    } else {
        // Without a ten-character date there is nothing to compare, so the number supplies it.
        birth = BirthFrom(id);
    }
    if (birthField) birthField->strResult = birth;
    idField->strResult = id;
    return 1;
}

int COutputOptimizationProcess::SIDCardReplaceHanzi(const CMergeUnit& rule) {
    std::vector<CRecogUnit>& units = m_pTemplate->vecRecogUnit;
    if (units.empty() || units[0].bRecog) return 0;
    Text t;
    if (units[0].nIndex == rule.nSrcUnitIndex) {
        for (const OCR_RESULT& r : units[0].recogInfo.vecResult) {
            // Takes the first candidate that can stand in a number: O, 0, D gives 0. A character
            // with no such candidate adds nothing, so the result may be shorter.
            for (uint16_t code : r.wCode) {
                if (IsDigit(static_cast<wchar_t>(code)) || code == L'X') {
                    t += static_cast<wchar_t>(code);
                    break;
                }
            }
        }
    }
    COutPutResult* field = FieldByIndex(rule.nSrcUnitIndex);
    if (!field || t.IsEmpty()) return 0;
    field->strResult = t;
    return 1;
}

int COutputOptimizationProcess::SIDCardRReplaceDate(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const int p = rule.nProcessPos;
    // The eight characters from p on give way to the date without hyphens. With p = 6 that is the
    // birth date of an 18-character number.
    if (p >= 0 && p < dst.text->GetLength()) {
        Text date = *src.text;
        date.Remove(L'-');
        const Text seg = dst.text->Mid(p, 8);
        dst.text->Replace(seg, date);
    }
    return 1;
}

}  // namespace libPelvarodinex
