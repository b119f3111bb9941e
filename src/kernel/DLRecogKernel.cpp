/*
 * Binds a shared library at run time and runs its line recogniser for engines named by a pair of
 * numbers. Starting an engine loads the library on first use, checks that the model file exists
 * and records the pair; recognition refuses a pair that is not recorded. An 8-bit line is first
 * widened to a 24-bit copy. Then the parameters are set, the line is recognised and the scores are
 * fetched, in that order, as the score call names no engine. Free ends the recorded engines before
 * it closes the library.
 */
#include "kernel/DLRecogKernel.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "image/core/RawImage.h"

namespace {
const char kLibName[] = "libvordeep.so";
const char kModelFolder[] = "DLKernel/";
const size_t kPathBuffer = 260;

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

CDLRecogKernel::CDLRecogKernel()
    : m_hLib(nullptr),
      m_pfnInit(nullptr),
      m_pfnSet(nullptr),
      m_pfnRecognize(nullptr),
      m_pfnGetScore(nullptr),
      m_pfnUninit(nullptr),
      m_bLoaded(false) {}

CDLRecogKernel::~CDLRecogKernel() { Free(); }

// Puts a in the upper and b in the lower 32 bits. Both pass through uint32_t, so a negative b is
// not sign-extended over a: (1, -1) gives 0x00000001FFFFFFFF, and two different pairs cannot share
// a key.
int64_t CDLRecogKernel::CreatKey(int a, int b) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b));
}

bool CDLRecogKernel::Load() {
    if (m_bLoaded) return true;
    void* lib = dlopen(kLibName, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    m_pfnInit = reinterpret_cast<PFN_deep_init_model>(dlsym(lib, "deep_init_model"));
    m_pfnSet = reinterpret_cast<PFN_deep_set>(dlsym(lib, "deep_set"));
    m_pfnRecognize = reinterpret_cast<PFN_deep_recognize_line_ex>(dlsym(lib, "deep_recognize_line_ex"));
    m_pfnGetScore = reinterpret_cast<PFN_deep_getscore>(dlsym(lib, "deep_getscore"));
    m_pfnUninit = reinterpret_cast<PFN_deep_uninit_model>(dlsym(lib, "deep_uninit_model"));
    // All five entry points are required. m_hLib is still null here, so after a failure Free has
    // nothing to close and the next Load starts afresh.
    if (!m_pfnInit || !m_pfnSet || !m_pfnRecognize || !m_pfnGetScore || !m_pfnUninit) {
        dlclose(lib);
        m_pfnInit = nullptr;
        m_pfnSet = nullptr;
        m_pfnRecognize = nullptr;
        m_pfnGetScore = nullptr;
        m_pfnUninit = nullptr;
        return false;
    }
    m_hLib = lib;
    m_bLoaded = true;
    return true;
}

bool CDLRecogKernel::IsStarted(int nID, int nIndex) const {
    const int64_t key = CreatKey(nID, nIndex);
    for (const DL_ENGINE& e : m_vecEngine)
        if (CreatKey(e.nID, e.nIndex) == key) return true;
    return false;
}

int CDLRecogKernel::InitOneEngine(int nID, int nIndex, int nTYType, int nParam1, int nParam2, const char* dir,
                                  const char* modelName, bool /*flag*/, int /*gpuID*/) {
    if (!Load()) return 1;
    // A pair that is already started keeps its first type, parameters and model; the new arguments
    // are not even checked.
    if (IsStarted(nID, nIndex)) return 0;
    const std::string modelDir = std::string(dir ? dir : "") + kModelFolder;
    const std::string modelFile = modelDir + (modelName ? modelName : "") + ".txt";
    // The + 1 counts the terminating zero: a path of 259 characters passes, one of 260 does not.
    if (!modelName || modelFile.size() + 1 > kPathBuffer || !FileExists(modelFile)) return 1;
    const int rc = m_pfnInit(nID, nIndex, modelDir.c_str());
    if (rc != 0) return rc;
    // Recorded only after the plug-in reported success, so Free ends just the engines that really
    // started.
    DL_ENGINE e;
    e.nID = nID;
    e.nIndex = nIndex;
    e.nTYType = nTYType;
    e.nParam1 = nParam1;
    e.nParam2 = nParam2;
    m_vecEngine.push_back(e);
    return 0;
}

int CDLRecogKernel::RecogSingleLine(const OCR_REGION& region, int nID, int nIndex, int nTYType, int nParam1,
                                    int nParam2, std::vector<OCR_RESULT>& results) {
    if (region.nBitCount != 8 && region.nBitCount != 24) return 1;
    if (!m_bLoaded || !IsStarted(nID, nIndex)) return 2;
    const int bytesPerPixel = region.nBitCount / 8;
    if (!region.pBits || region.nWidth <= 0 || region.nHeight <= 0 ||
        region.nBytesPerLine < static_cast<int64_t>(region.nWidth) * bytesPerPixel)
        return 1;

    unsigned char* pixels = region.pBits;
    int bytesPerLine = region.nBytesPerLine;
    // Declared outside the branch because pixels may point into color until the plug-in has
    // returned.
    CRawImage gray, color;
    if (region.nBitCount == 8) {
        if (!gray.Init(region.nWidth, region.nHeight, 8, 300)) return 1;
        // The caller's rows may be longer than ours: copy row by row.
        const size_t row = static_cast<size_t>(std::min(gray.m_nLineBytes, region.nBytesPerLine));
        for (int y = 0; y < region.nHeight; ++y)
            std::memcpy(gray.m_lpRows[y], region.pBits + static_cast<size_t>(y) * static_cast<size_t>(region.nBytesPerLine),
                        row);
        if (!gray.GrayToTrueColor(&color) || color.m_nBitCount != 24 || !color.m_lpBits) return 1;
        pixels = color.m_lpBits;
        bytesPerLine = color.m_nLineBytes;
    }

    // Type and parameters are those of this call, not the ones InitOneEngine stored.
    m_pfnSet(nID, nIndex, nTYType, nParam1, nParam2);
    wchar_t text[DEEP_LINE_CAPACITY];
    std::memset(text, 0, sizeof text);
    int capacity = DEEP_LINE_CAPACITY;
    m_pfnRecognize(nID, nIndex, pixels, region.nWidth, region.nHeight, bytesPerLine, text, &capacity);
    float scores[DEEP_LINE_CAPACITY];
    std::memset(scores, 0, sizeof scores);
    m_pfnGetScore(scores);

    results.clear();
    // Ends at the first zero or at the end of the buffer, so a completely filled text needs no
    // terminator. An empty text gives empty results and still returns 0.
    for (int i = 0; i < DEEP_LINE_CAPACITY && text[i] != 0; ++i) {
        OCR_RESULT r;
        std::memset(&r, 0, sizeof r);
        r.rc.left = 0;
        r.rc.top = 0;
        r.rc.right = 1;
        r.rc.bottom = 1;
        r.wCode[0] = static_cast<uint16_t>(static_cast<uint32_t>(text[i]) & 0xFFFF);
        // Scores are probabilities; keep a stray value from wrapping the
        // distance.
        float s = scores[i];
        // Written as a negation so that NaN, which fails every comparison, also becomes 0.
        if (!(s >= 0.0f)) s = 0.0f;
        if (s > 1.0f) s = 1.0f;
        // Turns a probability into a distance, where smaller is better: 0.75 gives 25 and 1.0
        // gives 0.
        r.wScore[0] = static_cast<uint16_t>(static_cast<int>(100.0f - 100.0f * s));
        r.wScore[1] = 100;
        results.push_back(r);
    }
    return 0;
}

int CDLRecogKernel::Free() {
    // The engines must be ended while the library is still mapped; after dlclose the function
    // pointer would lead nowhere.
    for (const DL_ENGINE& e : m_vecEngine)
        if (m_pfnUninit) m_pfnUninit(e.nID, e.nIndex);
    m_vecEngine.clear();
    if (m_hLib) dlclose(m_hLib);
    m_hLib = nullptr;
    m_pfnInit = nullptr;
    m_pfnSet = nullptr;
    m_pfnRecognize = nullptr;
    m_pfnGetScore = nullptr;
    m_pfnUninit = nullptr;
    m_bLoaded = false;
    return 0;
}
