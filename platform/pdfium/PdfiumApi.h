/*
 * Declares opaque handles, error codes and one function pointer type per call, which suits a
 * caller that looks the functions up in a shared library at run time. A caller initialises the
 * library, loads a document, then a page, creates and fills a bitmap, renders into it and reads
 * the pixels through its buffer and stride. Pages are closed before their document.
 */
#pragma once
// The part of PDFium's public C interface that the PDF page input calls,
// with PDFium's own plain C signatures: a real libpdfium.so and our
// stand-in both answer it.
#ifdef __cplusplus
extern "C" {
#endif

// Each handle has its own struct tag, so passing a page where a document is expected does not
// compile.
typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
typedef struct fpdf_bitmap_t__* FPDF_BITMAP;
typedef const char* FPDF_STRING;
typedef const char* FPDF_BYTESTRING;
typedef int FPDF_BOOL;
typedef unsigned long FPDF_DWORD;

// FPDF_GetLastError codes.
#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_SECURITY 5
#define FPDF_ERR_PAGE 6

typedef void (*PFN_FPDF_InitLibrary)(void);
typedef void (*PFN_FPDF_DestroyLibrary)(void);
typedef unsigned long (*PFN_FPDF_GetDocPermissions)(FPDF_DOCUMENT document);
typedef int (*PFN_FPDF_GetPageCount)(FPDF_DOCUMENT document);
typedef FPDF_PAGE (*PFN_FPDF_LoadPage)(FPDF_DOCUMENT document, int page_index);
typedef void (*PFN_FPDF_ClosePage)(FPDF_PAGE page);
typedef void (*PFN_FPDF_CloseDocument)(FPDF_DOCUMENT document);
typedef FPDF_DOCUMENT (*PFN_FPDF_LoadDocument)(FPDF_STRING file_path, FPDF_BYTESTRING password);
// Meaningful only right after a call that failed.
typedef unsigned long (*PFN_FPDF_GetLastError)(void);
typedef double (*PFN_FPDF_GetPageWidth)(FPDF_PAGE page);
typedef double (*PFN_FPDF_GetPageHeight)(FPDF_PAGE page);
typedef FPDF_BITMAP (*PFN_FPDFBitmap_Create)(int width, int height, int alpha);
typedef FPDF_BOOL (*PFN_FPDFBitmap_FillRect)(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                                             FPDF_DWORD color);
typedef void (*PFN_FPDF_RenderPageBitmap)(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                                          int size_y, int rotate, int flags);
typedef int (*PFN_FPDFBitmap_GetStride)(FPDF_BITMAP bitmap);
typedef void* (*PFN_FPDFBitmap_GetBuffer)(FPDF_BITMAP bitmap);
typedef void (*PFN_FPDFBitmap_Destroy)(FPDF_BITMAP bitmap);

#ifdef __cplusplus
}
#endif
