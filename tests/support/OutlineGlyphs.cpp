/*
 * Renders single characters of a font file as small gray images with controlled size, tilt, stroke
 * weight, blur and noise. FreeType supplies the unscaled outline, which is flattened to polygons,
 * filled on a supersampled grid, thickened or thinned there, averaged down to pixel coverage,
 * blurred, cropped to the ink and mapped to gray levels. Parameters and noise come from a seeded
 * generator passed in by the caller, so the order of draws decides what a given seed produces. A
 * renderer whose font failed to load stays constructed but refuses to render.
 */
#include "support/OutlineGlyphs.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace pxtest {

EvalRng::EvalRng(uint64_t seed) {
    m_s0 = (seed + 1) * 0xD1342543DE82EF95ULL;
    // The final | 1 keeps the state from being all zero, a state in which Next would return 0
    // forever.
    m_s1 = (seed ^ 0x5851F42D4C957F2DULL) * 0x2545F4914F6CDD1DULL | 1;
    // Discards the first outputs so that nearby seeds have time to diverge.
    for (int i = 0; i < 8; ++i) Next();
}

// One xorshift128+ step: the older word is shifted and mixed into the newer one, and the sum of
// the two newest words is returned.
uint64_t EvalRng::Next() {
    uint64_t a = m_s0;
    const uint64_t b = m_s1;
    m_s0 = b;
    a ^= a << 23;
    m_s1 = a ^ b ^ (a >> 17) ^ (b >> 26);
    return m_s1 + b;
}

double EvalRng::Uniform(double lo, double hi) {
    // The top 53 bits fill a double's mantissa exactly; dividing by 2^53 gives a fraction from 0
    // up to but not including 1.
    return lo + (hi - lo) * (static_cast<double>(Next() >> 11) / 9007199254740992.0);
}

double EvalRng::Gauss() {
    // Sum of twelve uniforms: close enough to normal for sensor noise.
    double s = 0;
    for (int i = 0; i < 12; ++i) s += Uniform(0, 1);
    // Twelve uniforms have mean 6 and variance 12 * 1/12 = 1, so the result has mean 0, deviation
    // 1 and stays within 6 of zero. Each call uses up twelve draws.
    return s - 6;
}

namespace {

struct Pt {
    double x, y;
};

// Outline flattening in font units.
struct Flattener {
    std::vector<std::vector<Pt>> contours;
    Pt last{0, 0};
    // Needs an open contour, which MoveTo creates at the start of each outline contour. last is
    // the pen position from which the next curve starts.
    void Add(Pt p) {
        contours.back().push_back(p);
        last = p;
    }
};

Pt FromVec(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

int MoveTo(const FT_Vector* to, void* user) {
    Flattener* f = static_cast<Flattener*>(user);
    f->contours.emplace_back();
    f->Add(FromVec(to));
    // Zero tells FT_Outline_Decompose to go on; a nonzero value from a callback would stop it.
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->Add(FromVec(to));
    return 0;
}

const int kCurveSteps = 24;

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    Flattener* f = static_cast<Flattener*>(user);
    // The start point is copied before the loop because Add moves last with each new point.
    const Pt p0 = f->last, p1 = FromVec(control), p2 = FromVec(to);
    // Starts at 1 since the point for t = 0 is already stored; the final step has t = 1 and lands
    // exactly on the end point.
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
        f->Add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Flattener* f = static_cast<Flattener*>(user);
    const Pt p0 = f->last, p1 = FromVec(c1), p2 = FromVec(c2), p3 = FromVec(to);
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
        // Bernstein weights, which sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        f->Add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    return 0;
}

// Nonzero-winding fill of the polygons, sampled at the centre of every cell
// of a w x h grid.
void ScanConvert(const std::vector<std::vector<Pt>>& polys, int w, int h, std::vector<uint8_t>* mask) {
    mask->assign(static_cast<size_t>(w) * h, 0);
    std::vector<std::pair<double, int>> cross;
    for (int y = 0; y < h; ++y) {
        const double yc = y + 0.5;
        cross.clear();
        for (const auto& poly : polys) {
            const size_t n = poly.size();
            for (size_t i = 0; i < n; ++i) {
                // The modulo joins the last point to the first, so contours need no repeated
                // closing point.
                const Pt a = poly[i], b = poly[(i + 1) % n];
                // Skips edges that do not cross the row's centre line. Treating a point on the
                // line as lying on the lower-value side counts a shared vertex once, and
                // horizontal edges drop out before the division by b.y - a.y.
                if ((a.y <= yc) == (b.y <= yc)) continue;
                const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
                cross.push_back({x, b.y > a.y ? 1 : -1});
            }
        }
        std::sort(cross.begin(), cross.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < cross.size(); ++i) {
            wind += cross[i].second;
            // Between crossings a winding of 0 is outside or in a hole, as where an inner contour
            // running the other way cancels the outer one.
            if (wind == 0) continue;
            // Picks the first cell whose centre is at or right of the crossing: 2.3 gives 2
            // (centre 2.5), 2.6 gives 3. The same rounding for the exclusive end lets neighbouring
            // spans meet without overlap.
            const int x0 = std::max(0, static_cast<int>(std::ceil(cross[i].first - 0.5)));
            const int x1 = std::min(w, static_cast<int>(std::ceil(cross[i + 1].first - 0.5)));
            for (int x = x0; x < x1; ++x) (*mask)[static_cast<size_t>(y) * w + x] = 1;
        }
    }
}

// Max (grow) or min (shrink) of the mask along one direction over r steps.
void LineMorph(std::vector<uint8_t>* mask, int w, int h, int dx, int dy, int r, bool grow) {
    if (r <= 0) return;
    // Reads from a copy; working in place would let cells already changed spread further than r.
    const std::vector<uint8_t> src = *mask;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = src[static_cast<size_t>(y) * w + x];
            for (int k = -r; k <= r; ++k) {
                const int xx = x + k * dx, yy = y + k * dy;
                // Cells outside the grid count as empty, so shrinking also eats inwards from the
                // border.
                const uint8_t o = (xx >= 0 && xx < w && yy >= 0 && yy < h) ? src[static_cast<size_t>(yy) * w + xx] : 0;
                v = grow ? std::max(v, o) : std::min(v, o);
            }
            (*mask)[static_cast<size_t>(y) * w + x] = v;
        }
}

// Grows or shrinks the mask by an octagon of radius r (square of 0.414 r
// followed by a diamond of 0.586 r): close to a disk.
void OctagonMorph(std::vector<uint8_t>* mask, int w, int h, double r, bool grow) {
    // For r = 10, a is 4 and c is 3. The two diagonal passes together reach 2 * 3 = 6 along an
    // axis, which with the 4 of the square gives 10. Below a radius of about 1.2 both round to 0
    // and the mask stays unchanged.
    const int a = static_cast<int>(std::lround(0.414 * r));
    const int c = static_cast<int>(std::lround(0.293 * r));
    LineMorph(mask, w, h, 1, 0, a, grow);
    LineMorph(mask, w, h, 0, 1, a, grow);
    LineMorph(mask, w, h, 1, 1, c, grow);
    LineMorph(mask, w, h, 1, -1, c, grow);
}

// Separable blur with the Gaussian integrated over each pixel.
void GaussBlur(std::vector<double>* img, int w, int h, double sigma) {
    if (sigma < 0.05) return;
    // Four sigmas to each side: sigma 1.6 gives r = 7 and 15 weights.
    const int r = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> k(2 * r + 1);
    const double s = sigma * std::sqrt(2.0);
    double total = 0;
    for (int i = -r; i <= r; ++i) total += k[i + r] = 0.5 * (std::erf((i + 0.5) / s) - std::erf((i - 0.5) / s));
    // Rescales the weights to sum 1, making up for the tails cut off at r.
    for (double& v : k) v /= total;
    std::vector<double> tmp(img->size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc = 0;
            for (int i = -r; i <= r; ++i) {
                const int xx = x + i;
                // Samples beyond the edge count as zero, so ink close to the border would fade;
                // Render pads its canvas to keep the glyph away from it.
                if (xx >= 0 && xx < w) acc += k[i + r] * (*img)[static_cast<size_t>(y) * w + xx];
            }
            tmp[static_cast<size_t>(y) * w + x] = acc;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc = 0;
            for (int i = -r; i <= r; ++i) {
                const int yy = y + i;
                if (yy >= 0 && yy < h) acc += k[i + r] * tmp[static_cast<size_t>(yy) * w + x];
            }
            (*img)[static_cast<size_t>(y) * w + x] = acc;
        }
}

}  // namespace

struct OutlineGlyphRenderer::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // Remains 0 when the font has no usable 'H', which ok() reports as failure.
    double capUnits = 0;
};

OutlineGlyphRenderer::OutlineGlyphRenderer(const std::string& fontPath) : m_impl(new Impl) {
    if (FT_Init_FreeType(&m_impl->lib) != 0) {
        m_impl->lib = nullptr;
        return;
    }
    if (FT_New_Face(m_impl->lib, fontPath.c_str(), 0, &m_impl->face) != 0) {
        m_impl->face = nullptr;
        return;
    }
    // Cap height: the top of 'H' in font units.
    const FT_UInt h = FT_Get_Char_Index(m_impl->face, 'H');
    if (h != 0 && FT_Load_Glyph(m_impl->face, h, FT_LOAD_NO_SCALE) == 0 &&
        m_impl->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&m_impl->face->glyph->outline, &box);
        // yMax is measured from the baseline, so it is the height of a capital.
        m_impl->capUnits = static_cast<double>(box.yMax);
    }
}

OutlineGlyphRenderer::~OutlineGlyphRenderer() {
    // The face goes first: closing the library also frees its faces, and the pointer would then be
    // dangling.
    if (m_impl->face) FT_Done_Face(m_impl->face);
    if (m_impl->lib) FT_Done_FreeType(m_impl->lib);
}

bool OutlineGlyphRenderer::ok() const { return m_impl->face && m_impl->capUnits > 0; }

// Returns false when the font is unusable, the character is absent or no ink results; out is
// written only after those checks. rng may be null, which leaves the noise out.
bool OutlineGlyphRenderer::Render(uint32_t code, const OutlineGlyphParams& p, EvalRng* rng, OutlineGlyph* out) {
    if (!ok()) return false;
    FT_Face face = m_impl->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    Flattener flat;
    FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    // A glyph without contours, such as a space, ends here.
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &flat) != 0 || flat.contours.empty()) return false;

    // Pixel space: scale, rotate about the glyph's centre, y downwards.
    const double scale = p.capHeight / m_impl->capUnits;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const auto& c : flat.contours)
        for (const Pt& q : c) minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const double a = p.angleDeg * 3.14159265358979323846 / 180, ca = std::cos(a), sa = std::sin(a);
    // The canvas is a square on the glyph's longer side. The factor 1.1 covers the growth from a
    // small tilt, at most about 1.051 at 3 degrees.
    const double extent = scale * std::max(maxX - minX, maxY - minY);
    // Room for the blur's reach and the added weight, plus 4 pixels that also take up the subpixel
    // offset.
    const int pad = static_cast<int>(std::ceil(4 * p.blurSigma + std::fabs(p.weight) + 4));
    const int W = static_cast<int>(std::ceil(extent * 1.1)) + 2 * pad;
    const int H = W;
    // Small letters get finer sampling: height 16 gives 8 x 8 cells per pixel, height 40 the
    // minimum of 4, height 8 the maximum of 12.
    const int ss = std::max(4, std::min(12, static_cast<int>(std::lround(128 / p.capHeight))));
    std::vector<std::vector<Pt>> polys;
    for (const auto& c : flat.contours) {
        polys.emplace_back();
        for (const Pt& q : c) {
            // Font units grow upwards and image rows downwards, hence the minus sign. After this
            // flip a positive angle turns the glyph clockwise on the screen.
            const double x = (q.x - cx) * scale, y = -(q.y - cy) * scale;
            const double rx = ca * x - sa * y + W / 2.0 + p.offsetX, ry = sa * x + ca * y + H / 2.0 + p.offsetY;
            polys.back().push_back({rx * ss, ry * ss});
        }
    }
    const int sw = W * ss, sh = H * ss;
    std::vector<uint8_t> mask;
    ScanConvert(polys, sw, sh, &mask);
    // The weight is in final pixels, so it is multiplied by ss for the fine grid; positive
    // thickens, negative thins.
    if (p.weight != 0) OctagonMorph(&mask, sw, sh, std::fabs(p.weight) * ss, p.weight > 0);

    std::vector<double> cov(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) cov[static_cast<size_t>(y / ss) * W + x / ss] += mask[static_cast<size_t>(y) * sw + x];
    // Turns counts into coverage from 0 to 1: 12 of 16 cells set gives 0.75.
    for (double& v : cov) v /= ss * ss;
    GaussBlur(&cov, W, H, p.blurSigma);

    // Threshold halfway to the darkest ink present, as an adaptive
    // binariser would put it.
    const double peak = *std::max_element(cov.begin(), cov.end());
    // Nothing is left, for instance when a negative weight has eroded thin strokes away.
    if (peak <= 0) return false;
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (cov[static_cast<size_t>(y) * W + x] >= 0.5 * peak)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (x1 < 0) return false;
    // Margins are ordered left, top, right, bottom and are cut at the canvas edge. right and
    // bottom are exclusive, hence the + 1.
    const int left = std::max(0, x0 - p.margin[0]), top = std::max(0, y0 - p.margin[1]);
    const int right = std::min(W, x1 + 1 + p.margin[2]), bottom = std::min(H, y1 + 1 + p.margin[3]);
    out->width = right - left;
    out->height = bottom - top;
    out->pix.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            // Blends from paper to ink: paper 200, ink 40 and coverage 0.5 give 120.
            double v = p.paper - cov[static_cast<size_t>(top + y) * W + left + x] * (p.paper - p.ink);
            // p.noise is the standard deviation in gray levels. Noise can push v outside 0..255,
            // so it is clamped before narrowing, which would otherwise wrap.
            if (p.noise > 0 && rng) v += p.noise * rng->Gauss();
            out->pix[static_cast<size_t>(y) * out->width + x] =
                static_cast<uint8_t>(std::min(255L, std::max(0L, std::lround(v))));
        }
    return true;
}

// The sequence of draws is part of the result: reordering, adding or removing one changes the
// parameters that follow for the same seed.
OutlineGlyphParams DrawEvalParams(EvalRng* rng, double hLo, double hHi, double sLo, double sHi) {
    OutlineGlyphParams p;
    p.capHeight = rng->Uniform(hLo, hHi);
    p.blurSigma = rng->Uniform(sLo, sHi);
    p.angleDeg = rng->Uniform(-3, 3);
    p.offsetX = rng->Uniform(0, 1);
    p.offsetY = rng->Uniform(0, 1);
    // Scales with the height drawn above, so capHeight must be set first; at 40 pixels the weight
    // lies between -0.4 and 0.6.
    p.weight = rng->Uniform(-0.01, 0.015) * p.capHeight;
    p.noise = rng->Uniform(0, 8);
    // The cast truncates, so paper is 160..245, ink 10..110 and each margin 0..3. Paper is
    // therefore at least 50 levels lighter than ink.
    p.paper = static_cast<int>(rng->Uniform(160, 246));
    p.ink = static_cast<int>(rng->Uniform(10, 111));
    for (int& m : p.margin) m = static_cast<int>(rng->Uniform(0, 4));
    return p;
}

}  // namespace pxtest
