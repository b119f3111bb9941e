#pragma once
// Builds a gray-recogniser data file from fonts: every character is rendered
// at several sizes with random small distortions, its features computed by
// the engine's feature code, and a model trained on them.
#include <cstdint>
#include <string>
#include <vector>

#include "GrayLibFile.h"
#include "GrayLibTrainer.h"

namespace graylib {

struct BuildSpec {
    std::vector<std::string> fonts;
    std::vector<uint16_t> chars;
    std::vector<int> sizes = {16, 19, 22, 26, 30, 35, 41, 48, 56};
    int samplesPerSize = 16;  // per character, size and font
    uint64_t seed = 7;
    TrainOptions train;
};

// The model; throws std::invalid_argument when a font cannot be read or no
// character renders. report receives the trainer's summary.
LibModel BuildFromFonts(const BuildSpec& spec, std::string* report);

}  // namespace graylib
