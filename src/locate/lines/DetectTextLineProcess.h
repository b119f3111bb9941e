#pragma once
// Whole-card text-line detection through the detector plug-in
// libvorlines.so in the kernel directory: loads it, initialises each
// detector model once and turns its answers into quadrilaterals (corners
// top-left, top-right, bottom-right, bottom-left).
#include <stdint.h>

#include <vector>

#include "locate/Base.h"
#include "stdstr/StdStr.h"
#include "template/records/DLKernalInfo.h"
#include "template/steps/RawImagePlus.h"
#include "util/Types.h"

namespace libPelvarodinex {

typedef int (*PFN_InitDBnet)(int nID, int nIndex, const char* directory);
typedef int (*PFN_DBDetect)(int nID, int nIndex, unsigned char* pixels, int width, int height, int bitCount,
                            std::vector<std::vector<std::vector<float>>>* lines);
typedef void (*PFN_FreeDBnet)(int nID, int nIndex);

class CLocateLineByDBnet {
public:
    struct Model {
        int nID;
        int nIndex;
        bool bLoaded;
    };

    CLocateLineByDBnet() = default;
    CLocateLineByDBnet(const CLocateLineByDBnet&) = delete;
    CLocateLineByDBnet& operator=(const CLocateLineByDBnet&) = delete;
    ~CLocateLineByDBnet();

    // Nonzero when the plug-in is loaded (on the first call).
    int LoadDll(CStdStr<wchar_t> directory);
    // 0 ready, 1 failure.
    int InitOneModel(int nID, int nIndex, CStdStr<wchar_t> directory);
    int CheckModelState(int nID, int nIndex);
    // 0, 1 model not loaded, 2 detection failed.
    int GetTextLine(const CRawImage& image, int nID, int nIndex, std::vector<std::vector<tagPOINT>>& quads);
    int FreeAllModel();

    // The plug-in is open with its entry points bound. The handle and the
    // entry points live beside the flag, so that every instance that sees
    // the flag set can call them.
    static bool bIsDllLoaded;

    CStdStr<wchar_t> m_strDirectory;
    std::vector<Model> m_vecModel;

private:
    static void* m_hDll;
    static PFN_InitDBnet m_pfnInit;
    static PFN_FreeDBnet m_pfnFree;
    static PFN_DBDetect m_pfnDetect;
};

class CDetectTextLineProcess : public CBase {
public:
    ~CDetectTextLineProcess() override;

    // -1 no detector, -2 no image, else the detection's result (0 when no
    // detector ran). quads is cleared first.
    int Process(const std::vector<CDetectTextLine>& detectors, const std::vector<CRawImagePlus>& images,
                const CStdStr<wchar_t>& directory, std::vector<std::vector<tagPOINT>>& quads);

    CLocateLineByDBnet m_locateLineByDBnet;
};

}  // namespace libPelvarodinex
