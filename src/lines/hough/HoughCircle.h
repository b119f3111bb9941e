#pragma once
// The strongest circle among the dark pixels of an 8-bit image, by Hough
// voting over a range of radii.
#include "util/Types.h"

class CHoughCircle {
public:
    // rows: one byte per pixel, value 0 votes. Radii from the smaller to the
    // larger of the two, the larger excluded; steps angle steps per turn.
    // 1 with the best circle (the first maximum in the order radius, row,
    // column) and its votes; 0 for invalid arguments, no vote, or when the
    // counters cannot be had.
    int detect(unsigned char** rows, int width, int height, int firstRadius, int secondRadius, int steps,
               tagPOINT& centre, int& radius, int& votes);
};
