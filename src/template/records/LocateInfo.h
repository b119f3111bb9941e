#pragma once
// Location parameters of a line or character search (CLocateInfo) and the
// search methods it lists (CLocateMethod). The binary-image toolbox fills
// vecLocateRect. Sizes are read in template units (1/10000 of the card) and
// turned into pixels by Convert.
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "markup/Markup.h"
#include "template/records/KernalInfo.h"
#include "template/steps/ProcessImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CLocateMethod {
public:
    static const CStdStringW mark_LocateMethod;
    static const CStdStringW mark_vecCLocateMethod;
    static const CStdStringW attrN_nLocateMethod;

    int32_t nLocateMethod = -1;
    // A "CKernalInfo" child was read.
    bool bHaveKernal = false;
    std::vector<CProcessImage> vecProcessImage;
    CKernalInfo kernalInfo;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllInfo(CMarkup& xml, std::vector<CLocateMethod>& methods);
    int SaveAllInfo(CMarkup& xml, std::vector<CLocateMethod>& methods);
};

class CLocateInfo {
public:
    static const CStdStringW mark_locate;
    static const CStdStringW mark_vecImageLightType;
    static const CStdStringW mark_LIGHTTYPE;
    static const CStdStringW attrN_nNumType;
    static const CStdStringW attrN_nMinElementNum;
    static const CStdStringW attrN_nMaxElementNum;
    static const CStdStringW attrN_nMinWidth;
    static const CStdStringW attrN_nMaxWidth;
    static const CStdStringW attrN_nMinHeight;
    static const CStdStringW attrN_nMaxHeight;
    static const CStdStringW attrN_nMinSpace;
    static const CStdStringW attrN_nMaxSpace;
    static const CStdStringW attrN_nMinWHRatio;
    static const CStdStringW attrN_nMaxWHRatio;
    static const CStdStringW attrN_bHeight;
    static const CStdStringW attrN_bWidth;
    static const CStdStringW attrN_bSpace;
    static const CStdStringW attrN_bPostProcess;
    static const CStdStringW attrN_bRemoveLineNoise;
    static const CStdStringW attrN_bEraseStart;
    static const CStdStringW attrN_bSplit;
    static const CStdStringW attrN_nSplitWHRatio;
    static const CStdStringW attrN_bAngleCorrection;
    static const CStdStringW attrN_bInpaintLine;
    static const CStdStringW attrN_nCheckHeight;
    static const CStdStringW attrN_nStandardHeight;
    static const CStdStringW attrN_bRemoveInValidLine;
    static const CStdStringW attrN_nSmooth;
    static const CStdStringW attrN_nLineType;

    // Run time: where the searched image lies in the card image.
    tagRECT rcPosition = {0, 0, 0, 0};
    // Run time: the image searched.
    CRawImage imgWork;
    bool bEraseStart = true;
    int32_t nNumType = 0;
    int32_t nMinElementNum = 0;
    int32_t nMaxElementNum = 0;
    int32_t nMinWidth = 0;
    int32_t nMaxWidth = 0;
    int32_t nMinHeight = 0;
    int32_t nMaxHeight = 0;
    // By the height for locate type 1, else by the width.
    int32_t nMinSpace = 0;
    int32_t nMaxSpace = 0;
    int32_t nMinWHRatio = 0;
    int32_t nMaxWHRatio = 300;
    bool bWidth = false;
    bool bHeight = false;
    bool bSpace = false;
    bool bPostProcess = true;
    bool bRemoveLineNoise = false;
    bool bAngleCorrection = false;
    bool bSplit = false;
    int32_t nSplitWHRatio = 2000;
    bool bCheckSpace = false;
    // 1 for the line search of a region, 0 otherwise.
    int32_t nLocateType = 0;
    int32_t bInpaintLine = 0;
    int32_t bCheckHeight = 0;
    int32_t nStandardHeight = 0;
    bool bRemoveInValidLine = false;
    int32_t nSmooth = 0;
    int32_t nLineType = 0;
    // Boxes of the lines or characters found.
    std::vector<tagRECT> vecLocateRect;
    std::vector<int32_t> vecImageLightType;
    // Run time: quadrilaterals of the lines found.
    std::vector<std::vector<tagPOINT>> vecLocatePoints;
    std::vector<CLocateMethod> vecLocateMethod;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // 0 or 1; any other value stores 0.
    int SetLocateType(int type);
    // Sizes by the factors x (widths) and y (heights), and every locate
    // method's steps.
    int Convert(int x, int y);
};

}  // namespace libPelvarodinex
