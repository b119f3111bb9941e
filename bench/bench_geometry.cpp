// Scaling, quarter turns, rotation by angle, shape correction and the
// perspective warp against OpenCV on the same 24-bit pixels (the quarter
// turns on 8-bit pixels too), single-threaded. Prints the ratio of the
// medians of each pair at the end.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "image/geometry/ImageScale.h"
#include "image/core/RawImage.h"

namespace {

// A photo-like picture: smooth gradients with a little texture.
CRawImage MakeImage(int w, int h) {
    CRawImage img;
    img.Init(w, h, 24, 300);
    // The fixed seed makes the picture the same in every run, so timings can be compared between
    // runs.
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A linear congruential step that relies on unsigned wrap-around at 32 bits. The first
            // pixel gets 1103527590, whose bits 16 to 19 give a noise of 6.
            seed = seed * 1103515245u + 12345u;
            // Takes four bits from the upper half, because the lowest bits of such a generator
            // repeat after very short periods.
            const int noise = static_cast<int>((seed >> 16) & 15);
            unsigned char* p = img.m_lpRows[y] + 3 * x;
            // The slopes are slow: the first channel rises by one every 16 columns. The mask
            // matters only on the large picture, where the last columns reach 249 + 15 = 264 and
            // wrap to 8.
            p[0] = static_cast<unsigned char>((x / 16 + noise) & 0xFF);
            p[1] = static_cast<unsigned char>((y / 12 + noise) & 0xFF);
            p[2] = static_cast<unsigned char>(((x + y) / 28 + noise) & 0xFF);
        }
    return img;
}

// Any width other than 1280 selects the large picture. Both are built on the first call, whichever
// is asked for, and the benchmarks make that call before their loops.
const CRawImage& Image(int w) {
    static CRawImage small = MakeImage(1280, 960);
    static CRawImage large = MakeImage(4000, 3000);
    return w == 1280 ? small : large;
}

// The blue plane of the same picture as an 8-bit image.
CRawImage MakeGray(const CRawImage& colour) {
    CRawImage gray;
    gray.Init(colour.m_nWidth, colour.m_nHeight, 8, 300);
    for (int y = 0; y < colour.m_nHeight; ++y)
        for (int x = 0; x < colour.m_nWidth; ++x) gray.m_lpRows[y][x] = colour.m_lpRows[y][3 * x];
    return gray;
}

const CRawImage& GrayImage(int w) {
    static CRawImage small = MakeGray(Image(1280));
    static CRawImage large = MakeGray(Image(4000));
    return w == 1280 ? small : large;
}

// Borrows the pixels, so the image must outlive the matrix, and passes the line length because
// rows may be padded. Every depth other than 8 is taken as three bytes per pixel, so a packed
// 1-bit image must not come here.
cv::Mat View(const CRawImage& img) {
    return cv::Mat(img.m_nHeight, img.m_nWidth, img.m_nBitCount == 8 ? CV_8UC1 : CV_8UC3, img.m_lpBits,
                   static_cast<size_t>(img.m_nLineBytes));
}

const double kFactor = 0.6;

// A card photographed at a slant, cut out to 1000 x 630.
const int kCardW = 1000, kCardH = 630;
// Positions in the 4000 x 3000 picture as x, y pairs. They reach 3620 and 2650, so they do not fit
// the small picture.
const int kCorners[8] = {500, 420, 3480, 600, 380, 2480, 3620, 2650};  // TL, TR, BL, BR
const double kAngle = 0.05;

// The corners of a quadrilateral inside the image whose sides meet above it.
void Quad(int w, int h, tagPOINT q[4]) {
    // The order is top left, top right, bottom left, bottom right, not a walk around the outline.
    // For 1280 x 960 the corners are (128, 120), (1174, 160), (91, 854) and (1227, 823).
    q[0] = tagPOINT{w / 10, h / 8};
    q[1] = tagPOINT{w - w / 12, h / 6};
    q[2] = tagPOINT{w / 14, h - h / 9};
    q[3] = tagPOINT{w - w / 24, h - h / 7};
}

void BM_Resize_Ours(benchmark::State& state) {
    const CRawImage& src = Image(static_cast<int>(state.range(0)));
    // The resize works in place: the fresh copy, and the release of the last
    // result it replaces, stay outside the timing, as OpenCV keeps its
    // source and reuses its output.
    CRawImage img;
    for (auto _ : state) {
        state.PauseTiming();
        img = src;
        state.ResumeTiming();
        CImageScale::ResizeImage(&img, kFactor);
        benchmark::DoNotOptimize(img.m_lpBits);
    }
}
void BM_Resize_OpenCV(benchmark::State& state) {
    const cv::Mat src = View(Image(static_cast<int>(state.range(0))));
    cv::Mat dst;
    for (auto _ : state) {
        // An empty size makes OpenCV derive the output from the factors: 1280 x 960 becomes 768 x
        // 576. The first pass allocates dst and later passes reuse it.
        cv::resize(src, dst, cv::Size(), kFactor, kFactor, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
}

void BM_ScaleNearest_Ours(benchmark::State& state) {
    // Copied once, before the loop, to obtain a non-const source. The result goes to a separate
    // image, so no fresh copy is needed per pass.
    CRawImage src = Image(static_cast<int>(state.range(0)));
    CRawImage dst;
    for (auto _ : state) {
        CImageScale::ImageScale(&src, &dst, kFactor, kFactor, false);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void BM_ScaleNearest_OpenCV(benchmark::State& state) {
    const cv::Mat src = View(Image(static_cast<int>(state.range(0))));
    cv::Mat dst;
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(), kFactor, kFactor, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(dst.data);
    }
}

void TurnOurs(benchmark::State& state, const CRawImage& image) {
    CRawImage src = image;
    CRawImage dst;
    // The second benchmark argument, 1 to 3, goes to Rotate unchanged as the turn code. TurnOpenCV
    // translates the same number through its table.
    const unsigned long code = static_cast<unsigned long>(state.range(1));
    for (auto _ : state) {
        src.Rotate(&dst, code, 0.0);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void TurnOpenCV(benchmark::State& state, const CRawImage& image) {
    const cv::Mat src = View(image);
    const int codes[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    // Codes 1, 2 and 3 pick 90 degrees clockwise, 180 degrees and 90 degrees counter-clockwise.
    // Nothing checks the range, so the registration must not pass other codes.
    const int code = codes[state.range(1) - 1];
    cv::Mat dst;
    for (auto _ : state) {
        cv::rotate(src, dst, code);
        benchmark::DoNotOptimize(dst.data);
    }
}
void BM_Turn_Ours(benchmark::State& state) { TurnOurs(state, Image(static_cast<int>(state.range(0)))); }
void BM_Turn_OpenCV(benchmark::State& state) { TurnOpenCV(state, Image(static_cast<int>(state.range(0)))); }
void BM_TurnGray_Ours(benchmark::State& state) { TurnOurs(state, GrayImage(static_cast<int>(state.range(0)))); }
void BM_TurnGray_OpenCV(benchmark::State& state) { TurnOpenCV(state, GrayImage(static_cast<int>(state.range(0)))); }

void RotateExOurs(benchmark::State& state, const CRawImage& image) {
    CRawImage src = image;
    CRawImage dst;
    for (auto _ : state) {
        src.RotateEx(&dst, 0, kAngle, 1, 1, 1);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void RotateExOpenCV(benchmark::State& state, const CRawImage& image) {
    const cv::Mat src = View(image);
    // The middle in pixel-centre coordinates: columns 0 to 1279 have their centre at 639.5, not
    // 640.
    const cv::Point2f centre((src.cols - 1) * 0.5f, (src.rows - 1) * 0.5f);
    // OpenCV expects degrees and turns counter-clockwise for positive values. The 0.05 radians
    // become about 2.86 degrees, and the minus sign makes the turn clockwise.
    const cv::Mat m = cv::getRotationMatrix2D(centre, -kAngle * 180 / M_PI, 1.0);
    cv::Mat dst;
    for (auto _ : state) {
        // The output keeps the source size, so corners turned outside are cut off and the
        // uncovered areas are filled with white.
        cv::warpAffine(src, dst, m, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(dst.data);
    }
}
void BM_RotateEx_Ours(benchmark::State& state) { RotateExOurs(state, Image(static_cast<int>(state.range(0)))); }
void BM_RotateEx_OpenCV(benchmark::State& state) { RotateExOpenCV(state, Image(static_cast<int>(state.range(0)))); }
void BM_RotateExGray_Ours(benchmark::State& state) {
    RotateExOurs(state, GrayImage(static_cast<int>(state.range(0))));
}
void BM_RotateExGray_OpenCV(benchmark::State& state) {
    RotateExOpenCV(state, GrayImage(static_cast<int>(state.range(0))));
}

// The gray picture thresholded: 1-bit for ours, bytes of 0 and 255 for
// OpenCV (which has no 1-bit images).
CRawImage MakeBits(const CRawImage& gray, bool packed) {
    CRawImage out;
    out.Init(gray.m_nWidth, gray.m_nHeight, packed ? 1 : 8, 300);
    for (int y = 0; y < gray.m_nHeight; ++y)
        for (int x = 0; x < gray.m_nWidth; ++x) {
            // The source value is x / 16 plus noise of 0 to 15, so columns below 400 are all
            // black, those from 400 to 639 are mixed, and white follows. On the large picture,
            // values that wrapped past 255 bring black back near the right edge.
            const bool black = gray.m_lpRows[y][x] < 40;
            // In the packed form a set bit means black and the leftmost pixel sits in the highest
            // bit: x = 10 sets 0x20 in byte 1. White pixels are not written, so they keep what
            // Init put there.
            if (!packed)
                out.m_lpRows[y][x] = black ? 0 : 255;
            else if (black)
                out.m_lpRows[y][x >> 3] = static_cast<unsigned char>(out.m_lpRows[y][x >> 3] | (0x80 >> (x & 7)));
        }
    return out;
}
void BM_RotateExBits_Ours(benchmark::State& state) {
    // Both sizes are converted on the first call, ahead of the timed loop, and kept for later
    // calls.
    static const CRawImage small = MakeBits(GrayImage(1280), true), large = MakeBits(GrayImage(4000), true);
    RotateExOurs(state, state.range(0) == 1280 ? small : large);
}
void BM_RotateExBits_OpenCV(benchmark::State& state) {
    static const CRawImage small = MakeBits(GrayImage(1280), false), large = MakeBits(GrayImage(4000), false);
    RotateExOpenCV(state, state.range(0) == 1280 ? small : large);
}

void BM_ShapeCorrect_Ours(benchmark::State& state) {
    CRawImage src = Image(static_cast<int>(state.range(0)));
    tagPOINT q[4];
    Quad(src.m_nWidth, src.m_nHeight, q);
    CRawImage dst;
    for (auto _ : state) {
        src.ShapeCorrect(&dst, 0, q[0], q[1], q[2], q[3]);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void BM_ShapeCorrect_OpenCV(benchmark::State& state) {
    const CRawImage& img = Image(static_cast<int>(state.range(0)));
    const cv::Mat src = View(img);
    tagPOINT q[4];
    Quad(img.m_nWidth, img.m_nHeight, q);
    // The same output size as the shape correction: the quad's bounding box.
    const int w = std::max(q[1].x, q[3].x) - std::min(q[0].x, q[2].x);
    // For the small picture the box is 1227 - 91 = 1136 wide and 854 - 120 = 734 high.
    const int h = std::max(q[3].y, q[2].y) - std::min(q[0].y, q[1].y);
    // The transform runs from the output rectangle to the quadrilateral, that is, from result to
    // source. Both lists must keep the same corner order, or the picture would come out twisted.
    const cv::Point2f from[4] = {{0, 0}, {float(w), 0}, {0, float(h)}, {float(w), float(h)}};
    const cv::Point2f to[4] = {{float(q[0].x), float(q[0].y)}, {float(q[1].x), float(q[1].y)},
                               {float(q[2].x), float(q[2].y)}, {float(q[3].x), float(q[3].y)}};
    const cv::Mat m = cv::getPerspectiveTransform(from, to);
    cv::Mat dst;
    for (auto _ : state) {
        // WARP_INVERSE_MAP tells OpenCV that the matrix already leads from output to source.
        // Without the flag it would invert the matrix first and sample the wrong places.
        cv::warpPerspective(src, dst, m, cv::Size(w, h), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP);
        benchmark::DoNotOptimize(dst.data);
    }
}

void BM_Perspective_Ours(benchmark::State& state) {
    CRawImage src = Image(4000);
    CRawImage dst;
    for (auto _ : state) {
        src.PerspectiveTransform(&dst, kCorners[0], kCorners[1], kCorners[2], kCorners[3], kCorners[4], kCorners[5],
                                 kCorners[6], kCorners[7], kCardW, kCardH);
        benchmark::DoNotOptimize(dst.m_lpBits);
    }
}
void BM_Perspective_OpenCV(benchmark::State& state) {
    const cv::Mat src = View(Image(4000));
    // Here the transform runs from source to output, the opposite of the shape correction above,
    // so the warp is called without WARP_INVERSE_MAP and OpenCV inverts the matrix itself.
    const cv::Point2f from[4] = {{float(kCorners[0]), float(kCorners[1])}, {float(kCorners[2]), float(kCorners[3])},
                                 {float(kCorners[4]), float(kCorners[5])}, {float(kCorners[6]), float(kCorners[7])}};
    // The corners land on the centres of the outermost pixels, (999, 629) at the bottom right,
    // rather than on the full width and height.
    const cv::Point2f to[4] = {{0, 0}, {kCardW - 1.0f, 0}, {0, kCardH - 1.0f}, {kCardW - 1.0f, kCardH - 1.0f}};
    const cv::Mat m = cv::getPerspectiveTransform(from, to);
    cv::Mat dst;
    for (auto _ : state) {
        cv::warpPerspective(src, dst, m, cv::Size(kCardW, kCardH), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar::all(255));
        benchmark::DoNotOptimize(dst.data);
    }
}

// The argument is the picture width that the benchmarks read as range(0). UseRealTime adds
// "/real_time" to the reported name, which PrintRatios cuts off again for its labels.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1280)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime(); }
void SizesAndCodes(benchmark::internal::Benchmark* b) {
    // Six runs per benchmark: each width with each of the three turn codes.
    for (int w : {1280, 4000})
        for (int code = 1; code <= 3; ++code) b->Args({w, code});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
// Only the large picture, because kCorners lies outside the small one.
void Card(benchmark::internal::Benchmark* b) { b->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime(); }

BENCHMARK(BM_Resize_Ours)->Apply(Sizes);
BENCHMARK(BM_Resize_OpenCV)->Apply(Sizes);
BENCHMARK(BM_ScaleNearest_Ours)->Apply(Sizes);
BENCHMARK(BM_ScaleNearest_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Turn_Ours)->Apply(SizesAndCodes);
BENCHMARK(BM_Turn_OpenCV)->Apply(SizesAndCodes);
BENCHMARK(BM_TurnGray_Ours)->Apply(SizesAndCodes);
BENCHMARK(BM_TurnGray_OpenCV)->Apply(SizesAndCodes);
BENCHMARK(BM_RotateEx_Ours)->Apply(Sizes);
BENCHMARK(BM_RotateEx_OpenCV)->Apply(Sizes);
BENCHMARK(BM_RotateExGray_Ours)->Apply(Sizes);
BENCHMARK(BM_RotateExGray_OpenCV)->Apply(Sizes);
BENCHMARK(BM_RotateExBits_Ours)->Apply(Sizes);
BENCHMARK(BM_RotateExBits_OpenCV)->Apply(Sizes);
BENCHMARK(BM_ShapeCorrect_Ours)->Apply(Sizes);
BENCHMARK(BM_ShapeCorrect_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Perspective_Ours)->Apply(Card);
BENCHMARK(BM_Perspective_OpenCV)->Apply(Card);

// ours / OpenCV per pair and size, target 1.0; where the operator has to do
// more than OpenCV's function, the label says what.
void PrintRatios(const pxbench::RatioReporter& reporter) {
    // Each name must match the middle part of a BM_..._Ours and BM_..._OpenCV pair registered
    // above. A new pair stays out of the table until it is added here.
    const struct { const char* what; const char* note; } pairs[] = {
        {"Resize", "-"},
        {"ScaleNearest", "double positions"},
        {"Turn", "-"},
        {"TurnGray", "-"},
        {"RotateEx", "double-precision blend"},
        {"RotateExGray", "double-precision blend"},
        {"RotateExBits", "1-bit, double blend"},
        {"ShapeCorrect", "double division per pixel"},
        {"Perspective", "float division per pixel"},
    };
    std::printf("\nratio ours / OpenCV, medians over repetitions, single thread\n");
    std::printf("  %-28s %-26s %6s  %s\n", "benchmark", "our extra work", "ratio", "target");
    for (const auto& p : pairs) {
        const std::string ours = std::string("BM_") + p.what + "_Ours";
        for (const auto& kv : reporter.Times()) {
            // Comparing one character beyond the name requires the slash that starts the
            // arguments, so only runs of exactly this benchmark match.
            if (kv.first.compare(0, ours.size() + 1, ours + "/") != 0) continue;
            // The arguments carry over to the partner's name: BM_Turn_Ours/1280/2/real_time leaves
            // "/1280/2/real_time", which leads to BM_Turn_OpenCV/1280/2/real_time and the label
            // Turn/1280/2.
            const std::string args = kv.first.substr(ours.size());
            const auto cv = reporter.Times().find(std::string("BM_") + p.what + "_OpenCV" + args);
            // A run whose partner was filtered out, or has no positive time, gets no line.
            if (cv == reporter.Times().end() || cv->second <= 0) continue;
            const double ratio = kv.second / cv->second;
            const std::string label = p.what + args.substr(0, args.find("/real_time"));
            // The mark uses the unrounded ratio, so 1.004 prints as 1.00 and still says "above".
            std::printf("  %-28s %-26s %6.2f  1.0%s  n=%zu\n", label.c_str(), p.note, ratio,
                        ratio <= 1.0 ? "" : "  above", reporter.Repetitions(kv.first));
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return pxbench::RunWithRatios(argc, argv, PrintRatios); }
