/*
 * Reads the output field records of a template and formats recognised text by their rules.
 * COutPutResult reads a field's settings and, where its flags ask for it, the nested format and
 * classification records. CFormatInfo::FormatChars then takes a text through the replacement rules
 * in list order, a name or date formatter chosen by the field type, and a final comparison with
 * strOutFormat that may bring in the default.
 */
#include "template/OutPutResult.h"

#include <algorithm>
#include <initializer_list>

#include "postproc/DateProcess.h"
#include "postproc/NameCH.h"
#include "postproc/NameEN.h"
#include "template/TemplateValues.h"
#include "util/CharFind.h"

namespace libPelvarodinex {

const CStdStringW CReplaceChar::mark_CReplaceChar = L"CReplaceChar";
const CStdStringW CReplaceChar::mark_vecCReplaceChar = L"vecCReplaceChar";
const CStdStringW CReplaceChar::attrN_oldChar = L"oldChar";
const CStdStringW CReplaceChar::attrN_newChar = L"newChar";

const CStdStringW CFormatInfo::mark_CFormatInfo = L"CFormatInfo";
const CStdStringW CFormatInfo::attrN_strInFormat = L"strInFormat";
const CStdStringW CFormatInfo::attrN_strOutFormat = L"strOutFormat";
const CStdStringW CFormatInfo::attrN_strDefault = L"strDefault";

const CStdStringW COand0Classify::mark_COand0Classify = L"COand0Classify";
const CStdStringW COand0Classify::attrN_strAllIndex = L"strAllIndex";

const CStdStringW COutPutResult::mark_vecOutPutResult = L"vecOutPutResult";
const CStdStringW COutPutResult::mark_OutPutResult = L"COutPutResult";
const CStdStringW COutPutResult::attrN_nIndex = L"nIndex";
const CStdStringW COutPutResult::attrN_cellName = L"cellName";
const CStdStringW COutPutResult::attrN_outPutFormat = L"outPutFormat";
const CStdStringW COutPutResult::attrN_OutputThreshold = L"nOutputThreshold";
const CStdStringW COutPutResult::attrN_OutputNumber = L"nOutputNumber";
const CStdStringW COutPutResult::attrN_cellRecogType = L"cellRecogType";
const CStdStringW COutPutResult::attrN_bFormatResult = L"bFormatResult";
const CStdStringW COutPutResult::attrN_bRecogOand0 = L"bRecogOand0";
const CStdStringW COutPutResult::attrN_bMainField = L"bMainField";
const CStdStringW COutPutResult::attrN_cellNameEng = L"cellNameEng";
const CStdStringW COutPutResult::attrN_nRejectThresh = L"nRejectThresh";
const CStdStringW COutPutResult::attrN_bCountryCode = L"bCountryCode";
const CStdStringW COutPutResult::attrN_nContentType = L"nContentType";
const CStdStringW COutPutResult::attrN_bCheckMRZ = L"bCheckMRZ";

// ---- CReplaceChar

bool CReplaceChar::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CReplaceChar)) return false;
    oldChar = xml.GetAttrib(attrN_oldChar);
    newChar = xml.GetAttrib(attrN_newChar);
    return true;
}

int CReplaceChar::Save(CMarkup&) { return 1; }

bool CReplaceChar::ReadAllInfo(CMarkup& xml, std::vector<CReplaceChar>& rules) {
    ReadRecordList(xml, mark_vecCReplaceChar, *this, rules, true);
    return true;
}

int CReplaceChar::SaveAllInfo(CMarkup&, std::vector<CReplaceChar>&) { return 1; }

// ---- CFormatInfo

bool CFormatInfo::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CFormatInfo)) return false;
    strInFormat = xml.GetAttrib(attrN_strInFormat);
    strOutFormat = xml.GetAttrib(attrN_strOutFormat);
    strDefault = xml.GetAttrib(attrN_strDefault);
    // The same object reads field after field, so rules of the preceding field must not remain.
    vecReplaceChar.clear();
    xml.IntoElem();
    CReplaceChar rule;
    rule.ReadAllInfo(xml, vecReplaceChar);
    xml.OutOfElem();
    return true;
}

int CFormatInfo::Save(CMarkup&) { return 1; }

namespace {

// First occurrence of `pattern` in `text` at or after `start`, by the
// character-run scan the formatter has always used.
int Occurrence(const CStdStringW& text, const CStdStringW& pattern, int start) {
    return CCharFind::FindChars(text.c_str(), text.GetLength(), pattern.c_str(), pattern.GetLength(), start);
}

// The direction matters: the text is looked for inside `in`. With strOutFormat "MF" the text "F"
// is accepted, so the format works as a list of permitted values.
bool OccursIn(const CStdStringW& text, const CStdStringW& in) { return Occurrence(in, text, 0) >= 0; }

bool IsType(RECOGTYPE type, std::initializer_list<int> types) {
    for (int t : types)
        if (type == t) return true;
    return false;
}

}  // namespace

// The text is taken by value because the rules rewrite it from round to round. The result is 1 on
// all paths, so it does not tell whether a rule or the default was applied.
int CFormatInfo::FormatChars(CStdStringW text, CStdStringW& out, RECOGTYPE type) {
    if (text.empty()) {
        // Without a default, `out` keeps what the caller had in it.
        if (!strDefault.empty()) out = strDefault;
        return 1;
    }
    out = text;
    // A text that is already a permitted value skips rules and formatters. Types 3, 4 and 5 are
    // exempt and go on to the rules.
    if (!strOutFormat.empty() && !IsType(type, {3, 4, 5}) && OccursIn(text, strOutFormat)) return 1;
    // A replacement holding its own pattern would grow the text for ever;
    // converging rules need far fewer rounds than (n + 1)^2 for the n
    // characters given. Counted on the text given, so that one growing
    // rule cannot raise the bound of the next.
    const int64_t given = text.GetLength();
    // For 3 characters the bound is 16 rounds for each rule.
    const int64_t maxRounds = (given + 1) * (given + 1);

    for (const CReplaceChar& rule : vecReplaceChar) {
        const CStdStringW& pattern = rule.oldChar;
        // Dots stand for arbitrary characters. "A..B" gives prefix "A", suffix "B" and wild 2; the
        // whole stretch from the first to the last dot counts as wild. Without a dot the entire
        // pattern is the prefix.
        const int firstDot = pattern.Find(L'.');
        const int lastDot = pattern.ReverseFind(L'.');
        CStdStringW prefix = pattern;
        CStdStringW suffix;
        int wild = 0;
        if (firstDot >= 0) {
            prefix = pattern.Left(firstDot);
            suffix = pattern.Mid(lastDot + 1);
            wild = lastDot - firstDot + 1;
        }
        const int prefixLength = prefix.GetLength();
        const int suffixLength = suffix.GetLength();
        // The distance from the start of the match to the start of the suffix, 3 for "A..B".
        const int span = prefixLength + wild;
        int end = firstDot >= 0 ? lastDot + 1 : 0;
        int start = 0;
        int64_t rounds = 0;
        bool left = false;
        for (;;) {
            if (!prefix.empty()) {
                // Searched from the beginning in each round, since the previous replacement may
                // have formed a new match further left.
                start = Occurrence(text, prefix, 0);
                if (start < 0) {
                    left = true;
                    break;
                }
            }
            if (suffix.empty()) {
                const int64_t reach = std::max<int64_t>(end, static_cast<int64_t>(start) + span);
                // Cut to the text length, so that dots at the end need real characters: "A.." on
                // "xA1" has start 1 and end 3, a distance of 2 instead of 3, and nothing is
                // replaced.
                end = static_cast<int>(std::min<int64_t>(reach, text.GetLength()));
            } else {
                end = Occurrence(text, suffix, std::max(start, 0));
                if (end < 0) {
                    left = true;
                    break;
                }
            }
            // Without a prefix the start is counted back from the suffix: "..B" on "x12B" finds
            // end 3 and so start 1.
            if (prefix.empty()) start = std::max(start, end - wild);
            const int s = std::max(start, 0);
            // A suffix at the wrong distance may be passed over for a later one: "A..B" on "AB1B"
            // first finds end 1, then 3, which fits the distance of 3. The search goes on only
            // while end is below the last position of the pattern.
            while (end - s != span && end < pattern.GetLength() - 1) {
                const int next = Occurrence(text, suffix, end + 1);
                if (next < 0) break;
                end = next;
            }
            if (end - s != span) break;
            // With "A..B" replaced by "-", the text "xA12By" has s 1 and end 4 and becomes "x-y".
            out = text.Left(s) + rule.newChar + text.Mid(end + suffixLength);
            // A replacement that changes nothing would repeat without end, so it stops the rule
            // too.
            if (out == text || ++rounds >= maxRounds) break;
            text = out;
        }
        // A rule that ran until its prefix or suffix was no longer found goes straight on to the
        // next rule. The test below is reached when the distance did not fit, nothing changed or
        // the bound was met.
        if (left) continue;
        if (!strOutFormat.empty() && !IsType(type, {3, 4, 5, 22}) && OccursIn(out, strOutFormat)) return 1;
    }

    // The formatters need both formats. They receive the text as the replacement rules left it.
    if (!strOutFormat.empty() && !strInFormat.empty()) {
        if (type == 0) {
            CNameCH().ProcessNameInfo(strInFormat, text, strOutFormat, out, type);
        } else if (IsType(type, {3, 4, 5, 21, 22, 38, 40, 41})) {
            CDateProcess().ProcessDateInfo(strInFormat, text, strOutFormat, out, type);
        } else if (IsType(type, {11, 45})) {
            CNameEN().ProcessNameInfo(strInFormat, text, strOutFormat, out, type);
        } else {
            out = strDefault.empty() ? text : strDefault;
        }
    }
    // The last test also covers what the formatters produced. Types 38, 40 and 41 went through the
    // date code but are not exempt, so their result has to occur in strOutFormat or gives way to
    // the default.
    if (strOutFormat.empty() || IsType(type, {3, 4, 5, 21, 22}) || OccursIn(out, strOutFormat)) return 1;
    if (!strDefault.empty()) out = strDefault;
    return 1;
}

// ---- COand0Classify

bool COand0Classify::Read(CMarkup& xml) {
    // The element is optional: without it the method still returns true and strAllIndex stays as
    // it was.
    if (xml.FindElem(mark_COand0Classify)) strAllIndex = xml.GetAttrib(attrN_strAllIndex);
    return true;
}

int COand0Classify::Save(CMarkup&) { return 1; }

// ---- COutPutResult

bool COutPutResult::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_OutPutResult)) return false;
    nIndex = AttribInt(xml, attrN_nIndex);
    cellRecogType = AttribInt(xml, attrN_cellRecogType);
    cellName = xml.GetAttrib(attrN_cellName);
    cellNameEng = xml.GetAttrib(attrN_cellNameEng);
    nOutputThreshold = AttribInt(xml, attrN_OutputThreshold);
    nOutputNumber = AttribInt(xml, attrN_OutputNumber);
    bMainField = FlagNonZero(xml.GetAttrib(attrN_bMainField));
    bFormatResult = FlagNonZero(xml.GetAttrib(attrN_bFormatResult));
    bRecogOand0 = FlagEqualOne(xml.GetAttrib(attrN_bRecogOand0));
    FlagSwitchOff(xml.GetAttrib(attrN_bCheckMRZ), bCheckMRZ);
    TakeIfPositive(xml.GetAttrib(attrN_nRejectThresh), nRejectThresh);
    // Each child is searched from the first child on, so either order works.
    if (bFormatResult) {
        xml.IntoElem();
        formatInfo.Read(xml);
        // The position has to be back on the field itself, because further attributes are read
        // from it below.
        xml.OutOfElem();
    }
    if (bRecogOand0) {
        xml.IntoElem();
        oand0Classify.Read(xml);
        xml.OutOfElem();
    }
    FlagFirstCharOne(xml.GetAttrib(attrN_bCountryCode), bCountryCode);
    nContentType = AttribInt(xml, attrN_nContentType);
    // Zero and negative values become 1, so later code can rely on a positive content type.
    if (nContentType <= 0) nContentType = 1;
    return true;
}

int COutPutResult::Save(CMarkup&) { return 1; }

bool COutPutResult::ReadALLOutPutResult(CMarkup& xml, std::vector<COutPutResult>& fields) {
    fields.clear();
    if (!xml.FindElem(mark_vecOutPutResult)) return false;
    xml.IntoElem();
    // Read fills this object anew for each field and a copy is stored, so afterwards the object
    // still holds the last field. Callers therefore use a temporary one.
    while (Read(xml)) {
        // Recognised units are not part of the template, so a stored field starts without them.
        vecRecogUnit.clear();
        fields.push_back(*this);
    }
    xml.OutOfElem();
    return true;
}

int COutPutResult::SaveALLOutPutResult(CMarkup&, std::vector<COutPutResult>&) { return 1; }

}  // namespace libPelvarodinex
