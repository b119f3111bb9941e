// The engine's MRZ zone search (RecogMRZ finding the zone on a 1600 x 1200
// page, through the fixed template's recognition) and the presence signal
// on a 1280 x 720 frame, each against OpenCV's reduce, threshold and
// 8-connected components on the same input. The search runs twice: on a
// page of blobs without a 1020 template (the search alone), and on a drawn
// OCR-B passport page with an engine started on a kernel folder whose 1020
// template reads the two lines with an OCR-B recogniser built at start
// (the whole road; its reading alone on the cut band is timed beside it).
// Single-threaded; no target: the reference does much less.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "engine/mrz/MrzReadingTemplates.h"
#include "postproc/mrz/MrzRecogniser.h"
#include "support/KernelDirWriter.h"
#include "support/MrzLines.h"
#include "support/PassportPaint.h"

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

// The engine started on a kernel folder with the OCR-B recognisers and the
// reading 1020 template; the drawn page loaded once, its images kept.
struct Road {
    pxtest::KernelDirWriter kernel{1};
    pxtest::TempDir dir;
    CRawImage page = pxtest::DrawMrzPage(mrztest::ReadablePassportPage());
    std::vector<CRawImagePlus> loaded, band;
    bool ready = false;
    Road() {
        if (!mrztest::WriteRecognisers(kernel.folder())) return;
        std::wstring folder = pxtest::Wide(kernel.Write());
        if (InitIDCard(nullptr, 1, &folder[0]) != 0) return;
        mrztest::InstallTemplate(
            libPelvarodinex::MainProcess.m_vecIDCardTemplates,
            mrztest::ReadingTemplate(1020, {{44, 8}, {44, 9}}, mrztest::BandGeometry(mrztest::ReadablePassportPage())));
        std::wstring path = pxtest::Wide(dir.file("page.png"));
        if (page.Save(path.c_str(), 2) != 1 || LoadImageToMemory(&path[0], 1) != 0) return;
        loaded = libPelvarodinex::MainProcess.m_vecImages;
        ready = RecogMRZ(0, 0, 0, 0, true) == 1020 && Read(0) == pxtest::Td3Line1() && Read(1) == pxtest::Td3Line2();
        // The images as the search hands them to the reading.
        band = loaded;
        for (CRawImagePlus& image : band) {
            image.imgSource = libPelvarodinex::MainProcess.m_vecImages[0].imgSource;
            image.imgWork.Unload();
        }
    }
    static std::string Read(int field) {
        wchar_t buffer[64] = {};
        int length = 63;
        if (GetRecogResult(field, buffer, &length) != 0) return std::string();
        return std::string(buffer, buffer + length);
    }
};

// Destroyed at exit, which removes its kernel folder.
Road& Started() {
    static Road r;
    return r;
}

void BM_PassportPage_Ours(benchmark::State& state) {
    Road& r = Started();
    if (!r.ready) {
        state.SkipWithError("the road does not read the page");
        return;
    }
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        libPelvarodinex::MainProcess.ResetImageData(0);
        libPelvarodinex::MainProcess.m_vecImages = r.loaded;
        libPelvarodinex::MainProcess.m_bImageLoaded = true;
        state.ResumeTiming();
        result = RecogMRZ(0, 0, 0, 0, true);
        benchmark::DoNotOptimize(result);
    }
    state.counters["read"] = result == 1020 && Road::Read(1) == pxtest::Td3Line2();
}
BENCHMARK(BM_PassportPage_Ours)->Unit(benchmark::kMillisecond);

void BM_PassportPage_OpenCV(benchmark::State& state) {
    const cv::Mat page = AsMat(Started().page);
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
BENCHMARK(BM_PassportPage_OpenCV)->Unit(benchmark::kMillisecond);

// The 1020 reading alone, on the band the search cut.
void BM_PassportBandReading(benchmark::State& state) {
    Road& r = Started();
    if (!r.ready) {
        state.SkipWithError("the road does not read the page");
        return;
    }
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        libPelvarodinex::MainProcess.ResetImageData(0);
        libPelvarodinex::MainProcess.m_vecImages = r.band;
        libPelvarodinex::MainProcess.m_bImageLoaded = true;
        state.ResumeTiming();
        result = RecogIDCardEX(1020, 1);
        benchmark::DoNotOptimize(result);
    }
    state.counters["read"] = result == 1020 && Road::Read(1) == pxtest::Td3Line2();
}
BENCHMARK(BM_PassportBandReading)->Unit(benchmark::kMillisecond);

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
