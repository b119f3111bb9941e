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

/* ---- Machine-readable zones ----
   Zone recognitions: -1 no image (RecogIDNumber: -2 not loaded, -1 no
   input image), -10 no zone found, else the recognition's answer; every
   loaded image is cut to the zone. */
PX_EXPORT int RecogMRZ(int left, int top, int right, int bottom, bool findAutomatically);
PX_EXPORT int RecogMRZEx(void);
PX_EXPORT int RecogThreeLinesMRZ(void);
PX_EXPORT int RecogTwoLines36MRZ(void);
PX_EXPORT int RecogIDNumber(void);
/* A passport second line of 44 characters: 0 pass; 1 number, 2 birth,
   3 expiry, 4 optional data, 5 composite; -1 another length. */
PX_EXPORT int CheckMRZ(wchar_t* text);
/* `pairs` holds ten ints: up to five (start, length) pairs. 0 pass, 1 a
   check failed (its bit set in `bits`), -1 unknown kind or length, -2 as
   -1 with a character other than letters, digits and '<'. */
PX_EXPORT int MrzVerify(int mainID, int subID, wchar_t* text, int length, int* bits, int* pairs, int spare);
/* frame: width x height gray bytes. 1 and the zone's box, or 0. */
PX_EXPORT int GetAcquireMRZSignal(unsigned char* frame, int width, int height, int* left, int* top, int* right,
                                  int* bottom);
/* Ex: width x height gray bytes; IOS: height rows of width 24-bit pixels.
   The region is clamped to the frame. 1 two lines of 44, 2 two of 36,
   3 three of 30, on the fourth steady sighting; else 0. */
PX_EXPORT int GetAcquireMRZSignalEx(unsigned char* frame, int width, int height, int left, int right, int top,
                                    int bottom, int rotation);
PX_EXPORT int GetAcquireMRZSignalIOS(unsigned char** rows, int width, int height, int left, int right, int top,
                                     int bottom, int rotation);
/* mode 1 MRZ classification, 2 general, 3 by model; -6 another mode or a
   failed classification. */
PX_EXPORT int ClassifyIDCard(int mode, int* mainID, int* subID, int* rotation);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* PX_CARDRECOG_H */
