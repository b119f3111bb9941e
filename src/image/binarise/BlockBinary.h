#pragma once
// Block-contrast binarisation: thresholds from the smoothed minimum and
// maximum of 8 x 8 blocks, filled in where a block has too little contrast,
// applied to a 3 x 3-smoothed image.
#include <stdint.h>

#include "image/binarise/BinaryRows.h"

class CBlockBinary : public CBinarBuffers {
public:
    // 1; 0 when a buffer is missing or the destination is smaller.
    int Binarize();
};
