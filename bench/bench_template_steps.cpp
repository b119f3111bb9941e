// Filter and resizing template steps on a 1280 x 960 gray image against
// their OpenCV counterparts, single-threaded: the equaliser (clip 2, 2 x 2
// regions) against CLAHE, the percent resizer at 200 % and 50 % against
// bilinear resize, the box smoothing of sigma 2 against a 13 x 13 box
// blur, histogram equalisation against equalizeHist (target 1.5 each), and
// the ID-card scaler (per-pixel floating point) against bilinear resize
// (reported).
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <memory>

#include "BenchRatio.h"
#include "markup/Markup.h"
#include "template/ProcessImage.h"
#include "template/steps/Clahe.h"
#include "template/steps/FilterSteps.h"
#include "template/steps/ResizeSteps.h"

namespace {

using namespace libPelvarodinex;

constexpr int kW = 1280, kH = 960;

// Drawn once from a fixed seed, so every step and its OpenCV counterpart work on the same pixels
// in each run.
const CRawImage& Source() {
    static CRawImage image = [] {
        CRawImage img;
        img.Init(kW, kH, 8, 300);
        uint32_t s = 12345;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A linear congruential generator that relies on unsigned wrap-around. The noise
                // is taken from bit 16 upwards, since the low bits of such a generator repeat
                // after short periods.
                s = s * 1103515245u + 12345u;
                // A document-like picture: gradient, stripes of text, noise.
                const int v = 60 + (x + y) / 20 + ((y / 24) % 3 == 0 && (x / 7) % 5 ? -40 : 50) + static_cast<int>((s >> 16) % 21);
                // With the present constants v stays between 60 - 40 = 20 and 60 + 111 + 50 + 20 =
                // 241, so the clamp acts only if the picture's formula is changed.
                img.m_lpRows[y][x] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        return img;
    }();
    return image;
}

cv::Mat SourceMat() {
    const CRawImage& img = Source();
    cv::Mat m(kH, kW, CV_8UC1);
    // Copied row by row through the row table, kW bytes each, so padding at the end of the source
    // rows does not matter.
    for (int y = 0; y < kH; ++y) std::memcpy(m.ptr(y), img.m_lpRows[y], kW);
    return m;
}

// Builds a step the way a template does: it wraps the parameter element in a small XML document,
// with type as the processType attribute, and lets CProcessImage read it.
CProcessImage Step(int type, const char* element) {
    const std::string doc = "<doc><CProcessImage processType=\"" + std::to_string(type) + "\">" + element +
                            "</CProcessImage></doc>";
    CMarkup xml;
    xml.SetDocBytes(doc.data(), doc.size());
    // The cursor has to enter doc before Read, because the CProcessImage element is a child of
    // doc.
    xml.FindElem(L"doc");
    xml.IntoElem();
    CProcessImage holder;
    holder.Read(xml);
    return holder;
}

// Times one step, which is built once before the loop. Each iteration needs a fresh copy of the
// source because ProcessImage changes the image in place: a 200 % resize would otherwise run on
// 1280, then 2560, then 5120 columns. The copy is made while the timer is paused.
void RunStep(benchmark::State& state, int type, const char* element) {
    CProcessImage holder = Step(type, element);
    for (auto _ : state) {
        state.PauseTiming();
        CRawImage image = Source();
        state.ResumeTiming();
        holder.ProcessImage(image);
        benchmark::DoNotOptimize(image.m_lpBits);
    }
}

// The element sets only the clip of 2.0; the OpenCV side gets the same clip and its 2 x 2 grid
// explicitly.
void BM_Clahe_Ours(benchmark::State& s) { RunStep(s, 20, "<COptimizeImageOnClahe fContrastType=\"2.0\"/>"); }
void BM_Clahe_OpenCV(benchmark::State& state) {
    const cv::Mat src = SourceMat();
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(2, 2));
    cv::Mat dst;
    for (auto _ : state) {
        clahe->apply(src, dst);
        benchmark::DoNotOptimize(dst.data);
    }
}
// The scales are percentages, so 1280 x 960 becomes 2560 x 1920, the size the OpenCV side asks
// for.
void BM_Resize200_Ours(benchmark::State& s) { RunStep(s, 23, "<CResizeImage nScaleX=\"200\" nScaleY=\"200\"/>"); }
void BM_Resize200_OpenCV(benchmark::State& state) {
    const cv::Mat src = SourceMat();
    cv::Mat dst;
    for (auto _ : state) {
        // The target size is given outright, so the two zero scale factors are worked out from it.
        cv::resize(src, dst, cv::Size(kW * 2, kH * 2), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
}
// Half size, 640 x 480 on both sides.
void BM_Resize50_Ours(benchmark::State& s) { RunStep(s, 23, "<CResizeImage nScaleX=\"50\" nScaleY=\"50\"/>"); }
void BM_Resize50_OpenCV(benchmark::State& state) {
    const cv::Mat src = SourceMat();
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(kW / 2, kH / 2), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
}
void BM_BoxSigma2_Ours(benchmark::State& s) { RunStep(s, 15, "<CGaussianFilter fSigma=\"2\"/>"); }
void BM_BoxSigma2_OpenCV(benchmark::State& state) {
    const cv::Mat src = SourceMat();
    cv::Mat dst;
    for (auto _ : state) {
        // A 13-pixel box reaches 6 pixels to each side of the centre, which is three times the
        // sigma of 2.
        cv::blur(src, dst, cv::Size(13, 13));
        benchmark::DoNotOptimize(dst.data);
    }
}
void BM_EqualizeHist_Ours(benchmark::State& s) { RunStep(s, 18, "<CHistogramEqualization nType=\"0\"/>"); }
void BM_EqualizeHist_OpenCV(benchmark::State& state) {
    const cv::Mat src = SourceMat();
    cv::Mat dst;
    for (auto _ : state) {
        cv::equalizeHist(src, dst);
        benchmark::DoNotOptimize(dst.data);
    }
}
// Does not go through RunStep: the scaler writes into a separate dst, so src is set up once and
// the timer needs no pause. A new dst in each iteration puts its allocation into the measured
// time.
void BM_ScaleIDCard_Ours(benchmark::State& state) {
    CImageScaleIDCard scaler;
    CRawImage src = Source();
    for (auto _ : state) {
        CRawImage dst;
        scaler.ImageScaleIDCard(src, dst, 1.6, 1.6, 1);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void BM_ScaleIDCard_OpenCV(benchmark::State& state) {
    const cv::Mat src = SourceMat();
    cv::Mat dst;
    for (auto _ : state) {
        // 1280 * 1.6 = 2048 and 960 * 1.6 = 1536, so this size must follow if the factors above or
        // the source size change.
        cv::resize(src, dst, cv::Size(2048, 1536), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
}

BENCHMARK(BM_Clahe_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clahe_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize200_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize200_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize50_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize50_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSigma2_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSigma2_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualizeHist_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualizeHist_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleIDCard_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleIDCard_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target 1.5 each; ScaleIDCard reported", 16);
    });
}
