/*
 * Draws a synthetic passport or card page into an RGB buffer with FreeType. RenderDocument lays
 * down a tinted ground, the wavy pattern, the portrait block, the labelled fields and then the
 * zone lines, later layers going over earlier ones. The zone's ink box grows while its glyphs are
 * drawn, and the ends of its rows are measured from the finished pixels. Layout is written in
 * millimetres and multiplied by k, the pixels per millimetre. One generator supplies the random
 * choices, so the order of its calls affects the look of a page.
 */
#include "sampledocs/DocumentRender.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "sampledocs/SampleRandom.h"

namespace pxsample {

void Canvas::Init(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    width = w;
    height = h;
    // Three bytes a pixel, rows packed without padding, which is the layout At relies on. The
    // casts come before the product so that it is not computed in int.
    rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
}

void InkBox::Add(int x, int y) {
    // The first pixel sets the box outright; widening the default box would drag it to the origin.
    // Adding (10, 5) and then (7, 9) gives left 7, top 5, right 11, bottom 10.
    if (Empty()) {
        left = x;
        top = y;
        right = x + 1;
        bottom = y + 1;
        return;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
}

double DocWidthMm(DocKind kind) { return kind == DocKind::Passport ? 125.0 : 85.6; }
double DocHeightMm(DocKind kind) { return kind == DocKind::Passport ? 88.0 : 54.0; }

namespace {

const char kOcrB[] = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kSansBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Rgb {
    uint8_t r, g, b;
};

// Rounds halves away from zero. The cast truncates towards zero, so negative values need the
// subtraction: -2.5 becomes -3.
int Round(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }

// Owns the FreeType library and three faces for the length of one rendering. Copying is deleted
// because two destructors would release the same handles.
class Fonts {
public:
    Fonts() {
        if (FT_Init_FreeType(&m_lib) != 0) {
            m_lib = nullptr;
            return;
        }
        Open(kOcrB, &m_ocrb);
        Open(kSans, &m_sans);
        Open(kSansBold, &m_bold);
    }
    ~Fonts() {
        // Faces go before the library, since FT_Done_FreeType also destroys the faces still
        // belonging to it.
        for (FT_Face f : {m_ocrb, m_sans, m_bold})
            if (f) FT_Done_Face(f);
        if (m_lib) FT_Done_FreeType(m_lib);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    bool Ok() const { return m_ocrb && m_sans && m_bold; }
    FT_Face ocrb() const { return m_ocrb; }
    FT_Face sans() const { return m_sans; }
    FT_Face bold() const { return m_bold; }

private:
    void Open(const char* path, FT_Face* face) {
        // A failed open leaves null, which is what Ok and the destructor test for.
        if (m_lib && FT_New_Face(m_lib, path, 0, face) != 0) *face = nullptr;
    }
    FT_Library m_lib = nullptr;
    FT_Face m_ocrb = nullptr, m_sans = nullptr, m_bold = nullptr;
};

void SetSize(FT_Face face, double emPx) {
    // FreeType takes sizes in 1/64 point, and at 72 dpi one point is one pixel. The size stays
    // with the face until the next call, so it must be set before glyphs are loaded or measured.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(emPx * 64.0 + 0.5), 72, 72);
}

// One glyph with its pen at (penX, baseline); the ink of at least half
// coverage goes into box when given. Answers the advance in pixels.
int DrawGlyph(Canvas& c, FT_Face face, char ch, int penX, int baseline, Rgb ink, InkBox* box) {
    // Each byte is looked up as one character code, so multi-byte UTF-8 would not come out as its
    // character. A glyph that fails to load draws nothing and moves the pen by 0.
    if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) != 0) return 0;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    // bitmap_top counts upwards from the baseline while canvas rows count downwards, hence the
    // subtraction.
    const int x0 = penX + g->bitmap_left, y0 = baseline - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
        const int y = y0 + static_cast<int>(row);
        if (y < 0 || y >= c.height) continue;
        // The pitch can exceed the width and may be negative; the cast keeps the product signed.
        const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
            const int x = x0 + static_cast<int>(col);
            const int a = src[col];
            if (a == 0 || x < 0 || x >= c.width) continue;
            uint8_t* p = c.At(x, y);
            // Mixes by coverage, with 127 added to round to nearest. Page 234 under ink 26 at a =
            // 128 gives (29718 + 3328 + 127) / 255 = 130.
            p[0] = static_cast<uint8_t>((p[0] * (255 - a) + ink.r * a + 127) / 255);
            p[1] = static_cast<uint8_t>((p[1] * (255 - a) + ink.g * a + 127) / 255);
            p[2] = static_cast<uint8_t>((p[2] * (255 - a) + ink.b * a + 127) / 255);
            if (box && a >= 128) box->Add(x, y);
        }
    }
    return static_cast<int>((g->advance.x + 32) >> 6);
}

void DrawText(Canvas& c, FT_Face face, double emPx, const std::string& text, double x, double baseline, Rgb ink) {
    SetSize(face, emPx);
    // The pen moves by whole-pixel advances without kerning or wrapping; text that runs past the
    // edge is clipped in DrawGlyph.
    int pen = Round(x);
    for (char ch : text) pen += DrawGlyph(c, face, ch, pen, Round(baseline), ink, nullptr);
}

// Two families of wavy lines crossing in braids, pale on the page's tint,
// kept out of the zone band (rows from clearTop down).
void Guilloche(Canvas& c, Rng& rng, double k, int clearTop, Rgb base, Rgb line) {
    const double period = k * rng.Uniform(1.6, 2.4);
    const double amp = k * rng.Uniform(2.0, 4.0);
    const double wave = 2.0 * kPi / (k * rng.Uniform(14.0, 24.0));
    const double phase1 = rng.Uniform(0, 2 * kPi), phase2 = rng.Uniform(0, 2 * kPi);
    std::vector<double> s1(static_cast<size_t>(c.width)), s2(static_cast<size_t>(c.width));
    for (int x = 0; x < c.width; ++x) {
        s1[static_cast<size_t>(x)] = amp * Sin(wave * x + phase1);
        // Half the frequency of the first family, so the crossings shift along the page instead of
        // repeating with each wave.
        s2[static_cast<size_t>(x)] = amp * Sin(wave * x * 0.5 + phase2);
    }
    const double halfWidth = 0.09;
    for (int y = 0; y < std::min(clearTop, c.height); ++y) {
        for (int x = 0; x < c.width; ++x) {
            double strength = 0;
            for (double f : {(y + s1[static_cast<size_t>(x)]) / period, (y - s2[static_cast<size_t>(x)]) / period}) {
                // `f` counts line spacings, and frac is its part above the floor. Truncation alone
                // would round negatives up, so 1 is taken off first: -0.3 gives -1 and frac 0.7,
                // which is 0.3 from the nearest line.
                const double frac = f - static_cast<double>(static_cast<long long>(f < 0 ? f - 1 : f));
                const double d = frac < 0.5 ? frac : 1.0 - frac;
                // Strength falls linearly from 1 on the line to 0 at 0.09 of a spacing away, so d
                // = 0.045 gives 0.5 and a mix of 0.4.
                strength = std::max(strength, std::max(0.0, 1.0 - d / halfWidth));
            }
            uint8_t* p = c.At(x, y);
            const double a = 0.8 * strength;
            // Written from base and line without reading the pixel, so this pass has to come
            // before anything else is drawn on these rows.
            p[0] = static_cast<uint8_t>(Round(base.r + (line.r - base.r) * a));
            p[1] = static_cast<uint8_t>(Round(base.g + (line.g - base.g) * a));
            p[2] = static_cast<uint8_t>(Round(base.b + (line.b - base.b) * a));
        }
    }
}

void FillRect(Canvas& c, double l, double t, double r, double b, Rgb col) {
    // Right and bottom are exclusive after rounding, so rectangles sharing an edge meet without
    // overlap.
    for (int y = std::max(0, Round(t)); y < std::min(c.height, Round(b)); ++y)
        for (int x = std::max(0, Round(l)); x < std::min(c.width, Round(r)); ++x) {
            uint8_t* p = c.At(x, y);
            p[0] = col.r;
            p[1] = col.g;
            p[2] = col.b;
        }
}

// A head and shoulders in gray on a pale block.
void Portrait(Canvas& c, double l, double t, double r, double b, Rgb ground, Rgb figure) {
    FillRect(c, l, t, r, b, ground);
    const double w = r - l, h = b - t;
    const double hx = l + w / 2, hy = t + h * 0.38, ax = w * 0.24, ay = h * 0.2;
    // The shoulders are an ellipse centred on the block's bottom edge, so only its upper half
    // shows. Adding 0.5 below tests pixel centres.
    const double sx = l + w / 2, sy = b, bx = w * 0.45, by = h * 0.32;
    for (int y = std::max(0, Round(t)); y < std::min(c.height, Round(b)); ++y)
        for (int x = std::max(0, Round(l)); x < std::min(c.width, Round(r)); ++x) {
            const double dx = (x + 0.5 - hx) / ax, dy = (y + 0.5 - hy) / ay;
            const double ex = (x + 0.5 - sx) / bx, ey = (y + 0.5 - sy) / by;
            if (dx * dx + dy * dy <= 1.0 || ex * ex + ey * ey <= 1.0) {
                uint8_t* p = c.At(x, y);
                p[0] = figure.r;
                p[1] = figure.g;
                p[2] = figure.b;
            }
        }
}

std::string PrintedDate(const std::string& yymmdd, bool expiry) {
    static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (yymmdd.size() != 6) return yymmdd;
    const int yy = (yymmdd[0] - '0') * 10 + (yymmdd[1] - '0');
    const int mm = (yymmdd[2] - '0') * 10 + (yymmdd[3] - '0');
    const std::string century = expiry || yy <= 26 ? "20" : "19";
    return yymmdd.substr(4, 2) + " " + (mm >= 1 && mm <= 12 ? kMonths[mm - 1] : "???") + " " + century +
           yymmdd.substr(0, 2);
}

struct FieldSpot {
    const char* label;
    std::string value;
    double x, y;  // label's top-left in millimetres
};

}  // namespace

RenderedDoc RenderDocument(DocKind kind, const Identity& id, const std::vector<std::string>& mrz, double k,
                           uint64_t seed) {
    RenderedDoc out;
    Fonts fonts;
    // Leaves before the canvas is allocated, so a failed result has an empty page as well as ok
    // false.
    if (!fonts.Ok()) return out;
    Rng rng(MixSeed(seed, 11));
    const bool passport = kind == DocKind::Passport;
    const int w = Round(DocWidthMm(kind) * k), h = Round(DocHeightMm(kind) * k);
    const int jitter = rng.Range(-6, 6);
    const Rgb base = passport ? Rgb{static_cast<uint8_t>(228 + jitter), 234, static_cast<uint8_t>(222 - jitter)}
                              : Rgb{static_cast<uint8_t>(224 + jitter), 230, 238};
    const Rgb line = passport ? Rgb{196, 214, 200} : Rgb{190, 204, 226};
    out.page.Init(w, h, base.r, base.g, base.b);

    // The zone band: 23.2 mm of a data page, 17.9 mm of a card, left plain.
    const double bandMm = passport ? 23.2 : 17.9;
    // At k = 10 a data page is 880 rows high and the pattern stops at row 648. The plain ground
    // below it is what the row scan at the end compares against.
    Guilloche(out.page, rng, k, Round((DocHeightMm(kind) - bandMm) * k), base, line);

    const Rgb ink{24, 26, 34}, labelInk{70, 78, 96};
    const std::string title = passport ? "PASSPORT" : "IDENTITY CARD";
    DrawText(out.page, fonts.bold(), 3.2 * k, title + "  " + id.issuingState, (passport ? 40.0 : 26.0) * k,
             (passport ? 9.0 : 6.0) * k, labelInk);

    std::vector<FieldSpot> fields;
    double labelEm, valueEm;
    if (passport) {
        Portrait(out.page, 5 * k, 16 * k, 36 * k, 58 * k, Rgb{206, 212, 218}, Rgb{128, 134, 146});
        labelEm = 1.9 * k;
        valueEm = 3.0 * k;
        fields = {{"Type", id.documentCode, 40, 13}, {"Code", id.issuingState, 58, 13},
                  {"Passport No.", id.documentNumber, 80, 13}, {"Surname", id.surname, 40, 21},
                  {"Given names", id.givenNames, 40, 29}, {"Nationality", id.nationality, 40, 37},
                  {"Date of birth", PrintedDate(id.birthDate, false), 40, 45}, {"Sex", id.sex, 92, 45},
                  {"Date of expiry", PrintedDate(id.expiryDate, true), 40, 53}};
    } else {
        Portrait(out.page, 3 * k, 9 * k, 23 * k, 34 * k, Rgb{206, 212, 218}, Rgb{128, 134, 146});
        labelEm = 1.5 * k;
        valueEm = 2.4 * k;
        fields = {{"Surname", id.surname, 26, 8}, {"Given names", id.givenNames, 26, 14},
                  {"Document No.", id.documentNumber, 26, 20}, {"Nationality", id.nationality, 60, 20},
                  {"Date of birth", PrintedDate(id.birthDate, false), 26, 26}, {"Sex", id.sex, 50, 26},
                  {"Date of expiry", PrintedDate(id.expiryDate, true), 58, 26}};
    }
    for (const FieldSpot& f : fields) {
        // FieldSpot gives a top edge but DrawText wants a baseline, so part of the em is added.
        // The value goes under its label: at k = 10, a passport field at y = 13 has baselines near
        // 145 and 174.5.
        DrawText(out.page, fonts.sans(), labelEm, f.label, f.x * k, f.y * k + labelEm * 0.8, labelInk);
        DrawText(out.page, fonts.bold(), valueEm, f.value, f.x * k, f.y * k + labelEm + valueEm * 0.85, ink);
    }

    // The zone: 2.54 mm a character; a data page's lines from 6 mm in, a
    // card's centred; last baseline 7.5 mm (page) or 4.6 mm (card) above
    // the bottom edge, 4.3 mm between baselines.
    const double pitch = 2.54 * k;
    // A card line of 30 characters is 76.2 mm wide, which leaves 4.7 mm on either side of 85.6.
    const double left = passport ? 6.0 * k : (DocWidthMm(kind) - 30 * 2.54) / 2 * k;
    const double lastBaseline = (DocHeightMm(kind) - (passport ? 7.5 : 4.6)) * k;
    const double lineStep = 4.3 * k;
    SetSize(fonts.ocrb(), 3.4 * k);
    // One letter stands for the whole font because OCR-B is monospaced. The measurement depends on
    // the size set just above.
    const int advance = [&] {
        FT_Load_Char(fonts.ocrb(), 'A', FT_LOAD_DEFAULT);
        return static_cast<int>((fonts.ocrb()->glyph->advance.x + 32) >> 6);
    }();
    for (size_t li = 0; li < mrz.size(); ++li) {
        // Counted up from the last line: three card lines at k = 10 have baselines 408, 451 and
        // 494.
        const int baseline = Round(lastBaseline - lineStep * static_cast<double>(mrz.size() - 1 - li));
        for (size_t ci = 0; ci < mrz[li].size(); ++ci) {
            // Computed from the column index, not by adding advances, so rounding errors do not
            // build up along the line. The second term centres the glyph's advance in its cell.
            const int pen = Round(left + pitch * static_cast<double>(ci) + (pitch - advance) / 2);
            DrawGlyph(out.page, fonts.ocrb(), mrz[li][ci], pen, baseline, ink, &out.zone);
        }
    }
    // With no zone lines, or none that left ink on the page, the result is not ok even though the
    // rest was drawn.
    out.ok = !out.zone.Empty();
    if (out.ok) {
        // Each ink row's ends: what a turned or tilted view of the zone
        // reaches furthest.
        for (int y = out.zone.top; y < out.zone.bottom; ++y) {
            // Starting values are crossed so that a row without ink keeps l > r. Each row adds an
            // entry either way, keeping index i at row zone.top + i.
            int l = out.zone.right, r = out.zone.left - 1;
            for (int x = out.zone.left; x < out.zone.right; ++x) {
                const uint8_t* p = out.page.At(x, y);
                // Ink is a red value nearer the ink's than the ground's. With a ground of 228 and
                // ink of 24, that means below 126.
                if (p[0] * 2 < base.r + ink.r) {
                    l = std::min(l, x);
                    r = std::max(r, x);
                }
            }
            out.zoneRowLeft.push_back(l);
            out.zoneRowRight.push_back(r);
        }
    }
    return out;
}

}  // namespace pxsample
