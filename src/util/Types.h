#pragma once
// Records shared by every subsystem. Layouts are fixed: several of them
// cross the exported C interfaces and plug-in boundaries.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The exported headers (kernel/Kernal.h) carry copies of tagRECT and
// OCR_RESULT behind the same guards; keep them equal (a kernel test
// compares the layouts).
#ifndef PX_RECT_DEFINED
#define PX_RECT_DEFINED
typedef struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} RECT;
#endif

typedef struct tagPOINT {
    int32_t x;
    int32_t y;
} POINT;

typedef struct tagSIZE {
    int32_t cx;
    int32_t cy;
} SIZE;

typedef struct tagDPOINT {
    double x;
    double y;
} DPOINT;

// One recognised character: ten candidate codes (UTF-16 units) best first,
// one distance per candidate (smaller is better). 0x0A0D marks a line break.
#ifndef PX_OCR_RESULT_DEFINED
#define PX_OCR_RESULT_DEFINED
typedef struct OCR_RESULT {
    struct tagRECT rc;
    uint16_t wCode[10];
    uint16_t wScore[10];
} OCR_RESULT;
#endif

// Light of a source image; used as bit flags.
typedef enum LIGHTTYPE {
    LIGHT_VISIBLE = 1,
    LIGHT_INFRARED = 2,
    LIGHT_ULTRAVIOLET = 4
} LIGHTTYPE;

#ifdef __cplusplus
}  // extern "C"
#endif

// Symbols of the exported C interfaces carry this mark; everything else is
// hidden in the shared library.
#ifndef PX_EXPORT
#define PX_EXPORT __attribute__((visibility("default")))
#endif
