// The steady-card signal on a 1280 x 720 frame against cv::meanStdDev over
// the same rectangle, and the dark-background cropper on a 2480 x 1600
// drawn scan against the same strip scans taking cv::mean, single-threaded.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/Process.h"
#include "engine/camera/CameraTesting.h"

namespace {

using libPelvarodinex::CProcess;

constexpr int kFrameW = 1280, kFrameH = 720;
constexpr int kScanW = 2480, kScanH = 1600;

const std::vector<unsigned char>& Frame() {
    static const std::vector<unsigned char> frame = [] {
        // One byte per pixel without row padding, so the frame's width is also its line length.
        std::vector<unsigned char> f(kFrameW * kFrameH);
        // Repeatable texture in the range 100 to 219, which fits a byte. For i = 100, 791900 >> 7
        // is 6186, and 6186 % 120 = 66 gives 166.
        for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<unsigned char>(100 + ((i * 7919u) >> 7) % 120);
        return f;
    }();
    return frame;
}

void BM_SignalType_Ours(benchmark::State& state) {
    CProcess engine;
    std::vector<unsigned char> frame = Frame();
    for (auto _ : state) {
        // Clears the steady-card state before each call, so that no pass depends on the frames
        // before it. The reset itself is inside the timing.
        libPelvarodinex::ResetSteadyCardForTesting();
        benchmark::DoNotOptimize(engine.GetAcquireSignalType(frame.data(), kFrameW, kFrameH));
    }
}
BENCHMARK(BM_SignalType_Ours)->Unit(benchmark::kMicrosecond);

void BM_SignalType_OpenCV(benchmark::State& state) {
    // The cv::Mat constructor wants a non-const pointer; the shared frame is only read here.
    cv::Mat frame(kFrameH, kFrameW, CV_8UC1, const_cast<unsigned char*>(Frame().data()));
    // For 1280 x 720 this is x 256, y 72, 896 wide and 504 high.
    const cv::Rect rect(kFrameW / 5, kFrameH / 10, 9 * kFrameW / 10 - kFrameW / 5, 4 * kFrameH / 5 - kFrameH / 10);
    cv::Scalar mean, spread;
    for (auto _ : state) {
        cv::meanStdDev(frame(rect), mean, spread);
        benchmark::DoNotOptimize(spread[0]);
    }
}
BENCHMARK(BM_SignalType_OpenCV)->Unit(benchmark::kMicrosecond);

// A light card with printed lines on a dark scanner lid.
const CRawImage& Scan() {
    static const CRawImage scan = [] {
        CRawImage image;
        image.Init(kScanW, kScanH, 8, 300);
        for (int y = 0; y < kScanH; ++y)
            for (int x = 0; x < kScanW; ++x) {
                // The card covers 1600 x 1000 pixels, columns 700 to 2299 and rows 150 to 1149.
                const bool card = x >= 700 && x < 2300 && y >= 150 && y < 1150;
                // On the card, 40 of every 200 rows are a darker band of 120, for example rows 200
                // to 239, and the rest are 215. The lid varies between 25 and 33.
                image.m_lpRows[y][x] = static_cast<unsigned char>(card ? ((y / 40) % 5 == 0 ? 120 : 215) : 25 + (x ^ y) % 9);
            }
        return image;
    }();
    return scan;
}

void BM_CropEx3_Ours(benchmark::State& state) {
    const CRawImage& scan = Scan();
    CRawImage out;
    for (auto _ : state) {
        CProcess::SpecialCropImageEx3(scan, out);
        benchmark::DoNotOptimize(out.m_lpBits);
    }
}
BENCHMARK(BM_CropEx3_Ours)->Unit(benchmark::kMillisecond);

// The same strips, each mean by cv::mean, cut from the same image.
cv::Rect Crop(const cv::Mat& gray) {
    const int W = gray.cols, H = gray.rows;
    // A strip is clipped to the image first, and one that lies fully outside counts as 0, that is
    // as dark.
    auto mean = [&](int x, int y, int w, int h) {
        const cv::Rect r = cv::Rect(x, y, w, h) & cv::Rect(0, 0, W, H);
        return r.area() > 0 ? static_cast<float>(cv::mean(gray(r))[0]) : 0.0f;
    };
    // Reference brightness from a wide central area. On the drawn scan it mixes card and the lid
    // below it and comes to about 144.
    const float ref = mean(35 * W / 100, H / 10, W / 2, 9 * H / 10);
    // Walks from the lid inwards and keeps the place of the largest brightening. A step counts
    // only if the strip before it is below 100 and more than 30 darker than ref; if none
    // qualifies, start is returned.
    auto scan = [&](int start, int first, int step, auto more, bool newSetsEdge, auto strip) {
        int edge = start, at = first, prevAt = first;
        float best = 0, prev = strip(at);
        while (more(at)) {
            at += step;
            const float cur = strip(at);
            if (cur - prev > best && prev < 100 && ref - prev > 30) {
                best = cur - prev;
                // Going down, the edge is the new strip. Going up or left it is the strip before,
                // so that the edge lies just past the card and serves as an exclusive end.
                edge = newSetsEdge ? at : prevAt;
            }
            prev = cur;
            prevAt = at;
        }
        return edge;
    };
    // Top and bottom must come first, since the column strips average only the rows between them.
    // On the drawn scan the jump is from the strip at 147 to the one at 150, so top is 150.
    const int top = scan(0, 0, 3, [&](int y) { return y + 3 < 3 * H / 5; }, true,
                         [&](int y) { return mean(35 * W / 100, y, W / 2, 3); });
    const int b0 = 98 * H / 100;
    // Strips start at 1565 and step by 3. The one at 1148 is the first to touch the card, so the
    // edge is the one before it, 1151.
    const int bottom = scan(b0, b0 - 3, -3, [&](int y) { return y > 2 * H / 5; }, false,
                            [&](int y) { return mean(2 * W / 5, y, 45 * W / 100, 3); });
    const int r0 = 98 * W / 100;
    const int right = scan(r0, r0 - 3, -3, [&](int x) { return x >= 85 * W / 100; }, false,
                           [&](int x) { return mean(x, top, 3, bottom - top); });
    const float mA = mean(46 * W / 100, top, 38 * W / 100, bottom - top);
    const float mB = mean(33 * W / 100, top, 15 * W / 100, bottom - top);
    // Picks where the search for the left side starts. If the left band is at least 50 darker than
    // the wide one, it begins at 33 % of the width; otherwise at 24 %, or at 10 % when the crop is
    // taller than 70 % of the image. The drawn scan gives equal bands and a height of 1001, hence
    // 24 %, column 595.
    const int l0 = bottom - top > 70 * H / 100 && mA - mB < 50 ? W / 10 : mA - mB < 50 ? 24 * W / 100 : 33 * W / 100;
    int left = l0;
    float best = 0, prev = mean(l0, top, 1, bottom - top);
    for (int x = l0 + 1; x <= 3 * W / 5; ++x) {
        const float cur = mean(x, top, 1, bottom - top);
        const float d = std::fabs(cur - prev);
        // Unlike the other sides, this one moves by single columns and also accepts a change that
        // starts from a strip more than 30 brighter than ref.
        if (d > best && ((prev < 100 && ref - prev > 30) || prev - ref > 30)) {
            best = d;
            left = x;
        }
        prev = cur;
    }
    return cv::Rect(left, top, right - left, bottom - top);
}

void BM_CropEx3_OpenCV(benchmark::State& state) {
    const CRawImage& scan = Scan();
    cv::Mat gray(kScanH, kScanW, CV_8UC1, scan.m_lpBits, static_cast<size_t>(scan.m_nLineBytes));
    cv::Mat out;
    for (auto _ : state) {
        // The search and the copy of the found area are both timed; out keeps its buffer while the
        // size stays the same.
        gray(Crop(gray)).copyTo(out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_CropEx3_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    {
        // Both find the same card.
        CRawImage out;
        // Runs before the benchmarks, so the scan is also drawn outside their timing. Only width
        // and height are compared, and a difference is printed without stopping the run.
        CProcess::SpecialCropImageEx3(Scan(), out);
        cv::Mat gray(kScanH, kScanW, CV_8UC1, Scan().m_lpBits, static_cast<size_t>(Scan().m_nLineBytes));
        const cv::Rect r = Crop(gray);
        if (r.width != out.m_nWidth || r.height != out.m_nHeight)
            std::printf("reference crop %d x %d differs from %d x %d\n", r.width, r.height, out.m_nWidth,
                        out.m_nHeight);
    }
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("camera helpers", 16);
    });
}
