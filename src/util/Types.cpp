#include "util/Types.h"

// These records cross the C interfaces and plug-in boundaries: their sizes
// must be the same on every target.
static_assert(sizeof(tagRECT) == 16, "tagRECT is four 32-bit integers");
static_assert(sizeof(tagPOINT) == 8, "tagPOINT is two 32-bit integers");
static_assert(sizeof(tagSIZE) == 8, "tagSIZE is two 32-bit integers");
static_assert(sizeof(OCR_RESULT) == 56, "OCR_RESULT is a rectangle and twenty 16-bit values");
