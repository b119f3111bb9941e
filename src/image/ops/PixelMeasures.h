#pragma once
// Small measuring operators: their ProcessTo and Process do nothing; the
// named operation does the work.
#include "image/core/ImageProcessor.h"
#include "image/core/RawImage.h"

// Black and white pixel counts of a 1-bit image.
class CGetBlackCount : public CImageProcessor {
public:
    explicit CGetBlackCount(CRawImage* source) : CImageProcessor(source) {}
    ~CGetBlackCount() override {}
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    // black is added to; white becomes width x height - black.
    int GetBlackCount(int& black, int& white);
};

// Mean red, green and blue of one column of a 24-bit image.
class CGetColumnRGB : public CImageProcessor {
public:
    explicit CGetColumnRGB(CRawImage* source) : CImageProcessor(source) {}
    ~CGetColumnRGB() override {}
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    int GetRGB(int& red, int& green, int& blue, int column);
};

// Mean red, green and blue of one row of a 24-bit image.
class CGetLineRGB : public CImageProcessor {
public:
    explicit CGetLineRGB(CRawImage* source) : CImageProcessor(source) {}
    ~CGetLineRGB() override {}
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    int GetRGB(int& red, int& green, int& blue, int row);
};

// Blank-page test: no black or no white pixels, or no large component and
// few minority pixels.
class CJudgeBlank : public CImageProcessor {
public:
    explicit CJudgeBlank(CRawImage* source) : CImageProcessor(source) {}
    ~CJudgeBlank() override {}
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    // 1 blank, 0 not blank. resolution below 50 counts as 300.
    int IsBlankPage(int resolution, int maxComponent, int ratio);
    // 1 when the 1-bit image is all white or all black; n receives the
    // black pixel count.
    int IsBinBlank(CRawImage& image, int64_t& n);
};
