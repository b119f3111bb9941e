#pragma once
// Machine-readable-zone line search over an analysed layout, shared by the
// still-image crop object and the passport corner finder; they differ only
// in the fewest component boxes a zone line may have.
#include <vector>

#include "cardfind/AutoLayout.h"
#include "image/core/RawImage.h"
#include "util/Types.h"

// Entries are a line's box followed by its component boxes. 1 when at least
// one entry was found, else 0.
int SearchPassportZone(std::vector<std::vector<tagRECT>>& zone, const libIPLayout::CAutoLayout& layout,
                       CRawImage& bin, int minBoxes);

// Boxes (image pixels) of the components of rect in a 1-bit image that pass
// keep; empty when the window cannot be cut.
template <typename Keep>
std::vector<tagRECT> WindowComponents(CRawImage& bin, tagRECT rect, Keep&& keep);

// Components of area (width x height) above 30 whose longer side exceeds 5.
inline bool ZoneSizedComponent(const tagRECT& r) {
    const long long w = static_cast<long long>(r.right) - r.left, h = static_cast<long long>(r.bottom) - r.top;
    return w * h > 30 && (w > 5 || h > 5);
}

std::vector<tagRECT> WindowComponentBoxes(CRawImage& bin, tagRECT rect);

template <typename Keep>
std::vector<tagRECT> WindowComponents(CRawImage& bin, tagRECT rect, Keep&& keep) {
    std::vector<tagRECT> all = WindowComponentBoxes(bin, rect), kept;
    for (const tagRECT& r : all)
        if (keep(r)) kept.push_back(r);
    return kept;
}
