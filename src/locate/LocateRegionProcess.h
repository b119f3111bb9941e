#pragma once
// A region's rectangle from the anchors its placement refers to, refined
// from the image on request, and the anchors the region itself defines.
#include <stdint.h>

#include <vector>

#include "locate/Base.h"
#include "template/records/Anchor.h"
#include "template/records/Region.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CLocateRegionProcess : public CBase {
public:
    int SetRegionType(int type);
    // 0 located (rect holds it), 1 not located.
    int LocateRegion(CLocateRegion& lr, tagRECT& rect, std::vector<CAnchor>& anchors);
    // 0 done, 1 rect outside the working image, 2 refinement failed.
    int ConfirmBoundary(CLocateRegion& lr, tagRECT& rect, bool keepLeft, bool keepRight, bool keepTop,
                        bool keepBottom);
    int Convert(CLocateRegion& lr, int w, int h);

    int m_nRegionType = -1;

private:
    int ConfirmGap(CLocateRegion& lr, tagRECT& rect);
};

}  // namespace libPelvarodinex
