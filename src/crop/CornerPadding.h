#pragma once
// White border that brings four crossing points inside an image before a
// warp, shared by the identity-card and passport corner confirmations.
// Corners in the order left-top, right-top, left-bottom, right-bottom.
#include <stdint.h>

#include "image/core/RawImage.h"
#include "util/Types.h"

struct CornerPads {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool Any() const { return left != 0 || top != 0 || right != 0 || bottom != 0; }
};

// Left and top: 2 + the larger overshoot below 0; right and bottom: 3 + the
// larger overshoot at or beyond the size; the left pad rounded up to a
// multiple of 3. Far crossings give pads beyond the int range: 64 bits.
CornerPads PadsForCorners(const tagPOINT corners[4], int width, int height);

// Makes dst a white canvas (255 at 8 and 24 bits, clear bits at 1 bit) of
// (w + left + right + extraWidth) x (h + top + bottom) at 300 dpi with src
// at (left, top); only each row's pixels are copied. False, dst untouched,
// when the canvas is beyond the int range or cannot be made. dst may be src.
bool ExpandToWhite(const CRawImage& src, CRawImage& dst, const CornerPads& pads, int64_t extraWidth = 0);

// Moves the corners by (left, top); false when one leaves the int range.
bool ShiftCorners(tagPOINT corners[4], const CornerPads& pads);
