// The line segment detector (scale 0.8) against OpenCV's LSD with advanced
// refinement, the same parameters and the same pixels of a 1280 x 720 card
// photo, single-threaded. Ours includes turning the rows into doubles, as
// every caller does.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <vector>

#include "lines/lsd/LineDectorOnLSD.h"

namespace {

// A light card turned by 6 degrees on a mottled ground, with text, blurred
// and noisy like a camera frame.
cv::Mat DrawScene() {
    const int width = 1280, height = 720;
    cv::Mat ground(height, width, CV_8UC1);
    // The two waves add at most 12 + 8, so the ground stays between 60 and 100: no wrap in the
    // cast, and well below the card's 205.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ground.at<uint8_t>(y, x) = static_cast<uint8_t>(80 + 12 * std::sin(x * 0.05 + y * 0.02) +
                                                            8 * std::sin(x * 0.013 - y * 0.04));
    cv::RotatedRect card(cv::Point2f(640, 360), cv::Size2f(640, 404), -6.0f);
    cv::Point2f corners[4];
    card.points(corners);
    std::vector<cv::Point> poly;
    // fillConvexPoly needs whole-pixel corners here, so each may move by up to half a pixel and
    // the card's sides are only nearly at 6 degrees.
    for (const cv::Point2f& p : corners) poly.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(ground, poly, cv::Scalar(205), cv::LINE_AA);
    const char* words[] = {"NAME ZHANG WEI", "SEX M  NATION HAN", "BORN 1990 01 23", "NO 110101199001231234"};
    for (int i = 0; i < 4; ++i)
        cv::putText(ground, words[i], cv::Point(460, 260 + 60 * i), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(35), 2,
                    cv::LINE_AA);
    cv::GaussianBlur(ground, ground, cv::Size(0, 0), 1.6);
    cv::Mat noise(height, width, CV_8SC1);
    // A fixed state gives the same noise in each run, which keeps the segment counts comparable
    // between runs.
    cv::theRNG().state = 1234;
    // The upper bound is exclusive for integers, so the noise runs from -5 to 5.
    cv::randu(noise, cv::Scalar(-5), cv::Scalar(6));
    cv::Mat wide;
    // The sum is formed in signed 16 bits because the noise can be negative.
    ground.convertTo(wide, CV_16S);
    wide += noise;
    wide.convertTo(ground, CV_8U);
    return ground;
}

const cv::Mat& Scene() {
    // Built on the first call and then shared, so both benchmarks read identical pixels and the
    // drawing stays outside their timed loops.
    static const cv::Mat scene = DrawScene();
    return scene;
}

void BM_LsdCard_Ours(benchmark::State& state) {
    const cv::Mat& m = Scene();
    std::vector<double> pixels(static_cast<size_t>(m.cols) * m.rows);
    int count = 0;
    for (auto _ : state) {
        // Refilled on each pass, so the conversion of 1280 x 720 = 921600 pixels is timed and each
        // detection starts from the original values. The buffer has no row padding, hence the
        // stride of m.cols.
        for (int y = 0; y < m.rows; ++y) {
            const uint8_t* row = m.ptr(y);
            double* dst = &pixels[static_cast<size_t>(y) * m.cols];
            for (int x = 0; x < m.cols; ++x) dst[x] = row[x];
        }
        // A new detector per pass keeps m_vecLines from carrying over; its construction is timed,
        // while the OpenCV detector is built once before its loop.
        CLineDectorOnLSD lsd;
        count = 0;
        lsd.lsdEx(&count, pixels.data(), m.cols, m.rows);
        benchmark::DoNotOptimize(lsd.m_vecLines.data());
    }
    state.counters["segments"] = count;
}

void BM_LsdCard_OpenCV(benchmark::State& state) {
    const cv::Mat& m = Scene();
    // The 0 is the log threshold on the expected number of false alarms: a segment is kept when
    // fewer than one such false detection is expected in the image.
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_ADV, 0.8, 0.6, 2.0, 22.5, 0, 0.7, 1024);
    std::vector<cv::Vec4f> lines;
    for (auto _ : state) {
        lines.clear();
        lsd->detect(m, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["segments"] = static_cast<double>(lines.size());
}

BENCHMARK(BM_LsdCard_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsdCard_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) { r.PrintOursOpenCV("LSD", 12); });
}
