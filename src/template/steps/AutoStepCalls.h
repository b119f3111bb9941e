/*
 * Routes the geometry steps' calls to the engine through one struct of plain function pointers, so
 * that a step depends on these signatures and not on the engine's own header. StepCalls hands the
 * table out as const. A step either goes through a stepcall wrapper, which looks the entry up at
 * the moment of the call and deals with a null one, or takes the pointer from the table itself.
 * The wrappers cover the first nine entries; code that takes one of the others from StepCalls has
 * to test it for null before calling.
 */
#pragma once
// The calls the automatic crop, layout and perspective steps make out of the
// template subsystem: the image-processing interface and the automatic
// rotation. They go through one table so that tests can script the answers.
// A null entry answers -1 and leaves its outputs untouched.
#include <wchar.h>

#include <vector>

// Declared at global scope, ahead of the namespace, so that the signatures name the global class
// and not a new one inside libPelvarodinex. The incomplete type is enough because images cross
// this interface only by pointer, by reference or in a vector passed by reference; a caller that
// builds such a vector needs the full class.
class CRawImage;

namespace libPelvarodinex {

// The pointers start out null, so a table that is default-built and filled in part gives the null
// answer for whatever was left out instead of reaching the engine. A new entry therefore also
// needs its assignment in DefaultCalls.
struct AutoStepCalls {
    int (*IPAutoCropImage)(unsigned char** rows, int width, int height, int bitCount, int kind, int& count,
                           bool& horizontal) = nullptr;
    // Six results come back through references. Give them defined values before the call and read
    // them only after checking the answer, since a null entry does not write them.
    int (*IPGetCropRegion)(int index, int& left, int& top, int& right, int& bottom, int& code,
                           float& angle) = nullptr;
    int (*IPJudgeTextDirect)(unsigned char* pixels, int width, int height, int bitCount, int type,
                             int& direction) = nullptr;
    int (*IPPTFindFourCorners)(std::vector<CRawImage>& outputs, CRawImage* image, int docType, int width,
                               int height) = nullptr;
    // modelDir is a non-const wchar_t*, so neither a string literal nor a const c_str() converts
    // to it: the caller needs a writable buffer or a cast.
    int (*IPPTFindFourCornersDL)(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                                 int width, int height) = nullptr;
    int (*IPPTFindEightCornersDL)(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                                  int width, int height, int modelId, int modelIndex, int gpuId,
                                  wchar_t* modelName) = nullptr;
    int (*IPPTFindFourPointCornersDL)(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image,
                                      int docType, int width, int height, int modelId, int modelIndex, int gpuId,
                                      wchar_t* modelName) = nullptr;
    int (*IPPTFindFourCornersObjDet)(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image,
                                     int docType, int width, int height) = nullptr;
    // CRotateImage::AutoRotate on a fresh rotation step.
    int (*AutoRotate)(CRawImage& image, int mode) = nullptr;

    // The engine's camera-frame and loaded-image operations.
    int (*IPSetROI)(int left, int top, int right, int bottom) = nullptr;
    int (*IPSetMinRegionInfo)(int width, int height, double ratio) = nullptr;
    int (*IPSetDetectSideLineMethod)(int method) = nullptr;
    int (*IPIsDetectRegionValid)(bool on) = nullptr;
    int (*IPIsDetect180Rotate)(bool on) = nullptr;
    int (*IPIsRotateConfirmRegion)(bool* rotated) = nullptr;
    int (*IPSetIDCardType)(int side) = nullptr;
    int (*IPConfirmSideLine)(unsigned char* buffer, int width, int height, int bitCount, float& a, float& b, float& c,
                             float& d) = nullptr;
    int (*IPConfirmSideLineEx)(int strip, float& angle) = nullptr;
    int (*IPGetConfirmRegion)(int& left, int& top, int& right, int& bottom) = nullptr;
    int (*IPGetSideLine)(int& v0, int& v1, int& v2, int& v3, int& v4, int& v5, int& v6, int& v7, int& v8, int& v9,
                         int& v10, int& v11, int& v12, int& v13, int& v14, int& v15) = nullptr;
    int (*IPLoadImageData)(unsigned char* buffer, int width, int height, int bitCount) = nullptr;
    int (*IPSetVideoStreamDetectSideLineMethod)(int mode) = nullptr;
    // Returns void, as do IPSetCardScale and IPSetExpandCardType: these three give the caller no
    // answer to check, and a null entry can only be skipped.
    void (*IPSetPixClear)(int threshold) = nullptr;
    void (*IPSetCardScale)(int width, int height) = nullptr;
    int (*IPGetFourCorners)(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                            int& rby) = nullptr;
    int (*IPGetFourCornersRT)(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                              int& rby) = nullptr;
    int (*IPGetDrawCorners)(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                            int& rby) = nullptr;
    int (*IPGetCropPos)(std::vector<int>& positions) = nullptr;
    int (*IPSetGradientRegion)(int left, int top, int right, int bottom) = nullptr;
    int (*IPGetRegionGradient)(unsigned char* buffer, int width, int height, int bitCount, int measure) = nullptr;
    int (*IPGetRegionGradientEx)(int measure) = nullptr;
    int (*IPSetTiltCorrectionInfo)(float minAngle, float maxAngle, int a, int b) = nullptr;
    int (*IPDetectCardBorderEx)(unsigned char** rows, int width, int height, int bitCount, bool& quadCorners,
                                bool& typedCard, int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                                int& rby, bool scaled, float scale, bool rotated) = nullptr;
    void (*IPSetExpandCardType)(int cardType, int expectedWidth, int expectedHeight) = nullptr;
    int (*IPGetProdDirectAngle)(int& direction, float& angle) = nullptr;

    // The multi-card drivers' corner read-back (eight ints).
    int (*GetDlCropPos)(int* corners) = nullptr;
};

// The table in use.
const AutoStepCalls& StepCalls();

// Each entry through the table, -1 for a null one.
namespace stepcall {
// A wrapper hands back the entry's answer unchanged, so a -1 that comes from the entry itself
// looks the same as a null entry.
int AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int kind, int& count, bool& horizontal);
int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& code, float& angle);
int JudgeTextDirect(unsigned char* pixels, int width, int height, int bitCount, int type, int& direction);
int PTFindFourCorners(std::vector<CRawImage>& outputs, CRawImage* image, int docType, int width, int height);
int PTFindFourCornersDL(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType, int width,
                        int height);
int PTFindEightCornersDL(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                         int width, int height, int modelId, int modelIndex, int gpuId, wchar_t* modelName);
int PTFindFourPointCornersDL(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                             int width, int height, int modelId, int modelIndex, int gpuId, wchar_t* modelName);
int PTFindFourCornersObjDet(wchar_t* modelDir, std::vector<CRawImage>& outputs, CRawImage* image, int docType,
                            int width, int height);
int AutoRotate(CRawImage& image, int mode);
}  // namespace stepcall

}  // namespace libPelvarodinex
