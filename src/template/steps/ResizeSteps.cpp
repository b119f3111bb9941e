/*
 * Resizes images in place for three template steps and offers a scaler that writes to a separate
 * target. The steps take their parameters from XML attributes, and their Process methods are run
 * over the image list through RunOverAllImages. One step delegates to the image foundation's
 * resizer and keeps the ratio it reports, one derives a single factor from the target width and
 * uses the scaler here, and one has its own fixed-point bilinear path. Both local paths first
 * compute the source neighbours and weights per column and per row, fill a new image and hand it
 * over at the end, so an early failure leaves the target as it was.
 */
#include "template/steps/ResizeSteps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "image/core/BitPixels.h"
#include "image/geometry/Resize.h"
#include "template/TemplateValues.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const CStdStringW CReSizeImage::mark_CReSizeImage = L"CReSizeImage";
const CStdStringW CReSizeImage::attrN_nWidth = L"nWidth";
const CStdStringW CReSizeImage::attrN_nHeight = L"nHeight";
const CStdStringW CReSizeImageEx::mark_CReSizeImageEx = L"CReSizeImageEx";
const CStdStringW CReSizeImageEx::attrN_nWidth = L"nWidth";
const CStdStringW CReSizeImageEx::attrN_nHeight = L"nHeight";
// Differs from mark_CReSizeImage only in the case of the s. Both are element names in templates,
// so the spelling has to stay exactly as it is.
const CStdStringW CImageResizer::mark_CResizeImage = L"CResizeImage";
const CStdStringW CImageResizer::attrN_nScaleX = L"nScaleX";
const CStdStringW CImageResizer::attrN_nScaleY = L"nScaleY";

namespace {

// trunc(side x scale) when it is a usable side, else 0; in the scale's
// precision.
template <class Real>
int ScaledSide(int side, Real scale) {
    const Real v = static_cast<Real>(side) * scale;
    // Written as a negated comparison so that NaN is rejected along with zero, negative and
    // sub-pixel results. The upper test keeps the cast below from overflowing; 5 x 0.5 gives 2, 1
    // x 0.5 gives 0.
    if (!(v >= 1) || v >= INT_MAX) return 0;
    return static_cast<int>(v);
}

// Source position t of an output index, split into the two neighbours and
// the fraction; false when it lies outside the source.
struct Tap {
    // Stays -1 for a position outside the source, which the walk tests before it touches any row.
    int i0 = -1;
    int i1 = -1;
    double f = 0;
};

std::vector<Tap> ScaleTaps(int count, int length, double scale) {
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Maps by the pixel's corner, without a half-pixel shift: at scale 2, output 3 reads
        // position 1.5, halfway between source pixels 1 and 2. ScaledSide has already ensured that
        // the scale is above 0.
        const double t = i / scale;
        if (!(t >= 0 && t < length)) continue;
        Tap& tap = taps[static_cast<size_t>(i)];
        tap.i0 = static_cast<int>(t);
        // The last source pixel is its own second neighbour, so a blend there repeats the edge and
        // does not read past it.
        tap.i1 = tap.i0 < length - 1 ? tap.i0 + 1 : tap.i0;
        tap.f = t - tap.i0;
    }
    return taps;
}

// fx weighs the right column and fy the lower row; p10 is the upper right and p01 the lower left
// pixel. With fx 0.5 and fy 0 the result is the mean of p00 and p10.
double Blend(double fx, double fy, double p00, double p10, double p01, double p11) {
    return fy * (fx * p11 + (1 - fx) * p01) + (1 - fy) * (fx * p10 + (1 - fx) * p00);
}

}  // namespace

// ---- CImageScaleIDCard

CImageScaleIDCard::~CImageScaleIDCard() {}

int CImageScaleIDCard::ImageScaleIDCard(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate) {
    switch (src.m_nBitCount) {
    case 1: return BinnaryImgScale(src, dst, sx, sy, interpolate);
    case 8: return GrayImgScale(src, dst, sx, sy, interpolate);
    case 24: return TrueColorImgScaleEx(src, dst, sx, sy, interpolate);
    default: return 0;
    }
}

namespace {

// Shared walk of the three scalers: `pixel(x, y, xTap, yTap)` for every
// output pixel whose source point lies inside the source.
template <class Pixel>
int ScaleWalk(CRawImage& src, CRawImage& dst, double sx, double sy, int bits, Pixel pixel) {
    // The bit count is tested again because each scaler is public and can be called without the
    // dispatcher. A wrong depth would make the pixel functions misread the rows.
    if (!src.HasPixels() || src.m_nBitCount != bits) return 0;
    const int w = ScaledSide(src.m_nWidth, sx), h = ScaledSide(src.m_nHeight, sy);
    if (w <= 0 || h <= 0) return 0;
    CRawImage out;
    if (!out.Init(w, h, bits, 300)) return 0;
    const std::vector<Tap> cols = ScaleTaps(w, src.m_nWidth, sx);
    const std::vector<Tap> rows = ScaleTaps(h, src.m_nHeight, sy);
    for (int y = 0; y < h; ++y) {
        const Tap& ty = rows[static_cast<size_t>(y)];
        if (ty.i0 < 0) continue;
        for (int x = 0; x < w; ++x) {
            const Tap& tx = cols[static_cast<size_t>(x)];
            if (tx.i0 < 0) continue;
            pixel(out.m_lpRows[y], x, tx, ty);
        }
    }
    // src is read for the last time before this point, so src and dst may be the same image.
    dst.AdoptPixels(out);
    return 1;
}

}  // namespace

int CImageScaleIDCard::BinnaryImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate) {
    // Fetched before ScaleWalk has checked for pixels, but used only inside the callback, which
    // runs after that check.
    unsigned char** rows = src.m_lpRows;
    return ScaleWalk(src, dst, sx, sy, 1, [&](unsigned char* out, int x, const Tap& tx, const Tap& ty) {
        bool black;
        if (interpolate) {
            const double v = Blend(tx.f, ty.f, pxbits::Black(rows[ty.i0], tx.i0), pxbits::Black(rows[ty.i0], tx.i1),
                                   pxbits::Black(rows[ty.i1], tx.i0), pxbits::Black(rows[ty.i1], tx.i1));
            // The low threshold favours black so that thin strokes survive a reduction: one black
            // pixel among four, at the midpoint between them, weighs 0.25 and still gives black.
            black = v > 0.2;
        } else {
            black = pxbits::Black(rows[ty.i0], tx.i0);
        }
        pxbits::Put(out, x, black);
    });
}

int CImageScaleIDCard::GrayImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate) {
    unsigned char** rows = src.m_lpRows;
    return ScaleWalk(src, dst, sx, sy, 8, [&](unsigned char* out, int x, const Tap& tx, const Tap& ty) {
        if (!interpolate) {
            out[x] = rows[ty.i0][tx.i0];
            return;
        }
        const unsigned char* r0 = rows[ty.i0];
        const unsigned char* r1 = rows[ty.i1];
        // The cast drops the fraction, so a blend of 10.9 becomes 10.
        const int v = static_cast<int>(Blend(tx.f, ty.f, r0[tx.i0], r0[tx.i1], r1[tx.i0], r1[tx.i1]));
        out[x] = static_cast<unsigned char>(std::min(255, std::max(0, v)));
    });
}

int CImageScaleIDCard::TrueColorImgScaleEx(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate) {
    unsigned char** rows = src.m_lpRows;
    return ScaleWalk(src, dst, sx, sy, 24, [&](unsigned char* out, int x, const Tap& tx, const Tap& ty) {
        const unsigned char* r0 = rows[ty.i0];
        const unsigned char* r1 = rows[ty.i1];
        for (int c = 0; c < 3; ++c) {
            if (!interpolate) {
                out[3 * x + c] = r0[3 * tx.i0 + c];
                continue;
            }
            // Each channel is blended by itself at its place in the interleaved row, so the order
            // of the channels does not matter. The weights are not negative and add up to 1, which
            // keeps the result within 0 to 255 without a limit.
            const double v = Blend(tx.f, ty.f, r0[3 * tx.i0 + c], r0[3 * tx.i1 + c], r1[3 * tx.i0 + c],
                                   r1[3 * tx.i1 + c]);
            out[3 * x + c] = static_cast<unsigned char>(static_cast<int>(v));
        }
    });
}

// ---- CReSizeImage

bool CReSizeImage::Read(CMarkup& xml) {
    // When the element is not found the current sizes stay in force; the same holds for the other
    // two steps.
    if (!xml.FindElem(mark_CReSizeImage)) return false;
    nWidth = AttribInt(xml, attrN_nWidth);
    nHeight = AttribInt(xml, attrN_nHeight);
    return true;
}

int CReSizeImage::Save(CMarkup&) { return 1; }

int CReSizeImage::SetParams(int width, int height) {
    nWidth = width;
    nHeight = height;
    return 1;
}

int CReSizeImage::Process(CRawImage& image) {
    CStaticTime scope(std::string("CReSizeImage::Process"));
    nRatio = 0;
    // The image foundation's resizer has this rule; a reduction toward a
    // target of 0 or less, or by a factor below 2, leaves the image.
    ReSizeImage resizer;
    resizer.SetReSizeParams(nWidth, nHeight);
    resizer.Process(&image);
    // Read GetRatio after the call to learn what happened, since the return value is 0 whatever
    // the resizer did. Each further run overwrites the ratio.
    nRatio = static_cast<int32_t>(resizer.GetResizeRatio());
    return 0;
}

int CReSizeImage::ResizeImage(CRawImage& image, float s) {
    ReSizeImage resizer;
    const int result = resizer.ResizeImage(&image, s);
    nRatio = static_cast<int32_t>(resizer.GetResizeRatio());
    // Comes after the ratio has been stored, so nRatio is updated for other bit counts too,
    // although 0 is returned for them.
    if (image.m_nBitCount != 8 && image.m_nBitCount != 24) return 0;
    return result;
}

int CReSizeImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    RunOverAllImages(images, index, nullptr, [this](CRawImage& image) { Process(image); });
    return 1;
}

// ---- CReSizeImageEx

bool CReSizeImageEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CReSizeImageEx)) return false;
    nWidth = AttribInt(xml, attrN_nWidth);
    nHeight = AttribInt(xml, attrN_nHeight);
    return true;
}

int CReSizeImageEx::Save(CMarkup&) { return 1; }

int CReSizeImageEx::Process(CRawImage& image) {
    CStaticTime scope(std::string("CReSizeImageEx::Process"));
    // nHeight has to be positive but does not enter the factor, so the proportions of the image
    // are kept.
    if (nWidth <= 0 || nHeight <= 0 || !image.HasPixels()) return 0;
    const float f = static_cast<float>(nWidth) / static_cast<float>(image.m_nWidth);
    // With a target of 2048, a width of 2000 gives 1.024 and the image stays as it is, while 1024
    // x 700 gives 2.0 and becomes 2048 x 1400.
    if (std::fabs(f - 1) > 0.05) {
        CRawImage result;
        if (CImageScaleIDCard().ImageScaleIDCard(image, result, f, f, 1)) image.AdoptPixels(result);
    }
    return 0;
}

int CReSizeImageEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    RunOverAllImages(images, index, nullptr, [this](CRawImage& image) { Process(image); });
    return 1;
}

// ---- CImageResizer

bool CImageResizer::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CResizeImage)) return false;
    // An attribute value of 150 becomes the factor 1.5.
    fScaleX = static_cast<float>(AttribInt(xml, attrN_nScaleX)) / 100.0f;
    fScaleY = static_cast<float>(AttribInt(xml, attrN_nScaleY)) / 100.0f;
    return true;
}

int CImageResizer::Save(CMarkup&) { return 1; }

namespace {

// Neighbours and weights in units of 1/2048, w0 for i0 and w1 for i1.
struct FixedTap {
    int32_t i0;
    int32_t i1;
    int32_t w0;
    int32_t w1;
};

// Source position (i + 0.5) / scale - 0.5; i0 = -1 marks one outside.
std::vector<FixedTap> ResizerTaps(int count, int length, float scale) {
    std::vector<FixedTap> taps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double s = (i + 0.5) / scale - 0.5;
        FixedTap& t = taps[static_cast<size_t>(i)];
        // The cast rounds toward zero, so the first pixel of an enlargement stays inside: at scale
        // 2, output 0 has s = -0.25, giving i0 = 0, f = -0.25 and the weights 2560 and -512.
        const int i0 = static_cast<int>(s);
        if (i0 < 0 || i0 >= length) {
            t = {-1, -1, 0, 0};
            continue;
        }
        const double f = s - i0;
        t.i0 = i0;
        t.i1 = std::min(i0 + 1, length - 1);
        // Both weights are truncated, so their sum can fall one short: f = 0.3 gives 1433 and 614,
        // together 2047.
        t.w0 = static_cast<int32_t>((1 - f) * 2048);
        t.w1 = static_cast<int32_t>(f * 2048);
    }
    return taps;
}

}  // namespace

int CImageResizer::Process(CRawImage& image) {
    CStaticTime scope(std::string("CImageResizer::Process"));
    if (!image.IsGray() || !image.HasPixels()) return -1;
    const int w = ScaledSide(image.m_nWidth, fScaleX), h = ScaledSide(image.m_nHeight, fScaleY);
    // A scale giving no pixels leaves the image.
    if (w <= 0 || h <= 0) return -1;
    CRawImage out;
    if (!out.Init(w, h, 8, image.m_nXDpi)) return -1;
    out.m_nYDpi = image.m_nXDpi;
    const std::vector<FixedTap> cols = ResizerTaps(w, image.m_nWidth, fScaleX);
    const std::vector<FixedTap> rows = ResizerTaps(h, image.m_nHeight, fScaleY);
    // Separable: wy0 * H(y0) + wy1 * H(y1) with H(r) = wx0 * p(x0, r) +
    // wx1 * p(x1, r), the same integer as the four-term sum. Each source row
    // is interpolated once while consecutive output rows use it. Columns
    // outside the source are skipped (H marks them with a flag).
    std::vector<int32_t> bufA(static_cast<size_t>(w)), bufB(static_cast<size_t>(w));
    int32_t* upper = bufA.data();
    int32_t* lower = bufB.data();
    // -1 means that the buffer holds no row yet, which forces the first interpolation.
    int upperRow = -1, lowerRow = -1;
    auto horizontal = [&](int row, int32_t* outRow) {
        const unsigned char* p = image.m_lpRows[row];
        for (int x = 0; x < w; ++x) {
            const FixedTap& t = cols[static_cast<size_t>(x)];
            outRow[x] = t.i0 < 0 ? 0 : t.w0 * p[t.i0] + t.w1 * p[t.i1];
        }
    };
    // With no column inside, these start values make the loops below empty.
    int firstInside = w, lastInside = -1;
    for (int x = 0; x < w; ++x)
        if (cols[static_cast<size_t>(x)].i0 >= 0) {
            firstInside = std::min(firstInside, x);
            lastInside = x;
        }
    for (int y = 0; y < h; ++y) {
        const FixedTap& ty = rows[static_cast<size_t>(y)];
        if (ty.i0 < 0) continue;
        // The upper row has to be settled before the lower one. Moving from source rows 4 and 5 to
        // 5 and 6, the swap makes row 5 the upper buffer and only row 6 is computed; filling the
        // lower buffer first would overwrite row 5.
        if (ty.i0 != upperRow) {
            if (ty.i0 == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                horizontal(ty.i0, upper);
                upperRow = ty.i0;
            }
        }
        if (ty.i1 != lowerRow) {
            horizontal(ty.i1, lower);
            lowerRow = ty.i1;
        }
        unsigned char* o = out.m_lpRows[y];
        const int32_t* a = upper;
        const int32_t* b = lower;
        if (ty.w0 >= 0 && ty.w1 >= 0 && ty.w0 + ty.w1 <= 2048) {
            // |H| < 3072 x 255, so 2048 |H| fits 32 bits.
            const int32_t wy0 = ty.w0, wy1 = ty.w1;
            for (int x = firstInside; x <= lastInside; ++x) {
                // The shift by 22 removes both factors of 2048. Truncated weights can darken a
                // flat area by one: 200 x 2047 x 2048 comes out as 199.
                const int32_t q = (wy0 * a[x] + wy1 * b[x]) >> 22;
                o[x] = static_cast<unsigned char>(q < 0 ? 0 : q > 255 ? 255 : q);
            }
        } else {
            // Enlarging starts before the first pixel, so weights can be
            // negative or above 2048: 64-bit sums, limited both ways.
            for (int x = firstInside; x <= lastInside; ++x) {
                // With the row weights 2560 and -512, an upper value of 255 over a lower one of 0
                // gives 318, which is limited to 255; the reverse gives -64, limited to 0.
                const int64_t v = static_cast<int64_t>(ty.w0) * a[x] + static_cast<int64_t>(ty.w1) * b[x];
                const int64_t q = v >> 22;
                o[x] = static_cast<unsigned char>(q < 0 ? 0 : q > 255 ? 255 : q);
            }
        }
        // Columns outside the source keep 0 (none lie between inside ones).
    }
    image.AdoptPixels(out);
    return 0;
}

int CImageResizer::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    // The -1 for an image that is not 8-bit grey is dropped here, so such images pass through
    // unchanged and the step still returns 1.
    RunOverAllImages(images, index, nullptr, [this](CRawImage& image) { Process(image); });
    return 1;
}

}  // namespace libPelvarodinex
