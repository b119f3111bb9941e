#pragma once
// Anchors set from rectangles (CLocateAnchorProcess) and the lookup of an
// anchor named by a template number.
#include <stdint.h>

#include <vector>

#include "template/records/Anchor.h"
#include "util/Types.h"

namespace libPelvarodinex {

// The anchor at list position `number` when its own nIndex is that number;
// nullptr otherwise (a damaged template may name any number).
CAnchor* NamedAnchor(std::vector<CAnchor>& anchors, int32_t number);

// a + b saturated to the int32 range: template distances are not trusted.
int32_t AddClamped(int32_t a, int32_t b);

// The value of a rectangle for an anchor type 1 to 6; false for others.
bool RectAnchorValue(const tagRECT& rect, int32_t type, int32_t& value);

class CLocateAnchorProcess {
public:
    // 0 at least one entry applied or already located, 2 a type outside
    // 1 to 6 (stops there), 3 nothing applied. Located anchors never move.
    int LocateAnchors(std::vector<CLocateAnchor>& list, tagRECT& rect, std::vector<CAnchor>& anchors);
    // As LocateAnchors, but an anchor a keyword moved earlier (source >= 0)
    // follows the rectangle when it stays within its bounds.
    int RelocateAnchors(std::vector<CLocateAnchor>& list, int source, int previousStart, tagRECT& rect,
                        std::vector<CAnchor>& anchors);
    int Convert(CLocateAnchor& la, int w, int h);

private:
    int Apply(std::vector<CLocateAnchor>& list, tagRECT& rect, std::vector<CAnchor>& anchors, bool relocate,
              int source);
};

}  // namespace libPelvarodinex
