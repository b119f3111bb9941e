// The kernel bridge and the rotation step on an OCR-B card drawn in code,
// single-threaded, with an OCR-B gray kernel (sub type 23 for the boxes,
// sub type 7 for the rotation) built by tools/graylib at start:
// CRecog::RecogChar against bare KernalRecogChar on the same boxes (target:
// at most 1.5x), and CRotateImage::AutoRotate on the card turned upside
// down: milliseconds per card and recognitions per second.
#include <benchmark/benchmark.h>

#include "BenchMedian.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "image/core/RawImage.h"
#include "kernel/Kernal.h"
#include "locate/Recog.h"
#include "support/KernalTextRender.h"
#include "template/records/RecogInfo.h"
#include "template/steps/RotateImage.h"

namespace {

using namespace libPelvarodinex;

// One font serves both to train the kernel library and to paint the card, so the characters being
// read have the shapes the library was built from.
const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
// Four lines of nine characters give 36 boxes. A space must not appear here: Paint adds a box for
// whatever it draws, and a glyph without ink would add an inverted one.
const char* kLines[] = {"ABCFGKRVY", "Y2345RKBA", "GFCVRA234", "KRVY2345C"};

struct Fixture {
    // Ends in a slash, because file names are appended to it directly.
    std::string dir;
    CRawImage card;         // upright, 8-bit
    std::vector<tagRECT> boxes;  // exclusive ink boxes of every character
    CRecogInfo info;        // the card as a record with inclusive boxes
    int recognitions = 0;   // of one AutoRotate on the turned card

    Fixture() {
        // A writable array, since mkdtemp replaces the six X characters in place.
        char folder[] = "/tmp/bench_locate_XXXXXX";
        dir = std::string(mkdtemp(folder)) + "/";
        graylib::FontTrainingSpec spec;
        spec.fonts = {kOcrB};
        spec.chars = graylib::MrzChars();
        spec.samplesPerChar = 48;
        std::string report;
        const std::vector<uint8_t> bytes = graylib::WriteLib(graylib::BuildFromFonts(spec, &report));
        // Training runs once and the same bytes go out under both names, so the boxes and the
        // rotation are read with identical data.
        for (const char* name : {"pntPXGEN.lib", "ZEMLO_ocrb.lib"})
            std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
        // Set through a temporary CRecog, so the directory has to live in class-wide state.
        // BM_BareKernalRecogChar reads it from the static CRecog::lpInstallDir, which is why the
        // fixture must exist before that kernel is initialised.
        CRecog().SetEngineDirectory(std::wstring(dir.begin(), dir.end()).c_str());

        card.Init(640, 400, 8, 300);
        // The light ground comes before any painting, because Paint only ever darkens a pixel.
        for (int y = 0; y < card.m_nHeight; ++y)
            for (int x = 0; x < card.m_nWidth; ++x) card.m_lpRows[y][x] = 228;
        // The last character starts at x = 40 + 8 * 34 = 312 and the last line at y = 40 + 3 * 80
        // = 280, which leaves room for a glyph inside 640 x 400.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; kLines[j][i]; ++i) Paint(kLines[j][i], 40 + i * 34, 40 + j * 80);
        info.imgGray = card;
        CKernalInfo k;
        // These values have to agree with the KernalInit and KernalSetParameter calls in
        // BM_BareKernalRecogChar (1, 23, 511, 1). Otherwise the ratio would compare two different
        // kernel setups.
        k.kernalMainType = 1;
        k.nKernalSubType = 23;
        k.nFilterType = 511;
        k.nFillingMethod = 1;
        k.nRecogType = 1;
        k.nRecogImgeType = 0;
        info.vecKernal.push_back(k);
        // Exclusive edges become inclusive ones: a box from 45 to 65 is stored as 45 to 64.
        for (const tagRECT& b : boxes) info.locateInfo.vecLocateRect.push_back({b.left, b.top, b.right - 1, b.bottom - 1});
        // Comes last because it recognises characters, so it needs the painted card and the engine
        // directory.
        CountRecognitions();
    }
    ~Fixture() {
        for (const char* name : {"pntPXGEN.lib", "ZEMLO_ocrb.lib"}) unlink((dir + name).c_str());
        rmdir(dir.c_str());
    }

    void Paint(char c, int x0, int y0) {
        const pxtest::GrayLine line = pxtest::RenderLine(std::u32string(1, static_cast<char32_t>(c)), 36, 0, kOcrB);
        // Starts inverted, with left and top at their largest and right and bottom at 0, so the
        // first ink pixel sets all four edges.
        tagRECT ink{card.m_nWidth, card.m_nHeight, 0, 0};
        for (int r = 0; r < line.height; ++r)
            for (int q = 0; q < line.width; ++q) {
                const unsigned char v = line.pixels[static_cast<size_t>(r) * line.width + q];
                unsigned char& p = card.m_lpRows[y0 + r][x0 + q];
                // The darker value wins, so the light margin of one glyph can't erase ink of a
                // neighbour that is already there.
                if (v < p) p = v;
                // Only pixels darker than mid-gray stretch the box. The pale antialiased fringe is
                // painted but stays outside it.
                if (v < 128) {
                    ink.left = std::min(ink.left, x0 + q);
                    ink.top = std::min(ink.top, y0 + r);
                    ink.right = std::max(ink.right, x0 + q + 1);
                    ink.bottom = std::max(ink.bottom, y0 + r + 1);
                }
            }
        boxes.push_back(ink);
    }

    // The recognitions AutoRotate makes on the turned card: the same stages,
    // counted, until the first line that decides.
    void CountRecognitions() {
        CRawImage down;
        // The same turn as in BM_AutoRotateCard. If the two differ, the count no longer belongs to
        // the image that is timed.
        CRawImage(card).Rotate(&down, 2, 0.0);
        CRotateImage step;
        CRawImage gray, gray180, binary;
        step.InitImage(down, gray, gray180, binary);
        std::vector<tagRECT> ccs;
        step.CalculateCCN(binary, ccs);
        step.MergeCharVertical(ccs);
        std::vector<std::vector<tagRECT>> lines;
        step.GenerateTextLines(binary, ccs, lines);
        for (const auto& line : lines) {
            // New vectors for each line, so that the orientation is judged from this line alone.
            std::vector<OCR_RESULT> up, turned;
            for (const tagRECT& b : line) {
                OCR_RESULT r;
                // Every box costs one recognition, and a second one when the first succeeds with a
                // character that is not ignored. A line of 9 boxes with 8 such characters counts 9
                // + 8 = 17.
                ++recognitions;
                if (CRecog().RecogCharEx(&gray, r, b) == 0 && !CRotateImage::IsIgnoredChar(r.wCode[0])) ++recognitions;
            }
            step.RecognizeSingleLine(gray, gray180, line, up, turned);
            bool upsideDown = false;
            // Later lines are not counted once one has decided, so the total depends on the order
            // in which GenerateTextLines returns them.
            if (step.EvaluateOrientationBySingleLine(up, turned, upsideDown)) break;
        }
    }
};

Fixture& Get() {
    // Built on the first call. The benchmarks call Get() ahead of their timed loops, which keeps
    // font training and painting out of the measured time.
    static Fixture* f = new Fixture;
    return *f;
}

void BM_RecogChar(benchmark::State& state) {
    Fixture& f = Get();
    CRecog recog;
    const int n = static_cast<int>(f.boxes.size());
    OCR_RESULT r;
    // main looks the median up by this string, so a new name has to be changed in both places.
    for (auto _ : pxbench::Timed(state, "RecogChar"))
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(recog.RecogChar(f.info, i, 0, r));
}
BENCHMARK(BM_RecogChar)->Unit(benchmark::kMillisecond)->Repetitions(9);

void BM_BareKernalRecogChar(benchmark::State& state) {
    Fixture& f = Get();
    // Kernel setup stays outside the timed loop. Get() must come first, since the fixture sets the
    // directory passed here.
    KernalInit(1, 23, CRecog::lpInstallDir);
    KernalSetParameter(1, 23, 511, 1);
    OCR_REGION region;
    // The image fields are filled once because all boxes lie on the same card. Only the rectangle
    // changes inside the loop.
    region.ppLines = f.card.m_lpRows;
    region.nBitCount = 8;
    region.nWidth = f.card.m_nWidth;
    region.nHeight = f.card.m_nHeight;
    region.nBytesPerLine = f.card.m_nLineBytes;
    region.pBits = f.card.m_lpBits;
    OCR_RESULT r;
    for (auto _ : pxbench::Timed(state, "BareRecogChar"))
        for (const tagRECT& b : f.boxes) {
            // The bare kernel gets the exclusive box, while the record read by RecogChar holds the
            // inclusive form of the same box.
            region.rc = b;
            benchmark::DoNotOptimize(KernalRecogChar(&region, &r));
        }
}
BENCHMARK(BM_BareKernalRecogChar)->Unit(benchmark::kMillisecond)->Repetitions(9);

void BM_AutoRotateCard(benchmark::State& state) {
    Fixture& f = Get();
    CRawImage down;
    CRawImage(f.card).Rotate(&down, 2, 0.0);
    CRotateImage step;
    for (auto _ : pxbench::Timed(state, "AutoRotate")) {
        // A new copy per iteration, so each run starts from the upside-down card whatever
        // AutoRotate did to the previous one. The copy is part of the measured time.
        CRawImage image(down);
        benchmark::DoNotOptimize(step.AutoRotate(image, 3));
    }
}
BENCHMARK(BM_AutoRotateCard)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An unknown flag ends the program before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const pxbench::MedianTimes& t = pxbench::MedianTimes::Get();
    const double ours = t.Median("RecogChar"), bare = t.Median("BareRecogChar"), rotate = t.Median("AutoRotate");
    const Fixture& f = Get();
    std::printf("\nmedians over repetitions, %zu boxes\n", f.boxes.size());
    // Both medians must be positive, which avoids a division by zero when a filter has left one of
    // the pair out.
    if (ours > 0 && bare > 0)
        std::printf("  RecogChar / bare KernalRecogChar  %8.3f ms / %8.3f ms = %5.2f  target 1.5\n", ours, bare,
                    ours / bare);
    // The median is in milliseconds, hence the division by 1000: 40 recognitions in 20 ms are 40 /
    // 0.02 = 2,000 per second.
    if (rotate > 0)
        std::printf("  AutoRotate, 640 x 400 card upside down  %8.2f ms, %d recognitions, %.0f recognitions/s\n",
                    rotate, f.recognitions, f.recognitions / (rotate / 1000.0));
    benchmark::Shutdown();
    return 0;
}
