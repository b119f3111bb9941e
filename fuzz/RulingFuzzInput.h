#pragma once
// The input of the ruling-line fuzz targets: an image (bit count, size, ink
// level), a parameter set, a rectangle and the things drawn on white (rules,
// filled boxes, dots), read from the front of the bytes; missing bytes read
// as 0. RulingInput::Encode writes the same layout for the seeds.
//
//   u8 bits (0: 1, 1: 8, 2: 24, 3: 16, 4: 32, 5: 0, other: 1)
//   u16 width, u16 height (each 1 + value % 2048 when its top bit is set,
//             else 1 + value % 256: most inputs stay small and fast), u8 ink
//             (gray level of black)
//   u8 flags: bits 0-1 parameters (0 frame set, 1 defaults, 2 read below,
//             3 none set); bits 2-3 rectangle (0 whole image, 1 read below,
//             2 whole image reversed, 3 one past the image); bits 4-5 what
//             runs (0 all three, 1 the horizontal detector, 2 the vertical
//             one, 3 the frame detector)
//   [8 x i16 parameters] [4 x i32 left, top, right, bottom]
//   u8 rules, each u16 x0, y0, x1, y1, u8 thickness (1 + value % 24)
//   u8 boxes, each u16 left, top, u8 width, u8 height
//   the rest: dots, u16 x, u16 y each (at most 4096)
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lines/ruling/DirLine.h"
#include "support/RuledForm.h"

namespace pxfuzz {

class FrontReader {
public:
    FrontReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint32_t U8() { return m_at < m_size ? m_data[m_at++] : 0u; }
    uint32_t U16() {
        const uint32_t lo = U8();
        return lo | (U8() << 8);
    }
    int32_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() {
        const uint32_t lo = U16();
        return static_cast<int32_t>(lo | (U16() << 16));
    }
    size_t Left() const { return m_at < m_size ? m_size - m_at : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct RulingInput {
    struct Rule {
        int x0, y0, x1, y1, thickness;
    };
    struct Box {
        int left, top, width, height;
    };
    int bitsCode = 0;
    int width = 1, height = 1;
    int ink = 0;
    int paramsMode = 0;
    int rectMode = 0;
    int runs = 0;
    ParameterStruct params = FrameDetectParams();
    tagRECT rect = {0, 0, 0, 0};
    std::vector<Rule> rules;
    std::vector<Box> boxes;
    std::vector<std::pair<int, int>> dots;

    int BitCount() const {
        static const int kBits[] = {1, 8, 24, 16, 32, 0};
        return bitsCode >= 0 && bitsCode < 6 ? kBits[bitsCode] : 1;
    }

    static int Size(uint32_t v) { return 1 + static_cast<int>(v & 0x8000 ? v % 2048 : v % 256); }
    static uint32_t SizeCode(int size) { return size > 256 ? 0x8000u | static_cast<uint32_t>(size - 1) : static_cast<uint32_t>(size - 1); }

    static RulingInput Decode(const uint8_t* data, size_t size) {
        FrontReader in(data, size);
        RulingInput r;
        r.bitsCode = static_cast<int>(in.U8());
        r.width = Size(in.U16());
        r.height = Size(in.U16());
        r.ink = static_cast<int>(in.U8());
        const uint32_t flags = in.U8();
        r.paramsMode = static_cast<int>(flags & 3);
        r.rectMode = static_cast<int>((flags >> 2) & 3);
        r.runs = static_cast<int>((flags >> 4) & 3);
        if (r.paramsMode == 1) r.params = DefaultDetectParams();
        if (r.paramsMode == 2) {
            int32_t* p = &r.params.nValleyDepth;
            for (int k = 0; k < 8; ++k) p[k] = in.I16();
        }
        const tagRECT whole = {0, 0, r.width - 1, r.height - 1};
        switch (r.rectMode) {
        case 0: r.rect = whole; break;
        case 1:
            r.rect.left = in.I32();
            r.rect.top = in.I32();
            r.rect.right = in.I32();
            r.rect.bottom = in.I32();
            break;
        case 2: r.rect = tagRECT{whole.right, whole.bottom, 0, 0}; break;
        default: r.rect = tagRECT{0, 0, r.width, r.height}; break;
        }
        const uint32_t rules = in.U8();
        for (uint32_t k = 0; k < rules; ++k) {
            Rule rule;
            rule.x0 = static_cast<int>(in.U16());
            rule.y0 = static_cast<int>(in.U16());
            rule.x1 = static_cast<int>(in.U16());
            rule.y1 = static_cast<int>(in.U16());
            rule.thickness = 1 + static_cast<int>(in.U8() % 24);
            r.rules.push_back(rule);
        }
        const uint32_t boxes = in.U8();
        for (uint32_t k = 0; k < boxes; ++k) {
            Box b;
            b.left = static_cast<int>(in.U16());
            b.top = static_cast<int>(in.U16());
            b.width = static_cast<int>(in.U8());
            b.height = static_cast<int>(in.U8());
            r.boxes.push_back(b);
        }
        while (in.Left() >= 4 && r.dots.size() < 4096) {
            const int x = static_cast<int>(in.U16());
            r.dots.push_back({x, static_cast<int>(in.U16())});
        }
        return r;
    }

    std::string Encode() const {
        std::string s;
        auto u8 = [&](uint32_t v) { s.push_back(static_cast<char>(v & 0xff)); };
        auto u16 = [&](uint32_t v) {
            u8(v);
            u8(v >> 8);
        };
        u8(static_cast<uint32_t>(bitsCode));
        u16(SizeCode(width));
        u16(SizeCode(height));
        u8(static_cast<uint32_t>(ink));
        u8(static_cast<uint32_t>(paramsMode | (rectMode << 2) | (runs << 4)));
        if (paramsMode == 2) {
            const int32_t* p = &params.nValleyDepth;
            for (int k = 0; k < 8; ++k) u16(static_cast<uint32_t>(p[k]));
        }
        if (rectMode == 1)
            for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom}) {
                u16(static_cast<uint32_t>(v));
                u16(static_cast<uint32_t>(v) >> 16);
            }
        u8(static_cast<uint32_t>(rules.size()));
        for (const Rule& r : rules) {
            for (int v : {r.x0, r.y0, r.x1, r.y1}) u16(static_cast<uint32_t>(v));
            u8(static_cast<uint32_t>(r.thickness - 1));
        }
        u8(static_cast<uint32_t>(boxes.size()));
        for (const Box& b : boxes) {
            u16(static_cast<uint32_t>(b.left));
            u16(static_cast<uint32_t>(b.top));
            u8(static_cast<uint32_t>(b.width));
            u8(static_cast<uint32_t>(b.height));
        }
        for (const auto& d : dots) {
            u16(static_cast<uint32_t>(d.first));
            u16(static_cast<uint32_t>(d.second));
        }
        return s;
    }

    // The drawing at the input's size, rows top first (black = 1): the
    // pixels pxtest::RuledForm draws, with each rule walked only over the
    // columns (or rows) inside the image, as rules may reach 65,535.
    std::vector<uint8_t> Mask() const {
        std::vector<uint8_t> m(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        auto fill = [&](int left, int top, int right, int bottom) {
            for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
                for (int x = std::max(left, 0); x < std::min(right, width); ++x)
                    m[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
        };
        for (const Rule& r : rules) {
            const double x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
            const bool flat = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
            const double a0 = flat ? x0 : y0, a1 = flat ? x1 : y1, b0 = flat ? y0 : x0, b1 = flat ? y1 : x1;
            const int from = std::max(static_cast<int>(std::lround(std::min(a0, a1))), 0);
            const int to = std::min(static_cast<int>(std::lround(std::max(a0, a1))), (flat ? width : height) - 1);
            for (int a = from; a <= to; ++a) {
                const double centre = a1 == a0 ? b0 : b0 + (b1 - b0) * (a - a0) / (a1 - a0);
                const int lo = static_cast<int>(std::lround(centre - (r.thickness - 1) / 2.0));
                if (flat) fill(a, lo, a + 1, lo + r.thickness);
                else fill(lo, a, lo + r.thickness, a + 1);
            }
        }
        for (const Box& b : boxes) fill(b.left, b.top, b.left + b.width, b.top + b.height);
        for (const auto& d : dots) fill(d.first, d.second, d.first + 1, d.second + 1);
        return m;
    }
};

}  // namespace pxfuzz
