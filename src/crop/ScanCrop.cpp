// The scan auto-crop and the photo confirmation of the facade: a fresh
// auto-crop object per call, large pages pre-scaled, rectangles mapped back.
#include <string.h>

#include <algorithm>
#include <cmath>

#include "crop/ImageProcess.h"
#include "crop/ScanScale.h"
#include "image/geometry/ImageScale.h"

// Finds crop rectangles on scanned pages and photos and maps them back to the caller's pixels.
// AutoCropImage copies the rows, scales the page by a factor chosen from kind and pixel count,
// runs the search and divides the rectangles by that factor. ConfirmPhotoSide takes one contiguous
// buffer, searches its gray form, halved when large, and multiplies back. Both publish through
// m_vecCropRect, m_vecCropKind and m_vecCropAngle, which keep their earlier content when a call is
// refused early.
float ScanPreScaleFactor(int kind, int64_t pixels) {
    if (kind == 1 || kind == 2) return pixels > 5009999 ? 0.5f : 1.0f;
    if (kind != 0 && (kind < 3 || kind > 6)) return 1.0f;
    static const struct {
        int64_t above;
        float factor;
    } kLadder[] = {{15009999, 0.25f}, {10009999, 0.3f}, {7009999, 0.4f}, {5009999, 0.5f},
                   {3009999, 0.6f},   {2009999, 0.9f},  {799999, 1.0f}};
    // The steps run from the largest threshold down, so the first match decides. With kind 0, 3000
    // x 4000 = 12000000 pixels fails 15009999, passes 10009999 and gets 0.3.
    for (const auto& step : kLadder)
        if (pixels > step.above) return step.factor;
    return 1.5f;
}

namespace {

int ToInt(double v) {
    // The negated comparison also catches NaN. Casting a NaN or an out-of-range double to int
    // would be undefined.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int>(v);
}

}  // namespace

int CImageProcess::AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int kind, int& count,
                                 bool& horizontal) {
    // Refused before anything is built: every row must be there.
    if (width < 1 || height < 1 || !rows) return 0;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return 0;
    for (int y = 0; y < height; ++y)
        if (!rows[y]) return 0;
    SetSubKernalTypeTY(kind);
    CRawImage page;
    if (!page.Init(width, height, bitCount, 300)) return 0;
    // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes. Caller rows therefore need no
    // padding.
    const size_t pixelBytes = (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 7) / 8;
    for (int y = 0; y < height; ++y) memcpy(page.m_lpRows[y], rows[y], pixelBytes);

    const float factor = ScanPreScaleFactor(kind, static_cast<int64_t>(width) * height);
    CRawImage scaled;
    CRawImage* work = &page;
    if (factor != 1.0f) {
        if (!CImageScale::ImageScale(&page, &scaled, factor, factor, true) || !scaled.HasPixels()) return 0;
        work = &scaled;
    }
    CAutoCrop crop;
    const int result = crop.AutoCrop(*work, kind);

    m_vecCropRect = crop.m_vecCardRect;
    m_vecCropKind = crop.m_vecCardKind;
    m_vecCropAngle = crop.m_vecCardAngle;
    count = static_cast<int>(m_vecCropRect.size());
    // At factor 1 the rectangles pass through as found, without the clamping below. At 0.5 a left
    // of 100 becomes 200, and a left of 0 becomes 1.
    if (std::fabs(factor - 1.0f) > 0.000001f) {
        for (tagRECT& r : m_vecCropRect) {
            r.left = std::max(1, ToInt(r.left / factor));
            r.top = std::max(1, ToInt(r.top / factor));
            r.right = std::min(width - 1, ToInt(r.right / factor));
            r.bottom = std::min(height - 1, ToInt(r.bottom / factor));
        }
    }
    horizontal = crop.m_bHorizontal;
    return result;
}

int CImageProcess::ConfirmPhotoSide(unsigned char* buffer, int width, int height, int bitCount) {
    if (!buffer || width < 1 || height < 1 || bitCount < 1) return -1;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return -1;
    if (JudgeInputImg(width, height)) {
        m_vecCropRect.assign(1, tagRECT{0, 0, width, height});
        m_vecCropKind.assign(1, 0);
        m_vecCropAngle.assign(1, 0.0f);
        return -2;
    }
    CRawImage source;
    if (!source.InitForOverwrite(width, height, bitCount, 300)) return -1;
    // The caller's rows must be spaced by this image's own line length, so the buffer has to hold
    // height times lineBytes.
    const size_t lineBytes = static_cast<size_t>(source.m_nLineBytes);
    for (int y = 0; y < height; ++y) memcpy(source.m_lpRows[y], buffer + static_cast<size_t>(y) * lineBytes, lineBytes);
    CRawImage gray;
    if (bitCount == 8) gray = source;
    else if (bitCount == 24) source.TrueColorToGray(&gray, -1);
    else source.BinToGray(&gray);
    if (!gray.HasPixels()) return -1;

    int factor = 1;
    if (static_cast<int64_t>(width) * height > 3009999) {
        CRawImage half;
        gray.ReduceImage(&half, 2);
        if (!half.HasPixels()) return -1;
        gray = half;
        factor = 2;
    }
    CAutoCrop crop;
    int result = 0;
    // Any other method searches nothing: result stays 0 and the lists come from a freshly built
    // crop.
    if (m_nSideLineMethod == 3) result = crop.AutoPhotoCrop(gray, 0);

    m_vecCropRect = crop.m_vecCardRect;
    m_vecCropKind = crop.m_vecCardKind;
    m_vecCropAngle = crop.m_vecCardAngle;
    for (tagRECT& r : m_vecCropRect) {
        // The clamping applies at factor 1 too. Multiplying as double keeps a large coordinate
        // from overflowing int.
        r.left = std::max(1, ToInt(static_cast<double>(r.left) * factor));
        r.top = std::max(1, ToInt(static_cast<double>(r.top) * factor));
        r.right = std::min(width - 1, ToInt(static_cast<double>(r.right) * factor));
        r.bottom = std::min(height - 1, ToInt(static_cast<double>(r.bottom) * factor));
    }
    // Only an existing rectangle is confirmed; none leaves zeros.
    m_rcConfirm = m_vecCropRect.empty() ? tagRECT{0, 0, 0, 0} : m_vecCropRect.back();
    // The first kind is replaced by the orientation, 0 for horizontal and 1 otherwise, while
    // m_rcConfirm above takes the last rectangle.
    if (!m_vecCropRect.empty() && !m_vecCropKind.empty()) m_vecCropKind[0] = crop.m_bHorizontal ? 0 : 1;
    return result;
}
