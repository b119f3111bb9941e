/* Compiled as C99 with only the exported header's folder on the include
   path: the record layouts a program built against the installed Kernal.h
   sees. */
#include <stddef.h>

#include "Kernal.h"

const size_t px_public_record_layout[] = {
    sizeof(RECT),
    offsetof(RECT, top),
    offsetof(RECT, right),
    offsetof(RECT, bottom),
    sizeof(OCR_RESULT),
    offsetof(OCR_RESULT, wCode),
    offsetof(OCR_RESULT, wScore),
    sizeof(OCR_REGION),
    offsetof(OCR_REGION, ppLines),
    offsetof(OCR_REGION, nBitCount),
    offsetof(OCR_REGION, nWidth),
    offsetof(OCR_REGION, nHeight),
    offsetof(OCR_REGION, nBytesPerLine),
    offsetof(OCR_REGION, pBits),
};
const int px_public_record_layout_count = sizeof px_public_record_layout / sizeof px_public_record_layout[0];
