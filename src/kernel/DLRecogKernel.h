#pragma once
// Loader of the deep-learning line recogniser plug-in libvordeep.so (found
// by bare name on the library search path): engines are keyed by (nID,
// nIndex); a line is handed over as a whole 24-bit image and comes back as
// text with one score per character.
#include <stdint.h>

#include <vector>

#include "kernel/KernelTypes.h"
#include "kernel/PluginTypes.h"
#include "util/Types.h"

class CDLRecogKernel {
public:
    struct DL_ENGINE {
        int32_t nID;
        int32_t nIndex;
        int32_t nTYType;
        int32_t nParam1;
        int32_t nParam2;
    };

    CDLRecogKernel();
    ~CDLRecogKernel();
    CDLRecogKernel(const CDLRecogKernel&) = delete;
    CDLRecogKernel& operator=(const CDLRecogKernel&) = delete;

    // 0 engine ready (also when it already was); 1 library not loadable, or
    // dir + "DLKernel/" + modelName + ".txt" missing or too long; otherwise
    // the plug-in's error code. The flag and the GPU number are not used.
    int InitOneEngine(int nID, int nIndex, int nTYType, int nParam1, int nParam2, const char* dir,
                      const char* modelName, bool flag, int gpuID);
    // 0; 1 bit count neither 8 nor 24 or no usable pixels; 2 engine not
    // started.
    int RecogSingleLine(const OCR_REGION& region, int nID, int nIndex, int nTYType, int nParam1, int nParam2,
                        std::vector<OCR_RESULT>& results);
    // Ends every engine and closes the library; 0.
    int Free();

    bool IsLoaded() const { return m_bLoaded; }
    static int64_t CreatKey(int a, int b);

private:
    bool Load();
    bool IsStarted(int nID, int nIndex) const;

    void* m_hLib;
    PFN_deep_init_model m_pfnInit;
    PFN_deep_set m_pfnSet;
    PFN_deep_recognize_line_ex m_pfnRecognize;
    PFN_deep_getscore m_pfnGetScore;
    PFN_deep_uninit_model m_pfnUninit;
    bool m_bLoaded;
    std::vector<DL_ENGINE> m_vecEngine;
};
