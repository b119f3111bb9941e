/*
 * Loads model plug-ins at run time and passes images to them for corner positions. For the corner
 * models, InitOwn builds the model path, opens the library, starts the model and records its type
 * pair; ProcessOwn accepts only recorded pairs, and FreeOwn ends them before closing the library.
 * CObjectDetect follows a similar path with its own handle and a list of single types. The handles
 * and lists belong to each object, whereas the loaded flags are shared by the whole class.
 */
#include "crop/DLCropWrappers.h"

#include <dlfcn.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "image/core/RawImage.h"
#include "util/Commanfunc.h"

// A null directory counts as empty. No separator is inserted, so a directory has to end with its
// own slash. On false, out holds an empty string.
bool ModelDirectory(const wchar_t* dir, const char* suffix, char out[260]) {
    out[0] = 0;
    const wchar_t* text = dir ? dir : L"";
    const size_t n = wcslen(text);
    std::vector<uint16_t> units(n + 1, 0);
    for (size_t i = 0; i < n; ++i) units[i] = static_cast<uint16_t>(static_cast<uint32_t>(text[i]) & 0xFFFFu);
    // The first call only measures. The result is used as a length without terminator: with the 9
    // bytes of "DLKernel/", a directory of 250 bytes just fits, since 250 + 9 + 1 = 260.
    const int needed = CCommanfuncIDCard::UTF16To8(nullptr, units.data(), 0);
    const size_t suffixLen = strlen(suffix);
    if (needed < 0 || static_cast<size_t>(needed) + suffixLen + 1 > 260) return false;
    CCommanfuncIDCard::UTF16To8(out, units.data(), 260);
    out[needed] = 0;
    memcpy(out + needed, suffix, suffixLen + 1);
    return true;
}

int CCornerModelCrop::CreatKey(int a, int b) {
    if (a < 1) return static_cast<int>(static_cast<float>(b) + static_cast<float>(a) / 10.0f);
    // For a = 12 and b = 3 the scale is 100 and the key 1203; for a = 0 the branch above gives b
    // itself.
    const float scale = a < 10 ? 10.0f : a < 100 ? 100.0f : a < 1000 ? 1000.0f : 10000.0f;
    return static_cast<int>(static_cast<float>(b) + static_cast<float>(a) * scale);
}

int CCornerModelCrop::FreeOwn(bool& loadedFlag) {
    if (m_hLibrary) {
        // The models have to end before dlclose, because the uninit entry lies in the library
        // being closed.
        if (m_pUninit)
            for (const std::pair<int, int>& model : m_vecLoaded) m_pUninit(model.first, model.second);
        dlclose(m_hLibrary);
        m_hLibrary = nullptr;
        // Another object's entries may still be in use: only the wrapper
        // that opened the library may say it is gone.
        loadedFlag = false;
    }
    // Runs without a library too, so Free can be called by hand and again by the destructor.
    m_pInit = nullptr;
    m_pRecognize = nullptr;
    m_pUninit = nullptr;
    m_vecLoaded.clear();
    return 0;
}

int CCornerModelCrop::LoadOwn(bool& loadedFlag, const char* init, const char* recognize, const char* uninit) {
    // The class flag alone is not enough: this object needs its own entries.
    if (loadedFlag && HasOwnEntries()) return 1;
    void* handle = dlopen("libvordeep.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return 0;
    InitEntry i = reinterpret_cast<InitEntry>(dlsym(handle, init));
    RecognizeEntry r = reinterpret_cast<RecognizeEntry>(dlsym(handle, recognize));
    UninitEntry u = reinterpret_cast<UninitEntry>(dlsym(handle, uninit));
    // A library lacking one of the entries is closed again, and the object keeps the handle and
    // entries it had before.
    if (!i || !r || !u) {
        dlerror();
        dlclose(handle);
        return 0;
    }
    // The old handle is closed only once the new one is complete. dlopen counts references, so if
    // both name the same library it stays loaded.
    if (m_hLibrary) dlclose(m_hLibrary);
    m_hLibrary = handle;
    m_pInit = i;
    m_pRecognize = r;
    m_pUninit = u;
    // Models started earlier no longer count and have to be initialised again through the new
    // entries.
    m_vecLoaded.clear();
    loadedFlag = true;
    return 1;
}

int CCornerModelCrop::InitOwn(bool& loadedFlag, const char* const names[3], int mainType, int subType,
                              const wchar_t* dir) {
    char path[260];
    if (!ModelDirectory(dir, "DLKernel/", path)) return 1;
    if (!LoadOwn(loadedFlag, names[0], names[1], names[2])) return 1;
    const std::pair<int, int> pair(mainType, subType);
    // This search has to follow LoadOwn, which empties the list when it opens the library anew.
    if (std::find(m_vecLoaded.begin(), m_vecLoaded.end(), pair) != m_vecLoaded.end()) return 0;
    const int answer = m_pInit(mainType, subType, path);
    // A pair that failed is not recorded: the next call tries it again, and FreeOwn does not end
    // it.
    if (answer != 0) return answer;
    m_vecLoaded.push_back(pair);
    return 0;
}

int CCornerModelCrop::ProcessOwn(const CRawImage& image, int mainType, int subType, int* result) {
    if (image.IsEmpty() || image.m_nBitCount != 24) return 1;
    const std::pair<int, int> pair(mainType, subType);
    if (!m_pRecognize || std::find(m_vecLoaded.begin(), m_vecLoaded.end(), pair) == m_vecLoaded.end()) return 2;
    // The entry's own return value is not passed on; 0 from here means only that the call was
    // made.
    m_pRecognize(mainType, subType, image.m_lpBits, image.m_nWidth, image.m_nHeight, image.m_nLineBytes, result);
    return 0;
}

namespace {
// InitOwn reads these by position: init, recognize, uninit.
const char* const kEightNames[3] = {"deep_init_ep", "deep_recognize_ep", "deep_uninit_ep"};
const char* const kFourNames[3] = {"deep_init_fu", "deep_recognize_fu", "deep_uninit_fu"};
}  // namespace

// The argument is ignored; the library is looked up by its fixed name.
int CEightCornersCrop::LoadDll(char*) { return LoadOwn(bIsDllLoaded, kEightNames[0], kEightNames[1], kEightNames[2]); }
int CEightCornersCrop::InitEightCornersLocate(int mainType, int subType, const wchar_t* dir, const wchar_t*, bool,
                                              int) {
    return InitOwn(bIsDllLoaded, kEightNames, mainType, subType, dir);
}
int CFourCornersCrop::LoadDll(char*) { return LoadOwn(bIsDllLoaded, kFourNames[0], kFourNames[1], kFourNames[2]); }
int CFourCornersCrop::InitFourCornersLocate(int mainType, int subType, const wchar_t* dir, const wchar_t*, bool,
                                            int) {
    return InitOwn(bIsDllLoaded, kFourNames, mainType, subType, dir);
}

// ---- Object locator ----

int CObjectDetect::InitObjectDetect(const wchar_t* dir, int type) {
    const bool entries = m_hLibrary && m_pLoadTemplate && m_pLocateObject;
    if (entries && std::find(m_vecLoadedTypes.begin(), m_vecLoadedTypes.end(), type) != m_vecLoadedTypes.end())
        return 0;
    char path[260];
    if (!ModelDirectory(dir, "ObjectDetect/model", path)) return -3;
    if (!entries) {
        void* handle = dlopen("libvorlocate.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return -1;
        if (m_hLibrary) dlclose(m_hLibrary);
        m_hLibrary = handle;
        m_pLoadTemplate = reinterpret_cast<LoadTemplateEntry>(dlsym(handle, "LoadTemplate"));
        m_pLocateObject = reinterpret_cast<LocateObjectEntry>(dlsym(handle, "LocateObject"));
        if (!m_pLoadTemplate || !m_pLocateObject) {
            dlerror();
            dlclose(handle);
            m_hLibrary = nullptr;
            m_pLoadTemplate = nullptr;
            m_pLocateObject = nullptr;
            return -2;
        }
        bIsInit = true;
    }
    auto record = [this](int t) {
        if (std::find(m_vecLoadedTypes.begin(), m_vecLoadedTypes.end(), t) == m_vecLoadedTypes.end())
            m_vecLoadedTypes.push_back(t);
    };
    int second = type;
    // Types 5 and 28 load as a pair, as do 6 and 30, whichever of the two is asked for. Asking for
    // 28 loads 5 first, then 28; the return value depends on the second load alone.
    if (type == 5 || type == 28 || type == 6 || type == 30) {
        const int first = (type == 5 || type == 28) ? 5 : 6;
        second = first == 5 ? 28 : 30;
        if (m_pLoadTemplate(path, first) > 0) record(first);
    }
    const int c = m_pLoadTemplate(path, second);
    if (c > 0) {
        record(second);
        return 0;
    }
    // An answer of 0 counts as success but records no type, so LocateProcess still returns -3 for
    // a type not recorded earlier.
    return c == 0 ? 0 : -3;
}

int CObjectDetect::LocateProcess(CRawImage& image, int type, int* corners) {
    const bool entries = m_hLibrary && m_pLoadTemplate && m_pLocateObject;
    if (!entries || std::find(m_vecLoadedTypes.begin(), m_vecLoadedTypes.end(), type) == m_vecLoadedTypes.end())
        return -3;
    const int status = m_pLocateObject(image.m_lpBits, image.m_nWidth, image.m_nHeight, image.m_nBitCount,
                                       image.m_nLineBytes, type, corners);
    // Copied whatever the status, so corners must point to eight ints even when the locate entry
    // reports a failure.
    memcpy(m_nCorners, corners, sizeof m_nCorners);
    return status;
}

int CObjectDetect::UnloadObjDetect() {
    if (m_hLibrary) dlclose(m_hLibrary);
    m_hLibrary = nullptr;
    m_pLoadTemplate = nullptr;
    m_pLocateObject = nullptr;
    bIsInit = false;
    memset(m_nCorners, 0, sizeof m_nCorners);
    return 0;
}

// ---- Segmentation model ----

int CSIDDLCrop::AutoCrop(unsigned char** rows, int width, int height, int channels, int* corners) {
    // The flag is shared by the class but the entry belongs to the object, so both are tested.
    if (!bIsInit || !m_pCrop) return -3;
    if (!rows || width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return -1;
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> planes(3 * plane);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = rows[y];
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            // Interleaved pixels become three separate planes, and a gray value is repeated in
            // each. At 4 x 2 a plane has 8 bytes: pixel (1, 1) has at = 5, and its channel 2 goes
            // to 21.
            for (int c = 0; c < 3; ++c)
                planes[static_cast<size_t>(c) * plane + at] = channels == 3 ? src[3 * x + c] : src[x];
        }
    }
    unsigned char* planeRows[3] = {planes.data(), planes.data() + plane, planes.data() + 2 * plane};
    // Starts at zero so that corners the entry does not write read as 0. The caller's array may be
    // null; the member is filled either way.
    int found[8] = {};
    const int answer = m_pCrop(planeRows, width, height, 3, found);
    memcpy(m_nCorners, found, sizeof m_nCorners);
    if (corners) memcpy(corners, found, sizeof found);
    return answer;
}
