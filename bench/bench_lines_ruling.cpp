// Ruling-line detection in both directions on a 2480 x 3508 1-bit form page
// (300 dpi A4, drawn in code) against an OpenCV approximation on the same
// pixels: openings with 1 x 40 and 40 x 1 elements, then connected
// components with statistics on each result (OpenCV has no ruling-line
// detector, so the baseline does less). Single-threaded; prints ours /
// OpenCV per pair. Target: at most 2.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../tests/support/RuledForm.h"
#include "image/core/RawImage.h"
#include "lines/ruling/DirLine.h"

namespace {

const int kWidth = 2480;
const int kHeight = 3508;

struct Fixture {
    CRawImage binary;
    cv::Mat foreground;  // 255 where black, unpacked outside the timing
    int horizontal = 0, vertical = 0;
    Fixture() {
        binary = pxtest::RuledForm::Page(kWidth, kHeight).Image(1);
        // The detector closes small gaps in the image it reads; once done,
        // detection on the result finds the same runs every time.
        horizontal = Run(1);
        vertical = Run(0);
        foreground = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
        for (int y = 0; y < kHeight; ++y) {
            const unsigned char* row = binary.m_lpRows[y];
            unsigned char* f = foreground.ptr<unsigned char>(y);
            for (int x = 0; x < kWidth; ++x)
                if (row[x >> 3] & (0x80 >> (x & 7))) f[x] = 255;
        }
    }
    int Run(int direction) {
        CDirLine d;
        ParameterStruct p = FrameDetectParams();
        d.SetDetectParams(direction, p);
        d.Detect(binary, tagRECT{0, 0, kWidth - 1, kHeight - 1});
        return d.m_nLines;
    }
};

Fixture& Page() {
    static Fixture* f = new Fixture;
    return *f;
}

int OpenCVLines(const cv::Mat& foreground, cv::Size element) {
    cv::Mat opened, labels, stats, centroids;
    cv::morphologyEx(foreground, opened, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, element));
    return cv::connectedComponentsWithStats(opened, labels, stats, centroids, 8, CV_32S) - 1;
}

void BM_RulingBoth_Ours(benchmark::State& state) {
    Fixture& f = Page();
    int found = 0;
    for (auto _ : state) {
        found = f.Run(1) + f.Run(0);
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines"] = found;
}

void BM_RulingBoth_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    int found = 0;
    for (auto _ : state) {
        found = OpenCVLines(f.foreground, cv::Size(40, 1)) + OpenCVLines(f.foreground, cv::Size(1, 40));
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines"] = found;
}

void BM_RulingHorizontal_Ours(benchmark::State& state) {
    Fixture& f = Page();
    for (auto _ : state) benchmark::DoNotOptimize(f.Run(1));
    state.counters["lines"] = f.horizontal;
}

void BM_RulingHorizontal_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    for (auto _ : state) benchmark::DoNotOptimize(OpenCVLines(f.foreground, cv::Size(40, 1)));
}

void BM_RulingVertical_Ours(benchmark::State& state) {
    Fixture& f = Page();
    for (auto _ : state) benchmark::DoNotOptimize(f.Run(0));
    state.counters["lines"] = f.vertical;
}

void BM_RulingVertical_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    for (auto _ : state) benchmark::DoNotOptimize(OpenCVLines(f.foreground, cv::Size(1, 40)));
}

BENCHMARK(BM_RulingBoth_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulingBoth_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulingHorizontal_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulingHorizontal_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulingVertical_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulingVertical_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("ruling lines, 2480 x 3508 1-bit form", 20);
    });
}
