// The scanner card border on fuzzed pages and settings: a background frame
// whose rows, size and bit count come from the input (sometimes the page's
// own geometry, so that the difference is used), device attributes, card
// types with sizes around the 50-pixel limit and beyond, then detections
// on 8- and 24-bit pages from just under 800 x 600 to about 2,000 wide
// (a card, rows of character blocks, strokes), scaled by scales that
// include 0, negative, NaN, infinite and huge ones, rotated or not.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <vector>

#include "cardfind/autocrop/AutoCrop.h"
#include "image/core/RawImage.h"

namespace {

// Paints a rectangle with right and bottom exclusive, clipped to the picture, so callers may pass
// corners outside it. A column is used directly as a byte offset, so the picture must be 8-bit.
void Fill(CRawImage& g, int l, int t, int r, int b, uint8_t v) {
    l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, g.m_nWidth), b = std::min(b, g.m_nHeight);
    // The inner max keeps the end from falling before the start: l = 900 on a page 800 wide gives
    // r = 800, and the range from 900 to 900 is empty.
    for (int y = t; y < b; ++y) std::fill(g.m_lpRows[y] + l, g.m_lpRows[y] + std::max(l, r), v);
}

// Draws 7 and 8 both reach the default, so two scales in nine are ordinary ones. 4.5 lies just
// above the limit of 4 that the caller tests.
float Scale(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 8)) {
        case 0: return 0.0f;
        case 1: return -in.ConsumeFloatingPointInRange<float>(0.0f, 4.0f);
        case 2: return std::numeric_limits<float>::quiet_NaN();
        case 3: return std::numeric_limits<float>::infinity();
        case 4: return 1e30f;
        case 5: return in.ConsumeFloatingPoint<float>();
        case 6: return 4.5f;
        default: return in.ConsumeFloatingPointInRange<float>(0.3f, 1.3f);
    }
}

// Accepts 0, 1, 2 and the codes -304 to -301. The corner tests apply to results 1 and 2 without a
// quadrilateral, and are skipped while v[0] still holds the caller's -7 mark.
void Check(int result, const CRawImage& page, bool quad, const int v[8]) {
    if (result != 0 && result != 1 && result != 2 && (result < -304 || result > -301)) __builtin_trap();
    if ((result == 1 || result == 2) && !quad && v[0] != -7) {
        // A rectangle inside the page.
        if (v[0] != v[4] || v[2] != v[6] || v[1] != v[3] || v[5] != v[7]) __builtin_trap();
        // The corners come as x, y pairs in the order top left, top right, bottom left, bottom
        // right. They are inclusive: on a page 800 wide the right edge may be 799 at most.
        if (v[0] < 0 || v[1] < 0 || v[2] > page.m_nWidth - 1 || v[5] > page.m_nHeight - 1) __builtin_trap();
    }
}

}  // namespace

// The page is drawn in gray and converted if colour is wanted. One CAutoCrop then takes the
// background, the device attributes and one or two rounds of card type, detection and angle, so
// settings carry over between rounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Pages just around the 800 x 600 the detection asks for, bigger ones
    // now and then: the work grows with the page.
    const bool big = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    const int width = in.ConsumeIntegralInRange<int>(790, big ? 2000 : 840);
    const int height = in.ConsumeIntegralInRange<int>(590, big ? 1500 : 640);
    const bool colour = in.ConsumeBool();

    CRawImage gray;
    if (!gray.Init(width, height, 8, 300)) return 0;
    Fill(gray, 0, 0, width, height, in.ConsumeIntegral<uint8_t>());
    // The card may start 100 pixels outside the page and run past its far edge; Fill cuts it to
    // what is visible.
    if (in.ConsumeBool()) {
        const int l = in.ConsumeIntegralInRange<int>(-100, width), t = in.ConsumeIntegralInRange<int>(-100, height);
        Fill(gray, l, t, l + in.ConsumeIntegralInRange<int>(0, width), t + in.ConsumeIntegralInRange<int>(0, height),
             in.ConsumeIntegral<uint8_t>());
    }
    const int rows = in.ConsumeIntegralInRange<int>(0, 10);
    for (int i = 0; i < rows && in.remaining_bytes() > 0; ++i) {
        // The step tilts the row of blocks: 45 blocks with a step of 2 end 88 pixels lower than
        // they began. A start equal to the width or height is allowed and paints nothing at that
        // place.
        int x = in.ConsumeIntegralInRange<int>(0, width), y = in.ConsumeIntegralInRange<int>(0, height);
        const int w = in.ConsumeIntegralInRange<int>(1, 60), h = in.ConsumeIntegralInRange<int>(1, 60);
        const int gap = in.ConsumeIntegralInRange<int>(0, 40), step = in.ConsumeIntegralInRange<int>(-3, 3);
        const int n = in.ConsumeIntegralInRange<int>(1, 45);
        const uint8_t ink = in.ConsumeIntegral<uint8_t>();
        for (int k = 0; k < n; ++k, x += w + gap, y += step) Fill(gray, x, y, x + w, y + h, ink);
    }
    const int strokes = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < strokes && in.remaining_bytes() > 0; ++i) {
        const int x = in.ConsumeIntegralInRange<int>(-50, width), y = in.ConsumeIntegralInRange<int>(-50, height);
        const int len = in.ConsumeIntegralInRange<int>(0, std::max(width, height));
        const int thick = in.ConsumeIntegralInRange<int>(1, 6);
        const uint8_t ink = in.ConsumeIntegral<uint8_t>();
        if (in.ConsumeBool()) Fill(gray, x, y, x + len, y + thick, ink);
        else Fill(gray, x, y, x + thick, y + len, ink);
    }
    // Colour comes last because Fill writes one byte per pixel.
    CRawImage page;
    if (colour) gray.GrayToTrueColor(&page);
    else page = gray;
    if (!page.HasPixels()) return 0;

    CAutoCrop crop;
    // Background: the page's geometry (a shifted copy of its bytes) or any.
    if (in.ConsumeBool()) {
        const bool same = in.ConsumeBool();
        // Includes depths of zero and below, along with 16 and 32, to see how the loader treats
        // them.
        const int bits[] = {1, 8, 24, 0, 16, 32, -8};
        const int bw = same ? width : in.ConsumeIntegralInRange<int>(-2, 300);
        const int bh = same ? height : in.ConsumeIntegralInRange<int>(-2, 300);
        const int bc = same ? page.m_nBitCount : bits[in.ConsumeIntegralInRange<int>(0, 6)];
        // Row length in bytes, rounded up: 9 pixels at 1 bit take 2. Sizes or depths of zero and
        // below get one byte and one row, so the buffer and the pointer table are never empty.
        const size_t line = bw > 0 && bc > 0 ? (static_cast<size_t>(bw) * static_cast<size_t>(bc) + 7) / 8 : 1;
        const size_t count = bh > 0 ? static_cast<size_t>(bh) : 1;
        std::vector<unsigned char> bytes(line * count, in.ConsumeIntegral<uint8_t>());
        std::vector<unsigned char*> rowPtrs(count);
        for (size_t y = 0; y < count; ++y) rowPtrs[y] = bytes.data() + y * line;
        // With the page's own geometry the row length matches the page's pixels, so its rows can
        // be copied whole.
        if (same)
            for (int y = 0; y < bh; ++y)
                std::copy(page.m_lpRows[y], page.m_lpRows[y] + line, rowPtrs[y]);
        // The shift wraps at 256, so 250 moved by 10 becomes 4. A shift of 0 leaves an exact copy
        // of the page as background.
        const uint8_t shift = in.ConsumeIntegral<uint8_t>();
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(b + shift);
        // One background in ten with more than one row gets a null pointer in the middle, and one
        // in sixteen passes no table at all on the next step.
        if (in.ConsumeIntegralInRange<int>(0, 9) == 0 && count > 1) rowPtrs[count / 2] = nullptr;
        const int r = crop.LoadImageDataBackGround(in.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : rowPtrs.data(),
                                                   bw, bh, bc);
        if (r != 0 && r != -1) __builtin_trap();
        // A refused background must not leave a picture behind that later detections could use.
        if (r == -1 && crop.m_imgBackGround.HasPixels()) __builtin_trap();
    }
    crop.SetDeviceAttribute(in.ConsumeIntegralInRange<int>(-1, 4), in.ConsumeIntegralInRange<int>(-1, 2),
                            in.ConsumeIntegral<int>());

    const int calls = in.ConsumeIntegralInRange<int>(1, 2);
    for (int i = 0; i < calls; ++i) {
        // The list is rebuilt in each round because its last entry is drawn from the input and can
        // be any int, negative ones included.
        const int sizes[] = {0, 49, 50, 51, 300, 600, 1200, in.ConsumeIntegral<int>()};
        crop.SetProdCardType(in.ConsumeIntegralInRange<int>(-1, 4), sizes[in.ConsumeIntegralInRange<int>(0, 7)],
                             sizes[in.ConsumeIntegralInRange<int>(0, 7)]);
        const bool scaled = in.ConsumeBool();
        // The scale is drawn even when scaling is off, but the refusal test after the call applies
        // only when it is on. NaN fails its comparison with 0 and so counts among the refused
        // scales, for which -301 and 0 are the permitted results.
        const float scale = Scale(in);
        const bool rotated = in.ConsumeBool();
        bool quad = false, typed = false;
        // Minus 7 marks corners the detection has not written; Check relies on this value.
        int v[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        // Each round works on a fresh copy, and the result is checked against the unscaled page.
        CRawImage work(page);
        const int r = crop.ProdDetectCardBorder(work, quad, typed, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                                scaled, scale, rotated);
        Check(r, page, quad, v);
        // Scales that are not positive, finite and at most 4 are refused.
        if (scaled && !(scale > 0.0f && scale <= 4.0f) && r != -301 && r != 0) __builtin_trap();
        // The angle is asked for after failed detections too, and the direction must be 0 to 3
        // even then.
        int direction = 0;
        float angle = 0;
        crop.ProdGetDirectAngle(direction, angle);
        if (direction < 0 || direction > 3) __builtin_trap();
    }
    return 0;
}
