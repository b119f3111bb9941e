#pragma once
// Wrappers of the corner-model and object-locator plug-ins. The facade holds
// one of each for the life of the process; the plug-ins are opened on first
// use by the model crops.
#include <stdint.h>

#include <map>
#include <utility>
#include <vector>

// The eight- and four-corner model plug-in share this shape; each class has
// its own entry names and its own loaded flag.
class CCornerModelCrop {
public:
    typedef int (*InitEntry)(int mainType, int subType, const char* modelDir);
    typedef int (*RecognizeEntry)(int mainType, int subType, unsigned char* pixels, int width, int height,
                                  int lineBytes, int* result);
    typedef int (*UninitEntry)(int mainType, int subType);

    // True only for a wrapper holding its own handle and all three entries:
    // the class-wide flag alone says nothing about this object.
    bool HasOwnEntries() const { return m_hLibrary && m_pInit && m_pRecognize && m_pUninit; }

    std::map<int, void*> m_mapFirst;
    std::map<int, void*> m_mapSecond;
    InitEntry m_pInit = nullptr;
    RecognizeEntry m_pRecognize = nullptr;
    UninitEntry m_pUninit = nullptr;
    std::vector<std::pair<int, int>> m_vecLoaded;  // (main type, sub type)
    void* m_hLibrary = nullptr;

protected:
    CCornerModelCrop() = default;
    ~CCornerModelCrop() = default;
    CCornerModelCrop(const CCornerModelCrop&) = delete;
    CCornerModelCrop& operator=(const CCornerModelCrop&) = delete;
    // Ends every loaded model and closes the library, when this object
    // opened one; clears loadedFlag only then. 0.
    int FreeOwn(bool& loadedFlag);
};

class CEightCornersCrop : public CCornerModelCrop {
public:
    CEightCornersCrop() = default;
    ~CEightCornersCrop() { Free(); }
    int Free() { return FreeOwn(bIsDllLoaded); }
    static bool bIsDllLoaded;
};

class CFourCornersCrop : public CCornerModelCrop {
public:
    CFourCornersCrop() = default;
    ~CFourCornersCrop() { Free(); }
    int Free() { return FreeOwn(bIsDllLoaded); }
    static bool bIsDllLoaded;
};

class CObjectDetect {
public:
    typedef int (*LoadTemplateEntry)(const char* modelPath, int type);
    typedef int (*LocateObjectEntry)(unsigned char* pixels, int width, int height, int bitCount, int lineBytes,
                                     int type, int* corners);

    CObjectDetect() = default;
    CObjectDetect(const CObjectDetect&) = delete;
    CObjectDetect& operator=(const CObjectDetect&) = delete;

    std::vector<int> m_vecLoadedTypes;
    int32_t m_nCorners[8] = {};
    void* m_hLibrary = nullptr;
    LoadTemplateEntry m_pLoadTemplate = nullptr;
    LocateObjectEntry m_pLocateObject = nullptr;
};

// Nothing installs its entries, so it never reports itself initialised.
class CSIDDLCrop {
public:
    typedef int (*InitEntry)(const char* modelDir);
    typedef int (*CropEntry)(unsigned char** rows, int width, int height, int channels, int* corners);

    CSIDDLCrop() = default;
    CSIDDLCrop(const CSIDDLCrop&) = delete;
    CSIDDLCrop& operator=(const CSIDDLCrop&) = delete;

    int UnloadDL() { return 0; }

    int32_t m_nCorners[8] = {};
    InitEntry m_pInit = nullptr;
    CropEntry m_pCrop = nullptr;
    static bool bIsInit;
};
