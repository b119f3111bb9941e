#pragma once
// The calls the automatic crop, layout and perspective steps make out of the
// template subsystem: the image-processing interface and the automatic
// rotation. They go through one table so that tests can script the answers.
// A null entry answers -1 and leaves its outputs untouched.
#include <wchar.h>

#include <vector>

class CRawImage;

namespace libPelvarodinex {

struct AutoStepCalls {
    int (*IPAutoCropImage)(unsigned char** rows, int width, int height, int bitCount, int kind, int& count,
                           bool& horizontal) = nullptr;
    int (*IPGetCropRegion)(int index, int& left, int& top, int& right, int& bottom, int& code,
                           float& angle) = nullptr;
    int (*IPJudgeTextDirect)(unsigned char* pixels, int width, int height, int bitCount, int type,
                             int& direction) = nullptr;
    int (*IPPTFindFourCorners)(std::vector<CRawImage>& outputs, CRawImage* image, int docType, int width,
                               int height) = nullptr;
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
};

// The table in use.
const AutoStepCalls& StepCalls();

// Each entry through the table, -1 for a null one.
namespace stepcall {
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
