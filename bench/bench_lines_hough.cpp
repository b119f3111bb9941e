// Hough lines against cv::HoughLines on the same inverted binary image, and
// the circle search against cv::HoughCircles, single-threaded. The circle
// search votes with every dark pixel for every radius where OpenCV follows
// gradients, so its ratio is reported only.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/hough/HoughCircle.h"
#include "lines/hough/LineDetect.h"

namespace {

const double kPi = 3.14159265358979323846;

// A ruled form with text-like noise: 0 ink on 255, 640 x 480 (rows of
// exactly 640 bytes, so both transforms see the same rho range).
cv::Mat DrawForm() {
    cv::Mat m(480, 640, CV_8UC1, cv::Scalar(255));
    // Each ruling drops 6 pixels over 580, about 0.6 degrees, so its true angle falls between two
    // of the 1 degree steps and its votes spread over neighbouring cells.
    for (int y = 60; y < 460; y += 80) cv::line(m, cv::Point(30, y), cv::Point(610, y + 6), cv::Scalar(0), 2);
    for (int x = 40; x < 640; x += 150) cv::line(m, cv::Point(x, 40), cv::Point(x + 5, 450), cv::Scalar(0), 2);
    for (int i = 0; i < 6; ++i)
        cv::putText(m, "NAME 0123 ADDRESS", cv::Point(60, 100 + 80 * i), cv::FONT_HERSHEY_SIMPLEX, 0.7,
                    cv::Scalar(0), 1);
    // Leaves exactly 0 and 255, so that 255 - image on the OpenCV side gives 0 for paper and 255
    // for ink.
    cv::threshold(m, m, 128, 255, cv::THRESH_BINARY);
    return m;
}

cv::Mat DrawRing() {
    cv::Mat m(135, 170, CV_8UC1, cv::Scalar(255));
    // Radius 50 lies inside the searched range, and the ring fits the picture (67 + 50 = 117 of
    // 135 rows). The letters inside it are ink that belongs to no circle.
    cv::circle(m, cv::Point(85, 67), 50, cv::Scalar(0), 2);
    cv::putText(m, "TH", cv::Point(60, 80), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(0), 2);
    return m;
}

void ToRawImage(const cv::Mat& m, CRawImage& image) {
    image.Init(m.cols, m.rows, 8, 300);
    for (int y = 0; y < m.rows; ++y) std::memcpy(image.m_lpRows[y], m.ptr(y), static_cast<size_t>(m.cols));
}

const int kLineThreshold = 150;

void BM_HoughLine_Ours(benchmark::State& state) {
    CRawImage image;
    ToRawImage(DrawForm(), image);
    CLineDetect detect;
    for (auto _ : state) {
        std::vector<CLinePolar> lines;
        // Steps of 1 pixel and pi / 180 over 0 to pi match the cv::HoughLines call below, which
        // leaves its angle range at the default of 0 to pi.
        detect.HoughLine(image, 1.0f, static_cast<float>(kPi / 180), kLineThreshold, 0.0f, static_cast<float>(kPi),
                         lines);
        benchmark::DoNotOptimize(lines.data());
    }
}

void BM_HoughLine_OpenCV(benchmark::State& state) {
    // cv::HoughLines votes with non-zero pixels, so without the inversion the paper would vote
    // instead of the ink. It is done before the loop and stays out of the timing.
    cv::Mat inverted = 255 - DrawForm();
    for (auto _ : state) {
        std::vector<cv::Vec2f> lines;
        cv::HoughLines(inverted, lines, 1, CV_PI / 180, kLineThreshold);
        benchmark::DoNotOptimize(lines.data());
    }
}

const int kLowRadius = 30, kHighRadius = 70;  // 40 radii

void BM_HoughCircle_Ours(benchmark::State& state) {
    CRawImage image;
    ToRawImage(DrawRing(), image);
    CHoughCircle hough;
    for (auto _ : state) {
        tagPOINT centre{};
        int radius = 0, votes = 0;
        benchmark::DoNotOptimize(hough.detect(image.m_lpRows, image.m_nWidth, image.m_nHeight, kLowRadius,
                                              kHighRadius, 360, centre, radius, votes));
    }
}

void BM_HoughCircle_OpenCV(benchmark::State& state) {
    const cv::Mat ring = DrawRing();
    for (auto _ : state) {
        std::vector<cv::Vec3f> circles;
        // OpenCV's maximum radius is inclusive, so kHighRadius - 1 gives it 30 to 69, the same 40
        // radii.
        cv::HoughCircles(ring, circles, cv::HOUGH_GRADIENT, 1, 20, 100, 20, kLowRadius, kHighRadius - 1);
        benchmark::DoNotOptimize(circles.data());
    }
}

BENCHMARK(BM_HoughLine_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoughLine_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoughCircle_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoughCircle_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: HoughLine <= 1.5; HoughCircle reported only", 16);
        const auto& t = r.Times();
        const auto ours = t.find("BM_HoughCircle_Ours");
        const auto theirs = t.find("BM_HoughCircle_OpenCV");
        // A benchmark filter can leave either circle run out; find then returns end(), which must
        // not be dereferenced.
        if (ours != t.end() && theirs != t.end())
            std::printf("circle search, 170 x 135, 40 radii, 360 steps: ours %.2f ms, OpenCV %.2f ms\n",
                        ours->second, theirs->second);
    });
}
