// Characters per second of the gray recogniser on 40 x 40 crops against a
// data file of about 3,000 prototypes (94 printable ASCII characters from four
// DejaVu faces, 32 prototypes each), with the split between features and
// matching.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "graylib/GlyphSamples.h"
#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "graylib/GrayLibTrainer.h"
#include "kernel/GrayChar.h"
#include "kernel/GrayFeature.h"

namespace {

const char* kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

// Shared input of the three benchmarks. crops and features are filled together, so index i means
// the same glyph in both, and a glyph that fails to render is left out of both. At most 4 x 94 =
// 376 entries result.
struct Fixture {
    std::string path;
    std::unique_ptr<CGrayGeneral> recog;
    std::vector<std::vector<uint8_t>> crops;  // 40 x 40 each
    std::vector<std::vector<int16_t>> features;
    int prototypes = 0;

    Fixture() {
        graylib::FontTrainingSpec spec;
        spec.fonts.assign(std::begin(kFonts), std::end(kFonts));
        // Codes 33 to 126 are the 94 visible characters; the space, 32, is left out because it has
        // no ink.
        for (uint16_t c = 33; c < 127; ++c) spec.chars.push_back(c);
        spec.samplesPerChar = 60;
        spec.train.m = 64;
        // With 94 classes, 32 prototypes each come to 3008. The number really in the model is kept
        // in prototypes and reported as a counter.
        spec.train.prototypesPerClass = 32;
        std::string report;
        const graylib::LibModel model = graylib::BuildFromFonts(spec, &report);
        prototypes = static_cast<int>(model.codes.size());
        std::fprintf(stderr, "data file: %s\n", report.c_str());
        const std::vector<uint8_t> bytes = graylib::WriteLib(model);
        path = "/tmp/bench_gray_recog_" + std::to_string(::getpid()) + ".lib";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // The recogniser takes a path, not a buffer, so the model goes through a temporary file.
        // Init has to come before the file is removed.
        recog.reset(new CGrayGeneral(path.c_str()));
        if (recog->Init() != 0) std::fprintf(stderr, "data file refused\n");
        std::remove(path.c_str());

        // 40 x 40 windows centred on freshly rendered glyphs.
        graylib::Rng rng(5);
        // One generator with a fixed seed runs through all fonts and characters, so each run
        // measures the same crops.
        for (const char* font : kFonts) {
            graylib::FontRenderer renderer(font);
            for (uint16_t c : spec.chars) {
                graylib::Distortion d = graylib::RandomDistortion(&rng, {28, 32}, false);
                graylib::GrayCrop glyph;
                if (!renderer.MakeCrop(c, d, &rng, &glyph)) continue;
                // The window starts out in the glyph's own background level, so that pasting the
                // glyph adds no artificial edge around it.
                std::vector<uint8_t> crop(40 * 40, static_cast<uint8_t>(d.background));
                // A glyph 30 wide gets ox = 5. One 44 wide gets ox = -2, and the bounds test in
                // the loop then trims two columns on each side.
                const int ox = (40 - glyph.width) / 2, oy = (40 - glyph.height) / 2;
                for (int y = 0; y < glyph.height; ++y)
                    for (int x = 0; x < glyph.width; ++x) {
                        const int ty = y + oy, tx = x + ox;
                        if (ty >= 0 && ty < 40 && tx >= 0 && tx < 40) crop[ty * 40 + tx] = glyph.pix[y * glyph.width + x];
                    }
                crops.push_back(crop);
                features.push_back(graylib::CropFeatures(crop.data(), 40, 40, 513));
            }
        }
    }
};

// Built on the first call. The benchmarks call it ahead of their loops, so training and rendering
// stay out of the measured time.
Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_RecogChar(benchmark::State& state) {
    Fixture& fx = Get();
    // Row pointers into the fixture's crops, prepared before the loop. They hold because the crops
    // are not changed after construction.
    std::vector<std::vector<unsigned char*>> rows(fx.crops.size());
    for (size_t i = 0; i < fx.crops.size(); ++i)
        for (int y = 0; y < 40; ++y) rows[i].push_back(&fx.crops[i][y * 40]);
    unsigned short codes[10], scores[10];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fx.recog->RecogChar(rows[i].data(), {0, 0, 40, 40}, codes, scores, 0xFFFF));
        benchmark::DoNotOptimize(codes);
        // Steps through the crops in turn, so that the rate is an average over glyphs and not the
        // cost of one. This needs at least one crop in the fixture.
        i = (i + 1) % rows.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["prototypes"] = fx.prototypes;
}
BENCHMARK(BM_RecogChar);

// Times feature extraction alone, on the same crops that BM_RecogChar reads whole, so the two
// rates can be set against each other.
void BM_Features(benchmark::State& state) {
    Fixture& fx = Get();
    std::vector<std::vector<const unsigned char*>> rows(fx.crops.size());
    for (size_t i = 0; i < fx.crops.size(); ++i)
        for (int y = 0; y < 40; ++y) rows[i].push_back(&fx.crops[i][y * 40]);
    int16_t out[392];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GrayEngineExtractFeature(rows[i].data(), 0, 40, 0, 40, 40, 40, out, 39, 13, 7));
        // out is never read here; the clobber makes the compiler treat the writes into it as
        // observed.
        benchmark::ClobberMemory();
        i = (i + 1) % rows.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Features);

void BM_Matching(benchmark::State& state) {
    Fixture& fx = Get();
    // Projection, cluster selection and prototype matching on a copy of the
    // recogniser's loaded engine state.
    std::unique_ptr<GrayEngineState> st(new GrayEngineState(fx.recog->EngineState()));
    // Set once ahead of the loop, so it is not part of the measured time.
    GrayEngineSetRange(-1, st.get());
    uint16_t codes[10];
    size_t i = 0;
    for (auto _ : state) {
        // GrayEngineClassify takes no feature argument: it finds the vector in st->work. The copy
        // therefore belongs inside the loop, and its small cost is part of the result.
        std::copy(fx.features[i].begin(), fx.features[i].end(), st->work);
        benchmark::DoNotOptimize(GrayEngineClassify(codes, st.get()));
        benchmark::DoNotOptimize(codes);
        i = (i + 1) % fx.features.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matching);

}  // namespace

BENCHMARK_MAIN();
