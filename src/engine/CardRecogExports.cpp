// The exported card-recognition functions: each forwards to MainProcess.
#include "engine/CardRecog.h"

#include <string>

#include "engine/Process.h"
#include "util/Commanfunc.h"

using libPelvarodinex::MainProcess;

extern "C" {

// InitIDCard raises this when the engine answers 0, and FreeIDCard lowers it. An InitIDCard that
// fails leaves it as it was.
bool bInitIDCard = false;

// The engine's answer goes back unchanged: 0 is success, and any other value leaves the flag
// alone.
int InitIDCard(wchar_t* user, int templateSet, wchar_t* kernelDirectory) {
    const int result = MainProcess.InitIDCard(user, templateSet, kernelDirectory);
    if (result == 0) bInitIDCard = true;
    return result;
}

// Goes through InitIDCard rather than straight to the engine, so the flag is kept by both entry
// points.
int InitIDCardANSI(char* user, int templateSet, char* kernelDirectory) {
    // A null text is read as empty, never converted.
    std::wstring wideUser = CCommanfuncIDCard::s2ws(user ? user : "");
    std::wstring wideDirectory = CCommanfuncIDCard::s2ws(kernelDirectory ? kernelDirectory : "");
    // The engine gets writable pointers into the two local strings. They end with this call; an
    // empty string still gives a pointer to its terminating zero.
    return InitIDCard(&wideUser[0], templateSet, &wideDirectory[0]);
}

void FreeIDCard(void) {
    // The flag drops before the engine is released, so it never reads true once the release has
    // begun.
    bInitIDCard = false;
    MainProcess.FreeIDCard();
}

int ReLoadTemplate(wchar_t* templateFile) { return MainProcess.ReLoadTemplate(templateFile); }
int GetVersionInfo(wchar_t* buffer, int length) { return MainProcess.GetVersionInfo(buffer, length); }

int GetCurrentDevice(wchar_t* buffer, int length) { return MainProcess.GetCurrentDevice(buffer, length); }
int CheckDeviceOnline(void) { return MainProcess.CheckDeviceOnline(); }
int GetButtonDownType(void) { return MainProcess.GetButtonDownType(); }
int GetGrabSignalType(void) { return MainProcess.GetGrabSignalType(); }
int SetIOStatus(int io, bool open) { return MainProcess.SetIOStatus(io, open); }
int IsCardOn(void) { return MainProcess.IsCardOn(); }
int GetDeviceErrorCode(void) { return MainProcess.GetDeviceErrorCode(); }
int SetDeviceAttribute(int kind, int mode, int value) { return MainProcess.SetDeviceAttribute(kind, mode, value); }

int LoadImageToMemory(wchar_t* path, int lightType) { return MainProcess.LoadImageToMemory(path, lightType); }
// Takes a whole encoded file in memory, not pixels. The engine tells the format from the first two
// bytes and answers 6 when it knows neither signature.
int LoadFileStream(unsigned char* bytes, int length, int lightType) {
    return MainProcess.LoadByteStream(bytes, length, lightType);
}
// Adds to the images already loaded instead of replacing them, so one document can be loaded under
// several light types in turn.
int LoadImageData(unsigned char* pixels, int width, int height, int bitCount, int lightType, int xResolution,
                  int yResolution, int imageSource) {
    return MainProcess.LoadImageData(pixels, width, height, bitCount, lightType, xResolution, yResolution,
                                     imageSource);
}
// Adds an image as LoadImageData does, whereas LoadImageToMemory empties the list first.
int LoadImagePath(wchar_t* path, int lightType) { return MainProcess.LoadImagePath(path, lightType); }
int LoadBufferImage(unsigned char* frame, int width, int height, int bitCount, int mode) {
    return MainProcess.LoadBufferImage(frame, width, height, bitCount, mode);
}
// The stride must be exactly width * 4, for example 2560 for a width of 640; otherwise the answer
// is -2.
int LoadBufferImageAndroidEx(unsigned char* frame, int width, int height, int stride) {
    return MainProcess.LoadBufferImageAndroidEx(frame, width, height, stride);
}
int LoadBufferImageMRZIOS(unsigned char* rows, int width, int height, int bitCount) {
    return MainProcess.LoadBufferImageMRZIOS(rows, width, height, bitCount);
}
int LoadBufferImageEx(unsigned char* frame, int width, int height, int bitCount, int mode) {
    return MainProcess.LoadBufferImageEx(frame, width, height, bitCount, mode);
}
int LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount) {
    return MainProcess.LoadImageDataBackGround(rows, width, height, bitCount);
}
// Calls the engine's passport-device variant, which also empties the list of wanted region types.
// GetRequiredImageType(2) then answers 0 until that list is filled again.
int ResetImageData(int keepTemplate) { return MainProcess.ResetImageData2PassportDevice(keepTemplate); }
int GetRequiredImageType(int query) { return MainProcess.GetRequiredImageType(query); }

int SaveImage(wchar_t* path) { return MainProcess.SaveImage(path); }
int SaveRecogImage(wchar_t* path) { return MainProcess.SaveRecogImage(path); }
int SaveRecogGrayImage(wchar_t* path) { return MainProcess.SaveRecogGrayImage(path); }
int SaveGrayImage(wchar_t* path) { return MainProcess.SaveGrayImage(path); }
int SaveHeadImage(wchar_t* path) { return MainProcess.SaveHeadImage(path); }
int SaveRecImg4Cloud(int mainID, wchar_t* path) { return MainProcess.SaveRecImg4Cloud(mainID, path); }

int IDCopyPredict(int enable) { return MainProcess.IDCopyPredict(enable); }
int GetImageSourceType(int enable, int mask) { return MainProcess.GetImageSourceType(enable, mask); }
int CompleteDetect(int enable) { return MainProcess.CompleteDetect(enable); }

int SplitChineseAddress(wchar_t* address, wchar_t* out, int length) {
    return MainProcess.SplitAdress(address, out, length);
}

}  // extern "C"
