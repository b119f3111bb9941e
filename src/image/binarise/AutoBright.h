#pragma once
// Global thresholds found from the brightness histogram.
#include <stdint.h>

#include "image/binarise/BinaryRows.h"
#include "util/Types.h"

// Input and result of the tile-wise brightness selection.
struct AUTOBRIGHT {
    int32_t nWidth;
    int32_t nHeight;
    unsigned char** lpRows;
    tagRECT* pContent;  // optional, right and bottom exclusive
    int32_t nBright;    // offset from 128
};

// Span of the pixels brighter than 200 inside a 300-pixel margin (the
// margin shrinks to 0 where the image is too small for it). 1 when such
// pixels were found, else 0 with rect set to the searched area.
int FindContent(unsigned char** rows, int width, int height, tagRECT* rect);

class CAutoBright : public CBinarBuffers {
public:
    // Threshold walked from the far end of the histogram of the inner area
    // towards its peak; 1, or 0 when a buffer is missing.
    int Binarize1();
    // Threshold 128 plus the offset of AutoSelectBright over the whole image.
    int Binarize();
    // Mean threshold of 40 x 300 tiles of the content, minus 128; 0 when
    // no tile has a threshold.
    int AutoSelectBright(AUTOBRIGHT* info);
};
