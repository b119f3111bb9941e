#pragma once
// Adaptive mean threshold from an integral image: a pixel is black when it
// is more than 18 % darker than the mean of the window around it.
#include <stdint.h>

#include "image/binarise/BinaryRows.h"

class CWillnerBinary : public CBinarBuffers {
public:
    virtual ~CWillnerBinary() {}

    // 1; 0 for an empty image or missing buffers.
    int Binarize();
    // The same result from a full-size integral image: the plain form
    // Binarize is checked against.
    int BinarizePlain();
    // The half window: 9 below 288 rows, else a 32nd of the height.
    static int HalfWindow(int height);
};
