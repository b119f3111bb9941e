#pragma once
// Scanner pages drawn in code for the card-border tests: one bright card
// with sharp corners on a dark ground (the tests' card painter), and plain
// pages of character-sized blocks.
#include <cmath>
#include <vector>

#include "image/core/RawImage.h"
#include "support/MeasuresDraw.h"

namespace scannertest {

// 1920 x 1440, a 1,200 x 760 card turned by angle degrees with rows of
// words.
inline pxtest::CardScene ScannerScene(double angle) {
    pxtest::CardScene s;
    s.width = 1920;
    s.height = 1440;
    s.cx = 960;
    s.cy = 720;
    s.cardWidth = 1200;
    s.cardHeight = 760;
    s.angle = angle;
    s.radius = 0;
    s.ground = 35;
    s.card = 225;
    s.texture = 8;
    s.blur = 1.0;
    s.text = true;
    s.seed = 11;
    return s;
}

inline void DrawScannerPage(CRawImage& page, double angle) { pxtest::DrawCardScene(page, ScannerScene(angle)); }

// A bright card on a dark 8-bit page carrying rows of black blocks that
// rise to the right by the slant (radians).
inline void DrawBlockRows(CRawImage& page, int width, int height, int rows, int perRow, int x0, int y0, int w, int h,
                          int gap, int rowGap, double slant) {
    pxtest::MakeGray(page, width, height, 35);
    const int rise = static_cast<int>(std::lround(std::tan(slant) * perRow * (w + gap)));
    pxtest::FillGrayRect(page, x0 - 80, y0 - rise - 80, x0 + perRow * (w + gap) + 80, y0 + rows * (h + rowGap) + 80,
                         225);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < perRow; ++k) {
            const int x = x0 + k * (w + gap);
            const int y = y0 + r * (h + rowGap) - static_cast<int>(std::lround(std::tan(slant) * k * (w + gap)));
            pxtest::FillGrayRect(page, x, y, x + w, y + h, 0);
        }
}

}  // namespace scannertest
