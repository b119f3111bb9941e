#pragma once
// Small readings of recognised characters shared by the field checkers.
#include <cstdint>

#include "util/Types.h"

namespace libPelvarodinex {

inline bool IsValidCode(uint16_t code) { return code != 0 && code != 0xFFFF; }
inline bool IsCJKCode(uint16_t code) { return code >= 0x4E00 && code <= 0x9FA5; }
inline bool IsCJKChar(const OCR_RESULT& c) { return IsCJKCode(c.wCode[0]); }
// Integer part of (1 - d0/d1) x 100 when d1 != 0 and d0 < d1, else 0.
inline int CharMargin(const OCR_RESULT& c) {
    const int d0 = c.wScore[0], d1 = c.wScore[1];
    if (d1 == 0 || d0 >= d1) return 0;
    return static_cast<int>((1.0 - static_cast<double>(d0) / d1) * 100.0);
}
// In 64 bits: boxes may come from anywhere; saturated to the int range.
inline int SaturatedSpan(int32_t from, int32_t to) {
    const int64_t d = static_cast<int64_t>(to) - from;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int>(d);
}
inline int SaturatedSum(int32_t a, int32_t b) {
    const int64_t d = static_cast<int64_t>(a) + b;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int>(d);
}
inline int RectWidth(const tagRECT& r) { return SaturatedSpan(r.left, r.right); }
inline int RectHeight(const tagRECT& r) { return SaturatedSpan(r.top, r.bottom); }

}  // namespace libPelvarodinex
