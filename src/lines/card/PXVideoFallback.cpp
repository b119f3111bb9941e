/*
 * Finds the segments of one direction in a binary strip map by running the line detector and
 * copying out the ends, unless a source has been set for tests, which then fills the list instead.
 */
#include "lines/card/PXVideoFallback.h"

#include "image/core/RawImage.h"
#include "lines/hough/LineDetect.h"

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
    // Run-based segments, both minimum lengths 80.
    CLineDetect detector;
    std::vector<CLineInfo> horizontal, verticalLines;
    // One direction switch is on per call, so the other list goes unread.
    detector.DetectLine(binary, !vertical, horizontal, vertical, verticalLines, 1, 80, 80);
    for (const CLineInfo& l : vertical ? verticalLines : horizontal) out.push_back({l.x1, l.y1, l.x2, l.y2});
}

}  // namespace pxvideo
