/* The image-processing interface: document detection, side-line and corner
   confirmation, perspective crops and quality checks on camera frames and
   still images. Every function works on one process-wide facade and serves
   one caller at a time; results stay in the facade until their getter reads
   them.

   Compiles as C and as C++. Under C++ every entry keeps its C++ argument
   types (references, bool, CRawImage, std::vector) and, but for the two
   entries marked below, C linkage. Under C a reference T& becomes T*, bool
   comes from stdbool.h, and the entries that take CRawImage or std::vector
   are left out.

   Note for callers that declare these themselves: IPIsDetectRegionValid and
   IPIsDetect180Rotate take a bool, IPIsRotateConfirmRegion writes one bool
   through its pointer and IPGetCropPos fills a std::vector<int>. Passing an
   int where a bool is written leaves three of its bytes stale.

   Self-contained: installed on its own as include/pelvarodinex/IP.h. */
#ifndef PX_IP_H
#define PX_IP_H

#include <wchar.h>

#ifndef PX_EXPORT
#define PX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#include <vector>
class CRawImage;
#define PX_IP_OUT(T) T&
extern "C" {
#else
#include <stdbool.h>
#define PX_IP_OUT(T) T*
#endif

/* ---- Configuration and frame input ---- */

/* Directory of the recogniser data (wide text); selects the card platform. 0. */
PX_EXPORT int IPSetKernalDirectory(wchar_t* kernelDirectory);
/* 0 card, 1 business card; other values change nothing. 0. */
PX_EXPORT int IPSetCardOrBCPlatform(int platform);
/* Reloads the recogniser on next use and frees the eight-corner and
   segmentation models. */
PX_EXPORT void IPResetInit(void);
/* The current frame: height rows of padded line bytes, top row first;
   1, 8 or 24 bits. 1 loaded, 0 refused (no current frame then). */
PX_EXPORT int IPLoadImageData(unsigned char* buffer, int width, int height, int bitCount);

/* ---- Video-stream side lines ---- */

PX_EXPORT int IPSetROI(int left, int top, int right, int bottom);
PX_EXPORT int IPSetMinRegionInfo(int width, int height, double ratio);
PX_EXPORT int IPSetDetectSideLineMethod(int method);
PX_EXPORT int IPIsDetectRegionValid(bool on);
PX_EXPORT int IPIsDetect180Rotate(bool on);
PX_EXPORT int IPIsRotateConfirmRegion(bool* rotated);
/* 1 front, 2 back, anything else no expected side. 0. */
PX_EXPORT int IPSetIDCardType(int side);
PX_EXPORT int IPConfirmSideLine(unsigned char* buffer, int width, int height, int bitCount, PX_IP_OUT(float) a,
                                PX_IP_OUT(float) b, PX_IP_OUT(float) c, PX_IP_OUT(float) d);
PX_EXPORT int IPConfirmSideLineEx(int strip, PX_IP_OUT(float) angle);
PX_EXPORT int IPConfirmSideByID(unsigned char* buffer, int width, int height, int bitCount, PX_IP_OUT(float) angle);
PX_EXPORT int IPGetConfirmRegion(PX_IP_OUT(int) left, PX_IP_OUT(int) top, PX_IP_OUT(int) right,
                                 PX_IP_OUT(int) bottom);
PX_EXPORT int IPGetSideLine(PX_IP_OUT(int) v0, PX_IP_OUT(int) v1, PX_IP_OUT(int) v2, PX_IP_OUT(int) v3,
                            PX_IP_OUT(int) v4, PX_IP_OUT(int) v5, PX_IP_OUT(int) v6, PX_IP_OUT(int) v7,
                            PX_IP_OUT(int) v8, PX_IP_OUT(int) v9, PX_IP_OUT(int) v10, PX_IP_OUT(int) v11,
                            PX_IP_OUT(int) v12, PX_IP_OUT(int) v13, PX_IP_OUT(int) v14, PX_IP_OUT(int) v15);

/* ---- Camera-frame corners; corners are left-top x, y, right-top x, y,
   left-bottom x, y, right-bottom x, y ---- */

/* 0 for modes 0, 1, 2, 3 and 6, -1 for others (stored all the same). */
PX_EXPORT int IPSetVideoStreamDetectSideLineMethod(int mode);
PX_EXPORT void IPSetPixClear(int threshold);
PX_EXPORT void IPSetCardScale(int width, int height);
PX_EXPORT void IPSetBCRatio(float ratio);
PX_EXPORT int IPGetFourCorners(PX_IP_OUT(int) ltx, PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty,
                               PX_IP_OUT(int) lbx, PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby);
PX_EXPORT int IPGetFourCornersRT(PX_IP_OUT(int) ltx, PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty,
                                 PX_IP_OUT(int) lbx, PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby);
/* 1 with the corners of the last real-time call, else 0 and eight zeros. */
PX_EXPORT int IPGetDrawCorners(PX_IP_OUT(int) ltx, PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty,
                               PX_IP_OUT(int) lbx, PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby);
PX_EXPORT int IPGetBCDirect(void);
#ifdef __cplusplus
/* 1 with the perspective-corrected card, -144 when there is none (width and
   height 0, bit count untouched). */
PX_EXPORT int IPGetPerspectiveImgData(CRawImage& image, int& width, int& height, int& bitCount);
#endif

/* ---- Still images and single documents ---- */

#ifdef __cplusplus
PX_EXPORT int IPPTFindFourCorners(std::vector<CRawImage>& crops, CRawImage* image, int type, int targetWidth,
                                  int targetHeight);
#endif
/* Always 0; the outputs are left as they are. */
PX_EXPORT int IPGetPTFourCorners(PX_IP_OUT(int) ltx, PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty,
                                 PX_IP_OUT(int) lbx, PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby);
#ifdef __cplusplus
/* 1 with 9 or 18 values (side code and corners clockwise per card), else
   0 with the vector untouched; the list is emptied either way. */
PX_EXPORT int IPGetCropPos(std::vector<int>& positions);
#endif
PX_EXPORT int IPHCPCloud(unsigned char* buffer, int width, int height, int bitCount, int type, PX_IP_OUT(int) ltx,
                         PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty, PX_IP_OUT(int) lbx,
                         PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby);
PX_EXPORT int IPBCCloud(unsigned char* buffer, int width, int height, int bitCount, int type,
                        PX_IP_OUT(bool) tallerThanWide, PX_IP_OUT(float) angle, PX_IP_OUT(int) ltx,
                        PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty, PX_IP_OUT(int) lbx,
                        PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby);
PX_EXPORT int IPVATCloud(unsigned char* buffer, int width, int height, int bitCount, int invoiceKind,
                         PX_IP_OUT(int) ltx, PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty,
                         PX_IP_OUT(int) lbx, PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby);

/* ---- Model and object-locator crops ---- */

#ifdef __cplusplus
PX_EXPORT int IPPTFindFourCornersDL(wchar_t* modelDirectory, std::vector<CRawImage>& crops, CRawImage* image,
                                    int type, int targetWidth, int targetHeight);
PX_EXPORT int IPPTFindEightCornersDL(wchar_t* kernelDirectory, std::vector<CRawImage>& crops, CRawImage* image,
                                     int type, int targetWidth, int targetHeight, int modelMainType,
                                     int modelSubType, int deviceIndex, wchar_t* modelName);
PX_EXPORT int IPPTFindFourPointCornersDL(wchar_t* kernelDirectory, std::vector<CRawImage>& crops, CRawImage* image,
                                         int type, int targetWidth, int targetHeight, int modelMainType,
                                         int modelSubType, int deviceIndex, wchar_t* modelName);
PX_EXPORT int IPPTFindFourCornersObjDet(wchar_t* kernelDirectory, std::vector<CRawImage>& crops, CRawImage* image,
                                        int type, int targetWidth, int targetHeight);
PX_EXPORT int IPPTFindFourCornersObjDetPhone(wchar_t* kernelDirectory, CRawImage* image, int type, int targetWidth,
                                             int targetHeight);
#endif
/* Eight corner values (clockwise from left-top) into values. 0. */
PX_EXPORT int GetDlCropPos(int* values);
PX_EXPORT int GetObjDetCropPos(int* values);

/* ---- Scan auto-crop, photo confirmation, scanner ---- */

PX_EXPORT int IPAutoCropImage(unsigned char** rows, int width, int height, int bitCount, int kind,
                              PX_IP_OUT(int) count, PX_IP_OUT(bool) horizontal);
/* 0 with crop rectangle, kind and angle number index; -1 (outputs
   untouched) when index is not below the number of rectangles. */
PX_EXPORT int IPGetCropRegion(int index, PX_IP_OUT(int) left, PX_IP_OUT(int) top, PX_IP_OUT(int) right,
                              PX_IP_OUT(int) bottom, PX_IP_OUT(int) kind, PX_IP_OUT(float) angle);
PX_EXPORT int IPConfirmPhotoSide(unsigned char* buffer, int width, int height, int bitCount);
/* 1 with the first crop rectangle, kind and angle; 0 when there is none. */
PX_EXPORT int IPGetConfirmPhotoInfo(PX_IP_OUT(int) left, PX_IP_OUT(int) top, PX_IP_OUT(int) right,
                                    PX_IP_OUT(int) bottom, PX_IP_OUT(int) kind, PX_IP_OUT(float) angle);
PX_EXPORT int IPSetTiltCorrectionInfo(float minAngle, float maxAngle, int a, int b);
PX_EXPORT int IPDetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount,
                                   PX_IP_OUT(bool) quadCorners, PX_IP_OUT(bool) typedCard, PX_IP_OUT(int) ltx,
                                   PX_IP_OUT(int) lty, PX_IP_OUT(int) rtx, PX_IP_OUT(int) rty, PX_IP_OUT(int) lbx,
                                   PX_IP_OUT(int) lby, PX_IP_OUT(int) rbx, PX_IP_OUT(int) rby, bool scaled,
                                   float scale, bool rotated);
PX_EXPORT int IPLoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount);
PX_EXPORT int IPSetDeviceAttribute(int kind, int mode, int unused);
PX_EXPORT void IPSetExpandCardType(int cardType, int expectedWidth, int expectedHeight);
PX_EXPORT int IPGetProdDirectAngle(PX_IP_OUT(int) direction, PX_IP_OUT(float) angle);

/* ---- Image quality and text direction ---- */

/* The rectangle the sharpness functions measure. 0. */
PX_EXPORT int IPSetGradientRegion(int left, int top, int right, int bottom);
PX_EXPORT int IPGetRegionGradient(unsigned char* buffer, int width, int height, int bitCount, int measure);
/* Sharpness of the gradient region of the current frame (0 without a frame
   or when the region, clipped to the frame, is under 3 pixels wide or
   high). */
PX_EXPORT int IPGetRegionGradientEx(int measure);
PX_EXPORT int IPSkewImage(unsigned char** rows, int width, int height, int bitCount, PX_IP_OUT(float) angle,
                          int method);
PX_EXPORT int IPEvaluateBinary(unsigned char** rows, int width, int height, int bitCount, int method);
PX_EXPORT int IPJudgeTextDirect(unsigned char* buffer, int width, int height, int bitCount, int kind,
                                PX_IP_OUT(int) direction);
PX_EXPORT int IPDetectLightspot(PX_IP_OUT(int) left, PX_IP_OUT(int) top, PX_IP_OUT(int) right,
                                PX_IP_OUT(int) bottom);

#ifdef __cplusplus
}  /* extern "C" */

/* These two keep C++ linkage: they are exported under their type-encoded
   names. */
PX_EXPORT int IPPTFindFourCornersDLModel(std::vector<CRawImage>& crops, CRawImage* image, int type,
                                         int targetWidth, int targetHeight);
/* Always 1. */
PX_EXPORT int IPGetPTImgResult(std::vector<CRawImage>& crops);
#endif

#undef PX_IP_OUT

#endif /* PX_IP_H */
