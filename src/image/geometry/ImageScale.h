#pragma once
// Image scaling: separate horizontal and vertical factors (nearest pixel or
// bilinear) and one-factor resizing with 11-bit fixed-point bilinear weights.
#include <stdint.h>

class CDib;
class CRawImage;

class CImageScale {
public:
    virtual ~CImageScale();

    // dst becomes trunc(width x xScale) by trunc(height x yScale) at 300 dpi
    // with src's bit count. 0 for bit counts other than 1, 8, 24 (dst then
    // untouched) or when dst cannot be made.
    static int ImageScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear);
    static int BinnaryImgScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear);
    static int GrayImgScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear);
    static int TrueColorImgScaleEx(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear);
    // A plainer 24-bit version with the same results.
    static int TrueColorImgScale(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear);

    // In place, to trunc(0.5 + side x factor); 8- and 24-bit only. Any
    // factor but 1 leaves 300 dpi and light type 1.
    static int ResizeImage(CRawImage* image, double factor);
    // Into rows the caller provides: trunc(side x factor); 8- and 24-bit.
    static int ResizeImageEx(unsigned char** srcRows, int width, int height, int bitCount, unsigned char** outRows,
                             double factor);

    // Box-averaging resamplers of packed pixels (alpha, red, green, blue
    // from the high byte down): each row (hscale) or column (vscale) goes to
    // trunc(length x factor) pixels. Rows are contiguous in both buffers.
    static void hscale(const uint32_t* src, uint32_t* dst, int width, int rows, double factor);
    static void vscale(const uint32_t* src, uint32_t* dst, int columns, int height, double factor);
};

namespace pxgeom {

// One output column (or row) of the fixed-point bilinear resampler: the two
// source indices and the right (lower) weight out of 2048.
struct ScaleTap {
    int32_t i0;
    int32_t i1;
    int32_t w;
};

// out(x, y) = (wL (2048 - fy) UL + wR (2048 - fy) UR + wL fy LL + wR fy LR)
// >> 22, at most 255, channel by channel; bytesPerPixel 1 or 3.
void FixedBilinear(unsigned char* const* srcRows, int bytesPerPixel, unsigned char* const* outRows,
                   const ScaleTap* cols, int outWidth, const ScaleTap* rows, int outHeight);

// FixedBilinear pixel by pixel: the reference of its fast paths.
void FixedBilinearPlain(unsigned char* const* srcRows, int bytesPerPixel, unsigned char* const* outRows,
                        const ScaleTap* cols, int outWidth, const ScaleTap* rows, int outHeight);

// Taps for t = i / factor, limited to the last source index.
void FactorTaps(ScaleTap* taps, int count, int sourceLength, double factor);

// TrueColorImgScaleEx pixel by pixel: the reference of its fast nearest
// path (for the tests).
int TrueColorScalePlain(CRawImage* src, CRawImage* dst, double xScale, double yScale, bool bilinear);

// Saturating conversion: NaN gives 0.
int32_t TruncToInt(double v);

}  // namespace pxgeom
