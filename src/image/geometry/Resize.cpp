/*
 * Brings an image near a target size in place, by whole factors only. Process compares target and
 * image sides, then enlarges through ResizeImage, reduces through ReduceImage, or leaves the image
 * alone when the ratio lies from 0.8 to 1.4. The factor used is kept in m_nRatio, and the image
 * pointer is kept for CalReSizeRatio.
 */
#include "image/geometry/Resize.h"

#include <vector>

#include "image/geometry/ImageScale.h"
#include "image/core/RawImage.h"

ReSizeImage::ReSizeImage() : m_nTargetWidth(1280), m_nTargetHeight(960), m_nRatio(0), m_pImage(nullptr) {}

int ReSizeImage::SetReSizeParams(int width, int height) {
    m_nTargetWidth = width;
    m_nTargetHeight = height;
    return 1;
}

void ReSizeImage::SetReSizeRatio(float ratio) { m_nRatio = pxgeom::TruncToInt(ratio); }

float ReSizeImage::GetResizeRatio() { return static_cast<float>(m_nRatio); }

// Measures the image last given to Process, which must still exist. It truncates where ResizeImage
// rounds, so 1.9 gives 1 here and anything between 0 and 1 gives 0.
int ReSizeImage::CalReSizeRatio() {
    if (!m_pImage || !m_pImage->HasPixels()) return 0;
    const float a = static_cast<float>(m_nTargetWidth) / static_cast<float>(m_pImage->m_nWidth);
    const float b = static_cast<float>(m_nTargetHeight) / static_cast<float>(m_pImage->m_nHeight);
    m_nRatio = pxgeom::TruncToInt(a > b ? a : b);
    return 1;
}

int ReSizeImage::Process(CRawImage* image) {
    if (!image || !image->HasPixels()) return 0;
    m_pImage = image;
    m_nRatio = 0;
    const float W = static_cast<float>(image->m_nWidth), H = static_cast<float>(image->m_nHeight);
    const float a = static_cast<float>(m_nTargetWidth) / W;
    const float b = static_cast<float>(m_nTargetHeight) / H;
    const float m = a > b ? a : b;
    // ResizeImage rounds, so a ratio of 1.45 becomes 1 and leaves the pixels as they are;
    // enlargement starts at 1.5.
    if (m > 1.4f) return ResizeImage(image, m);
    if (m < 0.8f) {
        // The factor divides by the target sides.
        if (m_nTargetWidth <= 0 || m_nTargetHeight <= 0) return 0;
        // The side furthest above its target sets the factor: 3000 x 2000 towards 1280 x 960 gives
        // p = 2.34 and q = 2.08, so k = trunc(2.84) = 2.
        const float p = W / static_cast<float>(m_nTargetWidth), q = H / static_cast<float>(m_nTargetHeight);
        const int k = pxgeom::TruncToInt((p > q ? p : q) + 0.5f);
        m_nRatio = -k;
        CRawImage reduced;
        image->ReduceImage(&reduced, k);
        // A factor below 2 reduces nothing, and one past a side would
        // leave no rows or columns: the image stays.
        if (reduced.HasPixels()) image->Copy(&reduced);
    }
    return 1;
}

int ReSizeImage::ResizeImage(CRawImage* image, float ratio) {
    // Written as !(ratio > 0) so that NaN is refused too.
    if (!image || !image->HasPixels() || !(ratio > 0)) return 0;
    const double rr = ratio + 0.5;
    if (rr >= 2147483647.0) return 0;
    const int r = static_cast<int>(rr);
    m_nRatio = r;
    if (r == 1) return 1;
    const int bits = image->m_nBitCount;
    if (bits != 8 && bits != 24) return 0;
    // The products are formed in 64 bits so that the range check below sees the true sides.
    const int64_t W2 = static_cast<int64_t>(image->m_nWidth) * r, H2 = static_cast<int64_t>(image->m_nHeight) * r;
    if (W2 > INT32_MAX || H2 > INT32_MAX) return 0;
    CRawImage out;
    // Every output pixel is written below.
    if (!out.InitForOverwrite(static_cast<int>(W2), static_cast<int>(H2), bits, 300)) return 0;
    // Output index i reads source i / r with the fraction of i / r as weight.
    auto taps = [r](int count, int length) {
        std::vector<pxgeom::ScaleTap> t(static_cast<size_t>(count));
        const int last = length - 1;
        for (int i = 0; i < count; ++i) {
            const int x0 = i / r;
            pxgeom::ScaleTap& tap = t[static_cast<size_t>(i)];
            tap.i0 = x0 > last ? last : x0;
            tap.i1 = x0 + 1 > last ? last : x0 + 1;
            // For r = 3 and i = 4, x0 is 1 and the weight is trunc(0.333 * 2048) = 682. Past the
            // last source pixel both indices are the same, which repeats the edge.
            tap.w = static_cast<int32_t>((static_cast<double>(i) / r - x0) * 2048);
        }
        return t;
    };
    const std::vector<pxgeom::ScaleTap> cols = taps(static_cast<int>(W2), image->m_nWidth);
    const std::vector<pxgeom::ScaleTap> rows = taps(static_cast<int>(H2), image->m_nHeight);
    pxgeom::FixedBilinear(image->m_lpRows, bits / 8, out.m_lpRows, cols.data(), static_cast<int>(W2), rows.data(),
                          static_cast<int>(H2));
    // FixedBilinear reads the old rows, so the image changes only after it; a failure above leaves
    // the pixels untouched.
    image->AdoptPixels(out);
    return 1;
}
