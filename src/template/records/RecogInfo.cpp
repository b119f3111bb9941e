/*
 * Loads the classic recognition settings of a line or unit from an XML template. CRecogInfo::Read
 * takes its own attributes, then walks the children with one cursor: light types, search
 * parameters, kernels. It doesn't touch the images, kernel indexes and results held in the same
 * object, so those of an earlier recognition survive a new Read.
 */
#include "template/records/RecogInfo.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CRecogInfo::mark_recogInfo = L"CRecogInfo";
const CStdStringW CRecogInfo::mark_vecImageLightType = L"vecImageLightType";
const CStdStringW CRecogInfo::mark_LIGHTTYPE = L"LIGHTTYPE";
// ReadRecogInfoBlock is given an element of this same name by lines and units, but takes a single
// CRecogInfo from it, where ReadALLRecogInfo reads a list.
const CStdStringW CRecogInfo::mark_vecRecogInfo = L"vecRecogInfo";
const CStdStringW CRecogInfo::attrN_bMatchRegExp = L"bMatchRegExp";
const CStdStringW CRecogInfo::attrN_charOrder = L"charOrder";
const CStdStringW CRecogInfo::attrN_bConfirmParams = L"bConfirmParams";
const CStdStringW CRecogInfo::attrN_bIgnorePoint = L"bIgnorePoint";
const CStdStringW CRecogInfo::attrN_nMaxPointWidth = L"nMaxPointWidth";
const CStdStringW CRecogInfo::attrN_nMaxPointHeight = L"nMaxPointHeight";
const CStdStringW CRecogInfo::attrN_bDetectLine = L"bDetectLine";
const CStdStringW CRecogInfo::attrN_nWordFreqType = L"nWordFreqType";
const CStdStringW CRecogInfo::attrN_nProcessOrder = L"nProcessOrder";
const CStdStringW CRecogInfo::attrN_nKernelType = L"nKernelType";

bool CRecogInfo::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_recogInfo)) return false;
    bMatchRegExp = FlagNonZero(xml.GetAttrib(attrN_bMatchRegExp));
    charOrder = xml.GetAttrib(attrN_charOrder);
    bConfirmParams = FlagNonZero(xml.GetAttrib(attrN_bConfirmParams));
    bIgnorePoint = FlagNonZero(xml.GetAttrib(attrN_bIgnorePoint));
    bDetectLine = FlagNonZero(xml.GetAttrib(attrN_bDetectLine));
    nMaxPointWidth = AttribInt(xml, attrN_nMaxPointWidth);
    nMaxPointHeight = AttribInt(xml, attrN_nMaxPointHeight);
    nKernelType = AttribInt(xml, attrN_nKernelType);
    nProcessOrder = AttribInt(xml, attrN_nProcessOrder);
    TakeIfPositive(xml.GetAttrib(attrN_nWordFreqType), nWordFreqType);
    xml.IntoElem();
    // CLocateInfo has a child of the same name one level deeper; stepping in and out of elements
    // keeps the two lists apart.
    ReadLightTypes(xml, mark_vecImageLightType, mark_LIGHTTYPE, vecImageLightType);
    // Type 0 makes CLocateInfo::Convert scale the spacing by the width factor. It is set before
    // the read so that it holds even when no CLocateInfo child is found.
    locateInfo.SetLocateType(0);
    locateInfo.Read(xml);
    CKernalInfo working;
    working.ReadAllKernalInfo(xml, vecKernal);
    xml.OutOfElem();
    return true;
}

int CRecogInfo::Save(CMarkup&) { return 1; }

bool CRecogInfo::ReadALLRecogInfo(CMarkup& xml, std::vector<CRecogInfo>& infos) {
    return ReadRecordList(xml, mark_vecRecogInfo, *this, infos, true);
}

int CRecogInfo::SaveALLRecogInfo(CMarkup&, std::vector<CRecogInfo>&) { return 1; }

}  // namespace libPelvarodinex
