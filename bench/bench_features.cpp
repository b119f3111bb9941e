// The NV21 glare-point scan against OpenCV's NV21 conversion plus a
// luminance threshold at 253 (target 1.5), and the ultraviolet document and
// fibre checks with their binarisation and Canny shares (reported only).
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "engine/Process.h"
#include "engine/features/FeatureImages.h"
#include "engine/features/LightSpotDetector.h"
#include "engine/features/UVFibre.h"
#include "image/filters/CannyDetector.h"

namespace {

using libPelvarodinex::CLightSpotDetector;
using libPelvarodinex::CRawImagePlus;
using libPelvarodinex::CUVFibre;
using libPelvarodinex::MainProcess;

constexpr int kFrameW = 1280, kFrameH = 720;

// A lit scene: luminance rising left to right from 60 to 250 with a
// saturated spot, chroma varying across the pairs.
const std::vector<unsigned char>& Frame() {
    static const std::vector<unsigned char> frame = [] {
        // The luminance plane takes 921,600 bytes and the chroma half of that, so the buffer holds
        // 1,382,400 bytes.
        const size_t luma = static_cast<size_t>(kFrameW) * kFrameH;
        std::vector<unsigned char> f(luma + luma / 2);
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x) {
                // Comparing squared distances avoids a root. The edge is excluded: on row 300, x =
                // 959 gives 3481 and lies inside, while x = 960 gives 3600 and does not.
                const bool spot = (x - 900) * (x - 900) + (y - 300) * (y - 300) < 60 * 60;
                // Integer division makes the ramp climb in steps, with a texture of 0 to 4 on top:
                // x = 640 gives 60 + 95 plus texture. The highest value outside the spot is 60 +
                // 189 + 4 = 253, reached only in the last six columns, so the cast does not wrap.
                f[static_cast<size_t>(y) * kFrameW + x] =
                    spot ? 255 : static_cast<unsigned char>(60 + 190 * x / kFrameW + (x * 7 + y * 3) % 5);
            }
        // Chroma stays within 96 to 159, around the neutral 128. The plane starts at a multiple of
        // 64, so its first bytes are 96, 133 and 106.
        for (size_t i = luma; i < f.size(); ++i) f[i] = static_cast<unsigned char>(96 + (i * 37 % 64));
        return f;
    }();
    return frame;
}

void BM_GlarePoints_Ours(benchmark::State& state) {
    const std::vector<unsigned char>& frame = Frame();
    CLightSpotDetector detector;
    std::vector<tagPOINT> points;
    for (auto _ : state) {
        detector.DetectLightPointNV21(frame.data(), kFrameW, kFrameH, tagRECT{0, 0, kFrameW, kFrameH}, points);
        benchmark::DoNotOptimize(points.data());
    }
    // Taken after the loop, so it reports the list as the last pass left it and adds nothing to
    // the timing.
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_GlarePoints_Ours)->Unit(benchmark::kMillisecond);

void BM_GlarePoints_OpenCV(benchmark::State& state) {
    const std::vector<unsigned char>& frame = Frame();
    // Two headers over the same bytes: yuv spans all 1080 rows for the conversion, luma only the
    // first 720, so the threshold does not touch chroma.
    cv::Mat yuv(kFrameH * 3 / 2, kFrameW, CV_8UC1, const_cast<unsigned char*>(frame.data()));
    cv::Mat luma(kFrameH, kFrameW, CV_8UC1, const_cast<unsigned char*>(frame.data()));
    cv::Mat bgr, mask;
    for (auto _ : state) {
        cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV21);
        // THRESH_BINARY keeps values strictly above its limit, so 252 selects luminance 253 and
        // up.
        cv::threshold(luma, mask, 252, 255, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(bgr.data);
        benchmark::DoNotOptimize(mask.data);
    }
}
BENCHMARK(BM_GlarePoints_OpenCV)->Unit(benchmark::kMillisecond);

constexpr int kCardW = 1600, kCardH = 1000;

// An infrared card with print blocks and an ultraviolet card, dark with
// slanted bright fibres.
void LoadPair() {
    static const std::pair<CRawImage, CRawImage> pair = [] {
        CRawImage ir, uv;
        ir.Init(kCardW, kCardH, 24, 300);
        uv.Init(kCardW, kCardH, 24, 300);
        for (int y = 0; y < kCardH; ++y)
            for (int x = 0; x < kCardW; ++x) {
                // Blocks 40 wide and 25 high, repeating every 200 pixels across and 75 down. At x
                // = 210, y = 80 the quotients are 5 and 3, both remainders are 0, and the pixel is
                // dark.
                const bool print = (x / 40) % 5 == 0 && (y / 25) % 3 == 0;
                const unsigned char v = print ? 20 : 235;
                unsigned char* p = ir.m_lpRows[y] + 3 * x;
                p[0] = p[1] = p[2] = v;
                unsigned char* q = uv.m_lpRows[y] + 3 * x;
                // Each 97 x 61 cell holds one stroke, 26 rows high and three pixels wide, that
                // moves right by one pixel every five rows: columns 30 to 32 at the top, 35 to 37
                // at the bottom.
                const int fx = x % 97, fy = y % 61;
                const bool fibre = fy < 26 && fx >= 30 + fy / 5 && fx < 33 + fy / 5;
                q[0] = fibre ? 240 : 30;
                q[1] = fibre ? 250 : 25;
                q[2] = fibre ? 250 : 40 + (x + y) % 7;
            }
        return std::make_pair(ir, uv);
    }();
    MainProcess.m_vecImages.clear();
    CRawImagePlus ir, uv;
    ir.nLightType = 2;
    ir.imgSource = pair.first;
    uv.nLightType = 4;
    uv.imgSource = pair.second;
    // The order matters: the benchmarks below take index 0 as the infrared picture and index 1 as
    // the ultraviolet one. The list belongs to the global MainProcess, so each call replaces what
    // an earlier benchmark left there.
    MainProcess.m_vecImages = {ir, uv};
}

void BM_UVDocument(benchmark::State& state) {
    LoadPair();
    int answer = 0;
    for (auto _ : state) benchmark::DoNotOptimize(answer = MainProcess.CheckUVDocEx(50));
    state.counters["answer"] = answer;
}
BENCHMARK(BM_UVDocument)->Unit(benchmark::kMillisecond);

// The infrared mask's grey and binarisation steps alone.
void BM_UVDocumentBinarise(benchmark::State& state) {
    LoadPair();
    const CRawImage& ir = MainProcess.m_vecImages[0].imgSource;
    for (auto _ : state) {
        // MakeGray converts in place, so every pass starts from a new copy of the colour picture.
        // The copy is part of the measured time, and therefore of the share printed at the end.
        CRawImage gray(ir), binary;
        libPelvarodinex::features::MakeGray(gray);
        gray.GrayToBinary(&binary, 6);
        binary.BinToGray(&gray);
        benchmark::DoNotOptimize(gray.m_lpBits);
    }
}
BENCHMARK(BM_UVDocumentBinarise)->Unit(benchmark::kMillisecond);

void BM_Fibre(benchmark::State& state) {
    LoadPair();
    int found = 0;
    for (auto _ : state) {
        CUVFibre fibre;
        // The ultraviolet picture goes first and the infrared one second, the reverse of their
        // order in the list.
        benchmark::DoNotOptimize(found = fibre.IsExistFibre(MainProcess.m_vecImages[1].imgSource,
                                                            MainProcess.m_vecImages[0].imgSource, 1));
    }
    state.counters["fibres"] = found;
}
BENCHMARK(BM_Fibre)->Unit(benchmark::kMillisecond);

CRawImage FibreGrayCrop() {
    LoadPair();
    CRawImage crop;
    // Leaves out 20 pixels at the left, right and bottom and 100 at the top. The crop is a
    // separate image, so turning it grey leaves the loaded pair in colour.
    MainProcess.m_vecImages[1].imgSource.Crop(&crop, tagRECT{20, 100, kCardW - 20, kCardH - 20});
    libPelvarodinex::features::MakeGray(crop);
    return crop;
}

// The two binarisations of the fibre check: the bright map and the edge map.
void BM_FibreBinarise(benchmark::State& state) {
    const CRawImage gray = FibreGrayCrop();
    for (auto _ : state) {
        CRawImage binary;
        // Both runs use the same grey crop and threshold method, so one pass costs two
        // binarisations and the printed share needs no doubling.
        const_cast<CRawImage&>(gray).GrayToBinary(&binary, 6);
        const_cast<CRawImage&>(gray).GrayToBinary(&binary, 6);
        benchmark::DoNotOptimize(binary.m_lpBits);
    }
}
BENCHMARK(BM_FibreBinarise)->Unit(benchmark::kMillisecond);

void BM_FibreCanny(benchmark::State& state) {
    CRawImage gray = FibreGrayCrop();
    for (auto _ : state) {
        CRawImage edges;
        CannyDetector canny(62, 78, 3, false);
        canny.Process(&gray, edges);
        benchmark::DoNotOptimize(edges.m_lpBits);
    }
}
BENCHMARK(BM_FibreCanny)->Unit(benchmark::kMillisecond);

void BM_FibreCannyOpenCV(benchmark::State& state) {
    CRawImage gray = FibreGrayCrop();
    cv::Mat in(gray.m_nHeight, gray.m_nWidth, CV_8UC1, gray.m_lpBits, static_cast<size_t>(gray.m_nLineBytes));
    cv::Mat edges;
    for (auto _ : state) {
        // Limits 62 and 78, a 3 x 3 Sobel aperture and the sum of absolute gradients as magnitude.
        // They repeat the arguments given to CannyDetector above and have to change together with
        // them.
        cv::Canny(in, edges, 62, 78, 3, false);
        benchmark::DoNotOptimize(edges.data);
    }
}
BENCHMARK(BM_FibreCannyOpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("glare points of a 1280 x 720 NV21 frame: target 1.5", 16);
        const auto& t = r.Times();
        // A benchmark that did not run counts as 0. The checks on uv and fibre below then skip the
        // line instead of dividing by zero, while a missing part only shows a share of 0.0 %.
        auto time = [&](const char* name) {
            const auto it = t.find(name);
            return it == t.end() ? 0.0 : it->second;
        };
        // Each share is the part's median over the whole check's: 5 ms out of 20 ms prints 25.0 %.
        // The parts are timed in benchmarks of their own, not inside the check.
        const double uv = time("BM_UVDocument"), fibre = time("BM_Fibre");
        std::printf("\nreported only, medians in ms (1600 x 1000 pair)\n");
        if (uv > 0)
            std::printf("  CheckUVDocEx %8.2f  binarisation share %5.1f %%\n", uv, 100 * time("BM_UVDocumentBinarise") / uv);
        if (fibre > 0)
            std::printf("  FibreDetect  %8.2f  binarisation share %5.1f %%  Canny share %5.1f %% (cv::Canny %.2f ms)\n",
                        fibre, 100 * time("BM_FibreBinarise") / fibre, 100 * time("BM_FibreCanny") / fibre,
                        time("BM_FibreCannyOpenCV"));
    });
}
