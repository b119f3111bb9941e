// Scaling, quarter turns, rotation by angle and shape correction against
// OpenCV on the same 24-bit pixels, single-threaded. Prints the time ratio
// of each pair at the end.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchRatio.h"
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
    for (auto _ : state) {
        state.PauseTiming();
        CRawImage img = src;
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

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1280)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void SizesAndCodes(benchmark::internal::Benchmark* b) {
    for (int w : {1280, 4000})
        for (int code = 1; code <= 3; ++code) b->Args({w, code});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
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

// Prints ours / OpenCV for each pair with its target.
void PrintRatios(const pxbench::RatioReporter& reporter) {
    const struct { const char* ours; const char* cv; double target; } pairs[] = {
        {"Ours_ResizeImage", "Cv_ResizeLinear", 4},
        {"Ours_ImageScaleNearest", "Cv_ResizeNearest", 2},
        {"Ours_Rotate", "Cv_Rotate", 2},
        {"Ours_RotateEx", "Cv_WarpAffineLinear", 4},
        {"Ours_ShapeCorrect", "Cv_WarpPerspectiveNearest", 4},
    };
    const auto& times = reporter.Times();
    std::printf("\nratio ours / OpenCV\n");
    for (const auto& p : pairs)
        for (const auto& t : times) {
            const std::string& name = t.first;
            if (name.compare(0, std::string(p.ours).size() + 1, std::string(p.ours) + "/") != 0) continue;
            const std::string other = p.cv + name.substr(std::string(p.ours).size());
            const auto it = times.find(other);
            if (it == times.end() || it->second <= 0) continue;
            const double ratio = t.second / it->second;
            std::printf("  %-34s %6.2f  (target <= %.0f)%s\n", name.c_str(), ratio, p.target,
                        ratio <= p.target ? "" : "  MISSED");
        }
}

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, PrintRatios);
}
