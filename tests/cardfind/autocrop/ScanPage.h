#pragma once
// A scanned page with two ID-sized cards side by side, drawn in code: a
// white 1920 x 1200 page, two 856 x 540 cards a little darker than the page
// with rows of stroke-font text, the right card turned by 3 degrees and
// carrying an 18-digit number line at the card's number position.
#include <algorithm>
#include <cmath>
#include <string>

#include "image/core/RawImage.h"
#include "support/MeasuresDraw.h"

namespace autocroptest {

struct ScanCard {
    double cx, cy, angle;  // centre and turn in degrees (anticlockwise on the screen)
    bool number;
    // A back: two short label lines, one above the other, below the text.
    bool back = false;
};

struct ScanPageLayout {
    int width = 1920, height = 1200;
    int cardWidth = 856, cardHeight = 540;
    int page = 255, card = 225, ink = 30;
    ScanCard cards[2] = {{500, 600, 0, false}, {1420, 600, 3, true}};
    // Unrotated extent of card i (left, top, right, bottom).
    tagRECT Extent(int i) const {
        const ScanCard& c = cards[i];
        return tagRECT{static_cast<int>(c.cx - cardWidth / 2), static_cast<int>(c.cy - cardHeight / 2),
                       static_cast<int>(c.cx + cardWidth / 2), static_cast<int>(c.cy + cardHeight / 2)};
    }
};

// One upright card (with a 2-pixel page margin) as gray pixels.
inline void DrawUprightCard(const ScanPageLayout& l, bool number, CRawImage& out, bool back = false) {
    const int m = 2, w = l.cardWidth + 2 * m, h = l.cardHeight + 2 * m;
    pxtest::GrayScene text(w, h);
    // Two word groups per row, wide and deep enough that the card's edges
    // lie within a third of the text region's size; letters of one width so
    // that every character stays a block of its own.
    const char* rows[] = {"ABCDEGHKM", "NOPQRSUVW", "XYZ023456", "789ABCDEG", "HKMNOPQRS", "UVWXYZ023",
                          "456789ABC", "DEGHKMNOP", "QRSUVWXYZ", "023456789", "ABCDEGHKM", "NOPQRSUVW"};
    for (int i = 0; i < 6; ++i) {
        if (back && i >= 4) {
            // Low on the card, 60 apart; spaced so that each letter stays a
            // block of its own.
            for (int k = 0; k < 4; ++k)
                text.Text(std::string(1, "EGHKMNPR"[4 * (i - 4) + k]), m + 60 + 44 * k, m + 50 + 280 + 60 * (i - 4), 24,
                          2.5);
            continue;
        }
        text.Text(rows[2 * i], m + 60, m + 50 + 70 * i, 24, 2.5);
        text.Text(rows[2 * i + 1], m + 450, m + 50 + 70 * i, 24, 2.5);
    }
    if (number) text.Text("110101199003071234", m + 294, m + 443, 26, 2.5);
    text.Render(out, 255, l.ink);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= m && x < w - m && y >= m && y < h - m;
            unsigned char& p = out.m_lpRows[y][x];
            p = static_cast<unsigned char>(std::min<int>(p, inside ? l.card : l.page));
        }
}

// The page as 8-bit gray.
inline void DrawScanPage(const ScanPageLayout& l, CRawImage& page) {
    page.Init(l.width, l.height, 8, 300);
    for (int y = 0; y < l.height; ++y) std::fill(page.m_lpRows[y], page.m_lpRows[y] + l.width, static_cast<unsigned char>(l.page));
    for (const ScanCard& c : l.cards) {
        CRawImage card;
        DrawUprightCard(l, c.number, card, c.back);
        const double a = c.angle * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
        const double hw = card.m_nWidth / 2.0, hh = card.m_nHeight / 2.0;
        const double reach = std::hypot(hw, hh) + 2;
        for (int y = std::max(0, static_cast<int>(c.cy - reach)); y < std::min(l.height, static_cast<int>(c.cy + reach)); ++y)
            for (int x = std::max(0, static_cast<int>(c.cx - reach)); x < std::min(l.width, static_cast<int>(c.cx + reach)); ++x) {
                // Screen anticlockwise turn: the card's local point u, v maps
                // to (cx + u cos + v sin, cy - u sin + v cos).
                const double dx = x + 0.5 - c.cx, dy = y + 0.5 - c.cy;
                const double u = dx * ca - dy * sa + hw - 0.5, v = dx * sa + dy * ca + hh - 0.5;
                if (u < 0 || v < 0 || u > card.m_nWidth - 1 || v > card.m_nHeight - 1) continue;
                const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
                const int u1 = std::min(u0 + 1, card.m_nWidth - 1), v1 = std::min(v0 + 1, card.m_nHeight - 1);
                const double fu = u - u0, fv = v - v0;
                const double p = (1 - fv) * ((1 - fu) * card.m_lpRows[v0][u0] + fu * card.m_lpRows[v0][u1]) +
                                 fv * ((1 - fu) * card.m_lpRows[v1][u0] + fu * card.m_lpRows[v1][u1]);
                page.m_lpRows[y][x] = static_cast<unsigned char>(std::lround(p));
            }
    }
}

}  // namespace autocroptest
