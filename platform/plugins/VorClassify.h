#pragma once
// Stand-in for the document-classifier plug-in libvorclassify.so.
//
// Files it reads (all text, one directive per line, '#' starts a comment):
//
// The model configuration named by a classifier file's configPath
// (GetMLClassfierInfo gets kernel directory + configPath):
//   class <SVMID> <main ID> <sub ID> [<reference image>]
// lists the classes model SVMID outputs, in order. A reference image is a
// binary 8-bit PGM (P5) file named relative to the kernel directory.
//
// vorclassify_script.txt in the kernel directory, read afresh on every call:
//   init <answer>     InitMLClassifier's answer (default 0)
//   info <answer>     GetMLClassfierInfo's answer to a null buffer (default 2)
//   predict <answer>  PredictImageMemory's answer (default 1)
//   main <ID>         the scripted verdict's main ID (default 0)
//   sub <raw ID>      its sub ID as GetOutputID gives it (default 0)
//   verdict <main ID> <raw sub ID> [<predict answer>]
//                     one line per PredictImageMemory call, answered in
//                     order (the n-th line for the n-th call logged), the
//                     last line repeated; the answer defaults to 1
//
// Verdict: with verdict lines, the line of the call. Otherwise, when the
// model has reference images, the class whose image's 16 x 16 thumbnail is
// nearest to the input's (sum of absolute differences); the input is also
// compared turned by 180 degrees, and a turned match sets bits 16-17 of the
// sub ID to 01. Without reference images the scripted verdict.
//
// Every call appends one line to vorclassify_calls.log in the kernel
// directory (once InitMLClassifier has named it):
//   InitMLClassifier <kind> | GetMLClassfierInfo <SVMID> null|buffer
//   PredictImageMemory <width> <height> <bits> <SVMID> | GetOutputID
//   FreeMLClassifier | PredictImageFile <SVMID>
//
// Built with PX_VORCLASSIFY_OMIT_<entry point> it lacks that entry point.
#include <wchar.h>

extern "C" {
int InitMLClassifier(const wchar_t* directory, int kind);
int GetMLClassfierInfo(const wchar_t* configPath, int svmID, int* buffer, int* count);
int PredictImageMemory(unsigned char* pixels, int width, int height, int bitCount, int svmID);
int GetOutputID(int* mainID, int* subID);
void FreeMLClassifier(void);
int PredictImageFile(const wchar_t* path, int svmID);
}
