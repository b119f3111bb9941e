#pragma once
// The recognisers' test of a region's rectangle (right and bottom
// exclusive) against its image; whether it may be empty is each caller's.
#include "util/Types.h"

inline bool RectInsideImage(const tagRECT& rc, int width, int height) {
    return rc.left >= 0 && rc.top >= 0 && rc.right <= width && rc.bottom <= height;
}

inline bool RectHasArea(const tagRECT& rc) { return rc.right > rc.left && rc.bottom > rc.top; }
