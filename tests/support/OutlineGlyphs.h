#pragma once
// Evaluation glyphs for the gray recognisers, made apart from the data-file
// builder: the outline is read from the font, flattened to polygons and
// scan-converted here with supersampling (the builder uses FreeType's
// rasteriser); stroke weight is changed by morphology on the supersampled
// mask (the builder grows the outline); blur is a pixel-integrated Gaussian
// (the builder runs binomial passes); random numbers come from a generator
// of their own, so no sample can coincide with a training sample.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pxtest {

// xorshift128+ seeded through a multiplicative hash.
class EvalRng {
public:
    explicit EvalRng(uint64_t seed);
    uint64_t Next();
    double Uniform(double lo, double hi);
    double Gauss();

private:
    uint64_t m_s0, m_s1;
};

struct OutlineGlyphParams {
    double capHeight = 32;  // height of the capitals in pixels
    double blurSigma = 0;   // Gaussian deviation in pixels
    double angleDeg = 0;    // rotation
    double offsetX = 0;     // sub-pixel placement
    double offsetY = 0;
    double weight = 0;      // stroke growth per side in pixels (negative thins)
    double noise = 0;       // deviation of gray noise
    int paper = 220;
    int ink = 40;
    int margin[4] = {1, 1, 1, 1};  // left, top, right, bottom around the ink
};

struct OutlineGlyph {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pix;  // rows of width bytes, 0 black
};

class OutlineGlyphRenderer {
public:
    explicit OutlineGlyphRenderer(const std::string& fontPath);
    ~OutlineGlyphRenderer();
    OutlineGlyphRenderer(const OutlineGlyphRenderer&) = delete;
    OutlineGlyphRenderer& operator=(const OutlineGlyphRenderer&) = delete;
    bool ok() const;
    // Renders and crops the character around the pixels at least half as
    // dark as its darkest (before noise), as a segmenter would cut it.
    // False when the font lacks the character or nothing is dark enough.
    bool Render(uint32_t code, const OutlineGlyphParams& p, EvalRng* rng, OutlineGlyph* out);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Parameters drawn for one evaluation glyph: cap height in [hLo, hHi], blur
// in [sLo, sHi], rotation within +-3 degrees, each side of a stroke moved by
// -1 to +1.5 percent of the cap height, sub-pixel placement, noise up to 8
// levels, paper 160-245, ink 10-110, margins 0-3.
OutlineGlyphParams DrawEvalParams(EvalRng* rng, double hLo, double hHi, double sLo, double sHi);

}  // namespace pxtest
