// The exported security-feature, text and text-block functions, and the
// business-card functions, which answer a fixed value.
#include <string>

#include "engine/CardRecog.h"
#include "engine/Process.h"
#include "locate/LineToRect.h"
#include "util/Commanfunc.h"

using libPelvarodinex::MainProcess;

extern "C" {

// Goes to CheckUVDocEx, which works on the engine's input images, and not to the
// CProcess::CheckUVDoc that takes pixel rows.
int CheckUVDoc(int threshold) { return MainProcess.CheckUVDocEx(threshold); }
int FibreDetect(int mode) { return MainProcess.FibreDetect(mode); }
int GetFibrePos(int index, int* left, int* top, int* right, int* bottom) {
    // The pointers are dereferenced to bind the engine's reference parameters, so all four must be
    // valid even when the index has no fibre.
    return MainProcess.GetFibrePos(index, *left, *top, *right, *bottom);
}
int GetThaiFeaturePos(int* x, int* y) { return MainProcess.GetThaiFeaturePos(x, y); }
int DetectLightspot(void) { return MainProcess.DetectLightspot(); }
int SaveThaiIDBarCodeImage(wchar_t* path) { return MainProcess.SaveThaiIDBarCodeImage(path); }

int UTF8CharToWChar(wchar_t* out, char* text, int length) {
    return CCommanfuncIDCard::UTF8CharToWChar(out, text, length);
}
int WCharToUTF8Char(char* out, wchar_t* text, int size) { return CCommanfuncIDCard::WCharToUTF8Char(out, text, size); }

int GetRectPos(wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int mode, wchar_t* outputPath) {
    // The block finder and the image are local to the call, so this function neither reads nor
    // changes MainProcess. A null imagePath passes an empty image on, and the finder's answer is
    // returned as it is.
    libPelvarodinex::CLineToRect blocks;
    CRawImage image;
    if (imagePath) image.Load(imagePath);
    return blocks.GetRectPos(image, *left, *top, *right, *bottom, mode, outputPath);
}
int GetRectPosVehicleNum(wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int mode,
                         wchar_t* outputPath) {
    // Takes the same route as GetRectPos, with its own finder and image for each call, and differs
    // in the search it runs. The four position pointers must be valid here too.
    libPelvarodinex::CLineToRect blocks;
    CRawImage image;
    if (imagePath) image.Load(imagePath);
    return blocks.GetRectPosVehicleNum(image, *left, *top, *right, *bottom, mode, outputPath);
}

int RecogBusinessCard(void) { return -1; }
int GetBusinessCardResult(void) { return -1; }
int GetBusinessCardFieldName(void) { return -1; }
int GetBusinessCardPosition(void) { return -1; }
int GetBusinessCardResultCount(void) { return -1; }
int RecogBusinessImage(void) { return -1; }
int GetBCardCharCount(void) { return -1; }
int GetBCardCharPosition(void) { return -1; }
int SetBCardSaveImagePath(void) { return -1; }
// Answers 0, unlike the -1 of the functions above.
int InheritCurrentAnchors(void) { return 0; }

}  // extern "C"
