// The scanner card border on a 1920 x 1440 scan drawn in code (one bright
// 1,200 x 760 card at 1 degree on a dark ground), single-threaded: the
// integral image of the gray page against OpenCV's (32-bit sums), and the
// whole detection with the shares of the tilt pre-check, the line
// detection and the border selection. Target: the pair at most 1.5x.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropLines.h"
#include "support/MeasuresDraw.h"

namespace {

// The card sits at the centre of the page and every value is a constant, so each run draws from
// the same description. At 1 degree the long edge of 1,200 pixels drifts by about 21 pixels from
// end to end, so the border is not a plain row or column of the image.
pxtest::CardScene Scene() {
    pxtest::CardScene s;
    s.width = 1920;
    s.height = 1440;
    s.cx = 960;
    s.cy = 720;
    s.cardWidth = 1200;
    s.cardHeight = 760;
    s.angle = 1.0;
    s.ground = 35;
    s.card = 225;
    s.texture = 8;
    s.blur = 1.0;
    s.seed = 11;
    return s;
}

// Draws the page on the first call and hands out the same image afterwards; HasPixels is the guard
// that keeps the drawing to one time. The reference is const, so a caller that needs an image it
// may change takes its own copy.
const CRawImage& Page() {
    static CRawImage page;
    if (!page.HasPixels()) pxtest::DrawCardScene(page, Scene());
    return page;
}

// The table has one 32-bit cell per pixel, without the extra zero row and column that cv::integral
// adds. The largest possible sum is 1,920 x 1,440 x 255 = 705,024,000, which fits in 32 bits,
// signed or unsigned.
void BM_Integral_Ours(benchmark::State& state) {
    const CRawImage& page = Page();
    std::vector<unsigned int> sums(static_cast<size_t>(page.m_nWidth) * page.m_nHeight);
    std::vector<unsigned int*> rows(page.m_nHeight);
    // Row pointers into one block: row y starts y x 1,920 cells in, so row 2 starts at cell 3,840.
    // The vector must not be resized after this, or the pointers would dangle.
    for (int y = 0; y < page.m_nHeight; ++y) rows[y] = sums.data() + static_cast<size_t>(y) * page.m_nWidth;
    CAutoCrop crop;
    for (auto _ : state) {
        crop.ProdGetIntegralImage(page, rows.data());
        // Handing over the pointer and then clobbering memory makes the compiler treat the table
        // as read, so the writes can't be dropped.
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    }
}

void BM_Integral_OpenCV(benchmark::State& state) {
    const CRawImage& page = Page();
    cv::Mat src(page.m_nHeight, page.m_nWidth, CV_8UC1);
    // Copied row by row through the row pointers, so the two images may differ in row padding.
    // This happens before the loop and is not timed.
    for (int y = 0; y < page.m_nHeight; ++y) std::copy(page.m_lpRows[y], page.m_lpRows[y] + page.m_nWidth, src.ptr(y));
    cv::Mat sums;
    for (auto _ : state) {
        cv::integral(src, sums, CV_32S);
        benchmark::DoNotOptimize(sums.data);
        benchmark::ClobberMemory();
    }
}

// Runs one detection on a fresh CAutoCrop, so no member state passes from one call to the next.
// The eight corner values and both flags are discarded; only the return code reaches the caller.
int Detect(CRawImage& page) {
    CAutoCrop crop;
    crop.SetProdCardType(0, 0, 0);
    bool quad = false, typed = false;
    int v[8];
    return crop.ProdDetectCardBorder(page, quad, typed, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], false, 1.0f,
                                     false);
}

void BM_ProdDetectCardBorder(benchmark::State& state) {
    // Detect takes a reference it may write through, and the shared page is const, hence this one
    // copy outside the timing. All iterations then run on the same copy.
    CRawImage page(Page());
    int result = 0;
    for (auto _ : state) {
        result = Detect(page);
        benchmark::DoNotOptimize(result);
    }
    // Reports the code of the last detection beside the time, so a change in outcome shows up
    // together with a change in speed.
    state.counters["result"] = result;
}

BENCHMARK(BM_Integral_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Integral_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProdDetectCardBorder)->Unit(benchmark::kMillisecond);

// A double count keeps the fraction: 1,500 microseconds give 1.5, where an integer millisecond
// count would give 1.
double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Medians over several runs of the whole detection and of its stages run
// alone on the same working images.
void PrintShares() {
    CRawImage page(Page());
    // An odd number of runs gives the median a true middle element, index 4 of 9.
    const int runs = 9;
    std::vector<double> whole, tilt, lines, select;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        Detect(page);
        auto t1 = std::chrono::steady_clock::now();
        whole.push_back(Ms(t0, t1));

        // The stages run on a second object that is set up by hand. Making its three working
        // images stays outside the stage clocks, so that cost ends up in the rest line of the
        // printout.
        CAutoCrop crop;
        crop.SetProdCardType(0, 0, 0);
        crop.m_nProdPageWidth = page.m_nWidth;
        CRawImage scaled, gray, binary;
        crop.ProdGet3Image(page, scaled, gray, binary, false, 1.0f);
        t0 = std::chrono::steady_clock::now();
        crop.ProdCheckTilt(binary);
        t1 = std::chrono::steady_clock::now();
        tilt.push_back(Ms(t0, t1));

        std::vector<LIINE_INFO> hor, ver;
        // The size comes from the gray working image, not from the page, and is set before the
        // border selection runs on this object.
        crop.m_nImgWidth = gray.m_nWidth;
        crop.m_nImgHeight = gray.m_nHeight;
        t0 = std::chrono::steady_clock::now();
        // Fills hor and ver, which the border selection below takes as input, so these two stages
        // can't change places.
        pxautocrop::FrameLines(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, 0.5, hor, ver);
        t1 = std::chrono::steady_clock::now();
        lines.push_back(Ms(t0, t1));

        tagRECT rect{};
        t0 = std::chrono::steady_clock::now();
        crop.ProdGetDstRect(gray, binary, hor, ver, rect);
        t1 = std::chrono::steady_clock::now();
        select.push_back(Ms(t0, t1));
    }
    // Takes its vector by value, so sorting leaves the caller's list in run order. It needs at
    // least one element.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double w = median(whole), t = median(tilt), l = median(lines), s = median(select);
    std::printf("\nProdDetectCardBorder, 1920 x 1440: %.1f ms\n", w);
    std::printf("  tilt pre-check              %6.1f ms  %4.0f %%\n", t, 100.0 * t / w);
    std::printf("  line detection (zoom 0.5)   %6.1f ms  %4.0f %%\n", l, 100.0 * l / w);
    std::printf("  border selection            %6.1f ms  %4.0f %%\n", s, 100.0 * s / w);
    // The rest is found by subtraction: with 20 ms whole and stages of 2, 9 and 4 ms it is 5 ms,
    // or 25 %. The medians may come from different runs, so noise can move this figure, even below
    // zero.
    std::printf("  rest (working images, direction judge)  %6.1f ms  %4.0f %%\n", w - t - l - s,
                100.0 * (w - t - l - s) / w);
}

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("integral image, 32-bit sums", 10);
        // Times its stages with its own clock and takes nothing from the reporter.
        PrintShares();
    });
}
