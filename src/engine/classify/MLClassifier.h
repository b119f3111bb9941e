#pragma once
// The machine-learning filter: document models served by the classifier
// plug-in libvorclassify.so, opened by bare name through the library search
// path.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/classify/ClassifierFilters.h"

namespace libPelvarodinex {

// Entry points of the classifier plug-in.
typedef int (*PFN_GetMLClassfierInfo)(const wchar_t* configPath, int svmID, int* buffer, int* count);
typedef int (*PFN_InitMLClassifier)(const wchar_t* directory, int kind);
typedef void (*PFN_FreeMLClassifier)();
typedef int (*PFN_GetOutputID)(int* mainID, int* subID);
typedef int (*PFN_PredictImageMemory)(unsigned char* pixels, int width, int height, int bitCount, int svmID);
typedef int (*PFN_PredictImageFile)(const wchar_t* path, int svmID);

// One model configuration and the (main ID, sub ID) classes it outputs.
class SVMClassfier {
public:
    int SVMID = 0;
    std::wstring dataPath;
    std::wstring configPath;
    std::wstring name;
    std::vector<std::pair<int, int>> vecOutputClass;
};

class CMLClassifier : public CIDClassifierBase {
public:
    // Plug-in states.
    enum { kNotLoaded = -1, kLoaded = 0, kLibraryMissing = -2, kEntryMissing = -3 };

    explicit CMLClassifier(bool mrz = false) : m_bMRZ(mrz) {}
    ~CMLClassifier() override {}

    // 0; -1 no "vecSVMClassfier", -3 a template set without a plug-in kind,
    // the plug-in's state (-2, -3) or its InitMLClassifier answer, 1 when a
    // model's classes could not be read.
    int Init(const wchar_t* directory, CMarkup& xml, int templateSet) override;
    // One prediction with the model the candidates (MRZ classifier of
    // classifier mode 2) or the card's model choice name: ProcessOnce's
    // answer, 0 without a model.
    int Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images, CProcess& engine,
                std::vector<CID>& kinds, CardID& verdict) override;
    // Predicts the first visible (or untyped) image with model svmID: 0 with
    // the verdict set (an upside-down class sets m_nImageRoate to 2), 1 no
    // prediction; svmID -1: 0, nothing done.
    int ProcessOnce(std::vector<CRawImagePlus>& images, CProcess& engine, int svmID, CardID& verdict);
    void Free() override;

    // The plug-in kind of a template set; -1 for none.
    static int PluginKind(int templateSet);

    virtual int ml_LoadLibrary(const wchar_t*) { return kLibraryMissing; }
    virtual void ml_FreeClassifier() {}

    PFN_GetMLClassfierInfo m_pGetMLClassfierInfo = nullptr;
    PFN_InitMLClassifier m_pInitMLClassifier = nullptr;
    PFN_FreeMLClassifier m_pFreeMLClassifier = nullptr;
    PFN_GetOutputID m_pGetOutputID = nullptr;
    PFN_PredictImageMemory m_pPredictImageMemory = nullptr;
    PFN_PredictImageFile m_pPredictImageFile = nullptr;
    void* m_hModule = nullptr;
    int m_nState = kNotLoaded;
    bool m_bMRZ = false;
    int m_nCardSVMID = -1;
    std::vector<SVMClassfier> m_vecSVMClassfier;
    // configPath -> SVMID -> classes read.
    std::map<std::wstring, std::map<int, bool>> m_mapLoaded;

protected:
    int ml_InitClassifier(const wchar_t* directory, int kind);
    void ClearEntryPoints();
};

class CMLClassifierLinux : public CMLClassifier {
public:
    explicit CMLClassifierLinux(bool mrz = false) : CMLClassifier(mrz) {}
    ~CMLClassifierLinux() override;

    int ml_LoadLibrary(const wchar_t* directory) override;
    void ml_FreeClassifier() override;
};

}  // namespace libPelvarodinex
