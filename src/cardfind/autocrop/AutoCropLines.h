#pragma once
// The two calls the automatic crop makes into the frame-line detector, kept
// in one place.
#include <vector>

#include "lines/core/LineRecords.h"
#include "util/Types.h"

namespace pxautocrop {

// LSD frame lines of an 8-bit gray image found at the zoom and mapped back:
// horizontal lines left to right sorted by first y, vertical lines top to
// bottom sorted by first x. Both lists are cleared first.
void FrameLines(unsigned char** rows, int width, int height, double zoom, std::vector<LIINE_INFO>& hor,
                std::vector<LIINE_INFO>& ver);
// Rectangle formed by lines whose ends meet within the tolerance; the
// rectangle keeps every side the search cannot decide.
void BusinessCardRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int tolerance,
                        tagRECT& region);

}  // namespace pxautocrop
