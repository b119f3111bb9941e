// The image-processing facade's frame input and the corner finder's
// projective transform against OpenCV on the same data, single-threaded.
// Prints the time ratio of each pair (ours / OpenCV) after the runs.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/IP.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTemplateWidth = 856, kTemplateHeight = 540;

// Built once by the lambda and shared. The low byte of i x 31 repeats every 256 bytes, and i >> 9
// changes the pattern every 512: byte 0 is 0, while byte 512 is 1.
const std::vector<unsigned char>& Frame() {
    static const std::vector<unsigned char> frame = [] {
        std::vector<unsigned char> f(static_cast<size_t>(kWidth) * 3 * kHeight);
        for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<unsigned char>((i * 31) ^ (i >> 9));
        return f;
    }();
    return frame;
}

void BM_LoadFrame_Ours(benchmark::State& state) {
    // A private copy, because Frame() returns a const vector and the facade is handed a pointer to
    // writable data. It is made before the loop and not timed.
    std::vector<unsigned char> frame = Frame();
    for (auto _ : state) benchmark::DoNotOptimize(IPLoadImageData(frame.data(), kWidth, kHeight, 24));
}

void BM_LoadFrame_OpenCV(benchmark::State& state) {
    const std::vector<unsigned char>& frame = Frame();
    for (auto _ : state) {
        // Allocated inside the loop, so both the allocation and the copy are timed. A newly
        // created Mat has no gaps between rows, which lets one memcpy fill all 1,080 rows of 5,760
        // bytes.
        cv::Mat m(kHeight, kWidth, CV_8UC3);
        std::memcpy(m.data, frame.data(), frame.size());
        benchmark::DoNotOptimize(m.data);
    }
}

// A card seen at a slant.
const double kCorners[4][2] = {{312.5, 140}, {1010, 188}, {955, 610}, {280, 560}};

// Solves the transform and then maps all 856 x 540 grid points, both inside the timing, as the
// OpenCV version does.
void BM_TemplateGrid_Ours(benchmark::State& state) {
    std::vector<float> out(static_cast<size_t>(kTemplateWidth) * kTemplateHeight * 2);
    for (auto _ : state) {
        // Both corner lists run clockwise from the top left and must match index by index. M leads
        // from the template to the frame, so (0, 0) maps to (312.5, 140).
        double src[4][2] = {{0, 0}, {kTemplateWidth, 0}, {kTemplateWidth, kTemplateHeight}, {0, kTemplateHeight}};
        double dst[4][2];
        std::memcpy(dst, kCorners, sizeof(dst));
        double M[3][3];
        CConfirmIDCardCorners::pxgetPerspectiveTransformEx(src, dst, M);
        // The output holds x and y side by side: point (3, 1) is number 859 and starts at float
        // 1,718. The x loop moves the pointer two floats per point.
        float* o = out.data();
        for (int y = 0; y < kTemplateHeight; ++y)
            for (int x = 0; x < kTemplateWidth; ++x, o += 2) CConfirmIDCardCorners::transformPoint(x, y, o[0], o[1], M);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_TemplateGrid_OpenCV(benchmark::State& state) {
    // cv::perspectiveTransform reads its points from an array, so the grid is made once before the
    // timing. The other version takes x and y from its loop counters and needs no such input.
    std::vector<cv::Point2f> grid;
    grid.reserve(static_cast<size_t>(kTemplateWidth) * kTemplateHeight);
    for (int y = 0; y < kTemplateHeight; ++y)
        for (int x = 0; x < kTemplateWidth; ++x) grid.emplace_back(static_cast<float>(x), static_cast<float>(y));
    std::vector<cv::Point2f> out(grid.size());
    for (auto _ : state) {
        const cv::Point2f src[4] = {{0, 0}, {kTemplateWidth, 0}, {kTemplateWidth, kTemplateHeight}, {0, kTemplateHeight}};
        cv::Point2f dst[4];
        // The OpenCV call takes float points; the corners used here, 312.5 included, convert
        // without rounding.
        for (int i = 0; i < 4; ++i) dst[i] = cv::Point2f(static_cast<float>(kCorners[i][0]), static_cast<float>(kCorners[i][1]));
        const cv::Mat M = cv::getPerspectiveTransform(src, dst);
        cv::perspectiveTransform(grid, out, M);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_LoadFrame_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFrame_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemplateGrid_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemplateGrid_OpenCV)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: <= 1.5 for both", 24);
    });
}
