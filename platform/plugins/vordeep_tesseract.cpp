// Stand-in for the text-line part of the deep-learning runtime
// libvordeep.so, backed by Tesseract (English data) in single-line mode.
// The text has one space between words; every character, spaces included,
// gets a score of 0 to 1 from Tesseract's symbol confidence (a space the
// smaller confidence of its two neighbours).
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "HeapRegistry.h"
#include "TessLine.h"
#include "kernel/PluginTypes.h"

namespace {

struct Engine {
    pxplugin::TessEngine tess;
    int nTYType = -1, nParam1 = -1, nParam2 = -1;
    std::vector<float> scores;  // of its last line
};

pxplugin::HeapRegistry<std::pair<int, int>, std::unique_ptr<Engine>> g_engines;
Engine* g_last = nullptr;  // the engine that read the last line

Engine* Find(int nID, int nIndex) {
    std::unique_ptr<Engine>* e = g_engines.Find(std::make_pair(nID, nIndex));
    return e ? e->get() : nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int deep_init_model(int nID, int nIndex, const char* /*modelDir*/) {
    if (Find(nID, nIndex)) return 0;
    std::unique_ptr<Engine> e(new Engine);
    if (!e->tess.Init("eng")) return -1;
    g_engines.Add(std::make_pair(nID, nIndex), std::move(e));
    return 0;
}

__attribute__((visibility("default"))) void deep_set(int nID, int nIndex, int nTYType, int nParam1, int nParam2) {
    Engine* e = Find(nID, nIndex);
    if (!e) return;
    e->nTYType = nTYType;
    e->nParam1 = nParam1;
    e->nParam2 = nParam2;
}

__attribute__((visibility("default"))) int deep_recognize_line_ex(int nID, int nIndex, unsigned char* pixels,
                                                                  int width, int height, int bytesPerLine,
                                                                  wchar_t* text, int* capacity) {
    g_last = nullptr;
    if (!text || !capacity || *capacity <= 0) return -1;
    text[0] = 0;
    Engine* e = Find(nID, nIndex);
    if (!e || !pixels || width <= 0 || height <= 0 || bytesPerLine < 3 * width) return -1;

    // Blue, green, red to gray.
    std::vector<unsigned char> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const int b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
            gray[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
        }
    }
    const std::vector<pxplugin::TessSymbol> symbols = e->tess.Recognise(gray.data(), width, height, width, 7);

    std::vector<wchar_t> units;
    std::vector<float>& scores = e->scores;
    scores.clear();
    for (const pxplugin::TessSymbol& s : symbols) {
        const float conf = std::min(std::max(s.confidence / 100.0f, 0.0f), 1.0f);
        if (s.wordStart && !units.empty()) {
            units.push_back(L' ');
            scores.push_back(std::min(conf, scores.back()));
        }
        for (uint16_t u : s.units) {
            units.push_back(static_cast<wchar_t>(u));
            scores.push_back(conf);
        }
    }
    const size_t n = std::min(units.size(), static_cast<size_t>(*capacity - 1));
    for (size_t i = 0; i < n; ++i) text[i] = units[i];
    text[n] = 0;
    scores.resize(std::min(n, static_cast<size_t>(DEEP_LINE_CAPACITY)));
    g_last = e;
    return 0;
}

__attribute__((visibility("default"))) int deep_getscore(float* out) {
    if (!out || !g_last) return 0;
    std::copy(g_last->scores.begin(), g_last->scores.end(), out);
    return static_cast<int>(g_last->scores.size());
}

__attribute__((visibility("default"))) void deep_uninit_model(int nID, int nIndex) {
    Engine* e = Find(nID, nIndex);
    if (!e) return;
    if (g_last == e) g_last = nullptr;
    g_engines.Remove(std::make_pair(nID, nIndex));
}

}  // extern "C"

// ---- Card-corner models: the classical finder, no model files ----

#include "QuadFinder.h"

extern "C" {

__attribute__((visibility("default"))) int deep_init_ep(int, int, const char*) { return 0; }
__attribute__((visibility("default"))) int deep_uninit_ep(int, int) { return 0; }
__attribute__((visibility("default"))) int deep_init_fu(int, int, const char*) { return 0; }
__attribute__((visibility("default"))) int deep_uninit_fu(int, int) { return 0; }

// Front: the largest quadrilateral; back: the next one apart from it; in
// 1/128 of the width (x) and height (y).
__attribute__((visibility("default"))) int deep_recognize_ep(int, int, unsigned char* pixels, int width, int height,
                                                             int lineBytes, int* result) {
    for (int i = 0; i < 18; ++i) result[i] = -1;
    if (!pixels || width <= 0 || height <= 0) return -1;
    const std::vector<pxquad::Quad> quads = pxquad::FindQuads(pxquad::GrayOf(pixels, width, height, 24, lineBytes));
    const pxquad::Quad* found[2] = {nullptr, nullptr};
    if (!quads.empty()) found[0] = &quads[0];
    for (size_t i = 1; i < quads.size() && found[0] && !found[1]; ++i)
        if ((quads[i].box & found[0]->box).area() == 0) found[1] = &quads[i];
    for (int k = 0; k < 2; ++k) {
        if (!found[k]) continue;
        result[k] = 0;
        for (int c = 0; c < 4; ++c) {
            result[2 + 8 * k + 2 * c] = static_cast<int>(std::lround(found[k]->p[c].x * 128.0 / width));
            result[3 + 8 * k + 2 * c] = static_cast<int>(std::lround(found[k]->p[c].y * 128.0 / height));
        }
    }
    return 0;
}

__attribute__((visibility("default"))) int deep_recognize_fu(int, int, unsigned char* pixels, int width, int height,
                                                             int lineBytes, int* result) {
    for (int i = 0; i < 10; ++i) result[i] = -1;
    if (!pixels || width <= 0 || height <= 0) return -1;
    const std::vector<pxquad::Quad> quads = pxquad::FindQuads(pxquad::GrayOf(pixels, width, height, 24, lineBytes));
    if (quads.empty()) return 0;
    result[0] = 0;
    result[1] = 0;
    for (int c = 0; c < 4; ++c) {
        result[2 + 2 * c] = static_cast<int>(std::lround(quads[0].p[c].x));
        result[3 + 2 * c] = static_cast<int>(std::lround(quads[0].p[c].y));
    }
    return 0;
}

}  // extern "C"
