#pragma once
// Recognition settings of a line or unit with the classic kernels, and the
// images and characters the recognition leaves in it.
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "markup/Markup.h"
#include "template/records/KernalInfo.h"
#include "template/records/LocateInfo.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CRecogInfo {
public:
    static const CStdStringW mark_recogInfo;
    static const CStdStringW mark_vecImageLightType;
    static const CStdStringW mark_LIGHTTYPE;
    static const CStdStringW mark_vecRecogInfo;
    static const CStdStringW attrN_bMatchRegExp;
    static const CStdStringW attrN_charOrder;
    static const CStdStringW attrN_bConfirmParams;
    static const CStdStringW attrN_bIgnorePoint;
    static const CStdStringW attrN_nMaxPointWidth;
    static const CStdStringW attrN_nMaxPointHeight;
    static const CStdStringW attrN_bDetectLine;
    static const CStdStringW attrN_nWordFreqType;
    static const CStdStringW attrN_nProcessOrder;
    static const CStdStringW attrN_nKernelType;

    // Run time: where the images lie in the card image.
    tagRECT rcPosition = {0, 0, 0, 0};
    CRawImage imgColor;
    CRawImage imgGray;
    CRawImage imgBinary;
    bool bMatchRegExp = false;
    // Expected character pattern of the text.
    CStdStringW charOrder;
    bool bConfirmParams = false;
    bool bIgnorePoint = false;
    int32_t nMaxPointWidth = 0;
    int32_t nMaxPointHeight = 0;
    int32_t nKernelType = -1;
    bool bDetectLine = false;
    int32_t nProcessOrder = -1;
    int32_t nWordFreqType = -1;
    CLocateInfo locateInfo;
    std::vector<int32_t> vecImageLightType;
    std::vector<CKernalInfo> vecKernal;
    // Run time: per located character, the kernel that read it.
    std::vector<KERNALINDEX> vecKernalIndex;
    // Run time: the final characters, and the raw ones before repair.
    std::vector<OCR_RESULT> vecResult;
    std::vector<OCR_RESULT> vecResultBeforeRepair;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // "vecRecogInfo".
    bool ReadALLRecogInfo(CMarkup& xml, std::vector<CRecogInfo>& infos);
    int SaveALLRecogInfo(CMarkup& xml, std::vector<CRecogInfo>& infos);
};

}  // namespace libPelvarodinex
