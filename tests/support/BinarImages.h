#pragma once
// Images for the binariser tests and benchmarks, drawn in code: gray and
// 1-bit row tables whose rows are separate allocations of exactly their
// length (so AddressSanitizer sees a read past a row end), and a text-like
// page with a shadow. Header only: the benchmarks use it too.
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace binartest {

inline uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

class GrayRows {
public:
    GrayRows(int width, int height, uint8_t fill = 255) : m_width(width), m_height(height) {
        for (int y = 0; y < height; ++y) {
            m_data.emplace_back(new unsigned char[static_cast<size_t>(width)]);
            std::fill(m_data.back().get(), m_data.back().get() + width, fill);
            m_rows.push_back(m_data.back().get());
        }
    }
    template <typename F>
    static GrayRows Painted(int width, int height, F paint) {
        GrayRows g(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) g.at(x, y) = static_cast<uint8_t>(paint(x, y));
        return g;
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    unsigned char& at(int x, int y) { return m_rows[y][x]; }
    unsigned char at(int x, int y) const { return m_rows[y][x]; }
    unsigned char** rows() { return m_rows.empty() ? &m_none : m_rows.data(); }

private:
    int m_width, m_height;
    std::vector<std::unique_ptr<unsigned char[]>> m_data;
    std::vector<unsigned char*> m_rows;
    unsigned char* m_none = nullptr;
};

// A 1-bit image, all white; rows of (width + 7) / 8 bytes.
class BitRows {
public:
    BitRows(int width, int height) : m_width(width), m_height(height) {
        const int bytes = (width + 7) / 8;
        for (int y = 0; y < height; ++y) {
            m_data.emplace_back(new unsigned char[static_cast<size_t>(bytes)]());
            m_rows.push_back(m_data.back().get());
        }
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    unsigned char** rows() { return m_rows.empty() ? &m_none : m_rows.data(); }
    bool black(int x, int y) const { return (m_rows[y][x >> 3] & (0x80 >> (x & 7))) != 0; }
    int CountBlack() const {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) n += black(x, y);
        return n;
    }
    // One byte per pixel, 1 for black.
    std::vector<uint8_t> Snapshot() const {
        std::vector<uint8_t> v;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) v.push_back(black(x, y));
        return v;
    }
    bool operator==(const BitRows& o) const {
        if (o.m_width != m_width || o.m_height != m_height) return false;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (black(x, y) != o.black(x, y)) return false;
        return true;
    }

private:
    int m_width, m_height;
    std::vector<std::unique_ptr<unsigned char[]>> m_data;
    std::vector<unsigned char*> m_rows;
    unsigned char* m_none = nullptr;
};

// A page of glyph-like strokes (2 or 3 pixels thick, 120 levels darker than
// the paper under them) on paper that a shadow darkens from 230 to 130 at
// 1.5 levels per pixel across the middle of the page. stroke holds 0 for
// paper and the stroke's number (from 1) for its pixels.
struct TextPage {
    int width = 0, height = 0;
    std::vector<uint8_t> gray;
    std::vector<int32_t> stroke;
    int strokes = 0;

    uint8_t Paper(int x, int y) const {
        const double shade = std::min(std::max((x - width / 2) * 1.5, 0.0), 100.0);
        return static_cast<uint8_t>(230 - shade - 10.0 * y / std::max(height, 1));
    }
};

inline TextPage DrawTextPage(int width, int height, uint32_t seed = 7) {
    TextPage page;
    page.width = width;
    page.height = height;
    page.gray.resize(static_cast<size_t>(width) * height);
    page.stroke.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) page.gray[static_cast<size_t>(y) * width + x] = page.Paper(x, y);

    auto dab = [&](int x, int y, int size, int id) {
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const size_t i = static_cast<size_t>(py) * width + px;
                page.stroke[i] = id;
                page.gray[i] = static_cast<uint8_t>(page.Paper(px, py) - 120);
            }
    };
    auto line = [&](int x0, int y0, int x1, int y1, int size) {
        const int id = ++page.strokes;
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int s = 0; s <= steps; ++s) {
            const int x = x0 + (steps ? (x1 - x0) * s / steps : 0);
            const int y = y0 + (steps ? (y1 - y0) * s / steps : 0);
            dab(x, y, size, id);
        }
    };

    uint32_t state = seed;
    const int cellW = 12, cellH = 18, gap = 5, lineStep = 30, margin = 16;
    for (int top = margin; top + cellH <= height - margin; top += lineStep) {
        for (int left = margin; left + cellW <= width - margin; left += cellW + gap) {
            if (NextRandom(state) % 9 == 0) continue;  // a space between words
            const int size = 2 + static_cast<int>(NextRandom(state) % 2);
            const int x0 = left, x1 = left + cellW - size, y0 = top, y1 = top + cellH - size;
            const int ym = (y0 + y1) / 2;
            const unsigned shape = NextRandom(state);
            int drawn = 0;
            if (shape & 1) line(x0, y0, x0, y1, size), ++drawn;
            if (shape & 2) line(x1, y0, x1, y1, size), ++drawn;
            if (shape & 4) line(x0, y0, x1, y0, size), ++drawn;
            if (shape & 8) line(x0, ym, x1, ym, size), ++drawn;
            if (shape & 16) line(x0, y1, x1, y1, size), ++drawn;
            if ((shape & 32) || drawn == 0) line(x0, y1, x1, y0, size);
        }
    }
    return page;
}

}  // namespace binartest
