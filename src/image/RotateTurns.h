#pragma once
// Pieces shared by the rotation operators.
#include "image/Dib.h"

namespace pxgeom {

// Quarter or half turn (code 1 clockwise, 2 half, 3 anticlockwise) of src
// into dst, which must be another image: dst is initialised (zero-filled)
// with the turned size, src's bit count and src's horizontal resolution.
// 0 when dst cannot be initialised, else 1.
int QuarterTurn(const CDib& src, CDib& dst, int code);

// Approximate rotation by shifting vertical strips by whole rows, then
// horizontal strips by whole columns. Canvases are filled with fill
// (8- and 24-bit bytes) or fillBits (1-bit bytes). 1 and the picture in
// result, or 0 when nothing needed doing (result untouched).
int StripRotate(const CDib& src, CDib& result, double angle, bool keepSize, unsigned char fill,
                unsigned char fillBits);

}  // namespace pxgeom
