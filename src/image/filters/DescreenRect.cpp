/*
 * Replaces blocks of an image rectangle by their mean colour, or by the majority colour in 1-bit
 * images. CRawImage::DescreenRect sets the rectangle and block size on an operator and hands it to
 * RunOperator. ProcessTo works on a copy of the source and Process on the source itself; both end
 * in Pixelate, which measures and fills block by block. Both setters have to run first, since a
 * new operator has an empty rectangle and a block size of 0, which is refused.
 */
#include "image/filters/DescreenRect.h"

#include <stdint.h>

#include <algorithm>

#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"

namespace {

// One block's value: bytes for 8- and 24-bit images, black for 1-bit ones.
struct BlockValue {
    uint8_t c[3] = {0, 0, 0};
    bool black = false;
};



BlockValue Measure(const CRawImage& img, int x0, int y0, int s) {
    BlockValue v;
    // The mean is truncated, not rounded: a 2 x 2 block summing to 43 gives 43 / 4 = 10.
    const int64_t area = static_cast<int64_t>(s) * s;
    if (img.m_nBitCount == 1) {
        int64_t black = 0;
        for (int y = y0; y < y0 + s; ++y)
            for (int x = x0; x < x0 + s; ++x) black += pxbits::Black(img.m_lpRows[y], x) ? 1 : 0;
        // A tie goes to black: two black pixels in a 2 x 2 block give 4 >= 4.
        v.black = 2 * black >= area;
        return v;
    }
    const int channels = img.m_nBitCount / 8;
    for (int c = 0; c < channels; ++c) {
        int64_t sum = 0;
        for (int y = y0; y < y0 + s; ++y) {
            const unsigned char* row = img.m_lpRows[y];
            for (int x = x0; x < x0 + s; ++x) sum += row[channels * x + c];
        }
        v.c[c] = static_cast<uint8_t>(sum / area);
    }
    return v;
}

// Columns [x0, x1) of rows [y0, y1) take the value.
void Fill(CRawImage& img, int x0, int y0, int x1, int y1, const BlockValue& v) {
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = img.m_lpRows[y];
        if (img.m_nBitCount == 1) {
            for (int x = x0; x < x1; ++x) pxbits::Put(row, x, v.black);
        } else if (img.m_nBitCount == 8) {
            std::fill(row + x0, row + x1, v.c[0]);
        } else {
            for (int x = x0; x < x1; ++x) {
                row[3 * x] = v.c[0];
                row[3 * x + 1] = v.c[1];
                row[3 * x + 2] = v.c[2];
            }
        }
    }
}

}  // namespace

CDescreenRect::CDescreenRect(CRawImage* source)
    : CImageProcessor(source), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0), m_nScale(0) {}

CDescreenRect::~CDescreenRect() {}

void CDescreenRect::SetRect(const tagRECT& rect) {
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
}

void CDescreenRect::SetScale(int size) { m_nScale = size; }

// Needs a positive m_nScale, because it divides by it; both callers check that first.
void CDescreenRect::Pixelate(CRawImage& img) const {
    if (img.IsEmpty() || (img.m_nBitCount != 1 && img.m_nBitCount != 8 && img.m_nBitCount != 24)) return;
    const int s = m_nScale;
    // The rectangle comes from the caller: only its part inside the image.
    const int left = std::max<int>(m_nLeft, 0);
    const int top = std::max<int>(m_nTop, 0);
    const int right = std::min<int>(m_nRight, img.m_nWidth);
    const int bottom = std::min<int>(m_nBottom, img.m_nHeight);
    if (right <= left || bottom <= top) return;
    // Blocks are counted from the clipped corner, so a rectangle starting at -3 has its first
    // block at 0.
    const int blocksX = (right - left) / s;
    const int blocksY = (bottom - top) / s;
    // Without one whole block there is no value to spread.
    if (blocksX == 0 || blocksY == 0) return;
    BlockValue last;
    for (int by = 0; by < blocksY; ++by) {
        const int y0 = top + by * s;
        for (int bx = 0; bx < blocksX; ++bx) {
            const int x0 = left + bx * s;
            // Measuring and filling in one pass works in place because blocks never overlap: no
            // block reads pixels already overwritten.
            last = Measure(img, x0, y0, s);
            Fill(img, x0, y0, x0 + s, y0 + s, last);
        }
        // Columns right of the last whole block repeat that block; the range is empty when the
        // width divides evenly.
        Fill(img, left + blocksX * s, y0, right, y0 + s, last);
    }
    // Here last is the bottom right block. With a 10 x 7 rectangle and size 4, rows 4 to 6 take
    // the value of the block at columns 4 to 7, across all 10 columns.
    Fill(img, left, top + blocksY * s, right, bottom, last);
}

int CDescreenRect::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty() || !destination || m_nScale <= 0) return 0;
    // Copying an image onto itself is avoided by working in place.
    if (destination == src) return Process();
    if (!destination->Init(src->m_nWidth, src->m_nHeight, src->m_nBitCount, 300)) return 0;
    if (!destination->Copy(src)) return 0;
    Pixelate(*destination);
    return 1;
}

int CDescreenRect::Process() {
    if (m_nScale <= 0) return 0;
    if (m_pSrcImage) Pixelate(*m_pSrcImage);
    return 1;
}

int CRawImage::DescreenRect(tagRECT& rect, int size, CRawImage* destination) {
    CDescreenRect descreen(this);
    descreen.SetRect(rect);
    descreen.SetScale(size);
    return RunOperator(descreen, destination);
}
