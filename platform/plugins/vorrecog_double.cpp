// Scripted double of libvorrecog.so. Script "vorrecog_double.txt" in the
// kernel directory:
//   init N                 InitRecog's answer (default 1)
//   char CODE L T R B      one character of every line answer, in order
// Log "vorrecog_log.txt": "init SUB", "recog SUB W H", "release SUB"; the
// last line image goes to "vorrecog_image.bin" (W x H bytes). Like a plug-in
// may, it keeps the directory pointer it was started with and reads the
// script and writes the log there later.
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "HeapRegistry.h"
#include "LineAnswer.h"
#include "ScriptedDouble.h"
#include "kernel/PluginTypes.h"

namespace {

struct Engine {
    const char* dir;
    pxplugin::LineAnswer answer;
};

pxplugin::HeapRegistry<RecogINFO*, Engine> g_engines;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitRecog(RecogINFO** ppInfo, int subType, const char* dir) {
    if (!ppInfo || !*ppInfo || !dir) return 0;
    const std::string folder = dir;
    pxdouble::Log(folder + "vorrecog_log.txt", "init " + std::to_string(subType));
    const int answer = pxdouble::Answer(pxdouble::ReadLines(folder + "vorrecog_double.txt"), "init", 1);
    if (answer == 0) return 0;
    Engine e;
    e.dir = dir;
    g_engines.Add(*ppInfo, e);
    return answer;
}

__attribute__((visibility("default"))) int TextLineRecog(unsigned char* pixels, int width, int height,
                                                         RecogINFO** ppInfo, int subType) {
    if (!ppInfo || !*ppInfo) return 0;
    Engine* e = g_engines.Find(*ppInfo);
    if (!e) return 0;
    const std::string folder = e->dir;
    pxdouble::Log(folder + "vorrecog_log.txt",
                  "recog " + std::to_string(subType) + " " + std::to_string(width) + " " + std::to_string(height));
    pxdouble::WriteBytes(folder + "vorrecog_image.bin", pixels,
                         static_cast<size_t>(width) * static_cast<size_t>(height));
    e->answer.Clear();
    for (const std::string& line : pxdouble::ReadLines(folder + "vorrecog_double.txt")) {
        if (pxdouble::Word(line) != "char") continue;
        std::istringstream in(pxdouble::Rest(line));
        int code, l, t, r, b;
        if (in >> code >> l >> t >> r >> b) e->answer.Add(code, l, t, r, b);
    }
    e->answer.Publish(*ppInfo);
    return 1;
}

#ifndef PX_DOUBLE_OMIT_RELEASE
__attribute__((visibility("default"))) void ReleaseRecog(RecogINFO* pInfo, int subType) {
    if (!pInfo) return;
    Engine* e = g_engines.Find(pInfo);
    if (!e) return;
    pxdouble::Log(std::string(e->dir) + "vorrecog_log.txt", "release " + std::to_string(subType));
    g_engines.Remove(pInfo);
}
#endif

}  // extern "C"
