#include "template/InsertChar.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CInsertChar::mark_CInsertChar = L"CInsertChar";
const CStdStringW CInsertChar::mark_vecCInsertChar = L"vecCInsertChar";
const CStdStringW CInsertChar::attrN_nInsertType = L"nInsertType";
const CStdStringW CInsertChar::attrN_nMinSpace = L"nMinSpace";
const CStdStringW CInsertChar::attrN_nMaxSpce = L"nMaxSpce";
const CStdStringW CInsertChar::attrN_nCharPos = L"nCharPos";
const CStdStringW CInsertChar::attrN_strInsert = L"strInsert";

bool CInsertChar::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CInsertChar)) return false;
    nInsertType = AttribInt(xml, attrN_nInsertType);
    nMinSpace = AttribInt(xml, attrN_nMinSpace);
    nMaxSpce = AttribInt(xml, attrN_nMaxSpce);
    nCharPos = AttribInt(xml, attrN_nCharPos);
    strInsert = xml.GetAttrib(attrN_strInsert);
    return true;
}

int CInsertChar::Save(CMarkup&) { return 1; }

bool CInsertChar::ReadAllInfo(CMarkup& xml, std::vector<CInsertChar>& rules) {
    ReadRecordList(xml, mark_vecCInsertChar, *this, rules, true);
    return true;
}

int CInsertChar::SaveAllInfo(CMarkup&, std::vector<CInsertChar>&) { return 1; }

int CInsertChar::Convert(int x, int) {
    nMinSpace = ScaleByFactor(nMinSpace, x);
    if (nMinSpace <= 0) nMinSpace = 1;
    nMaxSpce = ScaleByFactor(nMaxSpce, x);
    return 1;
}

}  // namespace libPelvarodinex
