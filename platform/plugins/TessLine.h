#pragma once
// Tesseract behind the stand-in plug-ins: recognises an 8-bit image (0
// black) and lists its symbols in reading order with their UTF-16 units,
// boxes (right and bottom exclusive), confidences and word and line starts.
#include <stdint.h>

#include <string>
#include <vector>

struct TessBaseAPI;

namespace pxplugin {

struct TessSymbol {
    std::vector<uint16_t> units;
    int left, top, right, bottom;
    float confidence;  // 0 to 100
    bool wordStart;
    bool lineStart;
    bool lineEnd;
};

// UTF-8 to UTF-16 code units; an undecodable text gives no units.
std::vector<uint16_t> Utf8ToUtf16(const char* text);

class TessEngine {
public:
    TessEngine();
    ~TessEngine();
    TessEngine(const TessEngine&) = delete;
    TessEngine& operator=(const TessEngine&) = delete;

    // Language data from Tesseract's own data folder.
    bool Init(const char* language);
    // psm: Tesseract's page segmentation mode (7 one line, 6 one block).
    std::vector<TessSymbol> Recognise(const unsigned char* pixels, int width, int height, int bytesPerLine,
                                      int psm);

private:
    TessBaseAPI* m_api;
};

}  // namespace pxplugin
