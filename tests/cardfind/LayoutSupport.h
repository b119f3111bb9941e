#pragma once
// Small 1-bit pages for the layout tests.
#include <algorithm>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "support/Paint.h"

namespace cardfindtest {

// A white 1-bit page with filled rectangles (right and bottom exclusive).
inline CRawImage Page(int width, int height, const std::vector<tagRECT>& boxes) {
    CRawImage page = pxtest::BinaryImage(width, height, [](int, int) { return false; });
    for (const tagRECT& b : boxes) pxtest::FillBinary(page, b.left, b.top, b.right, b.bottom, true);
    return page;
}

inline tagRECT Whole(const CRawImage& page) { return tagRECT{0, 0, page.m_nWidth - 1, page.m_nHeight - 1}; }

inline bool SameRect(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A row of n boxes w x h from (x, y) with the given gap.
inline std::vector<tagRECT> Row(int n, int x, int y, int w, int h, int gap) {
    std::vector<tagRECT> v;
    for (int i = 0; i < n; ++i) v.push_back(tagRECT{x + i * (w + gap), y, x + i * (w + gap) + w, y + h});
    return v;
}

inline std::vector<const libIPLayout::TextLineInfo*> LinesWithAttr(const libIPLayout::CAutoLayout& lay, int attr) {
    std::vector<const libIPLayout::TextLineInfo*> out;
    for (const auto& l : lay.m_vecTextLines)
        if (l.m_nAttr == attr) out.push_back(&l);
    return out;
}

}  // namespace cardfindtest
