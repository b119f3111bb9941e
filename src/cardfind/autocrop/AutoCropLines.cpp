/*
 * Forwards to CPXLineDetector so that cropping code needs no detector header; FrameLines builds a
 * fresh detector for each call, while BusinessCardRegion uses a static method and needs no object.
 */
#include "cardfind/autocrop/AutoCropLines.h"

#include "lines/card/PXLineDetector.h"

namespace pxautocrop {

void FrameLines(unsigned char** rows, int width, int height, double zoom, std::vector<LIINE_INFO>& hor,
                std::vector<LIINE_INFO>& ver) {
    CPXLineDetector detector;
    detector.pxlsdFrameLine(rows, width, height, zoom, hor, ver);
}

void BusinessCardRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int tolerance,
                        tagRECT& region) {
    CPXLineDetector::pxGetBusinessCardRegion(hor, ver, tolerance, region);
}

}  // namespace pxautocrop
