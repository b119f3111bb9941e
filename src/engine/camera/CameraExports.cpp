// The exported camera-frame and loaded-image functions: each forwards to
// MainProcess.
#include "engine/CardRecog.h"
#include "engine/Process.h"

using libPelvarodinex::MainProcess;

extern "C" {

// Gives C callers a flat interface to the single MainProcess object, so settings and results are
// shared by all callers. Pointers that become references are dereferenced here without a test and
// must be valid, even for values that are only returned. Order matters: SetROI comes before
// side-line confirmation, which reads the region, and confirmation comes before cropping or
// sharpness checks, which read the rectangle it found.
void SetPixClearEx(int threshold) { MainProcess.SetPixClear(threshold); }
void SetVideoStreamCropTypeEx(int cropType) { MainProcess.SetVideoStreamCropType(cropType); }

int SetROI(int left, int top, int right, int bottom) { return MainProcess.SetROI(left, top, right, bottom); }
int SetConfirmSideMethod(int method) { return MainProcess.SetConfirmSideMethod(method); }
int IsDetectRegionValid(bool on) { return MainProcess.IsDetectRegionValid(on); }
int IsDetect180Rotate(bool on) { return MainProcess.IsDetect180Rotate(on); }
int SetDetectIDCardType(int cardType) { return MainProcess.SetDetectIDCardType(cardType); }
int GetAcquireSignalType(unsigned char* frame, int width, int height) {
    return MainProcess.GetAcquireSignalType(frame, width, height);
}
int GetAcquireSignalTypeEx(unsigned char* frame, int width, int height) {
    return MainProcess.GetAcquireSignalTypeEx(frame, width, height);
}
// Picks the overload with a mode, which answers 0 for every mode but 3.
int GetAcquireSignalTypeExt(unsigned char* frame, int width, int height, int mode) {
    return MainProcess.GetAcquireSignalTypeEx(frame, width, height, mode);
}
// The value left in a4 is also kept as the tilt angle, whatever the result.
int ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float* a1, float* a2, float* a3,
                    float* a4) {
    return MainProcess.ConfirmSideLine(frame, width, height, bitCount, *a1, *a2, *a3, *a4);
}
int ConfirmSideLineEx(int stripMode) { return MainProcess.ConfirmSideLineEx(stripMode); }
int CropBySideLine(void) { return MainProcess.CropBySideLine(); }
int CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount) {
    return MainProcess.CheckPicIsClear(frame, width, height, bitCount);
}
// Here 0 means clear, while CheckPicIsClear reports clear as 1.
int CheckPicIsClearEx(void) { return MainProcess.CheckPicIsClearEx(); }
// All eight values are set to 0 first, so they are overwritten even when the answer is -1.
int GetRealTimeFourConersEx(int* ltx, int* lty, int* rtx, int* rty, int* lbx, int* lby, int* rbx, int* rby) {
    return MainProcess.GetRealTimeFourConersEx(*ltx, *lty, *rtx, *rty, *lbx, *lby, *rbx, *rby);
}
int GetFourSideLines(int* v0, int* v1, int* v2, int* v3, int* v4, int* v5, int* v6, int* v7, int* v8, int* v9,
                     int* v10, int* v11, int* v12, int* v13, int* v14, int* v15) {
    return MainProcess.GetFourSideLines(*v0, *v1, *v2, *v3, *v4, *v5, *v6, *v7, *v8, *v9, *v10, *v11, *v12, *v13,
                                        *v14, *v15);
}
int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool* perspective, bool* second,
                       int* ltx, int* lty, int* rtx, int* rty, int* lbx, int* lby, int* rbx, int* rby, bool scaled,
                       float scale, int* direction, float* angle, bool noAngle) {
    return MainProcess.DetectCardBorderEx(rows, width, height, bitCount, *perspective, *second, *ltx, *lty, *rtx,
                                          *rty, *lbx, *lby, *rbx, *rby, scaled, scale, *direction, *angle, noAngle);
}
int AutoCropImage(int type) { return MainProcess.AutoCropImage(type); }
int SpecialAutoCropImage(void) { return MainProcess.SpecialAutoCropImage(); }
int SpecialAutoCropImageEx(void) { return MainProcess.SpecialAutoCropImageEx(); }
int SpecialAutoCropImageExt(int kind) { return MainProcess.SpecialAutoCropImageEx(kind); }
int CroppingImagePassportReader(void) { return MainProcess.CroppingImagePassportReader(); }
int AutoRotateImage(int mode) { return MainProcess.AutoRotateImage(mode); }
int ProcessImage(int kind) { return MainProcess.ProcessImage(kind); }
// The buffer needs room for 18 ints, although 9 may be written. Null is accepted and writes
// nothing. A successful copy empties the stored positions, so a second call leaves the buffer as
// it was.
void GetCropPos18(int* positions) { MainProcess.GetCropPos(positions); }

}  // extern "C"
