// The engine's MRZ zone search (RecogMRZ finding the zone on a 1600 x 1200
// page, through the fixed template's recognition) and the presence signal
// on a 1280 x 720 frame, each against OpenCV's reduce, threshold and
// 8-connected components on the same input. Single-threaded.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::CProcess;
using libPelvarodinex::CRawImagePlus;

// Text lines of dark blobs on a light page: `rows` as (blob count, top).
CRawImage BlobPage(int width, int height, const std::vector<std::pair<int, int>>& rows, int left, int w, int h,
                   int pitch) {
    CRawImage page;
    page.Init(width, height, 8, 300);
    for (int y = 0; y < height; ++y) std::memset(page.m_lpRows[y], 230, static_cast<size_t>(width));
    for (const auto& row : rows)
        for (int i = 0; i < row.first; ++i)
            for (int y = row.second; y < row.second + h; ++y)
                std::memset(page.m_lpRows[y] + left + i * pitch, 20, static_cast<size_t>(w));
    return page;
}

cv::Mat AsMat(const CRawImage& image) {
    return cv::Mat(image.m_nHeight, image.m_nWidth, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
}

struct Fixture {
    CRawImage page = BlobPage(1600, 1200, {{20, 200}, {20, 300}, {20, 400}, {44, 900}, {44, 960}}, 160, 16, 28, 28);
    CRawImage frame = BlobPage(1280, 720, {{44, 500}, {44, 540}}, 200, 10, 16, 22);
    std::vector<unsigned char> frameBytes;
    Fixture() {
        for (int y = 0; y < frame.m_nHeight; ++y)
            frameBytes.insert(frameBytes.end(), frame.m_lpRows[y], frame.m_lpRows[y] + frame.m_nWidth);
    }
};

Fixture& Inputs() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_ZoneSearch_Ours(benchmark::State& state) {
    Fixture& f = Inputs();
    CProcess engine;
    engine.m_bImageLoaded = true;
    engine.m_vecImages.resize(1);
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.m_vecImages[0].imgSource = f.page;
        state.ResumeTiming();
        result = engine.RecogMRZ(0, 0, 0, 0, true);
        benchmark::DoNotOptimize(result);
    }
    state.counters["band_height"] = engine.m_vecImages[0].imgSource.m_nHeight;
}
BENCHMARK(BM_ZoneSearch_Ours)->Unit(benchmark::kMillisecond);

void BM_ZoneSearch_OpenCV(benchmark::State& state) {
    const cv::Mat page = AsMat(Inputs().page);
    cv::Mat small, binary, labels, stats, centroids;
    int found = 0;
    for (auto _ : state) {
        cv::resize(page, small, cv::Size(page.cols / 4, page.rows / 4), 0, 0, cv::INTER_AREA);
        cv::threshold(small, binary, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        found = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(found);
    }
    state.counters["components"] = found - 1;
}
BENCHMARK(BM_ZoneSearch_OpenCV)->Unit(benchmark::kMillisecond);

void BM_Signal_Ours(benchmark::State& state) {
    Fixture& f = Inputs();
    CProcess engine;
    int answer = 0;
    for (auto _ : state) {
        answer = engine.GetAcquireMRZSignalEx(f.frameBytes.data(), 1280, 720, 0, 1280, 0, 720, 0);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_Signal_Ours)->Unit(benchmark::kMillisecond);

void BM_Signal_OpenCV(benchmark::State& state) {
    const cv::Mat frame = AsMat(Inputs().frame);
    cv::Mat binary, labels, stats, centroids;
    int found = 0;
    for (auto _ : state) {
        cv::threshold(frame, binary, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        found = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(found);
    }
    state.counters["components"] = found - 1;
}
BENCHMARK(BM_Signal_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("the whole search against components alone; no target", 12);
    });
}
