/*
 * Turns rectangles and detected lines into sizes, centres, unions and overlaps, using plain
 * integer pixel coordinates without checking that a rectangle is the right way round.
 */
#pragma once
// Small rectangle and line measures shared by the auto-crop sources.
#include <stdint.h>

#include <algorithm>

#include "lines/core/LineRecords.h"
#include "util/Types.h"

namespace pxautocrop {

inline int Width(const tagRECT& r) { return r.right - r.left; }
inline int Height(const tagRECT& r) { return r.bottom - r.top; }
// Integer division drops the half pixel, so left 0 and right 85 give 42.
inline int CentreX(const tagRECT& r) { return (r.left + r.right) / 2; }
inline int CentreY(const tagRECT& r) { return (r.top + r.bottom) / 2; }
// Widened before multiplying so that the product is computed in 64 bits. One reversed side makes
// the result negative.
inline int64_t Area(const tagRECT& r) { return static_cast<int64_t>(Width(r)) * Height(r); }
inline int LineCx(const LIINE_INFO& l) { return (l.x1 + l.x2) / 2; }
inline int LineCy(const LIINE_INFO& l) { return (l.y1 + l.y2) / 2; }
inline tagRECT Rect(int l, int t, int r, int b) {
    tagRECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}
inline tagRECT Union(const tagRECT& a, const tagRECT& b) {
    return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}
// Strictly inside (bounds excluded).
inline bool StrictlyInside(int x, int y, const tagRECT& r) {
    return x > r.left && x < r.right && y > r.top && y < r.bottom;
}
// Area of the intersection, 0 when they do not overlap.
inline int64_t OverlapArea(const tagRECT& a, const tagRECT& b) {
    // Rectangles that merely touch give a width or height of 0 here and so count as not
    // overlapping.
    int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? static_cast<int64_t>(w) * h : 0;
}

}  // namespace pxautocrop
