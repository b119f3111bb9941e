#pragma once
// Records of the character-recognition kernel interface.
#include "util/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

// An image area handed to a recogniser. The rectangle is in pixels of the
// whole image with right and bottom exclusive; the other fields describe the
// whole image. Each recogniser reads only the fields it needs.
typedef struct OCR_REGION {
    struct tagRECT rc;
    unsigned char** ppLines;  // row table of the whole image, row 0 at the top
    int32_t nBitCount;        // 1, 8 or 24
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBytesPerLine;
    unsigned char* pBits;     // contiguous pixels of the whole image
} OCR_REGION;

#ifdef __cplusplus
}  // extern "C"
#endif
