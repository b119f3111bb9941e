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

/* ---- Ultraviolet, fibres, glare, Thai card, text and text blocks ---- */
/* 1 genuine ultraviolet document (dark or coloured under ultraviolet light
   where the infrared image is blank, scoring above the threshold 1..99);
   0 otherwise or without an infrared and an ultraviolet image. */
PX_EXPORT int CheckUVDoc(int threshold);
/* mode 1 or 2 chooses the parameter set once for the engine's life. The
   number of fibres, 0 too few, -1 no ultraviolet or infrared image, -2 no
   parameter set chosen and the mode is neither 1 nor 2. */
PX_EXPORT int FibreDetect(int mode);
/* Box of fibre `index` (from 0) of the last detection in ultraviolet image
   pixels: 0, or 1 for an index outside the list (nothing written). */
PX_EXPORT int GetFibrePos(int index, int* left, int* top, int* right, int* bottom);
/* Six x and six y: centres of emblem, barcode, chip and title, top-left
   corners of name and digit field; -1 where not found. 0, or 1 without an
   image. */
PX_EXPORT int GetThaiFeaturePos(int* x, int* y);
/* 0 glare in the region of interest, -2 none, -3 no frame or image, -1 not
   started. */
PX_EXPORT int DetectLightspot(void);
/* The barcode strip of the first image turned upright as JPEG: 0, or 1
   when there is none. */
PX_EXPORT int SaveThaiIDBarCodeImage(wchar_t* path);
/* UTF-8 into at most `length` wide characters: 0, or the characters needed
   (out untouched) when they do not fit. */
PX_EXPORT int UTF8CharToWChar(wchar_t* out, char* text, int length);
/* Zero-terminated UTF-8 into `size` bytes; the bytes written. */
PX_EXPORT int WCharToUTF8Char(char* out, wchar_t* text, int size);
/* Grows the seed rectangle to its text block in the image file and saves
   the block as JPEG: 0, or 1 (also when the file does not load). */
PX_EXPORT int GetRectPos(wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int mode,
                         wchar_t* outputPath);
/* The same for vehicle plates; the rectangle comes back in the
   coordinates of the window cut around the seed. */
PX_EXPORT int GetRectPosVehicleNum(wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int mode,
                                   wchar_t* outputPath);

/* ---- Business cards: not supported, always -1 ---- */
PX_EXPORT int RecogBusinessCard(void);
PX_EXPORT int GetBusinessCardResult(void);
PX_EXPORT int GetBusinessCardFieldName(void);
PX_EXPORT int GetBusinessCardPosition(void);
PX_EXPORT int GetBusinessCardResultCount(void);
PX_EXPORT int RecogBusinessImage(void);
PX_EXPORT int GetBCardCharCount(void);
PX_EXPORT int GetBCardCharPosition(void);
PX_EXPORT int SetBCardSaveImagePath(void);
/* 0. */
PX_EXPORT int InheritCurrentAnchors(void);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* PX_CARDRECOG_H */
