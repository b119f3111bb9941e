// Scaling, quarter turns, rotation by angle, shape correction and the
// perspective warp against OpenCV on the same 24-bit pixels,
// single-threaded. Prints the ratio of the medians of each pair at the end.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "image/geometry/ImageScale.h"
#include "image/core/RawImage.h"

namespace {

// A photo-like picture: smooth gradients with a little texture.
CRawImage MakeImage(int w, int h) {
    CRawImage img;
    img.Init(w, h, 24, 300);
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 15);
            unsigned char* p = img.m_lpRows[y] + 3 * x;
            p[0] = static_cast<unsigned char>((x / 16 + noise) & 0xFF);
            p[1] = static_cast<unsigned char>((y / 12 + noise) & 0xFF);
            p[2] = static_cast<unsigned char>(((x + y) / 28 + noise) & 0xFF);
        }
    return img;
}

const CRawImage& Image(int w) {
    static CRawImage small = MakeImage(1280, 960);
    static CRawImage large = MakeImage(4000, 3000);
    return w == 1280 ? small : large;
}

cv::Mat View(const CRawImage& img) {
    return cv::Mat(img.m_nHeight, img.m_nWidth, CV_8UC3, img.m_lpBits, static_cast<size_t>(img.m_nLineBytes));
}

const double kFactor = 0.6;

// A card photographed at a slant, cut out to 1000 x 630.
const int kCardW = 1000, kCardH = 630;
const int kCorners[8] = {500, 420, 3480, 600, 380, 2480, 3620, 2650};  // TL, TR, BL, BR
const double kAngle = 0.05;

// The corners of a quadrilateral inside the image whose sides meet above it.
void Quad(int w, int h, tagPOINT q[4]) {
    q[0] = tagPOINT{w / 10, h / 8};
    q[1] = tagPOINT{w - w / 12, h / 6};
    q[2] = tagPOINT{w / 14, h - h / 9};
    q[3] = tagPOINT{w - w / 24, h - h / 7};
}

void Ours_ResizeImage(benchmark::State& state) {
    const CRawImage& src = Image(static_cast<int>(state.range(0)));
    // The resize works in place: the fresh copy, and the release of the last
    // result it replaces, stay outside the timing, as OpenCV keeps its
    // source and reuses its output.
    CRawImage img;
    for (auto _ : state) {
        state.PauseTiming();
        img = src;
        state.ResumeTiming();
        CImageScale::ResizeImage(&img, kFactor);
        benchmark::DoNotOptimize(img.m_lpBits);
    }
}
void Cv_ResizeLinear(benchmark::State& state) {
    const cv::Mat src = View(Image(static_cast<int>(state.range(0))));
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(), kFactor, kFactor, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
}

void Ours_ImageScaleNearest(benchmark::State& state) {
    CRawImage src = Image(static_cast<int>(state.range(0)));
    CRawImage dst;
    for (auto _ : state) {
        CImageScale::ImageScale(&src, &dst, kFactor, kFactor, false);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void Cv_ResizeNearest(benchmark::State& state) {
    const cv::Mat src = View(Image(static_cast<int>(state.range(0))));
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(), kFactor, kFactor, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(dst.data);
    }
}

void Ours_Rotate(benchmark::State& state) {
    CRawImage src = Image(static_cast<int>(state.range(0)));
    CRawImage dst;
    const unsigned long code = static_cast<unsigned long>(state.range(1));
    for (auto _ : state) {
        src.Rotate(&dst, code, 0.0);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void Cv_Rotate(benchmark::State& state) {
    const cv::Mat src = View(Image(static_cast<int>(state.range(0))));
    const int codes[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    const int code = codes[state.range(1) - 1];
    cv::Mat dst;
    for (auto _ : state) {
        cv::rotate(src, dst, code);
        benchmark::DoNotOptimize(dst.data);
    }
}

void Ours_RotateEx(benchmark::State& state) {
    CRawImage src = Image(static_cast<int>(state.range(0)));
    CRawImage dst;
    for (auto _ : state) {
        src.RotateEx(&dst, 0, kAngle, 1, 1, 1);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void Cv_WarpAffineLinear(benchmark::State& state) {
    const cv::Mat src = View(Image(static_cast<int>(state.range(0))));
    const cv::Point2f centre((src.cols - 1) * 0.5f, (src.rows - 1) * 0.5f);
    const cv::Mat m = cv::getRotationMatrix2D(centre, -kAngle * 180 / M_PI, 1.0);
    cv::Mat dst;
    for (auto _ : state) {
        cv::warpAffine(src, dst, m, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(dst.data);
    }
}

void Ours_ShapeCorrect(benchmark::State& state) {
    CRawImage src = Image(static_cast<int>(state.range(0)));
    tagPOINT q[4];
    Quad(src.m_nWidth, src.m_nHeight, q);
    CRawImage dst;
    for (auto _ : state) {
        src.ShapeCorrect(&dst, 0, q[0], q[1], q[2], q[3]);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void Cv_WarpPerspectiveNearest(benchmark::State& state) {
    const CRawImage& img = Image(static_cast<int>(state.range(0)));
    const cv::Mat src = View(img);
    tagPOINT q[4];
    Quad(img.m_nWidth, img.m_nHeight, q);
    // The same output size as the shape correction: the quad's bounding box.
    const int w = std::max(q[1].x, q[3].x) - std::min(q[0].x, q[2].x);
    const int h = std::max(q[3].y, q[2].y) - std::min(q[0].y, q[1].y);
    const cv::Point2f from[4] = {{0, 0}, {float(w), 0}, {0, float(h)}, {float(w), float(h)}};
    const cv::Point2f to[4] = {{float(q[0].x), float(q[0].y)}, {float(q[1].x), float(q[1].y)},
                               {float(q[2].x), float(q[2].y)}, {float(q[3].x), float(q[3].y)}};
    const cv::Mat m = cv::getPerspectiveTransform(from, to);
    cv::Mat dst;
    for (auto _ : state) {
        cv::warpPerspective(src, dst, m, cv::Size(w, h), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP);
        benchmark::DoNotOptimize(dst.data);
    }
}

void Ours_Perspective(benchmark::State& state) {
    CRawImage src = Image(4000);
    CRawImage dst;
    for (auto _ : state) {
        src.PerspectiveTransform(&dst, kCorners[0], kCorners[1], kCorners[2], kCorners[3], kCorners[4], kCorners[5],
                                 kCorners[6], kCorners[7], kCardW, kCardH);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void Cv_WarpPerspectiveLinear(benchmark::State& state) {
    const cv::Mat src = View(Image(4000));
    const cv::Point2f from[4] = {{float(kCorners[0]), float(kCorners[1])}, {float(kCorners[2]), float(kCorners[3])},
                                 {float(kCorners[4]), float(kCorners[5])}, {float(kCorners[6]), float(kCorners[7])}};
    const cv::Point2f to[4] = {{0, 0}, {kCardW - 1.0f, 0}, {0, kCardH - 1.0f}, {kCardW - 1.0f, kCardH - 1.0f}};
    const cv::Mat m = cv::getPerspectiveTransform(from, to);
    cv::Mat dst;
    for (auto _ : state) {
        cv::warpPerspective(src, dst, m, cv::Size(kCardW, kCardH), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar::all(255));
        benchmark::DoNotOptimize(dst.data);
    }
}

const int kRepetitions = 5;

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1280)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
}
void SizesAndCodes(benchmark::internal::Benchmark* b) {
    for (int w : {1280, 4000})
        for (int code = 1; code <= 3; ++code) b->Args({w, code});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
}
void Card(benchmark::internal::Benchmark* b) {
    b->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
}

BENCHMARK(Ours_ResizeImage)->Apply(Sizes);
BENCHMARK(Cv_ResizeLinear)->Apply(Sizes);
BENCHMARK(Ours_ImageScaleNearest)->Apply(Sizes);
BENCHMARK(Cv_ResizeNearest)->Apply(Sizes);
BENCHMARK(Ours_Rotate)->Apply(SizesAndCodes);
BENCHMARK(Cv_Rotate)->Apply(SizesAndCodes);
BENCHMARK(Ours_RotateEx)->Apply(Sizes);
BENCHMARK(Cv_WarpAffineLinear)->Apply(Sizes);
BENCHMARK(Ours_ShapeCorrect)->Apply(Sizes);
BENCHMARK(Cv_WarpPerspectiveNearest)->Apply(Sizes);
BENCHMARK(Ours_Perspective)->Apply(Card);
BENCHMARK(Cv_WarpPerspectiveLinear)->Apply(Card);

// Keeps the median of each benchmark's repetitions (the time of a single
// run when it was run once).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_median[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && !m_median.count(name))
                m_single[name] = r.GetAdjustedRealTime();
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        auto it = m_median.find(name);
        if (it != m_median.end()) return it->second;
        it = m_single.find(name);
        return it != m_single.end() ? it->second : 0;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& kv : m_single) names.push_back(kv.first);
        for (const auto& kv : m_median)
            if (!m_single.count(kv.first)) names.push_back(kv.first);
        return names;
    }

private:
    std::map<std::string, double> m_median, m_single;
};

// ours / OpenCV per pair and size; where the operator has to do more than
// OpenCV's function, the label says what.
void PrintRatios(const MedianReporter& reporter) {
    const struct { const char* ours; const char* cv; const char* note; } pairs[] = {
        {"Ours_ResizeImage", "Cv_ResizeLinear", "-"},
        {"Ours_ImageScaleNearest", "Cv_ResizeNearest", "double positions"},
        {"Ours_Rotate", "Cv_Rotate", "-"},
        {"Ours_RotateEx", "Cv_WarpAffineLinear", "double-precision blend"},
        {"Ours_ShapeCorrect", "Cv_WarpPerspectiveNearest", "double division per pixel"},
        {"Ours_Perspective", "Cv_WarpPerspectiveLinear", "float division per pixel"},
    };
    std::printf("\nours / OpenCV, medians of %d runs, single thread\n", kRepetitions);
    std::printf("  %-36s %-28s %6s  %s\n", "benchmark", "our extra work", "ratio", "target");
    for (const auto& p : pairs)
        for (const std::string& name : reporter.Names()) {
            const std::string ours(p.ours);
            if (name.compare(0, ours.size() + 1, ours + "/") != 0) continue;
            const double cv = reporter.Time(p.cv + name.substr(ours.size()));
            if (cv <= 0) continue;
            const double ratio = reporter.Time(name) / cv;
            const std::string label = name.substr(0, name.find("/repeats:"));
            std::printf("  %-36s %-28s %6.2f  1.0%s\n", label.c_str(), p.note, ratio, ratio <= 1.0 ? "" : "  above");
        }
}

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
