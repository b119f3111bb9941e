// The facade's entries on caller data, single-threaded, on painted inputs:
// the side-line confirmation of a 1280 x 720 frame (method 0 with the side
// check; budget 20 ms), the skew of a 2480 x 3508 page (budget 100 ms), the
// glare check of a 1280 x 720 frame (budget 10 ms), each with the shares of
// its stages; and the sharpness measure 0 of a 1280 x 720 24-bit buffer
// (copy, gray, measure) against OpenCV (cvtColor, forward differences by
// filter2D, NORM_L2SQR) on the same pixels, at most 1.5x.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cardfind/DetectLightspot.h"
#include "crop/CallerImage.h"
#include "crop/ConfirmSideByID.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "image/geometry/ImageScale.h"
#include "image/measures/SkewEstimation.h"
#include "lines/card/PXLineDetector.h"
#include "support/MeasuresDraw.h"

namespace {

using Clock = std::chrono::steady_clock;
// The result is in seconds and is negative if b precedes a. The callers only form ratios from it,
// so the unit cancels out.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Left, top, right, bottom: 926 - 352 = 574 wide and 546 - 174 = 372 high, centred on (639, 360).
// CardFrame draws its card with exactly these numbers, and the ratio 574 / 372 is passed to the
// detectors, so they have to change together.
constexpr tagRECT kGuide{352, 174, 926, 546};

// A card filling the guide with an 18-digit number where the side check
// looks for it, as 24-bit rows.
const CRawImage& CardFrame() {
    static CRawImage colour;
    if (colour.IsEmpty()) {
        pxtest::CardScene scene;
        scene.cx = 639, scene.cy = 360, scene.cardWidth = 574, scene.cardHeight = 372, scene.text = false;
        CRawImage gray;
        pxtest::DrawCardScene(gray, scene);
        // Eighteen dark bars, 12 wide at a pitch of 18. The first starts at x = 554 and the last
        // ends at 566 + 18 * 17 = 872, inside the guide's right edge at 926.
        for (int i = 0; i < 18; ++i) pxtest::FillGrayRect(gray, 554 + 18 * i, 478, 566 + 18 * i, 498, 30);
        gray.GrayToTrueColor(&colour);
    }
    return colour;
}

void BM_ConfirmSideLine(benchmark::State& state) {
    CRawImage frame(CardFrame());
    // These settings are held by the library between calls and are not arguments of
    // IPConfirmSideLine, so they must be made before the loop. BM_DetectLightspot sets another
    // region, which is why each benchmark sets its own.
    IPSetROI(kGuide.left, kGuide.top, kGuide.right, kGuide.bottom);
    IPSetMinRegionInfo(400, 250, 574.0 / 372);
    IPSetDetectSideLineMethod(0);
    double build = 0, lines = 0, side = 0;
    int answer = 0;
    for (auto _ : state) {
        float a[4];
        answer = IPConfirmSideLine(frame.m_lpBits, frame.m_nWidth, frame.m_nHeight, 24, a[0], a[1], a[2], a[3]);
        benchmark::DoNotOptimize(answer);
        // The stages again, timed one by one.
        state.PauseTiming();
        // The benchmark timer is paused here, so the stages are measured with a separate clock and
        // add nothing to the reported time.
        const Clock::time_point t0 = Clock::now();
        CRawImage gray;
        pxcrop::CallerGray(gray, frame.m_lpBits, frame.m_nWidth, frame.m_nHeight, 24);
        const Clock::time_point t1 = Clock::now();
        CPXLineDetector detector;
        // The same limits as given to IPSetMinRegionInfo above; with others the line stage would
        // do different work from the entry.
        detector.pxsetMinRegionInfo(400, 250, 574.0 / 372);
        int flags[4], corners[4][2];
        LIINE_INFO found[4];
        detector.pxdetectFrameLine3(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, kGuide, 0.4, 16, flags, found,
                                    corners);
        const Clock::time_point t2 = Clock::now();
        tagRECT rect = kGuide;
        float angle;
        bool rotated;
        CConfirmSideByID().ConfirmSide(gray, kGuide, 16, rect, angle, rotated, false);
        const Clock::time_point t3 = Clock::now();
        // Times are summed over all passes and turned into shares after the loop, so slow passes
        // weigh more than quick ones.
        build += Seconds(t0, t1), lines += Seconds(t1, t2), side += Seconds(t2, t3);
        state.ResumeTiming();
    }
    const double all = build + lines + side;
    // The answer of the last pass is reported so that a reader can tell a real confirmation from a
    // quick refusal. The shares are parts of the stages' own sum, not of the entry's time.
    state.counters["confirmed"] = answer;
    state.counters["share_gray"] = build / all;
    state.counters["share_lines"] = lines / all;
    state.counters["share_sidecheck"] = side / all;
}

const CRawImage& Page() {
    static CRawImage colour;
    if (colour.IsEmpty()) {
        CRawImage gray;
        pxtest::DrawRotatedBlockPage(gray, 2480, 3508, 0.02, 8);
        gray.GrayToTrueColor(&colour);
    }
    return colour;
}

void BM_SkewImage(benchmark::State& state) {
    CRawImage page(Page());
    // IPSkewImage takes a table of row pointers. The table points into page's buffer, so page must
    // live, unchanged in size, as long as rows is used.
    std::vector<unsigned char*> rows(page.m_lpRows, page.m_lpRows + page.m_nHeight);
    double gray = 0, binary = 0, scale = 0, skew = 0;
    for (auto _ : state) {
        float angle = 0;
        benchmark::DoNotOptimize(IPSkewImage(rows.data(), page.m_nWidth, page.m_nHeight, 24, angle, 6));
        state.PauseTiming();
        const Clock::time_point t0 = Clock::now();
        // Copying the page falls in the same interval as the gray conversion, hence the name
        // share_copy_gray.
        CRawImage c(page), g;
        c.TrueColorToGray(&g, -1);
        const Clock::time_point t1 = Clock::now();
        CRawImage b, s;
        // 6 is the same value that IPSkewImage receives as its last argument, so both take the
        // same setting.
        g.GrayToBinary(&b, 6);
        const Clock::time_point t2 = Clock::now();
        // The skew is measured on a quarter-size binary picture: 2480 x 3508 becomes 620 x 877.
        CImageScale::ImageScale(&b, &s, 0.25, 0.25, true);
        const Clock::time_point t3 = Clock::now();
        double a = 0;
        CSkewCalculate().CalculateSkew(s, a);
        const Clock::time_point t4 = Clock::now();
        gray += Seconds(t0, t1), binary += Seconds(t1, t2), scale += Seconds(t2, t3), skew += Seconds(t3, t4);
        state.ResumeTiming();
    }
    const double all = gray + binary + scale + skew;
    state.counters["share_copy_gray"] = gray / all;
    state.counters["share_binarise"] = binary / all;
    state.counters["share_scale"] = scale / all;
    state.counters["share_skew"] = skew / all;
}

void BM_DetectLightspot(benchmark::State& state) {
    pxtest::CardQuadScene scene;
    // The glare centre (600, 330) lies inside both the region set below and the box passed to the
    // check.
    scene.glareX = 600, scene.glareY = 330, scene.glareSigma = 30;
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, scene);
    // Loaded once, before the loop: IPDetectLightspot takes no picture and works on the loaded
    // one, which the separate stages reach as m_gImageProcess.m_imgCurrent.
    IPLoadImageData(frame.m_lpBits, frame.m_nWidth, frame.m_nHeight, 8);
    IPSetROI(340, 170, 940, 548);
    double threshold = 0, whole = 0;
    int answer = 0;
    for (auto _ : state) {
        // The box is set anew in each pass because the call receives variables it could overwrite.
        // The stages below repeat the same four numbers.
        int l = 300, t = 150, r = 980, b = 570;
        answer = IPDetectLightspot(l, t, r, b);
        benchmark::DoNotOptimize(answer);
        state.PauseTiming();
        const Clock::time_point t0 = Clock::now();
        CDetectLightspot check;
        check.CalculateBrightTH(m_gImageProcess.m_imgCurrent, tagRECT{300, 150, 980, 570});
        const Clock::time_point t1 = Clock::now();
        tagRECT spot;
        check.DetectLightspot(m_gImageProcess.m_imgCurrent, tagRECT{300, 150, 980, 570}, spot);
        const Clock::time_point t2 = Clock::now();
        threshold += Seconds(t0, t1), whole += Seconds(t1, t2);
        state.ResumeTiming();
    }
    state.counters["answer"] = answer;
    // The threshold step is timed alone and then set against the whole DetectLightspot call; the
    // rest is counted as the search. With 2 ms of 8 ms the shares are 0.25 and 0.75. The split
    // holds only while DetectLightspot computes the threshold itself.
    state.counters["share_threshold"] = threshold / whole;
    state.counters["share_spot_search"] = 1 - threshold / whole;
}

// ---- Sharpness against OpenCV ----

const std::vector<unsigned char>& ColourBuffer() {
    static std::vector<unsigned char> buffer;
    if (buffer.empty()) {
        const CRawImage& frame = CardFrame();
        // Takes the rows with any padding. At 1280 pixels a row is 1280 * 3 = 3840 bytes, already
        // a multiple of four, so the buffer fits a packed 720 x 1280 colour matrix.
        buffer.assign(frame.m_lpBits, frame.m_lpBits + static_cast<size_t>(frame.m_nLineBytes) * frame.m_nHeight);
    }
    return buffer;
}

void BM_RegionGradient_Ours(benchmark::State& state) {
    // A private copy, since the entry is given a writable pointer and the static buffer also feeds
    // the OpenCV side.
    std::vector<unsigned char> buffer = ColourBuffer();
    IPSetGradientRegion(0, 0, 1279, 719);
    int value = 0;
    for (auto _ : state) {
        value = IPGetRegionGradient(buffer.data(), 1280, 720, 24, 0);
        benchmark::DoNotOptimize(value);
    }
    state.counters["value"] = value;
}

void BM_RegionGradient_OpenCV(benchmark::State& state) {
    const std::vector<unsigned char>& buffer = ColourBuffer();
    // With the anchor at (0, 0) these kernels give the next pixel minus the current one, to the
    // right and downwards. Values 30 and 215 give 185, which adds 34225 to the squared sum.
    const cv::Mat kx = (cv::Mat_<float>(1, 2) << -1, 1), ky = (cv::Mat_<float>(2, 1) << -1, 1);
    double value = 0;
    for (auto _ : state) {
        cv::Mat colour(720, 1280, CV_8UC3);
        // Copied inside the loop because the entry's time includes a copy too. The matrix must
        // hold at least buffer.size() bytes.
        std::memcpy(colour.data, buffer.data(), buffer.size());
        cv::Mat gray, dx, dy;
        cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);
        // The region stops one column and one row short of the picture: x ends at 1278, whose
        // right neighbour 1279 still exists. Differences formed with made-up border pixels are
        // thus left out.
        const cv::Rect region(0, 0, 1279, 719);
        // Differences range from -255 to 255, so the output needs a signed 16-bit type; 8 bits
        // would cut off the negative ones.
        cv::filter2D(gray, dx, CV_16S, kx, cv::Point(0, 0));
        cv::filter2D(gray, dy, CV_16S, ky, cv::Point(0, 0));
        value = (cv::norm(dx(region), cv::NORM_L2SQR) + cv::norm(dy(region), cv::NORM_L2SQR)) / region.area();
        benchmark::DoNotOptimize(value);
    }
    state.counters["value"] = value;
}

}  // namespace

BENCHMARK(BM_ConfirmSideLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkewImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectLightspot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionGradient_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionGradient_OpenCV)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: <= 1.5", 20);
        // The budgets are only printed beside the results; this callback does not compare them
        // with the measured times.
        std::printf("budgets: ConfirmSideLine 20 ms, SkewImage 100 ms, DetectLightspot 10 ms\n");
    });
}
