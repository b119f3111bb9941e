/*
 * Reads a region and its nested location records from the template markup. Each Read returns false
 * before moving down a level when its own element is missing; otherwise it steps in, hands the
 * same cursor to the child readers in turn and steps out again. CRegion::Read drives the other
 * two, and ReadAllRegionInfo repeats it over a list.
 */
#include "template/records/Region.h"

#include "template/records/RectInfo.h"
#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CLocateRegion::mark_locateRegion = L"CLocateRegion";
const CStdStringW CLocateRegion::mark_vecImageLightType = L"vecImageLightType";
const CStdStringW CLocateRegion::mark_LIGHTTYPE = L"LIGHTTYPE";
const CStdStringW CLocateRegion::attrN_bAccurateLocate = L"bAccurateLocate";

const CStdStringW CLocateLine::mark_locateLine = L"CLocateLine";
const CStdStringW CLocateLine::mark_positionPlus = L"positionPlus";
const CStdStringW CLocateLine::attrN_nLeftPlus = L"nLeftPlus";
const CStdStringW CLocateLine::attrN_nRightPlus = L"nRightPlus";
const CStdStringW CLocateLine::attrN_nTopPlus = L"nTopPlus";
const CStdStringW CLocateLine::attrN_nBottomPlus = L"nBottomPlus";

const CStdStringW CRegion::mark_vecRegion = L"vecRegion";
const CStdStringW CRegion::mark_region = L"CRegion";
const CStdStringW CRegion::mark_vecImageLightType = L"vecImageLightType";
const CStdStringW CRegion::mark_LIGHTTYPE = L"LIGHTTYPE";
const CStdStringW CRegion::mark_vecProcessImage = L"vecProcessImage";
const CStdStringW CRegion::attrN_nIndex = L"nIndex";
const CStdStringW CRegion::attrN_nRegionType = L"nRegionType";
const CStdStringW CRegion::attrN_nProcessOrder = L"nProcessOrder";
const CStdStringW CRegion::attrN_bAccurateLocate = L"bAccurateLocate";

bool CLocateRegion::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_locateRegion)) return false;
    bAccurateLocate = FlagNonZero(xml.GetAttrib(attrN_bAccurateLocate));
    // From here to OutOfElem there must be no early return: the caller would go on searching among
    // this element's children instead of its siblings.
    xml.IntoElem();
    ReadLightTypes(xml, mark_vecImageLightType, mark_LIGHTTYPE, vecImageLightType);
    CProcessImage step;
    step.ReadAllProcessInfo(xml, vecProcessImage);
    // The result is not checked, so without a "RECT" child rcRegion keeps what it held before.
    CRectInfo().Read(xml, rcRegion);
    CAnchorLocateInfo relation;
    relation.ReadAllAnchorLocateInfo(xml, vecAnchorLocateInfo);
    CLocateAnchor anchor;
    anchor.ReadAllLocateAnchors(xml, vecCLocateAnchor);
    xml.OutOfElem();
    return true;
}

int CLocateRegion::Save(CMarkup&) { return 1; }

bool CLocateLine::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_locateLine)) return false;
    xml.IntoElem();
    CRectInfo rect;
    // Only the order of the elements tells the two rectangles apart: the first "RECT" is
    // horizontal, the second vertical. Swapping these calls swaps the search areas.
    rect.Read(xml, rcHorizontal);
    rect.Read(xml, rcVertical);
    // Set before the read, so the type is already in place when locateInfo reads its element.
    locateInfo.SetLocateType(1);
    locateInfo.Read(xml);
    // Optional element: without it the four margins keep their earlier values, 0 in a new object.
    if (xml.FindElem(mark_positionPlus)) {
        nLeftPlus = AttribInt(xml, attrN_nLeftPlus);
        nRightPlus = AttribInt(xml, attrN_nRightPlus);
        nTopPlus = AttribInt(xml, attrN_nTopPlus);
        nBottomPlus = AttribInt(xml, attrN_nBottomPlus);
    }
    xml.OutOfElem();
    return true;
}

int CLocateLine::Save(CMarkup&) { return 1; }

bool CRegion::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_region)) return false;
    nIndex = AttribInt(xml, attrN_nIndex);
    nRegionType = AttribInt(xml, attrN_nRegionType);
    nProcessOrder = AttribInt(xml, attrN_nProcessOrder);
    xml.IntoElem();
    CProcessImage step;
    step.ReadAllProcessInfo(xml, vecProcessImage);
    ReadLightTypes(xml, mark_vecImageLightType, mark_LIGHTTYPE, vecImageLightType);
    // Neither result is checked. A region lacking one or both of these elements still counts as
    // read, and the member concerned keeps its earlier values.
    locateRegion.Read(xml);
    locateLine.Read(xml);
    CLine line;
    line.ReadAllLineInfo(xml, vecLine);
    xml.OutOfElem();
    return true;
}

int CRegion::Save(CMarkup&) { return 1; }

bool CRegion::ReadAllRegionInfo(CMarkup& xml, std::vector<CRegion>& regions) {
    return ReadRecordList(xml, mark_vecRegion, *this, regions, true);
}

int CRegion::SaveAllRegionInfo(CMarkup&, std::vector<CRegion>&) { return 1; }

}  // namespace libPelvarodinex
