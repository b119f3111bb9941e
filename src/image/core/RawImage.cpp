/*
 * Copies images by handing everything to CDib, and reads or writes single pixels through the row
 * table. Reads pull a stray coordinate back to the nearest edge, while writes outside the image
 * are dropped. Both bit readers end in one shared helper, which does the clamping.
 */
#include "image/core/RawImage.h"
#include "image/core/BitPixels.h"

CRawImage::CRawImage() {}

CRawImage::CRawImage(const wchar_t*) {}

CRawImage::CRawImage(const CRawImage& source) : CDib(source) {}

CRawImage::~CRawImage() {}

CRawImage& CRawImage::operator=(const CRawImage& source) {
    CDib::operator=(source);
    return *this;
}

CRawImage& CRawImage::operator=(const CDib& source) {
    CDib::operator=(source);
    return *this;
}

namespace {

// With width 100, x = 100 reads column 99 and x = -5 reads column 0. On a 0 answer *black is left
// untouched.
int ReadBit(unsigned char* const* rows, int width, int height, int x, int y, bool* black) {
    if (width <= 0 || height <= 0) return 0;
    if (x < 0) x = 0;
    if (x > width - 1) x = width - 1;
    if (y < 0) y = 0;
    if (y > height - 1) y = height - 1;
    const unsigned char* row = rows[y];
    if (!row) return 0;
    if (black) *black = pxbits::Black(row, x);
    return 1;
}

}  // namespace

int CRawImage::GetBincolor(int x, int y, bool* black) const {
    if (m_nBitCount != 1 || !m_lpRows || !black) return 0;
    return ReadBit(m_lpRows, m_nWidth, m_nHeight, x, y, black);
}

// This image's depth is not tested: the given rows are read as 1-bit and must cover m_nHeight
// rows.
int CRawImage::GetBincolor(unsigned char** rows, int x, int y, bool* black) const {
    if (!rows || !m_lpRows || !black || m_nWidth <= 0 || m_nHeight <= 0) return 0;
    // The given table is read only where this image has the row.
    const int cy = y < 0 ? 0 : (y > m_nHeight - 1 ? m_nHeight - 1 : y);
    if (!m_lpRows[cy]) return 0;
    return ReadBit(rows, m_nWidth, m_nHeight, x, y, black);
}

int CRawImage::Setpointcolor(int row, int col, unsigned long color) {
    if (IsEmpty() || row < 0 || row >= m_nHeight || col < 0 || col >= m_nWidth) return 1;
    unsigned char* p = m_lpRows[row];
    if (!p) return 1;
    if (m_nBitCount == 8) {
        p[col] = static_cast<unsigned char>(color & 0xFF);
    } else if (m_nBitCount == 24) {
        // Blue is stored first: 0x00FF8000 writes the bytes 255, 128, 0.
        p[3 * col] = static_cast<unsigned char>((color >> 16) & 0xFF);
        p[3 * col + 1] = static_cast<unsigned char>((color >> 8) & 0xFF);
        p[3 * col + 2] = static_cast<unsigned char>(color & 0xFF);
    }
    // Other depths arrive here unchanged and still report 1.
    return 1;
}

int CRawImage::Setpointcolor(int row, int col, bool black) {
    if (m_nBitCount != 1) return 0;
    if (IsEmpty() || row < 0 || row >= m_nHeight || col < 0 || col >= m_nWidth) return 1;
    unsigned char* p = m_lpRows[row];
    if (!p) return 1;
    pxbits::Put(p, col, black);
    return 1;
}
