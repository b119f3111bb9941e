#pragma once
// C++ face of the kernel interface for the library's own callers: static
// members forwarding one to one to the exported functions; no state.
#include <wchar.h>

#include "kernel/Kernal.h"

class COcrEngine {
public:
    // Nothing to prepare; 1.
    static int Init();
    static int FreeKernalAll();
    static int LoadOneKenal(KERNALMAINTYPE mainType, int subType, const char* dir);
    static int FreeOneKenal(KERNALMAINTYPE mainType, int subType);
    static int FilterPlus(const wchar_t* chars);
    static int SetParameter(KERNALMAINTYPE mainType, int subType, int filterType, int fillingMethod);
    static int DLSetParameter(KERNALMAINTYPE mainType, int subType, int nID, int nIndex, int nTYType, int nParam1,
                              int nParam2, int filterType, int gpuID);
    static int RecogOneChar(const OCR_REGION& region, OCR_RESULT& result);
    static int RecogOneRegion(const OCR_REGION& region);
    static int GetRegionResult(OCR_RESULT* results, int& count);
};
