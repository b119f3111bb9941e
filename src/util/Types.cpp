#include "util/Types.h"

#include <stddef.h>

// These records cross the C interfaces and plug-in boundaries: their sizes
// must be the same on every target.
static_assert(sizeof(tagRECT) == 16, "tagRECT is four 32-bit integers");
static_assert(sizeof(tagPOINT) == 8, "tagPOINT is two 32-bit integers");
static_assert(sizeof(tagSIZE) == 8, "tagSIZE is two 32-bit integers");
static_assert(sizeof(OCR_RESULT) == 56, "OCR_RESULT is a rectangle and twenty 16-bit values");

// Sizes on the 32-bit target (ARMv7 Android), where pointers, long and
// size_t are 4 bytes: records that hold pointers or longs are asserted here.
#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(sizeof(void*) == 4 && sizeof(long) == 4 && sizeof(size_t) == 4,
              "a 32-bit target");
static_assert(sizeof(tagRECT) == 16, "tagRECT on the 32-bit target");
static_assert(sizeof(OCR_RESULT) == 56, "OCR_RESULT on the 32-bit target");
#endif
