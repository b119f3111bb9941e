#include "lines/PXVideoFallback.h"

#include "image/core/RawImage.h"

namespace pxvideo {

namespace {
StripSegmentSource g_testSource = nullptr;
}  // namespace

void SetStripSegmentSourceForTesting(StripSegmentSource source) { g_testSource = source; }

void DetectStripSegments(const CRawImage& binary, bool vertical, std::vector<StripSegment>& out) {
    out.clear();
    if (g_testSource) {
        g_testSource(binary, vertical, out);
        return;
    }
    // The run-based segment detector is not in the tree yet: no segments.
    (void)binary;
    (void)vertical;
}

}  // namespace pxvideo
