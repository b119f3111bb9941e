#pragma once
// The classifiers behind the engine's source and completeness checks: the
// photocopy distinguisher (colour statistics), the gradient-feature SVM
// classifier (colour copy, completeness) and the screen-recapture
// predictor of the libvormoire.so plug-in. Each loads its model on first
// use, retries after a failure and keeps it until destroyed.
#include <stdint.h>

#include <string>
#include <vector>

#include <libsvm/svm.h>

#include "image/core/RawImage.h"
#include "kernel/SVMRecog.h"
#include "stdstr/StdStr.h"

namespace libPelvarodinex {

// Three ints: red, green, blue in that order.
struct BGR_CORLOR {
    int r;
    int g;
    int b;
};

class CSIDCopy_Distinguish {
public:
    CSIDCopy_Distinguish() = default;
    ~CSIDCopy_Distinguish();
    CSIDCopy_Distinguish(const CSIDCopy_Distinguish&) = delete;
    CSIDCopy_Distinguish& operator=(const CSIDCopy_Distinguish&) = delete;

    bool LoadModel(const wchar_t* path);
    void FreeModel();
    // The model's label; 1 for a grey (or 1-bit) image; -3 model not
    // loadable; -1 an image without pixels or too thin to resample.
    int Predict(CRawImage& image, CStdStr<wchar_t>& directory);
    // Bilinear resampling so that both sides reach the given ones; 0, or
    // -1 for depths other than 8 and 24, -2 when the result would exceed 16
    // times the given area (both left unchanged).
    static int ResizeImage(CRawImage& image, int width, int height);
    // The same resampling pixel by pixel, without the column tables: the
    // reference the fast one is tested against.
    static int ResizeImagePlain(CRawImage& image, int width, int height);
    // Hue in degrees, saturation and value in 0..1 (1 becomes 0.99).
    static void RGB2HSV(BGR_CORLOR colour, double& h, double& s, double& v);
    // The 128 features of a 24-bit image, indexes 1..128 in entries 0..127.
    static void ColourFeatures(const CRawImage& image, double* features);

    svm_model* m_pModel = nullptr;
};

class CFeatureExtract {
public:
    static constexpr int kFeatures = 288;
    static constexpr int kSide = 192;

    CFeatureExtract();
    ~CFeatureExtract();
    CFeatureExtract(const CFeatureExtract&) = delete;
    CFeatureExtract& operator=(const CFeatureExtract&) = delete;

    // The label; -1 no usable image; -2 no feature; -3 model or scaling
    // file not loadable.
    int Predict(CRawImage& image, CStdStr<wchar_t>& modelPath, CStdStr<wchar_t>& scalePath);
    // 1 both loaded, 0 not.
    int svm_init(const char* modelPath, const char* scalePath);
    int svm_load_normpara(const char* scalePath);
    // The same from the file's text.
    int ParseNormpara(const std::string& text);
    // 0; -1 no image; -2 no feature.
    int svm_classify(unsigned char** rows, unsigned short width, unsigned short height, int& label,
                     double& probability);
    int extract_feat(unsigned char** rows, int width, int height, unsigned short* features);
    // 0, or -1 when width or height is below 2.
    int extract_sobel_feat(unsigned char** rows, int width, int height, WM_GRAD_FEAT& features);
    // The scaled node list (ends with index -1); features whose minimum
    // equals their maximum are left out.
    void MakeNodes(const WM_GRAD_FEAT& features, std::vector<svm_node>& nodes) const;

    // Nearest-pixel resampling to 192 x 192 (out: kSide * kSide bytes).
    static void normal_image_size(unsigned char** rows, int width, int height, unsigned char* out);
    static void normal_image_size_imp(unsigned char** rows, int width, int height, unsigned char* out);
    static void enhance_image(unsigned char* image, int count);
    static void blur_image(unsigned char* image);
    // 8-direction gradient magnitudes of the 192 x 192 image into the planes.
    void ExtractGradFeature(const unsigned char* image);
    // gx and gy of the interior pixels (3-10-3 kernels); the border of
    // the outputs is left as it is.
    static void ComputeGradients(const unsigned char* image, int32_t* gx, int32_t* gy);
    // The plane of one gradient (not both 0).
    static int GradientPlane(int gx, int gy);
    // 12 x 12 block sums into 6 x 6 weighted sums.
    static void SubSampling(const int64_t* blocks, int64_t* out);

    double m_featMax[kFeatures + 1];
    double m_featMin[kFeatures + 1];
    double m_scaleLower = 0;
    double m_scaleUpper = 0;
    int32_t* m_gradPlanes[8];
    svm_model* m_pModel = nullptr;
};

class CMoirePredictor {
public:
    CMoirePredictor() = default;
    ~CMoirePredictor();
    CMoirePredictor(const CMoirePredictor&) = delete;
    CMoirePredictor& operator=(const CMoirePredictor&) = delete;

    // Opens libvormoire.so by its bare name; the directory is not used.
    bool InitDLL(const wchar_t* directory);
    void FreeDLL();
    bool LoadModel(const wchar_t* path);
    void FreeModel();
    // The plug-in's class (2 recapture); -1 no pixels; -2 plug-in not
    // loadable; -3 model not loadable.
    int Predict(CRawImage& image, CStdStr<wchar_t>& directory);

    bool m_bModelLoaded = false;
    bool m_bDLLLoaded = false;
    void* m_hDLL = nullptr;
    int (*m_pIniSVMModel)(const char*) = nullptr;
    int (*m_pMoireSVMPredict)(unsigned char*, int, int) = nullptr;
    void (*m_pfree_model)() = nullptr;
};

}  // namespace libPelvarodinex
