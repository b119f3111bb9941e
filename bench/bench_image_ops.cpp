// Everyday image operators against their OpenCV counterparts on the same
// pixels, single-threaded, on 4000 x 3000 images. Prints the time ratio of
// each pair (ours / OpenCV) after the runs.
#include <benchmark/benchmark.h>

#include "BenchMedian.h"
#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/core/RawImage.h"

namespace {

const int kWidth = 4000;
const int kHeight = 3000;

// A photographed card: a light quadrilateral with text on a dark, noisy
// background, in colour.
cv::Mat DrawPhoto() {
    cv::Mat m(kHeight, kWidth, CV_8UC3, cv::Scalar(60, 70, 80));
    // Corners in order around the outline, as fillConvexPoly needs them: top left, top right,
    // bottom right, bottom left. The perspective benchmarks use the same four points with the last
    // two exchanged, so moving the card means changing those lists too.
    const std::vector<cv::Point> card = {{500, 420}, {3480, 600}, {3620, 2650}, {380, 2480}};
    cv::fillConvexPoly(m, card, cv::Scalar(210, 220, 228), cv::LINE_AA);
    // Ten lines with baselines from 900 down to 2250, in reddish ink whose red value falls from
    // 150 to 60.
    for (int i = 0; i < 10; ++i)
        cv::putText(m, "LINE OF CARD TEXT 0123456789", cv::Point(900, 900 + 150 * i), cv::FONT_HERSHEY_SIMPLEX, 3.0,
                    cv::Scalar(40, 30, 150 - 10 * i), 6, cv::LINE_AA);
    cv::Mat noise(kHeight, kWidth, CV_8SC3);
    // The upper bound of randu is exclusive, so the noise runs from -8 to 8.
    cv::randu(noise, cv::Scalar::all(-8), cv::Scalar::all(9));
    cv::Mat wide;
    // The sum is formed in 16 bits, where it can go below 0 or above 255; converting back to 8
    // bits then clamps it instead of wrapping.
    m.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(m, CV_8UC3);
    return m;
}

// Turns the channel count into a bit depth, 3 to 24 and 1 to 8, and copies only the pixel bytes of
// each row, so the strides of the two images may differ.
void ToRawImage(const cv::Mat& m, CRawImage& image) {
    image.Init(m.cols, m.rows, m.channels() * 8, 300);
    const size_t bytes = static_cast<size_t>(m.cols) * static_cast<size_t>(m.channels());
    for (int y = 0; y < m.rows; ++y) std::memcpy(image.m_lpRows[y], m.ptr(y), bytes);
}

// Wraps the image's own memory without copying, with m_nLineBytes as the step so that any row
// padding is skipped. The result is valid only as long as the image keeps this buffer. Depths
// other than 24 are taken as one byte per pixel.
cv::Mat AsMat(CRawImage& image) {
    const int type = image.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1;
    return cv::Mat(image.m_nHeight, image.m_nWidth, type, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
}

// Both libraries read the very same bytes, since the Mats are views into the two images beside
// them. Benchmarks must therefore not write to colour or gray, nor initialise them again. The gray
// picture comes from OpenCV, so the gray tests do not depend on our own conversion.
struct Fixture {
    CRawImage colour, gray;
    cv::Mat colourMat, grayMat;
    Fixture() {
        const cv::Mat photo = DrawPhoto();
        ToRawImage(photo, colour);
        cv::Mat g;
        cv::cvtColor(photo, g, cv::COLOR_BGR2GRAY);
        ToRawImage(g, gray);
        colourMat = AsMat(colour);
        grayMat = AsMat(gray);
    }
};

// Created on first use and kept until the process ends, so the Mat views stay valid throughout.
Fixture& Photo() {
    static Fixture* f = new Fixture;
    return *f;
}

// Makes the report show pixels per second. To be called after the timed loop, when the iteration
// count is final.
void Pixels(benchmark::State& state, int64_t pixels) { state.SetItemsProcessed(state.iterations() * pixels); }

const int64_t kPixels = static_cast<int64_t>(kWidth) * kHeight;

// ---- colour to gray -------------------------------------------------------

// Every filter mode (-1 is the default weights; 0 the red drop-out most
// templates name) against the same baseline.
void BM_ColorToGray_Ours(benchmark::State& state) {
    Fixture& f = Photo();
    CRawImage dst;
    // The benchmark argument is the filter mode and also becomes part of the name given to Timed,
    // as in BM_ColorToGray_Ours/-1, so each mode is recorded separately.
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : pxbench::Timed(state, "BM_ColorToGray_Ours/" + std::to_string(mode))) {
        f.colour.TrueColorToGray(&dst, mode);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
    Pixels(state, kPixels);
}
// The argument only enters the name. The work is the same for each mode, but each of our modes
// gets a partner to be compared with.
void BM_ColorToGray_OpenCV(benchmark::State& state) {
    Fixture& f = Photo();
    cv::Mat dst;
    for (auto _ : pxbench::Timed(state, "BM_ColorToGray_OpenCV/" + std::to_string(state.range(0)))) {
        cv::cvtColor(f.colourMat, dst, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(dst.data);
    }
    Pixels(state, kPixels);
}
// The range is inclusive, so -1 to 16 gives 18 modes with five repetitions each. Applied to both
// functions to keep their arguments paired; the shorter minimum time holds down the length of the
// whole series.
void Modes(benchmark::internal::Benchmark* b) {
    b->DenseRange(-1, 16)->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(0.2);
}
BENCHMARK(BM_ColorToGray_Ours)->Apply(Modes);
BENCHMARK(BM_ColorToGray_OpenCV)->Apply(Modes);

// ---- crop -----------------------------------------------------------------

const tagRECT kCropRect = {450, 380, 3650, 2700};

// The rate counts the pixels of the cut-out, not of the photo: 3650 - 450 = 3200 by 2700 - 380 =
// 2320, about 7.4 million.
void BM_Crop_Ours(benchmark::State& state) {
    Fixture& f = Photo();
    CRawImage dst;
    for (auto _ : pxbench::Timed(state, "BM_Crop_Ours")) {
        f.colour.Crop(&dst, kCropRect);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
    Pixels(state, static_cast<int64_t>(kCropRect.right - kCropRect.left) * (kCropRect.bottom - kCropRect.top));
}
void BM_Crop_OpenCV(benchmark::State& state) {
    Fixture& f = Photo();
    const cv::Rect r(kCropRect.left, kCropRect.top, kCropRect.right - kCropRect.left, kCropRect.bottom - kCropRect.top);
    for (auto _ : pxbench::Timed(state, "BM_Crop_OpenCV")) {
        // Selecting a rectangle only makes a new header on the old pixels. The clone is what
        // copies them, and without it there would be nothing to time.
        cv::Mat dst = f.colourMat(r).clone();
        benchmark::DoNotOptimize(dst.data);
    }
    Pixels(state, static_cast<int64_t>(r.width) * r.height);
}
BENCHMARK(BM_Crop_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Crop_OpenCV)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- reduce by 2 ----------------------------------------------------------

void BM_ReduceColor_Ours(benchmark::State& state) {
    Fixture& f = Photo();
    CRawImage dst;
    for (auto _ : pxbench::Timed(state, "BM_ReduceColor_Ours")) {
        f.colour.ReduceImage(&dst, 2);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
    Pixels(state, kPixels);
}
void BM_ReduceColor_OpenCV(benchmark::State& state) {
    Fixture& f = Photo();
    cv::Mat dst;
    for (auto _ : pxbench::Timed(state, "BM_ReduceColor_OpenCV")) {
        // At exactly half size INTER_AREA is the mean of each 2 x 2 block. The scale factors are 0
        // because the target size is given.
        cv::resize(f.colourMat, dst, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(dst.data);
    }
    Pixels(state, kPixels);
}
// The same reduction with one byte per pixel instead of three, to show the two code paths apart.
void BM_ReduceGray_Ours(benchmark::State& state) {
    Fixture& f = Photo();
    CRawImage dst;
    for (auto _ : pxbench::Timed(state, "BM_ReduceGray_Ours")) {
        f.gray.ReduceImage(&dst, 2);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
    Pixels(state, kPixels);
}
void BM_ReduceGray_OpenCV(benchmark::State& state) {
    Fixture& f = Photo();
    cv::Mat dst;
    for (auto _ : pxbench::Timed(state, "BM_ReduceGray_OpenCV")) {
        cv::resize(f.grayMat, dst, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(dst.data);
    }
    Pixels(state, kPixels);
}
BENCHMARK(BM_ReduceColor_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReduceColor_OpenCV)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReduceGray_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReduceGray_OpenCV)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- 3 x 3 mean -----------------------------------------------------------

// The smoothing works in place: each run smooths a fresh copy, and the copy
// is timed on the OpenCV side too.
void BlurOurs(benchmark::State& state, int mode, const char* name) {
    Fixture& f = Photo();
    CRawImage work;
    for (auto _ : pxbench::Timed(state, name)) {
        // Smoothing the previous result again would change the input from run to run, so each
        // iteration starts from the untouched gray picture.
        work.Copy(&f.gray);
        work.coBlurAverage_c(nullptr, mode);
        benchmark::DoNotOptimize(work.m_lpBits);
    }
    Pixels(state, kPixels);
}
// The two variants differ only in the mode passed on, 1 for the centred and 0 for the corner form.
// The string must repeat the function's name, as the time is recorded under it.
void BM_BlurCentred_Ours(benchmark::State& state) { BlurOurs(state, 1, "BM_BlurCentred_Ours"); }
void BM_BlurCorner_Ours(benchmark::State& state) { BlurOurs(state, 0, "BM_BlurCorner_Ours"); }
// cv::blur centres its kernel by default, so both OpenCV names run identical work. The second
// exists to give the corner variant a partner, not because OpenCV computes that variant here.
void BlurOpenCV(benchmark::State& state, const char* name) {
    Fixture& f = Photo();
    cv::Mat work, dst;
    for (auto _ : pxbench::Timed(state, name)) {
        f.grayMat.copyTo(work);
        cv::blur(work, dst, cv::Size(3, 3));
        benchmark::DoNotOptimize(dst.data);
    }
    Pixels(state, kPixels);
}
void BM_BlurCentred_OpenCV(benchmark::State& state) { BlurOpenCV(state, "BM_BlurCentred_OpenCV"); }
void BM_BlurCorner_OpenCV(benchmark::State& state) { BlurOpenCV(state, "BM_BlurCorner_OpenCV"); }
BENCHMARK(BM_BlurCentred_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BlurCentred_OpenCV)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BlurCorner_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BlurCorner_OpenCV)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- horizontal flip ------------------------------------------------------

void BM_FlipColor_Ours(benchmark::State& state) {
    Fixture& f = Photo();
    CRawImage dst;
    for (auto _ : pxbench::Timed(state, "BM_FlipColor_Ours")) {
        f.colour.FlipHori(&dst);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
    Pixels(state, kPixels);
}
void BM_FlipColor_OpenCV(benchmark::State& state) {
    Fixture& f = Photo();
    cv::Mat dst;
    for (auto _ : pxbench::Timed(state, "BM_FlipColor_OpenCV")) {
        // Flip code 1 mirrors left to right. The three bytes of a pixel keep their order; only
        // whole pixels change places.
        cv::flip(f.colourMat, dst, 1);
        benchmark::DoNotOptimize(dst.data);
    }
    Pixels(state, kPixels);
}
// The one-byte counterpart of the colour flip, where reversing the bytes of a row is the entire
// job.
void BM_FlipGray_Ours(benchmark::State& state) {
    Fixture& f = Photo();
    CRawImage dst;
    for (auto _ : pxbench::Timed(state, "BM_FlipGray_Ours")) {
        f.gray.FlipHori(&dst);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
    Pixels(state, kPixels);
}
void BM_FlipGray_OpenCV(benchmark::State& state) {
    Fixture& f = Photo();
    cv::Mat dst;
    for (auto _ : pxbench::Timed(state, "BM_FlipGray_OpenCV")) {
        cv::flip(f.grayMat, dst, 1);
        benchmark::DoNotOptimize(dst.data);
    }
    Pixels(state, kPixels);
}
BENCHMARK(BM_FlipColor_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FlipColor_OpenCV)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FlipGray_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FlipGray_OpenCV)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- perspective crop -----------------------------------------------------

const int kCardW = 1000, kCardH = 630;
// Eight values as x, y pairs, passed on to PerspectiveTransform in this order. They are the card
// corners of DrawPhoto, with bottom left before bottom right.
const int kCorners[8] = {500, 420, 3480, 600, 380, 2480, 3620, 2650};  // TL, TR, BL, BR

// Loops over state directly, without Timed, so this pair leaves no entry there. The rate counts
// the 1000 x 630 output pixels.
void BM_Perspective_Ours(benchmark::State& state) {
    Fixture& f = Photo();
    CRawImage dst;
    for (auto _ : state) {
        f.colour.PerspectiveTransform(&dst, kCorners[0], kCorners[1], kCorners[2], kCorners[3], kCorners[4],
                                      kCorners[5], kCorners[6], kCorners[7], kCardW, kCardH);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
    Pixels(state, static_cast<int64_t>(kCardW) * kCardH);
}
void BM_Perspective_OpenCV(benchmark::State& state) {
    Fixture& f = Photo();
    // src and dst must list the corners in the same order, as each point is matched with the one
    // at the same index.
    const cv::Point2f src[4] = {{500, 420}, {3480, 600}, {380, 2480}, {3620, 2650}};
    // The corners map to the centres of the outermost pixels, so the far corner is (999, 629) and
    // not (1000, 630).
    const cv::Point2f dst[4] = {{0, 0}, {kCardW - 1.0f, 0}, {0, kCardH - 1.0f}, {kCardW - 1.0f, kCardH - 1.0f}};
    // Solved once before the loop, so the OpenCV time covers the warp alone, while our call
    // receives the corners anew in each iteration.
    const cv::Mat m = cv::getPerspectiveTransform(src, dst);
    cv::Mat out;
    for (auto _ : state) {
        // m maps photo to card; without the inverse-map flag, warpPerspective inverts it itself to
        // look up a source position for each output pixel. Positions outside the photo become
        // white.
        cv::warpPerspective(f.colourMat, out, m, cv::Size(kCardW, kCardH), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
    Pixels(state, static_cast<int64_t>(kCardW) * kCardH);
}
BENCHMARK(BM_Perspective_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Perspective_OpenCV)->Unit(benchmark::kMillisecond);


}  // namespace

// The note keys leave out the BM_ prefix and the library suffix: BM_ColorToGray_Ours/4 appears as
// ColorToGray/4. A renamed benchmark or a renumbered mode needs its key changed as well.
int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        // Where the mode's rule asks for more than OpenCV's fixed-point weights.
        const std::map<std::string, std::string> notes = {
            {"ColorToGray/4", "(running maximum in scan order: blocks that raise it run pixel by pixel)"},
            {"ColorToGray/10", "(double-precision weights: integer form plus a check for exact multiples of 1/1000)"},
            {"ColorToGray/13", "(deviation test, then mode 10's weights with the same check)"},
            {"ColorToGray/5", "(luminance of three separately divided products)"},
            {"ColorToGray/6", "(luminance of three separately divided products)"},
            {"ColorToGray/7", "(luminance of three separately divided products)"},
            {"ColorToGray/8", "(luminance of three separately divided products)"},
            {"ColorToGray/9", "(luminance of three separately divided products)"},
            {"BlurCentred", "(reported only)"},
        };
        pxbench::PrintOursOpenCVMedians("the centred mean is reported only", r, 24, notes);
    });
}
