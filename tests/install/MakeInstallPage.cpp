// Writes the page the installed-tree consumers read: an 8-bit PGM with one
// OCR-B character above a line of OCR-B text, black on white. Prints the
// character's box and the line's box (left top right bottom, right and
// bottom exclusive) on one line.
#include <cstdio>
#include <string>
#include <vector>

#include "support/KernalTextRender.h"

namespace {

const char kOcrB[] = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

struct Box {
    int left, top, right, bottom;
};

// The ink's bounding box grown by `margin` (kept inside the line image).
Box InkBox(const pxtest::GrayLine& g, int margin) {
    Box b = {g.width, g.height, 0, 0};
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.pixels[static_cast<size_t>(y) * g.width + x] < 128) {
                if (x < b.left) b.left = x;
                if (y < b.top) b.top = y;
                if (x + 1 > b.right) b.right = x + 1;
                if (y + 1 > b.bottom) b.bottom = y + 1;
            }
    b.left = b.left > margin ? b.left - margin : 0;
    b.top = b.top > margin ? b.top - margin : 0;
    b.right = b.right + margin < g.width ? b.right + margin : g.width;
    b.bottom = b.bottom + margin < g.height ? b.bottom + margin : g.height;
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUT.pgm CHARACTER LINE\n", argv[0]);
        return 2;
    }
    const std::string text = argv[3];
    const pxtest::GrayLine glyph = pxtest::RenderLine(std::u32string(1, static_cast<char32_t>(argv[2][0])), 40, 8, kOcrB);
    const pxtest::GrayLine line = pxtest::RenderLine(std::u32string(text.begin(), text.end()), 32, 8, kOcrB);
    if (!glyph.ok() || !line.ok()) {
        std::fprintf(stderr, "cannot render with %s\n", kOcrB);
        return 1;
    }
    const int width = glyph.width > line.width ? glyph.width : line.width;
    const int height = glyph.height + line.height;
    std::vector<unsigned char> page(static_cast<size_t>(width) * height, 255);
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            page[static_cast<size_t>(y) * width + x] = glyph.pixels[static_cast<size_t>(y) * glyph.width + x];
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            page[static_cast<size_t>(y + glyph.height) * width + x] = line.pixels[static_cast<size_t>(y) * line.width + x];

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    std::fprintf(f, "P5\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    if (std::fclose(f) != 0 || !written) return 1;

    const Box c = InkBox(glyph, 2);
    std::printf("%d %d %d %d %d %d %d %d\n", c.left, c.top, c.right, c.bottom, 0, glyph.height, line.width,
                glyph.height + line.height);
    return 0;
}
