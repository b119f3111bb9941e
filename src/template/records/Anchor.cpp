/*
 * Fills the three anchor records from template markup and scales their positions to pixels. Each
 * list reader uses its own object as the working record: Read overwrites it for one element, a
 * copy is appended, and the object ends up holding the last element read. Convert is a separate
 * step after reading and must run once per record, because nothing marks a value as already
 * scaled. The save methods write nothing and return 1.
 */
#include "template/records/Anchor.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CAnchor::mark_vecAnchor = L"vecAnchor";
const CStdStringW CAnchor::mark_ANCHOR = L"CAnchor";
const CStdStringW CAnchor::attrN_nIndex = L"nIndex";
const CStdStringW CAnchor::attrN_anchorType = L"anchorType";
const CStdStringW CAnchor::attrN_nMinPos = L"nMinPos";
const CStdStringW CAnchor::attrN_nMaxPos = L"nMaxPos";
const CStdStringW CAnchor::attrN_anchorPos = L"anchorPos";
const CStdStringW CAnchor::attrN_bEnable = L"bEnable";
const CStdStringW CAnchor::attrN_bInherited = L"bInherited";

const CStdStringW CAnchorLocateInfo::mark_vecAnchorLocateInfo = L"vecAnchorLocateInfo";
const CStdStringW CAnchorLocateInfo::mark_AnchorLocateInfo = L"CAnchorLocateInfo";
const CStdStringW CAnchorLocateInfo::attrN_nAnchorIndex = L"nAnchorIndex";
const CStdStringW CAnchorLocateInfo::attrN_nDisToAnchor = L"nDisToAnchor";
const CStdStringW CAnchorLocateInfo::attrN_anchorType = L"anchorType";

const CStdStringW CLocateAnchor::mark_vecCLocateAnchor = L"vecCLocateAnchor";
const CStdStringW CLocateAnchor::mark_CLocateAnchor = L"CLocateAnchor";
const CStdStringW CLocateAnchor::attrN_nDisToAnchor = L"nDisToAnchor";
const CStdStringW CLocateAnchor::attrN_nAnchorIndex = L"nAnchorIndex";
const CStdStringW CLocateAnchor::attrN_anchorType = L"anchorType";

bool CAnchor::Read(CMarkup& xml) {
    // Finding no further element returns false, which ends the loop in ReadRecordList. The
    // run-time fields are not touched here, so list copies take them from the working object.
    if (!xml.FindElem(mark_ANCHOR)) return false;
    nIndex = AttribInt(xml, attrN_nIndex);
    anchorType = AttribInt(xml, attrN_anchorType);
    nMinPos = AttribInt(xml, attrN_nMinPos);
    nMaxPos = AttribInt(xml, attrN_nMaxPos);
    anchorPos = AttribInt(xml, attrN_anchorPos);
    // The two flags follow different rules: "2" enables the anchor but does not mark it inherited.
    bEnable = FlagNonZero(xml.GetAttrib(attrN_bEnable));
    bInherited = FlagEqualOne(xml.GetAttrib(attrN_bInherited));
    return true;
}

int CAnchor::Save(CMarkup&) { return 1; }

bool CAnchor::ReadAllAnchors(CMarkup& xml, std::vector<CAnchor>& anchors) {
    // Clears first, so a template without the list leaves no anchors from an earlier read.
    return ReadRecordList(xml, mark_vecAnchor, *this, anchors, true);
}

int CAnchor::SaveAllAnchors(CMarkup&, std::vector<CAnchor>&) { return 1; }

int CAnchor::Convert(CAnchor& anchor, int x, int y) {
    int factor;
    switch (anchor.anchorType) {
    // Left, right and horizontal centre lie along x; the other three types lie along y. An unknown
    // type keeps its bounds and still returns 1.
    case 1: case 2: case 6: factor = x; break;
    case 3: case 4: case 5: factor = y; break;
    default: return 1;
    }
    // Negative means no bound and must skip scaling: -1 with factor 1000 would truncate to 0 and
    // become a real bound. A minimum of 2500 with that factor becomes 250.
    if (anchor.nMinPos >= 0) anchor.nMinPos = ScaleByFactor(anchor.nMinPos, factor);
    if (anchor.nMaxPos >= 0) anchor.nMaxPos = ScaleByFactor(anchor.nMaxPos, factor);
    return 1;
}

bool CAnchorLocateInfo::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_AnchorLocateInfo)) return false;
    nAnchorIndex = AttribInt(xml, attrN_nAnchorIndex);
    nDisToAnchor = AttribInt(xml, attrN_nDisToAnchor);
    anchorType = AttribInt(xml, attrN_anchorType);
    return true;
}

int CAnchorLocateInfo::Save(CMarkup&) { return 1; }

bool CAnchorLocateInfo::ReadAllAnchorLocateInfo(CMarkup& xml, std::vector<CAnchorLocateInfo>& infos) {
    // Unlike the anchor list, an absent element leaves the caller's entries in place.
    return ReadRecordList(xml, mark_vecAnchorLocateInfo, *this, infos, false);
}

int CAnchorLocateInfo::SaveAllAnchorLocateInfo(CMarkup&, std::vector<CAnchorLocateInfo>&) { return 1; }

// Distances are scaled whatever their sign, since a negative one is no marker here: -200 with x =
// 1000 becomes -20.
int CAnchorLocateInfo::Convert(int x, int y) {
    // Types 5 and 6 place no side in any stage: left as they are.
    if (anchorType == 1 || anchorType == 2)
        nDisToAnchor = ScaleByFactor(nDisToAnchor, x);
    else if (anchorType == 3 || anchorType == 4)
        nDisToAnchor = ScaleByFactor(nDisToAnchor, y);
    return 1;
}

bool CLocateAnchor::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CLocateAnchor)) return false;
    nDisToAnchor = AttribInt(xml, attrN_nDisToAnchor);
    nAnchorIndex = AttribInt(xml, attrN_nAnchorIndex);
    anchorType = AttribInt(xml, attrN_anchorType);
    return true;
}

int CLocateAnchor::Save(CMarkup&) { return 1; }

bool CLocateAnchor::ReadAllLocateAnchors(CMarkup& xml, std::vector<CLocateAnchor>& anchors) {
    return ReadRecordList(xml, mark_vecCLocateAnchor, *this, anchors, true);
}

int CLocateAnchor::SaveAllLocateAnchors(CMarkup&, std::vector<CLocateAnchor>&) { return 1; }

}  // namespace libPelvarodinex
