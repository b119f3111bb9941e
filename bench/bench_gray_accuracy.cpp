// Character accuracy of the OCR-B gray data file (sub type 23) on glyphs
// from the independent outline renderer of tests/support, which the builder
// never sees, by cap-height band and blur band.
//
//   bench_gray_accuracy [--lib FILE] [--per-cell N] [--seed N]
//
// Without --lib the data file is built here exactly as the README's
// `graylib_build --font OCRB.otf --mrz` builds it, and the build time is
// printed. An accuracy figure has no counterpart library to compare with.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "kernel/GrayChar.h"
#include "support/OutlineGlyphs.h"

namespace {

// Serves two purposes: training font when the data file is built here, and source of the outlines
// the test glyphs are drawn from. With --lib the font is still needed, since main stops with 1
// when the renderer cannot read it.
const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

struct Band {
    double lo, hi;
};
// Both bounds are inclusive whole pixels. main adds 0.999 to hi when drawing, so the band 14-17
// covers 14 to 17.999 and meets the next one at 18 without a gap. The region sums compare these
// same bounds, so a changed band edge needs the region limits changed too.
const Band kHeights[] = {{14, 17}, {18, 23}, {24, 35}, {36, 59}, {60, 96}};
const Band kBlurs[] = {{0, 0.75}, {0.75, 1.5}, {1.5, 2.25}, {2.25, 3}};
const int kNumHeights = sizeof(kHeights) / sizeof(kHeights[0]);
const int kNumBlurs = sizeof(kBlurs) / sizeof(kBlurs[0]);

// total counts each attempted glyph, also those that could not be rendered, so right / total
// treats an unrendered glyph as a miss.
struct Cell {
    int right = 0;
    int total = 0;
    int unrendered = 0;
};

// The result of fclose counts too, because buffered bytes may reach the disk only at that point.
// It stands first in the expression so that the file is closed even after a short write.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string lib;
    int perCell = 30;
    uint64_t seed = 31337;
    // Options are taken in pairs of name and value. An unknown name is skipped together with its
    // value, and a last argument without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--lib") lib = argv[i + 1];
        else if (a == "--per-cell") perCell = std::atoi(argv[i + 1]);
        else if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // The same set trains the data file and drives the test loop, so a file given with --lib is
    // measured on these characters whatever it was trained on.
    std::vector<uint16_t> chars = graylib::MrzChars();
    std::string temp;
    if (lib.empty()) {
        graylib::FontTrainingSpec spec;
        spec.fonts = {kOcrB};
        spec.chars = chars;
        std::string report;
        const auto t0 = std::chrono::steady_clock::now();
        const graylib::LibModel model = graylib::BuildFromFonts(spec, &report);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("data file built in %.1f s: %s\n", secs, report.c_str());
        // The process id keeps parallel runs from overwriting each other's file.
        temp = "/tmp/bench_gray_accuracy_" + std::to_string(::getpid()) + ".lib";
        if (!WriteFile(temp, graylib::WriteLib(model))) {
            std::fprintf(stderr, "cannot write %s\n", temp.c_str());
            return 1;
        }
        lib = temp;
    }
    CGrayOCRB recog(lib.c_str());
    const int rc = recog.Init();
    // Removed before rc is looked at, so that a refused file does not stay behind either.
    if (!temp.empty()) std::remove(temp.c_str());
    if (rc != 0) {
        std::fprintf(stderr, "data file %s refused\n", lib.c_str());
        return 1;
    }
    pxtest::OutlineGlyphRenderer renderer(kOcrB);
    if (!renderer.ok()) {
        std::fprintf(stderr, "cannot read %s\n", kOcrB);
        return 1;
    }

    Cell cells[kNumHeights][kNumBlurs];
    // The key is the pair of true character and first candidate.
    std::map<std::pair<uint16_t, uint16_t>, int> confusions;  // in the headline region
    std::map<std::pair<uint16_t, uint16_t>, int> smallBlurred;  // below 24 px, sigma above 1.5
    // One generator feeds both the parameters and the renderer through all cells. A run repeats
    // exactly only with the same seed and the same --per-cell: another count shifts the draws from
    // the second character on.
    pxtest::EvalRng rng(seed);
    for (int hb = 0; hb < kNumHeights; ++hb)
        for (int bb = 0; bb < kNumBlurs; ++bb)
            for (uint16_t code : chars)
                for (int k = 0; k < perCell; ++k) {
                    const pxtest::OutlineGlyphParams p =
                        pxtest::DrawEvalParams(&rng, kHeights[hb].lo, kHeights[hb].hi + 0.999, kBlurs[bb].lo, kBlurs[bb].hi);
                    pxtest::OutlineGlyph g;
                    Cell& cell = cells[hb][bb];
                    ++cell.total;
                    if (!renderer.Render(code, p, &rng, &g)) {
                        ++cell.unrendered;
                        continue;
                    }
                    std::vector<unsigned char*> rows;
                    // The rows point into g.pix, with the width as stride, so they are valid only
                    // within this iteration.
                    for (int y = 0; y < g.height; ++y) rows.push_back(&g.pix[static_cast<size_t>(y) * g.width]);
                    // Starting from zero, a call that writes no candidate is recorded as read as
                    // 0, which the listing shows as '?'.
                    unsigned short codes[10] = {0}, scores[10] = {0};
                    const tagRECT rect{0, 0, g.width, g.height};
                    // Only the first candidate counts, and a non-zero return is a miss whatever
                    // codes holds. Misses are itemised for 10 of the 20 cells: six at 24 px and up
                    // with sigma to 1.5, four below 24 px with sigma from 1.5. The others only
                    // lower the percentage.
                    if (recog.RecogChar(rows.data(), rect, codes, scores, 0xFFFF) == 0 && codes[0] == code)
                        ++cell.right;
                    else if (kHeights[hb].lo >= 24 && kBlurs[bb].hi <= 1.5)
                        ++confusions[{code, codes[0]}];
                    else if (kHeights[hb].hi < 24 && kBlurs[bb].lo >= 1.5)
                        ++smallBlurred[{code, codes[0]}];
                }

    std::printf("\nOCR-B, %d independent glyphs per character and cell; accuracy %% (cap height x blur sigma)\n",
                perCell);
    std::printf("%-10s", "height");
    for (const Band& b : kBlurs) std::printf("  s %.2f-%.2f", b.lo, b.hi);
    std::printf("\n");
    for (int hb = 0; hb < kNumHeights; ++hb) {
        std::printf("%3.0f-%-3.0f px ", kHeights[hb].lo, kHeights[hb].hi);
        for (int bb = 0; bb < kNumBlurs; ++bb)
            std::printf("  %11.2f", 100.0 * cells[hb][bb].right / std::max(cells[hb][bb].total, 1));
        std::printf("\n");
    }
    // Adds up the counts instead of averaging percentages, and takes a band only if it lies wholly
    // inside the limits. For example 14, 23, 1.5 selects two height bands and two blur bands, four
    // cells; a limit of 22 would drop the whole band 18-23.
    auto region = [&](const char* label, double hLo, double hHi, double sHi) {
        int right = 0, total = 0;
        for (int hb = 0; hb < kNumHeights; ++hb)
            for (int bb = 0; bb < kNumBlurs; ++bb)
                if (kHeights[hb].lo >= hLo && kHeights[hb].hi <= hHi && kBlurs[bb].hi <= sHi)
                    right += cells[hb][bb].right, total += cells[hb][bb].total;
        std::printf("%-30s %7.2f%% of %d\n", label, 100.0 * right / std::max(total, 1), total);
    };
    std::printf("\n");
    region("height 24-96 px, sigma 0-1.5:", 24, 96, 1.5);
    region("height 24-96 px, sigma 0-3:", 24, 96, 3);
    region("height 14-23 px, sigma 0-1.5:", 14, 23, 1.5);
    region("height 14-23 px, sigma 0-3:", 14, 23, 3);
    region("height 14-96 px, sigma 0-3:", 14, 96, 3);
    int unrendered = 0;
    for (auto& row : cells)
        for (const Cell& c : row) unrendered += c.unrendered;
    if (unrendered) std::printf("%d glyphs could not be rendered (counted wrong)\n", unrendered);
    // Pairs come out in map order, by true character and then by the one read, not by frequency.
    // Codes read outside 32 to 127 are shown as '?'.
    auto print = [](const char* title, const std::map<std::pair<uint16_t, uint16_t>, int>& found, int least) {
        if (found.empty()) return;
        std::printf("%s\n", title);
        for (const auto& c : found)
            if (c.second >= least)
                std::printf("  '%c' read as '%c': %d\n", c.first.first,
                            c.first.second < 128 && c.first.second >= 32 ? c.first.second : '?', c.second);
    };
    print("confusions at 24-96 px, sigma 0-1.5:", confusions, 1);
    print("frequent confusions at 14-23 px, sigma 1.5-3:", smallBlurred, 5);
    return 0;
}
