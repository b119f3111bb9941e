// The filter library, the sharpness measure and skew detection against
// OpenCV on the same pixels, single-threaded. Prints the time ratio of each
// pair (ours / OpenCV) after the runs.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/filters/CannyDetector.h"
#include "image/filters/FilterLib.h"
#include "image/core/RawImage.h"
#include "image/measures/RegionGradient.h"
#include "image/measures/SkewDetector.h"

namespace {

// A card photo: light card with text, frame lines and a portrait on a dark
// background, slightly blurred, with noise.
cv::Mat DrawCardMat(int width, int height) {
    cv::Mat m(height, width, CV_8UC1, cv::Scalar(70));
    // The same margin is used on both axes: 106 pixels at a width of 1280.
    const int margin = width / 12;
    cv::rectangle(m, cv::Rect(margin, margin, width - 2 * margin, height - 2 * margin), cv::Scalar(215), cv::FILLED,
                  cv::LINE_AA);
    cv::circle(m, cv::Point(margin + width / 7, height / 3), width / 14, cv::Scalar(90), cv::FILLED, cv::LINE_AA);
    // The line drops by 4 pixels over its length, so its edge crosses pixel rows instead of lying
    // on one.
    cv::line(m, cv::Point(margin + 10, height / 2), cv::Point(width - margin - 10, height / 2 + 4), cv::Scalar(40), 2,
             cv::LINE_AA);
    // Text size and line spacing follow the height, so both benchmark sizes show a similar card:
    // the scale is about 1.03 at 720 rows and 4.29 at 3000.
    const double scale = height / 700.0;
    const char* words[] = {"NAME ZHANG WEI", "SEX M  NATION HAN", "BORN 1990 01 23", "ADDRESS 88 ROAD 12",
                           "NO 110101199001231234", "VALID 2020-2030"};
    // The stroke width follows the scale too and is at least 1: it comes out as 2 at 720 rows and
    // 8 at 3000.
    for (int i = 0; i < 6; ++i)
        cv::putText(m, words[i], cv::Point(margin + width / 4, margin + static_cast<int>((90 + 80 * i) * scale)),
                    cv::FONT_HERSHEY_SIMPLEX, 1.4 * scale, cv::Scalar(30), std::max(1, static_cast<int>(2 * scale)),
                    cv::LINE_AA);
    cv::GaussianBlur(m, m, cv::Size(3, 3), 0.8);
    // Signed, because the noise goes below zero as well as above it.
    cv::Mat noise(height, width, CV_8SC1);
    // The upper bound of randu is exclusive, so the noise runs from -6 to 6.
    cv::randu(noise, cv::Scalar(-6), cv::Scalar(7));
    cv::Mat out;
    // The sum is formed in 16 bits and then converted back with saturation. A pixel of 3 with
    // noise -6 becomes 0, where plain 8-bit arithmetic would wrap it to 253.
    m.convertTo(out, CV_16S);
    out += noise;
    out.convertTo(m, CV_8U);
    return m;
}

void ToRawImage(const cv::Mat& m, CRawImage& image) {
    image.Init(m.cols, m.rows, 8, 300);
    // Copied row by row, because the two images may pad their rows differently.
    for (int y = 0; y < m.rows; ++y) std::memcpy(image.m_lpRows[y], m.ptr(y), static_cast<size_t>(m.cols));
}

cv::Mat AsMat(CRawImage& image) {
    // Wraps the pixels without copying them. The image has to outlive the Mat, and another Init on
    // it could leave the Mat pointing at an old buffer. The line size is passed so that padded
    // rows are stepped over correctly.
    return cv::Mat(image.m_nHeight, image.m_nWidth, CV_8UC1, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
}

struct Fixture {
    CRawImage image;
    // A view of the pixels in image, so both libraries read the very same memory.
    cv::Mat mat;
};

Fixture& Card(int width, int height) {
    static std::map<std::pair<int, int>, Fixture*> cache;
    // A reference to the map slot: operator[] inserts a null pointer for a new size, and the
    // assignment below then fills the slot in place.
    Fixture*& f = cache[{width, height}];
    if (!f) {
        f = new Fixture;
        ToRawImage(DrawCardMat(width, height), f->image);
        // Must follow ToRawImage, whose Init sets up the buffer that this view points into.
        f->mat = AsMat(f->image);
    }
    return *f;
}

// Runs one(fixture) per iteration on the card of the benchmark's size.
template <typename One>
void OnCard(benchmark::State& state, One one) {
    // Width and height come from the Args pairs in Sizes, in that order.
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // Fetched ahead of the loop, so drawing the card on first use is not timed.
    Fixture& f = Card(w, h);
    for (auto _ : state) one(f);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
    // Items are pixels, which makes the reported rate pixels per second: one pass over 1280 x 720
    // counts 921,600.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
}

// ---- Canny -----------------------------------------------------------------

void BM_Canny_Ours(benchmark::State& state) {
    CRawImage dst;
    OnCard(state, [&](Fixture& f) {
        // The detector is built anew in each iteration, so its construction is timed. Its
        // arguments have the values and order of the cv::Canny call in the partner benchmark and
        // must change together with them.
        CannyDetector d(11, 30, 3, false);
        benchmark::DoNotOptimize(d.Process(&f.image, dst));
    });
}

void BM_Canny_OpenCV(benchmark::State& state) {
    // Kept outside the loop: OpenCV reuses an output buffer of fitting size and type, so only the
    // first iteration allocates it.
    cv::Mat dst;
    OnCard(state, [&](Fixture& f) {
        cv::Canny(f.mat, dst, 11, 30, 3, false);
        benchmark::DoNotOptimize(dst.data);
    });
}

// ---- Mean blur ---------------------------------------------------------------

void BM_MeanBlurEX_Ours(benchmark::State& state) {
    CRawImage dst;
    OnCard(state, [&](Fixture& f) { benchmark::DoNotOptimize(MeanBlurEX(&dst, &f.image, 3, 0, 0)); });
}

void BM_MeanBlurEX_OpenCV(benchmark::State& state) {
    cv::Mat dst;
    OnCard(state, [&](Fixture& f) {
        // Pixels beyond the edge count as zero. In an even area of value 90, a corner pixel comes
        // out as 4 * 90 / 9 = 40.
        cv::blur(f.mat, dst, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    });
}

// ---- Sobel -------------------------------------------------------------------

void BM_Sobel_Ours(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // Rows come first, then columns. Both matrices are made outside the timed loop and reused, as
    // dx and dy are on the OpenCV side.
    MatData<int> dx(h, w), dy(h, w);
    OnCard(state, [&](Fixture& f) { benchmark::DoNotOptimize(Sobel(dx, dy, &f.image)); });
}

// OpenCV 4.6 derives 8-bit images into at most 16-bit integers (CV_32S is not
// offered for an 8-bit source), so the pair runs with CV_16S.
void BM_Sobel_OpenCV(benchmark::State& state) {
    cv::Mat dx, dy;
    OnCard(state, [&](Fixture& f) {
        // Sixteen bits are enough for a 3 x 3 Sobel on 8-bit pixels, whose largest magnitude is 4
        // * 255 = 1020.
        cv::Sobel(f.mat, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(f.mat, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dx.data);
        benchmark::DoNotOptimize(dy.data);
    });
}

// ---- Sharpness: gradient type 3 (mean Sobel magnitude) -----------------------

void BM_GradientType3_Ours(benchmark::State& state) {
    CCalRegionGradient g;
    OnCard(state, [&](Fixture& f) {
        // Covers the whole image, with right and bottom one past the last pixel.
        const tagRECT all{0, 0, f.image.m_nWidth, f.image.m_nHeight};
        benchmark::DoNotOptimize(g.GetRegionGradient(f.image, all, 3));
    });
}

void BM_GradientType3_OpenCV(benchmark::State& state) {
    cv::Mat dx, dy, mag;
    OnCard(state, [&](Fixture& f) {
        // Float output, because cv::magnitude accepts only floating-point input.
        cv::Sobel(f.mat, dx, CV_32F, 1, 0, 3);
        cv::Sobel(f.mat, dy, CV_32F, 0, 1, 3);
        cv::magnitude(dx, dy, mag);
        // The sum is not divided by the pixel count. That single division would not show in the
        // time.
        benchmark::DoNotOptimize(cv::sum(mag)[0]);
    });
}

// ---- Gaussian blur (reported only) ---------------------------------------------

void BM_GaussianBlur_Ours(benchmark::State& state) {
    CRawImage dst;
    OnCard(state, [&](Fixture& f) { benchmark::DoNotOptimize(GaussianBlur(&dst, &f.image, 3, 1.0, 0, 0)); });
}

void BM_GaussianBlur_OpenCV(benchmark::State& state) {
    cv::Mat dst;
    OnCard(state, [&](Fixture& f) {
        // Kernel size 3 and sigma 1.0 as in the call to our GaussianBlur, with zeros beyond the
        // edge.
        cv::GaussianBlur(f.mat, dst, cv::Size(3, 3), 1.0, 1.0, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    });
}

// ---- Skew detection alone (reported only) -------------------------------------

// An A4 page at 300 dpi, 1-bit: lines of text turned by 2 degrees.
CRawImage& SkewPage() {
    static CRawImage* page = nullptr;
    if (!page) {
        const int w = 2480, h = 3508;
        cv::Mat m(h, w, CV_8UC1, cv::Scalar(255));
        const char* words[] = {"THE QUICK BROWN FOX", "JUMPS OVER THE LAZY", "DOG 0123456789", "PACK MY BOX WITH",
                               "FIVE DOZEN LIQUOR JUGS"};
        // Forty lines in two columns. The last baseline is at 200 + 39 * 80 = 3320, still inside
        // the 3508 rows.
        for (int line = 0; line < 40; ++line)
            for (int col = 0; col < 2; ++col)
                cv::putText(m, words[(line + col) % 5], cv::Point(150 + col * 1150, 200 + line * 80),
                            cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(0), 4);
        cv::Mat turned;
        // Turned about the page centre. The corners uncovered by the turn are filled with white,
        // since black wedges there would be packed as ink below.
        cv::warpAffine(m, turned, cv::getRotationMatrix2D(cv::Point2f(w / 2.0f, h / 2.0f), 2.0, 1.0), m.size(),
                       cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
        page = new CRawImage;
        page->Init(w, h, 1, 300);
        // Packs dark pixels as set bits, leftmost pixel in the highest bit: x = 10 goes to byte 1
        // with mask 0x80 >> 2 = 0x20. Bits are only ever set here, so the page relies on Init
        // leaving its rows at zero.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (turned.at<unsigned char>(y, x) < 128)
                    page->m_lpRows[y][x >> 3] = static_cast<unsigned char>(page->m_lpRows[y][x >> 3] | (0x80 >> (x & 7)));
    }
    return *page;
}

void BM_DetectSkew_Ours(benchmark::State& state) {
    CRawImage& page = SkewPage();
    double slope = 0;
    // The assignment keeps the slope of the last iteration for the label, where the detected value
    // can be read beside the time.
    for (auto _ : state) benchmark::DoNotOptimize(slope = page.DetectSkew());
    state.SetLabel("2480x3508 1-bit, slope " + std::to_string(slope));
}
BENCHMARK(BM_DetectSkew_Ours)->Unit(benchmark::kMillisecond);

void Sizes(benchmark::internal::Benchmark* b) {
    // The larger size has about 13 times the pixels of the smaller (12,000,000 against 921,600),
    // so a cost that does not grow in line with the image shows up between them.
    b->Args({1280, 720})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
}

// Registered in pairs whose names differ only in the ending, _Ours or _OpenCV. A new filter needs
// both halves to get a ratio.
BENCHMARK(BM_Canny_Ours)->Apply(Sizes);
BENCHMARK(BM_Canny_OpenCV)->Apply(Sizes);
BENCHMARK(BM_MeanBlurEX_Ours)->Apply(Sizes);
BENCHMARK(BM_MeanBlurEX_OpenCV)->Apply(Sizes);
BENCHMARK(BM_Sobel_Ours)->Apply(Sizes);
BENCHMARK(BM_Sobel_OpenCV)->Apply(Sizes);
BENCHMARK(BM_GradientType3_Ours)->Apply(Sizes);
BENCHMARK(BM_GradientType3_OpenCV)->Apply(Sizes);
BENCHMARK(BM_GaussianBlur_Ours)->Apply(Sizes);
BENCHMARK(BM_GaussianBlur_OpenCV)->Apply(Sizes);


}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target 1.0 each; GaussianBlur reported only", 32);
        std::printf("  Sobel: our two matrices hold 32-bit integers, twice the bytes of OpenCV's CV_16S\n");
    });
}
