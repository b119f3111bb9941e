#pragma once
// Helpers of the automatic-crop tests: rectangles, lines and pages of
// character-sized blocks drawn in code.
#include <vector>

#include "cardfind/autocrop/AutoCrop.h"
#include "support/Paint.h"

namespace autocroptest {

inline tagRECT R(int l, int t, int r, int b) { return tagRECT{l, t, r, b}; }
inline bool Same(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    return l;
}
// A row of n blocks w x h from (x, y) with the given gap.
inline std::vector<tagRECT> Blocks(int n, int x, int y, int w, int h, int gap) {
    std::vector<tagRECT> v;
    for (int i = 0; i < n; ++i) v.push_back(tagRECT{x + i * (w + gap), y, x + i * (w + gap) + w, y + h});
    return v;
}
// A white 1-bit page with the blocks black.
inline CRawImage BlockPage(int width, int height, const std::vector<tagRECT>& blocks) {
    CRawImage page = pxtest::BinaryImage(width, height, [](int, int) { return false; });
    for (const tagRECT& b : blocks) pxtest::FillBinary(page, b.left, b.top, b.right, b.bottom, true);
    return page;
}
inline void Append(std::vector<tagRECT>& to, const std::vector<tagRECT>& more) {
    to.insert(to.end(), more.begin(), more.end());
}
inline bool ListsAgree(const CAutoCrop& crop) {
    return crop.m_vecCardRect.size() == crop.m_vecCardKind.size() &&
           crop.m_vecCardRect.size() == crop.m_vecCardAngle.size();
}

}  // namespace autocroptest
