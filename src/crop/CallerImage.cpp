/*
 * Copies caller pixel memory into CRawImage objects and derives 8-bit gray images. The builders
 * unload the target, test the arguments, allocate, and only then copy row by row. CallerGray goes
 * through ImageFromBuffer, while GrayCopy starts from an image that already exists.
 */
#include "crop/CallerImage.h"

#include <string.h>

#include <algorithm>

namespace pxcrop {

bool CallerSizesUsable(const void* data, int width, int height, int bitCount) {
    if (!data || width < 1 || height < 1) return false;
    return bitCount == 1 || bitCount == 8 || bitCount == 24;
}

int ImageFromBuffer(CRawImage& image, const unsigned char* buffer, int width, int height, int bitCount,
                    int stride) {
    if (!image.IsEmpty()) image.Unload();
    if (!CallerSizesUsable(buffer, width, height, bitCount) || stride < 0) return 0;
    if (!image.InitForOverwrite(width, height, bitCount, 300)) return 0;
    const size_t lineBytes = static_cast<size_t>(image.m_nLineBytes);
    // The source advances by step, but at most one padded line is copied. With 104 line bytes, a
    // stride of 120 copies 104 and skips 16; a stride of 101 copies 101 and clears 3.
    const size_t step = stride > 0 ? static_cast<size_t>(stride) : lineBytes;
    const size_t copied = std::min(step, lineBytes);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image.m_lpRows[y];
        memcpy(row, buffer + static_cast<size_t>(y) * step, copied);
        // A stride under the padded length leaves only padding to clear.
        if (copied < lineBytes) memset(row + copied, 0, lineBytes - copied);
    }
    return 1;
}

int ImageFromRows(CRawImage& image, unsigned char* const* rows, int width, int height, int bitCount) {
    if (!image.IsEmpty()) image.Unload();
    if (!CallerSizesUsable(rows, width, height, bitCount)) return 0;
    // The whole table is checked before allocation, so a null row cannot leave a half-filled
    // image.
    for (int y = 0; y < height; ++y)
        if (!rows[y]) return 0;
    if (!image.InitForOverwrite(width, height, bitCount, 300)) return 0;
    const size_t lineBytes = static_cast<size_t>(image.m_nLineBytes);
    // Reads the full padded line, so each caller row must provide that many bytes and not just its
    // pixels.
    for (int y = 0; y < height; ++y) memcpy(image.m_lpRows[y], rows[y], lineBytes);
    return 1;
}

int CallerGray(CRawImage& gray, const unsigned char* buffer, int width, int height, int bitCount) {
    if (bitCount != 8 && bitCount != 24) {
        if (!gray.IsEmpty()) gray.Unload();
        return 0;
    }
    // The stride is left at 0 here, so the caller's rows must be padded.
    if (bitCount == 8) return ImageFromBuffer(gray, buffer, width, height, 8);
    CRawImage colour;
    if (!ImageFromBuffer(colour, buffer, width, height, 24)) return 0;
    // Into gray: the in-place conversion would copy the frame first.
    return colour.TrueColorToGray(&gray, -1) && !gray.IsEmpty() ? 1 : 0;
}

int GrayCopy(CRawImage& image, CRawImage& gray) {
    if (image.IsEmpty()) return 0;
    if (image.m_nBitCount == 24) return image.TrueColorToGray(&gray, -1) ? 1 : 0;
    if (image.m_nBitCount == 1) return image.BinToGray(&gray) ? 1 : 0;
    // The assignment reports nothing itself; testing the copy for emptiness turns a failed one
    // into 0.
    gray = image;
    return gray.IsEmpty() ? 0 : 1;
}

}  // namespace pxcrop
