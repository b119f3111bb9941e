/*
 * Loads text lines, their keywords and their re-conversion data from an XML template. CLine::Read
 * is the hub: it takes the line's attributes, steps inside the element and passes one CMarkup
 * cursor in turn to the rectangle, re-conversion, recognition, unit, keyword and anchor readers.
 * It ignores their results, so a missing child doesn't make the line fail. The list methods lend
 * their own object to ReadRecordList as the working record, which is why the readers call them on
 * short-lived locals.
 */
#include "template/records/Line.h"

#include "template/records/RecogInfoBlock.h"
#include "template/records/RectInfo.h"
#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CKeyWord::mark_vecLineKeyWord = L"vecLineKeyWord";
const CStdStringW CKeyWord::mark_KEYWORD = L"CKeyWord";
const CStdStringW CKeyWord::attrN_content = L"content";
const CStdStringW CKeyWord::attrN_nConfirmType = L"nConfirmType";
const CStdStringW CKeyWord::attrN_nMinWidth = L"nMinWidth";
const CStdStringW CKeyWord::attrN_nMaxWidth = L"nMaxWidth";
const CStdStringW CKeyWord::attrN_nMinHeight = L"nMinHeight";
const CStdStringW CKeyWord::attrN_nMaxHeight = L"nMaxHeight";

const CStdStringW CLine::mark_vecLine = L"vecLine";
const CStdStringW CLine::mark_Line = L"CLine";
const CStdStringW CLine::mark_vecRecogInfo = L"vecRecogInfo";
const CStdStringW CLine::mark_vecRegionRecogInfo = L"vecRegionRecogInfo";
const CStdStringW CLine::attrN_nIndex = L"nIndex";
const CStdStringW CLine::attrN_bStartOffset = L"bStartOffset";
const CStdStringW CLine::attrN_bEndOffset = L"bEndOffset";
const CStdStringW CLine::attrN_bExist = L"bExist";
const CStdStringW CLine::attrN_bNeedRecog = L"bNeedRecog";
const CStdStringW CLine::attrN_bLocate = L"bLocate";
const CStdStringW CLine::attrN_bRecog = L"bRecog";
const CStdStringW CLine::attrN_nCheckKeyWord = L"nCheckKeyWord";
const CStdStringW CLine::attrN_nProcessOrder = L"nProcessOrder";

bool CKeyWord::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_KEYWORD)) return false;
    content = xml.GetAttrib(attrN_content);
    nConfirmType = AttribInt(xml, attrN_nConfirmType);
    nMinWidth = AttribInt(xml, attrN_nMinWidth);
    nMaxWidth = AttribInt(xml, attrN_nMaxWidth);
    nMinHeight = AttribInt(xml, attrN_nMinHeight);
    nMaxHeight = AttribInt(xml, attrN_nMaxHeight);
    // Unlike the limits above, these two are handed to the helper to be updated in place, so a
    // record can keep the -1 it starts with.
    TakeIfPositive(xml.GetAttrib(L"nWidth"), nWidth);
    TakeIfPositive(xml.GetAttrib(L"nHeight"), nHeight);
    xml.IntoElem();
    CLocateAnchor working;
    working.ReadAllLocateAnchors(xml, vecCLocateAnchor);
    xml.OutOfElem();
    return true;
}

int CKeyWord::Save(CMarkup&) { return 1; }

bool CKeyWord::ReadAllKeyWord(CMarkup& xml, std::vector<CKeyWord>& keywords) {
    return ReadRecordList(xml, mark_vecLineKeyWord, *this, keywords, true);
}

int CKeyWord::SaveAllKeyWord(CMarkup&, std::vector<CKeyWord>&) { return 1; }

bool CReconvertInfo::Read(CMarkup& xml) {
    // A line may lack this element, hence true. nWHRatio then keeps its default of 92, whereas a
    // found element replaces it with whatever the attribute read gives.
    if (!xml.FindElem(L"CReconvertInfo")) return true;
    nPosX = AttribInt(xml, L"nPosX");
    nPosY = AttribInt(xml, L"nPosY");
    nCharWidth = AttribInt(xml, L"nCharWidth");
    nCharHeight = AttribInt(xml, L"nCharHeight");
    nThreshold = AttribInt(xml, L"nThreshold");
    nWHRatio = AttribInt(xml, L"nWHRatio");
    strContent = xml.GetAttrib(L"strContent");
    return true;
}

int CReconvertInfo::Save(CMarkup&) { return 1; }

bool CLine::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_Line)) return false;
    nIndex = AttribInt(xml, attrN_nIndex);
    bExist = FlagNonZero(xml.GetAttrib(attrN_bExist));
    bNeedRecog = FlagNonZero(xml.GetAttrib(attrN_bNeedRecog));
    bStartOffset = FlagNonZero(xml.GetAttrib(attrN_bStartOffset));
    bEndOffset = FlagNonZero(xml.GetAttrib(attrN_bEndOffset));
    nCheckKeyWord = AttribInt(xml, attrN_nCheckKeyWord);
    xml.IntoElem();
    // CMarkup's FindElem searches onward from the current position, so this sequence of reads has
    // to go with the order of the children in the template; moving a call can make a later one
    // miss its element.
    CRectInfo().Read(xml, rcLine);
    reconvertInfo.Read(xml);
    // The element and attribute names are passed in because units use the same reader. If the
    // block is absent, nRegionRecogOrder and both recognition members stay as they were.
    ReadRecogInfoBlock(xml, mark_vecRecogInfo, mark_vecRegionRecogInfo, attrN_nProcessOrder, nRegionRecogOrder,
                       vecRegionRecogInfo, recogInfo);
    CRecogUnit unit;
    unit.ReadALLRecogUnit(xml, vecRecogUnit);
    CKeyWord keyword;
    keyword.ReadAllKeyWord(xml, vecKeyWord);
    CLocateAnchor anchor;
    anchor.ReadAllLocateAnchors(xml, vecCLocateAnchor);
    xml.OutOfElem();
    return true;
}

int CLine::Save(CMarkup&) { return 1; }

bool CLine::ReadAllLineInfo(CMarkup& xml, std::vector<CLine>& lines) {
    return ReadRecordList(xml, mark_vecLine, *this, lines, true);
}

int CLine::SaveAllLineInfo(CMarkup&, std::vector<CLine>&) { return 1; }

}  // namespace libPelvarodinex
