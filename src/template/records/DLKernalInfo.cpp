/*
 * Reads model entries and the two records that own lists of them, region kernels and text-line
 * detectors. An owner reads its own attributes, steps into its element, lets a temporary
 * CDLKernalInfo read the nested list, and steps out again. Each owner class also has its own
 * static model type, set separately from the template data and shared by all its objects. The save
 * methods write nothing and return 1.
 */
#include "template/records/DLKernalInfo.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CDLKernalInfo::mark_DLKernalInfo = L"CDLKernalInfo";
const CStdStringW CDLKernalInfo::mark_vecDLKernalInfo = L"vecDLKernalInfo";
const CStdStringW CDLKernalInfo::attrN_nType = L"nType";
const CStdStringW CDLKernalInfo::attrN_nID = L"nID";
const CStdStringW CDLKernalInfo::attrN_nIndex = L"nIndex";
const CStdStringW CDLKernalInfo::attrN_nTYType = L"nTYType";
const CStdStringW CDLKernalInfo::attrN_nParam1 = L"nParam1";
const CStdStringW CDLKernalInfo::attrN_nParam2 = L"nParam2";
const CStdStringW CDLKernalInfo::attrN_strModel = L"strModel";
const CStdStringW CDLKernalInfo::attrN_nRecogImgeType = L"nRecogImgeType";

const CStdStringW CRegionKernalInfo::mark_RegionKernalInfo = L"CRegionKernalInfo";
const CStdStringW CRegionKernalInfo::mark_vecRegionKernal = L"vecRegionKernal";
const CStdStringW CRegionKernalInfo::attrN_kernalMainType = L"kernalMainType";
const CStdStringW CRegionKernalInfo::attrN_nKernalSubType = L"nKernalSubType";
const CStdStringW CRegionKernalInfo::attrN_nMainID = L"nMainID";
const CStdStringW CRegionKernalInfo::attrN_nID = L"nID";
const CStdStringW CRegionKernalInfo::attrN_nIndex = L"nIndex";
const CStdStringW CRegionKernalInfo::attrN_strModel = L"strModel";
const CStdStringW CRegionKernalInfo::attrN_nRecogType = L"nRecogType";
const CStdStringW CRegionKernalInfo::attrN_nRecogImgeType = L"nRecogImgeType";
const CStdStringW CRegionKernalInfo::attrN_strFilterPlus = L"strFilterPlus";

bool CDLKernalInfo::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_DLKernalInfo)) return false;
    nType = AttribInt(xml, attrN_nType);
    nID = AttribInt(xml, attrN_nID);
    nIndex = AttribInt(xml, attrN_nIndex);
    nTYType = AttribInt(xml, attrN_nTYType);
    nParam1 = AttribInt(xml, attrN_nParam1);
    nParam2 = AttribInt(xml, attrN_nParam2);
    nRecogImgeType = AttribInt(xml, attrN_nRecogImgeType);
    strModel = xml.GetAttrib(attrN_strModel);
    return true;
}

int CDLKernalInfo::Save(CMarkup&) { return 1; }

bool CDLKernalInfo::ReadAllKernalInfo(CMarkup& xml, std::vector<CDLKernalInfo>& entries) {
    // This object is the working record: it is overwritten by each element and finally holds the
    // last one.
    return ReadRecordList(xml, mark_vecDLKernalInfo, *this, entries, false);
}

int CDLKernalInfo::SaveAllKernalInfo(CMarkup&, std::vector<CDLKernalInfo>&) { return 1; }

int CRegionKernalInfo::SetDLKernalInfoType(int type) {
    // The return value is the type just set, not the previous one. The detectors' type is a
    // separate variable and stays unchanged.
    DLKernalInfoType = type;
    return type;
}

bool CRegionKernalInfo::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_RegionKernalInfo)) return false;
    kernalMainType = AttribInt(xml, attrN_kernalMainType);
    nKernalSubType = AttribInt(xml, attrN_nKernalSubType);
    nMainID = AttribInt(xml, attrN_nMainID);
    // Attributes are read before stepping in, while this element is still the current one.
    strFilterPlus = xml.GetAttrib(attrN_strFilterPlus);
    nRecogType = AttribInt(xml, attrN_nRecogType);
    xml.IntoElem();
    CDLKernalInfo working;
    // Without a nested list, vecDLKernalInfo keeps what it held. In a list read that is the
    // previous element's entries, because one working record serves all elements.
    working.ReadAllKernalInfo(xml, vecDLKernalInfo);
    // Returns to this element, so the next FindElem continues with its following sibling.
    xml.OutOfElem();
    return true;
}

int CRegionKernalInfo::Save(CMarkup&) { return 1; }

bool CRegionKernalInfo::ReadAllKernalInfo(CMarkup& xml, std::vector<CRegionKernalInfo>& kernels) {
    // An absent list returns false and leaves the caller's kernels as they were.
    return ReadRecordList(xml, mark_vecRegionKernal, *this, kernels, false);
}

int CRegionKernalInfo::SaveAllKernalInfo(CMarkup&, std::vector<CRegionKernalInfo>&) { return 1; }

int CDetectTextLine::SetDLKernalInfoType(int type) {
    DLKernalInfoType = type;
    return type;
}

bool CDetectTextLine::Read(CMarkup& xml) {
    if (!xml.FindElem(L"CDetectTextLine")) return false;
    nDetectType = AttribInt(xml, L"nDetectType");
    xml.IntoElem();
    // Only a reader for the list; its fields are discarded and the entries go straight into
    // vecDLKernalInfo.
    CDLKernalInfo working;
    working.ReadAllKernalInfo(xml, vecDLKernalInfo);
    xml.OutOfElem();
    return true;
}

int CDetectTextLine::Save(CMarkup&) { return 1; }

bool CDetectTextLine::ReadAllInfo(CMarkup& xml, std::vector<CDetectTextLine>& detectors) {
    // Clears first, so detectors from an earlier template do not remain when the list is absent.
    return ReadRecordList(xml, L"vecDetectTextLine", *this, detectors, true);
}

int CDetectTextLine::SaveAllInfo(CMarkup&, std::vector<CDetectTextLine>&) { return 1; }

}  // namespace libPelvarodinex
