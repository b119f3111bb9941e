/* Records and entry-point types shared by the kernel's line-recogniser
   loaders and the plug-in libraries they open (libvorrecog.so,
   libvordeep.so, libvorarabic.so). Plain C so that a plug-in written in C
   agrees on every layout. */
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "util/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- libvorrecog.so: text lines ------------------------------------------
   The loader allocates one record per sub type, clears it and hands its
   address to InitRecog; TextLineRecog leaves its answer in it. The arrays
   belong to the plug-in and stay valid until the next TextLineRecog or
   ReleaseRecog on the same record. Boxes are relative to the line image's
   top-left corner. */
typedef struct RecogINFO {
    uint16_t* pCodes;
    uint16_t* pLefts;
    uint16_t* pTops;
    uint16_t* pRights;
    uint16_t* pBottoms;
    uint16_t nCount;
} RecogINFO;

/* Non-zero when the engine was created. */
typedef int (*PFN_InitRecog)(RecogINFO** ppInfo, int subType, const char* kernelDir);
/* pixels: width x height bytes, rows without padding, 0 black, 255 white. */
typedef int (*PFN_TextLineRecog)(unsigned char* pixels, int width, int height, RecogINFO** ppInfo,
                                 int subType);
typedef void (*PFN_ReleaseRecog)(RecogINFO* pInfo, int subType);

/* ---- libvordeep.so: deep-learning text lines -----------------------------
   modelDir is the kernel directory followed by "DLKernel/". */
enum { DEEP_LINE_CAPACITY = 256 };
/* 0 on success, else an error code handed back to the caller. */
typedef int (*PFN_deep_init_model)(int nID, int nIndex, const char* modelDir);
typedef void (*PFN_deep_set)(int nID, int nIndex, int nTYType, int nParam1, int nParam2);
/* pixels: 24-bit blue, green, red rows of bytesPerLine bytes. Writes a
   zero-terminated wide text of at most *capacity elements. */
typedef int (*PFN_deep_recognize_line_ex)(int nID, int nIndex, unsigned char* pixels, int width, int height,
                                          int bytesPerLine, wchar_t* text, int* capacity);
/* One score (0 to 1) per character of the last line, at most 256. */
typedef int (*PFN_deep_getscore)(float* scores);
typedef void (*PFN_deep_uninit_model)(int nID, int nIndex);

/* ---- libvorarabic.so: Arabic-script regions ------------------------------
   Results come back through the callbacks before RecogOneRegion returns.
   The plug-in reports the characters of each text line in reading order,
   lines from top to bottom: one character callback per UTF-16 code unit
   (boxes in pixels of the whole image, right and bottom exclusive), a space
   callback between two words, and a line-end callback after the last
   character of every line. */
typedef struct RESULT_CHAR {
    uint16_t wCode;
    uint16_t wScore;
} RESULT_CHAR;

/* Candidate list of one character: only its first five codes are read. */
typedef struct SIMILARWORD {
    uint16_t wCode[5];
} SIMILARWORD;

/* The plug-in's reject information; the library never reads it. */
typedef struct REJECTINFO REJECTINFO;

typedef int (*PFN_WaitBar)(unsigned int progress, long total, void* user);
typedef int (*PFN_OutputLine)(int left, int top, int right, int bottom, void* user);
typedef int (*PFN_OutputSpace)(int width, void* user);
typedef int (*PFN_OutputChar)(unsigned short code, struct tagRECT box, SIMILARWORD* candidates,
                              unsigned char* reserved1, unsigned char confidence, unsigned char reserved2,
                              void* user, unsigned long reserved3);
typedef int (*PFN_OutputRejectInfo)(REJECTINFO* info, int count, void* user);

typedef struct ARA_START_INFO {
    int32_t nReserved0; /* 0 */
    int32_t nSubType;
    int32_t nReserved1; /* 0 */
} ARA_START_INFO;

/* A 1-bit image region: the whole image (row table, row 0 at the top, set
   bits black, most significant bit first) and the rectangle to read. */
typedef struct ARA_REGION {
    int32_t nWidth;
    int32_t nHeight;
    unsigned char** ppLines;
    int32_t nLeft;
    int32_t nTop;
    int32_t nRight;
    int32_t nBottom;
    int32_t nReserved0; /* 0 */
    int32_t nBitCount;  /* 1 */
    int32_t nReserved1; /* 0 */
    int32_t nReserved2; /* 0 */
    PFN_WaitBar pfnWaitBar;
    PFN_OutputLine pfnOutputLine;
    PFN_OutputSpace pfnOutputSpace;
    PFN_OutputChar pfnOutputChar;
    PFN_OutputRejectInfo pfnOutputRejectInfo;
} ARA_REGION;

/* 0 on success. */
typedef int (*PFN_RecogStart)(ARA_START_INFO* info);
typedef int (*PFN_RecogOneRegion)(ARA_REGION* region);
typedef int (*PFN_RecogOneRegionEx)(ARA_REGION* region);
typedef int (*PFN_RecogEnd)(void);

#ifdef __cplusplus
}  /* extern "C" */
#endif

/* The sizes the plug-ins of the 32-bit platform were built against. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
static_assert(sizeof(RecogINFO) == 24, "RecogINFO layout");
static_assert(sizeof(ARA_REGION) == 64, "ARA_REGION layout");
static_assert(sizeof(ARA_START_INFO) == 12, "ARA_START_INFO layout");
#else
_Static_assert(sizeof(RecogINFO) == 24, "RecogINFO layout");
_Static_assert(sizeof(ARA_REGION) == 64, "ARA_REGION layout");
_Static_assert(sizeof(ARA_START_INFO) == 12, "ARA_START_INFO layout");
#endif
#endif
