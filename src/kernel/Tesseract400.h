#pragma once
// Loader of the text-line recogniser plug-in libvorrecog.so (found by bare
// name on the library search path): one engine record per sub type; lines
// are handed over as contiguous 8-bit images and come back as one result
// per character, boxed in pixels of the caller's image.
#include <stdint.h>
#include <wchar.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/KernelTypes.h"
#include "kernel/PluginTypes.h"
#include "util/Types.h"

class CTesseract400 {
public:
    CTesseract400();
    virtual ~CTesseract400();
    CTesseract400(const CTesseract400&) = delete;
    CTesseract400& operator=(const CTesseract400&) = delete;

    // 0 engine ready (also when it already was), 1 library not loadable,
    // 2 the plug-in could not create the engine. Filter type and filling
    // method are accepted for the interface and not used.
    int Init(const char* dir, int subType, int filterType, int fillingMethod);
    // 0, 1 no engine for the sub type or an unusable rectangle, 2 bit count
    // neither 1 nor 8.
    int RecogSingleLine(const OCR_REGION& region, int subType, std::vector<OCR_RESULT>& results);
    // Releases every engine and closes the library; 0.
    int Free();

    bool IsLoaded() const { return m_bLoaded; }

    // UTF-8 decoding kept with the loader; nothing in the library calls it.
    static int decode_utf8(const char*& cursor, const char* end);
    static void encode_utf16(int code, uint16_t* out, int& index);
    static int utf8_to_utf16(uint16_t* out, const char* in, int length);
    // The capacity the text needs (terminator included); copies it when it
    // fits.
    static int utf8_to_unicode(wchar_t* out, const char* in, int capacity);

private:
    bool Load();

    void* m_hLib;
    PFN_InitRecog m_pfnInitRecog;
    PFN_TextLineRecog m_pfnTextLineRecog;
    PFN_ReleaseRecog m_pfnReleaseRecog;
    bool m_bLoaded;
    // The kernel directory each engine was started with; the plug-in may
    // keep the pointer until the engine is released.
    std::map<int, std::string> m_mapDir;
    std::map<int, RecogINFO*> m_mapEngine;
};
