#include "cardfind/autocrop/AutoCropLines.h"

#include "lines/PXLineDetector.h"

namespace pxautocrop {

void FrameLines(unsigned char** rows, int width, int height, double zoom, std::vector<LIINE_INFO>& hor,
                std::vector<LIINE_INFO>& ver) {
    CPXLineDetector detector;
    detector.pxlsdFrameLine(rows, width, height, zoom, hor, ver);
}

// The business-card entries of the detector are not in the tree yet: until
// they are, the region keeps every side.
void BusinessCardRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int tolerance,
                        tagRECT& region) {
    (void)hor;
    (void)ver;
    (void)tolerance;
    (void)region;
}

}  // namespace pxautocrop
