/*
 * Loads classic kernel records and their character classes from an XML template through one
 * CMarkup cursor. CKernalInfo::Read takes the attributes first, then steps inside the element and
 * lets a scratch CCharRatio fill the ratio list. The list readers lend their own object to
 * ReadRecordList as the working record, so they are best called on a throwaway one.
 */
#include "template/records/KernalInfo.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CCharRatio::mark_vecCharRatio = L"vecCharRatio";
const CStdStringW CCharRatio::mark_CCharRatio = L"CCharRatio";
const CStdStringW CCharRatio::attrN_charType = L"charType";
const CStdStringW CCharRatio::attrN_nWHRatio = L"nWHRatio";
const CStdStringW CCharRatio::attrN_strChars = L"strChars";

const CStdStringW CKernalInfo::mark_KernalInfo = L"CKernalInfo";
const CStdStringW CKernalInfo::mark_vecKernal = L"vecKernal";
const CStdStringW CKernalInfo::attrN_kernalMainType = L"kernalMainType";
const CStdStringW CKernalInfo::attrN_nKernalSubType = L"nKernalSubType";
const CStdStringW CKernalInfo::attrN_nFilterType = L"nFilterType";
const CStdStringW CKernalInfo::attrN_nFillingMethod = L"nFillingMethod";
const CStdStringW CKernalInfo::attrN_strFilterPlus = L"strFilterPlus";
const CStdStringW CKernalInfo::attrN_nRecogType = L"nRecogType";
const CStdStringW CKernalInfo::attrN_nRecogImgeType = L"nRecogImgeType";

bool CCharRatio::Read(CMarkup& xml) {
    // False means no such element was found, and the fields are then untouched. Once it is found
    // they are all assigned, so the default charType of 1 gives way to whatever the attribute read
    // returns.
    if (!xml.FindElem(mark_CCharRatio)) return false;
    charType = AttribInt(xml, attrN_charType);
    nWHRatio = AttribInt(xml, attrN_nWHRatio);
    strChars = xml.GetAttrib(attrN_strChars);
    return true;
}

int CCharRatio::Save(CMarkup&) { return 1; }

bool CCharRatio::ReadAll(CMarkup& xml, std::vector<CCharRatio>& ratios) {
    return ReadRecordList(xml, mark_vecCharRatio, *this, ratios, false);
}

int CCharRatio::SaveAll(CMarkup&, std::vector<CCharRatio>&) { return 1; }

bool CKernalInfo::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_KernalInfo)) return false;
    // Cleared before the children are read, so that ratios from an earlier Read on this object
    // don't end up in the new record.
    vecCharRatio.clear();
    kernalMainType = AttribInt(xml, attrN_kernalMainType);
    nKernalSubType = AttribInt(xml, attrN_nKernalSubType);
    nFilterType = AttribInt(xml, attrN_nFilterType);
    nFillingMethod = AttribInt(xml, attrN_nFillingMethod);
    strFilterPlus = xml.GetAttrib(attrN_strFilterPlus);
    nRecogType = AttribInt(xml, attrN_nRecogType);
    nRecogImgeType = AttribInt(xml, attrN_nRecogImgeType);
    xml.IntoElem();
    CCharRatio working;
    working.ReadAll(xml, vecCharRatio);
    xml.OutOfElem();
    return true;
}

int CKernalInfo::Save(CMarkup&) { return 1; }

bool CKernalInfo::ReadAllKernalInfo(CMarkup& xml, std::vector<CKernalInfo>& kernels) {
    return ReadRecordList(xml, mark_vecKernal, *this, kernels, false);
}

int CKernalInfo::SaveAllKernalInfo(CMarkup&, std::vector<CKernalInfo>&) { return 1; }

}  // namespace libPelvarodinex
