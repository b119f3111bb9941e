/*
 * Builds 1-bit images from sizes or text drawings and turns images back into pixel counts or text,
 * so a test can draw its input and print its result.
 */
#include "support/CompsPaint.h"

#include "support/Paint.h"

namespace pxtest {

CRawImage Binary(int width, int height, int dpi) {
    CRawImage image;
    image.Init(width, height, 1, dpi);
    return image;
}

CRawImage BinaryFromArt(const std::vector<std::string>& art) {
    size_t width = 0;
    // The widest row sets the width and shorter rows stay white on the right: a row of two marks
    // above a row of one gives a 2 by 2 image with three black pixels.
    for (const std::string& row : art) width = row.size() > width ? row.size() : width;
    CRawImage image = Binary(static_cast<int>(width), static_cast<int>(art.size()));
    for (size_t y = 0; y < art.size(); ++y)
        for (size_t x = 0; x < art[y].size(); ++x)
            if (art[y][x] == '#') SetBlack(image, static_cast<int>(x), static_cast<int>(y), true);
    return image;
}

int BinCount(const CRawImage& image) {
    int n = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) n += BlackAt(image, x, y) ? 1 : 0;
    return n;
}

std::string BinArt(const CRawImage& image) {
    std::string s;
    for (int y = 0; y < image.m_nHeight; ++y) {
        for (int x = 0; x < image.m_nWidth; ++x) s += BlackAt(image, x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

}  // namespace pxtest
