// The automatic crop of an ID-card scan (1920 x 1200, two cards side by
// side drawn in code), single-threaded: the whole type-0 crop with the
// shares of its stages, and its frame-line detection (zoom 0.3) against
// OpenCV's LSD (advanced refinement, scale 0.8) on the same zoomed pixels.
// Targets: the line pair at most 1.5x OpenCV, the whole crop under 100 ms.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/ScanPage.h"
#include "lines/card/PXLineDetector.h"

namespace {

const CRawImage& Page() {
    static CRawImage page;
    if (!page.HasPixels()) autocroptest::DrawScanPage(autocroptest::ScanPageLayout(), page);
    return page;
}

// The page as the line detector sees it at zoom 0.3 (nearest pixels).
const cv::Mat& Zoomed() {
    static cv::Mat zoomed;
    if (zoomed.empty()) {
        CRawImage& page = const_cast<CRawImage&>(Page());
        const int w = static_cast<int>(page.m_nWidth * 0.3), h = static_cast<int>(page.m_nHeight * 0.3);
        zoomed = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
        std::vector<unsigned char*> rows(h);
        for (int y = 0; y < h; ++y) rows[y] = zoomed.ptr(y);
        CPXLineDetector::pxzoomGrayImg(page.m_lpRows, page.m_nWidth, page.m_nHeight, rows.data(), 0.3, 0.3, 0);
    }
    return zoomed;
}

void BM_AutoCropIDCard(benchmark::State& state) {
    CRawImage page(Page());
    size_t cards = 0;
    for (auto _ : state) {
        CAutoCrop crop;
        crop.AutoCrop(page, 0);
        cards = crop.m_vecCardRect.size();
        benchmark::DoNotOptimize(crop.m_vecCardRect.data());
    }
    state.counters["cards"] = static_cast<double>(cards);
}

void BM_DetectLine_Ours(benchmark::State& state) {
    CRawImage page(Page());
    std::vector<LIINE_INFO> hor, ver;
    CAutoCrop crop;
    for (auto _ : state) {
        crop.DetectLine(page, hor, ver, 0.3);
        benchmark::DoNotOptimize(hor.data());
    }
    state.counters["lines"] = static_cast<double>(hor.size() + ver.size());
}

void BM_DetectLine_OpenCV(benchmark::State& state) {
    const cv::Mat& zoomed = Zoomed();
    cv::Ptr<cv::LineSegmentDetector> lsd =
        cv::createLineSegmentDetector(cv::LSD_REFINE_ADV, 0.8, 0.6, 2.0, 22.5, 0, 0.7, 1024);
    std::vector<cv::Vec4f> lines;
    for (auto _ : state) {
        lines.clear();
        lsd->detect(zoomed, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

BENCHMARK(BM_AutoCropIDCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectLine_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectLine_OpenCV)->Unit(benchmark::kMillisecond);

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Shares of one crop's stages, median of several runs each: the text
// direction judge (layout analysis) on the binary page, the line
// detection, the working images, and the rest (crop and post-processing).
void PrintShares() {
    CRawImage page(Page());
    const int runs = 9;
    std::vector<double> whole, judge, lines, images;
    for (int i = 0; i < runs; ++i) {
        CAutoCrop crop;
        auto t0 = std::chrono::steady_clock::now();
        crop.AutoCrop(page, 0);
        auto t1 = std::chrono::steady_clock::now();
        whole.push_back(Ms(t0, t1));

        CRawImage binary;
        t0 = std::chrono::steady_clock::now();
        CRawImage gray(page);
        page.GrayToBinary(&binary, 6);
        CRawImage copy(binary);
        t1 = std::chrono::steady_clock::now();
        images.push_back(Ms(t0, t1));
        CAutoCrop judgeOnly;
        judgeOnly.m_nImgWidth = binary.m_nWidth;
        judgeOnly.m_nImgHeight = binary.m_nHeight;
        std::vector<tagRECT> boxes;
        bool horizontal = true;
        t0 = std::chrono::steady_clock::now();
        judgeOnly.JudgeTextDirection_IDCard(binary, boxes, horizontal, true);
        t1 = std::chrono::steady_clock::now();
        judge.push_back(Ms(t0, t1));

        std::vector<LIINE_INFO> hor, ver;
        t0 = std::chrono::steady_clock::now();
        judgeOnly.DetectLine(page, hor, ver, 0.3);
        t1 = std::chrono::steady_clock::now();
        lines.push_back(Ms(t0, t1));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double w = median(whole), j = median(judge), l = median(lines), m = median(images);
    std::printf("\nAutoCrop type 0, 1920 x 1200: %.1f ms\n", w);
    std::printf("  text-direction judge (layout)  %5.1f ms  %4.0f %%\n", j, 100.0 * j / w);
    std::printf("  DetectLine (zoom 0.3)          %5.1f ms  %4.0f %%\n", l, 100.0 * l / w);
    std::printf("  working images (binarisation)  %5.1f ms  %4.0f %%\n", m, 100.0 * m / w);
    std::printf("  crop and post-processing       %5.1f ms  %4.0f %%\n", w - j - l - m, 100.0 * (w - j - l - m) / w);
}

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("LSD at zoom 0.3", 12);
        PrintShares();
    });
}
