// The edge finder's run smearing (n = 20) on a 1-bit 1000 x 700 card
// picture against OpenCV's closing with 1 x 20 and 20 x 1 elements on the
// same pixels, single-threaded (target 1.5 each).
#include <opencv2/imgproc.hpp>

#include <cstdint>

#include "BenchRatio.h"
#include "image/core/BitPixels.h"
#include "template/steps/EdgeCropStep.h"

namespace {

using namespace libPelvarodinex;

// kN is both the smearing length and the length of OpenCV's element, so changing it keeps the two
// sides comparable.
constexpr int kW = 1000, kH = 700, kN = 20;

// A card: frame, photo block, text lines of letter-sized marks, noise.
bool Ink(int x, int y) {
    // The frame is 4 pixels thick: columns 40 to 43 and 956 to 959, rows 30 to 33 and 666 to 669.
    if (x >= 40 && x < 960 && y >= 30 && y < 670 && (x < 44 || x >= 956 || y < 34 || y >= 666)) return true;
    // Diagonal stripes, 3 pixels of ink in every 7 along a row.
    if (x >= 80 && x < 300 && y >= 90 && y < 380 && ((x + y) % 7 < 3)) return true;
    if (x >= 340 && x < 920 && y >= 90 && y < 620) {
        // Text lines repeat every 36 rows with ink in the first 18, and marks every 19 columns
        // with ink in the first 12. The basic gaps of 7 columns and 18 rows are thus shorter than
        // kN.
        const int line = (y - 90) / 36, inLine = (y - 90) % 36;
        const int glyph = (x - 340) % 19;
        // The last two tests cut holes into the marks: every fifth column, shifted from line to
        // line, and diagonal cuts. At (342, 90) line and inLine are 0 and glyph is 2, which gives
        // ink; at (341, 90) glyph is 1, which gives white.
        return inLine < 18 && glyph < 12 && ((x * 31 + line * 17) % 5 != 0) && ((glyph + inLine) % 4 != 1);
    }
    // Scattered specks, about one pixel in 997. The unsigned casts let the products wrap in a
    // defined way, so the picture is the same in each run.
    return ((static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u)) % 997 == 0;
}

const CRawImage& Card() {
    static CRawImage image = [] {
        CRawImage img;
        img.Init(kW, kH, 1, 300);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Ink(x, y)) pxbits::SetBlack(img.m_lpRows[y], x);
        return img;
    }();
    return image;
}

cv::Mat CardMat() {
    cv::Mat m(kH, kW, CV_8UC1);
    // Ink becomes 255 because OpenCV's closing fills dark gaps between bright pixels.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) m.at<uint8_t>(y, x) = Ink(x, y) ? 255 : 0;
    return m;
}

void Smear(benchmark::State& state, bool horizontal) {
    CAutoCropImage step;
    CRawImage image = Card();
    const tagRECT all = {0, 0, kW, kH};
    for (auto _ : state) {
        // Smearing twice gives the first result again, with the same work.
        if (horizontal)
            step.binSmearingHorz(image, all, kN);
        else
            step.binSmearingVert(image, all, kN);
        benchmark::DoNotOptimize(image.m_lpBits);
    }
}

void Close(benchmark::State& state, cv::Size element) {
    const cv::Mat src = CardMat();
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, element);
    // Declared outside the loop, so OpenCV allocates it in the first iteration and reuses it
    // afterwards.
    cv::Mat dst;
    for (auto _ : state) {
        cv::morphologyEx(src, dst, cv::MORPH_CLOSE, kernel);
        benchmark::DoNotOptimize(dst.data);
    }
}

void BM_SmearHorz_Ours(benchmark::State& s) { Smear(s, true); }
// cv::Size takes width first, so this element is 20 wide and 1 high and closes gaps along rows.
void BM_SmearHorz_OpenCV(benchmark::State& s) { Close(s, cv::Size(kN, 1)); }
void BM_SmearVert_Ours(benchmark::State& s) { Smear(s, false); }
void BM_SmearVert_OpenCV(benchmark::State& s) { Close(s, cv::Size(1, kN)); }

BENCHMARK(BM_SmearHorz_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmearHorz_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmearVert_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmearVert_OpenCV)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target 1.5 each", 12);
    });
}
