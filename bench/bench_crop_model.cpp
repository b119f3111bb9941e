// Model and locator crops of a 1920 x 1080 picture with the scripted
// doubles (their file reads are timed apart), the invoice finder on a
// painted 2480 x 1748 invoice, and two steps against OpenCV on the same
// pixels: the second-card strip measure and the crop warp.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "cardfind/IPImageTool.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "crop/invoice/CloudVAT.h"
#include "image/core/RawImage.h"

namespace {

const std::string& KernelDir() {
    static const std::string dir = [] {
        const std::string d = "/tmp/px_bench_model_" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0755);
        mkdir((d + "DLKernel").c_str(), 0755);
        mkdir((d + "ObjectDetect").c_str(), 0755);
        FILE* f = fopen((d + "DLKernel/vordeep_corners.txt").c_str(), "wb");
        if (f) fputs("ep 1.2 * 0 -1 16 16 112 16 112 112 16 112\n", f), fclose(f);
        f = fopen((d + "ObjectDetect/vorlocate_double.txt").c_str(), "wb");
        if (f) fputs("locate 5 * 0 0 0 960 0 960 1080 0 1080\nlocate 28 * 0 20 20 900 20 900 1000 20 1000\n", f), fclose(f);
        return d;
    }();
    return dir;
}

// Clears the doubles' logs, which count calls and would grow.
void ClearLogs() {
    std::remove((KernelDir() + "DLKernel/vordeep_corners_log.txt").c_str());
    std::remove((KernelDir() + "ObjectDetect/vorlocate_log.txt").c_str());
}

const CRawImage& Picture() {
    static const CRawImage image = [] {
        CRawImage p;
        p.Init(1920, 1080, 24, 300);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                for (int c = 0; c < 3; ++c)
                    p.m_lpRows[y][3 * x + c] = static_cast<unsigned char>((x * (c + 3) + y * 7 + ((x * y) >> 6)) & 0xFF);
        return p;
    }();
    return image;
}

void BM_EightCornerCrop(benchmark::State& state) {
    CRawImage image = Picture();
    std::wstring dir(KernelDir().begin(), KernelDir().end());
    std::vector<CRawImage> crops;
    IPSetPixClear(-1);
    for (auto _ : state) {
        state.PauseTiming();
        ClearLogs();
        CImageProcess::m_nBeforeDLFalseNum = 5;
        state.ResumeTiming();
        benchmark::DoNotOptimize(IPPTFindEightCornersDL(&dir[0], crops, &image, 0, 856, 540, 1, 2, 0, nullptr));
    }
}

void BM_LocatorCropTwoCards(benchmark::State& state) {
    CRawImage image = Picture();
    std::wstring dir(KernelDir().begin(), KernelDir().end());
    std::vector<CRawImage> crops;
    for (auto _ : state) {
        state.PauseTiming();
        ClearLogs();
        state.ResumeTiming();
        benchmark::DoNotOptimize(IPPTFindFourCornersObjDet(&dir[0], crops, &image, 5, 856, 540));
    }
}

// The doubles alone (script read and log write): subtract from the above.
void BM_DoubleCallsOnly(benchmark::State& state) {
    void* deep = dlopen("libvordeep.so", RTLD_NOW);
    void* locate = dlopen("libvorlocate.so", RTLD_NOW);
    typedef int (*Init)(int, int, const char*);
    typedef int (*Recog)(int, int, unsigned char*, int, int, int, int*);
    typedef int (*Load)(const char*, int);
    typedef int (*Locate)(unsigned char*, int, int, int, int, int, int*);
    if (!deep || !locate) {
        state.SkipWithError("doubles not found");
        return;
    }
    const std::string model = KernelDir() + "DLKernel/";
    reinterpret_cast<Init>(dlsym(deep, "deep_init_ep"))(1, 2, model.c_str());
    reinterpret_cast<Load>(dlsym(locate, "LoadTemplate"))((KernelDir() + "ObjectDetect/model").c_str(), 5);
    Recog recog = reinterpret_cast<Recog>(dlsym(deep, "deep_recognize_ep"));
    Locate loc = reinterpret_cast<Locate>(dlsym(locate, "LocateObject"));
    CRawImage image = Picture();
    int out[18];
    for (auto _ : state) {
        state.PauseTiming();
        ClearLogs();
        state.ResumeTiming();
        recog(1, 2, image.m_lpBits, 1920, 1080, image.m_nLineBytes, out);
        loc(image.m_lpBits, 1920, 1080, 24, image.m_nLineBytes, 5, out);
        loc(image.m_lpBits, 960, 1080, 24, image.m_nLineBytes, 28, out);
    }
    dlclose(deep);
    dlclose(locate);
}

const CRawImage& GrayPicture() {
    static const CRawImage gray = [] {
        CRawImage color = Picture(), g;
        color.TrueColorToGray(&g, -1);
        return g;
    }();
    return gray;
}

// The strip right of a card on the left half.
const tagRECT kStrip{960, 0, 1920, 1080};

void BM_StripMeasure_Ours(benchmark::State& state) {
    const CRawImage& gray = GrayPicture();
    CIPImageTool tool;
    for (auto _ : state) {
        float mean = 0, deviation = 0;
        tool.HistogramAnalysis(gray.m_lpRows, kStrip.left, kStrip.top, kStrip.right - kStrip.left,
                               kStrip.bottom - kStrip.top, &mean, &deviation);
        benchmark::DoNotOptimize(deviation);
    }
}

void BM_StripMeasure_OpenCV(benchmark::State& state) {
    const CRawImage& gray = GrayPicture();
    const cv::Mat m(gray.m_nHeight, gray.m_nWidth, CV_8UC1, gray.m_lpBits, static_cast<size_t>(gray.m_nLineBytes));
    const cv::Mat strip = m(cv::Rect(kStrip.left, kStrip.top, kStrip.right - kStrip.left, kStrip.bottom - kStrip.top));
    for (auto _ : state) {
        cv::Scalar mean, dev;
        cv::meanStdDev(strip, mean, dev);
        benchmark::DoNotOptimize(dev[0]);
    }
}

void BM_GrayCopyForStrip(benchmark::State& state) {
    CRawImage color = Picture();
    for (auto _ : state) {
        CRawImage copy = color, g;
        copy.TrueColorToGray(&g, -1);
        benchmark::DoNotOptimize(g.m_lpBits);
    }
}

const int kCard[8] = {200, 150, 1700, 180, 230, 980, 1690, 950};  // LT, RT, LB, RB

void BM_CropWarp_Ours(benchmark::State& state) {
    CRawImage image = Picture();
    for (auto _ : state) {
        CRawImage crop;
        image.PerspectiveTransform(&crop, kCard[0], kCard[1], kCard[2], kCard[3], kCard[4], kCard[5], kCard[6],
                                   kCard[7], 856, 540);
        benchmark::DoNotOptimize(crop.m_lpBits);
    }
}

void BM_CropWarp_OpenCV(benchmark::State& state) {
    const CRawImage& image = Picture();
    const cv::Mat m(image.m_nHeight, image.m_nWidth, CV_8UC3, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
    const cv::Point2f src[4] = {{float(kCard[0]), float(kCard[1])}, {float(kCard[2]), float(kCard[3])},
                                {float(kCard[4]), float(kCard[5])}, {float(kCard[6]), float(kCard[7])}};
    const cv::Point2f dst[4] = {{0, 0}, {855, 0}, {0, 539}, {855, 539}};
    const cv::Mat M = cv::getPerspectiveTransform(src, dst);
    for (auto _ : state) {
        cv::Mat out;
        cv::warpPerspective(m, out, M, cv::Size(856, 540), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(out.data);
    }
}

// A kind-1 invoice: table frame with inner rules and rows of text blobs on
// white paper, on a darker table.
const CRawImage& Invoice() {
    static const CRawImage image = [] {
        CRawImage p;
        const int W = 2480, H = 1748;
        p.Init(W, H, 8, 300);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) p.m_lpRows[y][x] = static_cast<unsigned char>(90 + ((x * 3 + y * 5) % 11));
        const int px0 = 120, py0 = 160, px1 = 2360, py1 = 1472;  // paper
        for (int y = py0; y < py1; ++y)
            for (int x = px0; x < px1; ++x) p.m_lpRows[y][x] = 245;
        const int fx0 = 300, fy0 = 440, fx1 = 2180, fy1 = 1330;  // frame
        auto hline = [&](int y, int x0, int x1) {
            for (int t = 0; t < 3; ++t)
                for (int x = x0; x <= x1; ++x) p.m_lpRows[y + t][x] = 20;
        };
        auto vline = [&](int x, int y0, int y1) {
            for (int t = 0; t < 3; ++t)
                for (int y = y0; y <= y1; ++y) p.m_lpRows[y][x + t] = 20;
        };
        hline(fy0, fx0, fx1), hline(fy1, fx0, fx1), hline(700, fx0, fx1), hline(1000, fx0, fx1);
        vline(fx0, fy0, fy1), vline(fx1, fy0, fy1);
        for (int row = 0; row < 8; ++row)
            for (int k = 0; k < 8; ++k) {
                const int x = 400 + k * 60, y = 480 + row * 100 + (row >= 2 ? 40 : 0) + (row >= 5 ? 40 : 0);
                for (int yy = y; yy < y + 30; ++yy)
                    for (int xx = x; xx < x + 24; ++xx) p.m_lpRows[yy][xx] = 30;
            }
        return p;
    }();
    return image;
}

void BM_InvoiceCorners(benchmark::State& state) {
    CRawImage image = Invoice();
    int v[8];
    for (auto _ : state) {
        CloudVAT vat;
        benchmark::DoNotOptimize(vat.Process(image, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
    }
}

}  // namespace

BENCHMARK(BM_EightCornerCrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatorCropTwoCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleCallsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripMeasure_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripMeasure_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrayCopyForStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropWarp_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropWarp_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceCorners)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("strip measure, crop warp", 16);
    });
}
