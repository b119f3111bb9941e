#pragma once
// Character crops for training and testing gray recognisers: glyphs rendered
// with FreeType from a font file, drawn dark on a light ground with small
// distortions, and cropped around their ink the way a character segmenter
// would hand them over.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace graylib {

// Reproducible random numbers (splitmix64).
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    double Uniform();                 // [0, 1)
    double Uniform(double lo, double hi);
    int Int(int lo, int hi);          // [lo, hi]
    double Normal();                  // mean 0, deviation 1

private:
    uint64_t m_state;
};

struct GrayCrop {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pix;  // rows of width bytes, 0 black
};

struct Distortion {
    int pixelSize = 32;     // em size in pixels
    double capHeight = 0;   // when above 0: the capitals' height in pixels, in place of pixelSize
    double angle = 0;       // rotation, radians
    double shear = 0;       // x += shear * y
    double xScale = 1;      // horizontal stretch
    double subX = 0;        // sub-pixel placement
    double subY = 0;
    int embolden = 0;       // outline growth in 1/64 pixel (negative thins)
    int blur = 0;           // passes of a 3 x 3 [1 2 1] blur
    double blurSigma = 0;   // then a Gaussian of this deviation (pixels), as binomial passes
    double noise = 0;       // deviation of added gray noise
    int background = 230;
    int ink = 30;
    int margin[4] = {1, 1, 1, 1};  // crop margins around the ink: left, top, right, bottom
    int dx = 0;             // crop shift
    int dy = 0;
};

class FontRenderer {
public:
    explicit FontRenderer(const std::string& fontPath);
    ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;
    bool ok() const { return m_ok; }
    bool HasChar(uint32_t code) const;
    // Renders code with the distortion and crops it; false when the font has
    // no such glyph or it has no ink.
    bool MakeCrop(uint32_t code, const Distortion& d, Rng* rng, GrayCrop* out);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_ok = false;
};

// A random distortion of the kind seen in scanned and photographed
// documents, for one of the given pixel sizes.
Distortion RandomDistortion(Rng* rng, const std::vector<int>& sizes, bool strong);

// Ranges of the training distortions; each sample draws from every range.
struct DistortionRanges {
    double minHeight = 12;     // cap height in pixels, drawn log-uniformly
    double maxHeight = 96;
    double minBlur = 0.5;      // Gaussian deviation in pixels at the rendered size
    double maxBlur = 3;
    double maxNoise = 10;      // deviation of gray noise, drawn uniformly from 0
    double minWeight = -0.01;  // growth of each stroke side, share of the cap height
    double maxWeight = 0.015;
    double maxRotation = 3;    // degrees either way
};

Distortion RangedDistortion(Rng* rng, const DistortionRanges& r);

}  // namespace graylib
