/*
 * Reads recognition records that lie side by side at one markup level. The list reader uses its
 * own object as the working record: Read fills it, a copy goes into the list, and the first
 * failing Read ends the loop.
 */
#include "template/records/RegionRecogInfo.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CRegionRecogInfo::mark_RegionRecogInfo = L"CRegionRecogInfo";
const CStdStringW CRegionRecogInfo::mark_vecImageLightType = L"vecImageLightType";
const CStdStringW CRegionRecogInfo::mark_LIGHTTYPE = L"LIGHTTYPE";
const CStdStringW CRegionRecogInfo::attrN_nMinElementNum = L"nMinElementNum";
const CStdStringW CRegionRecogInfo::attrN_nMaxElementNum = L"nMaxElementNum";
const CStdStringW CRegionRecogInfo::attrN_nKernelType = L"nKernelType";

bool CRegionRecogInfo::Read(CMarkup& xml) {
    // This branch also ends every list read, so the working object comes out of it reset. Images,
    // line points, kernel indexes and the GPU number are not touched here.
    if (!xml.FindElem(mark_RegionRecogInfo)) {
        nMinElementNum = 0;
        nMaxElementNum = 0;
        nKernelType = -1;
        nWorkIndex = -1;
        rcPosition = tagRECT{0, 0, 0, 0};
        vecProcessImage.clear();
        vecRegionKernal.clear();
        vecResult.clear();
        vecResultEx.clear();
        return false;
    }
    nKernelType = AttribInt(xml, attrN_nKernelType);
    nMinElementNum = AttribInt(xml, attrN_nMinElementNum);
    nMaxElementNum = AttribInt(xml, attrN_nMaxElementNum);
    xml.IntoElem();
    ReadLightTypes(xml, mark_vecImageLightType, mark_LIGHTTYPE, vecImageLightType);
    CProcessImage step;
    step.ReadAllProcessInfo(xml, vecProcessImage);
    CRegionKernalInfo kernel;
    kernel.ReadAllKernalInfo(xml, vecRegionKernal);
    xml.OutOfElem();
    return true;
}

int CRegionRecogInfo::Save(CMarkup&) { return 1; }

bool CRegionRecogInfo::ReadALLRegionRecogInfo(CMarkup& xml, std::vector<CRegionRecogInfo>& infos) {
    // With two elements present, Read succeeds twice and fails on the third call, leaving two
    // entries. No elements at all gives an empty list and still true.
    infos.clear();
    while (Read(xml)) infos.push_back(*this);
    return true;
}

int CRegionRecogInfo::SaveALLRegionRecogInfo(CMarkup&, std::vector<CRegionRecogInfo>&) { return 1; }

}  // namespace libPelvarodinex
