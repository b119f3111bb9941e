#pragma once
// Deep-learning recognition of a line or unit: its line kernels, steps and
// working images, and the characters the recognition leaves in it.
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "markup/Markup.h"
#include "template/records/DLKernalInfo.h"
#include "template/records/KernalInfo.h"
#include "template/steps/ProcessImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CRegionRecogInfo {
public:
    static const CStdStringW mark_RegionRecogInfo;
    static const CStdStringW mark_vecImageLightType;
    static const CStdStringW mark_LIGHTTYPE;
    static const CStdStringW attrN_nMinElementNum;
    static const CStdStringW attrN_nMaxElementNum;
    static const CStdStringW attrN_nKernelType;

    tagRECT rcPosition = {0, 0, 0, 0};
    // Run time: copy of the line's quadrilateral.
    std::vector<tagPOINT> vecLinePoints;
    CRawImage imgGray;
    CRawImage imgBinary;
    CRawImage imgColor;
    CRawImage imgWork;
    // Expected number of characters.
    int32_t nMinElementNum = 0;
    int32_t nMaxElementNum = 0;
    int32_t nKernelType = -1;
    // Run time, for the line stages.
    int32_t nWorkIndex = -1;
    // Run time: handed down by the line stage.
    int32_t nGpuID = 0;
    std::vector<CProcessImage> vecProcessImage;
    std::vector<KERNALINDEX> vecKernalIndex;
    std::vector<CRegionKernalInfo> vecRegionKernal;
    std::vector<int32_t> vecImageLightType;
    // Run time: results of the deep-learning line recognition.
    std::vector<OCR_RESULT> vecResult;
    std::vector<OCR_RESULT> vecResultEx;

    // No element: the record is reset (light types kept) and false.
    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // The "CRegionRecogInfo" elements at the current level, into a cleared
    // list (the caller has stepped into "vecRegionRecogInfo").
    bool ReadALLRegionRecogInfo(CMarkup& xml, std::vector<CRegionRecogInfo>& infos);
    int SaveALLRegionRecogInfo(CMarkup& xml, std::vector<CRegionRecogInfo>& infos);
};

}  // namespace libPelvarodinex
