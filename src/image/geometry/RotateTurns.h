#pragma once
// Pieces shared by the rotation operators.
#include <stdint.h>

#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"

namespace pxgeom {

// Quarter or half turn (code 1 clockwise, 2 half, 3 anticlockwise) of src
// into dst, which must be another image: dst is initialised (zero-filled)
// with the turned size, src's bit count and src's horizontal resolution.
// 0 when dst cannot be initialised, else 1.
int QuarterTurn(const CDib& src, CDib& dst, int code);
// The same, pixel by pixel: the reference of the fast QuarterTurn.
int QuarterTurnPlain(const CDib& src, CDib& dst, int code);

// What both turning operators do before rotating by angle: codes 1 to 3 turn
// src into dst; any other code answers 1 without touching dst when
// |angle| < 1e-7, and 0 for an angle that is not a number. -1: rotate by
// the angle.
int TurnByCode(const CDib& src, CDib& dst, uint32_t code, double angle);

// Rotation by angle about the centre into a W2 x H2 destination (initialised
// here at 300 dpi) with the background white or black; plain selects the
// reference code instead of the fast rows (for the tests). 0 when the
// destination cannot be initialised.
int RotateAngle(const CDib& src, CDib& dst, int W2, int H2, double angle, bool bilinear, bool white, bool plain);

// Approximate rotation by shifting vertical strips by whole rows, then
// horizontal strips by whole columns. Canvases are filled with fill
// (8- and 24-bit bytes) or fillBits (1-bit bytes). 1 and the picture in
// result, or 0 when nothing needed doing (result untouched).
int StripRotate(const CDib& src, CDib& result, double angle, bool keepSize, unsigned char fill,
                unsigned char fillBits);

// The ProcessTo of both turning operators: an empty source or no
// destination gives 0; a destination that is the source itself is served
// through a copy; byAngle(destination) rotates by the angle.
template <typename ByAngle>
int TurnOrRotate(CRawImage*& source, CRawImage* destination, uint32_t code, double angle, ByAngle byAngle) {
    CRawImage* src = source;
    if (!src || src->IsEmpty() || !destination) return 0;
    if (destination == src) return RunFromCopy(*src, [&](CRawImage& copy) {
        source = &copy;
        const int result = TurnOrRotate(source, destination, code, angle, byAngle);
        source = src;
        return result;
    });
    const int turned = TurnByCode(*src, *destination, code, angle);
    return turned >= 0 ? turned : byAngle(destination);
}

}  // namespace pxgeom
