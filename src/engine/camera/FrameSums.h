#pragma once
// Exact sums of the values and of their squares over a rectangle of an
// 8-bit frame (rows of `stride` bytes; right and bottom exclusive).
#include <stdint.h>

namespace libPelvarodinex {

struct FrameSums {
    uint64_t sum = 0;
    uint64_t squares = 0;
};

// In blocks the compiler can vectorise.
FrameSums SumFrameRect(const unsigned char* frame, int64_t stride, int64_t left, int64_t top, int64_t right,
                       int64_t bottom);
// Pixel by pixel.
FrameSums SumFrameRectPlain(const unsigned char* frame, int64_t stride, int64_t left, int64_t top, int64_t right,
                            int64_t bottom);

}  // namespace libPelvarodinex
