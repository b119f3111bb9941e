#pragma once
// Classic character-kernel records: the kernel a recognition uses
// (CKernalInfo) with its character classes (CCharRatio), and the
// per-character record of which kernel read a character (KERNALINDEX).
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"

namespace libPelvarodinex {

struct KERNALINDEX {
    int32_t nKernalIndex = -1;
    int32_t nCharRatioIndex = -1;
    int32_t nConfidence = -1;
};

class CCharRatio {
public:
    static const CStdStringW mark_vecCharRatio;
    static const CStdStringW mark_CCharRatio;
    static const CStdStringW attrN_charType;
    static const CStdStringW attrN_nWHRatio;
    static const CStdStringW attrN_strChars;

    int32_t charType = 1;
    int32_t nWHRatio = 0;
    CStdStringW strChars;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAll(CMarkup& xml, std::vector<CCharRatio>& ratios);
    int SaveAll(CMarkup& xml, std::vector<CCharRatio>& ratios);
};

class CKernalInfo {
public:
    static const CStdStringW mark_KernalInfo;
    static const CStdStringW mark_vecKernal;
    static const CStdStringW attrN_kernalMainType;
    static const CStdStringW attrN_nKernalSubType;
    static const CStdStringW attrN_nFilterType;
    static const CStdStringW attrN_nFillingMethod;
    static const CStdStringW attrN_strFilterPlus;
    static const CStdStringW attrN_nRecogType;
    static const CStdStringW attrN_nRecogImgeType;

    int32_t kernalMainType = 1;
    int32_t nKernalSubType = 0;
    int32_t nFilterType = 0;
    int32_t nFillingMethod = 0;
    // Run time: the kernel was initialised for this record.
    bool bInited = false;
    CStdStringW strFilterPlus;
    int32_t nRecogType = -1;
    int32_t nRecogImgeType = -1;
    std::vector<CCharRatio> vecCharRatio;

    // Clears the ratio list whenever the element is found.
    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // "vecKernal"; the list is cleared only when the element is found.
    bool ReadAllKernalInfo(CMarkup& xml, std::vector<CKernalInfo>& kernels);
    int SaveAllKernalInfo(CMarkup& xml, std::vector<CKernalInfo>& kernels);
};

}  // namespace libPelvarodinex
