#pragma once
// Training of gray-recogniser data files from feature vectors computed by the
// engine's own feature code (GrayEngineExtractFeature).
//
// The projection is a linear discriminant: features are freed of their mean
// direction (the engine's projection has no offset, so every projected value
// is then centred on 0), whitened by the regularised within-class scatter,
// and projected onto the principal directions of the whitened class means.
// Reduced dimensions beyond the number of discriminant directions have zero
// coefficients. One scale maps the projections into the engine's signed byte
// range; the distance table is a truncated square of the difference in units
// of the within-class spread, capped so that no distance reaches the engine's
// 60000 filler (bias 0 for every prototype). Prototypes are k-means centres
// of each class in the projected space; clusters are k-means groups of the
// prototypes, each prototype joining its nearest clusters, and every training
// sample's nearest prototype of its own class is made a member of one of the
// clusters the engine selects for that sample.
#include <cstdint>
#include <string>
#include <vector>

#include "GrayLibFile.h"

namespace graylib {

struct TrainSample {
    uint16_t code = 0;
    std::vector<int16_t> features;
};

struct TrainOptions {
    int engineType = 513;        // 513: 392 features, 514: 200
    int m = 48;                  // reduced dimension: a multiple of 8, at least 48
    int prototypesPerClass = 8;
    int clusterSize = 12;        // prototypes per cluster before overlap
    int overlap = 2;             // clusters each prototype joins
    double ridge = 0.05;         // scatter regularisation, share of the mean variance
    uint64_t seed = 1;
};

// Class mask of a character code: digits 0x0001, capitals 0x0002, small
// letters 0x0004, other ASCII 0x0008, everything else 0x0010.
uint32_t DefaultClassMask(uint16_t code);

// Computes the features of an h x w gray crop as the engine does.
std::vector<int16_t> CropFeatures(const uint8_t* pixels, int h, int w, int engineType);

// The trained model; report (optional) receives a short summary with the
// training-set accuracy. Throws std::invalid_argument on unusable input.
LibModel TrainLib(const std::vector<TrainSample>& samples, const TrainOptions& options, std::string* report);

}  // namespace graylib
