// Two-line zone detection on drawn 1600 x 1200 passport pages, 8- and
// 24-bit: the whole detection per page and each of its steps on the page as
// the detection hands it on (skew, orientation, border, components and word
// lines, screening, recognition); and the components step against OpenCV's
// 8-connected labelling with statistics on the same binary page (target:
// ours / OpenCV at most 2). Single-threaded.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "image/components/ImageTool.h"
#include "locate/Recog.h"
#include "postproc/mrz/DetectMRZ.h"
#include "support/PassportPaint.h"
#include "template/steps/RotateImage.h"

namespace {

using namespace libPelvarodinex;

// Both names receive the same trained bytes, so whichever of the two the engine opens holds the
// same characters.
const char* const kLibs[] = {"ZEMLO_pspt.lib", "pntPXGEN.lib"};

// Trains a character library from the OCR-B font, writes it to a fresh temporary directory and
// points the engine there. TheKernel builds it once, and the recognition steps depend on that
// having happened first.
struct Kernel {
    std::string dir;
    Kernel() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a string literal.
        char folder[] = "/tmp/bench_mrz_detect_XXXXXX";
        dir = std::string(mkdtemp(folder)) + "/";
        graylib::FontTrainingSpec spec;
        spec.fonts = {"/usr/share/fonts/opentype/ocr-b/OCRB.otf"};
        spec.chars = graylib::MrzChars();
        spec.samplesPerChar = 48;
        std::string report;
        const std::vector<uint8_t> bytes = graylib::WriteLib(graylib::BuildFromFonts(spec, &report));
        // Each ofstream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before the engine is told of the directory.
        for (const char* name : kLibs)
            std::ofstream(dir + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The path is widened one char at a time, which is enough because it is plain ASCII.
        CRecog().SetEngineDirectory(std::wstring(dir.begin(), dir.end()).c_str());
    }
    ~Kernel() {
        for (const char* name : kLibs) unlink((dir + name).c_str());
        rmdir(dir.c_str());
    }
};

// The page and its state before each step, as Process makes them.
struct Page {
    // bordered is source cropped to the found border and binary is its two-level form.
    // screenedInput is the binary page after the components call has erased the boxes it refused,
    // so it can differ from binary.
    CRawImage source, bordered, binary, screenedInput;
    std::vector<tagRECT> lines;  // before screening
    // Starts as a copy of lines and is then changed in place by screening, which also fills
    // groups; recognition needs the two from the same call.
    std::vector<tagRECT> kept;
    std::vector<std::vector<tagRECT>> groups;
    cv::Mat foreground;  // 255 where the binary page is black
    // Runs the steps once in their order and keeps the state between them, so each step benchmark
    // can start in the middle of the chain. The order matters: every stage here takes what the one
    // before it left.
    explicit Page(int bits) {
        pxtest::MrzPage spec;
        spec.bitCount = bits;
        source = pxtest::DrawMrzPage(spec);
        tagRECT border;
        CDetectMRZ().CalculateBlackBorderDetectMRZ(source, border);
        source.Crop(&bordered, border);
        binary = bordered;
        // GrayToBinary works on a gray page, so a 24-bit page is reduced first; an 8-bit one goes
        // straight on.
        if (binary.m_nBitCount == 24) binary.TrueColorToGray(nullptr, -1);
        binary.GrayToBinary(nullptr, 6);
        // The components call erases refused boxes in the image it is given. Working on a copy
        // leaves binary whole for foreground and for the comparison with OpenCV.
        CRawImage work(binary);
        std::vector<tagRECT> boxes;
        CImageTool tool;
        tool.GetConnectedComponentEx(work, tagRECT{0, 0, work.m_nWidth, work.m_nHeight}, boxes, 0);
        tool.CalWordLinePos(work, boxes, lines);
        // Taken after the components and word-line calls so that it carries their erasures;
        // copying binary here would give screening a different page.
        screenedInput = work;
        kept = lines;
        CDetectMRZ().ScreenWordLineDetectMRZ(work, kept, groups);
        foreground = cv::Mat(binary.m_nHeight, binary.m_nWidth, CV_8UC1, cv::Scalar(0));
        for (int y = 0; y < binary.m_nHeight; ++y)
            for (int x = 0; x < binary.m_nWidth; ++x)
                if (binary.m_lpRows[y][x >> 3] & (0x80 >> (x & 7))) foreground.at<unsigned char>(y, x) = 255;
    }
};

// Built on the first call and kept for the whole run, so the training cost is paid once.
Kernel& TheKernel() {
    static Kernel* k = new Kernel;
    return *k;
}

// The kernel comes first so that the engine has its directory before a page is used. Both depths
// are built on the first call whichever is asked for. Callers fetch the page before their timed
// loop, so this work stays out of the figures.
Page& ThePage(int bits) {
    TheKernel();
    static Page* p8 = new Page(8);
    static Page* p24 = new Page(24);
    return bits == 8 ? *p8 : *p24;
}

void BM_Process(benchmark::State& state) {
    Page& p = ThePage(static_cast<int>(state.range(0)));
    wchar_t text[128];
    int answer = 0;
    for (auto _ : state) {
        // Declared inside the loop so each pass hands over 127 again, whatever the call before
        // wrote to it. That is one less than the 128 places of text.
        int length = 127;
        answer = CDetectMRZ().Process(p.source.m_lpRows, p.source.m_nWidth, p.source.m_nHeight, p.source.m_nBitCount,
                                      text, length);
        benchmark::DoNotOptimize(answer);
    }
    // Turns a failed detection into a reported error, since the time of a page that was not read
    // says nothing about the full path. The answer tested is that of the last pass.
    if (answer != 1) state.SkipWithError("the zone was not read");
}
BENCHMARK(BM_Process)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_StepSkew(benchmark::State& state) {
    Page& p = ThePage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float angle = 0;
        CDetectMRZ().CalculateSkewDetectMRZ(p.source, angle);
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_StepSkew)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_StepOrientation(benchmark::State& state) {
    Page& p = ThePage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Rotation gets a fresh copy each pass, so it does not start from a page turned by the
        // pass before. The cost of the copy is part of the figure.
        CRawImage work(p.source);
        benchmark::DoNotOptimize(CRotateImage().AutoRotate(work, 3));
    }
}
BENCHMARK(BM_StepOrientation)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// Times one border search and two crops by its result. Both crops count towards the step's share,
// so removing one changes the figure.
void BM_StepBorder(benchmark::State& state) {
    Page& p = ThePage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tagRECT border;
        CDetectMRZ().CalculateBlackBorderDetectMRZ(p.source, border);
        CRawImage a, b;
        p.source.Crop(&a, border);
        p.source.Crop(&b, border);
        benchmark::DoNotOptimize(a.m_lpBits);
    }
}
BENCHMARK(BM_StepBorder)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// Binarisation, components and word lines.
void BM_StepComponents(benchmark::State& state) {
    Page& p = ThePage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Starts from the cropped page before binarisation, so this time covers more than
        // BM_Components_Ours, which begins with the finished binary page.
        CRawImage work(p.bordered);
        if (work.m_nBitCount == 24) work.TrueColorToGray(nullptr, -1);
        work.GrayToBinary(nullptr, 6);
        std::vector<tagRECT> boxes, lines;
        CImageTool tool;
        tool.GetConnectedComponentEx(work, tagRECT{0, 0, work.m_nWidth, work.m_nHeight}, boxes, 0);
        tool.CalWordLinePos(work, boxes, lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_StepComponents)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_StepScreening(benchmark::State& state) {
    Page& p = ThePage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Screening changes the list it is given. Without a new copy the second pass would screen
        // a list that was already screened.
        std::vector<tagRECT> lines = p.lines;
        std::vector<std::vector<tagRECT>> groups;
        CDetectMRZ().ScreenWordLineDetectMRZ(p.screenedInput, lines, groups);
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_StepScreening)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// Reads from the cropped page in its original depth, not the binary one, with the line boxes and
// groups that the Page constructor got from screening.
void BM_StepRecognition(benchmark::State& state) {
    Page& p = ThePage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CStdStr<wchar_t> text;
        CDetectMRZ().RecogMRZDetectMRZ(p.bordered, p.kept, p.groups, text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_StepRecognition)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// The components call alone against OpenCV on the same binary page; both
// start from a fresh copy (ours erases the boxes it refuses).
void BM_Components_Ours(benchmark::State& state) {
    Page& p = ThePage(8);
    size_t found = 0;
    for (auto _ : state) {
        CRawImage work(p.binary);
        std::vector<tagRECT> boxes;
        CImageTool().GetConnectedComponentEx(work, tagRECT{0, 0, work.m_nWidth, work.m_nHeight}, boxes, 0);
        found = boxes.size();
        benchmark::DoNotOptimize(found);
    }
    // Boxes left after refusal. This is not the same quantity as the OpenCV counter, which
    // includes label 0 for the background: 500 shapes give 501 labels there.
    state.counters["kept"] = static_cast<double>(found);
}
BENCHMARK(BM_Components_Ours)->Unit(benchmark::kMillisecond);

void BM_Components_OpenCV(benchmark::State& state) {
    Page& p = ThePage(8);
    // Kept outside the loop so OpenCV can reuse the output buffers after the first pass; the input
    // copy is made inside, as in our run.
    cv::Mat labels, stats, centroids;
    int found = 0;
    for (auto _ : state) {
        cv::Mat work = p.foreground.clone();
        found = cv::connectedComponentsWithStats(work, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(found);
    }
    state.counters["labels"] = found;
}
BENCHMARK(BM_Components_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: Components <= 2", 12);
        for (int bits : {8, 24}) {
            const auto& t = r.Times();
            const std::string suffix = "/" + std::to_string(bits) + "_median";
            // Matches by the start of the name, so endings added to it, such as "_median", do not
            // matter. Gives 0 for a benchmark that was filtered out of the run.
            auto at = [&](const std::string& name) {
                for (const auto& kv : t)
                    if (kv.first.rfind("BM_" + name + "/" + std::to_string(bits), 0) == 0) return kv.second;
                return 0.0;
            };
            const double whole = at("Process");
            // Without a time for the whole detection there is nothing to divide by, so the table
            // for this depth is left out.
            if (whole <= 0) continue;
            std::printf("\n%d-bit page: %.1f ms per detection; share of each step\n", bits, whole);
            // step + 4 skips the word "Step" in the label. With 40 ms for the whole and 10 ms for
            // skew the row shows 25.0%. The steps are timed apart, with their own copies, so the
            // shares need not add up to 100.
            for (const char* step : {"StepSkew", "StepOrientation", "StepBorder", "StepComponents", "StepScreening",
                                     "StepRecognition"})
                std::printf("  %-16s %5.1f%%\n", step + 4, 100.0 * at(step) / whole);
            (void)suffix;
        }
    });
}
