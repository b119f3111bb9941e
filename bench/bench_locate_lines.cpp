// Text-line location, single-threaded: the per-row grey statistics of the
// vertical grey pass over a 1000 x 300 region against cv::reduce (average)
// of the region and of its square, the component line search on a 1-bit
// 1000 x 300 region against cv::connectedComponentsWithStats, and the
// Tesseract-backed detector plug-in through the detection stage against
// Tesseract's layout analysis called directly on the same passport page
// (targets: at most 1.5x, 1.5x and 1.1x); then the whole-card driver on
// that page, in milliseconds.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <opencv2/imgproc.hpp>

#include "BenchRatio.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TessCApi.h"
#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "locate/Recog.h"
#include "locate/card/FullImage.h"
#include "locate/lines/DetectTextLineProcess.h"
#include "locate/lines/LocateLineProcess.h"
#include "locate/lines/TextLineExtractor.h"
#include "locate/card/PassportPage.h"

namespace {

using namespace libPelvarodinex;

// Shared by both synthetic regions and by the rectangle BM_GreyRows_Ours searches, so the two
// sides of each pair handle the same number of pixels.
const int kW = 1000, kH = 300;

// Text-like rows: bands of dark strokes on light paper.
CRawImage GreyRegion() {
    CRawImage img;
    img.Init(kW, kH, 8, 300);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Odd 30-row blocks carry text from their sixth row on: rows 35 to 59, 95 to 119 and
            // so on, five bands of 25 rows. That height lies between the 12 and 40 set in
            // BM_GreyRows_Ours.
            const bool band = (y / 30) % 2 == 1 && (y % 30) > 4;
            // Within a band two of every five 3-pixel cells are dark, shifted by one cell per row.
            // A band row averages about 0.4 * 30 + 0.6 * 220 = 144 against about 220 for paper,
            // which is the contrast the row statistics have to show.
            img.m_lpRows[y][x] = static_cast<unsigned char>(band && (x / 3 + y) % 5 < 2 ? 30 : 200 + (x * 7 + y) % 40);
        }
    return img;
}

// Glyph-sized blocks in rows, with some noise specks.
CRawImage BinaryRegion() {
    CRawImage img;
    img.Init(kW, kH, 1, 300);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Blocks 15 wide and 24 high stand 22 pixels apart in six rows. One cell in seven
            // stays empty, like a word gap: in the first row that is column 3, x = 66 to 80.
            const bool glyph = (y % 50) >= 10 && (y % 50) < 34 && (x % 22) < 15 && ((x / 22 + y / 50) % 7) != 3;
            // Hits about one pixel in 997, roughly 300 over the region, at fixed places, so each
            // run sees the same noise.
            const bool speck = ((x * 131 + y * 71) % 997) == 0;
            // The leftmost pixel is the highest bit of its byte. Bits are only ever set, so the
            // background relies on Init clearing the rows.
            if (glyph || speck) img.m_lpRows[y][x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    return img;
}

// Copies pixel by pixel, so padding at the end of the source rows does not matter. In a 1-bit
// image a set bit becomes 255 and a clear one 0, which makes the ink the nonzero foreground that
// the component labelling expects. For x = 10 the bit is read from byte 1, shifted down by 5.
cv::Mat ToMat(const CRawImage& img) {
    cv::Mat m(img.m_nHeight, img.m_nWidth, CV_8UC1);
    for (int y = 0; y < img.m_nHeight; ++y)
        for (int x = 0; x < img.m_nWidth; ++x)
            m.at<uint8_t>(y, x) = img.m_nBitCount == 1 ? ((img.m_lpRows[y][x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                                       : img.m_lpRows[y][x];
    return m;
}

// Holds the passport page and a temporary engine directory with the trained kernels and the
// detector plug-in. The detection and whole-card benchmarks share one instance, so they work on
// the same page.
struct Card {
    std::string dir;
    CRawImagePlus page = passportpage::Page();
    Card() {
        char folder[] = "/tmp/bench_lines_XXXXXX";
        dir = std::string(mkdtemp(folder)) + "/";
        graylib::FontTrainingSpec spec;
        spec.fonts = {passportpage::kOcrB};
        spec.chars = graylib::MrzChars();
        spec.samplesPerChar = 48;
        std::string report;
        const std::vector<uint8_t> bytes = graylib::WriteLib(graylib::BuildFromFonts(spec, &report));
        // The same trained bytes are stored under both names, so a kernel loaded by either name
        // knows the same machine-readable characters.
        for (const char* name : {"pntPXGEN.lib", "ZEMLO_ocrb.lib"})
            std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
        // The plug-in is copied next to the kernels because BM_Detect_Ours hands this directory to
        // the detector as its model location. Both streams are closed before the engine directory
        // is set.
        std::ifstream in(std::string(PX_PLUGIN_DIR) + "/tesseract/libvorlines.so", std::ios::binary);
        std::ofstream(dir + "libvorlines.so", std::ios::binary) << in.rdbuf();
        CRecog().SetEngineDirectory(std::wstring(dir.begin(), dir.end()).c_str());
    }
};

// The first call trains the kernels and writes the files, which is slow, so the benchmarks make it
// ahead of their timed loops.
Card& TheCard() {
    static Card card;
    return card;
}

void BM_GreyRows_Ours(benchmark::State& state) {
    CLocateLineProcess stage;
    CLocateInfo info;
    info.imgWork = GreyRegion();
    info.nMinHeight = 12;
    info.nMaxHeight = 40;
    for (auto _ : state) {
        // The region and the box list are reset on each pass because the stage receives the whole
        // record and could otherwise start from what the previous pass left in it.
        info.rcPosition = tagRECT{0, 0, kW, kH};
        info.vecLocateRect.clear();
        benchmark::DoNotOptimize(stage.LocateLineGrayVertical(info));
    }
}

void BM_GreyRows_OpenCV(benchmark::State& state) {
    const cv::Mat m = ToMat(GreyRegion());
    cv::Mat mean, sq, meanSq, f;
    for (auto _ : state) {
        // Dimension 1 collapses each row to a single value, giving a 300 x 1 column of means.
        cv::reduce(m, mean, 1, cv::REDUCE_AVG, CV_32F);
        // Squares reach 239 * 239 = 57121, which an 8-bit product would clip to 255, hence the
        // float copy. The mean and the mean square together give a row's variance: half 30 and
        // half 230 gives 26900 - 130 * 130 = 10000.
        m.convertTo(f, CV_32F);
        cv::multiply(f, f, sq);
        cv::reduce(sq, meanSq, 1, cv::REDUCE_AVG, CV_32F);
        benchmark::DoNotOptimize(meanSq.data);
    }
}

void BM_CcLines_Ours(benchmark::State& state) {
    CRawImage img = BinaryRegion();
    CTextLineExtractor ex;
    std::vector<tagRECT> bands;
    std::vector<std::vector<tagRECT>> boxes;
    for (auto _ : state) benchmark::DoNotOptimize(ex.getTextLines(img, bands, boxes, 12, 40));
    // The picture holds six rows of blocks, a figure to hold this counter against.
    state.counters["bands"] = static_cast<double>(bands.size());
}

void BM_CcLines_OpenCV(benchmark::State& state) {
    const cv::Mat m = ToMat(BinaryRegion());
    cv::Mat labels, stats, centroids;
    for (auto _ : state) benchmark::DoNotOptimize(cv::connectedComponentsWithStats(m, labels, stats, centroids, 8));
}

void BM_Detect_Ours(benchmark::State& state) {
    Card& card = TheCard();
    CLocateLineByDBnet detector;
    // Initialisation stays outside the loop, so only detection is timed. The detector is
    // initialised first, then used with the same 1, 0 pair, and freed after the last pass.
    detector.InitOneModel(1, 0, CStdStr<wchar_t>(std::wstring(card.dir.begin(), card.dir.end()).c_str()));
    std::vector<std::vector<tagPOINT>> quads;
    for (auto _ : state) {
        // Emptied on each pass so that the counter below gives the lines of one page, not a
        // running total.
        quads.clear();
        benchmark::DoNotOptimize(detector.GetTextLine(card.page.imgWork, 1, 0, quads));
    }
    state.counters["lines"] = static_cast<double>(quads.size());
    detector.FreeAllModel();
}

void BM_Detect_Tesseract(benchmark::State& state) {
    Card& card = TheCard();
    const CRawImage& img = card.page.imgWork;
    TessBaseAPI* api = TessBaseAPICreate();
    // A null data path makes Tesseract look for its language data in the default place. Like the
    // plug-in's initialisation, this is kept out of the timing.
    TessBaseAPIInit3(api, nullptr, "eng");
    size_t lines = 0;
    for (auto _ : state) {
        // Three bytes per pixel and the image's own row length are passed, so padded rows are read
        // correctly. The resolution has to be set after the image.
        TessBaseAPISetImage(api, img.m_lpBits, img.m_nWidth, img.m_nHeight, 3, img.m_nLineBytes);
        TessBaseAPISetSourceResolution(api, 300);
        TessPageIterator* it = TessBaseAPIAnalyseLayout(api);
        lines = 0;
        // The layout analysis returns null when it finds nothing or fails; the count then stays 0.
        if (it) {
            // The iterator already stands on the first line, so the body has to run before the
            // first advance.
            do {
                int l, t, r, b;
                if (TessPageIteratorBoundingBox(it, RIL_TEXTLINE, &l, &t, &r, &b)) ++lines;
            } while (TessPageIteratorNext(it, RIL_TEXTLINE));
            // The caller owns the iterator, and it points into data held by the API object, so it
            // goes before the Clear below.
            TessPageIteratorDelete(it);
        }
        TessBaseAPIClear(api);
    }
    state.counters["lines"] = static_cast<double>(lines);
    TessBaseAPIEnd(api);
    TessBaseAPIDelete(api);
}

void BM_FullImage_Process(benchmark::State& state) {
    // Forces the shared setup before the loop, so the first pass does not carry the kernel
    // training.
    TheCard();
    size_t read = 0;
    for (auto _ : state) {
        // Process takes the template and the images as working objects and leaves the lines it
        // read in the template. Each pass therefore needs new copies, made with the clock stopped.
        state.PauseTiming();
        CIDCardTemplate tpl = passportpage::Template(1);
        std::vector<CRawImagePlus> images{TheCard().page};
        std::vector<int> types{1};
        CFullImage card;
        card.SetCurrentRegionType(types);
        state.ResumeTiming();
        card.Process(tpl, images);
        read = tpl.vecRegion[0].vecLine.size();
    }
    state.counters["lines"] = static_cast<double>(read);
}

BENCHMARK(BM_GreyRows_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GreyRows_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CcLines_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CcLines_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Detect_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Detect_Tesseract)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullImage_Process)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("grey rows, component lines", 12);
        const auto& t = r.Times();
        // This pair is compared by hand because its second half is a direct Tesseract run, not an
        // OpenCV one. Either time can be missing under a benchmark filter, and the test for a
        // positive time guards the division.
        const auto ours = t.find("BM_Detect_Ours"), direct = t.find("BM_Detect_Tesseract");
        if (ours != t.end() && direct != t.end() && direct->second > 0)
            std::printf("  %-12s %6.2f  (detector plug-in / Tesseract layout analysis)\n", "Detect",
                        ours->second / direct->second);
        const auto full = t.find("BM_FullImage_Process");
        if (full != t.end()) std::printf("  CFullImage::Process on the passport page: %.1f ms\n", full->second);
    });
}
