#pragma once
// Wrappers of the corner-model and object-locator plug-ins. The facade holds
// one of each for the life of the process; the plug-ins are opened on first
// use by the model crops.
#include <stdint.h>

#include <map>
#include <utility>
#include <vector>

class CRawImage;

// A model directory in UTF-8 with suffix appended, inside a 260-byte
// buffer; false when it does not fit (never a cut path).
bool ModelDirectory(const wchar_t* dir, const char* suffix, char out[260]);

// The eight- and four-corner model plug-in share this shape; each class has
// its own entry names and its own loaded flag.
class CCornerModelCrop {
public:
    typedef int (*InitEntry)(int mainType, int subType, const char* modelDir);
    typedef int (*RecognizeEntry)(int mainType, int subType, unsigned char* pixels, int width, int height,
                                  int lineBytes, int* result);
    typedef int (*UninitEntry)(int mainType, int subType);

    // Key of a model pair: b + a x 10^digits(a), in single precision.
    static int CreatKey(int a, int b);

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
    // Opens libvordeep.so and looks up the three named entries; 1 ready.
    int LoadOwn(bool& loadedFlag, const char* init, const char* recognize, const char* uninit);
    // 0 ready, 1 plug-in not available, else the init entry's answer.
    int InitOwn(bool& loadedFlag, const char* const names[3], int mainType, int subType, const wchar_t* dir);
    // 1 not 24-bit, 2 pair not loaded, else 0 after the call.
    int ProcessOwn(const CRawImage& image, int mainType, int subType, int* result);
};

class CEightCornersCrop : public CCornerModelCrop {
public:
    CEightCornersCrop() = default;
    ~CEightCornersCrop() { Free(); }
    int Free() { return FreeOwn(bIsDllLoaded); }
    int LoadDll(char* dir);
    int InitEightCornersLocate(int mainType, int subType, const wchar_t* dir, const wchar_t* modelName, bool, int);
    int ProcessEightCornersLocate(const CRawImage& image, int mainType, int subType, int* result) {
        return ProcessOwn(image, mainType, subType, result);
    }
    static bool bIsDllLoaded;
};

class CFourCornersCrop : public CCornerModelCrop {
public:
    CFourCornersCrop() = default;
    ~CFourCornersCrop() { Free(); }
    int Free() { return FreeOwn(bIsDllLoaded); }
    int LoadDll(char* dir);
    int InitFourCornersLocate(int mainType, int subType, const wchar_t* dir, const wchar_t* modelName, bool, int);
    int ProcessFourCornersLocate(const CRawImage& image, int mainType, int subType, int* result) {
        return ProcessOwn(image, mainType, subType, result);
    }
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

    // 0 ready (or nothing loaded), -1 plug-in not found, -2 entries
    // missing, -3 model load error (or a directory that does not fit).
    int InitObjectDetect(const wchar_t* dir, int type);
    // -3 when no model of the type is loaded; else the locate entry's status.
    int LocateProcess(CRawImage& image, int type, int* corners);
    // Closes the library and clears the corners; the loaded types stay but
    // count only while the entries are set. 0.
    int UnloadObjDetect();

    static bool bIsInit;  // both entries resolved once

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

    int InitDL(const wchar_t*) { return bIsInit ? 1 : 0; }
    int UnloadDL() { return 0; }
    // -3 unless initialised; else the crop entry's answer on three planes.
    int AutoCrop(unsigned char** rows, int width, int height, int channels, int* corners);

    int32_t m_nCorners[8] = {};
    InitEntry m_pInit = nullptr;
    CropEntry m_pCrop = nullptr;
    static bool bIsInit;
};
