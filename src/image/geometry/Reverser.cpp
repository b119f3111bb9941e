/*
 * Inverts the pixels of a rectangle by flipping their bits, in place in the source image. Process
 * and ProcessTo both go through InvertSource, and ProcessTo then copies the whole buffer to the
 * destination. The rectangle is read from the members, so SetRect has to come before either; until
 * then its zeros select the whole image.
 */
#include "image/geometry/Reverser.h"

#include <cstring>

#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"

CReverser::CReverser(CRawImage* source)
    : CImageProcessor(source), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0) {}

CReverser::~CReverser() {}

void CReverser::SetRect(tagRECT rect) {
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
}

void CReverser::InvertSource() {
    CRawImage* img = m_pSrcImage;
    int left = m_nLeft, top = m_nTop, right = m_nRight, bottom = m_nBottom;
    // Tested before the limits are applied, so a rectangle such as (-5, -5, 0, 0) ends up empty
    // and is not taken for the whole image.
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        right = img->m_nWidth;
        bottom = img->m_nHeight;
    }
    // Rectangles come from callers and template files: keep them inside.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > img->m_nWidth) right = img->m_nWidth;
    if (bottom > img->m_nHeight) bottom = img->m_nHeight;
    if (right <= left || bottom <= top) return;

    for (int y = top; y < bottom; ++y) {
        unsigned char* row = img->m_lpRows[y];
        if (!row) continue;
        if (img->m_nBitCount == 8) {
            for (int x = left; x < right; ++x) row[x] = static_cast<unsigned char>(~row[x]);
        } else if (img->m_nBitCount == 24) {
            unsigned char* p = row + 3 * left;
            unsigned char* end = row + 3 * right;
            for (; p < end; ++p) *p = static_cast<unsigned char>(~*p);
        } else {
            // Whole bytes in the middle, masks at the two ends.
            const int firstByte = left >> 3;
            const int lastByte = (right - 1) >> 3;
            // The leftmost pixel is the high bit. For left 3 and right 13, headMask is 0x1F
            // (pixels 3 to 7) and tailMask is 0xF8 (pixels 8 to 12).
            const unsigned char headMask = static_cast<unsigned char>(0xFF >> (left & 7));
            const unsigned char tailMask = static_cast<unsigned char>(0xFF << (7 - ((right - 1) & 7)));
            // Both ends in one byte need the common bits of the masks: pixels 2 to 4 give 0x3F &
            // 0xF8 = 0x38. Two separate XORs would flip those bits back.
            if (firstByte == lastByte) {
                row[firstByte] = static_cast<unsigned char>(row[firstByte] ^ (headMask & tailMask));
                continue;
            }
            row[firstByte] = static_cast<unsigned char>(row[firstByte] ^ headMask);
            for (int b = firstByte + 1; b < lastByte; ++b) row[b] = static_cast<unsigned char>(~row[b]);
            row[lastByte] = static_cast<unsigned char>(row[lastByte] ^ tailMask);
        }
    }
}

int CReverser::Process() {
    if (!m_pSrcImage || m_pSrcImage->IsEmpty()) return 0;
    InvertSource();
    return 1;
}

int CReverser::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 0;
    if (!destination || destination == src) return Process();
    // Made before the inversion, so a failure here leaves the source unchanged.
    if (!destination->Init(src->m_nWidth, src->m_nHeight, src->m_nBitCount, src->m_nXDpi)) return 0;
    // Must precede the copy, which carries the inverted pixels and those outside the rectangle
    // alike.
    InvertSource();
    if (destination->m_nLineBytes == src->m_nLineBytes)
        std::memcpy(destination->m_lpBits, src->m_lpBits,
                    static_cast<size_t>(src->m_nHeight) * static_cast<size_t>(src->m_nLineBytes));
    return 1;
}

int CRawImage::Invert(CRawImage* destination, tagRECT rect) {
    CReverser reverser(this);
    reverser.SetRect(rect);
    return RunOperator(reverser, destination);
}
