#pragma once
// The edge-map search of the identity-card strip entry: straight segments of
// one kind in a 1-bit edge map of a strip, at least 80 pixels long, in map
// coordinates.
#include <stdint.h>

#include <vector>

class CRawImage;

namespace pxvideo {

struct StripSegment {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// Replaces out with the vertical (or horizontal) segments of binary.
void DetectStripSegments(const CRawImage& binary, bool vertical, std::vector<StripSegment>& out);

// Tests script the search with this; null restores the detector.
using StripSegmentSource = void (*)(const CRawImage& binary, bool vertical, std::vector<StripSegment>& out);
void SetStripSegmentSourceForTesting(StripSegmentSource source);

}  // namespace pxvideo
