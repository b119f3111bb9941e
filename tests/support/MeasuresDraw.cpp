/*
 * Paints synthetic test images of cards, text pages and textures, and supplies a scripted
 * recogniser that answers from the known places of painted characters. Shapes collected in a
 * GrayScene become pixel coverage, and the scene functions combine such layers with texture, blur
 * and noise, drawing their random choices from a seeded Lcg. DrawCardQuadScene instead maps pixels
 * back through a perspective transform and can report the box of each painted character.
 * BlobRecogScript takes those boxes; after Install its static functions act as the kernel calls
 * and reach the script through one shared pointer.
 */
#include "support/MeasuresDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cardfind/IPRecog.h"
#include "cardfind/IPRecogTesting.h"

namespace pxtest {

// Sets width bytes per row, so padding at the end of a row keeps what Init left there.
void MakeGray(CRawImage& image, int width, int height, int value) {
    image.Init(width, height, 8, 300);
    for (int y = 0; y < height; ++y) std::memset(image.m_lpRows[y], value, static_cast<size_t>(width));
}

void MakeColor(CRawImage& image, int width, int height, int blue, int green, int red) {
    image.Init(width, height, 24, 300);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image.m_lpRows[y];
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<unsigned char>(blue);
            row[3 * x + 1] = static_cast<unsigned char>(green);
            row[3 * x + 2] = static_cast<unsigned char>(red);
        }
    }
}

// Nothing is painted here: the page starts as Init leaves it, and a clear bit means white.
void MakeBinary(CRawImage& image, int width, int height) { image.Init(width, height, 1, 300); }

// One draw per pixel, row by row, so a different width changes which values the later rows get.
void RandomGray(CRawImage& image, int width, int height, uint32_t seed) {
    image.Init(width, height, 8, 300);
    Lcg rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.m_lpRows[y][x] = static_cast<unsigned char>(rng.Next() & 0xFF);
}

// Ignores points off the image, so callers may draw across an edge. Pixel 10 is bit 0x20 of byte
// 1, and the OR leaves the other seven pixels of the byte alone.
void PutBlack(CRawImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.m_nWidth || y >= image.m_nHeight) return;
    image.m_lpRows[y][x >> 3] = static_cast<unsigned char>(image.m_lpRows[y][x >> 3] | (0x80 >> (x & 7)));
}

// Right and bottom are exclusive: left 2 and right 5 paint columns 2, 3 and 4. The rectangle is
// clipped to the image, and a reversed one paints nothing.
void FillBinaryRect(CRawImage& image, int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.m_nHeight); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.m_nWidth); ++x) PutBlack(image, x, y);
}

// Same half-open, clipped rectangle as FillBinaryRect, but for an image with one byte per pixel.
void FillGrayRect(CRawImage& image, int left, int top, int right, int bottom, int value) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.m_nHeight); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.m_nWidth); ++x)
            image.m_lpRows[y][x] = static_cast<unsigned char>(value);
}

namespace {

// Stroke font on a 4 x 6 grid: each glyph is a list of segments "x0y0x1y1".
const char* Glyph(char c) {
    // The grid's y axis points down: 'L' runs from (0,0) to (0,6), then right to (4,6). Lower-case
    // letters, blanks and other characters without a case have no strokes, yet Text still moves on
    // by one cell for them.
    switch (c) {
    case 'A': return "0604 0442 4246 0343";
    case 'B': return "0006 0030 3041 4132 0232 3243 4334 3406";
    case 'C': return "4130 3010 1001 0105 0516 1636 3645";
    case 'D': return "0006 0030 3041 4145 4536 3606";
    case 'E': return "0040 0006 0646 0333";
    case 'F': return "0040 0006 0333";
    case 'G': return "4130 3010 1001 0105 0516 1636 3645 4543 4323";
    case 'H': return "0006 4046 0343";
    case 'I': return "1030 2026 1636";
    case 'J': return "4045 4536 3616 1605";
    case 'K': return "0006 0340 1346";
    case 'L': return "0006 0646";
    case 'M': return "0600 0023 2340 4046";
    case 'N': return "0600 0046 4640";
    case 'O': return "1030 3041 4145 4536 3616 1605 0501 0110";
    case 'P': return "0600 0030 3041 4142 4233 3303";
    case 'Q': return "1030 3041 4145 4536 3616 1605 0501 0110 2446";
    case 'R': return "0600 0030 3041 4142 4233 3303 2346";
    case 'S': return "4130 3010 1001 0102 0213 1333 3344 4445 4536 3616 1605";
    case 'T': return "0040 2026";
    case 'U': return "0005 0516 1636 3645 4540";
    case 'V': return "0026 2640";
    case 'W': return "0016 1623 2336 3640";
    case 'X': return "0046 4006";
    case 'Y': return "0023 4023 2326";
    case 'Z': return "0040 4006 0646";
    case '0': return "1030 3041 4145 4536 3616 1605 0501 0110 0541";
    case '1': return "1120 2026 1636";
    case '2': return "0110 1030 3041 4142 4206 0646";
    case '3': return "0040 4023 2334 3445 4536 3616 1605";
    case '4': return "3006 0444 3036";
    case '5': return "4000 0003 0333 3344 4445 4536 3606";
    case '6': return "3010 1001 0105 0516 1636 3645 4544 4433 3303";
    case '7': return "0040 4016";
    case '8': return "1030 3041 4132 3212 1201 0110 1203 0305 0516 1636 3645 4543 4332";
    case '9': return "4332 3212 1201 0110 1030 3041 4145 4536 3616";
    case '-': return "0343";
    case '/': return "0640";
    default: return "";
    }
}

// Squared distance from a point to a segment. The projection t is clamped to the segment, which
// gives strokes round ends: for (0,0)-(10,0) and the point (13,4), t drops from 1.3 to 1 and the
// result is 9 + 16 = 25. A segment of zero length counts as a point, so such a stroke becomes a
// dot.
double SegmentDistance2(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = x0 + t * dx - px;
    const double ey = y0 + t * dy - py;
    return ex * ex + ey * ey;
}

}  // namespace

// The meaning of a shape's numbers depends on its kind, and Render must read them the same way.
// Here a to d are the end points and e is half the thickness.
void GrayScene::Stroke(double x0, double y0, double x1, double y1, double thickness) {
    m_shapes.push_back({0, x0, y0, x1, y1, thickness / 2});
}

void GrayScene::Disc(double cx, double cy, double radius) { m_shapes.push_back({1, cx, cy, radius, 0, 0}); }

// The radius runs to the middle of the band: radius 10 with thickness 4 fills the distances from 8
// to 12.
void GrayScene::Ring(double cx, double cy, double radius, double thickness) {
    m_shapes.push_back({2, cx, cy, radius, thickness / 2, 0});
}

void GrayScene::Rect(double left, double top, double right, double bottom) {
    m_shapes.push_back({3, left, top, right, bottom, 0});
}

// Takes degrees but stores radians, and stores half the width and height, because Render measures
// from the centre. A positive angle turns the shape counter-clockwise as seen on screen.
void GrayScene::RotatedRect(double cx, double cy, double width, double height, double angle, double radius) {
    m_shapes.push_back({4, cx, cy, width / 2, height / 2, angle * M_PI / 180.0, radius});
}

// The point (x, y) is the top left of the first letter. A cell is six units, or size pixels, wide,
// of which the strokes use four: at size 18 a letter spans 12 x 18 pixels and the next starts 18
// further on.
void GrayScene::Text(const std::string& text, double x, double y, double size, double thickness) {
    const double unit = size / 6.0;
    double cx = x;
    for (char c : text) {
        const char* g = Glyph(c);
        // The four tests run left to right and stop at the terminator, so nothing past the end of
        // the string is read; an empty glyph skips the loop.
        for (const char* p = g; p[0] && p[1] && p[2] && p[3];) {
            Stroke(cx + (p[0] - '0') * unit, y + (p[1] - '0') * unit, cx + (p[2] - '0') * unit,
                   y + (p[3] - '0') * unit, thickness);
            p += 4;
            while (*p == ' ') ++p;
        }
        cx += 6 * unit;
    }
}

// Each shape sets bits in a per-pixel mask, one bit per sample point, and the number of set bits
// then picks a gray between ground and ink. Since the masks are ORed, overlapping shapes count
// once and leave no darker seams. The image is made anew, so its former content is lost.
void GrayScene::Render(CRawImage& image, int ground, int ink) const {
    // The S * S samples must fit the 16 bits of a mask entry, so 4 is the largest value that
    // works.
    const int S = 4;  // samples per axis
    std::vector<uint16_t> mask(static_cast<size_t>(m_width) * m_height, 0);
    for (const Shape& s : m_shapes) {
        // Box around the shape, which limits the pixels that have to be sampled.
        double l, t, r, b;
        switch (s.kind) {
        case 0: l = std::min(s.a, s.c) - s.e; r = std::max(s.a, s.c) + s.e; t = std::min(s.b, s.d) - s.e; b = std::max(s.b, s.d) + s.e; break;
        case 1: l = s.a - s.c; r = s.a + s.c; t = s.b - s.c; b = s.b + s.c; break;
        case 2: l = s.a - s.c - s.d; r = s.a + s.c + s.d; t = s.b - s.c - s.d; b = s.b + s.c + s.d; break;
        case 4: {
            // Half extents of the turned box: half sizes 100 and 50 at 30 degrees reach 86.6 + 25
            // = 111.6 sideways and 50 + 43.3 = 93.3 up and down.
            const double ex = std::fabs(s.c * std::cos(s.e)) + std::fabs(s.d * std::sin(s.e));
            const double ey = std::fabs(s.c * std::sin(s.e)) + std::fabs(s.d * std::cos(s.e));
            l = s.a - ex; r = s.a + ex; t = s.b - ey; b = s.b + ey;
            break;
        }
        default: l = s.a; t = s.b; r = s.c; b = s.d; break;
        }
        // Used for kind 4 alone; for the other kinds e is not an angle and these values go unread.
        const double cs = std::cos(s.e), sn = std::sin(s.e);
        // Clamping to the image leaves the loops empty for a shape that lies wholly outside.
        const int x0 = std::max(0, static_cast<int>(std::floor(l)));
        const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(r)));
        const int y0 = std::max(0, static_cast<int>(std::floor(t)));
        const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(b)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                uint16_t bits = 0;
                for (int k = 0; k < S * S; ++k) {
                    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel; the low two bits of k
                    // choose the column, the next two the row.
                    const double px = x + (k % S + 0.5) / S;
                    const double py = y + (k / S + 0.5) / S;
                    bool in = false;
                    switch (s.kind) {
                    case 0: in = SegmentDistance2(px, py, s.a, s.b, s.c, s.d) <= s.e * s.e; break;
                    case 1: in = (px - s.a) * (px - s.a) + (py - s.b) * (py - s.b) <= s.c * s.c; break;
                    case 2: {
                        const double d = std::sqrt((px - s.a) * (px - s.a) + (py - s.b) * (py - s.b));
                        in = std::fabs(d - s.c) <= s.d;
                        break;
                    }
                    case 4: {
                        // Into the card's own frame: its x axis points along (cos, -sin).
                        const double u = std::fabs((px - s.a) * cs - (py - s.b) * sn);
                        const double v = std::fabs((px - s.a) * sn + (py - s.b) * cs);
                        in = u <= s.c && v <= s.d;
                        // Distance past the centre of the corner circle. The radius matters where
                        // both are positive: with half sizes 100 and 50 and radius 10, the point
                        // (98, 48) gives 8 and 8, and 128 > 100 puts it outside.
                        const double qx = u - (s.c - s.f), qy = v - (s.d - s.f);
                        if (in && s.f > 0 && qx > 0 && qy > 0) in = qx * qx + qy * qy <= s.f * s.f;
                        break;
                    }
                    // Half-open, so two rectangles that share an edge do not both claim a sample
                    // on it.
                    default: in = px >= s.a && px < s.c && py >= s.b && py < s.d; break;
                    }
                    if (in) bits = static_cast<uint16_t>(bits | (1u << k));
                }
                mask[static_cast<size_t>(y) * m_width + x] |= bits;
            }
        }
    }
    MakeGray(image, m_width, m_height, ground);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const int n = __builtin_popcount(mask[static_cast<size_t>(y) * m_width + x]);
            // Linear mix by covered samples, rounded by adding half the divisor: ground 255, ink
            // 30 and 8 of 16 samples give (1800 + 8) / 16 = 113, hence gray 142.
            image.m_lpRows[y][x] = static_cast<unsigned char>(ground - (n * (ground - ink) + (S * S) / 2) / (S * S));
        }
    }
}

// Adds one random offset per pixel of an 8-bit image. Clamping keeps bright pixels from wrapping
// round: 250 + 10 becomes 255, not 4.
void AddNoise(CRawImage& image, int amplitude, uint32_t seed) {
    Lcg rng(seed);
    for (int y = 0; y < image.m_nHeight; ++y) {
        for (int x = 0; x < image.m_nWidth; ++x) {
            const int v = image.m_lpRows[y][x] + rng.Range(-amplitude, amplitude);
            image.m_lpRows[y][x] = static_cast<unsigned char>(std::max(0, std::min(255, v)));
        }
    }
}

void DrawTexture(CRawImage& image, int width, int height, int mean, int amplitude, uint32_t seed) {
    Lcg rng(seed);
    // A few slanted waves of random phase and period, plus grain.
    double fx[4], fy[4], ph[4];
    // Each factor lies between -1 and 1 and each length is at least 40 pixels, so no wave repeats
    // faster than every 40 pixels along an axis. Draws of 50 and 40 give 0.5 * 2 pi / 80, a period
    // of 160 pixels.
    for (int k = 0; k < 4; ++k) {
        fx[k] = (rng.Range(-100, 100) / 100.0) * 2 * M_PI / (40 + rng.Range(0, 80));
        fy[k] = (rng.Range(-100, 100) / 100.0) * 2 * M_PI / (40 + rng.Range(0, 80));
        ph[k] = rng.Range(0, 628) / 100.0;
    }
    image.Init(width, height, 8, 300);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int k = 0; k < 4; ++k) v += std::sin(fx[k] * x + fy[k] * y + ph[k]);
            // The four sines sum to at most 4, so the division keeps the waves within the
            // amplitude; the grain adds up to a third more. Amplitude 12 thus moves a pixel by at
            // most 16 before clamping.
            const int g = mean + static_cast<int>(std::lround(v * amplitude / 4.0)) + rng.Range(-amplitude / 3, amplitude / 3);
            image.m_lpRows[y][x] = static_cast<unsigned char>(std::max(0, std::min(255, g)));
        }
    }
}

// Works in place on an 8-bit image. The sigma has to be positive, because a size of (0, 0) makes
// OpenCV derive the kernel from it; the callers here test for that first.
void GaussianBlur(CRawImage& image, double sigma) {
    // Wraps the image's own pixels with its row stride instead of copying them. As the size and
    // type already match, copyTo below writes straight into the image.
    cv::Mat m(image.m_nHeight, image.m_nWidth, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
    cv::Mat out;
    cv::GaussianBlur(m, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    out.copyTo(m);
}

// Corners go round the outline: top left, top right, bottom right, bottom left at angle 0. A 40 x
// 20 card centred on (100, 100) gives (80,90), (120,90), (120,110), (80,110). CardQuadScene uses
// another order, with the two bottom corners swapped.
void CardScene::Corners(double x[4], double y[4]) const {
    const double a = angle * M_PI / 180.0;
    const double ux = std::cos(a), uy = -std::sin(a);  // along the card's width
    const double vx = std::sin(a), vy = std::cos(a);   // down the card
    const double su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        x[i] = cx + su[i] * cardWidth / 2 * ux + sv[i] * cardHeight / 2 * vx;
        y[i] = cy + su[i] * cardWidth / 2 * uy + sv[i] * cardHeight / 2 * vy;
    }
}

namespace {
std::string RandomWord(Lcg& rng, int length);
}

// Paints the textured ground, then blends the card over it by the plate's coverage, with the words
// multiplied into the card's gray beforehand. Words and plate are separate layers, so neither
// darkens the ground around the card.
void DrawCardScene(CRawImage& image, const CardScene& scene) {
    DrawTexture(image, scene.width, scene.height, scene.ground, scene.texture, scene.seed);
    GrayScene plate(scene.width, scene.height);
    plate.RotatedRect(scene.cx, scene.cy, scene.cardWidth, scene.cardHeight, scene.angle, scene.radius);
    CRawImage cover;
    plate.Render(cover, 0, 255);  // coverage 0..255
    CRawImage ink;
    if (scene.text) {
        // Rows of words in the card's own frame, turned with it.
        GrayScene words(scene.width, scene.height);
        // A generator of its own, so the words do not depend on how many draws the texture took.
        Lcg rng(scene.seed * 31 + 5);
        const double a = scene.angle * M_PI / 180.0;
        const double size = scene.cardHeight * 0.06;
        for (int row = 0; row < 4; ++row) {
            // Offsets from the card's centre, downward and to the right in its own frame. The rows
            // sit at about -0.25, -0.118, 0.014 and 0.146 of the card's height.
            const double v = -scene.cardHeight * 0.25 + row * size * 2.2;
            double u = -scene.cardWidth * 0.3;
            for (int w = 0; w < 3; ++w) {
                const std::string word = RandomWord(rng, rng.Range(2, 5));
                // Same axes as in Corners, so the words follow the card as it turns.
                const double x = scene.cx + u * std::cos(a) + v * std::sin(a);
                const double y = scene.cy - u * std::sin(a) + v * std::cos(a);
                // Short words stay near-upright: only their position turns.
                words.Text(word, x, y, size, std::max(1.5, size * 0.14));
                u += (word.size() + 1) * size;
            }
        }
        // Blank areas become 255 and full strokes 40, which makes this layer a factor out of 255
        // for the card's gray.
        words.Render(ink, 255, 40);
    }
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            const int c = cover.m_lpRows[y][x];
            int card = scene.card;
            // A card gray of 220 under a full stroke becomes 220 * 40 / 255 = 34.
            if (scene.text) card = card * ink.m_lpRows[y][x] / 255;
            const int g = image.m_lpRows[y][x];
            // The two weights add up to 255 and 127 rounds the quotient: ground 100, card 200 and
            // coverage 128 give 38427 / 255 = 150. Pixels on the card's edge therefore mix both
            // grays.
            image.m_lpRows[y][x] = static_cast<unsigned char>((g * (255 - c) + card * c + 127) / 255);
        }
    }
    // Comes last so that the card's edge, the words and the ground are softened alike.
    if (scene.blur > 0) GaussianBlur(image, scene.blur);
}

CardScene RotatedCardScene(double angle) {
    CardScene s;
    s.angle = angle;
    return s;
}

CardScene RoundedCardScene(double radius) {
    CardScene s;
    s.radius = radius;
    return s;
}

CardScene CutCardScene() {
    CardScene s;
    s.cx = 1160;  // about a third of the card lies beyond the right edge
    return s;
}

namespace {

// The 36 is the length of kChars without its terminator, and each of these characters has strokes
// in Glyph. A changed alphabet has to keep both true.
std::string RandomWord(Lcg& rng, int length) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < length; ++i) s += kChars[rng.Next() % 36];
    return s;
}

}  // namespace

// Draws an upright card with a portrait-like disc, a ring, a thin line and six lines of words.
// Plate and ink are rendered apart and then multiplied, and noise is added at the end so that it
// covers card and background alike.
void DrawCard(CRawImage& image, int width, int height, uint32_t seed) {
    Lcg rng(seed);
    // Background, then the card as a lighter plate drawn by shading: a dark
    // scene on light ground is inverted below so the card is the light shape.
    GrayScene plate(width, height);
    const double m = width * 0.08;
    const double r = width * 0.04;
    // Two crossed rectangles and four corner discs make one rounded plate; their overlaps do not
    // show because Render merges the shapes' samples.
    plate.Rect(m + r, m, width - m - r, height - m);
    plate.Rect(m, m + r, width - m, height - m - r);
    plate.Disc(m + r, m + r, r);
    plate.Disc(width - m - r, m + r, r);
    plate.Disc(m + r, height - m - r, r);
    plate.Disc(width - m - r, height - m - r, r);
    CRawImage card;
    plate.Render(card, 70, 215);  // background 70, card 215

    GrayScene ink(width, height);
    const double px = m + width * 0.06;
    const double py = m + height * 0.12;
    ink.Disc(px + width * 0.09, py + height * 0.2, width * 0.08);
    ink.Ring(px + width * 0.09, py + height * 0.2, width * 0.1, 2.5);
    // Drops by 3 pixels from left to right, so the line is slightly slanted.
    ink.Stroke(m + 10, height * 0.5, width - m - 10, height * 0.5 + 3, 2.0);
    // The ring reaches 0.19 of the width from px, so text starting at 0.25 stays clear of it.
    const double tx = px + width * 0.25;
    const double size = height * 0.055;
    for (int line = 0; line < 6; ++line) {
        double x = tx;
        const double y = py + line * size * 1.9;
        for (int word = 0; word < 4; ++word) {
            const std::string w = RandomWord(rng, rng.Range(2, 6));
            ink.Text(w, x, y, size, std::max(1.5, size * 0.14));
            x += (w.size() + 1) * size;
        }
    }
    CRawImage text;
    ink.Render(text, 255, 30);
    image.Init(width, height, 8, 300);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Ink darkens the card in proportion to its coverage.
            const int c = card.m_lpRows[y][x];
            const int t = text.m_lpRows[y][x];
            image.m_lpRows[y][x] = static_cast<unsigned char>(c * t / 255);
        }
    }
    // The changed seed gives the noise a different starting point from the words, which use the
    // plain seed.
    AddNoise(image, 6, seed ^ 0x9e3779b9u);
}

// Fills the page with lines of random words until less than a line and a 10 pixel margin remain at
// the bottom.
void DrawTextPage(CRawImage& image, int width, int height, uint32_t seed) {
    Lcg rng(seed);
    GrayScene ink(width, height);
    const double size = 18;
    for (double y = 20; y + size < height - 10; y += size * 2) {
        double x = 15;
        while (true) {
            const std::string w = RandomWord(rng, rng.Range(1, 8));
            // A word that would cross the right margin ends the line and is dropped; the next line
            // draws a new one. At width 100 the first word fits with up to three characters, since
            // 15 + 54 is within 85.
            if (x + w.size() * size > width - 15) break;
            ink.Text(w, x, y, size, 2.2);
            x += (w.size() + 1) * size;
        }
    }
    ink.Render(image, 240, 25);
    AddNoise(image, 4, seed + 17);
}

// The angle is in radians, unlike the degrees of CardScene and RotatedRect. The bit count has to
// be 1 or 8, because whatever is not 1 is written as one byte per pixel.
void DrawRotatedBlockPage(CRawImage& image, int width, int height, double angle, int bitCount) {
    // Character blocks in the page's own frame, mapped onto the image by a
    // rotation about the centre; rendered by sampling each pixel's centre
    // (1-bit) or 2 x 2 points (8-bit) back into the page frame.
    struct Block {
        double l, t, r, b;
    };
    std::vector<Block> blocks;
    Lcg rng(12345);
    // Text-like proportions at 300 dpi: letters about 20 x 30 pixels, 3 apart,
    // words 15 apart, lines 60 apart.
    const double unit = width * 0.012;
    // For a width of 1000 the unit is 12: letters are 16.8 high and 7.2 to 13.2 wide, with 1.8
    // between letters and 8.4 more between words.
    const double charH = unit * 1.4, gap = unit * 0.15, space = unit * 0.7;
    for (double y = height * 0.08; y + charH < height * 0.92; y += charH * 2.0) {
        for (double x = width * 0.08; x + unit < width * 0.92;) {
            const int n = rng.Range(2, 9);
            for (int i = 0; i < n; ++i) {
                const double charW = unit * (0.6 + 0.1 * rng.Range(0, 5));
                // Cuts the word short at the right margin. The space added below still moves x on,
                // so the outer loop comes to an end.
                if (x + charW >= width * 0.92) break;
                blocks.push_back({x, y, x + charW, y + charH});
                x += charW + gap;
            }
            x += space;
        }
    }
    const double cx = width / 2.0, cy = height / 2.0;
    // Text rising to the right: page point p lands on image point R p (about
    // the centre, rows downward); samples map back by the transpose.
    const double c = std::cos(angle), s = std::sin(angle);
    const int S = bitCount == 1 ? 1 : 2;
    std::vector<uint8_t> hits(static_cast<size_t>(width) * height, 0);
    for (const Block& b : blocks) {
        // Each block only over the pixels its turned box covers; blocks do
        // not overlap, so no sample is counted twice.
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (int corner = 0; corner < 4; ++corner) {
            const double px = (corner & 1 ? b.r : b.l) - cx, py = (corner & 2 ? b.b : b.t) - cy;
            // Forward mapping of the block's corners, to find the pixels worth testing. With a
            // positive angle a point right of the centre gets a smaller y, which means it rises.
            const double ix = c * px + s * py + cx, iy = -s * px + c * py + cy;
            x0 = std::min(x0, ix), x1 = std::max(x1, ix), y0 = std::min(y0, iy), y1 = std::max(y1, iy);
        }
        for (int y = std::max(0, (int)std::floor(y0)); y <= std::min(height - 1, (int)std::ceil(y1)); ++y) {
            for (int x = std::max(0, (int)std::floor(x0)); x <= std::min(width - 1, (int)std::ceil(x1)); ++x) {
                for (int k = 0; k < S * S; ++k) {
                    const double ix = x + (k % S + 0.5) / S - cx;
                    const double iy = y + (k / S + 0.5) / S - cy;
                    // The inverse rotation, taking the sample back to page coordinates where the
                    // block is an upright rectangle.
                    const double qx = c * ix - s * iy + cx;
                    const double qy = s * ix + c * iy + cy;
                    if (qx >= b.l && qx < b.r && qy >= b.t && qy < b.b) ++hits[static_cast<size_t>(y) * width + x];
                }
            }
        }
    }
    image.Init(width, height, bitCount, 300);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int n = hits[static_cast<size_t>(y) * width + x];
            if (bitCount == 1) {
                if (n) PutBlack(image, x, y);
            } else {
                // Rounded share of the four samples: one hit gives 255 - 64 = 191, four give 0.
                image.m_lpRows[y][x] = static_cast<unsigned char>(255 - (n * 255 + S * S / 2) / (S * S));
            }
        }
    }
}

}  // namespace pxtest

// ---- Cards given by their four corners ----

namespace pxtest {

namespace {

// Template to scene and back.
struct CardMapping {
    // The scene's corners must come row by row, top left, top right, bottom left, bottom right, to
    // pair with the template points below. No three of them may lie on one line, or there is no
    // usable inverse.
    cv::Matx33d toScene, toTemplate;
    explicit CardMapping(const CardQuadScene& s) {
        const cv::Point2f from[4] = {{0, 0},
                                     {static_cast<float>(kCardTemplateWidth), 0},
                                     {0, static_cast<float>(kCardTemplateHeight)},
                                     {static_cast<float>(kCardTemplateWidth), static_cast<float>(kCardTemplateHeight)}};
        cv::Point2f to[4];
        for (int i = 0; i < 4; ++i) to[i] = cv::Point2f(static_cast<float>(s.x[i]), static_cast<float>(s.y[i]));
        cv::Mat h = cv::getPerspectiveTransform(from, to);
        toScene = cv::Matx33d(h);
        toTemplate = toScene.inv();
    }
    // Applies a homography and divides by w. Where w is almost zero the point has no finite image:
    // the result is false, and u and v keep their former values.
    static bool Apply(const cv::Matx33d& m, double x, double y, double& u, double& v) {
        const double w = m(2, 0) * x + m(2, 1) * y + m(2, 2);
        if (std::fabs(w) < 1e-12) return false;
        u = (m(0, 0) * x + m(0, 1) * y + m(0, 2)) / w;
        v = (m(1, 0) * x + m(1, 1) * y + m(1, 2)) / w;
        return true;
    }
};

bool InsideTemplateCard(double u, double v, double r) {
    const double W = kCardTemplateWidth, H = kCardTemplateHeight;
    if (u < 0 || v < 0 || u >= W || v >= H) return false;
    if (r <= 0) return true;
    // Nearest point of the card shrunk by r on each side. Away from the corners the distance to it
    // cannot exceed r, so the test cuts the corners alone: with r 20, the point (5, 5) gives 450 >
    // 400 and is outside, while (10, 10) gives 200 and is inside.
    const double cu = u < r ? r : u > W - r ? W - r : u;
    const double cv = v < r ? r : v > H - r ? H - r : v;
    return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r;
}

// Tells whether a template point falls on a painted character. Characters are solid blocks in
// evenly spaced cells, so the code matters here just for telling blanks apart.
bool InsideBlob(const std::vector<BlobRow>& rows, double u, double v) {
    for (const BlobRow& row : rows) {
        if (v < row.y || v >= row.y + row.charHeight) continue;
        const double du = u - row.x;
        // Must come before the cast, which rounds toward zero and would put a point left of the
        // row into cell 0.
        if (du < 0) continue;
        const int i = static_cast<int>(du / row.pitch);
        if (i >= static_cast<int>(row.codes.size()) || row.codes[static_cast<size_t>(i)] == ' ') continue;
        // With pitch 36 and width 26, an offset of 50 is 14 into cell 1 and hits; 70 is 34 into it
        // and falls in the gap.
        if (du - i * row.pitch < row.charWidth) return true;
    }
    return false;
}

}  // namespace

// Positions are in template coordinates. The blank in the second row leaves its fifth cell
// unpainted, and the 19 digits of the last row end at 80 + 18 * 36 + 26 = 754.
std::vector<BlobRow> StandardBlobRows() {
    std::vector<BlobRow> rows(3);
    rows[0].x = 260, rows[0].y = 70, rows[0].codes = "ABCDEFGHIJ";
    rows[1].x = 260, rows[1].y = 170, rows[1].codes = "KLMN PQRST";
    rows[2].x = 80, rows[2].y = 420, rows[2].charWidth = 26, rows[2].charHeight = 40, rows[2].pitch = 36;
    rows[2].codes = "0123456789012345678";
    return rows;
}

// Takes continuous scene coordinates, where the centre of pixel x is x + 0.5. The mapping is built
// on each call, so a loop over many points does better to share one, as DrawCardQuadScene does.
bool InsideCardQuad(const CardQuadScene& scene, double x, double y) {
    const CardMapping map(scene);
    double u, v;
    return CardMapping::Apply(map.toTemplate, x, y, u, v) && InsideTemplateCard(u, v, scene.radius);
}

// Paints in gray first: texture, card with its characters, blur, then glare; colour is derived
// from the finished gray. The blobs pointer may be null, and otherwise its list is replaced.
void DrawCardQuadScene(CRawImage& image, const CardQuadScene& scene, std::vector<PaintedBlob>* blobs) {
    const CardMapping map(scene);
    CRawImage gray;
    DrawTexture(gray, scene.width, scene.height, scene.ground, scene.texture, scene.seed);
    // Bounds of the four corners, widened below by a pixel each way, so the costly back-mapping
    // skips the rest of the scene.
    double minX = scene.x[0], maxX = scene.x[0], minY = scene.y[0], maxY = scene.y[0];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, scene.x[i]), maxX = std::max(maxX, scene.x[i]);
        minY = std::min(minY, scene.y[i]), maxY = std::max(maxY, scene.y[i]);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
    const int x1 = std::min(scene.width, static_cast<int>(std::ceil(maxX)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
    const int y1 = std::min(scene.height, static_cast<int>(std::ceil(maxY)) + 1);
    // 2 x 2 samples per pixel.
    const double offs[2] = {0.25, 0.75};
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = gray.m_lpRows[y];
        for (int x = x0; x < x1; ++x) {
            int sum = 0, inside = 0;
            for (double oy : offs)
                for (double ox : offs) {
                    double u, v;
                    if (!CardMapping::Apply(map.toTemplate, x + ox, y + oy, u, v) ||
                        !InsideTemplateCard(u, v, scene.radius))
                        continue;
                    ++inside;
                    sum += InsideBlob(scene.rows, u, v) ? scene.ink : scene.card;
                }
            // Samples outside the card keep the ground's gray: ground 100 with two samples of card
            // 200 gives (200 + 400 + 2) / 4 = 150.
            if (inside) row[x] = static_cast<unsigned char>((row[x] * (4 - inside) + sum + 2) / 4);
        }
    }
    // Blurring before the glare leaves the bright spot with its exact Gaussian shape.
    if (scene.blur > 0) GaussianBlur(gray, scene.blur);
    if (scene.glareSigma > 0) {
        const double s2 = 2 * scene.glareSigma * scene.glareSigma;
        // Beyond 5 sigma the spot adds nothing.
        const double reach = 5 * scene.glareSigma;
        const int gx0 = std::max(0, static_cast<int>(scene.glareX - reach));
        const int gx1 = std::min(scene.width, static_cast<int>(scene.glareX + reach) + 1);
        const int gy0 = std::max(0, static_cast<int>(scene.glareY - reach));
        const int gy1 = std::min(scene.height, static_cast<int>(scene.glareY + reach) + 1);
        for (int y = gy0; y < gy1; ++y)
            for (int x = gx0; x < gx1; ++x) {
                const double d2 = (x - scene.glareX) * (x - scene.glareX) + (y - scene.glareY) * (y - scene.glareY);
                // Weight 1 at the spot's centre, about 0.607 at one sigma, where a gray of 100
                // rises to 194. The result stays between p and 255 and needs no clamping.
                const double g = std::exp(-d2 / s2);
                unsigned char& p = gray.m_lpRows[y][x];
                p = static_cast<unsigned char>(std::lround(p + (255 - p) * g));
            }
    }
    if (scene.colour) {
        image.Init(scene.width, scene.height, 24, 300);
        for (int y = 0; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x) {
                const int v = gray.m_lpRows[y][x];
                unsigned char* p = image.m_lpRows[y] + 3 * x;
                // Slightly less blue and more red than the gray: 200 becomes 184, 200, 212. Red is
                // capped because 250 would otherwise reach 265.
                p[0] = static_cast<unsigned char>(v * 92 / 100);
                p[1] = static_cast<unsigned char>(v);
                p[2] = static_cast<unsigned char>(std::min(255, v * 106 / 100));
            }
    } else {
        image = gray;
    }
    // The boxes come from the template geometry and not from the pixels, so blur and glare do not
    // alter them.
    if (!blobs) return;
    blobs->clear();
    for (const BlobRow& row : scene.rows)
        for (size_t i = 0; i < row.codes.size(); ++i) {
            if (row.codes[i] == ' ') continue;
            const double u0 = row.x + static_cast<double>(i) * row.pitch, u1 = u0 + row.charWidth;
            const double v0 = row.y, v1 = row.y + row.charHeight;
            const double us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
            double lx = 1e18, hx = -1e18, ly = 1e18, hy = -1e18;
            for (int k = 0; k < 4; ++k) {
                // Starting values in case Apply fails and leaves them untouched.
                double sx = us[k], sy = vs[k];
                CardMapping::Apply(map.toScene, us[k], vs[k], sx, sy);
                lx = std::min(lx, sx), hx = std::max(hx, sx), ly = std::min(ly, sy), hy = std::max(hy, sy);
            }
            PaintedBlob b;
            // Going through unsigned char avoids sign extension, which would turn the byte 0xE9
            // into 0xFFE9 where char is signed.
            b.code = static_cast<uint16_t>(static_cast<unsigned char>(row.codes[i]));
            b.left = std::max(0, static_cast<int>(std::floor(lx)));
            b.top = std::max(0, static_cast<int>(std::floor(ly)));
            b.right = std::min(scene.width, static_cast<int>(std::ceil(hx)));
            b.bottom = std::min(scene.height, static_cast<int>(std::ceil(hy)));
            // After clipping, a character wholly off the image has an empty box and is left out;
            // one partly visible keeps its visible part.
            if (b.left < b.right && b.top < b.bottom) blobs->push_back(b);
        }
}

// Turns boxes along with an image of the given size before turning. Any whole number of quarters
// works, since it is brought into 0 to 3 first: -1 becomes 3.
std::vector<PaintedBlob> TurnBlobs(const std::vector<PaintedBlob>& blobs, int width, int height, int quarters) {
    std::vector<PaintedBlob> out = blobs;
    int w = width, h = height;
    for (int q = 0; q < ((quarters % 4) + 4) % 4; ++q) {
        // A clockwise quarter: (x, y) goes to (h - 1 - y, x).
        for (PaintedBlob& b : out) {
            // The copy is needed because the old edges are read after some have been overwritten.
            // Edges are half-open, so no 1 is subtracted: at height 50, the box 10..20 by 5..15
            // becomes 35..45 by 10..20.
            const PaintedBlob o = b;
            b.left = h - o.bottom;
            b.right = h - o.top;
            b.top = o.left;
            b.bottom = o.right;
        }
        // After a quarter turn the sides change places, and the next turn needs the new height.
        std::swap(w, h);
    }
    return out;
}

// Holds the one active script, null until the first Install. The kernel calls are static functions
// without a context argument, so this is how they find it.
BlobRecogScript*& BlobRecogScript::Current() {
    static BlobRecogScript* current = nullptr;
    return current;
}

// The latest call wins. The script has to stay alive as long as kernel calls can arrive, because
// just its address is kept.
void BlobRecogScript::Install() {
    Current() = this;
    IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, RecogChar});
}

int BlobRecogScript::Init(int, int, const char*) { return 0; }
int BlobRecogScript::SetParameter(int, int, int, int) { return 0; }

// Prepares four copies of the page, each a quarter turn on from the one before, with boxes turned
// to match. This holds only if Rotate with mode 1 makes the clockwise quarter that TurnBlobs
// computes.
void BlobRecogScript::SetReference(const CRawImage& upright, const std::vector<PaintedBlob>& uprightBlobs) {
    m_views.assign(4, View());
    m_views[0].image = upright;
    for (int q = 1; q < 4; ++q) m_views[static_cast<size_t>(q - 1)].image.Rotate(&m_views[static_cast<size_t>(q)].image, 1, 0.0);
    for (int q = 0; q < 4; ++q)
        m_views[static_cast<size_t>(q)].blobs = TurnBlobs(uprightBlobs, upright.m_nWidth, upright.m_nHeight, q);
    // Fallback list for regions that RecogChar cannot compare with the copies.
    blobs = uprightBlobs;
}

// Answers with the code of the painted character that overlaps the region most. It first finds out
// which turned copy of the page the region shows, if it has pixels to compare, and returns 1
// without counting the call when a pointer or the script is missing.
int BlobRecogScript::RecogChar(const OCR_REGION* region, OCR_RESULT* result) {
    BlobRecogScript* s = Current();
    if (!s || !region || !result) return 1;
    ++s->recognitions;
    const tagRECT& r = region->rc;
    const std::vector<PaintedBlob>* list = &s->blobs;
    int turn = 0;
    if (!s->m_views.empty() && region->nBitCount == 8 && region->ppLines) {
        // The copy whose pixels under the rectangle match best.
        int64_t bestDiff = -1;
        for (size_t q = 0; q < s->m_views.size(); ++q) {
            const CRawImage& v = s->m_views[q].image;
            // On a page that is not square this rules out the copies lying on their side relative
            // to the region's image.
            if (v.m_nWidth != region->nWidth || v.m_nHeight != region->nHeight) continue;
            int64_t diff = 0;
            const int x0 = std::max(0, r.left), x1 = std::min(v.m_nWidth, r.right);
            const int y0 = std::max(0, r.top), y1 = std::min(v.m_nHeight, r.bottom);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) diff += std::abs(v.m_lpRows[y][x] - region->ppLines[y][x]);
            // The strict comparison keeps the earlier copy on a tie, so upright wins where the
            // pixels cannot decide, as with an empty rectangle.
            if (bestDiff < 0 || diff < bestDiff) bestDiff = diff, turn = static_cast<int>(q), list = &s->m_views[q].blobs;
        }
    }
    int64_t best = 0;
    uint16_t code = 0;
    for (const PaintedBlob& b : *list) {
        // Width and height of the common area; boxes that merely touch give 0 and do not count. A
        // region 10..30 against characters 0..16 and 18..40 of equal height overlaps by 6 and 12,
        // so the second is chosen.
        const int64_t w = std::min<int64_t>(r.right, b.right) - std::max<int64_t>(r.left, b.left);
        const int64_t h = std::min<int64_t>(r.bottom, b.bottom) - std::max<int64_t>(r.top, b.top);
        if (w > 0 && h > 0 && w * h > best) best = w * h, code = b.code;
    }
    std::memset(result->wCode, 0, sizeof(result->wCode));
    std::memset(result->wScore, 0, sizeof(result->wScore));
    result->rc = r;
    result->wCode[0] = code;
    // Upright hits score 100 and 400, hits on a turned copy 600 and 700, and no hit 900 twice, so
    // the first score alone tells the three cases apart.
    result->wScore[0] = !code ? 900 : turn == 0 ? 100 : 600;
    result->wScore[1] = !code ? 900 : turn == 0 ? 400 : 700;
    return 0;
}

}  // namespace pxtest
