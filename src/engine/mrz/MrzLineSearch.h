#pragma once
// Text lines of a binary image by its character-sized components, as the
// MRZ signals and the zone search read them.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

struct MrzTextLines {
    // Line k as its component run shrank it (full width without one).
    std::vector<tagRECT> lines;
    // Components of line k's run; 0 without one.
    std::vector<size_t> counts;
};

// Components of the whole 1-bit image (the others are erased from it),
// their lines top to bottom and each line's run. `refine` screens the
// boxes once more before they are grouped.
MrzTextLines FindTextLines(CRawImage& binary, bool refine);

// Integer width of a line rectangle, in 64 bits.
inline int64_t LineWidth(const tagRECT& r) { return static_cast<int64_t>(r.right) - r.left; }

}  // namespace libPelvarodinex
