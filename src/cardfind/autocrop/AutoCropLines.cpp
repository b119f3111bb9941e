#include "cardfind/autocrop/AutoCropLines.h"

namespace pxautocrop {

// The still-image and business-card entries of the detector are not in the
// tree yet: until they are, no frame line is found and the region stays.
void FrameLines(unsigned char** rows, int width, int height, double zoom, std::vector<LIINE_INFO>& hor,
                std::vector<LIINE_INFO>& ver) {
    (void)rows;
    (void)width;
    (void)height;
    (void)zoom;
    hor.clear();
    ver.clear();
}

void BusinessCardRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int tolerance,
                        tagRECT& region) {
    (void)hor;
    (void)ver;
    (void)tolerance;
    (void)region;
}

}  // namespace pxautocrop
