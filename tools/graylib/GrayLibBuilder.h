#pragma once
// Builds a gray-recogniser data file from fonts: every character is rendered
// many times with distortions drawn from ranges of size, blur, noise,
// placement, stroke weight and rotation, its features computed by the
// engine's feature code, and a model trained on them.
#include <cstdint>
#include <string>
#include <vector>

#include "GlyphSamples.h"
#include "GrayLibFile.h"
#include "GrayLibTrainer.h"

namespace graylib {

struct FontTrainingSpec {
    std::vector<std::string> fonts;
    std::vector<uint16_t> chars;
    DistortionRanges ranges;
    int samplesPerChar = 320;  // per character and font
    uint64_t seed = 7;
    TrainOptions train;
};

// 0-9, A-Z and '<': the characters of machine-readable zones.
std::vector<uint16_t> MrzChars();

// The model; throws std::invalid_argument when a font cannot be read or no
// character renders. report receives the trainer's summary.
LibModel BuildFromFonts(const FontTrainingSpec& spec, std::string* report);

}  // namespace graylib
