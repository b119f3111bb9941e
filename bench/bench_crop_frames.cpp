// Camera-frame corner finding per frame on painted 1280 x 720 and
// 1920 x 1080 frames (real time modes 1 and 3, both frames of a pair; video
// stream mode 1), and its stages against OpenCV on the same pixels,
// single-threaded: the reduction to 1280, the line stage, the warp to
// 856 x 540 and the sharpness measure 0. Prints ours / OpenCV per stage.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "image/geometry/ImageScale.h"
#include "image/measures/RegionGradient.h"
#include "support/MeasuresDraw.h"

namespace {

// Keeps one painted frame for each of the two widths in use, 1280 and 1920, and paints it on first
// request. Any width but 1920 maps to slot 0, so callers must keep to these two.
const CRawImage& Scene(int width) {
    static CRawImage scenes[2];
    CRawImage& s = scenes[width == 1920 ? 1 : 0];
    if (s.IsEmpty()) {
        pxtest::CardQuadScene scene;
        scene.width = width;
        scene.height = width * 9 / 16;
        // The corners are given for width 1280 and scaled from there. At 1920 the factor is 1.5,
        // the height is 1,080 and the corner (330, 160) moves to (495, 240).
        const double k = width / 1280.0;
        // Corner order is top left, top right, bottom left, bottom right, the order kQuad repeats.
        const double x[4] = {330, 950, 345, 935}, y[4] = {160, 175, 575, 560};
        for (int i = 0; i < 4; ++i) scene.x[i] = x[i] * k, scene.y[i] = y[i] * k;
        scene.rows = pxtest::StandardBlobRows();
        pxtest::DrawCardQuadScene(s, scene);
    }
    return s;
}

// Returns a Mat with its own pixels, so it doesn't depend on the source image staying alive. It
// copies one byte per pixel and therefore suits 8-bit gray images only.
cv::Mat AsMat(const CRawImage& image) {
    cv::Mat m(image.m_nHeight, image.m_nWidth, CV_8UC1);
    for (int y = 0; y < image.m_nHeight; ++y) std::memcpy(m.ptr(y), image.m_lpRows[y], static_cast<size_t>(image.m_nWidth));
    return m;
}

// Puts the facade into a known state for one width and mode. These are free functions with state
// behind them, so the reset comes first: it clears what an earlier benchmark left and can't undo
// the settings made after it.
void Prepare(int width, int mode) {
    ImageProcessResetState();
    const CRawImage& s = Scene(width);
    IPLoadImageData(s.m_lpBits, s.m_nWidth, s.m_nHeight, 8);
    IPSetVideoStreamDetectSideLineMethod(mode);
    IPSetCardScale(856, 540);
    IPSetPixClear(0);
    const double k = width / 1280.0;
    // The casts drop the fraction: at 1920 the region is 495, 247, 1417, 855, where 165 x 1.5 =
    // 247.5 becomes 247.
    IPSetROI(int(330 * k), int(165 * k), int(945 * k), int(570 * k));
}

// One iteration is one frame; pairs alternate -202 and the result.
void BM_RealTimeFrame(benchmark::State& state) {
    // The first argument is the width, the second the mode. The frame is loaded once here, so the
    // loop times the corner search alone, and the reported time averages the two kinds of frame in
    // a pair.
    Prepare(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int v[8];
    for (auto _ : state) benchmark::DoNotOptimize(IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}

// Sets the region again on every pass, inside the timing, because the call would otherwise scale a
// region it has already scaled. Mode 1 is fixed; only the width varies.
void BM_VideoStreamFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    Prepare(width, 1);
    const double k = width / 1280.0;
    int v[8];
    for (auto _ : state) {
        IPSetROI(int(330 * k), int(165 * k), int(945 * k), int(570 * k));  // the entry scales it in place
        benchmark::DoNotOptimize(IPGetFourCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
    }
}

void BM_Reduce_Ours(benchmark::State& state) {
    const CRawImage& s = Scene(1920);
    for (auto _ : state) {
        // ResizeImage replaces the image it is given, so each pass needs a fresh copy, and that
        // copy is part of the time.
        CRawImage work(s);
        // The factor is 2/3, which takes 1,920 x 1,080 to 1,280 x 720, the size the OpenCV version
        // asks for directly.
        CImageScale::ResizeImage(&work, static_cast<float>(1280.0 / 1920));
        benchmark::DoNotOptimize(work.m_lpBits);
    }
}

void BM_Reduce_OpenCV(benchmark::State& state) {
    const cv::Mat m = AsMat(Scene(1920));
    for (auto _ : state) {
        // cv::resize leaves its source alone; the clone adds the same frame copy that the other
        // version has to make.
        cv::Mat src = m.clone(), out;
        cv::resize(src, out, cv::Size(1280, 720), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_Lines_Ours(benchmark::State& state) {
    CRawImage s(Scene(1280));
    for (auto _ : state) {
        // Detector and line lists are new in each pass, so nothing found earlier is carried over
        // and their construction is timed.
        CPXLineDetector detector;
        std::vector<LIINE_INFO> vertical, horizontal;
        benchmark::DoNotOptimize(detector.RTpxDetectCardLineBaseRNFALines(s, vertical, horizontal));
    }
}

void BM_Lines_OpenCV(benchmark::State& state) {
    const cv::Mat m = AsMat(Scene(1280));
    // Created once before the loop, so the time covers detection only. LSD_REFINE_ADV is the most
    // thorough of OpenCV's refinement levels and costs accordingly.
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_ADV);
    for (auto _ : state) {
        std::vector<cv::Vec4f> lines;
        lsd->detect(m, lines);
        benchmark::DoNotOptimize(lines.data());
    }
}

// Four x, y pairs: top left, top right, bottom left, bottom right. They equal the corners Scene
// paints at width 1280, so the warp cuts out exactly the painted card.
const int kQuad[8] = {330, 160, 950, 175, 345, 575, 935, 560};

void BM_Warp_Ours(benchmark::State& state) {
    CRawImage s(Scene(1280));
    for (auto _ : state) {
        // The output is new in each pass, so its allocation is timed, as it is for out in the
        // OpenCV version.
        CRawImage card;
        s.PerspectiveTransform(&card, kQuad[0], kQuad[1], kQuad[2], kQuad[3], kQuad[4], kQuad[5], kQuad[6], kQuad[7],
                               856, 540);
        benchmark::DoNotOptimize(card.m_lpBits);
    }
}

void BM_Warp_OpenCV(benchmark::State& state) {
    const cv::Mat m = AsMat(Scene(1280));
    const cv::Point2f src[4] = {{float(kQuad[0]), float(kQuad[1])}, {float(kQuad[2]), float(kQuad[3])},
                                {float(kQuad[4]), float(kQuad[5])}, {float(kQuad[6]), float(kQuad[7])}};
    // Targets are pixel positions, so the far corner of an 856 x 540 image is (855, 539). The
    // order must follow src: left and right above, then left and right below.
    const cv::Point2f dst[4] = {{0, 0}, {855, 0}, {0, 539}, {855, 539}};
    for (auto _ : state) {
        // Solved inside the loop because the other version receives bare corners on every call and
        // has to derive its mapping there too.
        const cv::Mat M = cv::getPerspectiveTransform(src, dst);
        cv::Mat out;
        cv::warpPerspective(m, out, M, cv::Size(856, 540), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
        benchmark::DoNotOptimize(out.data);
    }
}

// Warps the card once and keeps it, so both sharpness benchmarks read the same 856 x 540 pixels
// and the warp stays out of their times.
CRawImage& Card() {
    static CRawImage card;
    if (card.IsEmpty()) {
        CRawImage s(Scene(1280));
        s.PerspectiveTransform(&card, kQuad[0], kQuad[1], kQuad[2], kQuad[3], kQuad[4], kQuad[5], kQuad[6], kQuad[7],
                               856, 540);
    }
    return card;
}

void BM_Clarity_Ours(benchmark::State& state) {
    CRawImage& card = Card();
    CCalRegionGradient gradient;
    for (auto _ : state) benchmark::DoNotOptimize(gradient.GetRegionGradient(card, tagRECT{0, 0, 855, 539}, 0));
}

void BM_Clarity_OpenCV(benchmark::State& state) {
    cv::Mat m;
    // The conversion to float happens before the loop and is not part of the measured time.
    AsMat(Card()).convertTo(m, CV_32F);
    // filter2D correlates without flipping the kernel, so with the anchor at (0, 0) each result is
    // the next pixel minus this one: neighbours 10 and 14 give 4.
    const cv::Mat kx = (cv::Mat_<float>(1, 2) << -1, 1), ky = (cv::Mat_<float>(2, 1) << -1, 1);
    for (auto _ : state) {
        cv::Mat dx, dy;
        cv::filter2D(m, dx, CV_32F, kx, cv::Point(0, 0));
        cv::filter2D(m, dy, CV_32F, ky, cv::Point(0, 0));
        // Leaves out the last column and row, whose next neighbour would be an invented border
        // pixel. What remains is 855 x 539.
        const cv::Rect inner(0, 0, m.cols - 1, m.rows - 1);
        // Adds the squared differences of both directions; using the sum also keeps the two
        // filters from being optimised away.
        benchmark::DoNotOptimize(cv::norm(dx(inner), cv::NORM_L2SQR) + cv::norm(dy(inner), cv::NORM_L2SQR));
    }
}

}  // namespace

// Each Args pair is width and mode, so this registers four runs.
BENCHMARK(BM_RealTimeFrame)->Args({1280, 1})->Args({1280, 3})->Args({1920, 1})->Args({1920, 3})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoStreamFrame)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reduce_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lines_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warp_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Warp_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clarity_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clarity_OpenCV)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: <= 1.5 per stage", 16);
    });
}
