/*
 * Fills a rectangle from the four integer attributes of the next "RECT" element and leaves the
 * cursor on that element, so a second call on the same cursor goes on to the following sibling, as
 * CLocateLine::Read needs.
 */
#include "template/records/RectInfo.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CRectInfo::mark_RECT = L"RECT";
const CStdStringW CRectInfo::attrN_Left = L"Left";
const CStdStringW CRectInfo::attrN_Top = L"Top";
const CStdStringW CRectInfo::attrN_Right = L"Right";
const CStdStringW CRectInfo::attrN_Bottom = L"Bottom";

bool CRectInfo::Read(CMarkup& xml, tagRECT& rect) {
    if (!xml.FindElem(mark_RECT)) return false;
    rect.left = AttribInt(xml, attrN_Left);
    rect.top = AttribInt(xml, attrN_Top);
    rect.right = AttribInt(xml, attrN_Right);
    rect.bottom = AttribInt(xml, attrN_Bottom);
    return true;
}

int CRectInfo::Save(CMarkup&, tagRECT&) { return 1; }

}  // namespace libPelvarodinex
