/*
 * Lays out two kinds of synthetic passport page. PassportScene only describes one: it computes the
 * page's corners in the picture and its blob rows in template units, and leaves the drawing to
 * whoever takes the scene. DrawMrzPage paints real pixels, working in 8-bit gray throughout and
 * changing the bit count last, so that text, portrait and rotation share one path.
 */
#include "support/PassportPaint.h"

#include "support/KernalTextRender.h"
#include "support/MrzLines.h"

#include <algorithm>
#include <cmath>

namespace pxtest {

CardQuadScene PassportScene(const PassportPage& p) {
    CardQuadScene s;
    s.width = p.width, s.height = p.height;
    const double a = p.angle * M_PI / 180, c = std::cos(a), sn = std::sin(a);
    const double dx[4] = {-p.pw / 2, p.pw / 2, -p.pw / 2, p.pw / 2}, dy[4] = {-p.ph / 2, -p.ph / 2, p.ph / 2, p.ph / 2};
    // Corners go top left, top right, bottom left, bottom right. With y pointing down, these signs
    // turn the page anticlockwise: the default page puts its top left corner near (329.4, 304.2).
    for (int i = 0; i < 4; ++i) {
        s.x[i] = p.cx + dx[i] * c + dy[i] * sn;
        s.y[i] = p.cy - dx[i] * sn + dy[i] * c;
    }
    s.ground = 90, s.card = 215, s.ink = 25, s.texture = 8, s.blur = p.k;
    s.colour = p.colour;
    // Rows are measured in page pixels; these factors stretch them to the template frame,
    // separately across and down.
    const double ux = kCardTemplateWidth / p.pw, uy = kCardTemplateHeight / p.ph, k = p.k;
    auto row = [&](double x, double y, double pitch, int n, double w, double h) {
        BlobRow r;
        r.x = x * ux, r.y = y * uy, r.charWidth = w * ux, r.charHeight = h * uy, r.pitch = pitch * ux;
        r.codes.assign(static_cast<size_t>(n), 'A');
        return r;
    };
    if (p.zone) {
        const double left = p.pw * 6 / 125, right = p.pw - p.pw * 8 / 125;
        // 44 blobs have 43 steps between their left edges, so one blob width comes off the span
        // first. The default page gives (850.8 - 43.6 - 12) / 43, about 18.5.
        const double pitch = (right - left - 12 * k) / 43;
        const double bottom = p.ph - p.ph * 7 / 88;
        s.rows.push_back(row(left, bottom - 52 * k, pitch, 44, 12 * k, 20 * k));
        s.rows.push_back(row(left, bottom - 20 * k, pitch, 44, 12 * k, 20 * k));
    }
    // Each row is two blobs shorter than the one above, 16, 14, 12, 10 by default. textBlobs must
    // be at least 6, or the last count turns negative and becomes a huge size.
    for (int i = 0; i < 4; ++i)
        s.rows.push_back(row(p.pw * 0.3, (40 + 45 * i) * k, 19 * k, p.textBlobs - 2 * i, 12 * k, 20 * k));
    for (double mx : {14 * k, p.pw - 32 * k})
        for (double my : {14 * k, p.ph - 32 * k}) s.rows.push_back(row(mx, my, 30 * k, 1, 18 * k, 18 * k));
    return s;
}

namespace {

void PaintOcrB(CRawImage& gray, const std::string& text, int size, int x, int y) {
    // Each char becomes one code point, so the text should be plain ASCII.
    const GrayLine line =
        RenderLine(std::u32string(text.begin(), text.end()), size, 0, "/usr/share/fonts/opentype/ocr-b/OCRB.otf");
    for (int r = 0; r < line.height; ++r)
        for (int c = 0; c < line.width; ++c) {
            const int px = x + c, py = y + r;
            if (px < 0 || py < 0 || px >= gray.m_nWidth || py >= gray.m_nHeight) continue;
            unsigned char& v = gray.m_lpRows[py][px];
            // Keeping the darker value stops a line's light background from erasing what it
            // overlaps.
            v = std::min(v, line.pixels[static_cast<size_t>(r) * line.width + c]);
        }
}

}  // namespace

CRawImage DrawMrzPage(const MrzPage& page) {
    CRawImage gray;
    MakeGray(gray, page.width, page.height, 250);
    if (page.portrait) {
        // A framed photograph: dark ground, lighter face.
        const int l = page.width / 16, t = page.height / 8, r = l + page.width * 3 / 16, b = t + page.height / 3;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                // Inside the ellipse the sum of squares is below 1. On a 1600 x 1200 page it is
                // centred at (250, 350) with half axes 96 and 152.
                const double dx = (x - (l + r) / 2.0) / ((r - l) * 0.32), dy = (y - (t + b) / 2.0) / ((b - t) * 0.38);
                gray.m_lpRows[y][x] = dx * dx + dy * dy < 1 ? 190 : 70;
            }
    }
    for (size_t i = 0; i < page.textLines.size(); ++i)
        PaintOcrB(gray, page.textLines[i], page.fontSize * 3 / 4, page.width * 3 / 8,
                  page.height / 8 + static_cast<int>(i) * page.fontSize * 3 / 2);
    const std::vector<std::string> lines = page.lines.empty() ? std::vector<std::string>{Td3Line1(), Td3Line2()}
                                                              : page.lines;
    for (size_t i = 0; i < lines.size(); ++i)
        PaintOcrB(gray, lines[i], page.fontSize, page.x0, page.firstTop + static_cast<int>(i) * page.lineStep);
    // Rotation comes before the bit count change, while gray levels can still hold smoothed edges.
    // The loops below rely on the size staying that of the page.
    if (page.skew != 0) gray.RotateEx(nullptr, 0, page.skew, 1, 1, 1);
    if (page.bitCount == 24) {
        CRawImage colour;
        gray.GrayToTrueColor(&colour);
        return colour;
    }
    if (page.bitCount == 1) {
        CRawImage binary;
        MakeBinary(binary, page.width, page.height);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (gray.m_lpRows[y][x] < 128) PutBlack(binary, x, y);
        return binary;
    }
    return gray;
}

}  // namespace pxtest
