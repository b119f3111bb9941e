/*
 * Loads the parameters of a line or character search from an XML template and scales its lengths
 * to an image. CLocateInfo::Read takes limits and switches, then the light types and the list of
 * methods, each with its image steps and perhaps a kernel. Convert works in place, so it belongs
 * after Read, and a second call would scale the scaled values again. SetLocateType has to come
 * before Convert, since the type picks the factor for the spacing.
 */
#include "template/records/LocateInfo.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CLocateMethod::mark_LocateMethod = L"CLocateMethod";
const CStdStringW CLocateMethod::mark_vecCLocateMethod = L"vecCLocateMethod";
const CStdStringW CLocateMethod::attrN_nLocateMethod = L"nLocateMethod";

const CStdStringW CLocateInfo::mark_locate = L"CLocateInfo";
const CStdStringW CLocateInfo::mark_vecImageLightType = L"vecImageLightType";
const CStdStringW CLocateInfo::mark_LIGHTTYPE = L"LIGHTTYPE";
const CStdStringW CLocateInfo::attrN_nNumType = L"nNumType";
const CStdStringW CLocateInfo::attrN_nMinElementNum = L"nMinElementNum";
const CStdStringW CLocateInfo::attrN_nMaxElementNum = L"nMaxElementNum";
const CStdStringW CLocateInfo::attrN_nMinWidth = L"nMinWidth";
const CStdStringW CLocateInfo::attrN_nMaxWidth = L"nMaxWidth";
const CStdStringW CLocateInfo::attrN_nMinHeight = L"nMinHeight";
const CStdStringW CLocateInfo::attrN_nMaxHeight = L"nMaxHeight";
const CStdStringW CLocateInfo::attrN_nMinSpace = L"nMinSpace";
const CStdStringW CLocateInfo::attrN_nMaxSpace = L"nMaxSpace";
const CStdStringW CLocateInfo::attrN_nMinWHRatio = L"nMinWHRatio";
const CStdStringW CLocateInfo::attrN_nMaxWHRatio = L"nMaxWHRatio";
const CStdStringW CLocateInfo::attrN_bHeight = L"bHeight";
const CStdStringW CLocateInfo::attrN_bWidth = L"bWidth";
const CStdStringW CLocateInfo::attrN_bSpace = L"bSpace";
const CStdStringW CLocateInfo::attrN_bPostProcess = L"bPostProcess";
const CStdStringW CLocateInfo::attrN_bRemoveLineNoise = L"bRemoveLineNoise";
const CStdStringW CLocateInfo::attrN_bEraseStart = L"bEraseStart";
const CStdStringW CLocateInfo::attrN_bSplit = L"bSplit";
const CStdStringW CLocateInfo::attrN_nSplitWHRatio = L"nSplitWHRatio";
const CStdStringW CLocateInfo::attrN_bAngleCorrection = L"bAngleCorrection";
const CStdStringW CLocateInfo::attrN_bInpaintLine = L"bInpaintLine";
// The template spells this attribute with a b, although the constant's name has an n; the text is
// what must match.
const CStdStringW CLocateInfo::attrN_nCheckHeight = L"bCheckHeight";
const CStdStringW CLocateInfo::attrN_nStandardHeight = L"nStandardHeight";
const CStdStringW CLocateInfo::attrN_bRemoveInValidLine = L"bRemoveInValidLine";
const CStdStringW CLocateInfo::attrN_nSmooth = L"nSmooth";
const CStdStringW CLocateInfo::attrN_nLineType = L"nLineType";

bool CLocateMethod::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_LocateMethod)) return false;
    nLocateMethod = AttribInt(xml, attrN_nLocateMethod);
    xml.IntoElem();
    CProcessImage working;
    working.ReadAllProcessInfo(xml, vecProcessImage);
    // Check the flag before using kernalInfo: when no kernel element is found, kernalInfo keeps
    // what it held before.
    bHaveKernal = kernalInfo.Read(xml);
    xml.OutOfElem();
    return true;
}

int CLocateMethod::Save(CMarkup&) { return 1; }

bool CLocateMethod::ReadAllInfo(CMarkup& xml, std::vector<CLocateMethod>& methods) {
    return ReadRecordList(xml, mark_vecCLocateMethod, *this, methods, true);
}

int CLocateMethod::SaveAllInfo(CMarkup&, std::vector<CLocateMethod>&) { return 1; }

bool CLocateInfo::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_locate)) return false;
    nNumType = AttribInt(xml, attrN_nNumType);
    nMinElementNum = AttribInt(xml, attrN_nMinElementNum);
    nMaxElementNum = AttribInt(xml, attrN_nMaxElementNum);
    nMinWidth = AttribInt(xml, attrN_nMinWidth);
    nMaxWidth = AttribInt(xml, attrN_nMaxWidth);
    nMinHeight = AttribInt(xml, attrN_nMinHeight);
    nMaxHeight = AttribInt(xml, attrN_nMaxHeight);
    nMinSpace = AttribInt(xml, attrN_nMinSpace);
    nMaxSpace = AttribInt(xml, attrN_nMaxSpace);
    nMinWHRatio = AttribInt(xml, attrN_nMinWHRatio);
    nMaxWHRatio = AttribInt(xml, attrN_nMaxWHRatio);
    bHeight = FlagNonZero(xml.GetAttrib(attrN_bHeight));
    bWidth = FlagNonZero(xml.GetAttrib(attrN_bWidth));
    bSpace = FlagNonZero(xml.GetAttrib(attrN_bSpace));
    bPostProcess = FlagNonZero(xml.GetAttrib(attrN_bPostProcess));
    bRemoveLineNoise = FlagNonZero(xml.GetAttrib(attrN_bRemoveLineNoise));
    bEraseStart = FlagNonZero(xml.GetAttrib(attrN_bEraseStart));
    bSplit = FlagNonZero(xml.GetAttrib(attrN_bSplit));
    nSplitWHRatio = AttribInt(xml, attrN_nSplitWHRatio);
    // Some switches from here on go through FlagEqualOne instead of FlagNonZero; keep each
    // attribute with its own helper when regrouping these lines.
    bAngleCorrection = FlagEqualOne(xml.GetAttrib(attrN_bAngleCorrection));
    bCheckSpace = FlagEqualOne(xml.GetAttrib(L"bCheckSpace"));
    // Kept as a number despite the b in the name: -1 becomes 0, while 0, 1 and 2 are stored as
    // they are.
    const int inpaint = AttribInt(xml, attrN_bInpaintLine);
    bInpaintLine = inpaint < 0 ? 0 : inpaint;
    // Here too a 2 is stored as 2, so different positive values stay distinguishable; -1 and 0
    // both give 0.
    const int checkHeight = AttribInt(xml, attrN_nCheckHeight);
    bCheckHeight = checkHeight <= 0 ? 0 : checkHeight;
    nStandardHeight = AttribInt(xml, attrN_nStandardHeight);
    bRemoveInValidLine = FlagEqualOne(xml.GetAttrib(attrN_bRemoveInValidLine));
    TakeIfPositive(xml.GetAttrib(attrN_nSmooth), nSmooth);
    TakeIfPositive(xml.GetAttrib(attrN_nLineType), nLineType);
    xml.IntoElem();
    ReadLightTypes(xml, mark_vecImageLightType, mark_LIGHTTYPE, vecImageLightType);
    CLocateMethod working;
    working.ReadAllInfo(xml, vecLocateMethod);
    xml.OutOfElem();
    return true;
}

int CLocateInfo::Save(CMarkup&) { return 1; }

int CLocateInfo::SetLocateType(int type) {
    // Read leaves the type alone, so it has to be set from here. 1 stays 1, while 7 or -1 becomes
    // 0; the return value is 1 either way and doesn't show that a value was replaced.
    nLocateType = (type == 0 || type == 1) ? type : 0;
    return 1;
}

int CLocateInfo::Convert(int x, int y) {
    // Widths take x and heights y. The ratio limits and element counts aren't lengths, so they
    // stay unscaled.
    nMinWidth = ScaleByFactor(nMinWidth, x);
    nMaxWidth = ScaleByFactor(nMaxWidth, x);
    nMinHeight = ScaleByFactor(nMinHeight, y);
    nMaxHeight = ScaleByFactor(nMaxHeight, y);
    nStandardHeight = ScaleByFactor(nStandardHeight, y);
    // With x = 856 and y = 540, type 1 scales both gaps by 540 and type 0 scales them by 856. In a
    // line search the gap lies between stacked lines and so is measured along the height.
    const int spaceFactor = nLocateType == 1 ? y : x;
    nMinSpace = ScaleByFactor(nMinSpace, spaceFactor);
    nMaxSpace = ScaleByFactor(nMaxSpace, spaceFactor);
    // Taken by reference so that the stored steps are scaled, with the same factors as the limits;
    // scaling copies would have no effect.
    for (CLocateMethod& method : vecLocateMethod)
        for (CProcessImage& step : method.vecProcessImage) step.Convert(x, y);
    return 1;
}

}  // namespace libPelvarodinex
