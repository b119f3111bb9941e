/* The character-recognition kernel interface: select a recogniser by main
   and sub type, recognise single characters or text lines, read the
   candidates. One process-wide selection and one result list; one caller
   at a time.

   Results: 0 success; 1 unsupported main type, recogniser not loaded,
   empty rectangle or recognition failure; 2 a plug-in that failed to start,
   a wrong bit count for a line recogniser or a deep-learning engine not
   started; -1 to -4 from the SVM recogniser (unsuitable region, no
   directory, model not loadable, unsupported sub type).

   Kernel directories are UTF-8 paths ending with '/'. */
#pragma once
/* Self-contained: installed on its own as include/pelvarodinex/Kernal.h, it
   carries the records it needs. The library's util/Types.h defines the same
   records behind the same guards. */
#include <stdint.h>
#include <wchar.h>

#ifndef PX_EXPORT
#define PX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef PX_RECT_DEFINED
#define PX_RECT_DEFINED
/* A rectangle in pixels; each use says whether right and bottom are
   inclusive. */
typedef struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} RECT;
#endif

#ifndef PX_OCR_RESULT_DEFINED
#define PX_OCR_RESULT_DEFINED
/* One recognised character: ten candidate codes (UTF-16 units) best first,
   one distance per candidate (smaller is better); candidates a recogniser
   does not fill are 0. 0x0A0D marks a line break in line results. */
typedef struct OCR_RESULT {
    struct tagRECT rc;
    uint16_t wCode[10];
    uint16_t wScore[10];
} OCR_RESULT;
#endif

/* An image area handed to a recogniser. The rectangle is in pixels of the
   whole image with right and bottom exclusive; the other fields describe the
   whole image. Each recogniser reads only the fields it needs. */
typedef struct OCR_REGION {
    struct tagRECT rc;
    unsigned char** ppLines; /* row table of the whole image, row 0 at the top */
    int32_t nBitCount;       /* 1, 8 or 24 */
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBytesPerLine;
    unsigned char* pBits;    /* contiguous pixels of the whole image */
} OCR_REGION;

typedef enum KERNALMAINTYPE {
    KERNAL_GRAY = 1,  /* gray prototype recognisers of single characters */
    KERNAL_LINE = 4,  /* text-line plug-in libvorrecog.so */
    KERNAL_DL = 5,    /* deep-learning line plug-in libvordeep.so */
    KERNAL_ARA = 9,   /* Arabic-script region plug-in libvorarabic.so */
    KERNAL_SVM = 10   /* SVM recogniser of single characters */
} KERNALMAINTYPE;

PX_EXPORT int KernalInit(int mainType, int subType, const char* kernelDir);
PX_EXPORT int DLKernalInit(int mainType, int subType, int nID, int nIndex, int nTYType, int nParam1, int nParam2,
                           const char* kernelDir, const char* modelName);
PX_EXPORT int KernalFree(int mainType, int subType);
PX_EXPORT int KernalFreeALL(void);
PX_EXPORT int KernalSetParameter(int mainType, int subType, int filterType, int fillingMethod);
PX_EXPORT int DLKernalSetParameter(int mainType, int subType, int nID, int nIndex, int nTYType, int nParam1,
                                   int nParam2, int filterType, int gpuID);
PX_EXPORT int KernalSetFilterPlus(const wchar_t* chars);
PX_EXPORT int KernalRecogChar(const OCR_REGION* region, OCR_RESULT* result);
PX_EXPORT int KernalRecogRegion(const OCR_REGION* region);
/* With a null buffer or *count below the number of results: *count is set
   to that number and nothing is copied. Otherwise every result is copied
   and *count is left as it was. Always 0. */
PX_EXPORT int KernalGetRegionResult(OCR_RESULT* results, int* count);
PX_EXPORT int SavePntFile(int subType, const char* path, const unsigned char* pixels, short code, int height,
                          int width);

#ifdef __cplusplus
}  /* extern "C" */
#endif
