// Scripted double of libvorarabic.so. It is opened from the kernel
// directory and reads its script "vorarabic_double.txt" from the folder it
// was loaded from:
//   start N                          RecogStart's answer (default 0)
//   region N                         RecogOneRegion's answer (default 0)
//   char CODE L T R B CONF [C1..C5]  a character callback (with a candidate
//                                    list when five codes follow)
//   space                            a space callback
//   line                             a line-end callback
// The callbacks run in script order. Log "vorarabic_log.txt":
// "start R0 SUB R1", "region W H L T R B Z0 BITS Z1 Z2 CALLBACKS", "end".
#include <dlfcn.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "ScriptedDouble.h"
#include "kernel/PluginTypes.h"

namespace {

std::string Folder() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&Folder), &info) || !info.dli_fname) return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LogPath() { return Folder() + "vorarabic_log.txt"; }
std::vector<std::string> Script() { return pxdouble::ReadLines(Folder() + "vorarabic_double.txt"); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int RecogStart(ARA_START_INFO* info) {
    if (!info) return -1;
    pxdouble::Log(LogPath(), "start " + std::to_string(info->nReserved0) + " " + std::to_string(info->nSubType) +
                                 " " + std::to_string(info->nReserved1));
    return pxdouble::Answer(Script(), "start", 0);
}

__attribute__((visibility("default"))) int RecogOneRegion(ARA_REGION* region) {
    if (!region) return -1;
    const int callbacks = (region->pfnWaitBar ? 1 : 0) + (region->pfnOutputLine ? 1 : 0) +
                          (region->pfnOutputSpace ? 1 : 0) + (region->pfnOutputChar ? 1 : 0) +
                          (region->pfnOutputRejectInfo ? 1 : 0);
    std::ostringstream log;
    log << "region " << region->nWidth << ' ' << region->nHeight << ' ' << region->nLeft << ' ' << region->nTop
        << ' ' << region->nRight << ' ' << region->nBottom << ' ' << region->nReserved0 << ' ' << region->nBitCount
        << ' ' << region->nReserved1 << ' ' << region->nReserved2 << ' ' << callbacks;
    pxdouble::Log(LogPath(), log.str());
    const std::vector<std::string> script = Script();
    for (const std::string& line : script) {
        const std::string word = pxdouble::Word(line);
        if (word == "line" && region->pfnOutputLine) {
            region->pfnOutputLine(0, 0, 0, 0, nullptr);
        } else if (word == "space" && region->pfnOutputSpace) {
            region->pfnOutputSpace(0, nullptr);
        } else if (word == "char" && region->pfnOutputChar) {
            std::istringstream in(pxdouble::Rest(line));
            int code, l, t, r, b, conf;
            if (!(in >> code >> l >> t >> r >> b >> conf)) continue;
            SIMILARWORD cands;
            bool haveCands = true;
            for (int k = 0; k < 5; ++k) {
                int c;
                if (!(in >> c)) {
                    haveCands = false;
                    break;
                }
                cands.wCode[k] = static_cast<uint16_t>(c);
            }
            tagRECT box = {l, t, r, b};
            region->pfnOutputChar(static_cast<unsigned short>(code), box, haveCands ? &cands : nullptr, nullptr,
                                  static_cast<unsigned char>(conf), 0, nullptr, 0);
        }
    }
    return pxdouble::Answer(script, "region", 0);
}

__attribute__((visibility("default"))) int RecogOneRegionEx(ARA_REGION* region) { return RecogOneRegion(region); }

#ifndef PX_DOUBLE_OMIT_END
__attribute__((visibility("default"))) int RecogEnd(void) {
    pxdouble::Log(LogPath(), "end");
    return 0;
}
#endif

}  // extern "C"
