/*
 * Loads the recognition units of a line from an XML template and later turns their recognised
 * characters into text. In CRecogUnit::Read two switches from the attributes decide whether the
 * placement and recognition children are read at all; inserted characters are looked for either
 * way. GetRecogString works from result lists that Read doesn't fill, so call it after recognition
 * and again whenever those lists change.
 */
#include "template/records/RecogUnit.h"

#include "template/records/RecogInfoBlock.h"
#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CLocateRecogUnit::mark_LocateRecogUnit = L"CLocateRecogUnit";
const CStdStringW CLocateRecogUnit::attrN_bStart = L"bStart";
const CStdStringW CLocateRecogUnit::attrN_nStartIndexInChar = L"nStartIndexInChar";
const CStdStringW CLocateRecogUnit::attrN_bEnd = L"bEnd";
const CStdStringW CLocateRecogUnit::attrN_nEndIndexInChar = L"nEndIndexInChar";

const CStdStringW CRecogUnit::mark_vecRecogUnit = L"vecRecogUnit";
const CStdStringW CRecogUnit::mark_RECOGUNIT = L"CRecogUnit";
const CStdStringW CRecogUnit::mark_vecRecogInfo = L"vecRecogInfo";
const CStdStringW CRecogUnit::mark_vecRegionRecogInfo = L"vecRegionRecogInfo";
const CStdStringW CRecogUnit::attrN_nIndex = L"nIndex";
const CStdStringW CRecogUnit::attrN_bLocate = L"bLocate";
const CStdStringW CRecogUnit::attrN_bReRecog = L"bRecog";
const CStdStringW CRecogUnit::attrN_nProcessOrder = L"nProcessOrder";

bool CLocateRecogUnit::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_LocateRecogUnit)) return false;
    bStart = FlagNonZero(xml.GetAttrib(attrN_bStart));
    nStartIndexInChar = AttribInt(xml, attrN_nStartIndexInChar);
    bEnd = FlagNonZero(xml.GetAttrib(attrN_bEnd));
    nEndIndexInChar = AttribInt(xml, attrN_nEndIndexInChar);
    xml.IntoElem();
    CAnchorLocateInfo working;
    working.ReadAllAnchorLocateInfo(xml, vecAnchorLocateInfo);
    xml.OutOfElem();
    return true;
}

int CLocateRecogUnit::Save(CMarkup&) { return 1; }

bool CRecogUnit::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_RECOGUNIT)) return false;
    nIndex = AttribInt(xml, attrN_nIndex);
    bLocate = FlagNonZero(xml.GetAttrib(attrN_bLocate));
    bRecog = FlagNonZero(xml.GetAttrib(attrN_bReRecog));
    xml.IntoElem();
    // With bLocate false, a CLocateRecogUnit child is passed over even if present, and
    // locateRecogUnit keeps its earlier contents.
    if (bLocate) locateRecogUnit.Read(xml);
    // With bRecog false the shared reader isn't called, so nRegionRecogOrder isn't reset to -1
    // either; it keeps its value, which is -1 in a fresh unit.
    if (bRecog)
        ReadRecogInfoBlock(xml, mark_vecRecogInfo, mark_vecRegionRecogInfo, attrN_nProcessOrder, nRegionRecogOrder,
                           vecRegionRecogInfo, recogInfo);
    CInsertChar working;
    working.ReadAllInfo(xml, vecInsertChar);
    xml.OutOfElem();
    return true;
}

int CRecogUnit::Save(CMarkup&) { return 1; }

bool CRecogUnit::ReadALLRecogUnit(CMarkup& xml, std::vector<CRecogUnit>& units) {
    return ReadRecordList(xml, mark_vecRecogUnit, *this, units, true);
}

int CRecogUnit::SaveALLRecogUnit(CMarkup&, std::vector<CRecogUnit>&) { return 1; }

int CRecogUnit::GetRecogString() {
    // Cleared first because the loops append; a repeated call would otherwise double the text.
    // Empty result lists give empty strings.
    strRecogResult.clear();
    strRawResult.clear();
    // Only wCode[0] of each result is used: two results with 'A' and '7' in that slot give "A7",
    // whatever their other candidates are.
    for (const OCR_RESULT& r : recogInfo.vecResult) strRecogResult += static_cast<wchar_t>(r.wCode[0]);
    for (const OCR_RESULT& r : recogInfo.vecResultBeforeRepair) strRawResult += static_cast<wchar_t>(r.wCode[0]);
    return 1;
}

}  // namespace libPelvarodinex
