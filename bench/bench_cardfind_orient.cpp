// Page orientation on a 3000 x 2000 page of text drawn in code,
// single-threaded: the layout judge per page, its row and column
// projections paired with cv::reduce (sums of rows and of columns) on the
// same pixels (unpacked to 8 bits outside the timing), and the number of
// recognitions the 2017 judge makes, counted through the bridge's kernel
// table with a recogniser that never decides. Targets: projections at most
// 1.5x OpenCV; at most 80 recognitions.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cardfind/IPRecog.h"
#include "cardfind/IPRecogTesting.h"
#include "cardfind/JudgeLayMode.h"
#include "cardfind/RotateImage.h"
#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"

namespace {

const int kWidth = 3000;
const int kHeight = 2000;

// Lines of separate characters, as on cards and forms.
cv::Mat DrawPage() {
    cv::Mat page(kHeight, kWidth, CV_8UC1, cv::Scalar(255));
    const char* text = "ORIENTATION OF CARDS 2017 BY LAYOUT AND RECOGNITION 0123456789 ABCDEFGHJKLMN ";
    const int n = static_cast<int>(std::strlen(text));
    for (int line = 0; line < 22; ++line)
        for (int i = 0; i < 45; ++i) {
            const char c[2] = {text[(line * 7 + i) % n], 0};
            cv::putText(page, c, cv::Point(120 + i * 60, 120 + line * 82), cv::FONT_HERSHEY_SIMPLEX, 1.6,
                        cv::Scalar(0), 4, cv::LINE_8);
        }
    return page;
}

struct Fixture {
    cv::Mat ink;  // 1 where black
    CRawImage gray;
    CRawImage binary;
    Fixture() {
        const cv::Mat page = DrawPage();
        cv::threshold(page, ink, 128, 1, cv::THRESH_BINARY_INV);
        gray.Init(kWidth, kHeight, 8, 300);
        binary.Init(kWidth, kHeight, 1, 300);
        for (int y = 0; y < kHeight; ++y) {
            const unsigned char* src = page.ptr<unsigned char>(y);
            const unsigned char* f = ink.ptr<unsigned char>(y);
            unsigned char* g = gray.m_lpRows[y];
            unsigned char* row = binary.m_lpRows[y];
            for (int x = 0; x < kWidth; ++x) {
                g[x] = src[x];
                if (f[x]) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
};

Fixture& Page() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_RowSums_Ours(benchmark::State& state) {
    Fixture& f = Page();
    libPelvarodinex::CImageTool tool;
    std::vector<PROJINFO> rows(kHeight);
    tagRECT whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        tool.HGetProjInfo(f.binary, rows.data(), &whole);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_RowSums_Ours)->Unit(benchmark::kMicrosecond);

void BM_RowSums_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    cv::Mat out;
    for (auto _ : state) {
        cv::reduce(f.ink, out, 1, cv::REDUCE_SUM, CV_32S);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_RowSums_OpenCV)->Unit(benchmark::kMicrosecond);

void BM_ColumnSums_Ours(benchmark::State& state) {
    Fixture& f = Page();
    libPelvarodinex::CImageTool tool;
    std::vector<PROJINFO> cols(kWidth);
    tagRECT whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        tool.VGetProjInfo(f.binary.m_lpRows, kWidth, kHeight, cols.data(), &whole);
        benchmark::DoNotOptimize(cols.data());
    }
}
BENCHMARK(BM_ColumnSums_Ours)->Unit(benchmark::kMicrosecond);

void BM_ColumnSums_OpenCV(benchmark::State& state) {
    Fixture& f = Page();
    cv::Mat out;
    for (auto _ : state) {
        cv::reduce(f.ink, out, 0, cv::REDUCE_SUM, CV_32S);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_ColumnSums_OpenCV)->Unit(benchmark::kMicrosecond);

void BM_JudgeLayMode(benchmark::State& state) {
    Fixture& f = Page();
    CIPJudgeLayMode lay;
    int mode = 0;
    for (auto _ : state) {
        mode = lay.JudgeLayMode(f.gray);
        benchmark::DoNotOptimize(mode);
    }
    state.counters["mode"] = mode;
}
BENCHMARK(BM_JudgeLayMode)->Unit(benchmark::kMillisecond);

int g_recognitions = 0;
int CountingInit(int, int, const char*) { return 0; }
int CountingSelect(int, int, int, int) { return 0; }
// Equal confidence both ways: no vote, so the judge runs to its limit.
int CountingRecog(const OCR_REGION*, OCR_RESULT* r) {
    ++g_recognitions;
    *r = OCR_RESULT{};
    r->wCode[0] = 'A';
    r->wScore[0] = 900;
    r->wScore[1] = 1000;
    return 0;
}

int CountRecognitions2017() {
    IPRecogSetKernelCalls(IPRecogKernelCalls{CountingInit, CountingSelect, CountingRecog});
    g_recognitions = 0;
    CRawImage copy(Page().gray);
    CIPRotateImage().JudgeDirect2017(copy, 2, 23);
    IPRecogResetState();
    return g_recognitions;
}

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: projections <= 1.5", 16);
        const auto it = r.Times().find("BM_JudgeLayMode");
        if (it != r.Times().end()) std::printf("\nJudgeLayMode: %.1f ms per %d x %d page\n", it->second, kWidth, kHeight);
        std::printf("2017 judge: %d recognitions (target <= 80)\n", CountRecognitions2017());
    });
}
