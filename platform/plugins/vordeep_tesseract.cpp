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

// On the heap while engines exist: the library may end them from its own
// static destructors, after ours would have run.
struct State {
    std::map<std::pair<int, int>, Engine*> engines;
    std::vector<float> lastScores;
};
State*& StatePtr() {
    static State* state = nullptr;
    return state;
}
Engine* Find(int nID, int nIndex) {
    if (!StatePtr()) return nullptr;
    auto it = StatePtr()->engines.find(std::make_pair(nID, nIndex));
    return it == StatePtr()->engines.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int deep_init_model(int nID, int nIndex, const char* /*modelDir*/) {
    if (Find(nID, nIndex)) return 0;
    std::unique_ptr<Engine> e(new Engine);
    if (!e->tess.Init("eng")) return -1;
    if (!StatePtr()) StatePtr() = new State();
    StatePtr()->engines[std::make_pair(nID, nIndex)] = e.release();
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
    Engine* e = Find(nID, nIndex);
    if (StatePtr()) StatePtr()->lastScores.clear();
    if (!text || !capacity || *capacity <= 0) return -1;
    text[0] = 0;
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
    std::vector<float>& scores = StatePtr()->lastScores;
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
    if (!out || !StatePtr()) return 0;
    const std::vector<float>& scores = StatePtr()->lastScores;
    std::copy(scores.begin(), scores.end(), out);
    return static_cast<int>(scores.size());
}

__attribute__((visibility("default"))) void deep_uninit_model(int nID, int nIndex) {
    Engine* e = Find(nID, nIndex);
    if (!e) return;
    delete e;
    StatePtr()->engines.erase(std::make_pair(nID, nIndex));
    if (StatePtr()->engines.empty()) {
        delete StatePtr();
        StatePtr() = nullptr;
    }
}

}  // extern "C"
