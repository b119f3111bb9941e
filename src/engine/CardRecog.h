/* The card-recognition interface: start the engine on a kernel directory
   and a template set, load images and camera frames, name the document
   kinds, recognise and read the results, and run the frame, machine-
   readable-zone and security checks. Every function works on the one
   process-wide engine and serves one caller at a time.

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

/* ---- Requested kinds, recognition, results and configuration ----
   Kinds: 0; -1 unknown kind, 4 its template file is not readable. Masks:
   bit i (0..15) is main ID i + 1, bit i (16..31) main ID i + 984.
   Recognition answers the main ID (Recog and RecogEX its bit) or -3 the
   locator failed, -4 no image, -5 no or unknown kind or no template,
   -6 not credible, -7 automatic processing failed; RecogIDCardEX also
   -101 (main ID 0 or unknown) and 4 (its template is not readable).
   Text queries: 0 copied, 1 buffer too short (length set), 3 no such
   field; `length` counts wide characters without the terminating zero. */
PX_EXPORT int SetIDCardID(int mainID, int* subIDs, int count);
PX_EXPORT int AddIDCardID(int mainID, int* subIDs, int count);
PX_EXPORT int SetIDCardRecogID(int* mainIDs, int count);
PX_EXPORT void ResetIDCardID(void);
PX_EXPORT int SetRecogID(int mask, int* subIDs, int count);
PX_EXPORT int AddRecogID(int mask, int* subIDs, int count);

PX_EXPORT int RecogIDCard(void);
PX_EXPORT int RecogIDCardEX(int mainID, int subID);
PX_EXPORT int RecognizeSpecifiedIDCard(int mainID, int subID);
/* -4 before start-up. */
PX_EXPORT int AcquireAndRecogIDCard(int mainID, int subID, int mode);
PX_EXPORT int Recog(int mask);
PX_EXPORT int RecogEX(void);
/* The luminance plane of an NV21 frame (row stride = width), cut to the
   rectangle (clamped to the frame); rotation 1 turns it anticlockwise,
   2 by 180 degrees, 3 clockwise. 0 for a null frame, a zero size or an
   empty rectangle. */
PX_EXPORT int RecogNV21ImageEx(unsigned char* frame, int width, int height, int left, int right, int top,
                               int bottom, int rotation, int mainID, int subID);
PX_EXPORT int GetSubID(void);
/* -1. */
PX_EXPORT int GetClassifyResult(void);

PX_EXPORT int GetRecogResult(int field, wchar_t* buffer, int* length);
PX_EXPORT int GetFieldName(int field, wchar_t* buffer, int* length);
PX_EXPORT int GetResultType(int field);
PX_EXPORT int GetFieldConf(int field);
PX_EXPORT int GetIDCardName(wchar_t* buffer, int* length);
PX_EXPORT int GetRecogFieldPos(int field, int* left, int* top, int* right, int* bottom);
/* Corners in the source image: left-top, right-bottom, left-bottom,
   right-top. */
PX_EXPORT int GetSrcRecogFieldPos(int field, int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4);
/* 1, outputs untouched. */
PX_EXPORT int GetRecogResultPos(int field, int character, int* left, int* top, int* right, int* bottom);
/* 0, or 3 for a character index out of range. */
PX_EXPORT int GetSrcRecogResultPos(int field, int character, int* x1, int* y1, int* x2, int* y2, int* x3, int* y3,
                                   int* x4, int* y4);
/* In: capacities; out: the head image's values. 0 copied height x
   lineBytes bytes, 1 no head image, 2 a capacity too small or no buffer. */
PX_EXPORT int GetHeadImageData(unsigned char* buffer, int* width, int* height, int* bitCount, int* lineBytes);
/* 1 with the head rectangle in the source image, 0 without a head image. */
PX_EXPORT int GetHeadImagePos(int* left, int* top, int* right, int* bottom);
/* -1 when the template has no units. */
PX_EXPORT int GetFieldRecogUnitsNum(int field);
PX_EXPORT int GetFieldRecogUnitPos(int field, int unit, int* left, int* top, int* right, int* bottom);
/* -3 no such unit or character. */
PX_EXPORT int GetFieldRecogUnitCharsPos(int field, int unit, int character, int* left, int* top, int* right,
                                        int* bottom);
/* The buffer must hold the unit's whole text and its terminating zero. */
PX_EXPORT int GetFieldRecogUnitResult(int field, int unit, wchar_t* buffer);
/* Per-card texts of the multi-card recognition: -1 none at all; copies
   only when the capacity is larger than the text's length. */
PX_EXPORT int GetIDCardRecogResult(int mainID, int field, wchar_t* buffer, int* length);
PX_EXPORT int GetIDCardRecogFieldName(int mainID, int field, wchar_t* buffer, int* length);
PX_EXPORT int GetIDcardFieldRecogUnitsNum(int mainID, int field);
PX_EXPORT int GetIDcardFieldRecogUnitCharsPos(int mainID, int field, int unit, int character, int* left, int* top,
                                              int* right, int* bottom);
/* The buffer must hold the unit's whole text and its terminating zero. */
PX_EXPORT int GetIDcardFieldRecogUnitResult(int mainID, int field, int unit, wchar_t* buffer);
/* 0, 1 not an image field, 2 an empty rectangle, 3 no such kind or field. */
PX_EXPORT int RegionPos4Cloud(int mainID, int field, int* left, int* top, int* right, int* bottom);
/* Both name buffers must hold the whole name and its terminating zero. */
PX_EXPORT void GetCardInfo(int index, wchar_t* cardName, wchar_t* regionName, int* mainID, int* regionCode,
                           bool* autoClassify, int* sizeType);

PX_EXPORT int SetLanguage(int language);
PX_EXPORT int SetIDCardRejectType(int mainID, bool enabled);
PX_EXPORT void DisableRejectFunction(void);
PX_EXPORT void SetParameter(int mode, int mainID);
PX_EXPORT void SetProcessType(int type, int value);
/* -1 not started, -2 no template for the selected kind. */
PX_EXPORT int AutoProcessImage(void);
PX_EXPORT int SetRotateType(int rotation);
PX_EXPORT void SetReadAllDG(int flag);
PX_EXPORT void SetGpuID(int id);
/* -1 for a main ID below 1. */
PX_EXPORT int SetDLRecogAttribute(int mainID, int mode, int unused);
/* -101 for an unsupported type. */
PX_EXPORT int SetCurrentRegionType(int regionType);
PX_EXPORT void SetExpandCardTypeEx(int productType, int width, int height);
/* ---- MRZ text analysis and detection ----
   Queries: the length is the room besides the terminator and comes back
   as the text's length; 0 copied, 1 too short (nothing copied), 3 no such
   field (length kept). A null length answers 1. */
/* Lines joined without separators, 72, 88 or 90 characters: 0; else 1. */
PX_EXPORT int Analyse_MRZ(wchar_t* text, int mainID, int subID);
PX_EXPORT int GetAnalyseMRZFieldName(int field, wchar_t* buffer, int* length);
PX_EXPORT int GetAnalyseMRZResult(int field, wchar_t* buffer, int* length);
/* Reads a two-line zone from rows of width x bitCount / 8 bytes (rounded up
   to 4): 1 read (lines joined by CR LF), 0 none, -1 not started or text
   too short (length set). */
PX_EXPORT int DetectRecogMRZ(unsigned char** rows, int width, int height, int bitCount, wchar_t* text,
                             int* length);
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
/* ---- Multi-card recognition ----
   The main ID of the first kept card, else the last recognition's answer;
   -1 no image, -2 the crop failed, -3 no card recognised, -4 no requested
   kind, -5 the general classifier failed (IDSFZ, IDW). */
PX_EXPORT int RecogIDCardID(void);
PX_EXPORT int RecogIDCardIDSFZ(void);
PX_EXPORT int RecogIDCardIDW(void);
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
