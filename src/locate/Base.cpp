/*
 * Keeps the data the stages share, image pointers and two separate forms of text lines, and turns
 * wanted light types into image indexes.
 */
#include "locate/Base.h"

#include <string>

#include "util/StaticTime.h"

namespace libPelvarodinex {

CBase::~CBase() {}

// Only the address is stored, so the image must outlive this object and its copies.
int CBase::SetFullImage(const CRawImage& image) {
    m_vecImage.push_back(&image);
    return 1;
}

int CBase::SetFullImage(std::vector<const CRawImage*> images) {
    CStaticTime scope(std::string("CBase::SetFullImage"));
    m_vecImage = std::move(images);
    return 1;
}

int CBase::SetTextLinesRect(const std::vector<tagRECT>& rects) {
    m_vecTextLineRect = rects;
    return 1;
}

int CBase::SetTextLinesRect(const std::vector<std::vector<tagPOINT>>& quads) {
    m_vecTextLinePoints = quads;
    return 1;
}

void CBase::GetProcessImageIndex(std::vector<LIGHTTYPE>& types, std::vector<int>& indexes) {
    indexes.clear();
    for (LIGHTTYPE type : types) {
        for (size_t i = 0; i < m_vecImage.size(); ++i) {
            const CRawImage* image = m_vecImage[i];
            if (image && image->m_nLightType == static_cast<int32_t>(type)) {
                indexes.push_back(static_cast<int>(i));
                break;
            }
        }
    }
    // One matching type is enough to prevent this fallback. It also lists null entries, which the
    // search above skips.
    if (indexes.empty())
        for (size_t i = 0; i < m_vecImage.size(); ++i) indexes.push_back(static_cast<int>(i));
}

}  // namespace libPelvarodinex
