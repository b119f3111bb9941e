// The scan auto-crop entry on a 4000 x 3000 ID-card scan (kind 0, worked at
// 0.3 scale), single-threaded, painted in code: the whole entry against a
// budget of 200 ms, with the shares of its stages (page copy from the row
// table, pre-scale, auto-crop).
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/ScanPage.h"
#include "crop/IP.h"
#include "image/geometry/ImageScale.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Two cards side by side on a 1920 x 1440 page, enlarged to 4000 x 3000.
const CRawImage& Scan() {
    static CRawImage page;
    if (!page.HasPixels()) {
        autocroptest::ScanPageLayout layout;
        layout.height = 1440;
        layout.cards[0].cy = layout.cards[1].cy = 720;
        CRawImage small;
        autocroptest::DrawScanPage(layout, small);
        CImageScale::ImageScale(&small, &page, 4000.0 / 1920, 3000.0 / 1440, true);
    }
    return page;
}

void BM_AutoCropImageScan(benchmark::State& state) {
    CRawImage page(Scan());
    std::vector<unsigned char*> rows(page.m_lpRows, page.m_lpRows + page.m_nHeight);
    const int w = page.m_nWidth, h = page.m_nHeight;
    double copy = 0, scale = 0, crop = 0;
    int count = 0;
    for (auto _ : state) {
        bool horizontal = false;
        benchmark::DoNotOptimize(IPAutoCropImage(rows.data(), w, h, 8, 0, count, horizontal));
        // The stages again, timed one by one.
        state.PauseTiming();
        const Clock::time_point t0 = Clock::now();
        CRawImage built;
        built.Init(w, h, 8, 300);
        for (int y = 0; y < h; ++y) std::memcpy(built.m_lpRows[y], rows[y], static_cast<size_t>(w));
        const Clock::time_point t1 = Clock::now();
        CRawImage scaled;
        CImageScale::ImageScale(&built, &scaled, 0.3f, 0.3f, true);
        const Clock::time_point t2 = Clock::now();
        CAutoCrop finder;
        finder.AutoCrop(scaled, 0);
        const Clock::time_point t3 = Clock::now();
        copy += Seconds(t0, t1), scale += Seconds(t1, t2), crop += Seconds(t2, t3);
        state.ResumeTiming();
    }
    const double all = copy + scale + crop;
    state.counters["cards"] = count;
    state.counters["share_copy"] = copy / all;
    state.counters["share_prescale"] = scale / all;
    state.counters["share_autocrop"] = crop / all;
}

}  // namespace

BENCHMARK(BM_AutoCropImageScan)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        const auto it = r.Times().find("BM_AutoCropImageScan");
        if (it != r.Times().end())
            std::printf("\nIPAutoCropImage kind 0, 4000 x 3000: median %.1f ms (budget 200 ms)\n", it->second);
    });
}
