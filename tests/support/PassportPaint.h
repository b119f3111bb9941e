#pragma once
// A passport data page in perspective on a table, for the passport crop
// tests and benchmarks: a card scene whose template frame holds the page.
#include "support/MeasuresDraw.h"

namespace pxtest {

// A page of pw x ph pixels centred at (cx, cy), turned by angle degrees
// anticlockwise; its content is laid out in page pixels times k: blobs of
// 12 x 20, two zone rows of 44 blobs from 6/125 of the width inside the left
// edge to 8/125 inside the right, ending 7/88 of the height above the
// bottom; four text rows of textBlobs down to textBlobs - 6 blobs in the
// upper half from 2 blob heights below the top; an 18 x 18 mark in each
// corner.
struct PassportPage {
    int width = 1600, height = 1200;
    double cx = 800, cy = 600, pw = 909, ph = 640, angle = 3;
    double k = 1;
    bool zone = true;
    int textBlobs = 16;
    bool colour = false;
};

CardQuadScene PassportScene(const PassportPage& page);

// A flat passport data page on white: zone lines in OCR-B (each from x0 at
// firstTop, lineStep apart), a portrait block and short text lines above
// them; turned by skew radians about the centre (size kept, white ground),
// then given the bit count (1, 8 or 24).
struct MrzPage {
    int width = 1600, height = 1200, bitCount = 8;
    double skew = 0;
    std::vector<std::string> lines;  // empty: the helper's TD3 lines
    int fontSize = 48, x0 = 30, firstTop = 960, lineStep = 90;
    bool portrait = true;
    std::vector<std::string> textLines = {"PASSPORT", "ERIKSSON", "ANNA MARIA", "UTOPIA"};
};
CRawImage DrawMrzPage(const MrzPage& page);

}  // namespace pxtest
