/*
 * Renders each character of each font repeatedly, turns the crops into feature vectors and trains
 * one model on all of them. A single generator runs through all the loops, so changing the fonts,
 * characters or sample count also changes the samples that follow.
 */
#include "GrayLibBuilder.h"

#include <memory>
#include <stdexcept>

namespace graylib {

std::vector<uint16_t> MrzChars() {
    std::vector<uint16_t> chars;
    for (char c = '0'; c <= '9'; ++c) chars.push_back(static_cast<uint16_t>(c));
    for (char c = 'A'; c <= 'Z'; ++c) chars.push_back(static_cast<uint16_t>(c));
    chars.push_back('<');
    return chars;
}

LibModel BuildFromFonts(const FontTrainingSpec& spec, std::string* report) {
    std::vector<TrainSample> samples;
    Rng rng(spec.seed);
    for (const std::string& path : spec.fonts) {
        FontRenderer font(path);
        if (!font.ok()) throw std::invalid_argument("cannot read font " + path);
        for (uint16_t code : spec.chars) {
            // A character may be absent from some fonts, as its samples can come from the others.
            if (!font.HasChar(code)) continue;
            for (int k = 0; k < spec.samplesPerChar; ++k) {
                Distortion d = RangedDistortion(&rng, spec.ranges);
                // Applies to k = 0, 8, 16 and so on; size, sub-pixel placement, gray levels and
                // crop shifts stay as drawn.
                if (k % 8 == 0) {
                    // Every eighth sample is nearly clean: least blur, no
                    // noise, rotation or weight change.
                    d.blurSigma = spec.ranges.minBlur;
                    d.noise = 0;
                    d.angle = d.shear = 0;
                    d.xScale = 1;
                    d.embolden = 0;
                }
                GrayCrop crop;
                if (!font.MakeCrop(code, d, &rng, &crop)) continue;
                TrainSample s;
                s.code = code;
                s.features = CropFeatures(crop.pix.data(), crop.height, crop.width, spec.train.engineType);
                samples.push_back(std::move(s));
            }
        }
    }
    // Training needs at least one sample.
    if (samples.empty()) throw std::invalid_argument("no character rendered");
    return TrainLib(samples, spec.train, report);
}

}  // namespace graylib
