/*
 * Binds a text-line recogniser library at run time and turns its output into OCR_RESULT boxes.
 * Init loads the library on demand and keeps one engine record per sub type; RecogSingleLine finds
 * that record, hands the plug-in a tightly packed 8-bit copy of the rectangle and reads the
 * characters back from the same record. Free, which the destructor also runs, releases the engines
 * before it closes the library, so Init has to be called again after it. The UTF helpers forward
 * to CCommanfuncIDCard and touch no engine state.
 */
#include "kernel/Tesseract400.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "image/core/BitPixels.h"
#include "kernel/RegionRect.h"
#include "util/Commanfunc.h"

namespace {
const char kLibName[] = "libvorrecog.so";
}

CTesseract400::CTesseract400()
    : m_hLib(nullptr),
      m_pfnInitRecog(nullptr),
      m_pfnTextLineRecog(nullptr),
      m_pfnReleaseRecog(nullptr),
      m_bLoaded(false) {}

CTesseract400::~CTesseract400() { Free(); }

bool CTesseract400::Load() {
    if (m_bLoaded) return true;
    // RTLD_NOW resolves the library's undefined functions here, so an unmet dependency fails the
    // load instead of a later call.
    void* lib = dlopen(kLibName, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    m_pfnInitRecog = reinterpret_cast<PFN_InitRecog>(dlsym(lib, "InitRecog"));
    m_pfnTextLineRecog = reinterpret_cast<PFN_TextLineRecog>(dlsym(lib, "TextLineRecog"));
    m_pfnReleaseRecog = reinterpret_cast<PFN_ReleaseRecog>(dlsym(lib, "ReleaseRecog"));
    // All three entry points are kept or none: after dlclose a leftover pointer would lead into
    // unloaded code.
    if (!m_pfnInitRecog || !m_pfnTextLineRecog || !m_pfnReleaseRecog) {
        dlclose(lib);
        m_pfnInitRecog = nullptr;
        m_pfnTextLineRecog = nullptr;
        m_pfnReleaseRecog = nullptr;
        return false;
    }
    m_hLib = lib;
    m_bLoaded = true;
    return true;
}

int CTesseract400::Init(const char* dir, int subType, int /*filterType*/, int /*fillingMethod*/) {
    if (!Load()) return 1;
    // An existing engine is kept and dir is ignored, so another directory takes effect only after
    // Free.
    if (m_mapEngine.count(subType)) return 0;
    // The plug-in may keep the pointer: hand it our own copy.
    const std::string& kept = m_mapDir[subType] = dir ? dir : "";
    // The record is ours: the plug-in fills it, it never replaces it.
    RecogINFO* info = new RecogINFO;
    // Fields the plug-in leaves alone then read as count 0 and null columns, which RecogSingleLine
    // takes as no characters.
    std::memset(info, 0, sizeof *info);
    RecogINFO* handed = info;
    // Zero means failure here; dropping the record and the directory lets a later Init try this
    // sub type again.
    if (m_pfnInitRecog(&handed, subType, kept.c_str()) == 0) {
        delete info;
        m_mapDir.erase(subType);
        return 2;
    }
    m_mapEngine[subType] = info;
    return 0;
}

int CTesseract400::RecogSingleLine(const OCR_REGION& region, int subType, std::vector<OCR_RESULT>& results) {
    auto it = m_mapEngine.find(subType);
    if (!m_bLoaded || it == m_mapEngine.end()) return 1;
    if (region.nBitCount != 1 && region.nBitCount != 8) return 2;
    const tagRECT& rc = region.rc;
    if (!region.ppLines || !RectInsideImage(rc, region.nWidth, region.nHeight) || !RectHasArea(rc)) return 1;

    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    std::vector<unsigned char> image(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = region.ppLines[rc.top + y];
        unsigned char* dst = image.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        if (region.nBitCount == 8) {
            std::memcpy(dst, src + rc.left, static_cast<size_t>(w));
        } else {
            for (int x = 0; x < w; ++x) {
                const int col = rc.left + x;
                // Black pixels become 0 and the others 255, so 1-bit input reaches the plug-in as
                // 8-bit gray too.
                dst[x] = pxbits::Black(src, col) ? 0 : 255;
            }
        }
    }

    results.clear();
    const RecogINFO* info = it->second;
    // The plug-in gets the address of this local copy, so the map entry stays the record Init
    // allocated, which Free must delete.
    RecogINFO* handed = it->second;
    m_pfnTextLineRecog(image.data(), w, h, &handed, subType);
    image.clear();

    const int count = info->nCount;
    if (count == 0 || !info->pCodes || !info->pLefts || !info->pTops || !info->pRights || !info->pBottoms) return 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t code = info->pCodes[i];
        // Spaces at either end are dropped; this also keeps i - 1 and i + 1 inside the columns
        // below.
        if (code == 32 && (i == 0 || i == count - 1)) continue;
        OCR_RESULT r;
        std::memset(&r, 0, sizeof r);
        if (code == 32) {
            // A space is boxed between its neighbours.
            r.rc.left = rc.left + info->pRights[i - 1];
            r.rc.right = rc.left + info->pLefts[i + 1];
            r.rc.top = rc.top + std::min(info->pTops[i - 1], info->pTops[i + 1]);
            r.rc.bottom = rc.top + std::max(info->pBottoms[i - 1], info->pBottoms[i + 1]);
        } else {
            r.rc.left = rc.left + info->pLefts[i];
            r.rc.top = rc.top + info->pTops[i];
            r.rc.right = rc.left + info->pRights[i];
            r.rc.bottom = rc.top + info->pBottoms[i];
        }
        // All ten candidates carry the same code, with scores 50, 100 and so on up to 500.
        for (int k = 0; k < 10; ++k) {
            r.wCode[k] = code;
            r.wScore[k] = static_cast<uint16_t>(50 * (k + 1));
        }
        results.push_back(r);
    }
    return 0;
}

int CTesseract400::Free() {
    for (auto& kv : m_mapEngine) {
        // The release function lives in the library, so this has to run before dlclose, and before
        // the record it receives is deleted.
        if (m_pfnReleaseRecog) m_pfnReleaseRecog(kv.second, kv.first);
        delete kv.second;
    }
    m_mapEngine.clear();
    m_mapDir.clear();
    if (m_hLib) dlclose(m_hLib);
    m_hLib = nullptr;
    m_pfnInitRecog = nullptr;
    m_pfnTextLineRecog = nullptr;
    m_pfnReleaseRecog = nullptr;
    m_bLoaded = false;
    return 0;
}

int CTesseract400::decode_utf8(const char*& cursor, const char* end) {
    return CCommanfuncIDCard::DecodeCharUTF8(cursor, end);
}

void CTesseract400::encode_utf16(int code, uint16_t* out, int& index) {
    CCommanfuncIDCard::EncodeCharUTF16(code, out, index);
}

int CTesseract400::utf8_to_utf16(uint16_t* out, const char* in, int length) {
    return CCommanfuncIDCard::UTF8To16(out, in, length);
}

int CTesseract400::utf8_to_unicode(wchar_t* out, const char* in, int capacity) {
    // The call without a buffer only measures; text that does not fit leaves out untouched.
    const int needed = CCommanfuncIDCard::UTF8CharToWChar(nullptr, in, 0);
    if (out && capacity >= needed) CCommanfuncIDCard::UTF8CharToWChar(out, in, capacity);
    return needed;
}
