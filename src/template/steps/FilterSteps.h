#pragma once
// Template steps that change pixel values without changing the geometry:
// colour to gray, binarisation with fusion, smoothing, equalisation and
// inversion. Each reads the XML element named after it (the binarisation
// reads "CGrayToBinaryEx").
#include <stdint.h>

#include <vector>

#include "template/ProcessImgBase.h"

namespace libPelvarodinex {

// Converts 24-bit images to gray; other images stay and are not recorded.
class CTrueColorToGrayEx : public CProcessImgBase {
public:
    static const CStdStringW mark_CTrueColorToGrayEx;
    static const CStdStringW attrN_nFilter;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 1 when converted, 0 for an image that is not 24-bit.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nFilter = -1;
};

// Binarises with each method and keeps black only where every result is.
class CIDGrayToBinaryEx : public CProcessImgBase {
public:
    static const CStdStringW mark_CGrayToBinaryEx;
    static const CStdStringW mark_vecBinaryParam;
    static const CStdStringW mark_BINARYPARAM;
    static const CStdStringW attrN_nFusionMethod;
    static const CStdStringW attrN_nMethod;
    static const CStdStringW attrN_nBlockNum;

    struct BinaryParam {
        int32_t nMethod = 0;
        int32_t nBlockNum = 0;
    };

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    std::vector<BinaryParam> vecBinaryParam;
    // Kept with the step; the fusion is always the same.
    int32_t nFusionMethod = 0;
};

class CBlurAverage : public CProcessImgBase {
public:
    static const CStdStringW mark_CBlurAverage;
    static const CStdStringW attrN_nType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // The blur's result on 8-bit images; 1 (nothing done) otherwise.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nType = 0;
};

class CMedianFilterEx : public CProcessImgBase {
public:
    static const CStdStringW mark_CMedianFilterEx;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
};

// Inverts the process rectangle (four zeros: the whole image).
class CInvertImage : public CProcessImgBase {
public:
    static const CStdStringW mark_CInvertImage;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
};

// A separable moving mean of half-width 3 x sigma, not a true Gaussian.
class CGaussianFilter : public CProcessImgBase {
public:
    static const CStdStringW mark_CGaussianFilter;
    static const CStdStringW attrN_fSigma;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    // dst becomes src smoothed; 8-bit images only (others are copied).
    int GaussianSmooth(CRawImage& src, double sigma, CRawImage& dst);

    // Read as an integer.
    double fSigma = 0.0;
};

class CHistogramEqualization : public CProcessImgBase {
public:
    static const CStdStringW mark_CHistogramEqualization;
    static const CStdStringW attrN_nType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 8-bit only: mode 2 stretches contrast, others equalise; always 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nType = -1;
};

}  // namespace libPelvarodinex
