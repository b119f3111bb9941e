/*
 * Finds the text lines of a whole card by calling a detector library opened at run time.
 * CDetectTextLineProcess::Process picks a detector record and an image, has InitOneModel load the
 * library and the model, and lets GetTextLine pack the pixels, call the library and convert its
 * answer. The library handle and entry points are static and shared by all instances, while each
 * instance keeps its own list of initialised models. GetTextLine therefore needs a successful
 * InitOneModel on the same object first.
 */
#include "locate/lines/DetectTextLineProcess.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "locate/lines/DetectTextLineTesting.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

namespace {

const char kLibName[] = "libvorlines.so";
// Longest plug-in path the loader opens (bytes of UTF-8).
const size_t kMaxPathBytes = 259;
// Longest directory handed to the plug-in.
const size_t kMaxDirectoryBytes = 1023;

// Converting a float outside the int32_t range is undefined in C++, so such values, infinities and
// NaN are refused first. The upper test uses >= because 2147483647 has no exact float form and
// 2147483648 does. Fractions are cut towards zero: 12.9 becomes 12.
bool ToInt(float v, int32_t& out) {
    if (!std::isfinite(v) || v < -2147483648.0f || v >= 2147483648.0f) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool CLocateLineByDBnet::bIsDllLoaded = false;
void* CLocateLineByDBnet::m_hDll = nullptr;
PFN_InitDBnet CLocateLineByDBnet::m_pfnInit = nullptr;
PFN_FreeDBnet CLocateLineByDBnet::m_pfnFree = nullptr;
PFN_DBDetect CLocateLineByDBnet::m_pfnDetect = nullptr;

CLocateLineByDBnet::~CLocateLineByDBnet() { FreeAllModel(); }

// Once the library is open the directory argument is ignored and m_strDirectory keeps its earlier
// value. A separator is added only where the path lacks one, so /opt/k and /opt/k/ open the same
// file.
int CLocateLineByDBnet::LoadDll(CStdStr<wchar_t> directory) {
    if (bIsDllLoaded) return 1;
    m_strDirectory = directory;
    std::wstring path(directory.begin(), directory.end());
    if (path.empty() || (path.back() != L'/' && path.back() != L'\\')) path += L'/';
    const std::string utf8 = CCommanfuncIDCard::ws2s(path) + kLibName;
    if (utf8.size() > kMaxPathBytes) return 0;
    void* handle = dlopen(utf8.c_str(), RTLD_LAZY);
    if (!handle) return 0;
    m_pfnInit = reinterpret_cast<PFN_InitDBnet>(dlsym(handle, "InitDBnet"));
    m_pfnFree = reinterpret_cast<PFN_FreeDBnet>(dlsym(handle, "FreeDBnet"));
    m_pfnDetect = reinterpret_cast<PFN_DBDetect>(dlsym(handle, "DBDetect"));
    if (!m_pfnInit || !m_pfnFree || !m_pfnDetect) {
        // Closed again, so that a later call can load a complete plug-in.
        dlclose(handle);
        m_pfnInit = nullptr;
        m_pfnFree = nullptr;
        m_pfnDetect = nullptr;
        return 0;
    }
    m_hDll = handle;
    bIsDllLoaded = true;
    return 1;
}

// A model that is already listed returns 0 without a second call into the library. A failed
// initialisation is not listed, so the next call tries it again.
int CLocateLineByDBnet::InitOneModel(int nID, int nIndex, CStdStr<wchar_t> directory) {
    if (!LoadDll(directory)) return 1;
    if (CheckModelState(nID, nIndex)) return 0;
    std::string dir = CCommanfuncIDCard::ws2s(std::wstring(directory.begin(), directory.end()));
    if (dir.size() > kMaxDirectoryBytes) return 1;
    if (m_pfnInit(nID, nIndex, dir.c_str()) != 0) return 1;
    m_vecModel.push_back(Model{nID, nIndex, true});
    return 0;
}

int CLocateLineByDBnet::CheckModelState(int nID, int nIndex) {
    for (const Model& m : m_vecModel)
        if (m.nID == nID && m.nIndex == nIndex && m.bLoaded) return 1;
    return 0;
}

// Found quads are appended; clearing the vector is left to the caller, as Process does.
int CLocateLineByDBnet::GetTextLine(const CRawImage& image, int nID, int nIndex,
                                    std::vector<std::vector<tagPOINT>>& quads) {
    if (!CheckModelState(nID, nIndex) || !bIsDllLoaded || !m_pfnDetect) return 1;
    if (image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0) return 2;
    // The width is rounded up to a multiple of 4 pixels, in 64 bits so that a width near the int
    // limit cannot overflow. At 24 bits per pixel a width of 1001 becomes 1004, and a row takes
    // 3012 bytes.
    const int64_t padded = (static_cast<int64_t>(image.m_nWidth) + 3) / 4 * 4;
    const int64_t rowBytes = padded * image.m_nBitCount / 8;
    if (padded > 0x7fffffff || rowBytes <= 0) return 2;
    // Rows packed without gaps; the padding beyond the image's own bytes is
    // zeroed rather than left undefined.
    std::vector<unsigned char> buffer(static_cast<size_t>(rowBytes) * static_cast<size_t>(image.m_nHeight), 0);
    // The smaller of the two row lengths keeps memcpy inside both the source row and the buffer
    // row.
    const size_t copy = static_cast<size_t>(std::min<int64_t>(rowBytes, image.m_nLineBytes));
    for (int y = 0; y < image.m_nHeight; ++y)
        std::memcpy(&buffer[static_cast<size_t>(y) * static_cast<size_t>(rowBytes)], image.m_lpRows[y], copy);
    std::vector<std::vector<std::vector<float>>> lines;
    // The padded width is passed, not the image's own, because it has to match the row length of
    // the packed buffer.
    if (m_pfnDetect(nID, nIndex, buffer.data(), static_cast<int>(padded), image.m_nHeight, image.m_nBitCount,
                    &lines) != 0)
        return 2;
    // Points after the fourth are ignored. A line with fewer than four points, or with one point
    // that is incomplete or out of range, is dropped whole, so each quad handed out has exactly
    // four corners.
    for (const std::vector<std::vector<float>>& line : lines) {
        if (line.size() < 4) continue;
        std::vector<tagPOINT> quad;
        bool ok = true;
        for (size_t i = 0; i < 4 && ok; ++i) {
            tagPOINT p{0, 0};
            ok = line[i].size() >= 2 && ToInt(line[i][0], p.x) && ToInt(line[i][1], p.y);
            quad.push_back(p);
        }
        if (ok) quads.push_back(quad);
    }
    return 0;
}

// Models are freed before dlclose because m_pfnFree points into the library. Clearing the flag and
// pointers lets a later LoadDll open it afresh, and makes a second call, such as the one from the
// destructor, do nothing.
int CLocateLineByDBnet::FreeAllModel() {
    if (bIsDllLoaded && m_pfnFree)
        for (const Model& m : m_vecModel)
            if (m.bLoaded) m_pfnFree(m.nID, m.nIndex);
    if (m_hDll) dlclose(m_hDll);
    m_hDll = nullptr;
    m_pfnInit = nullptr;
    m_pfnFree = nullptr;
    m_pfnDetect = nullptr;
    m_vecModel.clear();
    bIsDllLoaded = false;
    return 0;
}

// A temporary object is enough because the handle is static. Its own model list is empty, so the
// library is closed without freeing models one by one.
void ResetDetectTextLineStateForTesting() {
    CLocateLineByDBnet stage;
    stage.FreeAllModel();
}

CDetectTextLineProcess::~CDetectTextLineProcess() = default;

// The first type 1 detector whose model initialises decides the result, even when its detection
// fails. A detector without a matching kernel entry, or whose model does not initialise, gives way
// to the next one.
int CDetectTextLineProcess::Process(const std::vector<CDetectTextLine>& detectors,
                                    const std::vector<CRawImagePlus>& images, const CStdStr<wchar_t>& directory,
                                    std::vector<std::vector<tagPOINT>>& quads) {
    quads.clear();
    if (detectors.empty()) return -1;
    if (images.empty()) return -2;
    for (const CDetectTextLine& detector : detectors) {
        if (detector.nDetectType != 1) continue;
        const CRawImagePlus* image = nullptr;
        // The first image whose light type is neither 2 nor 4 is used. Without one, image stays
        // null and the result is 0 with no quads.
        for (const CRawImagePlus& candidate : images)
            if (candidate.nLightType != 2 && candidate.nLightType != 4) {
                image = &candidate;
                break;
            }
        const CDLKernalInfo* entry = nullptr;
        for (const CDLKernalInfo& info : detector.vecDLKernalInfo)
            if (info.nType == CDetectTextLine::DLKernalInfoType) {
                entry = &info;
                break;
            }
        if (!entry) continue;
        // InitOneModel stands before the image test, so models are loaded even when no image fits.
        if (m_locateLineByDBnet.InitOneModel(entry->nID, entry->nIndex, directory) == 0 && image)
            return m_locateLineByDBnet.GetTextLine(image->imgWork, entry->nID, entry->nIndex, quads);
    }
    return 0;
}

}  // namespace libPelvarodinex
