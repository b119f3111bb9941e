// Binarisation methods against OpenCV's nearest counterparts on the same
// gray text pages, single-threaded. After the runs it prints, per image
// size, the time ratio of each method to its counterpart.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <math.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/BinarImages.h"
#include "image/binarise/GrayToBinary.h"
#include "image/core/RawImage.h"
#include "image/binarise/Willner.h"

namespace {

struct Page {
    CRawImage image;
    cv::Mat mat;
};

// One page per size, drawn once.
const Page& PageOf(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<Page>> pages;
    std::unique_ptr<Page>& slot = pages[{width, height}];
    if (!slot) {
        slot.reset(new Page);
        const binartest::TextPage text = binartest::DrawTextPage(width, height, 11);
        slot->image.Init(width, height, 8, 300);
        slot->mat.create(height, width, CV_8UC1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t v = text.gray[static_cast<size_t>(y) * width + x];
                slot->image.m_lpRows[y][x] = v;
                slot->mat.at<uint8_t>(y, x) = v;
            }
    }
    return *slot;
}

void Ours(benchmark::State& state, int method) {
    const Page& page = PageOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CRawImage source(page.image);
    CRawImage dst;
    CGrayToBinary op(&source);
    op.SetMethod(method);
    for (auto _ : state) {
        op.ProcessTo(&dst);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}

template <typename F>
void OpenCV(benchmark::State& state, F run) {
    const Page& page = PageOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    cv::Mat dst;
    for (auto _ : state) {
        run(page.mat, dst);
        benchmark::DoNotOptimize(dst.data);
    }
}

// Local mean and deviation from cv::integral, for the Niblack and Sauvola
// counterparts: threshold(mean, deviation) per pixel, window 2r + 1.
template <typename T>
void IntegralThreshold(const cv::Mat& src, cv::Mat& dst, int r, T threshold) {
    cv::Mat sum, sq;
    cv::integral(src, sum, sq, CV_32S, CV_64F);
    dst.create(src.size(), CV_8UC1);
    for (int y = 0; y < src.rows; ++y) {
        const int y0 = std::max(y - r, 0), y1 = std::min(y + r + 1, src.rows);
        const int* s0 = sum.ptr<int>(y0);
        const int* s1 = sum.ptr<int>(y1);
        const double* q0 = sq.ptr<double>(y0);
        const double* q1 = sq.ptr<double>(y1);
        const uint8_t* p = src.ptr<uint8_t>(y);
        uint8_t* out = dst.ptr<uint8_t>(y);
        for (int x = 0; x < src.cols; ++x) {
            const int x0 = std::max(x - r, 0), x1 = std::min(x + r + 1, src.cols);
            const double n = static_cast<double>((y1 - y0) * (x1 - x0));
            const double mean = (s1[x1] - s1[x0] - s0[x1] + s0[x0]) / n;
            const double var = (q1[x1] - q1[x0] - q0[x1] + q0[x0]) / n - mean * mean;
            out[x] = p[x] < threshold(mean, sqrt(var > 0 ? var : 0)) ? 0 : 255;
        }
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 960})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
}

void BM_Method6(benchmark::State& s) { Ours(s, 6); }
void BM_Method7(benchmark::State& s) { Ours(s, 7); }
void BM_Method5(benchmark::State& s) { Ours(s, 5); }
void BM_Method11(benchmark::State& s) { Ours(s, 11); }
void BM_Method3(benchmark::State& s) { Ours(s, 3); }
void BM_Method8(benchmark::State& s) { Ours(s, 8); }

void BM_AdaptiveGaussian7(benchmark::State& s) {
    OpenCV(s, [](const cv::Mat& m, cv::Mat& d) {
        cv::adaptiveThreshold(m, d, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 7, 10);
    });
}
void BM_Otsu(benchmark::State& s) {
    OpenCV(s, [](const cv::Mat& m, cv::Mat& d) { cv::threshold(m, d, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU); });
}
void BM_AdaptiveMean(benchmark::State& s) {
    OpenCV(s, [](const cv::Mat& m, cv::Mat& d) {
        const int a = CWillnerBinary::HalfWindow(m.rows);
        cv::adaptiveThreshold(m, d, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 2 * a + 1, 15);
    });
}
void BM_NiblackIntegral(benchmark::State& s) {
    OpenCV(s, [](const cv::Mat& m, cv::Mat& d) {
        IntegralThreshold(m, d, 7, [](double mean, double dev) { return mean - 0.2 * dev; });
    });
}
void BM_SauvolaIntegral(benchmark::State& s) {
    OpenCV(s, [](const cv::Mat& m, cv::Mat& d) {
        IntegralThreshold(m, d, 20, [](double mean, double dev) { return mean * (1 + 0.2 * (dev / 128 - 1)); });
    });
}

BENCHMARK(BM_Method6)->Apply(Sizes);
BENCHMARK(BM_AdaptiveGaussian7)->Apply(Sizes);
BENCHMARK(BM_Otsu)->Apply(Sizes);
BENCHMARK(BM_Method7)->Apply(Sizes);
BENCHMARK(BM_Method5)->Apply(Sizes);
BENCHMARK(BM_Method11)->Apply(Sizes);
BENCHMARK(BM_AdaptiveMean)->Apply(Sizes);
BENCHMARK(BM_Method3)->Apply(Sizes);
BENCHMARK(BM_NiblackIntegral)->Apply(Sizes);
BENCHMARK(BM_Method8)->Apply(Sizes);
BENCHMARK(BM_SauvolaIntegral)->Apply(Sizes);

// Keeps the time of every run, keyed by benchmark and size.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            m_ms[name.substr(3, slash - 3)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    void Print() const {
        static const char* const kPairs[][3] = {
            {"Method6", "AdaptiveGaussian7", "target <= 2"},
            {"Method6", "Otsu", "floor"},
            {"Method7", "Otsu", ""},
            {"Method5", "Otsu", ""},
            {"Method11", "AdaptiveMean", ""},
            {"Method3", "NiblackIntegral", ""},
            {"Method8", "SauvolaIntegral", ""},
        };
        std::printf("\ntime ratio, ours / OpenCV\n");
        for (const auto& pair : kPairs) {
            const auto ours = m_ms.find(pair[0]), theirs = m_ms.find(pair[1]);
            if (ours == m_ms.end() || theirs == m_ms.end()) continue;
            for (const auto& size : ours->second) {
                const auto other = theirs->second.find(size.first);
                if (other == theirs->second.end() || other->second <= 0) continue;
                std::printf("  %-9s / %-18s %-10s %7.2f  %s\n", pair[0], pair[1], size.first.c_str(),
                            size.second / other->second, pair[2]);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_ms;
};

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print();
    benchmark::Shutdown();
    return 0;
}
