/*
 * Renders a string to a gray bitmap with FreeType and, on request, packs that bitmap to one bit
 * per pixel. RenderLine walks the text twice, first adding up advances to size the bitmap, then
 * painting glyph by glyph along a pen position. Both line types carry row pointers into their own
 * pixel buffer, for code that takes an image as an array of rows.
 */
#pragma once
// Text lines rendered with FreeType for the kernel's tests and benchmark:
// black text on white, 8-bit gray, with a margin around the ink.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace pxtest {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct GrayLine {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // width x height, 0 black
    std::vector<unsigned char*> rows;
    bool ok() const { return width > 0 && height > 0; }
    // Rebuilds the pointers from the current buffer; needed again after pixels is reallocated or
    // the line is copied, since copied pointers still refer to the source.
    void Rows() {
        rows.resize(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * width;
    }
};

// Renders the code points in one line at `pixelSize` pixels per em.
inline GrayLine RenderLine(const std::u32string& text, int pixelSize, int margin = 8,
                           const char* font = kDejaVuSans) {
    // Returned as it is, with ok() false, when FreeType or the font cannot be opened.
    GrayLine line;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return line;
    FT_Face face;
    if (FT_New_Face(lib, font, 0, &face)) {
        FT_Done_FreeType(lib);
        return line;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // FreeType gives these in 1/64 pixel, and the descender is negative below the baseline: -300
    // >> 6 is -5, so descent becomes 5.
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    int advance = 0;
    for (char32_t c : text) {
        // A character that fails to load adds no width here and is skipped when painting too.
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT)) continue;
        advance += static_cast<int>(face->glyph->advance.x >> 6);
    }
    line.width = advance + 2 * margin;
    line.height = ascent + descent + 2 * margin;
    line.pixels.assign(static_cast<size_t>(line.width) * line.height, 255);
    int pen = margin;
    const int baseline = margin + ascent;
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int x0 = pen + face->glyph->bitmap_left;
        const int y0 = baseline - face->glyph->bitmap_top;
        for (unsigned int y = 0; y < bm.rows; ++y) {
            for (unsigned int x = 0; x < bm.width; ++x) {
                const int px = x0 + static_cast<int>(x), py = y0 + static_cast<int>(y);
                if (px < 0 || py < 0 || px >= line.width || py >= line.height) continue;
                // Rows lie pitch bytes apart, which may differ from the glyph's width.
                const unsigned char ink = bm.buffer[y * static_cast<unsigned int>(bm.pitch) + x];
                unsigned char& dst = line.pixels[static_cast<size_t>(py) * line.width + px];
                const int v = 255 - ink;
                // Keeping the darker value stops a glyph's blank pixels from erasing a neighbour
                // it overlaps.
                if (v < dst) dst = static_cast<unsigned char>(v);
            }
        }
        pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    line.Rows();
    return line;
}

inline GrayLine RenderLine(const std::string& ascii, int pixelSize, int margin = 8) {
    return RenderLine(std::u32string(ascii.begin(), ascii.end()), pixelSize, margin);
}

// A 1-bit copy (set bits black, rows padded to 4 bytes) of a gray line.
struct BinaryLine {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::vector<unsigned char> bits;
    std::vector<unsigned char*> rows;
};

// The test is strict, so at the default threshold 127 turns black and 128 stays white; the
// leftmost pixel goes into a byte's highest bit.
inline BinaryLine Binarise(const GrayLine& gray, int threshold = 128) {
    BinaryLine bin;
    bin.width = gray.width;
    bin.height = gray.height;
    // Rounds up to whole 32-bit words: 33 pixels give 8 bytes.
    bin.bytesPerLine = ((gray.width + 31) / 32) * 4;
    bin.bits.assign(static_cast<size_t>(bin.bytesPerLine) * bin.height, 0);
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x)
            if (gray.pixels[static_cast<size_t>(y) * gray.width + x] < threshold)
                bin.bits[static_cast<size_t>(y) * bin.bytesPerLine + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    bin.rows.resize(static_cast<size_t>(bin.height));
    for (int y = 0; y < bin.height; ++y) bin.rows[static_cast<size_t>(y)] = bin.bits.data() + static_cast<size_t>(y) * bin.bytesPerLine;
    return bin;
}

}  // namespace pxtest
