/*
 * Turns a found rectangle into anchor positions: for each list entry it takes an edge or centre
 * line of the rectangle, adds the entry's distance and stores the sum in the anchor the entry
 * names. LocateAnchors and RelocateAnchors differ only in the flag and source they hand to Apply,
 * which does the work. The bEnable flag set when an anchor is first placed decides how later calls
 * treat it.
 */
#include "locate/AnchorProcess.h"

#include <limits>

#include "template/TemplateValues.h"

namespace libPelvarodinex {

CAnchor* NamedAnchor(std::vector<CAnchor>& anchors, int32_t number) {
    if (number < 0 || static_cast<size_t>(number) >= anchors.size()) return nullptr;
    CAnchor& a = anchors[static_cast<size_t>(number)];
    return a.nIndex == number ? &a : nullptr;
}

int32_t AddClamped(int32_t a, int32_t b) {
    const int64_t v = static_cast<int64_t>(a) + b;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

bool RectAnchorValue(const tagRECT& rect, int32_t type, int32_t& value) {
    switch (type) {
        case 1: value = rect.left; return true;
        case 2: value = rect.right; return true;
        case 3: value = rect.top; return true;
        case 4: value = rect.bottom; return true;
        // The sum is formed in 64 bits, so two large coordinates cannot overflow before the
        // halving.
        case 5: value = static_cast<int32_t>((static_cast<int64_t>(rect.top) + rect.bottom) / 2); return true;
        case 6: value = static_cast<int32_t>((static_cast<int64_t>(rect.left) + rect.right) / 2); return true;
        default: return false;
    }
}

namespace {

// A negative bound means no limit on that side; a position equal to a bound is accepted.
bool WithinBounds(const CAnchor& a, int32_t v) {
    if (a.nMaxPos >= 0 && v > a.nMaxPos) return false;
    if (a.nMinPos >= 0 && v < a.nMinPos) return false;
    return true;
}

}  // namespace

int CLocateAnchorProcess::Apply(std::vector<CLocateAnchor>& list, tagRECT& rect, std::vector<CAnchor>& anchors,
                                bool relocate, int source) {
    int result = 3;
    for (const CLocateAnchor& entry : list) {
        int32_t value = 0;
        // Stopping here keeps the anchors that earlier entries have already set.
        if (!RectAnchorValue(rect, entry.anchorType, value)) return 2;
        CAnchor* a = NamedAnchor(anchors, entry.nAnchorIndex);
        if (!a) continue;
        const int32_t v = AddClamped(value, entry.nDisToAnchor);
        if (a->bEnable) {
            if (relocate && a->nRelocateSource >= 0 && WithinBounds(*a, v)) {
                a->anchorPos = v;
                a->nRelocateSource = source;
            }
            // An anchor that is already enabled counts as success even when it was not moved.
            result = 0;
            continue;
        }
        if (!WithinBounds(*a, v)) continue;
        a->anchorPos = v;
        a->bEnable = true;
        a->anchorType = entry.anchorType;
        // Recording the source lets a later relocation move this anchor again when the source is
        // not negative.
        if (relocate) a->nRelocateSource = source;
        result = 0;
    }
    return result;
}

int CLocateAnchorProcess::LocateAnchors(std::vector<CLocateAnchor>& list, tagRECT& rect,
                                        std::vector<CAnchor>& anchors) {
    return Apply(list, rect, anchors, false, -1);
}

int CLocateAnchorProcess::RelocateAnchors(std::vector<CLocateAnchor>& list, int source, int /*previousStart*/,
                                          tagRECT& rect, std::vector<CAnchor>& anchors) {
    return Apply(list, rect, anchors, true, source);
}

// Horizontal types scale with w and vertical ones with h; a distance of another type stays
// unchanged.
int CLocateAnchorProcess::Convert(CLocateAnchor& la, int w, int h) {
    if (la.anchorType == 1 || la.anchorType == 2 || la.anchorType == 6)
        la.nDisToAnchor = ScaleByFactor(la.nDisToAnchor, w);
    else if (la.anchorType >= 3 && la.anchorType <= 5)
        la.nDisToAnchor = ScaleByFactor(la.nDisToAnchor, h);
    return 1;
}

}  // namespace libPelvarodinex
