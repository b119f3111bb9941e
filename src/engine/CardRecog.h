/* The card-recognition interface: start the engine on a kernel directory
   and a template set, query the version and the (null) device. Every
   function works on the one process-wide engine and serves one caller at a
   time.

   Compiles as C and as C++: wchar_t texts are zero-terminated wide text,
   bool comes from stdbool.h under C. Buffer lengths count wide
   characters. */
#ifndef PX_CARDRECOG_H
#define PX_CARDRECOG_H

#include <wchar.h>

#ifndef PX_EXPORT
#define PX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* 1 after a start-up through InitIDCard or InitIDCardANSI that returned 0,
   0 after FreeIDCard. The library never reads it. */
PX_EXPORT extern bool bInitIDCard;

/* ---- Start-up, tear-down and version ---- */

/* 0 started; 3 classifier files not loaded or unknown set; 4 template
   files not loaded. The user is not used. An empty or null directory is
   the working directory. */
PX_EXPORT int InitIDCard(wchar_t* user, int templateSet, wchar_t* kernelDirectory);
/* The same with UTF-8 texts; null reads as empty. */
PX_EXPORT int InitIDCardANSI(char* user, int templateSet, char* kernelDirectory);
PX_EXPORT void FreeIDCard(void);
/* Replaces every loaded template by those of one file: 0, or 1. */
PX_EXPORT int ReLoadTemplate(wchar_t* templateFile);
/* Clears `length` characters of the buffer and copies the version text
   into them, terminated only when there is room. 1. */
PX_EXPORT int GetVersionInfo(wchar_t* buffer, int length);

/* ---- Device ---- */

/* 0 before start-up; otherwise the device name (empty) and 1. */
PX_EXPORT int GetCurrentDevice(wchar_t* buffer, int length);
PX_EXPORT int CheckDeviceOnline(void);
PX_EXPORT int GetButtonDownType(void);
PX_EXPORT int GetGrabSignalType(void);
PX_EXPORT int SetIOStatus(int io, bool open);
PX_EXPORT int IsCardOn(void);
PX_EXPORT int GetDeviceErrorCode(void);
PX_EXPORT int SetDeviceAttribute(int kind, int mode, int value);

/* ---- Image input ----
   Loaders of files and bytes answer 0 or a positive code (1 not started,
   3 not decodable, 5 smaller than 20 pixels, 6 neither BMP nor JPEG);
   frame loaders 0 or a negative code (-1 not started, -2 bad frame or
   empty crop rectangle, -3 the image-processing layer refused it).
   Light types: 1 visible, 2 infrared, 4 ultraviolet.
   Frames: an NV21 frame of width x height holds width x height +
   width x height / 2 bytes; an RGBA frame stride x height bytes (stride
   width x 4); packed rows height rows of width x bits / 8 bytes;
   LoadImageData takes height rows padded to a multiple of 4 bytes. */
PX_EXPORT int LoadImageToMemory(wchar_t* path, int lightType);
PX_EXPORT int LoadFileStream(unsigned char* bytes, int length, int lightType);
PX_EXPORT int LoadImageData(unsigned char* pixels, int width, int height, int bitCount, int lightType,
                            int xResolution, int yResolution, int imageSource);
PX_EXPORT int LoadImagePath(wchar_t* path, int lightType);
/* mode 0 NV21 (cut to the confirmed crop rectangle), 1 packed rows. */
PX_EXPORT int LoadBufferImage(unsigned char* frame, int width, int height, int bitCount, int mode);
PX_EXPORT int LoadBufferImageAndroidEx(unsigned char* frame, int width, int height, int stride);
PX_EXPORT int LoadBufferImageMRZIOS(unsigned char* rows, int width, int height, int bitCount);
/* mode 0 NV21 (the frame is kept), 1 packed rows. */
PX_EXPORT int LoadBufferImageEx(unsigned char* frame, int width, int height, int bitCount, int mode);
PX_EXPORT int LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount);
/* Drops the images (and the template unless kept) and every region type. 0. */
PX_EXPORT int ResetImageData(int keepTemplate);
/* 1: 6 - 2 per infrared - 4 per ultraviolet image; 2: the light types the
   current template still needs; 3: 1 - the visible images. */
PX_EXPORT int GetRequiredImageType(int query);

/* ---- Image output ----
   Infrared and ultraviolet images get "IR" or "UV" before the extension
   when several images are loaded. 0 saved; 1 nothing to save. */
PX_EXPORT int SaveImage(wchar_t* path);
PX_EXPORT int SaveRecogImage(wchar_t* path);
PX_EXPORT int SaveRecogGrayImage(wchar_t* path);
PX_EXPORT int SaveGrayImage(wchar_t* path);
/* 0 saved, 1 not written, 2 no head image. */
PX_EXPORT int SaveHeadImage(wchar_t* path);
PX_EXPORT int SaveRecImg4Cloud(int mainID, wchar_t* path);

/* ---- Source and completeness checks ----
   -1 no image, -2 disabled (enable below 1), -3 model not loadable. */
/* 1 photocopy (every grey picture is one). */
PX_EXPORT int IDCopyPredict(int enable);
/* Mask bits 1 photocopy, 2 colour copy, 4 screen recapture: the first
   found of them, 0 none. */
PX_EXPORT int GetImageSourceType(int enable, int mask);
/* The completeness model's label. */
PX_EXPORT int CompleteDetect(int enable);

/* ---- Text helpers ---- */
/* Writes the address with '|' after its province, city and county parts:
   0, or 1 when the result needs `length` characters or more (out is then
   untouched). */
PX_EXPORT int SplitChineseAddress(wchar_t* address, wchar_t* out, int length);

/* ---- Camera frames and loaded-image crops ----
   Frames are width x height bytes of 8-bit gray. Corners are left-top x, y,
   right-top x, y, left-bottom x, y, right-bottom x, y. */
PX_EXPORT void SetPixClearEx(int threshold);
/* 0 guided corner finding, other values real-time corner finding. */
PX_EXPORT void SetVideoStreamCropTypeEx(int cropType);
PX_EXPORT int SetROI(int left, int top, int right, int bottom);
PX_EXPORT int SetConfirmSideMethod(int method);
PX_EXPORT int IsDetectRegionValid(bool on);
PX_EXPORT int IsDetect180Rotate(bool on);
PX_EXPORT int SetDetectIDCardType(int cardType);
/* 1 once a card has been steady for five frames in a row, else 0. */
PX_EXPORT int GetAcquireSignalType(unsigned char* frame, int width, int height);
PX_EXPORT int GetAcquireSignalTypeEx(unsigned char* frame, int width, int height);
/* 0 at once unless mode is 3. */
PX_EXPORT int GetAcquireSignalTypeExt(unsigned char* frame, int width, int height, int mode);
PX_EXPORT int ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float* a1, float* a2,
                              float* a3, float* a4);
/* 0 or a side code; -1 not started or no image, -2 no template group, -3
   frame refused, -4 not confirmed. */
PX_EXPORT int ConfirmSideLineEx(int stripMode);
PX_EXPORT int CropBySideLine(void);
/* 1 sharp, 0 not. */
PX_EXPORT int CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount);
/* 0 sharp, -2 not sharp, -1 not started. */
PX_EXPORT int CheckPicIsClearEx(void);
/* 1, or -1 and eight zeros without real-time corners. */
PX_EXPORT int GetRealTimeFourConersEx(int* ltx, int* lty, int* rtx, int* rty, int* lbx, int* lby, int* rbx,
                                      int* rby);
PX_EXPORT int GetFourSideLines(int* v0, int* v1, int* v2, int* v3, int* v4, int* v5, int* v6, int* v7, int* v8,
                               int* v9, int* v10, int* v11, int* v12, int* v13, int* v14, int* v15);
PX_EXPORT int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool* perspective,
                                 bool* second, int* ltx, int* lty, int* rtx, int* rty, int* lbx, int* lby, int* rbx,
                                 int* rby, bool scaled, float scale, int* direction, float* angle, bool noAngle);
PX_EXPORT int AutoCropImage(int type);
PX_EXPORT int SpecialAutoCropImage(void);
PX_EXPORT int SpecialAutoCropImageEx(void);
PX_EXPORT int SpecialAutoCropImageExt(int kind);
/* 0 cropped; 1 fewer than two images; 2 no border in the infrared image. */
PX_EXPORT int CroppingImagePassportReader(void);
PX_EXPORT int AutoRotateImage(int mode);
PX_EXPORT int ProcessImage(int kind);
/* Copies 9 or 18 crop positions (room for 18) once. */
PX_EXPORT void GetCropPos18(int* positions);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* PX_CARDRECOG_H */
