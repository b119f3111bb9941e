#pragma once
// Pages for the orientation tests: "glyphs" shaped like a T, whose heavy
// end tells a scripted recogniser which way up it sees them.
#include <vector>

#include "ScriptedKernel.h"
#include "image/core/RawImage.h"
#include "support/Paint.h"

namespace cardfindtest {

// A T of w x h at (x, y): a bar of h / 4 rows over a centred stem of w / 3.
inline void DrawT(CRawImage& page, int x, int y, int w, int h) {
    pxtest::FillGray(page, x, y, x + w, y + h / 4, 0);
    pxtest::FillGray(page, x + w / 3, y, x + w / 3 + w / 3, y + h, 0);
}

// A white gray page with one row of n T glyphs.
inline CRawImage TLinePage(int width, int height, int n, int x, int y, int w, int h, int gap) {
    CRawImage page = pxtest::GrayImage(width, height, 255);
    for (int i = 0; i < n; ++i) DrawT(page, x + i * (w + gap), y, w, h);
    return page;
}

// Dark pixels in the top and bottom quarters of the region's rectangle.
inline bool TopHeavy(const OCR_REGION& region) {
    const tagRECT& rc = region.rc;
    const int q = (rc.bottom - rc.top) / 4;
    int top = 0, bottom = 0;
    for (int y = rc.top; y < rc.top + q; ++y)
        for (int x = rc.left; x < rc.right; ++x) top += region.ppLines[y][x] < 128;
    for (int y = rc.bottom - q; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) bottom += region.ppLines[y][x] < 128;
    return top > bottom;
}

// The recogniser reads a top-heavy T as `sure` with confidence 0.9 and
// anything else as `unsure` with confidence 0.1.
inline std::function<int(const OCR_REGION&, OCR_RESULT&)> ReadsTs(uint16_t sure = 'A', uint16_t unsure = 'B') {
    return [=](const OCR_REGION& region, OCR_RESULT& r) {
        if (TopHeavy(region))
            SetResult(r, sure, 100, 1000);
        else
            SetResult(r, unsure, 900, 1000);
        return 0;
    };
}

}  // namespace cardfindtest
