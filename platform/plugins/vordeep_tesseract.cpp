// Stand-in for the text-line part of the deep-learning runtime
// libvordeep.so, backed by Tesseract (English data) in single-line mode.
// The text has one space between words; every character, spaces included,
// gets a score of 0 to 1 from Tesseract's symbol confidence (a space the
// smaller confidence of its two neighbours).
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TessLine.h"
#include "kernel/PluginTypes.h"

namespace {

struct Engine {
    pxplugin::TessEngine tess;
    int nTYType = -1, nParam1 = -1, nParam2 = -1;
};

typedef std::map<std::pair<int, int>, Engine*> EngineMap;
EngineMap& Engines() {
    static auto* engines = new EngineMap();
    return *engines;
}
std::vector<float>& LastScores() {
    static auto* scores = new std::vector<float>();
    return *scores;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int deep_init_model(int nID, int nIndex, const char* /*modelDir*/) {
    const auto key = std::make_pair(nID, nIndex);
    if (Engines().count(key)) return 0;
    std::unique_ptr<Engine> e(new Engine);
    if (!e->tess.Init("eng")) return -1;
    Engines()[key] = e.release();
    return 0;
}

__attribute__((visibility("default"))) void deep_set(int nID, int nIndex, int nTYType, int nParam1, int nParam2) {
    auto it = Engines().find(std::make_pair(nID, nIndex));
    if (it == Engines().end()) return;
    it->second->nTYType = nTYType;
    it->second->nParam1 = nParam1;
    it->second->nParam2 = nParam2;
}

__attribute__((visibility("default"))) int deep_recognize_line_ex(int nID, int nIndex, unsigned char* pixels,
                                                                  int width, int height, int bytesPerLine,
                                                                  wchar_t* text, int* capacity) {
    LastScores().clear();
    if (!text || !capacity || *capacity <= 0) return -1;
    text[0] = 0;
    auto it = Engines().find(std::make_pair(nID, nIndex));
    if (it == Engines().end() || !pixels || width <= 0 || height <= 0 || bytesPerLine < 3 * width) return -1;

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
    const std::vector<pxplugin::TessSymbol> symbols = it->second->tess.Recognise(gray.data(), width, height, width, 7);

    std::vector<wchar_t> units;
    std::vector<float>& scores = LastScores();
    for (size_t i = 0; i < symbols.size(); ++i) {
        const float conf = std::min(std::max(symbols[i].confidence / 100.0f, 0.0f), 1.0f);
        if (symbols[i].wordStart && !units.empty()) {
            units.push_back(L' ');
            scores.push_back(std::min(conf, scores.back()));
        }
        for (uint16_t u : symbols[i].units) {
            units.push_back(static_cast<wchar_t>(u));
            scores.push_back(conf);
        }
    }
    const size_t n = std::min(units.size(), static_cast<size_t>(*capacity - 1));
    for (size_t i = 0; i < n; ++i) text[i] = units[i];
    text[n] = 0;
    scores.resize(std::min(n, static_cast<size_t>(DEEP_LINE_CAPACITY)));
    return 0;
}

__attribute__((visibility("default"))) int deep_getscore(float* out) {
    if (!out) return 0;
    const std::vector<float>& scores = LastScores();
    std::copy(scores.begin(), scores.end(), out);
    return static_cast<int>(scores.size());
}

__attribute__((visibility("default"))) void deep_uninit_model(int nID, int nIndex) {
    auto it = Engines().find(std::make_pair(nID, nIndex));
    if (it == Engines().end()) return;
    delete it->second;
    Engines().erase(it);
}

}  // extern "C"
