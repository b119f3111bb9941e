#pragma once
// Letter 'O' against digit '0': listed characters of a recognised field are
// decided again by a LIBSVM model on 97 shape features of their grey image.
#include <libsvm/svm.h>

#include <vector>

#include "image/core/RawImage.h"
#include "template/records/RecogInfo.h"

namespace libPelvarodinex {

class CMRZ_O_0_Processor {
public:
    static constexpr int kFeatureCount = 97;
    static constexpr int kNormWidth = 33;
    static constexpr int kNormHeight = 42;

    CMRZ_O_0_Processor() = default;
    CMRZ_O_0_Processor(const CMRZ_O_0_Processor&) = delete;
    CMRZ_O_0_Processor& operator=(const CMRZ_O_0_Processor&) = delete;
    ~CMRZ_O_0_Processor();

    // 1 when the decision ran, 0 when no model could be loaded (tried
    // again on the next call).
    int Predict(CStdStr<wchar_t>& positions, CRecogInfo& info, CStdStr<wchar_t>& directory);
    // 1 loaded, 0 failed; any earlier model is freed first.
    int LoadModel(const wchar_t* path);
    // 0 for an empty position list, else 1.
    int ReClassifyOand0(CStdStr<wchar_t>& positions, CRecogInfo& info, const svm_model* model);
    // Bilinear to 33 x 42, 11-bit weights; 0 done, 1 not an 8-bit image.
    int resizeGrayImage(CRawImage& src, CRawImage& dst);
    // The same value by value, one pixel at a time in 64 bits.
    static int ResizeGrayPlain(CRawImage& src, CRawImage& dst);
    // Each inner pixel: the largest of its four line sums over 4.
    int smoothGrayImage(CRawImage& src, CRawImage& dst);
    void FreeModel();

    // The positions of a list, in order ("5,123" gives 5 twice).
    static std::vector<int> ParsePositions(const CStdStr<wchar_t>& positions);
    // The 97 features of a smoothed 33 x 42 image and the capped box size.
    static std::vector<float> Features(const CRawImage& smoothed, int w, int h);

    svm_model* m_pModel = nullptr;
};

}  // namespace libPelvarodinex
