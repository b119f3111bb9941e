#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/DLRecogKernel.h"
#include "kernel/GeneralRecog.h"
#include "kernel/GrayAra.h"
#include "kernel/Kernal.h"
#include "kernel/KernelTesting.h"
#include "kernel/SVMRecog.h"
#include "kernel/Tesseract400.h"

namespace {

const int kFirstGraySubType = 6;
const int kLastGraySubType = 25;

// The selection: every recognition uses the values current at that moment.
int m_kernalMainType = KERNAL_GRAY;
int m_nKernalSubType = -1;
int m_nFilterType = -1;
int m_nFillingMethod = -1;
int m_nID = -1;
int m_nIndex = -1;
int m_nTYType = -1;
int m_nParam1 = -1;
int m_nParam2 = -1;
int m_nGpuID = 0;

std::vector<OCR_RESULT> vecRecogResult;

CGeneralRecog generalRecog;
CSVMRecog svmRecog;
CTesseract400 tesseract;
CGrayAra grayara;
CDLRecogKernel DLRecogKernel;

// Exit handlers run in reverse order of registration, and a plug-in's
// runtime registers its statics' destructors while the plug-in is opened,
// after our singletons were built. Left to the singletons' destructors, the
// engines would end after their runtime is gone (Tesseract's object cache
// then reports every engine's dictionaries as leaked). A handler registered
// after each opening ends the engines first; atexit ties it to this library,
// so it also runs when the library itself is unloaded.
void FreePluginsAtExit() {
    tesseract.Free();
    DLRecogKernel.Free();
    grayara.GrayAraFree();
}

int AfterPluginStart(bool wasLoaded, bool isLoaded, int rc) {
    if (!wasLoaded && isLoaded) std::atexit(FreePluginsAtExit);
    return rc;
}

}  // namespace

void KernalResetState() {
    KernalFreeALL();
    // A failed gray load keeps its object (and the directory it was built
    // with) for the retry; right after loading there is none.
    generalRecog.~CGeneralRecog();
    new (&generalRecog) CGeneralRecog();
    grayara.GrayAraFree();
    svmRecog.Reset();
    vecRecogResult.clear();
    m_kernalMainType = KERNAL_GRAY;
    m_nKernalSubType = -1;
    m_nFilterType = -1;
    m_nFillingMethod = -1;
    m_nID = -1;
    m_nIndex = -1;
    m_nTYType = -1;
    m_nParam1 = -1;
    m_nParam2 = -1;
    m_nGpuID = 0;
}

extern "C" {

int KernalInit(int mainType, int subType, const char* kernelDir) {
    switch (mainType) {
    case KERNAL_GRAY:
        return generalRecog.GeneralRecogInit(subType, kernelDir);
    case KERNAL_LINE: {
        const bool wasLoaded = tesseract.IsLoaded();
        const int rc = tesseract.Init(kernelDir, subType, m_nFilterType, m_nFillingMethod);
        return AfterPluginStart(wasLoaded, tesseract.IsLoaded(), rc);
    }
    case KERNAL_SVM:
        return svmRecog.svmRecogInit(subType, kernelDir);
    default:
        return 1;
    }
}

int DLKernalInit(int mainType, int subType, int nID, int nIndex, int nTYType, int nParam1, int nParam2,
                 const char* kernelDir, const char* modelName) {
    switch (mainType) {
    case KERNAL_LINE:
        return KernalInit(mainType, subType, kernelDir);
    case KERNAL_DL: {
        const bool wasLoaded = DLRecogKernel.IsLoaded();
        const int rc = DLRecogKernel.InitOneEngine(nID, nIndex, nTYType, nParam1, nParam2, kernelDir, modelName,
                                                   false, m_nGpuID);
        return AfterPluginStart(wasLoaded, DLRecogKernel.IsLoaded(), rc);
    }
    case KERNAL_ARA: {
        const bool wasLoaded = grayara.IsLoaded();
        const int rc = grayara.GrayAraInit(kernelDir, subType);
        return AfterPluginStart(wasLoaded, grayara.IsLoaded(), rc);
    }
    default:
        return 1;
    }
}

int KernalFree(int mainType, int subType) {
    switch (mainType) {
    case KERNAL_GRAY:
        generalRecog.GeneralRecogFree(subType);
        return 0;
    case KERNAL_LINE:
        return tesseract.Free();
    case KERNAL_DL:
        return DLRecogKernel.Free();
    default:
        return 1;
    }
}

int KernalFreeALL(void) {
    for (int sub = kFirstGraySubType; sub <= kLastGraySubType; ++sub) generalRecog.GeneralRecogFree(sub);
    tesseract.Free();
    DLRecogKernel.Free();
    return 0;
}

int KernalSetParameter(int mainType, int subType, int filterType, int fillingMethod) {
    m_kernalMainType = mainType;
    m_nKernalSubType = subType;
    m_nFilterType = filterType;
    m_nFillingMethod = fillingMethod;
    return 0;
}

int DLKernalSetParameter(int mainType, int subType, int nID, int nIndex, int nTYType, int nParam1, int nParam2,
                         int filterType, int gpuID) {
    m_kernalMainType = mainType;
    m_nKernalSubType = subType;
    m_nID = nID;
    m_nIndex = nIndex;
    m_nTYType = nTYType;
    m_nParam1 = nParam1;
    m_nParam2 = nParam2;
    m_nFilterType = filterType;
    m_nGpuID = gpuID;
    return 0;
}

int KernalSetFilterPlus(const wchar_t* /*chars*/) { return 0; }

int KernalRecogChar(const OCR_REGION* region, OCR_RESULT* result) {
    if (!region || !result) return 1;
    if (region->rc.bottom <= region->rc.top || region->rc.right <= region->rc.left) return 1;
    switch (m_kernalMainType) {
    case KERNAL_GRAY:
        return generalRecog.GeneralRecogChar(m_nKernalSubType, m_nFilterType, m_nFillingMethod, *region, *result);
    case KERNAL_SVM:
        return svmRecog.Predict(m_nKernalSubType, m_nFilterType, m_nFillingMethod, *region, *result);
    default:
        return 1;
    }
}

int KernalRecogRegion(const OCR_REGION* region) {
    vecRecogResult.clear();
    if (!region) return 1;
    switch (m_kernalMainType) {
    case KERNAL_LINE:
        return tesseract.RecogSingleLine(*region, m_nKernalSubType, vecRecogResult);
    case KERNAL_DL:
        return DLRecogKernel.RecogSingleLine(*region, m_nID, m_nIndex, m_nTYType, m_nParam1, m_nParam2,
                                             vecRecogResult);
    case KERNAL_ARA:
        return grayara.AraRecogOneRegion(*region, m_nKernalSubType, m_nID, vecRecogResult);
    default:
        // The gray and SVM recognisers read no lines.
        return 1;
    }
}

int KernalGetRegionResult(OCR_RESULT* results, int* count) {
    if (!count) return 0;
    const int n = static_cast<int>(vecRecogResult.size());
    if (!results || *count < n) {
        *count = n;
        return 0;
    }
    if (n > 0) std::memcpy(results, vecRecogResult.data(), static_cast<size_t>(n) * sizeof(OCR_RESULT));
    return 0;
}

int SavePntFile(int subType, const char* path, const unsigned char* pixels, short code, int height, int width) {
    if (m_kernalMainType != KERNAL_GRAY || !path || !pixels) return 1;
    return generalRecog.SavePntFiles(subType, path, pixels, code, height, width) == 0 ? 0 : 1;
}

}  // extern "C"
