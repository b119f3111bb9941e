#pragma once
// Orientation of a card for callers that hold its gray and 1-bit images:
// horizontal or vertical from the text-line layout, upside down from
// recognition. The caller's images are never turned.
#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

namespace libIPLayout {
class CAutoLayout;
}

class CDetectDirectNew {
public:
    int CheckDirectNew(CRawImage gray, CRawImage bin, bool bComponentsOnly);
    int CheckDirect2017(CRawImage gray, CRawImage bin, bool bChevron, int sub);
    // 1 vertical, 0 horizontal.
    int JudgetCardHorOrVer(libIPLayout::CAutoLayout& layout);
    int JudgetCardUpOrDown(CRawImage& gray, CRawImage& bin, int vertical, bool flag);
    int JudgeDirect(CRawImage& gray, CRawImage& bin, int type, bool bComponentsOnly);
    int JudgeDirect2017(CRawImage gray, CRawImage bin, int type, bool bChevron, int sub);
    void GetRecogUpDownRectEx(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const;
    // Unreached: the layout vote alone on a 1-bit image.
    int CheckIsHorNew(CRawImage bin);

    std::vector<tagRECT> m_vecUpRects;
    std::vector<tagRECT> m_vecDownRects;

private:
    void Layout(CRawImage& bin, libIPLayout::CAutoLayout& layout);
};
