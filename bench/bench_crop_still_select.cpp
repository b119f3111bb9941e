// Side-line selection of the still-image crop object per call, single-
// threaded: on the detector's lines of painted 1600 x 1200 stills and on
// 10 + 10, 30 + 30 and 50 + 50 lines in six bands a fifth of the image
// apart (nearly every pair qualifies: the first selector's worst case),
// with the heap's peak above its level before the call. The selection has
// no OpenCV counterpart. Pre-scaling a 4,000 x 3,000 colour photo is
// compared with cv::cvtColor plus cv::resize(INTER_LINEAR) at the same
// factor.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>
#include <stdlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "lines/card/PXLineDetector.h"
#include "support/MeasuresDraw.h"

// ---- Heap in use and its peak (this program only) ----

namespace {
size_t g_inUse = 0, g_peak = 0;
}  // namespace

// Out of line, so that the compiler does not pair the malloc and free
// inside them with the callers' new and delete.
__attribute__((noinline)) void* operator new(size_t size) {
    void* p = malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_inUse += malloc_usable_size(p);
    if (g_inUse > g_peak) g_peak = g_inUse;
    return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (!p) return;
    g_inUse -= malloc_usable_size(p);
    free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

struct Lines {
    tagRECT box{};
    std::vector<tagRECT> texts;
    std::vector<LIINE_INFO> V, H;
};

LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    return l;
}

const Lines& StillLines() {
    static Lines lines;
    if (lines.V.empty()) {
        pxtest::CardQuadScene s;
        s.width = 1600, s.height = 1200;
        const double x[4] = {330, 1270, 360, 1240}, y[4] = {260, 290, 880, 850};
        for (int i = 0; i < 4; ++i) s.x[i] = x[i], s.y[i] = y[i];
        s.rows = pxtest::StandardBlobRows();
        CRawImage image;
        std::vector<pxtest::PaintedBlob> blobs;
        pxtest::DrawCardQuadScene(image, s, &blobs);
        lines.box = tagRECT{1600, 1200, 0, 0};
        for (const pxtest::PaintedBlob& b : blobs) {
            lines.texts.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
            lines.box.left = std::min(lines.box.left, b.left);
            lines.box.top = std::min(lines.box.top, b.top);
            lines.box.right = std::max(lines.box.right, b.right);
            lines.box.bottom = std::max(lines.box.bottom, b.bottom);
        }
        CPXLineDetector detector;
        detector.pxlsdFrameLineForCG(image.m_lpRows, 1600, 1200, 1.0, lines.H, lines.V);
        CCloudGeneral::ResetLinePoint(lines.V, lines.H);
    }
    return lines;
}

// n lines per list in six bands a fifth of the image apart, each long
// enough to close every candidate; text in the middle.
Lines BandLines(int n) {
    Lines lines;
    for (int i = 0; i < n; ++i) {
        const int band = i % 6, k = i / 6;
        const int x = 20 + band * 312 + k, y = 20 + band * 232 + k;
        lines.V.push_back(Line(x, 10, x + 2, 1190));
        lines.H.push_back(Line(10, y, 1590, y + 2));
    }
    lines.box = tagRECT{700, 500, 900, 700};
    for (int i = 0; i < 10; ++i) lines.texts.push_back(tagRECT{700 + 20 * i, 590, 710 + 20 * i, 610});
    return lines;
}

CCloudGeneral Crop() {
    CCloudGeneral cg;
    cg.m_nWorkWidth = 1600, cg.m_nWorkHeight = 1200;
    cg.m_nDstWidth = 856, cg.m_nDstHeight = 540;
    cg.GetCGRatio();
    cg.m_imgSrc.Init(1600, 1200, 8, 300);
    return cg;
}

void Select(benchmark::State& state, const Lines& lines) {
    CCloudGeneral cg = Crop();
    size_t peak = 0;
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<LIINE_INFO> V = lines.V, H = lines.H;
        std::vector<FOUR_POINTS> out;
        const size_t base = g_inUse;
        g_peak = g_inUse;
        state.ResumeTiming();
        result = cg.SelectLineProcess(lines.box, lines.texts, V, H, out);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        peak = std::max(peak, g_peak - base);
        state.ResumeTiming();
    }
    state.counters["peak_kB"] = static_cast<double>(peak) / 1024.0;
    state.counters["result"] = result;
    state.counters["lines"] = static_cast<double>(lines.V.size() + lines.H.size());
}

void BM_SelectStill(benchmark::State& state) { Select(state, StillLines()); }

void BM_SelectBands(benchmark::State& state) {
    const Lines lines = BandLines(static_cast<int>(state.range(0)));
    Select(state, lines);
}

const CRawImage& Photo() {
    static CRawImage photo;
    if (photo.IsEmpty()) {
        pxtest::CardQuadScene s;
        s.width = 4000, s.height = 3000;
        const double x[4] = {800, 3200, 850, 3150}, y[4] = {700, 720, 2300, 2280};
        for (int i = 0; i < 4; ++i) s.x[i] = x[i], s.y[i] = y[i];
        s.rows = pxtest::StandardBlobRows();
        s.colour = true;
        s.blur = 0;
        pxtest::DrawCardQuadScene(photo, s);
    }
    return photo;
}

void BM_PreProcess_Ours(benchmark::State& state) {
    const CRawImage& photo = Photo();
    for (auto _ : state) {
        CCloudGeneral cg;
        cg.m_imgWork = photo;
        bool resized = false;
        float scale = 0;
        cg.PreProcess(resized, scale);
        benchmark::DoNotOptimize(cg.m_imgWork.m_lpBits);
    }
}

void BM_PreProcess_OpenCV(benchmark::State& state) {
    const CRawImage& photo = Photo();
    cv::Mat m(photo.m_nHeight, photo.m_nWidth, CV_8UC3);
    for (int y = 0; y < photo.m_nHeight; ++y) std::memcpy(m.ptr(y), photo.m_lpRows[y], static_cast<size_t>(photo.m_nWidth) * 3);
    const float scale = CCloudGeneral::PreScaleFor(static_cast<int64_t>(photo.m_nWidth) * photo.m_nHeight);
    for (auto _ : state) {
        cv::Mat src = m.clone(), gray, out;
        cv::cvtColor(src, gray, cv::COLOR_BGR2GRAY);
        cv::resize(gray, out, cv::Size(), scale, scale, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}

}  // namespace

BENCHMARK(BM_SelectStill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectBands)->Arg(10)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreProcess_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreProcess_OpenCV)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: PreProcess <= 1.5", 12);
    });
}
