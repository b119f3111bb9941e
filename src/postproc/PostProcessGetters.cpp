// Result queries on the sorted output fields, the document name, and the
// word lists freed at tear-down.
#include <algorithm>
#include <cwchar>

#include "postproc/PostProcess.h"
#include "postproc/PostProcessCheckers.h"

namespace libPelvarodinex {

namespace {

// Field number i is looked for at positions min(count - 1, i) down to
// max(i - 1, 0) only: the sorted fields are numbered from 0 or from 1.
COutPutResult* FindField(std::vector<COutPutResult>& fields, int index) {
    // With five fields numbered from 1, number 5 gives position 4 for both bounds, and number 3
    // tries position 3, then 2. An empty list or a negative number leaves highest below lowest, so
    // nothing is read.
    const int highest = std::min(static_cast<int>(fields.size()) - 1, index);
    const int lowest = std::max(index - 1, 0);
    for (int p = highest; p >= lowest; --p)
        if (fields[static_cast<size_t>(p)].nIndex == index) return &fields[static_cast<size_t>(p)];
    return nullptr;
}

// length comes in as the room without the terminator and goes out as the text's length, also when
// the answer is 1; the buffer is then untouched and the caller can retry with enough room. A text
// that just fits writes length + 1 characters.
int CopyOut(const CStdStr<wchar_t>& text, wchar_t* buffer, int& length) {
    const int given = length;
    length = text.GetLength();
    if (length > given) return 1;
    std::wmemcpy(buffer, text.c_str(), static_cast<size_t>(length) + 1);
    return 0;
}

}  // namespace

int CPostProcess::GetRecogResult(std::vector<COutPutResult>& fields, int index, wchar_t* buffer, int& length) {
    const COutPutResult* field = FindField(fields, index);
    if (field == nullptr) return 3;
    return CopyOut(field->strResult, buffer, length);
}

int CPostProcess::GetFieldName(std::vector<COutPutResult>& fields, int index, int english, wchar_t* buffer,
                               int& length) {
    const COutPutResult* field = FindField(fields, index);
    if (field == nullptr) return 3;
    // Template sets 4 and 6 give the English name whatever the caller asks for.
    const bool useEnglish = m_nTemplateSet == 4 || m_nTemplateSet == 6 || english == 1;
    return CopyOut(useEnglish ? field->cellNameEng : field->cellName, buffer, length);
}

int CPostProcess::GetFieldAttribute(std::vector<COutPutResult>& fields, int index) {
    const COutPutResult* field = FindField(fields, index);
    // 0 also stands for a field that was not found.
    return field == nullptr ? 0 : field->nContentType;
}

int CPostProcess::GetFieldConf(std::vector<COutPutResult>& fields, int index) {
    if (index < 0 || index >= static_cast<int>(fields.size())) return 0;
    const COutPutResult* field = FindField(fields, index);
    return field == nullptr ? 0 : field->nConfidence;
}

int CPostProcess::GetRecogFieldPos(std::vector<COutPutResult>& fields, int index, int& left, int& top, int& right,
                                   int& bottom) {
    const int highest = std::min(static_cast<int>(fields.size()) - 1, index);
    if (highest < std::max(index - 1, 0)) return 3;
    const COutPutResult& field = fields[static_cast<size_t>(highest)];
    if (field.nIndex != index) return 4;
    if (field.nContentType != 1 && field.nContentType != 3) return 1;
    left = field.rcPosition.left;
    top = field.rcPosition.top;
    right = field.rcPosition.right;
    bottom = field.rcPosition.bottom;
    // The coordinates are already written when 2 reports a box without width or height.
    return left == right || top == bottom ? 2 : 0;
}

// Joins the characters of the field's units in their order; out is emptied first, so a missing
// field leaves it empty.
int CPostProcess::GetOcrResult(std::vector<COutPutResult>& fields, int index, std::vector<OCR_RESULT>& out) {
    out.clear();
    const COutPutResult* field = FindField(fields, index);
    if (field == nullptr) return 3;
    for (const CRecogUnit& unit : field->vecRecogUnit)
        out.insert(out.end(), unit.recogInfo.vecResult.begin(), unit.recogInfo.vecResult.end());
    return 0;
}

int CPostProcess::GetIDCardName(CIDCardTemplate& tmpl, int english, wchar_t* buffer, int& length) {
    if (tmpl.nMainDocumentID == -1) return -1;
    const CStdStr<wchar_t> name(english != 0 ? tmpl.engDocumentName : tmpl.chDocumentName);
    CStdStr<wchar_t> result = name;
    // A variable name gets the country in front of it, taken from the first field marked as
    // country code. When that field, the table or the entry is missing, the plain name stands.
    if (tmpl.bVariableName) {
        const COutPutResult* countryField = nullptr;
        for (const COutPutResult& field : tmpl.vecOutPutResult) {
            if (field.bCountryCode) {
                countryField = &field;
                break;
            }
        }
        CCountryCodeProcessor& countries = m_checkers->countryCodes;
        if (countryField != nullptr && !countryField->strResult.empty() &&
            countries.ReadDicFile(m_strDataDirectory) == 1) {
            CStdStr<wchar_t> country;
            countries.GetCountryName(countryField->strResult, english != 0, country);
            // English names are joined with a space, Chinese ones directly.
            if (!country.empty()) result = english != 0 ? country + L" " + name : country + name;
        }
    }
    return CopyOut(result, buffer, length);
}

// The split follows the province table, or just the administrative marks when no address field has
// loaded it yet.
int CPostProcess::SplitChnAddress(const wchar_t* address, wchar_t* out, int length) {
    return m_checkers->address.SplitAddrChn(address, out, length);
}

// The authority, brand and place lists are class-wide, so this empties them for other
// post-processors too; the next use reads them again.
void CPostProcess::FreeDicData() {
    Checkers& c = *m_checkers;
    c.issueAuthority.Free();
    c.issueAuthority.Free4ITS();
    c.brandModel.Free();
    c.countryCodes.Free();
    c.mergeRules.Free();
    c.birthIssuePlace.Free();
}

}  // namespace libPelvarodinex
