#pragma once
// Orients a passport image by its machine-readable band and keeps the
// band's half, for one image or for a set of images of one document.
#include <vector>

#include "image/core/RawImage.h"
#include "template/records/LocateInfo.h"

namespace libPelvarodinex {

class CMRZRotate {
public:
    // 0; the image is turned upright and cropped to its lower half in place.
    int RotateMRZImage(CRawImage& image, CLocateInfo& info);
    // reference -1: every image on its own; 0 or more: that image decides
    // and the others follow it. 1 for an empty list or a reference at or past
    // its end; else 0 (other negative references change nothing).
    int RotateMRZImageEx(std::vector<CRawImage>& images, CLocateInfo& info, int reference);

    bool m_bTurnedUpright = false;
    bool m_bTurned180 = false;
    tagRECT m_rcBand = {0, 0, 0, 0};
};

}  // namespace libPelvarodinex
