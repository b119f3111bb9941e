#pragma once
// Operators that change an image's pixel format or remap its values pixel by
// pixel.
#include "image/core/ImageProcessor.h"
#include "image/core/RawImage.h"

// 24-bit to 8-bit gray by one of seventeen filter modes (any other mode: the
// default weights).
class CTrueColorToGray : public CImageProcessor {
public:
    explicit CTrueColorToGray(CRawImage* source) : CImageProcessor(source), m_nFilter(-1) {}
    ~CTrueColorToGray() override {}
    void SetFilter(int filter) { m_nFilter = filter; }
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    int32_t m_nFilter;
};

// 1-bit to 8-bit: black 0, white 255.
class CBinToGray : public CImageProcessor {
public:
    explicit CBinToGray(CRawImage* source) : CImageProcessor(source) {}
    ~CBinToGray() override {}
    int ProcessTo(CRawImage* destination) override;
    int Process() override;
};

// 1-bit to 24-bit: black 0, white 255 in all three bytes.
class CBinToTrueColor : public CImageProcessor {
public:
    explicit CBinToTrueColor(CRawImage* source) : CImageProcessor(source) {}
    ~CBinToTrueColor() override {}
    int ProcessTo(CRawImage* destination) override;
    int Process() override;
};

// 8-bit to 24-bit with the gray value in all three bytes.
class CGrayToTrueColor : public CImageProcessor {
public:
    explicit CGrayToTrueColor(CRawImage* source) : CImageProcessor(source) {}
    ~CGrayToTrueColor() override {}
    int ProcessTo(CRawImage* destination) override;
    int Process() override;
};

// Auto contrast, brightness, contrast and lookup tables; with a destination
// the result goes there, else the source is rewritten.
class CColorAdjuster : public CImageProcessor {
public:
    explicit CColorAdjuster(CRawImage* source) : CImageProcessor(source) {}
    ~CColorAdjuster() override {}
    int ProcessTo(CRawImage*) override { return 1; }
    int Process() override { return 1; }

    // type 0 auto contrast, 1 brightness, 2 contrast, 3 lookup table (channel
    // 0 all bytes, 1 red, 2 green, 3 blue); other types do nothing.
    int AdjustColor(CRawImage* destination, int type, int amount, unsigned char* table, int channel);
    int autoContrast(CRawImage* destination);
    int BrightAdjust(CRawImage* destination, int amount);
    int ContrastAdjust(CRawImage* destination, int amount);
    int ZhiFangChartAdjust(CRawImage* destination, unsigned char* table, int channel);

private:
    // The image written: a given destination initialised to the source's
    // geometry, or the source.
    CRawImage* Target(CRawImage* destination);
};

// 3 x 3 smoothing and edge extraction of 8-bit images.
class CGrayProcessor : public CImageProcessor {
public:
    explicit CGrayProcessor(CRawImage* source) : CImageProcessor(source) {}
    ~CGrayProcessor() override {}
    int ProcessTo(CRawImage*) override { return 1; }
    int Process() override { return 1; }

    // Mode 1: centred 3 x 3 mean inside a 2-pixel border; other modes: the
    // mean written at the block's top-left corner. 0 unless 8-bit.
    int coBlurAverage_c(CRawImage* destination, int mode);
    // Mode 0 horizontal, 1 vertical, 2 both; 0 unless 8-bit.
    int EdgeExtract(CRawImage* destination, int mode);
};

class CGammaCorrection : public CImageProcessor {
public:
    explicit CGammaCorrection(CRawImage* source);
    ~CGammaCorrection() override;
    CGammaCorrection(const CGammaCorrection&) = delete;
    CGammaCorrection& operator=(const CGammaCorrection&) = delete;
    void SetGamma(float gamma) { m_fGamma = gamma; }
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    void BuildTable();

    unsigned char* m_pTable;  // 256 entries, owned
    float m_fGamma;
};

// Separates the red pixels and the dark pixels of a 24-bit image into two
// 1-bit images.
class CLayerRedBlack : public CImageProcessor {
public:
    explicit CLayerRedBlack(CRawImage* source) : CImageProcessor(source) {}
    ~CLayerRedBlack() override {}
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    // The number of red pixels; 0 unless the source is 24-bit.
    int Layer(CRawImage* red, CRawImage* black);
};

// Text and background colours of a rectangle of a 24-bit image, from a
// binarised copy of the crop. ProcessTo and Process do nothing.
class CExtractTextColor : public CImageProcessor {
public:
    explicit CExtractTextColor(CRawImage* source)
        : CImageProcessor(source), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0) {}
    ~CExtractTextColor() override;
    int ProcessTo(CRawImage*) override { return 1; }
    int Process() override { return 1; }
    void SetRect(tagRECT rect) {
        m_nLeft = rect.left;
        m_nTop = rect.top;
        m_nRight = rect.right;
        m_nBottom = rect.bottom;
    }
    // Mean colours (0x00BBGGRR) of the white and the black pixels; a colour
    // is left as it was when one of its channel sums is 0. 0 unless 24-bit.
    int ExtractColor(unsigned long& background, unsigned long& text);

private:
    int32_t m_nLeft, m_nTop, m_nRight, m_nBottom;
    CRawImage m_imgBin;    // the binarised crop
    CRawImage m_imgColor;  // its colour copy
};
