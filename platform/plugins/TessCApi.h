#pragma once
// The part of Tesseract's C interface the stand-ins call, declared here so
// that only Tesseract's runtime library is needed (its headers come with a
// -dev package that cannot be installed for two architectures at once).
// Enumerations pass as int in the C calling convention.
#include <stddef.h>

extern "C" {

struct TessBaseAPI;
struct TessResultIterator;
struct TessPageIterator;
struct ETEXT_DESC;

enum TessPageIteratorLevel { RIL_BLOCK, RIL_PARA, RIL_TEXTLINE, RIL_WORD, RIL_SYMBOL };
typedef int TessPageSegMode;  // 6 one block, 7 one line

TessBaseAPI* TessBaseAPICreate(void);
void TessBaseAPIDelete(TessBaseAPI* handle);
int TessBaseAPIInit3(TessBaseAPI* handle, const char* datapath, const char* language);
void TessBaseAPISetPageSegMode(TessBaseAPI* handle, TessPageSegMode mode);
void TessBaseAPISetImage(TessBaseAPI* handle, const unsigned char* imagedata, int width, int height,
                         int bytes_per_pixel, int bytes_per_line);
void TessBaseAPISetSourceResolution(TessBaseAPI* handle, int ppi);
int TessBaseAPIRecognize(TessBaseAPI* handle, ETEXT_DESC* monitor);
TessResultIterator* TessBaseAPIGetIterator(TessBaseAPI* handle);
void TessBaseAPIClear(TessBaseAPI* handle);
void TessBaseAPIEnd(TessBaseAPI* handle);
void TessDeleteText(const char* text);

const TessPageIterator* TessResultIteratorGetPageIteratorConst(const TessResultIterator* handle);
int TessResultIteratorNext(TessResultIterator* handle, TessPageIteratorLevel level);
char* TessResultIteratorGetUTF8Text(const TessResultIterator* handle, TessPageIteratorLevel level);
float TessResultIteratorConfidence(const TessResultIterator* handle, TessPageIteratorLevel level);
void TessResultIteratorDelete(TessResultIterator* handle);

int TessPageIteratorIsAtBeginningOf(const TessPageIterator* handle, TessPageIteratorLevel level);
int TessPageIteratorIsAtFinalElement(const TessPageIterator* handle, TessPageIteratorLevel level,
                                     TessPageIteratorLevel element);
int TessPageIteratorBoundingBox(const TessPageIterator* handle, TessPageIteratorLevel level, int* left, int* top,
                                int* right, int* bottom);

}  // extern "C"

extern "C" {

// Layout analysis only (no recognition): an iterator over the page's
// blocks, lines and words.
TessPageIterator* TessBaseAPIAnalyseLayout(TessBaseAPI* handle);
int TessPageIteratorNext(TessPageIterator* handle, TessPageIteratorLevel level);
void TessPageIteratorDelete(TessPageIterator* handle);

}  // extern "C"

extern "C" {

// Plain text of the whole recognition and engine variables (the reading
// benchmark's character whitelist).
char* TessBaseAPIGetUTF8Text(TessBaseAPI* handle);
int TessBaseAPISetVariable(TessBaseAPI* handle, const char* name, const char* value);

}  // extern "C"
