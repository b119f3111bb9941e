#pragma once
// Deep-learning model entries (CDLKernalInfo) and the two records that
// choose among them by the class-wide model type: the line kernels of a
// region recognition (CRegionKernalInfo) and the template's text-line
// detectors (CDetectTextLine).
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"

namespace libPelvarodinex {

class CDLKernalInfo {
public:
    static const CStdStringW mark_DLKernalInfo;
    static const CStdStringW mark_vecDLKernalInfo;
    static const CStdStringW attrN_nType;
    static const CStdStringW attrN_nID;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_nTYType;
    static const CStdStringW attrN_nParam1;
    static const CStdStringW attrN_nParam2;
    static const CStdStringW attrN_strModel;
    static const CStdStringW attrN_nRecogImgeType;

    // The model type that selects the entry.
    int32_t nType = -1;
    int32_t nID = -1;
    int32_t nIndex = -1;
    int32_t nTYType = -1;
    int32_t nParam1 = -1;
    int32_t nParam2 = -1;
    // Relative to the kernel directory.
    CStdStringW strModel;
    int32_t nRecogImgeType = -1;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // "vecDLKernalInfo"; the list is cleared only when the element is found.
    bool ReadAllKernalInfo(CMarkup& xml, std::vector<CDLKernalInfo>& entries);
    int SaveAllKernalInfo(CMarkup& xml, std::vector<CDLKernalInfo>& entries);
};

class CRegionKernalInfo {
public:
    static const CStdStringW mark_RegionKernalInfo;
    static const CStdStringW mark_vecRegionKernal;
    static const CStdStringW attrN_kernalMainType;
    static const CStdStringW attrN_nKernalSubType;
    static const CStdStringW attrN_nMainID;
    static const CStdStringW attrN_nID;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_strModel;
    static const CStdStringW attrN_nRecogType;
    static const CStdStringW attrN_nRecogImgeType;
    static const CStdStringW attrN_strFilterPlus;

    // Model type chosen by the engine configuration; -1 until set.
    static int DLKernalInfoType;
    static int SetDLKernalInfoType(int type);

    int32_t kernalMainType = 4;
    int32_t nKernalSubType = -1;
    int32_t nMainID = -1;
    CStdStringW strFilterPlus;
    int32_t nRecogType = -1;
    std::vector<CDLKernalInfo> vecDLKernalInfo;
    // Run time: copied from the region recognition record.
    int32_t nGpuID = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // "vecRegionKernal"; the list is cleared only when the element is found.
    bool ReadAllKernalInfo(CMarkup& xml, std::vector<CRegionKernalInfo>& kernels);
    int SaveAllKernalInfo(CMarkup& xml, std::vector<CRegionKernalInfo>& kernels);
};

class CDetectTextLine {
public:
    static int DLKernalInfoType;
    static int SetDLKernalInfoType(int type);

    int32_t nDetectType = 0;
    std::vector<CDLKernalInfo> vecDLKernalInfo;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // "vecDetectTextLine".
    bool ReadAllInfo(CMarkup& xml, std::vector<CDetectTextLine>& detectors);
    int SaveAllInfo(CMarkup& xml, std::vector<CDetectTextLine>& detectors);
};

}  // namespace libPelvarodinex
