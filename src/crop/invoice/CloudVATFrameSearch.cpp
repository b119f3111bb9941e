// The invoice finder's older frame search: each frame side is the line
// most other lines end on (the live side search's count, 35 pixels), and
// an upright page is warped from the crossings.
#include <algorithm>

#include "crop/invoice/CloudVAT.h"

namespace {

tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }

// Mirrors a line across the diagonal: (10, 200)-(900, 210) becomes (200, 10)-(210, 900). Only the
// end points change; other fields, such as the score, keep their values.
LIINE_INFO Transposed(LIINE_INFO l) {
    std::swap(l.x1, l.y1);
    std::swap(l.x2, l.y2);
    return l;
}

// Order and length are kept, so an index found in the transposed list is valid for the original
// one.
std::vector<LIINE_INFO> Transposed(const std::vector<LIINE_INFO>& list) {
    std::vector<LIINE_INFO> out;
    out.reserve(list.size());
    for (const LIINE_INFO& l : list) out.push_back(Transposed(l));
    return out;
}

}  // namespace

int CloudVAT::pxfindLeftVerline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const {
    return FindSideLineHor(H, V, m_nWorkWidth, m_nWorkHeight, false);
}

int CloudVAT::pxfindRightVerline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const {
    return FindSideLineHor(H, V, m_nWorkWidth, m_nWorkHeight, true);
}

// The top and bottom sides are the left and right search with x and y
// exchanged: vertical lines end on them.
int CloudVAT::pxfindTopHorline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const {
    // The transposed horizontals stand in the vertical list's place, so the returned index counts
    // in H. Width and height swap too, and the left side (false) becomes the smaller y, the top.
    return FindSideLineHor(Transposed(V), Transposed(H), m_nWorkHeight, m_nWorkWidth, false);
}

int CloudVAT::pxfindBottomHorline(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V) const {
    return FindSideLineHor(Transposed(V), Transposed(H), m_nWorkHeight, m_nWorkWidth, true);
}

void CloudVAT::pxfindFramelineCornersEx(const LIINE_INFO& left, const LIINE_INFO& right, const LIINE_INFO& top,
                                        const LIINE_INFO& bottom, tagPOINT corners[4]) {
    // Corners go row by row, not around the outline: index 2 is left-bottom, index 3 right-bottom.
    corners[0] = GetCrossPoint(P1(top), P2(top), P1(left), P2(left));
    corners[1] = GetCrossPoint(P1(top), P2(top), P1(right), P2(right));
    corners[2] = GetCrossPoint(P1(bottom), P2(bottom), P1(left), P2(left));
    corners[3] = GetCrossPoint(P1(bottom), P2(bottom), P1(right), P2(right));
}

// The working size, direction and image must be set beforehand. Both lists are changed in place,
// and out stays all zero when 0 is returned.
int CloudVAT::SelectLinesEx(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, int out[8],
                            CRawImage& page) {
    for (int i = 0; i < 8; ++i) out[i] = 0;
    ReSetLines(horizontal, vertical);
    // Sorting has to come before the four searches, because their results are positions in these
    // lists.
    std::sort(horizontal.begin(), horizontal.end(), sort_y);
    std::sort(vertical.begin(), vertical.end(), sort_x);
    const int left = pxfindLeftVerline(horizontal, vertical);
    const int right = pxfindRightVerline(horizontal, vertical);
    const int top = pxfindTopHorline(horizontal, vertical);
    const int bottom = pxfindBottomHorline(horizontal, vertical);
    // One line chosen for two opposite sides would enclose no area, so it counts as not found.
    if (left < 0 || right < 0 || top < 0 || bottom < 0 || left == right || top == bottom) return 0;
    tagPOINT c[4];
    pxfindFramelineCornersEx(vertical[static_cast<size_t>(left)], vertical[static_cast<size_t>(right)],
                             horizontal[static_cast<size_t>(top)], horizontal[static_cast<size_t>(bottom)], c);
    // Only the pair (-1, -1) means no crossing; a corner such as (-1, 40) passes.
    for (const tagPOINT& p : c)
        if (p.x == -1 && p.y == -1) return 0;
    for (int i = 0; i < 4; ++i) out[2 * i] = c[i].x, out[2 * i + 1] = c[i].y;
    // When this is skipped, page is left untouched and the corners still return with 1.
    if (m_nDirect == 0 && !m_imgWork.IsEmpty())
        m_imgWork.PerspectiveTransform(&page, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y, 1280,
                                       720);
    return 1;
}
