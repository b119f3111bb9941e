/*
 * Turns a character code into a small gray image: FreeType renders the transformed outline, the
 * result is drawn on a larger page, blurred and made noisy, and a rectangle around the ink is cut
 * out. The two distortion functions draw the settings that MakeCrop consumes. They share the
 * caller's Rng with the noise step, so the order and number of draws decide every later sample for
 * a given seed.
 */
#include "GlyphSamples.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace graylib {

// The state only advances by a fixed odd step, so it passes through all 64-bit values before
// repeating; the mixing works on a copy. Unsigned overflow wraps by definition and is relied on
// here.
uint64_t Rng::Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
// result is therefore just below 1.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

int Rng::Int(int lo, int hi) {
    // Widened to 64 bits so that hi - lo + 1 cannot overflow. hi must not be below lo: hi = lo - 1
    // would make the span 0 and the modulo undefined. Int(-2, 2) has span 5, and remainders 0 to 4
    // give -2 to 2.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
    return lo + static_cast<int>(Next() % span);
}

// Box-Muller transform, keeping only the cosine half, so each call uses two numbers of the
// sequence. Taking 1 - Uniform() keeps zero out of the logarithm.
double Rng::Normal() {
    const double u = 1.0 - Uniform();  // (0, 1]
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

// Null handles tell the destructor what there is to release, so the constructor may stop after any
// step.
struct FontRenderer::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    double capRatio = 0;  // cap height per em
};

FontRenderer::FontRenderer(const std::string& fontPath) : m_impl(new Impl) {
    if (FT_Init_FreeType(&m_impl->lib) != 0) {
        m_impl->lib = nullptr;
        return;
    }
    if (FT_New_Face(m_impl->lib, fontPath.c_str(), 0, &m_impl->face) != 0) {
        m_impl->face = nullptr;
        return;
    }
    // Cap height from the top of 'H', else from the ascender.
    FT_Face face = m_impl->face;
    const FT_UInt h = FT_Get_Char_Index(face, 'H');
    // Without scaling the outline is in font units, hence the division by units_per_EM: a top at
    // 1400 of 2048 units gives a ratio of about 0.68.
    if (h != 0 && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE) == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        m_impl->capRatio = static_cast<double>(box.yMax) / face->units_per_EM;
    } else if (face->units_per_EM > 0) {
        // If units_per_EM is 0 the ratio stays 0. The font is still usable by pixelSize, but
        // MakeCrop refuses a capHeight for it.
        m_impl->capRatio = 0.8 * face->ascender / face->units_per_EM;
    }
    m_ok = true;
}

FontRenderer::~FontRenderer() {
    // The face goes first because the library owns it and would release it too.
    if (m_impl->face) FT_Done_Face(m_impl->face);
    if (m_impl->lib) FT_Done_FreeType(m_impl->lib);
}

bool FontRenderer::HasChar(uint32_t code) const { return m_ok && FT_Get_Char_Index(m_impl->face, code) != 0; }

namespace {

// Filters rows into tmp and then columns back into img, repeating the border pixel at the edges.
// The + 2 rounds the division by 4: a row 0, 100, 0 becomes 25, 50, 25.
void Blur121(std::vector<int>* img, int w, int h) {
    std::vector<int> tmp(img->size());
    const std::vector<int>& src = *img;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int l = src[y * w + std::max(x - 1, 0)];
            const int r = src[y * w + std::min(x + 1, w - 1)];
            tmp[y * w + x] = (l + 2 * src[y * w + x] + r + 2) / 4;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int u = tmp[std::max(y - 1, 0) * w + x];
            const int d = tmp[std::min(y + 1, h - 1) * w + x];
            (*img)[y * w + x] = (u + 2 * tmp[y * w + x] + d + 2) / 4;
        }
}

// Gaussian of deviation sigma as binomial passes: n passes of [1 2 1] / 4
// add n / 2 to the variance, one pass of [a, 1 - 2a, a] the remaining 2a.
void BlurGaussian(std::vector<int>* img, int w, int h, double sigma) {
    const double var = sigma * sigma;
    // A sigma of 1.2 has variance 1.44: two passes cover 1.0 and a = 0.22 covers the other 0.44.
    // Since less than 0.5 remains, a stays below 0.25 and the middle weight above one half.
    const int passes = static_cast<int>(std::floor(2 * var));
    const double a = (var - passes / 2.0) / 2;
    // Works in doubles so that rounding happens once at the end and does not build up over the
    // passes.
    std::vector<double> cur(img->begin(), img->end()), tmp(img->size());
    auto pass = [&](double side) {
        const double mid = 1 - 2 * side;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double* row = &cur[static_cast<size_t>(y) * w];
                tmp[static_cast<size_t>(y) * w + x] =
                    side * (row[std::max(x - 1, 0)] + row[std::min(x + 1, w - 1)]) + mid * row[x];
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double u = tmp[static_cast<size_t>(std::max(y - 1, 0)) * w + x];
                const double d = tmp[static_cast<size_t>(std::min(y + 1, h - 1)) * w + x];
                cur[static_cast<size_t>(y) * w + x] = side * (u + d) + mid * tmp[static_cast<size_t>(y) * w + x];
            }
    };
    for (int i = 0; i < passes; ++i) pass(0.25);
    if (a > 1e-4) pass(a);
    for (size_t i = 0; i < cur.size(); ++i) (*img)[i] = static_cast<int>(std::lround(cur[i]));
}

}  // namespace

// Every failure returns before out is written, so the caller's crop is then unchanged. rng may be
// null, in which case no noise is added.
bool FontRenderer::MakeCrop(uint32_t code, const Distortion& d, Rng* rng, GrayCrop* out) {
    if (!m_ok) return false;
    FT_Face face = m_impl->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return false;
    if (d.capHeight > 0) {
        if (m_impl->capRatio <= 0) return false;
        // For capitals 24 pixels high and a ratio of 0.7 the em is 34.29 pixels, passed as 2194 in
        // 1/64 units. At 72 dpi a point equals a pixel.
        const double em = std::max(d.capHeight / m_impl->capRatio, 4.0);
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) return false;
    } else if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(d.pixelSize, 4))) != 0) {
        return false;
    }

    // Rotation after horizontal stretch and shear, in 16.16 fixed point.
    const double c = std::cos(d.angle), s = std::sin(d.angle);
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::lround(65536.0 * c * d.xScale));
    m.xy = static_cast<FT_Fixed>(std::lround(65536.0 * (c * d.shear - s)));
    m.yx = static_cast<FT_Fixed>(std::lround(65536.0 * s * d.xScale));
    m.yy = static_cast<FT_Fixed>(std::lround(65536.0 * (s * d.shear + c)));
    FT_Vector delta;
    delta.x = static_cast<FT_Pos>(std::lround(d.subX * 64));
    delta.y = static_cast<FT_Pos>(std::lround(d.subY * 64));
    // The transform is applied while the glyph loads, so it must be set before that. It stays on
    // the face, and each call replaces the previous one.
    FT_Set_Transform(face, &m, &delta);
    // Embedded bitmaps could not be reshaped, and hinting would pull the outline to the pixel grid
    // and spoil the sub-pixel shift.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // Must come before rendering, which turns the outline into a bitmap.
    if (d.embolden != 0) FT_Outline_Embolden(&slot->outline, d.embolden);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    const int bw = static_cast<int>(bm.width);
    const int bh = static_cast<int>(bm.rows);
    if (bw <= 0 || bh <= 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;

    // Page: the glyph with room around it for margins, shifts and blur.
    const int pad = 8 + static_cast<int>(std::ceil(3 * d.blurSigma));
    const int pw = bw + 2 * pad;
    const int ph = bh + 2 * pad;
    std::vector<int> page(static_cast<size_t>(pw) * ph, d.background);
    int x0 = bw, y0 = bh, x1 = -1, y1 = -1;
    for (int y = 0; y < bh; ++y) {
        // Rows are pitch bytes apart, which can differ from the width.
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < bw; ++x) {
            const int cov = row[x];
            // Blends by coverage: with background 230 and ink 30, coverage 255 gives 30 and 128
            // gives 130.
            page[(y + pad) * pw + x + pad] = d.background - cov * (d.background - d.ink) / 255;
            // Faint edge pixels do not widen the ink box. It is measured before blur and noise, so
            // neither moves the crop.
            if (cov >= 96) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return false;
    for (int i = 0; i < d.blur; ++i) Blur121(&page, pw, ph);
    if (d.blurSigma > 0) BlurGaussian(&page, pw, ph, d.blurSigma);
    if (d.noise > 0 && rng)
        for (int& v : page) v += static_cast<int>(std::lround(d.noise * rng->Normal()));

    // right and bottom are exclusive. With x0 = 0, x1 = 19, pad = 8, margins of 1 and dx = 2, the
    // crop runs from 9 to 31: 20 ink columns and two of margin.
    int left = x0 + pad - d.margin[0] + d.dx;
    int top = y0 + pad - d.margin[1] + d.dy;
    int right = x1 + pad + 1 + d.margin[2] + d.dx;
    int bottom = y1 + pad + 1 + d.margin[3] + d.dy;
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, pw), bottom = std::min(bottom, ph);
    if (right <= left || bottom <= top) return false;
    out->width = right - left;
    out->height = bottom - top;
    out->pix.resize(static_cast<size_t>(out->width) * out->height);
    // Noise can push values outside 0 to 255; they are clamped because narrowing to a byte would
    // wrap.
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x)
            out->pix[y * out->width + x] =
                static_cast<uint8_t>(std::min(255, std::max(0, page[(top + y) * pw + left + x])));
    return true;
}

// Leaves capHeight at 0, so MakeCrop sizes the glyph by pixelSize. Reordering the draws changes
// the samples of a given seed.
Distortion RandomDistortion(Rng* rng, const std::vector<int>& sizes, bool strong) {
    Distortion d;
    d.pixelSize = sizes.empty() ? 32 : sizes[rng->Int(0, static_cast<int>(sizes.size()) - 1)];
    const double k = strong ? 1.0 : 0.5;
    d.angle = rng->Uniform(-0.035, 0.035) * k;
    d.shear = rng->Uniform(-0.08, 0.08) * k;
    d.xScale = 1.0 + rng->Uniform(-0.1, 0.1) * k;
    d.subX = rng->Uniform();
    d.subY = rng->Uniform();
    d.embolden = static_cast<int>(std::lround(rng->Uniform(-0.4, 0.8) * k * d.pixelSize));
    d.blur = rng->Int(0, strong ? 2 : 1);
    d.noise = rng->Uniform(0, strong ? 10 : 4);
    d.background = rng->Int(170, 250);
    d.ink = rng->Int(0, 90);
    for (int& m : d.margin) m = rng->Int(0, 2);
    d.dx = rng->Int(-2, 2);
    d.dy = rng->Int(-2, 2);
    return d;
}

}  // namespace graylib

namespace graylib {

Distortion RangedDistortion(Rng* rng, const DistortionRanges& r) {
    Distortion d;
    const double lo = std::max(r.minHeight, 4.0), hi = std::max(r.maxHeight, lo);
    // A draw of 0.5 between 12 and 96 gives about 33.9, the geometric middle, so small sizes come
    // up as often as large ones in proportion.
    d.capHeight = lo * std::exp(rng->Uniform() * std::log(hi / lo));
    d.angle = rng->Uniform(-r.maxRotation, r.maxRotation) * 3.14159265358979323846 / 180;
    d.subX = rng->Uniform();
    d.subY = rng->Uniform();
    // FreeType's strength is the growth of the whole stroke, both sides.
    const double side = rng->Uniform(r.minWeight, std::max(r.minWeight, r.maxWeight)) * d.capHeight;
    // A side growth of 0.01 at cap height 24 is 0.24 pixel, which gives 31 units of 1/64 pixel for
    // both sides.
    d.embolden = static_cast<int>(std::lround(2 * side * 64));
    d.blurSigma = rng->Uniform(r.minBlur, std::max(r.minBlur, r.maxBlur));
    d.noise = rng->Uniform(0, r.maxNoise);
    d.background = rng->Int(170, 250);
    d.ink = rng->Int(0, 90);
    for (int& m : d.margin) m = rng->Int(0, 2);
    // Crops off by up to two pixels, as segmenters cut them.
    d.dx = rng->Int(-2, 2);
    d.dy = rng->Int(-2, 2);
    return d;
}

}  // namespace graylib
