#pragma once
// Ruled forms drawn in code for the ruling-line tests, benchmarks and fuzz
// seeds: rules of any thickness and slant, filled bars, tables, white gaps
// and character-like glyphs, painted black on white into a 1-, 8- or 24-bit
// image. The rules drawn are kept as the expected lines. Header only: the
// benchmarks and the fuzz targets use it too.
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/core/RawImage.h"

namespace pxtest {

// A rule as drawn: centre line from (x0, y0) to (x1, y1), thickness pixels
// across (rows for rules nearer horizontal, columns otherwise).
struct DrawnRule {
    double x0, y0, x1, y1;
    int thickness;
    bool Horizontal() const { return std::fabs(x1 - x0) >= std::fabs(y1 - y0); }
};

class RuledForm {
public:
    RuledForm(int width, int height)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, 0) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<DrawnRule>& Rules() const { return m_rules; }
    bool Black(int x, int y) const {
        return x >= 0 && y >= 0 && x < m_width && y < m_height && m_pixels[Index(x, y)] != 0;
    }

    // Black (or white) over [left, right) x [top, bottom), clipped.
    RuledForm& Fill(int left, int top, int right, int bottom, bool black = true) {
        for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, m_width); ++x) m_pixels[Index(x, y)] = black;
        return *this;
    }
    // Columns [x0, x1), rows [y, y + thickness).
    RuledForm& HRule(int x0, int x1, int y, int thickness) {
        m_rules.push_back({double(x0), y + (thickness - 1) / 2.0, double(x1 - 1), y + (thickness - 1) / 2.0, thickness});
        return Fill(x0, y, x1, y + thickness);
    }
    // Rows [y0, y1), columns [x, x + thickness).
    RuledForm& VRule(int x, int y0, int y1, int thickness) {
        m_rules.push_back({x + (thickness - 1) / 2.0, double(y0), x + (thickness - 1) / 2.0, double(y1 - 1), thickness});
        return Fill(x, y0, x + thickness, y1);
    }
    // A straight rule of any slant between two centre points, drawn as
    // `thickness` pixels across at every column (or row, when steep).
    RuledForm& Rule(double x0, double y0, double x1, double y1, int thickness) {
        m_rules.push_back({x0, y0, x1, y1, thickness});
        const bool flat = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
        const double a0 = flat ? x0 : y0, a1 = flat ? x1 : y1, b0 = flat ? y0 : x0, b1 = flat ? y1 : x1;
        const int from = static_cast<int>(std::lround(std::min(a0, a1))), to = static_cast<int>(std::lround(std::max(a0, a1)));
        for (int a = from; a <= to; ++a) {
            const double centre = a1 == a0 ? b0 : b0 + (b1 - b0) * (a - a0) / (a1 - a0);
            const int lo = static_cast<int>(std::lround(centre - (thickness - 1) / 2.0));
            for (int k = 0; k < thickness; ++k) Set(flat ? a : lo + k, flat ? lo + k : a);
        }
        return *this;
    }
    // rows x cols cells over [left, right) x [top, bottom), with rules of
    // `thickness` on every cell border.
    RuledForm& Table(int left, int top, int right, int bottom, int rows, int cols, int thickness) {
        for (int r = 0; r <= rows; ++r) {
            const int y = top + (bottom - top - thickness) * r / rows;
            HRule(left, right, y, thickness);
        }
        for (int c = 0; c <= cols; ++c) {
            const int x = left + (right - left - thickness) * c / cols;
            VRule(x, top, bottom, thickness);
        }
        return *this;
    }
    // `count` glyphs of w x h with strokes `stroke` wide from (x, y), `gap`
    // apart; each glyph is a few strokes chosen from the seed (always one
    // connected shape: a left or right stem joins the bars).
    RuledForm& Text(int x, int y, int count, int w, int h, int stroke, int gap, uint32_t seed) {
        uint32_t state = seed;
        for (int i = 0; i < count; ++i, x += w + gap) {
            state = state * 1664525u + 1013904223u;
            const uint32_t shape = state >> 8;
            const bool left = (shape & 1) || !(shape & 2);
            if (left) Fill(x, y, x + stroke, y + h);
            if (shape & 2) Fill(x + w - stroke, y, x + w, y + h);
            if (shape & 4) Fill(x, y, x + w, y + stroke);
            if (shape & 8) Fill(x, y + (h - stroke) / 2, x + w, y + (h + stroke) / 2);
            if (shape & 16) Fill(x, y + h - stroke, x + w, y + h);
        }
        return *this;
    }

    // 1-bit, or 8-bit (0 on 255), or 24-bit (black on white).
    CRawImage Image(int bitCount = 1, int dpi = 300) const {
        CRawImage image;
        image.Init(m_width, m_height, bitCount, dpi);
        PaintInto(image);
        return image;
    }
    // Into an image of this size and bit count 1, 8 or 24.
    void PaintInto(CRawImage& image) const {
        for (int y = 0; y < m_height && y < image.m_nHeight; ++y) {
            unsigned char* row = image.m_lpRows[y];
            for (int x = 0; x < m_width && x < image.m_nWidth; ++x) {
                const bool black = m_pixels[Index(x, y)] != 0;
                switch (image.m_nBitCount) {
                case 1:
                    if (black) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
                    else row[x >> 3] = static_cast<unsigned char>(row[x >> 3] & ~(0x80 >> (x & 7)));
                    break;
                case 8: row[x] = black ? 0 : 255; break;
                case 24: row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = black ? 0 : 255; break;
                default: break;
                }
            }
        }
    }

    // A form page: a title bar, two tables whose cells hold text, and
    // underlined fields with labels; sizes follow the page width (a 2480
    // wide page is A4 at 300 dpi).
    static RuledForm Page(int width, int height, uint32_t seed = 5) {
        RuledForm f(width, height);
        const double s = width / 2480.0;
        auto px = [s](double v) { return static_cast<int>(v * s + 0.5); };
        const int glyphW = std::max(px(26), 4), glyphH = std::max(px(38), 6), stroke = std::max(px(4), 1);
        f.Fill(px(150), px(150), width - px(150), px(230));  // title bar
        f.Text(px(200), px(300), 30, glyphW, glyphH, stroke, px(10), seed);
        int y = px(420);
        for (int t = 0; t < 2 && y < height - px(600); ++t) {
            const int rows = 8, cols = 4, rowH = px(110);
            const int left = px(150), right = width - px(150);
            f.Table(left, y, right, y + rows * rowH, rows, cols, std::max(px(3), 1));
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const int cellLeft = left + (right - left) * c / cols + px(25);
                    f.Text(cellLeft, y + r * rowH + (rowH - glyphH) / 2, 12, glyphW, glyphH, stroke, px(10),
                           seed + static_cast<uint32_t>(t * 97 + r * 13 + c));
                }
            y += rows * rowH + px(150);
        }
        for (int k = 0; y < height - px(200); ++k, y += px(130)) {
            f.Text(px(150), y - glyphH - px(6), 10, glyphW, glyphH, stroke, px(10), seed + 1000 + static_cast<uint32_t>(k));
            f.HRule(px(520), width - px(150), y, std::max(px(2), 1));
            f.Text(px(560), y - glyphH - px(8), 20 + k % 10, glyphW, glyphH, stroke, px(10),
                   seed + 2000 + static_cast<uint32_t>(k));
        }
        return f;
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * m_width + x; }
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_pixels[Index(x, y)] = 1;
    }

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
    std::vector<DrawnRule> m_rules;
};

}  // namespace pxtest
