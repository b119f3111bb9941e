#pragma once
// The flat document: background pattern, portrait placeholder, printed
// fields in a sans font and the machine-readable zone in OCR-B, drawn at a
// given number of pixels per millimetre.
#include <stdint.h>

#include <string>
#include <vector>

#include "sampledocs/SampleDocs.h"

namespace pxsample {

struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    void Init(int w, int h, uint8_t r, uint8_t g, uint8_t b);
    uint8_t* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3]; }
    const uint8_t* At(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    }
};

// Pixel-edge box, right and bottom exclusive; empty when right <= left.
struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    void Add(int x, int y);
    bool Empty() const { return right <= left || bottom <= top; }
};

// Page size in millimetres.
double DocWidthMm(DocKind kind);
double DocHeightMm(DocKind kind);

struct RenderedDoc {
    Canvas page;
    InkBox zone;  // the zone's ink (coverage of at least half) in page pixels
    // Per page row from zone.top: the zone ink's first and last column
    // (left > right when the row has none).
    std::vector<int> zoneRowLeft, zoneRowRight;
    bool ok = false;
};

// The page at pxPerMm; ok false when a font cannot be loaded.
RenderedDoc RenderDocument(DocKind kind, const Identity& id, const std::vector<std::string>& mrz, double pxPerMm,
                           uint64_t seed);

}  // namespace pxsample
