/*
 * Passes calls straight on to the exported kernel functions, so all callers share one selection
 * and one result list. SetParameter or DLSetParameter must choose a recogniser before a
 * recognition, because the recognition calls carry only the region.
 */
#include "kernel/OcrEngine.h"

int COcrEngine::Init() { return 1; }

// Leaves the SVM models and the Arabic plug-in loaded, since KernalFreeALL covers only the gray,
// line and deep-learning recognisers.
int COcrEngine::FreeKernalAll() { return KernalFreeALL(); }

int COcrEngine::LoadOneKenal(KERNALMAINTYPE mainType, int subType, const char* dir) {
    return KernalInit(mainType, subType, dir);
}

int COcrEngine::FreeOneKenal(KERNALMAINTYPE mainType, int subType) { return KernalFree(mainType, subType); }

int COcrEngine::FilterPlus(const wchar_t* chars) { return KernalSetFilterPlus(chars); }

int COcrEngine::SetParameter(KERNALMAINTYPE mainType, int subType, int filterType, int fillingMethod) {
    return KernalSetParameter(mainType, subType, filterType, fillingMethod);
}

int COcrEngine::DLSetParameter(KERNALMAINTYPE mainType, int subType, int nID, int nIndex, int nTYType, int nParam1,
                               int nParam2, int filterType, int gpuID) {
    return DLKernalSetParameter(mainType, subType, nID, nIndex, nTYType, nParam1, nParam2, filterType, gpuID);
}

int COcrEngine::RecogOneChar(const OCR_REGION& region, OCR_RESULT& result) { return KernalRecogChar(&region, &result); }

int COcrEngine::RecogOneRegion(const OCR_REGION& region) { return KernalRecogRegion(&region); }

int COcrEngine::GetRegionResult(OCR_RESULT* results, int& count) { return KernalGetRegionResult(results, &count); }
