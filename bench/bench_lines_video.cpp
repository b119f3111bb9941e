// Edge and line detectors of the video frame search against OpenCV on the
// same pixels, single-threaded. Prints the time ratio of each pair (ours /
// OpenCV) after the runs.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/CannyEdge.h"

namespace {

// ---- Canny with a Gaussian of sigma 1 on a 1024 x 768 frame ----------------

const int kCannyWidth = 1024;
const int kCannyHeight = 768;
const double kSigma = 1.0, kLowRatio = 0.5, kHighRatio = 0.8;

// A card held in front of the camera: a light quadrilateral with text and a
// portrait on a darker, noisy background.
cv::Mat DrawFrame(int width, int height) {
    cv::Mat m(height, width, CV_8UC1, cv::Scalar(70));
    const std::vector<cv::Point> card = {{120, 110}, {900, 140}, {930, 650}, {100, 620}};
    cv::fillConvexPoly(m, card, cv::Scalar(215), cv::LINE_AA);
    cv::circle(m, cv::Point(250, 330), 90, cv::Scalar(60), cv::FILLED, cv::LINE_AA);
    for (int i = 0; i < 7; ++i)
        cv::putText(m, "SURNAME GIVEN 0123456789", cv::Point(400, 230 + 55 * i), cv::FONT_HERSHEY_SIMPLEX, 1.1,
                    cv::Scalar(35), 2, cv::LINE_AA);
    cv::Mat noise(height, width, CV_16SC1);
    cv::randu(noise, cv::Scalar(-6), cv::Scalar(7));
    cv::Mat wide;
    m.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(m, CV_8UC1);
    return m;
}

struct CannyFixture {
    CRawImage gray;
    cv::Mat mat;
    int high = 0, low = 0;
    CannyFixture() {
        mat = DrawFrame(kCannyWidth, kCannyHeight);
        gray.Init(kCannyWidth, kCannyHeight, 8, 300);
        for (int y = 0; y < kCannyHeight; ++y) std::memcpy(gray.m_lpRows[y], mat.ptr(y), kCannyWidth);
        // The thresholds CannyFilter takes from its histogram, for OpenCV.
        const size_t n = static_cast<size_t>(kCannyWidth) * kCannyHeight;
        std::vector<unsigned char> buffer(mat.data, mat.data + n), smoothed(n), map(n);
        std::vector<int> gx(n), gy(n), mag(n);
        libPelvarodinex::CCanyEdge c;
        c.GaussianSmooth(buffer.data(), kCannyWidth, kCannyHeight, kSigma, smoothed.data());
        c.DirGrad(smoothed.data(), kCannyWidth, kCannyHeight, gx.data(), gy.data());
        c.GradMagnitude(gx.data(), gy.data(), kCannyWidth, kCannyHeight, mag.data());
        c.NonmaxSuppress(mag.data(), gx.data(), gy.data(), kCannyWidth, kCannyHeight, map.data());
        c.EstimateThreshold(mag.data(), map.data(), kCannyWidth, kCannyHeight, &high, &low, kLowRatio, kHighRatio);
    }
};

CannyFixture& CannyFrame() {
    static CannyFixture* f = new CannyFixture;
    return *f;
}

void BM_CannyFilter_Ours(benchmark::State& state) {
    CannyFixture& f = CannyFrame();
    libPelvarodinex::CCanyEdge canny;
    CRawImage edges;
    for (auto _ : state) {
        canny.CannyFilter(f.gray, edges, kSigma, kLowRatio, kHighRatio);
        benchmark::DoNotOptimize(edges.m_lpBits);
    }
    state.SetItemsProcessed(state.iterations() * kCannyWidth * kCannyHeight);
}

// OpenCV's Gaussian of the same 7 taps and its Canny with the same
// thresholds and the L2 magnitude.
void BM_CannyFilter_OpenCV(benchmark::State& state) {
    CannyFixture& f = CannyFrame();
    cv::Mat blurred, edges;
    for (auto _ : state) {
        cv::GaussianBlur(f.mat, blurred, cv::Size(7, 7), kSigma, kSigma, cv::BORDER_REPLICATE);
        cv::Canny(blurred, edges, f.low, f.high, 3, true);
        benchmark::DoNotOptimize(edges.data);
    }
    state.SetItemsProcessed(state.iterations() * kCannyWidth * kCannyHeight);
}

BENCHMARK(BM_CannyFilter_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CannyFilter_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        std::printf("\nCannyFilter thresholds on the frame: high %d, low %d\n", CannyFrame().high, CannyFrame().low);
        r.PrintOursOpenCV("time per frame, single-threaded; target at most 1.5", 24);
    });
}
