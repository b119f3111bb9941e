/*
 * Reads derive, merge and match rules of a template from XML and cuts a derived text out of a
 * recognised one. Each Read fills one record from an element, and the ReadAllInfo methods handle
 * the lists. GetContent then settles a start and an end index, asking FindIndex to evaluate the
 * search rules where an index is negative, and stores the inclusive range in strResult. Indexes
 * found stay in the unit, so a later call reuses them.
 */
#include "template/DeriveUnit.h"

#include <algorithm>
#include <climits>

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CFlagFind::mark_vecFlagFind = L"vecFlagFind";
const CStdStringW CFlagFind::mark_CFlagFind = L"CFlagFind";
const CStdStringW CFlagFind::attrN_nFindType = L"nFindType";
const CStdStringW CFlagFind::attrN_bStart = L"bStart";
const CStdStringW CFlagFind::attrN_nStartIndex = L"nStartIndex";
const CStdStringW CFlagFind::attrN_strFlag = L"strFlag";
const CStdStringW CFlagFind::attrN_nNum = L"nNum";
const CStdStringW CFlagFind::attrN_nPosType = L"nPosType";
const CStdStringW CFlagFind::attrN_nIndexPlus = L"nIndexPlus";

const CStdStringW CDeriveUnit::mark_vecDeriveUnit = L"vecDeriveUnit";
const CStdStringW CDeriveUnit::mark_CDeriveUnit = L"CDeriveUnit";
const CStdStringW CDeriveUnit::attrN_nIndex = L"nIndex";
const CStdStringW CDeriveUnit::attrN_nType = L"nType";
const CStdStringW CDeriveUnit::attrN_nSrcRecogUnitIndex = L"nSrcRecogUnitIndex";
const CStdStringW CDeriveUnit::attrN_nStartCharIndex = L"nStartCharIndex";
const CStdStringW CDeriveUnit::attrN_nEndCharIndex = L"nEndCharIndex";

// ---- CFlagFind

bool CFlagFind::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CFlagFind)) return false;
    nFindType = AttribInt(xml, attrN_nFindType);
    strFlag = xml.GetAttrib(attrN_strFlag);
    bStart = FlagNonZero(xml.GetAttrib(attrN_bStart));
    nStartIndex = AttribInt(xml, attrN_nStartIndex);
    nNum = AttribInt(xml, attrN_nNum);
    nPosType = AttribInt(xml, attrN_nPosType);
    nIndexPlus = AttribInt(xml, attrN_nIndexPlus);
    return true;
}

int CFlagFind::Save(CMarkup&) { return 1; }

bool CFlagFind::ReadAllInfo(CMarkup& xml, std::vector<CFlagFind>& rules) {
    return ReadRecordList(xml, mark_vecFlagFind, *this, rules, true);
}

int CFlagFind::SaveAllInfo(CMarkup&, std::vector<CFlagFind>&) { return 1; }

// ---- CDeriveUnit

bool CDeriveUnit::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CDeriveUnit)) return false;
    nIndex = AttribInt(xml, attrN_nIndex);
    nType = AttribInt(xml, attrN_nType);
    nSrcRecogUnitIndex = AttribInt(xml, attrN_nSrcRecogUnitIndex);
    nStartCharIndex = AttribInt(xml, attrN_nStartCharIndex);
    nEndCharIndex = AttribInt(xml, attrN_nEndCharIndex);
    // The rule list is nested inside this element; stepping out again puts the cursor back so that
    // the next FindElem continues with the siblings.
    xml.IntoElem();
    CFlagFind rule;
    rule.ReadAllInfo(xml, vecFlagFind);
    xml.OutOfElem();
    return true;
}

int CDeriveUnit::Save(CMarkup&) { return 1; }

bool CDeriveUnit::ReadAllInfo(CMarkup& xml, std::vector<CDeriveUnit>& units) {
    return ReadRecordList(xml, mark_vecDeriveUnit, *this, units, true);
}

int CDeriveUnit::SaveAllInfo(CMarkup&, std::vector<CDeriveUnit>&) { return 1; }

void CDeriveUnit::FormatResult(CStdStringW&) {}

namespace {

// position + plus without overflow on hostile templates.
int AddPlus(int64_t position, int32_t plus) {
    const int64_t v = position + plus;
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v)));
}

// Class 0, meaning no known marker in the rule, matches nothing; lower-case letters belong to no
// class.
bool InClass(wchar_t ch, int cls) {
    if (cls == 1) return ch >= L'A' && ch <= L'Z';
    if (cls == 2) return ch >= L'0' && ch <= L'9';
    return false;
}

}  // namespace

// Turns one rule into a character index with nIndexPlus added. An empty strFlag gives -1 at once,
// even for type 3, which does not otherwise use it.
int CDeriveUnit::FindIndex(const CStdStringW& source, CFlagFind rule) {
    const int n = source.GetLength();
    if (rule.strFlag.empty() || n == 0) return -1;
    int found = -1;
    switch (rule.nFindType) {
    case 0:
        if (rule.bStart) {
            found = source.Find(rule.strFlag, rule.nStartIndex);
        } else if (static_cast<int64_t>(n) - rule.nStartIndex < 1) {
            found = -1;
        } else if (rule.nNum >= 1) {
            // Cut the text before each occurrence, from the back.
            const wchar_t first = rule.strFlag.GetAt(0);
            // nStartIndex counts from the end here and skips that many characters; a negative
            // value is cut back to the full length.
            int64_t keep = static_cast<int64_t>(n) - rule.nStartIndex;
            if (keep > n) keep = n;
            int last = static_cast<int>(keep) - 1;
            // Only the first character of strFlag is compared. For AB<CD<EF with flag < and nNum
            // 2, the search meets index 5, steps to 4 and ends at 2.
            for (int k = 0; k < rule.nNum; ++k) {
                while (last >= 0 && source.GetAt(last) != first) --last;
                if (last < 0) break;
                found = last;
                if (k + 1 < rule.nNum) --last;
            }
            if (last < 0) found = -1;
        }
        break;
    // Unlike the backward search of type 0, too few hits still give the last one met: in AB12C
    // with \D from the start, nNum 2 and nNum 5 both give index 3.
    case 1: {
        int cls = 0;
        if (rule.strFlag.Find(L"\\C") >= 0)
            cls = 1;
        else if (rule.strFlag.Find(L"\\D") >= 0)
            cls = 2;
        int met = 0;
        for (int k = 0; k < n; ++k) {
            const int pos = rule.bStart ? k : n - 1 - k;
            if (!InClass(source.GetAt(pos), cls)) continue;
            found = pos;
            if (++met == rule.nNum) break;
        }
        break;
    }
    case 3:
        // Texts shorter than 15 characters give no hit. A digit at 14 gives 13; otherwise the
        // first < after 14 gives the index two before it, so one at 20 gives 18.
        for (int pos = 14; pos < n; ++pos) {
            const wchar_t ch = source.GetAt(pos);
            if (pos == 14 && ch >= L'0' && ch <= L'9') {
                found = 13;
                break;
            }
            if (pos > 14 && ch == L'<') {
                found = pos - 2;
                break;
            }
        }
        break;
    default:
        break;
    }
    return AddPlus(found, rule.nIndexPlus);
}

// Returns 0 on success and also for empty text, which leaves the old strResult in place; 1 means
// no usable range and an empty strResult.
int CDeriveUnit::GetContent(const CStdStringW& source) {
    const int n = source.GetLength();
    if (n == 0) return 0;
    strResult.clear();
    if (nStartCharIndex < 0) {
        // Start rules run in list order and end rules from the back, and each search stops at a
        // type 3 rule.
        for (const CFlagFind& rule : vecFlagFind) {
            if (rule.nFindType == 3) break;
            if (rule.nPosType != 0) continue;
            nStartCharIndex = FindIndex(source, rule);
            if (nStartCharIndex >= 0) break;
        }
    }
    if (nEndCharIndex < 0) {
        for (auto it = vecFlagFind.rbegin(); it != vecFlagFind.rend(); ++it) {
            if (it->nFindType == 3) break;
            if (it->nPosType != 1) continue;
            nEndCharIndex = FindIndex(source, *it);
            if (nEndCharIndex >= 0) break;
        }
    }
    // Type 3 rules supply the end only as a last resort, and only when the start lies beyond index
    // 0.
    if (nEndCharIndex < 0 && nStartCharIndex > 0) {
        for (auto it = vecFlagFind.rbegin(); it != vecFlagFind.rend(); ++it) {
            if (it->nFindType != 3) continue;
            nEndCharIndex = FindIndex(source, *it);
            if (nEndCharIndex >= 0) break;
        }
    }
    // An end past the text is cut to the last character; a start past it then fails the next test.
    if (nEndCharIndex >= n) nEndCharIndex = n - 1;
    if (nStartCharIndex < 0 || nEndCharIndex < 0 || nEndCharIndex < nStartCharIndex) return 1;
    strResult = source.Mid(nStartCharIndex, nEndCharIndex - nStartCharIndex + 1);
    // A 15-character identity number has a two-digit year. For indexes 6 to 13, which fit a
    // four-digit year, six characters are taken from 6 and 19 is put in front, which again makes
    // eight.
    if (nType == 2 && n == 15)
        strResult = CStdStringW(L"19") + source.Mid(nStartCharIndex, nEndCharIndex - nStartCharIndex - 1);
    return 0;
}

// ---- CMergeUnit

bool CMergeUnit::Read(CMarkup& xml) {
    if (!xml.FindElem(L"CMergeUnit")) return false;
    nDestUnitIndex = AttribInt(xml, L"nDestUnitIndex");
    nDestUnitType = AttribInt(xml, L"nDestUnitType");
    nSrcUnitIndex = AttribInt(xml, L"nSrcUnitIndex");
    nSrcUnitType = AttribInt(xml, L"nSrcUnitType");
    strSrc = xml.GetAttrib(L"strSrc");
    bMeet = AttribInt(xml, L"bMeet");
    strDest = xml.GetAttrib(L"strDest");
    nProcessPos = AttribInt(xml, L"nProcessPos");
    bSynchronous = AttribInt(xml, L"bSynchronous");
    nOperateType = AttribInt(xml, L"nOperateType");
    // The Uint spelling is part of the attribute names looked up in the template, so it must stay
    // as it is.
    nSrcUintStart = AttribInt(xml, L"nSrcUintStart");
    nSrcUintEnd = AttribInt(xml, L"nSrcUintEnd");
    return true;
}

int CMergeUnit::Save(CMarkup&) { return 1; }

bool CMergeUnit::ReadAllInfo(CMarkup& xml, std::vector<CMergeUnit>& units) {
    return ReadRecordList(xml, L"vecMergeUnit", *this, units, true);
}

int CMergeUnit::SaveAllInfo(CMarkup&, std::vector<CMergeUnit>&) { return 1; }

// ---- CMatchUnit

bool CMatchUnit::Read(CMarkup& xml) {
    // Without a further element of this name the record keeps its old values and false is
    // returned.
    if (!xml.FindElem(L"CMatchUnit")) return false;
    nOutputIndex = AttribInt(xml, L"nOutputIndex");
    nSrcUnitIndex = AttribInt(xml, L"nSrcUnitIndex");
    nSrcUnitType = AttribInt(xml, L"nSrcUnitType");
    nAppendPos = AttribInt(xml, L"nAppendPos");
    strAppend = xml.GetAttrib(L"strAppend");
    nInsertPos = AttribInt(xml, L"nInsertPos");
    strFlag = xml.GetAttrib(L"strFlag");
    nMatchType = AttribInt(xml, L"nMatchType");
    return true;
}

int CMatchUnit::Save(CMarkup&) { return 1; }

bool CMatchUnit::ReadAllInfo(CMarkup& xml, std::vector<CMatchUnit>& units) {
    return ReadRecordList(xml, L"vecMatchUnit", *this, units, true);
}

int CMatchUnit::SaveAllInfo(CMarkup&, std::vector<CMatchUnit>&) { return 1; }

}  // namespace libPelvarodinex
