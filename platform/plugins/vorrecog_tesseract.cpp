// Stand-in for the text-line recogniser libvorrecog.so, backed by Tesseract
// (English data) in single-line mode. Each word boundary becomes a space
// character boxed between the two words.
#include <algorithm>
#include <memory>
#include <vector>

#include "HeapRegistry.h"
#include "LineAnswer.h"
#include "TessLine.h"
#include "kernel/PluginTypes.h"

namespace {

// Recogniser and answer are kept together per RecogINFO pointer, so one handle's result does not
// overwrite another's.
struct Engine {
    pxplugin::TessEngine tess;
    pxplugin::LineAnswer answer;
};

pxplugin::HeapRegistry<RecogINFO*, std::unique_ptr<Engine>> g_engines;

Engine* Find(RecogINFO* info) {
    std::unique_ptr<Engine>* e = g_engines.Find(info);
    return e ? e->get() : nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitRecog(RecogINFO** ppInfo, int /*subType*/, const char* /*dir*/) {
    if (!ppInfo || !*ppInfo) return 0;
    // A repeated call with a known pointer keeps the existing engine and reports success.
    if (Find(*ppInfo)) return 1;
    // Held locally until Init succeeds, so a failed load frees the engine and leaves the registry
    // unchanged.
    std::unique_ptr<Engine> e(new Engine);
    if (!e->tess.Init("eng")) return 0;
    g_engines.Add(*ppInfo, std::move(e));
    return 1;
}

__attribute__((visibility("default"))) int TextLineRecog(unsigned char* pixels, int width, int height,
                                                         RecogINFO** ppInfo, int /*subType*/) {
    if (!ppInfo || !*ppInfo) return 0;
    Engine* e = Find(*ppInfo);
    if (!e) return 0;
    e->answer.Clear();
    // 7 is Tesseract's page segmentation mode for a single text line.
    const std::vector<pxplugin::TessSymbol> symbols = e->tess.Recognise(pixels, width, height, width, 7);
    for (size_t i = 0; i < symbols.size(); ++i) {
        const pxplugin::TessSymbol& s = symbols[i];
        // With a previous right edge of 40 and a new left edge of 52, the space spans 40 to 52.
        // The first word gets none because the answer is still empty.
        if (s.wordStart && !e->answer.Empty()) e->answer.Add(32, e->answer.LastRight(), s.top, s.left, s.bottom);
        // A symbol of several units gives several entries that share one box.
        for (uint16_t unit : s.units) e->answer.Add(unit, s.left, s.top, s.right, s.bottom);
    }
    e->answer.Publish(*ppInfo);
    return 1;
}

__attribute__((visibility("default"))) void ReleaseRecog(RecogINFO* pInfo, int /*subType*/) {
    if (!pInfo) return;
    if (!Find(pInfo)) return;
    g_engines.Remove(pInfo);
    pInfo->pCodes = pInfo->pLefts = pInfo->pTops = pInfo->pRights = pInfo->pBottoms = nullptr;
    pInfo->nCount = 0;
}

}  // extern "C"
