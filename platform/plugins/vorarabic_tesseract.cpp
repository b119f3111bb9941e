// Stand-in for the Arabic-script region recogniser libvorarabic.so, backed
// by Tesseract with its Arabic data, found in Tesseract's own data folder
// (the plug-in is given no directory). The region is read as one block of
// text. Order of the callbacks: lines from top to bottom; in each line its
// characters in reading order (right to left for Arabic), one character
// callback per UTF-16 unit (a symbol of several units repeats its box), a
// space callback before each word but the first, and a line-end callback
// after the line's last character. Boxes are in pixels of the whole image,
// right and bottom exclusive; the confidence argument is a distance, 100
// minus Tesseract's confidence (smaller is better), and no candidate list
// is given.
#include <algorithm>
#include <vector>

#include "TessLine.h"
#include "kernel/PluginTypes.h"

namespace {

pxplugin::TessEngine*& Engine() {
    static pxplugin::TessEngine* engine = nullptr;
    return engine;
}

int Recognise(ARA_REGION* region) {
    pxplugin::TessEngine* engine = Engine();
    if (!engine || !region || !region->ppLines || region->nBitCount != 1) return -1;
    const int l = region->nLeft, t = region->nTop, r = region->nRight, b = region->nBottom;
    if (l < 0 || t < 0 || r > region->nWidth || b > region->nHeight || r <= l || b <= t) return -1;
    const int w = r - l, h = b - t;
    std::vector<unsigned char> gray(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = region->ppLines[t + y];
        for (int x = 0; x < w; ++x) {
            const int col = l + x;
            gray[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                (src[col >> 3] & (0x80 >> (col & 7))) ? 0 : 255;
        }
    }
    const std::vector<pxplugin::TessSymbol> symbols = engine->Recognise(gray.data(), w, h, w, 6);
    tagRECT line = {0, 0, 0, 0};
    for (const pxplugin::TessSymbol& s : symbols) {
        tagRECT box = {l + s.left, t + s.top, l + s.right, t + s.bottom};
        if (s.lineStart) {
            line = box;
        } else {
            line.left = std::min(line.left, box.left);
            line.top = std::min(line.top, box.top);
            line.right = std::max(line.right, box.right);
            line.bottom = std::max(line.bottom, box.bottom);
            if (s.wordStart && region->pfnOutputSpace) region->pfnOutputSpace(0, nullptr);
        }
        const int distance = 100 - static_cast<int>(std::min(std::max(s.confidence, 0.0f), 100.0f));
        for (uint16_t unit : s.units)
            if (region->pfnOutputChar)
                region->pfnOutputChar(unit, box, nullptr, nullptr, static_cast<unsigned char>(distance), 0, nullptr, 0);
        if (s.lineEnd && region->pfnOutputLine)
            region->pfnOutputLine(line.left, line.top, line.right, line.bottom, nullptr);
    }
    return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int RecogStart(ARA_START_INFO* info) {
    if (!info) return -1;
    if (Engine()) return 0;
    pxplugin::TessEngine* engine = new pxplugin::TessEngine;
    if (!engine->Init("ara")) {
        delete engine;
        return -1;
    }
    Engine() = engine;
    return 0;
}

__attribute__((visibility("default"))) int RecogOneRegion(ARA_REGION* region) { return Recognise(region); }

__attribute__((visibility("default"))) int RecogOneRegionEx(ARA_REGION* region) { return Recognise(region); }

__attribute__((visibility("default"))) int RecogEnd(void) {
    delete Engine();
    Engine() = nullptr;
    return 0;
}

}  // extern "C"
