// The engine's NV21 frame conversion (whole 1920 x 1080 frame to 24 bits)
// against OpenCV's NV21 to BGR conversion, and the gradients of the
// 192 x 192 feature image against Scharr in x and y, single-threaded on the
// same pixels. The whole gradient feature and the photocopy check's
// resampling to 896 x 569 (against INTER_LINEAR) are reported beside.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <vector>

#include "engine/Process.h"

namespace {

using libPelvarodinex::CFeatureExtract;
using libPelvarodinex::CProcess;
using libPelvarodinex::CSIDCopy_Distinguish;

// Both sides must stay even: an NV21 frame holds kW * kH luminance bytes followed by half as many
// interleaved chroma bytes, here 2,073,600 + 1,036,800 = 3,110,400.
constexpr int kW = 1920, kH = 1080;

// The lambda fills the frame once, on the first call. Both conversions fetch it before their
// loops, so they read identical bytes and the filling is not timed.
const std::vector<unsigned char>& Frame() {
    static const std::vector<unsigned char> frame = [] {
        std::vector<unsigned char> f(kW * kH * 3 / 2);
        // The cast keeps the low eight bits of the shifted product: i = 1 gives 7919 >> 5 = 247,
        // and i = 2 gives 494, stored as 238.
        for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<unsigned char>((i * 7919u) >> 5);
        return f;
    }();
    return frame;
}

void BM_NV21_Ours(benchmark::State& state) {
    const std::vector<unsigned char>& frame = Frame();
    CRawImage out;
    for (auto _ : state) {
        CProcess::NV21RegionToRGB(frame.data(), kW, kH, static_cast<int64_t>(frame.size()), tagRECT{0, 0, kW, kH}, out);
        benchmark::DoNotOptimize(out.m_lpBits);
    }
}
BENCHMARK(BM_NV21_Ours)->Unit(benchmark::kMillisecond);

void BM_NV21_OpenCV(benchmark::State& state) {
    // A header over the shared frame, with no copy. cvtColor expects luminance and chroma as one
    // single-channel matrix of 1080 + 540 = 1620 rows; the const_cast only satisfies the
    // constructor, as the source is just read.
    cv::Mat yuv(kH * 3 / 2, kW, CV_8UC1, const_cast<unsigned char*>(Frame().data()));
    cv::Mat bgr;
    for (auto _ : state) {
        cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV21);
        benchmark::DoNotOptimize(bgr.data);
    }
}
BENCHMARK(BM_NV21_OpenCV)->Unit(benchmark::kMillisecond);

const std::vector<unsigned char>& FeatureImage() {
    static const std::vector<unsigned char> image = [] {
        std::vector<unsigned char> f(192 * 192);
        // At x = 10, y = 2 the value is 162 >> 3 = 20. Larger results, up to 18264, wrap at 256,
        // which puts sharp steps into the picture as well as slopes.
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) f[y * 192 + x] = static_cast<unsigned char>((x * x + 3 * y * x + y) >> 3);
        return f;
    }();
    return image;
}

void BM_Gradients_Ours(benchmark::State& state) {
    std::vector<int32_t> gx(192 * 192), gy(192 * 192);
    for (auto _ : state) {
        CFeatureExtract::ComputeGradients(FeatureImage().data(), gx.data(), gy.data());
        benchmark::DoNotOptimize(gx.data());
        benchmark::DoNotOptimize(gy.data());
    }
}
BENCHMARK(BM_Gradients_Ours)->Unit(benchmark::kMicrosecond);

void BM_Gradients_OpenCV(benchmark::State& state) {
    cv::Mat image(192, 192, CV_8UC1, const_cast<unsigned char*>(FeatureImage().data()));
    cv::Mat gx, gy;
    for (auto _ : state) {
        // OpenCV needs one pass per direction, whereas ComputeGradients fills both outputs in one
        // call, so the two passes together form the counterpart.
        cv::Scharr(image, gx, CV_32F, 1, 0);
        cv::Scharr(image, gy, CV_32F, 0, 1);
        benchmark::DoNotOptimize(gx.data);
        benchmark::DoNotOptimize(gy.data);
    }
}
BENCHMARK(BM_Gradients_OpenCV)->Unit(benchmark::kMicrosecond);

void BM_GradientFeatureWhole(benchmark::State& state) {
    static CFeatureExtract extract;
    std::vector<unsigned char*> rows;
    // A private copy supplies the writable row pointers the extractor takes. It must not be
    // resized afterwards, or the pointers in rows would dangle.
    std::vector<unsigned char> image = FeatureImage();
    for (int y = 0; y < 192; ++y) rows.push_back(&image[y * 192]);
    WM_GRAD_FEAT feat;
    for (auto _ : state) {
        extract.extract_sobel_feat(rows.data(), 192, 192, feat);
        benchmark::DoNotOptimize(feat.wFeat);
    }
}
BENCHMARK(BM_GradientFeatureWhole)->Unit(benchmark::kMicrosecond);

CRawImage CardImage() {
    CRawImage image;
    // Exactly twice the 896 x 569 target in each direction, so the resize halves the picture.
    image.Init(1792, 1138, 24, 300);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nLineBytes; ++x) image.m_lpRows[y][x] = static_cast<unsigned char>((x * 13 + y * 7) >> 2);
    return image;
}

void BM_Resize_Ours(benchmark::State& state) {
    const CRawImage source = CardImage();
    for (auto _ : state) {
        // ResizeImage replaces the picture it is given, so each pass needs a fresh copy. That copy
        // is timed, and the OpenCV side clones its input to carry the same cost.
        CRawImage image(source);
        CSIDCopy_Distinguish::ResizeImage(image, 896, 569);
        benchmark::DoNotOptimize(image.m_lpBits);
    }
}
BENCHMARK(BM_Resize_Ours)->Unit(benchmark::kMillisecond);

void BM_Resize_OpenCV(benchmark::State& state) {
    const CRawImage source = CardImage();
    cv::Mat in(source.m_nHeight, source.m_nWidth, CV_8UC3, source.m_lpBits, static_cast<size_t>(source.m_nLineBytes));
    cv::Mat out;
    for (auto _ : state) {
        cv::Mat copy = in.clone();
        cv::resize(copy, out, cv::Size(896, 569), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_Resize_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("NV21 and gradients: target 1.5; resize reported only", 16);
        const auto& t = r.Times();
        const auto whole = t.find("BM_GradientFeatureWhole");
        const auto scharr = t.find("BM_Gradients_OpenCV");
        // A benchmark filter can leave either entry out, in which case no line is printed. Both
        // are registered in microseconds, so the quotient has no unit.
        if (whole != t.end() && scharr != t.end() && scharr->second > 0)
            std::printf("  %-16s %6.2f  (whole feature, binning included, / Scharr x and y)\n", "GradientWhole",
                        whole->second / scharr->second);
    });
}
