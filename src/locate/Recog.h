#pragma once
// Bridge from a template's kernel records to the process-wide recognition
// kernel: initialises a kernel once per record, sets its parameters right
// before each recognition, recognises one box, a whole line image or a
// deep-learning line, and checks and repairs a field against its pattern.
// All int results: 0 success.
#include <vector>

#include "kernel/Kernal.h"
#include "template/records/DLKernalInfo.h"
#include "template/records/KernalInfo.h"
#include "template/records/RecogInfo.h"
#include "template/records/RegionRecogInfo.h"
#include "util/RegExp.h"

namespace libPelvarodinex {

// The record form of the pattern match: the record's pattern against the
// best candidates of its results.
int MatchRegExpress(CRegExp& regExp, CRecogInfo& info, int mode);

class CRecog {
public:
    // Mode of RecogRegionWithDL in which only the main types 4, 6 and 9 run.
    static constexpr int kLineKernelsOnlyMode = 0x3F3F3F;

    CRecog();

    // dir in UTF-8 into lpInstallDir; a directory that does not fit is cut
    // before the character that would not. 0.
    int SetEngineDirectory(const wchar_t* dir);
    int RecogInit(CKernalInfo& k);
    int DLRecogInit(CRegionKernalInfo& k);
    int SetRecogParameter(CKernalInfo k);
    int SetRecogParameter(CRegionKernalInfo k);
    // rect right and bottom exclusive, clamped to the image: 0, 1 when the
    // kernel failed, 2 for an empty box.
    int RecogCharEx(CRawImage* image, OCR_RESULT& result, tagRECT rect);
    // The located box charIndex with kernel record kernelIndex (an inclusive
    // box, clamped): 0, 1 for a bad index, kernel or failed recognition, 2
    // for an empty box.
    int RecogChar(CRecogInfo& info, const int& charIndex, const int& kernelIndex, OCR_RESULT& result);
    int RecogRegion(CRecogInfo& info, CKernalInfo k);
    int RecogRegion(CRegionRecogInfo& info, CRegionKernalInfo k);
    int RecogRegionWithDL(CRegionRecogInfo& info, int mode);
    int RecogAllChar(CRecogInfo& info, bool chooseKernel);
    int ProcessRecogResult(CRecogInfo& info);
    // Decides hyphen against U+4E00 by neighbours and widths.
    void ConFirmSpecialChar(CRecogInfo& info);

    CRegExp m_regExp;

    // The kernel directory in UTF-8, shared by every object.
    static char lpInstallDir[1024];
    static int m_bInitDLL;
};

}  // namespace libPelvarodinex
