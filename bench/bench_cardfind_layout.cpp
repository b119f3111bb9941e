// The text-layout analyser on a 2480 x 3508 1-bit page of text (300 dpi A4)
// drawn in code, single-threaded. Its component stage is paired with
// OpenCV's 8-connected labelling with statistics on the same pixels
// (unpacked to 8 bits outside the timing). Targets: the component stage at
// most 1.5x OpenCV, the whole analysis under 150 ms.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

#include "cardfind/AutoLayout.h"
#include "image/core/RawImage.h"

namespace {

// One drawn page is built once as a Fixture, in an 8-bit form for OpenCV and a packed 1-bit form
// for CAutoLayout, and the three benchmarks share it. RunWithRatios runs them and passes their
// median times to the lambda in main, which prints the component ratio from the _Ours and _OpenCV
// names and looks BM_Analyze up by its own name. The counters come from the last iteration's
// results.
const int kWidth = 2480;
const int kHeight = 3508;

cv::Mat DrawPage() {
    cv::Mat page(kHeight, kWidth, CV_8UC1, cv::Scalar(255));
    cv::putText(page, "Pelvarodinex Document Services", cv::Point(220, 300), cv::FONT_HERSHEY_DUPLEX, 3.0,
                cv::Scalar(0), 5, cv::LINE_AA);
    const char* words[] = {"the quick brown fox jumps over the lazy dog", "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS",
                           "0123456789 invoice no 42 7 19 total 1234 56",
                           "sphinx of black quartz judge my vow how vexingly quick daft zebras jump"};
    int line = 0;
    // Baselines run from 480 to 3270, 46 lines in all. Every ninth is larger and the left edge
    // shifts by 0, 14 or 28 pixels, so line heights and margins vary.
    for (int y = 480; y < kHeight - 200; y += 62, ++line) {
        const double scale = (line % 9 == 0) ? 1.6 : 1.15;
        cv::putText(page, words[line % 4], cv::Point(220 + (line % 3) * 14, y), cv::FONT_HERSHEY_SIMPLEX, scale,
                    cv::Scalar(0), 2, cv::LINE_AA);
    }
    return page;
}

struct Fixture {
    cv::Mat ink;  // 255 where black
    CRawImage binary;
    Fixture() {
        // Antialiased edges are split here: gray 128 or darker becomes ink, anything lighter
        // becomes 0.
        cv::threshold(DrawPage(), ink, 128, 255, cv::THRESH_BINARY_INV);
        binary.Init(kWidth, kHeight, 1, 300);
        for (int y = 0; y < kHeight; ++y) {
            const unsigned char* f = ink.ptr<unsigned char>(y);
            unsigned char* row = binary.m_lpRows[y];
            for (int x = 0; x < kWidth; ++x)
                if (f[x]) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
};

// Built on the first call, ahead of the timed loop, and deliberately left undeleted so that no
// destructor runs at exit.
Fixture& Page() {
    static Fixture* f = new Fixture;
    return *f;
}

const tagRECT kRect{0, 0, kWidth - 1, kHeight - 1};

void BM_Components_Ours(benchmark::State& state) {
    Fixture& f = Page();
    libIPLayout::CAutoLayout lay;
    // The component stage is called directly here, so the rows it reads are set by hand; they
    // belong to the fixture, which outlives lay.
    lay.m_ppRows = f.binary.m_lpRows;
    for (auto _ : state) {
        lay.CalcConnectComponent1(kRect, lay.m_arrBlocks);
        benchmark::DoNotOptimize(lay.m_arrBlocks.m_nCount);
    }
    state.counters["kept"] = lay.m_arrBlocks.m_nCount;
}

void BM_Components_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    // Right and bottom serve as width and height, so OpenCV labels 2479 x 3507 pixels without the
    // last column and row. The clone makes the cropped rows contiguous before timing starts.
    const cv::Mat ink = f.ink(cv::Rect(0, 0, kRect.right, kRect.bottom)).clone();
    cv::Mat labels, stats, centroids;
    int n = 0;
    for (auto _ : state) {
        n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(n);
    }
    // OpenCV counts the background as label 0, which is taken off.
    state.counters["components"] = n - 1;
}

void BM_Analyze(benchmark::State& state) {
    Fixture& f = Page();
    libIPLayout::CAutoLayout lay;
    for (auto _ : state) {
        lay.Analyze(f.binary, kRect, 300);
        benchmark::DoNotOptimize(lay.m_vecTextLines.size());
    }
    size_t text = 0;
    for (const auto& l : lay.m_vecTextLines) text += l.m_nAttr == 4;
    state.counters["lines"] = static_cast<double>(lay.m_vecTextLines.size());
    state.counters["text_lines"] = static_cast<double>(text);
    state.counters["blocks"] = lay.m_arrBlocks.m_nCount;
}

// The unit matters beyond the console: the reporter stores times in it, and main prints the
// BM_Analyze time as milliseconds.
BENCHMARK(BM_Components_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Components_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: Components <= 1.5", 16);
        const auto it = r.Times().find("BM_Analyze");
        // A command-line filter can leave BM_Analyze out, in which case there is no time to print.
        if (it != r.Times().end()) std::printf("\nAnalyze: %.1f ms (target < 150 ms)\n", it->second);
        // Calculated from the page size rather than measured: 2 x 2480 x 3508 bytes is 17.4 MB.
        std::printf("chunk label map: %.1f MB (2 bytes x %d x %d)\n", 2.0 * kWidth * kHeight / 1e6, kWidth, kHeight);
    });
}
