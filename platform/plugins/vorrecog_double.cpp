// Scripted double of libvorrecog.so. Script "vorrecog_double.txt" in the
// kernel directory:
//   init N                 InitRecog's answer (default 1)
//   char CODE L T R B      one character of every line answer, in order
// Log "vorrecog_log.txt": "init SUB", "recog SUB W H", "release SUB"; the
// last line image goes to "vorrecog_image.bin" (W x H bytes).
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedDouble.h"
#include "kernel/PluginTypes.h"

namespace {

struct Engine {
    std::string dir;
    std::vector<uint16_t> codes, lefts, tops, rights, bottoms;
};

// On the heap while engines exist (the library may release them from its
// static destructors, after ours).
typedef std::map<RecogINFO*, Engine*> EngineMap;
EngineMap*& EnginesPtr() {
    static EngineMap* engines = nullptr;
    return engines;
}
Engine* Find(RecogINFO* info) {
    if (!EnginesPtr()) return nullptr;
    auto it = EnginesPtr()->find(info);
    return it == EnginesPtr()->end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitRecog(RecogINFO** ppInfo, int subType, const char* dir) {
    if (!ppInfo || !*ppInfo || !dir) return 0;
    const std::string folder = dir;
    pxdouble::Log(folder + "vorrecog_log.txt", "init " + std::to_string(subType));
    const int answer = pxdouble::Answer(pxdouble::ReadLines(folder + "vorrecog_double.txt"), "init", 1);
    if (answer == 0) return 0;
    Engine* e = new Engine;
    e->dir = folder;
    if (!EnginesPtr()) EnginesPtr() = new EngineMap();
    (*EnginesPtr())[*ppInfo] = e;
    return answer;
}

__attribute__((visibility("default"))) int TextLineRecog(unsigned char* pixels, int width, int height,
                                                         RecogINFO** ppInfo, int subType) {
    if (!ppInfo || !*ppInfo) return 0;
    Engine* e = Find(*ppInfo);
    if (!e) return 0;
    pxdouble::Log(e->dir + "vorrecog_log.txt",
                  "recog " + std::to_string(subType) + " " + std::to_string(width) + " " + std::to_string(height));
    pxdouble::WriteBytes(e->dir + "vorrecog_image.bin", pixels,
                         static_cast<size_t>(width) * static_cast<size_t>(height));
    e->codes.clear();
    e->lefts.clear();
    e->tops.clear();
    e->rights.clear();
    e->bottoms.clear();
    for (const std::string& line : pxdouble::ReadLines(e->dir + "vorrecog_double.txt")) {
        if (pxdouble::Word(line) != "char") continue;
        std::istringstream in(pxdouble::Rest(line));
        int code, l, t, r, b;
        if (!(in >> code >> l >> t >> r >> b)) continue;
        e->codes.push_back(static_cast<uint16_t>(code));
        e->lefts.push_back(static_cast<uint16_t>(l));
        e->tops.push_back(static_cast<uint16_t>(t));
        e->rights.push_back(static_cast<uint16_t>(r));
        e->bottoms.push_back(static_cast<uint16_t>(b));
    }
    RecogINFO* info = *ppInfo;
    const bool any = !e->codes.empty();
    info->pCodes = any ? e->codes.data() : nullptr;
    info->pLefts = any ? e->lefts.data() : nullptr;
    info->pTops = any ? e->tops.data() : nullptr;
    info->pRights = any ? e->rights.data() : nullptr;
    info->pBottoms = any ? e->bottoms.data() : nullptr;
    info->nCount = static_cast<uint16_t>(e->codes.size());
    return 1;
}

#ifndef PX_DOUBLE_OMIT_RELEASE
__attribute__((visibility("default"))) void ReleaseRecog(RecogINFO* pInfo, int subType) {
    if (!pInfo) return;
    Engine* e = Find(pInfo);
    if (!e) return;
    pxdouble::Log(e->dir + "vorrecog_log.txt", "release " + std::to_string(subType));
    delete e;
    EnginesPtr()->erase(pInfo);
    if (EnginesPtr()->empty()) {
        delete EnginesPtr();
        EnginesPtr() = nullptr;
    }
}
#endif

}  // extern "C"
