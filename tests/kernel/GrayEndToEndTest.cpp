/*
 * Trains small recognition libraries from fonts, loads them through CGeneralRecog and measures how
 * many freshly rendered glyphs it reads correctly. BuildAndLoad writes the library into a
 * temporary directory and initialises the sub type from there; only then can glyphs be passed to
 * GeneralRecogChar. Two tests measure with the renderer from the builder's own library, the third
 * with a separate outline renderer. All samples come from seeded generators.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "graylib/GlyphSamples.h"
#include "graylib/GrayLibBuilder.h"
#include "kernel/GeneralRecog.h"
#include "support/GrayLibWrite.h"
#include "support/OutlineGlyphs.h"
#include "support/TestSupport.h"

namespace {

// The fonts are read from fixed system paths, so these tests need both files installed.
const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Freshly rendered glyphs at sizes the builder did not use, the crop shifted
// by one or two pixels, blurred and noisy, recognised through the sub type;
// prints the accuracy and the confusions and answers the share right.
double MeasureAccuracy(CGeneralRecog* recog, int subType, const char* font, const std::vector<uint16_t>& chars,
                       int perChar, uint64_t seed, const char* label) {
    std::map<std::pair<uint16_t, uint16_t>, int> confusions;
    graylib::FontRenderer renderer(font);
    EXPECT_TRUE(renderer.ok());
    // All draws share this one generator, so adding, removing or reordering a draw changes every
    // later sample and with it the measured accuracy.
    graylib::Rng rng(seed);
    const int sizes[] = {18, 20, 24, 28, 32, 38, 44, 52};
    const int shifts[] = {-2, -1, 1, 2};
    int right = 0, total = 0;
    for (uint16_t code : chars) {
        for (int k = 0; k < perChar; ++k) {
            graylib::Distortion d;
            // Sizes and blur both follow k, and eight sizes is an even number, so each size has
            // one blur: 18, 24, 32 and 44 get blur 1, the others blur 2.
            d.pixelSize = sizes[k % 8];
            d.subX = rng.Uniform();
            d.subY = rng.Uniform();
            d.dx = shifts[rng.Int(0, 3)];
            d.dy = shifts[rng.Int(0, 3)];
            d.blur = 1 + k % 2;
            d.noise = 6;
            // The lightest ink and the darkest ground stay 100 grey levels apart before noise.
            d.background = rng.Int(180, 245);
            d.ink = rng.Int(10, 80);
            graylib::GrayCrop crop;
            if (!renderer.MakeCrop(code, d, &rng, &crop)) {
                ADD_FAILURE() << "no crop for " << code;
                continue;
            }
            // The row pointers lead into crop.pix, so the crop must stay alive and unchanged until
            // the recognition is done.
            std::vector<unsigned char*> rows;
            for (int y = 0; y < crop.height; ++y) rows.push_back(&crop.pix[static_cast<size_t>(y) * crop.width]);
            OCR_REGION region{{0, 0, crop.width, crop.height}, rows.data(), 8, crop.width, crop.height,
                              crop.width, crop.pix.data()};
            OCR_RESULT result;
            // Counted before the call, so a sample the recogniser rejects lowers the accuracy
            // although it is not listed among the confusions.
            ++total;
            if (recog->GeneralRecogChar(subType, 0xFFFF, 1, region, result) != 0) continue;
            if (result.wCode[0] == code)
                ++right;
            else
                ++confusions[{code, result.wCode[0]}];
        }
    }
    // With no samples the answer is 0, which fails the callers' thresholds instead of dividing by
    // zero.
    const double accuracy = total ? static_cast<double>(right) / total : 0;
    std::printf("%s: %.2f%% of %d samples right\n", label, 100 * accuracy, total);
    for (const auto& c : confusions)
        std::printf("  '%c' read as '%c': %d\n", c.first.first, c.first.second < 128 ? c.first.second : '?', c.second);
    return accuracy;
}

// Builds a data file, writes it under its sub type's name and loads it.
void BuildAndLoad(const graylib::FontTrainingSpec& spec, const pxtest::TempDir& dir, const char* file, int subType,
                  CGeneralRecog* recog) {
    // GeneralRecogInit is given the directory and the sub type but no file name, so `file` has to
    // be the name that belongs to `subType`.
    std::string report;
    int l = 0;
    ASSERT_TRUE(pxtest::BuildGrayLibFile(spec, dir.file(file), &l, &report));
    std::printf("builder: %s\n", report.c_str());
    // The lengths are eight direction planes of 7 x 7 or 5 x 5 values: 8 x 49 = 392 and 8 x 25 =
    // 200.
    ASSERT_EQ(l, spec.train.engineType == 513 ? 392 : 200);
    ASSERT_EQ(recog->GeneralRecogInit(subType, (dir.path() + "/").c_str()), 0);
}

TEST(GrayEndToEnd, OcrBDataFileReadsFreshGlyphs) {
    graylib::FontTrainingSpec spec;
    spec.fonts = {kOcrB};
    spec.chars = graylib::MrzChars();
    spec.samplesPerChar = 160;  // half the default, to keep the test quick
    pxtest::TempDir dir;
    CGeneralRecog recog;
    BuildAndLoad(spec, dir, "ZEMLO_ocrb.lib", 23, &recog);
    // A failed ASSERT inside BuildAndLoad leaves only that function, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;
    EXPECT_GE(MeasureAccuracy(&recog, 23, kOcrB, spec.chars, 100, 2024, "OCR-B"), 0.99);
}

TEST(GrayEndToEnd, SmallEngineTypeFromDejaVu) {
    // Engine type 514 (200 features) on a second typeface, through sub type 7.
    graylib::FontTrainingSpec spec;
    spec.fonts = {kDejaVu};
    for (char c = '0'; c <= '9'; ++c) spec.chars.push_back(static_cast<uint16_t>(c));
    spec.ranges.minHeight = 12;
    spec.ranges.maxHeight = 32;
    spec.samplesPerChar = 32;
    spec.train.engineType = 514;
    pxtest::TempDir dir;
    CGeneralRecog recog;
    BuildAndLoad(spec, dir, "pntPXGEN.lib", 7, &recog);
    if (HasFatalFailure()) return;
    // Ten digits with 20 samples each make 200, so at most 10 may be wrong.
    EXPECT_GE(MeasureAccuracy(&recog, 7, kDejaVu, spec.chars, 20, 99, "DejaVu digits, 200 features"), 0.95);
}

TEST(GrayEndToEnd, DigitsReadGlyphsOfTheIndependentRenderer) {
    // A small OCR-B digit file against glyphs that the outline renderer
    // makes with its own scan conversion, weight change and blur.
    graylib::FontTrainingSpec spec;
    spec.fonts = {kOcrB};
    for (char c = '0'; c <= '9'; ++c) spec.chars.push_back(static_cast<uint16_t>(c));
    spec.samplesPerChar = 96;
    pxtest::TempDir dir;
    CGeneralRecog recog;
    BuildAndLoad(spec, dir, "ZEMLO_ocrb.lib", 23, &recog);
    if (HasFatalFailure()) return;
    pxtest::OutlineGlyphRenderer renderer(kOcrB);
    ASSERT_TRUE(renderer.ok());
    pxtest::EvalRng rng(77);
    int right = 0, total = 0;
    for (uint16_t code : spec.chars)
        for (int k = 0; k < 30; ++k) {
            pxtest::OutlineGlyph g;
            ASSERT_TRUE(renderer.Render(code, pxtest::DrawEvalParams(&rng, 24, 48, 0, 1.5), &rng, &g));
            std::vector<unsigned char*> rows;
            for (int y = 0; y < g.height; ++y) rows.push_back(&g.pix[static_cast<size_t>(y) * g.width]);
            OCR_REGION region{{0, 0, g.width, g.height}, rows.data(), 8, g.width, g.height, g.width, g.pix.data()};
            OCR_RESULT result;
            ++total;
            // The code is looked at only if the call returned 0; an error adds nothing to `right`
            // but stays in `total`.
            right += recog.GeneralRecogChar(23, 0xFFFF, 1, region, result) == 0 && result.wCode[0] == code;
        }
    // 297 of the 300 glyphs must be right.
    EXPECT_GE(right, total - 3) << right << " of " << total;
}

}  // namespace
