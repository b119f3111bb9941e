// Stand-in for the text-line recogniser libvorrecog.so, backed by Tesseract
// (English data) in single-line mode. Each word boundary becomes a space
// character boxed between the two words.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "TessLine.h"
#include "kernel/PluginTypes.h"

namespace {

struct Engine {
    pxplugin::TessEngine tess;
    std::vector<uint16_t> codes, lefts, tops, rights, bottoms;
};

// On the heap while engines exist: the library may release them from its
// own static destructors, after ours would have run.
typedef std::map<RecogINFO*, Engine*> EngineMap;
EngineMap*& EnginesPtr() {
    static EngineMap* engines = nullptr;
    return engines;
}
EngineMap& Engines() {
    if (!EnginesPtr()) EnginesPtr() = new EngineMap();
    return *EnginesPtr();
}
Engine* Find(RecogINFO* info) {
    if (!EnginesPtr()) return nullptr;
    auto it = EnginesPtr()->find(info);
    return it == EnginesPtr()->end() ? nullptr : it->second;
}

uint16_t Clamp16(int v) { return static_cast<uint16_t>(std::min(std::max(v, 0), 65535)); }

void Publish(RecogINFO* info, Engine* e) {
    const bool any = !e->codes.empty();
    info->pCodes = any ? e->codes.data() : nullptr;
    info->pLefts = any ? e->lefts.data() : nullptr;
    info->pTops = any ? e->tops.data() : nullptr;
    info->pRights = any ? e->rights.data() : nullptr;
    info->pBottoms = any ? e->bottoms.data() : nullptr;
    info->nCount = static_cast<uint16_t>(std::min<size_t>(e->codes.size(), 65535));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitRecog(RecogINFO** ppInfo, int /*subType*/, const char* /*dir*/) {
    if (!ppInfo || !*ppInfo) return 0;
    if (Find(*ppInfo)) return 1;
    std::unique_ptr<Engine> e(new Engine);
    if (!e->tess.Init("eng")) return 0;
    Engines()[*ppInfo] = e.release();
    return 1;
}

__attribute__((visibility("default"))) int TextLineRecog(unsigned char* pixels, int width, int height,
                                                         RecogINFO** ppInfo, int /*subType*/) {
    if (!ppInfo || !*ppInfo) return 0;
    Engine* e = Find(*ppInfo);
    if (!e) return 0;
    e->codes.clear();
    e->lefts.clear();
    e->tops.clear();
    e->rights.clear();
    e->bottoms.clear();
    const std::vector<pxplugin::TessSymbol> symbols = e->tess.Recognise(pixels, width, height, width, 7);
    for (size_t i = 0; i < symbols.size(); ++i) {
        const pxplugin::TessSymbol& s = symbols[i];
        if (s.wordStart && !e->codes.empty()) {
            e->codes.push_back(32);
            e->lefts.push_back(e->rights.back());
            e->tops.push_back(Clamp16(s.top));
            e->rights.push_back(Clamp16(s.left));
            e->bottoms.push_back(Clamp16(s.bottom));
        }
        for (uint16_t unit : s.units) {
            e->codes.push_back(unit);
            e->lefts.push_back(Clamp16(s.left));
            e->tops.push_back(Clamp16(s.top));
            e->rights.push_back(Clamp16(s.right));
            e->bottoms.push_back(Clamp16(s.bottom));
        }
    }
    Publish(*ppInfo, e);
    return 1;
}

__attribute__((visibility("default"))) void ReleaseRecog(RecogINFO* pInfo, int /*subType*/) {
    if (!pInfo) return;
    Engine* e = Find(pInfo);
    if (!e) return;
    delete e;
    EnginesPtr()->erase(pInfo);
    if (EnginesPtr()->empty()) {
        delete EnginesPtr();
        EnginesPtr() = nullptr;
    }
    pInfo->pCodes = pInfo->pLefts = pInfo->pTops = pInfo->pRights = pInfo->pBottoms = nullptr;
    pInfo->nCount = 0;
}

}  // extern "C"
