#include "GrayLibBuilder.h"

#include <memory>
#include <stdexcept>

#include "GlyphSamples.h"

namespace graylib {

LibModel BuildFromFonts(const BuildSpec& spec, std::string* report) {
    std::vector<TrainSample> samples;
    Rng rng(spec.seed);
    for (const std::string& path : spec.fonts) {
        FontRenderer font(path);
        if (!font.ok()) throw std::invalid_argument("cannot read font " + path);
        for (uint16_t code : spec.chars) {
            if (!font.HasChar(code)) continue;
            for (int size : spec.sizes) {
                for (int k = 0; k < spec.samplesPerSize; ++k) {
                    // The first sample of each size is nearly clean.
                    Distortion d = RandomDistortion(&rng, {size}, k % 2 == 1);
                    if (k == 0) d = Distortion(), d.pixelSize = size;
                    GrayCrop crop;
                    if (!font.MakeCrop(code, d, &rng, &crop)) continue;
                    TrainSample s;
                    s.code = code;
                    s.features = CropFeatures(crop.pix.data(), crop.height, crop.width, spec.train.engineType);
                    samples.push_back(std::move(s));
                }
            }
        }
    }
    if (samples.empty()) throw std::invalid_argument("no character rendered");
    return TrainLib(samples, spec.train, report);
}

}  // namespace graylib
