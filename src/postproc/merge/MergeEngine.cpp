// The rule engine, the references and the support operations.
#include <stdint.h>

#include <algorithm>

#include "postproc/merge/DictUnits.h"
#include "postproc/merge/OutputOptimization.h"

namespace libPelvarodinex {

// The first field with the index wins. The pointer leads into the template's own list, so it holds
// only until that list grows or shrinks.
COutPutResult* COutputOptimizationProcess::FieldByIndex(int index) {
    if (!m_pTemplate) return nullptr;
    for (COutPutResult& field : m_pTemplate->vecOutPutResult)
        if (field.nIndex == index) return &field;
    return nullptr;
}

// Turns the kind and index of a rule into a pointer to the text itself, so operations read and
// write the template in place. Kind 4 is a field's result, 5 its raw text and 2 a recognition
// unit's result. If nothing matches, the default Ref goes back, and operations test its text
// before use.
COutputOptimizationProcess::Ref COutputOptimizationProcess::FindRef(int kind, int index, bool allowRaw) {
    Ref ref;
    if (!m_pTemplate) return ref;
    // Kind 5 counts only when the caller allows it; otherwise it runs through to the empty Ref at
    // the end.
    if (kind == 4 || (kind == 5 && allowRaw)) {
        COutPutResult* field = FieldByIndex(index);
        if (!field) return ref;
        if (kind == 5) {
            // The raw text of a field lives in its first unit.
            if (field->vecRecogUnit.empty()) return ref;
            ref.text = &field->vecRecogUnit[0].strRawResult;
        } else {
            ref.text = &field->strResult;
        }
        ref.kind = kind;
        ref.field = field;
        return ref;
    }
    if (kind == 2) {
        std::vector<CRecogUnit>& units = m_pTemplate->vecRecogUnit;
        for (size_t i = 0; i < units.size(); ++i) {
            if (units[i].nIndex != index) continue;
            ref.text = &units[i].strRecogResult;
            ref.kind = 2;
            ref.unit = &units[i];
            // The position in the list is kept beside the pointer, since it can differ from
            // nIndex.
            ref.unitPos = static_cast<int>(i);
            return ref;
        }
    }
    return ref;
}

int COutputOptimizationProcess::MergeProcess(CIDCardTemplate& cardTemplate, CStdStr<wchar_t> dataDirectory) {
    // The template is borrowed, not owned, and the pointer stays set after the return, so it must
    // not be used once the template is gone.
    m_pTemplate = &cardTemplate;
    // Rules may not change the list they run from, but a copy keeps the
    // walk safe whatever an operation does to the template.
    const std::vector<CMergeUnit> rules = cardTemplate.vecMergeUnit;
    // Rules run in list order and each sees what earlier ones wrote, so their order is part of the
    // card's setup. Their results are ignored: a rule that answers 0 does not stop the rest.
    for (const CMergeUnit& rule : rules) MergeUnitProcess(rule, dataDirectory);
    return 1;
}

int COutputOptimizationProcess::MergeUnitProcess(const CMergeUnit& rule, CStdStr<wchar_t> dataDirectory) {
    if (!m_pTemplate) return 0;
    // The numbers come from the rule data, so an operation must keep its number. 3, 9 and 34 have
    // no operation and answer 0 like any unknown number. Only the operations that receive
    // dataDirectory work with the data files.
    switch (rule.nOperateType) {
    case 1: return ReplaceUnit(rule);
    case 2: return InsertUnit(rule);
    case 4: return InsertString(rule);
    case 5: return ConditionReplace(rule);
    case 6: return ConditonMatchReplace(rule);
    case 7: return ConditionReplaceString(rule);
    case 8: return UpperUniTString(rule);
    case 10: return ConditonMatchDelete(rule);
    case 11: return ConditonMatchDeleteSpecifiedChar(rule);
    case 12: return ConditionMatchUpperUnit(rule);
    case 13: return TrimUnitLeft(rule);
    case 14: return TrimUnitRight(rule);
    case 15: return VerifyUnitByStrMatch(rule);
    case 16: return ConditionUpperUnit(rule);
    case 17: return ProcessDate(rule);
    case 18: return ProcessChnDate(rule);
    case 19: return ProcessBirth(rule);
    case 20: return ProcessNewPPIssueDate(rule);
    case 21: return InsertFromStartPos(rule);
    case 22: return InsertFromEndPos(rule);
    case 23: return OperateSex(rule);
    case 24: return OperateVehicleDate(rule);
    case 25: return OperateDrivingDate(rule);
    case 26: return OperateVehicle2Date(rule);
    case 27: return OperateExchangeResult(rule);
    case 28: return ReplacePartialStringByMeetMatchRate(rule);
    case 29: return DeriveBothSideResultInText(rule);
    case 30: return IDCheckAddressProcess(rule, dataDirectory);
    case 31: return SIDCardBirthIDNumber(rule);
    case 32: return CheckCHNPassportAddress(rule, dataDirectory);
    case 33: return OperateDrivingDate2(rule);
    case 35: return SIDCardReplaceHanzi(rule);
    case 36: return SIDCardRReplaceDate(rule);
    case 37: return transChineseCommercialCode(rule, dataDirectory);
    case 38: return correctChineseByCommercialCode(rule, dataDirectory);
    case 39: return filterByCharset(rule);
    case 40: return SelectMaxMatchVehicleType(rule, dataDirectory);
    case 41: return CheckDateCentury(rule);
    case 42: return ReplaceString(rule);
    case 43: return CheckDate(rule);
    case 44: return ConditionUnemptyReplace(rule);
    case 45: return delete_content_before_detiction(rule);
    case 46: return delete_content_after_detiction(rule);
    case 47: return DeleteFromEndPos(rule);
    default: return 0;
    }
}

// Drops the loaded tables; the commercial codes are read again at their next loadData.
void COutputOptimizationProcess::Free() {
    m_commercialCode.Free();
    m_vehicle.Free();
}

// Slides the shorter text along the longer and counts equal characters at each offset. BCX against
// ABCD gives offset 1 with count 2. The offset always refers to the longer text, whichever
// argument that is.
int COutputOptimizationProcess::GetMaxMatchPos(CStdStr<wchar_t>& a, CStdStr<wchar_t>& b, int& count) {
    count = 0;
    if (a.IsEmpty() || b.IsEmpty()) return -1;
    const CStdStr<wchar_t>& longer = a.GetLength() > b.GetLength() ? a : b;
    const CStdStr<wchar_t>& shorter = a.GetLength() > b.GetLength() ? b : a;
    const int n = shorter.GetLength();
    int best = -1;
    for (int o = 0; o <= longer.GetLength() - n; ++o) {
        int same = 0;
        for (int k = 0; k < n; ++k) same += shorter[static_cast<size_t>(k)] == longer[static_cast<size_t>(o + k)] ? 1 : 0;
        // Only a strictly better count replaces the best, so the leftmost offset wins a tie, and
        // -1 remains when no character agrees anywhere.
        if (same > count) {
            count = same;
            best = o;
        }
    }
    return best;
}

// One minus the edit distance divided by the longer length: 1234 and 1254 differ by one
// substitution, which gives 0.75. An empty text gives 0 even against another empty one, which also
// keeps the divisor above zero.
double COutputOptimizationProcess::CalSimilarityOnTwoString(CStdStr<wchar_t> a, CStdStr<wchar_t> b) {
    if (a.IsEmpty() || b.IsEmpty()) return 0.0;
    const size_t n = a.size();
    const size_t m = b.size();
    // Two rows are enough, because each cell needs only the row above and the cell to its left.
    std::vector<int> prev(m + 1);
    std::vector<int> cur(m + 1);
    for (size_t j = 0; j <= m; ++j) prev[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        cur[0] = static_cast<int>(i);
        for (size_t j = 1; j <= m; ++j) {
            const int substitute = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            cur[j] = std::min(std::min(prev[j] + 1, cur[j - 1] + 1), substitute);
        }
        prev.swap(cur);
    }
    // After the last swap the finished row is in prev, not cur.
    return 1.0 - static_cast<double>(prev[m]) / static_cast<double>(std::max(n, m));
}

// A list that already has lines is taken as loaded and the path is not looked at, so each
// dictionary needs its own list.
int COutputOptimizationProcess::ReadDictionaryFile(const CStdStr<wchar_t>& path, std::vector<CStdStr<wchar_t>>& lines) {
    if (!lines.empty()) return 1;
    std::vector<uint16_t> units;
    if (!ReadDictUnits(path.c_str(), units)) return 0;
    CStdStr<wchar_t> line;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0x0D && i + 1 < units.size() && units[i + 1] == 0x0A) {
            // A line is stored only when its CR LF is met, so the last entry of a dictionary needs
            // one too.
            lines.push_back(line);
            line.Empty();
            ++i;
            continue;
        }
        line += static_cast<wchar_t>(units[i]);
    }
    return 1;
}

// Tests the check character of an 18-character identity number. The caller passes 18 values, each
// the character less '0'.
int COutputOptimizationProcess::CorrentIDNumber(int* values) {
    static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char kCheck[] = "10X98765432";
    if (!values) return 0;
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        if (values[i] < 0 || values[i] > 9) return 0;
        sum += values[i] * kWeights[i];
    }
    // A weighted sum of 167 leaves 2 modulo 11, which calls for X; as a value that is 'X' - '0',
    // or 40, which is why the last value is not held to 0 to 9.
    return kCheck[sum % 11] == values[17] + '0' ? 1 : 0;
}

// Tests the written form only, with years starting 10, 19, 20 or 29; the length of the month is
// not considered, unlike in CheckDate.
int COutputOptimizationProcess::isDateYYYYMMDD(CStdStr<wchar_t>& text) {
    if (text.GetLength() != 10) return 0;
    auto at = [&text](int i) { return text[static_cast<size_t>(i)]; };
    auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    if (at(0) != L'1' && at(0) != L'2') return 0;
    if (at(1) != L'0' && at(1) != L'9') return 0;
    if (!digit(at(2)) || !digit(at(3)) || at(4) != L'-' || at(7) != L'-') return 0;
    if (at(5) == L'0') {
        if (at(6) == L'0') return 0;
    } else if (at(5) == L'1') {
        if (at(6) != L'0' && at(6) != L'1' && at(6) != L'2') return 0;
    } else {
        return 0;
    }
    const wchar_t d0 = at(8);
    const wchar_t d1 = at(9);
    if (d0 == L'0') return d1 != L'0' ? 1 : 0;
    if (d0 == L'1' || d0 == L'2') return digit(d1) ? 1 : 0;
    if (d0 == L'3') return d1 == L'0' || d1 == L'1' ? 1 : 0;
    return 0;
}

int COutputOptimizationProcess::IsFind(CStdStr<wchar_t> text) {
    static const wchar_t* const kPrefixes[20] = {L"LDC", L"LFV", L"LSV", L"LZW", L"LVS", L"LVD", L"LS5H",
                                                 L"LNB", L"SALF", L"LSY", L"LZY", L"LFZ", L"LA",  L"LFB",
                                                 L"LKL", L"LJ",  L"LS5A", L"LS4B", L"LNP", L"WDB"};
    for (const wchar_t* prefix : kPrefixes) {
        const int at = text.Find(prefix);
        // A prefix may start at index 0, 1 or 2, which allows for up to two stray characters in
        // front of it.
        if (at >= 0 && at <= 2) return 1;
    }
    return 0;
}

}  // namespace libPelvarodinex
