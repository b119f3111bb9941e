// Binarisation methods against OpenCV's nearest counterparts on the same
// gray text pages, single-threaded; method 8 against a plain implementation
// of its rule on OpenCV's integral images. After the runs it prints, per
// image size, the ratio of the median times (5 repetitions) to the target 1.0.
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

#include "BenchMedian.h"
#include "../tests/support/BinarImages.h"
#include "image/binarise/GrayToBinary.h"
#include "image/core/RawImage.h"
#include "image/binarise/Willner.h"

namespace {

// Each benchmark takes a page from PageOf, which holds the same pixels as a CRawImage and as a
// cv::Mat, and loops inside pxbench::Timed, through Ours for a method number or OpenCV for a
// callable. When the loop ends, Timed files the time under the text built by Key. After the runs
// main looks those keys up again, so the names in the wrappers, the sizes in Sizes and the strings
// in kPairs have to agree. Drawing and copying pages happens ahead of the loop and is not timed.
struct Page {
    CRawImage image;
    cv::Mat mat;
};

// One page per size, drawn once.
const Page& PageOf(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<Page>> pages;
    std::unique_ptr<Page>& slot = pages[{width, height}];
    // Only the first request for a size draws; later ones return the same heap object, so
    // references handed out stay valid while the map grows.
    if (!slot) {
        slot.reset(new Page);
        const binartest::TextPage text = binartest::DrawTextPage(width, height, 11);
        slot->image.Init(width, height, 8, 300);
        slot->mat.create(height, width, CV_8UC1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The drawn page is row-major without padding: at width 1280, x 5 of row 2 is
                // index 2565.
                const uint8_t v = text.gray[static_cast<size_t>(y) * width + x];
                slot->image.m_lpRows[y][x] = v;
                slot->mat.at<uint8_t>(y, x) = v;
            }
    }
    return *slot;
}

// Gives for example "Method6/1280/960". The part after the name must match the size strings in
// main, or the lookup there finds nothing.
std::string Key(const char* what, const benchmark::State& state) {
    return std::string(what) + "/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1));
}

void Ours(benchmark::State& state, int method) {
    const Page& page = PageOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The shared page is const and serves other benchmarks too, so op works on a copy. It is
    // declared before op because op is given its address.
    CRawImage source(page.image);
    CRawImage dst;
    CGrayToBinary op(&source);
    op.SetMethod(method);
    // The temporary Timed lives until the loop ends; its destructor then records the time per
    // iteration.
    for (auto _ : pxbench::Timed(state, Key(("Method" + std::to_string(method)).c_str(), state))) {
        op.ProcessTo(&dst);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}

template <typename F>
void OpenCV(benchmark::State& state, const char* what, F run) {
    const Page& page = PageOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Kept outside the loop so that a callable which creates dst at the same size and type reuses
    // the buffer after the first iteration.
    cv::Mat dst;
    for (auto _ : pxbench::Timed(state, Key(what, state))) {
        run(page.mat, dst);
        benchmark::DoNotOptimize(dst.data);
    }
}

// Local mean and deviation from cv::integral, for the Niblack and Sauvola
// counterparts: threshold(mean, deviation) per pixel, window 2r + 1.
template <typename T>
void IntegralThreshold(const cv::Mat& src, cv::Mat& dst, int r, T threshold) {
    cv::Mat sum, sq;
    // The integral images have one extra row and column of zeros: entry (y, x) sums the pixels
    // above y and left of x. Hence y1 and x1 below are exclusive bounds, and four corner reads
    // give any window's sum.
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
            // The window is clipped at the borders, so the divisor varies: with r = 7 it is 8 x 8
            // = 64 at a corner and 225 in the interior.
            const double n = static_cast<double>((y1 - y0) * (x1 - x0));
            const double mean = (s1[x1] - s1[x0] - s0[x1] + s0[x0]) / n;
            const double var = (q1[x1] - q1[x0] - q0[x1] + q0[x0]) / n - mean * mean;
            // Rounding can push the variance of a flat window slightly below zero, which would
            // make sqrt return NaN.
            out[x] = p[x] < threshold(mean, sqrt(var > 0 ? var : 0)) ? 0 : 255;
        }
    }
}

// Method 8's rule written plainly on OpenCV's integral images: Sauvola's
// labelling (window 41, k 0.2), the background surface from the background
// pixels within 20, the logistic distance table and the final decision.
void SauvolaPlain(const cv::Mat& src, cv::Mat& dst) {
    const int W = src.cols, H = src.rows, r = 20;
    cv::Mat sum, sq;
    cv::integral(src, sum, sq, CV_32S, CV_64F);
    cv::Mat label(H, W, CV_8UC1), masked(H, W, CV_8UC1);
    for (int y = 0; y < H; ++y) {
        const int y0 = std::max(y - r, 0), y1 = std::min(y + r, H - 1) + 1;
        const int* s0 = sum.ptr<int>(y0);
        const int* s1 = sum.ptr<int>(y1);
        const double* q0 = sq.ptr<double>(y0);
        const double* q1 = sq.ptr<double>(y1);
        const uint8_t* p = src.ptr<uint8_t>(y);
        uint8_t* l = label.ptr<uint8_t>(y);
        uint8_t* m = masked.ptr<uint8_t>(y);
        for (int x = 0; x < W; ++x) {
            const int x0 = std::max(x - r, 0), x1 = std::min(x + r, W - 1) + 1;
            const int n = (y1 - y0) * (x1 - x0);
            const float f1 = static_cast<float>(s1[x1] - s1[x0] - s0[x1] + s0[x0]);
            const float f2 = static_cast<float>(q1[x1] - q1[x0] - q0[x1] + q0[x0]);
            const float fn = static_cast<float>(n);
            const float mean = f1 / fn;
            // Sample variance, divided by n - 1; the n < 2 case avoids dividing by zero for a
            // single-pixel window.
            const float var = std::max((f2 - f1 * f1 / fn) / (n < 2 ? 1.0f : fn - 1.0f), 0.0f);
            // On pages taller than 300 rows the deviation is cut to a whole number twice, before
            // and after the root: a variance of 150.7 becomes 150 and then 12.
            const float dev = (H > 300 && var < 16384) ? static_cast<float>(static_cast<int>(sqrtf(static_cast<int>(var))))
                                                       : sqrtf(var);
            // With mean 200 and deviation 12 the threshold is 200 * (1 - 0.18125) = 163.75, so
            // gray 164 is labelled background (1) and 163 is not.
            const float t = static_cast<float>(mean * (1.0 + 0.2 * (dev / 128.0 - 1.0)));
            l[x] = t <= p[x];
            // Non-background pixels become 0, so window sums over masked, divided by those over
            // label, give the mean of the background alone.
            m[x] = l[x] ? p[x] : 0;
        }
    }
    cv::Mat count, total;
    cv::integral(label, count, CV_32S);
    cv::integral(masked, total, CV_32S);
    cv::Mat surface(H, W, CV_8UC1);
    uint32_t distance = 0;
    for (int y = 0; y < H; ++y) {
        // The + 1 leaves out the window's first row, and x0 below its first column: at y = 50 the
        // rows summed are 31 to 70, which is 40 rather than 41. In an image one row high this
        // leaves an empty range, hence the test before the corner reads.
        const int y0 = std::max(y - 20, 0) + 1, y1 = std::min(y + 20, H - 1) + 1;
        const uint8_t* p = src.ptr<uint8_t>(y);
        const uint8_t* l = label.ptr<uint8_t>(y);
        uint8_t* b = surface.ptr<uint8_t>(y);
        for (int x = 0; x < W; ++x) {
            if (l[x]) {
                b[x] = p[x];
                continue;
            }
            const int x0 = std::max(x - 20, 0) + 1, x1 = std::min(x + 20, W - 1) + 1;
            int c = 0, t = 0;
            if (y1 > y0 && x1 > x0) {
                c = count.at<int>(y1, x1) - count.at<int>(y0, x1) - count.at<int>(y1, x0) + count.at<int>(y0, x0);
                t = total.at<int>(y1, x1) - total.at<int>(y0, x1) - total.at<int>(y1, x0) + total.at<int>(y0, x0);
            }
            // The mean is truncated, and is 0 where the window holds no background pixel.
            b[x] = c ? static_cast<uint8_t>(t / c) : 0;
            // A pixel brighter than its surface adds a negative amount as a wrapped unsigned
            // value; modular addition still gives the right total as long as the final sum is not
            // negative.
            distance += static_cast<uint32_t>(b[x] - p[x]);
        }
    }
    // These totals also skip row 0 and column 0, so others below counts those border pixels
    // whatever their label.
    const uint32_t nb = static_cast<uint32_t>(count.at<int>(H, W) - count.at<int>(1, W) - count.at<int>(H, 1) + count.at<int>(1, 1));
    const uint32_t sb = static_cast<uint32_t>(total.at<int>(H, W) - total.at<int>(1, W) - total.at<int>(H, 1) + total.at<int>(1, 1));
    const int64_t others = static_cast<int64_t>(W) * H - nb;
    const double delta = static_cast<double>(distance) / static_cast<double>(others ? others : 1);
    double level = static_cast<double>(sb) / (nb ? nb : 1);
    // With no background counted the level would be 0 and the table's exponent would divide by it.
    if (level < 1e-8) level = 1;
    int required[256];
    for (int L = 0; L < 256; ++L) {
        // The required contrast rises along a logistic curve from about 0.8 to 1.0 times 0.7 *
        // delta. With delta 100 and level 200, L = 0 needs 56 and L = 200 needs 68.
        const float e = static_cast<float>(-4.0 * L / (level * 0.5) + 6.0);
        const float d = static_cast<float>(delta * 0.7) * static_cast<float>(0.2 / (1.0 + exp(static_cast<double>(e))) + 0.8);
        // Converting a float of 2^31 or more to int is undefined, so such values become INT32_MAX,
        // which no gray difference exceeds.
        required[L] = d < 2147483648.0f ? static_cast<int>(d) : INT32_MAX;
    }
    dst.create(H, W, CV_8UC1);
    for (int y = 0; y < H; ++y) {
        const uint8_t* p = src.ptr<uint8_t>(y);
        const uint8_t* b = surface.ptr<uint8_t>(y);
        uint8_t* o = dst.ptr<uint8_t>(y);
        // A background pixel has b equal to p, and a difference of 0 never exceeds the
        // non-negative table entry, so it comes out white.
        for (int x = 0; x < W; ++x) o[x] = b[x] - p[x] > required[b[x]] ? 0 : 255;
    }
}

// The two arguments are width and height, read back through state.range. Repetitions set here take
// precedence over the command-line flag.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 960})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->Repetitions(5);
}

// BENCHMARK registers functions that take only the state, so each wrapper fixes a method number,
// which also becomes part of the key.
void BM_Method6(benchmark::State& s) { Ours(s, 6); }
void BM_Method7(benchmark::State& s) { Ours(s, 7); }
void BM_Method5(benchmark::State& s) { Ours(s, 5); }
void BM_Method11(benchmark::State& s) { Ours(s, 11); }
void BM_Method3(benchmark::State& s) { Ours(s, 3); }
void BM_Method8(benchmark::State& s) { Ours(s, 8); }

// A pixel turns white when it exceeds the Gaussian mean of its 7 x 7 window minus 10: with mean
// 200, 191 is white and 190 black.
void BM_AdaptiveGaussian7(benchmark::State& s) {
    OpenCV(s, "AdaptiveGaussian7", [](const cv::Mat& m, cv::Mat& d) {
        cv::adaptiveThreshold(m, d, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 7, 10);
    });
}
void BM_Otsu(benchmark::State& s) {
    // The threshold argument 0 is ignored, since THRESH_OTSU computes its own.
    OpenCV(s, "Otsu", [](const cv::Mat& m, cv::Mat& d) { cv::threshold(m, d, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU); });
}
void BM_AdaptiveMean(benchmark::State& s) {
    OpenCV(s, "AdaptiveMean", [](const cv::Mat& m, cv::Mat& d) {
        const int a = CWillnerBinary::HalfWindow(m.rows);
        // 2 * a + 1 keeps the block size odd, as adaptiveThreshold requires.
        cv::adaptiveThreshold(m, d, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 2 * a + 1, 15);
    });
}
void BM_NiblackIntegral(benchmark::State& s) {
    OpenCV(s, "NiblackIntegral", [](const cv::Mat& m, cv::Mat& d) {
        // A 15 x 15 window; mean 180 and deviation 30 give a threshold of 174.
        IntegralThreshold(m, d, 7, [](double mean, double dev) { return mean - 0.2 * dev; });
    });
}
void BM_SauvolaPlain(benchmark::State& s) { OpenCV(s, "SauvolaPlain", SauvolaPlain); }
void BM_SauvolaIntegral(benchmark::State& s) {
    OpenCV(s, "SauvolaIntegral", [](const cv::Mat& m, cv::Mat& d) {
        // Same window and k as SauvolaPlain's labelling, but without the surface and decision
        // passes. Mean 200 and deviation 64 give 180.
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
BENCHMARK(BM_SauvolaPlain)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Key of ours, key of the reference, and a remark for the label. A pair with either side
    // filtered out on the command line has a median of 0 and is not printed.
    static const char* const kPairs[][3] = {
        {"Method6", "AdaptiveGaussian7", ""},
        {"Method7", "Otsu", " (+ private copy, flattening)"},
        {"Method5", "Otsu", " (+ 2nd level, 2 run histograms)"},
        {"Method11", "AdaptiveMean", ""},
        {"Method3", "NiblackIntegral", ""},
        {"Method8", "SauvolaPlain", ""},
        {"Method8", "SauvolaIntegral", " (labelling only)"},
    };
    std::vector<pxbench::Pair> pairs;
    for (const auto& p : kPairs)
        for (const char* size : {"/1280/960", "/4000/3000"})
            pairs.push_back({std::string(p[0]) + " / " + p[1] + p[2] + size, std::string(p[0]) + size,
                             std::string(p[1]) + size, false});
    pxbench::PrintMedianTable("time ratio, ours / reference", pairs, 56);
    benchmark::Shutdown();
    return 0;
}
