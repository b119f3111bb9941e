/*
 * Runs a machine-learning plug-in, a shared library loaded at run time, as one of the classifier's
 * filters. Init reads the model list, loads and starts the library, then asks it for the output
 * classes of the models. Process chooses a model number, and ProcessOnce turns a suitable image
 * into a padded buffer, has it predicted and fetches the main and sub ID. The entry points may be
 * called only while m_nState is kLoaded, so loading and freeing change the handle, the pointers
 * and the state together.
 */
#include "engine/classify/MLClassifier.h"

#include <dlfcn.h>
#include <stdint.h>

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "engine/Process.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// Counts beyond this are not a list of classes.
constexpr int kMaxClassInts = 1 << 20;

}  // namespace

// Several template sets share one plug-in kind: 7 gives 0 and 4 gives 2, for example. An unknown
// set gives -1, which Init turns into -3 before it loads the library.
int CMLClassifier::PluginKind(int templateSet) {
    switch (templateSet) {
        case 1: case 2: case 7: case 8: return 0;
        case 5: case 6: return 1;
        case 3: case 4: return 2;
        default: return -1;
    }
}

int CMLClassifier::Init(const wchar_t* directory, CMarkup& xml, int templateSet) {
    if (!xml.FindElem(L"vecSVMClassfier")) return -1;
    xml.IntoElem();
    while (xml.FindElem(L"SVMClassfier")) {
        SVMClassfier config;
        config.SVMID = ClassifierInt(xml, L"SVMID");
        config.dataPath = xml.GetAttrib(L"dataPath");
        config.configPath = xml.GetAttrib(L"configPath");
        config.name = xml.GetAttrib(L"name");
        m_vecSVMClassfier.push_back(config);
    }
    xml.OutOfElem();
    const int kind = PluginKind(templateSet);
    if (kind < 0) return -3;
    // A nonzero code is passed on as it is, either the load state or the plug-in's own start code.
    const int started = ml_InitClassifier(directory, kind);
    if (started != 0) return started;

    const std::wstring dir = directory ? directory : L"";
    for (SVMClassfier& config : m_vecSVMClassfier) {
        // Looking up a new pair of path and ID creates a false entry. A pair listed twice is
        // queried once, and the second entry keeps an empty class list.
        bool& loaded = m_mapLoaded[config.configPath][config.SVMID];
        if (loaded) continue;
        const std::wstring path = dir + config.configPath;
        int count = 0;
        // The first call passes no buffer and only asks for the count, for which 2 is the expected
        // answer; the second call fills the buffer and must return 0.
        if (m_pGetMLClassfierInfo(path.c_str(), config.SVMID, nullptr, &count) != 2) return 1;
        // A count the plug-in cannot mean is refused, not allocated.
        if (count < 0 || count > kMaxClassInts) return 1;
        const int asked = count;
        // The spare element gives the plug-in a real buffer even when the count is 0.
        std::vector<int> buffer(static_cast<size_t>(asked) + 1, 0);
        if (m_pGetMLClassfierInfo(path.c_str(), config.SVMID, buffer.data(), &count) != 0) return 1;
        // The second call may change the count; one larger than asked would make the loop read
        // past the buffer.
        if (count < 0 || count > asked) return 1;
        // The numbers come in pairs and an unpaired last one is ignored: a count of 5 gives two
        // pairs.
        for (int i = 0; i + 1 < count; i += 2) config.vecOutputClass.emplace_back(buffer[i], buffer[i + 1]);
        loaded = true;
    }
    return 0;
}

int CMLClassifier::Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images,
                           CProcess& engine, std::vector<CID>&, CardID& verdict) {
    // Cleared first, so the flag of an earlier card does not survive when this run predicts
    // nothing.
    m_nImageRoate = 0;
    std::vector<int> models;
    // In mode 2 with m_bMRZ the model comes from the features of the first candidate, so the order
    // left by earlier filters matters. Otherwise it is m_nCardSVMID, where -1 means none.
    if (engine.m_nClassifierMode == 2 && m_bMRZ) {
        if (candidates.empty()) return 0;
        for (const CClassFeatureBase* feature : candidates.front()->vecFeatures)
            if (feature->Type == 3)
                if (const auto* ml = dynamic_cast<const CMLInfoFeature*>(feature)) models.push_back(ml->classfierID);
    } else if (m_nCardSVMID != -1) {
        models.push_back(m_nCardSVMID);
    }
    if (models.empty()) return 0;
    verdict.nMainID = -1;
    verdict.nSubID = -1;
    // Only the first model collected is used, even if the candidate lists more.
    return ProcessOnce(images, engine, models.front(), verdict);
}

int CMLClassifier::ProcessOnce(std::vector<CRawImagePlus>& images, CProcess&, int svmID, CardID& verdict) {
    CStaticTime scope("CMLClassifier::Process");
    if (svmID == -1) return 0;
    const CRawImagePlus* chosen = nullptr;
    // The first image with light type 0 or 1 is used; without one the result is 1, no prediction.
    for (const CRawImagePlus& image : images)
        if (image.nLightType == 0 || image.nLightType == 1) {
            chosen = &image;
            break;
        }
    if (!chosen) return 1;
    // The plug-in is not there to ask, or there is nothing to show it.
    if (m_nState != kLoaded || !m_pPredictImageMemory || !m_pGetOutputID) return 1;
    CRawImage work(chosen->imgWork);
    // One-bit images are expanded to gray because the check below refuses fewer than 8 bits per
    // pixel.
    if (work.Is1Bit()) {
        CRawImage gray;
        if (!work.BinToGray(&gray)) return 1;
        work = gray;
    }
    if (!work.HasPixels() || work.m_nBitCount < 8) return 1;

    // The width is rounded up to a multiple of 4 pixels: 1013 becomes 1016, which at 24 bits makes
    // rows of 3048 bytes.
    const int64_t paddedWidth = (static_cast<int64_t>(work.m_nWidth) + 3) / 4 * 4;
    const int64_t rowBytes = paddedWidth * work.m_nBitCount / 8;
    const uint64_t most = std::min<uint64_t>(SIZE_MAX, INT64_MAX);
    // Dividing the limit by the height tests the buffer size without overflowing the product. The
    // width is checked separately because the plug-in takes it as an int.
    if (paddedWidth > INT32_MAX || static_cast<uint64_t>(rowBytes) > most / static_cast<uint64_t>(work.m_nHeight))
        return 1;
    // Neither the image's pixels nor its stored row may be overrun, so the smaller length is
    // copied. For 1013 pixels at 24 bits that is at most 3039 bytes, and the remaining 9 stay
    // zero.
    const int64_t copied = std::min<int64_t>(static_cast<int64_t>(work.m_nWidth) * work.m_nBitCount / 8,
                                             work.m_nLineBytes);
    std::vector<unsigned char> pixels(static_cast<size_t>(rowBytes) * static_cast<size_t>(work.m_nHeight), 0);
    for (int y = 0; y < work.m_nHeight; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(rowBytes) * static_cast<size_t>(y), work.m_lpRows[y],
                    static_cast<size_t>(copied));
    // The plug-in is given the padded width, since that is how long the buffer's rows are.
    if (m_pPredictImageMemory(pixels.data(), static_cast<int>(paddedWidth), work.m_nHeight, work.m_nBitCount,
                              svmID) < 1)
        return 1;
    int mainID = -1, subID = -1;
    m_pGetOutputID(&mainID, &subID);
    // Bits 16-17 holding 01 mark an upside-down card.
    if (subID >= 0 && ((subID >> 16) & 3) == 1) {
        subID &= 0xFFFF;
        m_nImageRoate = 2;
    }
    verdict.nMainID = mainID;
    verdict.nSubID = subID;
    return 0;
}

int CMLClassifier::ml_InitClassifier(const wchar_t* directory, int kind) {
    const int state = ml_LoadLibrary(directory);
    if (state != kLoaded) return state;
    return m_pInitMLClassifier(directory, kind);
}

void CMLClassifier::Free() {
    ml_FreeClassifier();
    m_vecSVMClassfier.clear();
    // This has to be cleared along with the list, or the next Init would take the models as loaded
    // and leave their class lists empty.
    m_mapLoaded.clear();
}

void CMLClassifier::ClearEntryPoints() {
    m_pGetMLClassfierInfo = nullptr;
    m_pInitMLClassifier = nullptr;
    m_pFreeMLClassifier = nullptr;
    m_pGetOutputID = nullptr;
    m_pPredictImageMemory = nullptr;
    m_pPredictImageFile = nullptr;
}

// The release belongs in this destructor, because a base destructor can no longer reach this
// class's override.
CMLClassifierLinux::~CMLClassifierLinux() { ml_FreeClassifier(); }

int CMLClassifierLinux::ml_LoadLibrary(const wchar_t*) {
    // An earlier library is released first, so loading twice does not leak its handle.
    ml_FreeClassifier();
    // RTLD_NOW resolves the library's symbols at once, so an unresolved one fails here and not in
    // the middle of a prediction.
    m_hModule = dlopen("libvorclassify.so", RTLD_NOW | RTLD_LOCAL);
    if (!m_hModule) {
        const char* why = dlerror();
        std::printf("%s\n", why ? why : "");
        std::printf("dlopen failed\r");
        std::fflush(stdout);
        m_nState = kLibraryMissing;
        return m_nState;
    }
    m_pGetMLClassfierInfo = reinterpret_cast<PFN_GetMLClassfierInfo>(dlsym(m_hModule, "GetMLClassfierInfo"));
    m_pInitMLClassifier = reinterpret_cast<PFN_InitMLClassifier>(dlsym(m_hModule, "InitMLClassifier"));
    m_pFreeMLClassifier = reinterpret_cast<PFN_FreeMLClassifier>(dlsym(m_hModule, "FreeMLClassifier"));
    m_pGetOutputID = reinterpret_cast<PFN_GetOutputID>(dlsym(m_hModule, "GetOutputID"));
    m_pPredictImageMemory = reinterpret_cast<PFN_PredictImageMemory>(dlsym(m_hModule, "PredictImageMemory"));
    m_pPredictImageFile = reinterpret_cast<PFN_PredictImageFile>(dlsym(m_hModule, "PredictImageFile"));
    // A single missing entry point rejects the library, so kLoaded guarantees that all six
    // pointers are set.
    if (!m_pGetMLClassfierInfo || !m_pInitMLClassifier || !m_pFreeMLClassifier || !m_pGetOutputID ||
        !m_pPredictImageMemory || !m_pPredictImageFile) {
        dlclose(m_hModule);
        m_hModule = nullptr;
        ClearEntryPoints();
        m_nState = kEntryMissing;
        return m_nState;
    }
    m_nState = kLoaded;
    return m_nState;
}

void CMLClassifierLinux::ml_FreeClassifier() {
    // The plug-in's own cleanup must run before dlclose, while its code is still mapped. Handle,
    // pointers and state are then reset, so a second call does nothing more.
    if (m_nState == kLoaded && m_pFreeMLClassifier) m_pFreeMLClassifier();
    if (m_hModule) dlclose(m_hModule);
    m_hModule = nullptr;
    ClearEntryPoints();
    m_nState = kNotLoaded;
}

}  // namespace libPelvarodinex
