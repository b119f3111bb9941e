/*
 * Measures pixels without changing the source: it counts black bits, averages the colour of one
 * column or row, and decides whether a page is blank. The blank test builds on the counter. It
 * first brings 8- and 24-bit pages to a binary working image, then checks for a single colour,
 * then for a large connected component, and last for the share of minority pixels.
 */
#include "image/ops/PixelMeasures.h"

#include "image/components/ConnectAnalyzer.h"

namespace {

// Each turn clears the lowest set bit, so the loop runs once per set bit: 10110 in binary takes
// three turns.
int BitsSet(unsigned v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

int CGetBlackCount::GetBlackCount(int& black, int& white) {
    CRawImage* img = m_pSrcImage;
    if (!img || img->IsEmpty() || img->m_nBitCount != 1) return 0;
    const int w = img->m_nWidth;
    const int whole = w >> 3;
    // The mask keeps only the pixels of a partly used last byte, whose leftmost pixel is the
    // highest bit. For w = 13, five pixels remain and 0xFF00 >> 5 gives 0xF8 in the low byte. With
    // 0 the byte is not read at all, as it may lie outside the row.
    const unsigned tailMask = (w & 7) ? (0xFF00u >> (w & 7)) & 0xFFu : 0u;
    int64_t count = 0;
    for (int y = 0; y < img->m_nHeight; ++y) {
        const unsigned char* p = img->m_lpRows[y];
        for (int i = 0; i < whole; ++i) {
            const unsigned v = p[i];
            if (v == 0) continue;
            count += v == 0xFF ? 8 : BitsSet(v);
        }
        if (tailMask) count += BitsSet(p[whole] & tailMask);
    }
    // black must be set by the caller, since the count is added to it, and white is derived from
    // the new total.
    black = static_cast<int>(black + count);
    white = static_cast<int>(static_cast<int64_t>(w) * img->m_nHeight - black);
    return 1;
}

int CRawImage::GetBlackCount(int& black, int& white) {
    CGetBlackCount op(this);
    op.GetBlackCount(black, white);
    return 1;
}

int CGetColumnRGB::GetRGB(int& red, int& green, int& blue, int column) {
    CRawImage* img = m_pSrcImage;
    if (!img || !img->HasPixels() || img->m_nBitCount != 24) return 0;
    // A column outside the image is moved to the nearest edge instead of being refused.
    if (column < 0) column = 0;
    if (column > img->m_nWidth - 1) column = img->m_nWidth - 1;
    int64_t r = 0, g = 0, b = 0;
    for (int y = 0; y < img->m_nHeight; ++y) {
        const unsigned char* p = img->m_lpRows[y] + 3 * column;
        // Pixels are stored blue, green, red.
        b += p[0];
        g += p[1];
        r += p[2];
    }
    red = static_cast<int>(r / img->m_nHeight);
    green = static_cast<int>(g / img->m_nHeight);
    blue = static_cast<int>(b / img->m_nHeight);
    return 1;
}

int CRawImage::GetColumnRGB(int& red, int& green, int& blue, int column) {
    CGetColumnRGB op(this);
    op.GetRGB(red, green, blue, column);
    return 1;
}

int CGetLineRGB::GetRGB(int& red, int& green, int& blue, int row) {
    CRawImage* img = m_pSrcImage;
    if (!img || !img->HasPixels() || img->m_nBitCount != 24) return 0;
    if (row < 0) row = 0;
    if (row > img->m_nHeight - 1) row = img->m_nHeight - 1;
    int64_t r = 0, g = 0, b = 0;
    const unsigned char* p = img->m_lpRows[row];
    for (int x = 0; x < img->m_nWidth; ++x, p += 3) {
        b += p[0];
        g += p[1];
        r += p[2];
    }
    red = static_cast<int>(r / img->m_nWidth);
    green = static_cast<int>(g / img->m_nWidth);
    blue = static_cast<int>(b / img->m_nWidth);
    return 1;
}

int CRawImage::GetLineRGB(int& red, int& green, int& blue, int row) {
    CGetLineRGB op(this);
    op.GetRGB(red, green, blue, row);
    return 1;
}

// ---- blank pages ----

int CJudgeBlank::IsBinBlank(CRawImage& image, int64_t& n) {
    int black = 0, white = 0;
    CGetBlackCount counter(&image);
    counter.GetBlackCount(black, white);
    n = black;
    const int64_t t = static_cast<int64_t>(image.m_nWidth) * image.m_nHeight;
    return (n == 0 || n == t) ? 1 : 0;
}

int CJudgeBlank::IsBlankPage(int resolution, int maxComponent, int ratio) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 1;
    CRawImage work;
    CRawImage* bin = src;
    if (src->m_nBitCount == 8) {
        src->GrayToBinary(&work, 6);
        bin = &work;
    } else if (src->m_nBitCount == 24) {
        CRawImage gray;
        src->TrueColorToGray(&gray, 0);
        gray.GrayToBinary(&work, 6);
        bin = &work;
    }
    // An image that could not be made binary counts as blank, as does an empty source.
    if (bin->IsEmpty() || bin->m_nBitCount != 1) return 1;
    int64_t n = 0;
    if (IsBinBlank(*bin, n)) return 1;
    const int64_t t = static_cast<int64_t>(bin->m_nWidth) * bin->m_nHeight;

    const int r = resolution < 50 ? 300 : resolution;
    // maxComponent is an area at the given resolution, so it scales with the product of both dpi
    // values: 100 at 300 becomes 400 for a 600 x 600 dpi page.
    const float limitF = static_cast<float>(maxComponent) *
                         (static_cast<float>(src->m_nXDpi) * static_cast<float>(src->m_nYDpi)) /
                         (static_cast<float>(r) * static_cast<float>(r));
    CConnectAnalyzer cc(bin);
    cc.Analyse(nullptr);
    // Counts are ints: a limit beyond their range (absurd dpi) is clamped
    // before the conversion, which would otherwise be undefined.
    const int64_t limit = limitF >= 4294967296.0f    ? INT64_MAX
                          : limitF <= -4294967296.0f ? INT64_MIN
                                                     : static_cast<int64_t>(limitF);
    for (int i = 0; i < cc.m_BlockList.m_nCount; ++i)
        if (cc.m_BlockList.m_pData[i].nCount > limit) return 0;

    // m counts the rarer colour and cannot be 0 here, because IsBinBlank has already returned for
    // one-colour pages. With 100 black pixels of 10000 the quotient is 99, so a ratio up to 99
    // means blank.
    const int64_t m = n < t - n ? n : t - n;
    return (t - m) / m >= ratio ? 1 : 0;
}

int CRawImage::IsBlankPage(int resolution, int maxComponent, int ratio) {
    CJudgeBlank op(this);
    return op.IsBlankPage(resolution, maxComponent, ratio);
}
