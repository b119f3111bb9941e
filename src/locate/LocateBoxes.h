#pragma once
// Box measures shared by the character-location files: widths and heights
// are differences (a box one pixel wide has width 0), the aspect is width *
// 100 / height with the height taken as at least 1.
#include <stdint.h>

#include <algorithm>

#include "util/Types.h"

namespace libPelvarodinex {
namespace locbox {

inline int W(const tagRECT& r) { return r.right - r.left; }
inline int H(const tagRECT& r) { return r.bottom - r.top; }
inline int Aspect(const tagRECT& r) {
    return static_cast<int>(static_cast<int64_t>(W(r)) * 100 / std::max(H(r), 1));
}
inline tagRECT Union(const tagRECT& a, const tagRECT& b) {
    return tagRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

}  // namespace locbox
}  // namespace libPelvarodinex
