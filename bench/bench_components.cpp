// Connected components, the median and run dilation against OpenCV on the
// same pixels, single-threaded, on a 2480 x 3508 page of text (300 dpi A4)
// drawn in code. Prints the time ratio of each pair (ours / OpenCV); targets:
// components at most 2, the others at most 3.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/components/ConnectAnalyzer.h"
#include "image/filters/MorphoProcessor.h"
#include "image/core/RawImage.h"

namespace {

// At one bit per pixel a row of 2,480 pixels fills exactly 310 bytes, before any row padding.
const int kWidth = 2480;
const int kHeight = 3508;

// Lines of text in two sizes with a heading, as on a typed letter.
cv::Mat DrawPage() {
    cv::Mat page(kHeight, kWidth, CV_8UC1, cv::Scalar(255));
    cv::putText(page, "Pelvarodinex Document Services", cv::Point(220, 300), cv::FONT_HERSHEY_DUPLEX, 3.0,
                cv::Scalar(0), 5, cv::LINE_AA);
    // Small letters, capitals, digits and punctuation, so the components vary in size and some
    // letters consist of two parts.
    const char* words[] = {"the quick brown fox jumps over the lazy dog", "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS",
                           "0123456789 (invoice) no. 42/7-19, total: 1,234.56",
                           "sphinx of black quartz, judge my vow; how vexingly quick daft zebras jump"};
    int line = 0;
    // Baselines start at 480 and advance by 62 while they stay below 3,308, which gives 46 lines,
    // the last at 3,270.
    for (int y = 480; y < kHeight - 200; y += 62, ++line) {
        const double scale = (line % 9 == 0) ? 1.6 : 1.15;
        cv::putText(page, words[line % 4], cv::Point(220 + (line % 3) * 14, y), cv::FONT_HERSHEY_SIMPLEX, scale,
                    cv::Scalar(0), 2, cv::LINE_AA);
    }
    return page;
}

// Holds one page in the forms the two sides need: gray and mask as cv::Mat, packed bits and gray
// as CRawImage. All four come from a single drawing, so a pair of benchmarks sees the same ink.
struct Fixture {
    cv::Mat gray;        // 0 ink on 255 paper
    cv::Mat foreground;  // 255 where ink
    CRawImage binary;
    CRawImage grayImage;
    Fixture() {
        gray = DrawPage();
        // The inverted threshold turns values above 128 into 0 and the others into 255. A smoothed
        // edge pixel of 128 therefore counts as ink and one of 129 as paper.
        cv::threshold(gray, foreground, 128, 255, cv::THRESH_BINARY_INV);
        // The packing loop only sets bits and never clears one, so it depends on the rows being
        // zero after Init.
        binary.Init(kWidth, kHeight, 1, 300);
        grayImage.Init(kWidth, kHeight, 8, 300);
        for (int y = 0; y < kHeight; ++y) {
            const unsigned char* f = foreground.ptr<unsigned char>(y);
            unsigned char* row = binary.m_lpRows[y];
            // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1 with mask
            // 0x80 >> 2 = 0x20.
            for (int x = 0; x < kWidth; ++x)
                if (f[x]) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
            // One byte per pixel, so kWidth bytes are a full row; copying by row allows for
            // different padding.
            std::memcpy(grayImage.m_lpRows[y], gray.ptr(y), kWidth);
        }
    }
};

// Built on the first call, which each benchmark makes before its loop, so the drawing is not
// timed. The object is never deleted and stays valid until the process ends.
Fixture& Page() {
    static Fixture* f = new Fixture;
    return *f;
}

const int64_t kPixels = static_cast<int64_t>(kWidth) * kHeight;

void BM_Components_Ours(benchmark::State& state) {
    Fixture& f = Page();
    int found = 0;
    for (auto _ : state) {
        // A new analyzer for each iteration, so the time includes building and destroying it along
        // with its block list.
        CConnectAnalyzer analyzer(&f.binary);
        analyzer.Analyse(nullptr);
        found = analyzer.m_BlockList.m_nCount;
        benchmark::DoNotOptimize(found);
    }
    // Both component benchmarks publish their count, so a difference in what is found can be seen
    // beside the times.
    state.counters["components"] = found;
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Components_Ours)->Unit(benchmark::kMillisecond);

void BM_Components_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    // Declared outside the loop, so OpenCV allocates these on the first pass and reuses them while
    // size and type stay the same.
    cv::Mat labels, stats, centroids;
    int found = 0;
    for (auto _ : state) {
        // OpenCV counts the background as label 0, hence the minus 1. The 8 joins pixels that
        // touch only at a corner.
        found = cv::connectedComponentsWithStats(f.foreground, labels, stats, centroids, 8, CV_32S) - 1;
        benchmark::DoNotOptimize(found);
    }
    state.counters["components"] = found;
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Components_OpenCV)->Unit(benchmark::kMillisecond);

void BM_Median3_Ours(benchmark::State& state) {
    Fixture& f = Page();
    // The output image outlives the iterations; it is not constructed anew for each pass.
    CRawImage out;
    for (auto _ : state) {
        f.grayImage.MedianFilter(&out);
        benchmark::DoNotOptimize(out.m_lpBits);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Median3_Ours)->Unit(benchmark::kMillisecond);

void BM_Median3_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    cv::Mat out;
    for (auto _ : state) {
        // The 3 is the side of the window, so each output pixel is the median of nine.
        cv::medianBlur(f.gray, out, 3);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Median3_OpenCV)->Unit(benchmark::kMillisecond);

// Both sides include restoring the input, so each run dilates the page.
void BM_DilateHorz5_Ours(benchmark::State& state) {
    Fixture& f = Page();
    CRawImage work(f.binary);
    // Covers the whole bit buffer with its row padding. This is valid because work is a copy of
    // binary and has the same row size.
    const size_t bytes = static_cast<size_t>(work.m_nLineBytes) * kHeight;
    for (auto _ : state) {
        std::memcpy(work.m_lpBits, f.binary.m_lpBits, bytes);
        // The processor gets a pointer to work and changes that image in place, so without the
        // copy above the ink would widen with each pass.
        CMorphoProcessor morpho(&work);
        morpho.binDilateHorz(5);
        benchmark::DoNotOptimize(work.m_lpBits);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_DilateHorz5_Ours)->Unit(benchmark::kMillisecond);

void BM_DilateHorz5_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    // Five wide and one high with the anchor in the middle: a single ink pixel at x becomes a run
    // from x - 2 to x + 2.
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 1));
    cv::Mat work = f.foreground.clone();
    cv::Mat out;
    for (auto _ : state) {
        // cv::dilate writes to out and leaves work as it was, so this copy only balances the
        // restore on the other side. It moves 8,699,840 bytes, eight times the packed pixels.
        f.foreground.copyTo(work);
        cv::dilate(work, out, element);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_DilateHorz5_OpenCV)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("targets: Components <= 2, the others <= 3", 16);
    });
}
