/*
 * Turns an 8-bit image into a flat list of recognised symbols through Tesseract's C interface.
 * TessEngine owns one Tesseract handle for its lifetime: Init has to succeed before Recognise
 * gives anything, and each recognition sets the image, runs the engine and walks its iterator
 * symbol by symbol. Each symbol's UTF-8 text passes through Utf8ToUtf16, and symbols that yield no
 * units are dropped.
 */
#include "TessLine.h"

#include <iconv.h>

#include "TessCApi.h"

#include <cstring>

namespace pxplugin {

std::vector<uint16_t> Utf8ToUtf16(const char* text) {
    std::vector<uint16_t> units;
    if (!text || !*text) return units;
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return units;
    std::string in(text);
    // UTF-16 needs at most two bytes per UTF-8 byte, so the output cannot run out of room.
    std::vector<char> out(in.size() * 4 + 4);
    char* inPtr = &in[0];
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return units;
    const size_t bytes = out.size() - outLeft;
    // Low byte first: 0x27 0x06 becomes 0x0627.
    for (size_t i = 0; i + 1 < bytes; i += 2)
        units.push_back(static_cast<uint16_t>(static_cast<unsigned char>(out[i]) |
                                              (static_cast<unsigned char>(out[i + 1]) << 8)));
    return units;
}

TessEngine::TessEngine() : m_api(nullptr) {}

TessEngine::~TessEngine() {
    if (m_api) {
        TessBaseAPIEnd(m_api);
        TessBaseAPIDelete(m_api);
    }
}

bool TessEngine::Init(const char* language) {
    // A repeated call keeps the loaded engine, even when it names another language.
    if (m_api) return true;
    TessBaseAPI* api = TessBaseAPICreate();
    if (!api) return false;
    if (TessBaseAPIInit3(api, nullptr, language) != 0) {
        TessBaseAPIDelete(api);
        return false;
    }
    // Stored only after loading succeeded, so a non-null m_api means a usable engine.
    m_api = api;
    return true;
}

std::vector<TessSymbol> TessEngine::Recognise(const unsigned char* pixels, int width, int height, int bytesPerLine,
                                              int psm) {
    std::vector<TessSymbol> symbols;
    if (!m_api || !pixels || width <= 0 || height <= 0) return symbols;
    TessBaseAPISetPageSegMode(m_api, psm);
    TessBaseAPISetImage(m_api, pixels, width, height, 1, bytesPerLine);
    // Has to follow SetImage, since the resolution belongs to the current image.
    TessBaseAPISetSourceResolution(m_api, 300);
    if (TessBaseAPIRecognize(m_api, nullptr) != 0) return symbols;
    TessResultIterator* it = TessBaseAPIGetIterator(m_api);
    if (!it) return symbols;
    // A view into the result iterator: it advances with it and must not be deleted separately.
    const TessPageIterator* page = TessResultIteratorGetPageIteratorConst(it);
    do {
        char* text = TessResultIteratorGetUTF8Text(it, RIL_SYMBOL);
        // continue jumps to the loop condition, so the iterator still advances.
        if (!text) continue;
        TessSymbol s;
        s.units = Utf8ToUtf16(text);
        TessDeleteText(text);
        if (s.units.empty()) continue;
        s.left = s.top = s.right = s.bottom = 0;
        TessPageIteratorBoundingBox(page, RIL_SYMBOL, &s.left, &s.top, &s.right, &s.bottom);
        s.confidence = TessResultIteratorConfidence(it, RIL_SYMBOL);
        s.wordStart = TessPageIteratorIsAtBeginningOf(page, RIL_WORD) != 0;
        s.lineStart = TessPageIteratorIsAtBeginningOf(page, RIL_TEXTLINE) != 0;
        s.lineEnd = TessPageIteratorIsAtFinalElement(page, RIL_TEXTLINE, RIL_SYMBOL) != 0;
        symbols.push_back(s);
    } while (TessResultIteratorNext(it, RIL_SYMBOL));
    TessResultIteratorDelete(it);
    TessBaseAPIClear(m_api);
    return symbols;
}

}  // namespace pxplugin
