// Text-line detector libvorlines.so backed by Tesseract's layout analysis:
// each text line it finds becomes four corners (top-left, top-right,
// bottom-right, bottom-left) of its bounding box. One engine serves every
// model (nID, nIndex); the directory is not used.
#include <vector>

#include "TessCApi.h"

namespace {

TessBaseAPI* g_api = nullptr;
int g_models = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitDBnet(int /*nID*/, int /*nIndex*/, const char* /*directory*/) {
    if (!g_api) {
        TessBaseAPI* api = TessBaseAPICreate();
        if (!api) return 1;
        if (TessBaseAPIInit3(api, nullptr, "eng") != 0) {
            TessBaseAPIDelete(api);
            return 1;
        }
        g_api = api;
    }
    ++g_models;
    return 0;
}

__attribute__((visibility("default"))) int DBDetect(int /*nID*/, int /*nIndex*/, unsigned char* pixels, int width,
                                                    int height, int bitCount,
                                                    std::vector<std::vector<std::vector<float>>>* lines) {
    if (!g_api || !pixels || !lines || width <= 0 || height <= 0) return 1;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return 1;
    const int rowBytes = static_cast<int>(static_cast<long long>(width) * bitCount / 8);
    // Tesseract takes 1-bit rows as bytes-per-pixel 0.
    TessBaseAPISetImage(g_api, pixels, width, height, bitCount / 8, rowBytes);
    TessBaseAPISetSourceResolution(g_api, 300);
    TessPageIterator* it = TessBaseAPIAnalyseLayout(g_api);
    if (it) {
        do {
            int l = 0, t = 0, r = 0, b = 0;
            if (!TessPageIteratorBoundingBox(it, RIL_TEXTLINE, &l, &t, &r, &b)) continue;
            const float L = static_cast<float>(l), T = static_cast<float>(t);
            const float R = static_cast<float>(r), B = static_cast<float>(b);
            lines->push_back({{L, T}, {R, T}, {R, B}, {L, B}});
        } while (TessPageIteratorNext(it, RIL_TEXTLINE));
        TessPageIteratorDelete(it);
    }
    TessBaseAPIClear(g_api);
    return 0;
}

__attribute__((visibility("default"))) void FreeDBnet(int /*nID*/, int /*nIndex*/) {
    if (g_models > 0 && --g_models == 0 && g_api) {
        TessBaseAPIEnd(g_api);
        TessBaseAPIDelete(g_api);
        g_api = nullptr;
    }
}

}  // extern "C"
