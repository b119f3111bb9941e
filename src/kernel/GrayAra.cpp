/*
 * Runs a region recogniser that lives in a shared library and reports through callbacks. The
 * library is loaded and started for one sub type, and regions are then accepted for that sub type
 * only. Both recognition methods check and describe their rectangle and leave the rest to
 * Recognise, which installs the callbacks, calls the plug-in and copies what they collected. The
 * collecting vector and its counter are shared by all objects and have no lock, so two
 * recognitions must not overlap, even on different objects.
 */
#include "kernel/GrayAra.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "kernel/RegionRect.h"

namespace {
const char kLibName[] = "libvorarabic.so";
const size_t kPathBuffer = 260;
// Carriage return in the low byte, line feed in the high byte. CGrayChar::SavePnt skips a sample
// that carries this same code.
const uint16_t kLineBreak = 0x0A0D;
}  // namespace

std::vector<OCR_RESULT> CGrayAra::m_vecOCRResult;
int CGrayAra::m_nRecog = 0;

CGrayAra::CGrayAra()
    : m_hLib(nullptr),
      m_pfnRecogStart(nullptr),
      m_pfnRecogOneRegion(nullptr),
      m_pfnRecogOneRegionEx(nullptr),
      m_pfnRecogEnd(nullptr),
      m_nSubType(-1),
      m_bLoaded(false) {}

CGrayAra::~CGrayAra() { GrayAraFree(); }

bool CGrayAra::Load(const char* dir) {
    if (m_bLoaded) return true;
    const std::string path = std::string(dir ? dir : "") + kLibName;
    // The limit includes the terminating zero, so the directory and library name together may have
    // 259 characters.
    if (path.size() + 1 > kPathBuffer) return false;
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    m_pfnRecogStart = reinterpret_cast<PFN_RecogStart>(dlsym(lib, "RecogStart"));
    m_pfnRecogOneRegion = reinterpret_cast<PFN_RecogOneRegion>(dlsym(lib, "RecogOneRegion"));
    m_pfnRecogOneRegionEx = reinterpret_cast<PFN_RecogOneRegionEx>(dlsym(lib, "RecogOneRegionEx"));
    m_pfnRecogEnd = reinterpret_cast<PFN_RecogEnd>(dlsym(lib, "RecogEnd"));
    // One absent entry point rejects the whole library. The pointers are cleared because they
    // would refer to code that dlclose may have unmapped.
    if (!m_pfnRecogStart || !m_pfnRecogOneRegion || !m_pfnRecogOneRegionEx || !m_pfnRecogEnd) {
        dlclose(lib);
        m_pfnRecogStart = nullptr;
        m_pfnRecogOneRegion = nullptr;
        m_pfnRecogOneRegionEx = nullptr;
        m_pfnRecogEnd = nullptr;
        return false;
    }
    m_hLib = lib;
    m_bLoaded = true;
    return true;
}

int CGrayAra::GrayAraInit(const char* dir, int subType) {
    if (!Load(dir)) return 1;
    // -1 marks that nothing is started, so a request for -1 must not match it and goes on to the
    // plug-in. Even if that start succeeds, recognition stays refused.
    if (m_nSubType == subType && subType != -1) return 0;
    ARA_START_INFO info;
    info.nReserved0 = 0;
    info.nSubType = subType;
    info.nReserved1 = 0;
    if (m_pfnRecogStart(&info) != 0) {
        // The plug-in's state is unknown now: nothing counts as started.
        m_nSubType = -1;
        return 2;
    }
    m_nSubType = subType;
    return 0;
}

int CGrayAra::Recognise(ARA_REGION& record, PFN_RecogOneRegion entry, int nID, std::vector<OCR_RESULT>& results) {
    // The callbacks only append, so leftovers of the previous region would otherwise come first in
    // this one's results.
    m_vecOCRResult.clear();
    m_nRecog = 0;
    record.nReserved0 = 0;
    record.nBitCount = 1;
    record.nReserved1 = 0;
    record.nReserved2 = 0;
    record.pfnWaitBar = WaitBarForRecog;
    record.pfnOutputLine = OutputLineForRecog;
    record.pfnOutputSpace = OutputSpaceForRecog;
    record.pfnOutputChar = OutputCharForRecog;
    record.pfnOutputRejectInfo = OutputRejectInfoForRecog;
    const int rc = entry(&record);
    if (nID == 1) {
        // Only the rectangles change places; codes and scores stay. With three results n / 2 is 1,
        // so the first and third swap and the middle one keeps its own. Line breaks take part with
        // their zeroed rectangles.
        const size_t n = m_vecOCRResult.size();
        for (size_t i = 0; i < n / 2; ++i) std::swap(m_vecOCRResult[i].rc, m_vecOCRResult[n - 1 - i].rc);
    }
    results = m_vecOCRResult;
    return rc == 0 ? 0 : 1;
}

int CGrayAra::AraRecogOneRegion(const OCR_REGION& region, int subType, int nID, std::vector<OCR_RESULT>& results) {
    // A loaded library is not enough: the sub type is -1 before the first start and after a
    // refused one.
    if (!m_bLoaded || m_nSubType == -1 || subType != m_nSubType) return 1;
    if (region.nBitCount != 1) return 2;
    const tagRECT& rc = region.rc;
    if (!region.ppLines || !RectInsideImage(rc, region.nWidth, region.nHeight) || !RectHasArea(rc)) return 1;
    ARA_REGION record;
    // Leaves no field undefined that neither the lines below nor Recognise fill in.
    std::memset(&record, 0, sizeof record);
    record.nWidth = region.nWidth;
    record.nHeight = region.nHeight;
    record.ppLines = region.ppLines;
    record.nLeft = rc.left;
    record.nTop = rc.top;
    record.nRight = rc.right;
    record.nBottom = rc.bottom;
    return Recognise(record, m_pfnRecogOneRegion, nID, results);
}

int CGrayAra::AraRecogOneRegionEx(unsigned char** rows, int width, int height, tagRECT rect, int subType,
                                  std::vector<OCR_RESULT>& results) {
    if (!m_bLoaded || m_nSubType == -1 || subType != m_nSubType) return 1;
    if (!rows || !RectInsideImage(rect, width, height) || !RectHasArea(rect)) return 1;
    ARA_REGION record;
    std::memset(&record, 0, sizeof record);
    record.nWidth = width;
    record.nHeight = height;
    record.ppLines = rows;
    record.nLeft = rect.left;
    record.nTop = rect.top;
    record.nRight = rect.right;
    record.nBottom = rect.bottom;
    // The 0 for nID leaves the rectangles in the order in which they were reported.
    return Recognise(record, m_pfnRecogOneRegionEx ? m_pfnRecogOneRegionEx : m_pfnRecogOneRegion, 0, results);
}

int CGrayAra::GrayAraFree() {
    // Called for any loaded library, even if no sub type was started, and before dlclose, as the
    // function lives in that library.
    if (m_bLoaded && m_pfnRecogEnd) m_pfnRecogEnd();
    m_nSubType = -1;
    if (m_hLib) dlclose(m_hLib);
    m_hLib = nullptr;
    m_pfnRecogStart = nullptr;
    m_pfnRecogOneRegion = nullptr;
    m_pfnRecogOneRegionEx = nullptr;
    m_pfnRecogEnd = nullptr;
    m_bLoaded = false;
    return 0;
}

int CGrayAra::WaitBarForRecog(unsigned int, long, void*) { return 1; }
int CGrayAra::OutputSpaceForRecog(int, void*) { return 1; }
int CGrayAra::OutputRejectInfoForRecog(REJECTINFO*, int, void*) { return 1; }

// Adds a line break only once something has been collected, so the results never begin with one.
// Each later call appends an entry with an empty rectangle.
int CGrayAra::OutputLineForRecog(int, int, int, int, void*) {
    if (!m_vecOCRResult.empty()) {
        OCR_RESULT r;
        std::memset(&r, 0, sizeof r);
        r.wCode[0] = kLineBreak;
        m_vecOCRResult.push_back(r);
        ++m_nRecog;
    }
    return 1;
}

// Ascending and strict, as std::stable_sort requires: equal scores must compare as false both
// ways.
bool CGrayAra::srot_reslutchar(const RESULT_CHAR& a, const RESULT_CHAR& b) { return a.wScore < b.wScore; }

bool CGrayAra::srot_OcrResult(const OCR_RESULT& a, const OCR_RESULT& b) { return a.wScore[0] < b.wScore[0]; }

// Without candidates the entry holds the one code and its confidence. With candidates, their five
// codes and zero scores replace both. As the scores are all equal, the stable sort keeps the
// plug-in's order of candidates.
int CGrayAra::OutputCharForRecog(unsigned short code, tagRECT box, SIMILARWORD* candidates, unsigned char*,
                                 unsigned char confidence, unsigned char, void*, unsigned long) {
    OCR_RESULT r;
    std::memset(&r, 0, sizeof r);
    r.rc = box;
    r.wCode[0] = code;
    r.wScore[0] = confidence;
    if (candidates) {
        RESULT_CHAR chars[5];
        for (int k = 0; k < 5; ++k) {
            chars[k].wCode = candidates->wCode[k];
            chars[k].wScore = 0;
        }
        std::stable_sort(chars, chars + 5, srot_reslutchar);
        for (int k = 0; k < 5; ++k) {
            r.wCode[k] = chars[k].wCode;
            r.wScore[k] = chars[k].wScore;
        }
    }
    m_vecOCRResult.push_back(r);
    ++m_nRecog;
    return 1;
}
