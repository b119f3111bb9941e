#pragma once
// Common base of the field-location and recognition stages: the card images
// (one per loaded light type, owned by the engine), the whole-card text
// lines and whether the card's aspect matched its template. An owning stage
// copies these down to the stages it owns before each call.
#include <vector>

#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CBase {
public:
    CBase() = default;
    CBase(const CBase&) = default;
    CBase& operator=(const CBase&) = default;
    virtual ~CBase();

    // Appends the image; 1.
    virtual int SetFullImage(const CRawImage& image);
    // Replaces the image list; 1.
    virtual int SetFullImage(std::vector<const CRawImage*> images);
    virtual int SetTextLinesRect(const std::vector<tagRECT>& rects);
    virtual int SetTextLinesRect(const std::vector<std::vector<tagPOINT>>& quads);
    // The index of the first image of each listed light type, in the list's
    // order (a type listed twice gives its image twice); every index when
    // none of the types is loaded.
    virtual void GetProcessImageIndex(std::vector<LIGHTTYPE>& types, std::vector<int>& indexes);

    CImageTool m_imageTool;
    // Not owned.
    std::vector<const CRawImage*> m_vecImage;
    std::vector<tagRECT> m_vecTextLineRect;
    std::vector<std::vector<tagPOINT>> m_vecTextLinePoints;
    bool m_bRatioConfirmed = false;
};

}  // namespace libPelvarodinex
