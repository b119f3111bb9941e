// Edge and line detectors of the video frame search against OpenCV on the
// same pixels, single-threaded. Prints the time ratio of each pair (ours /
// OpenCV) after the runs.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/CannyEdge.h"
#include "lines/card/PXLineDetector.h"

namespace {

// ---- Canny with a Gaussian of sigma 1 on a 1024 x 768 frame ----------------

const int kCannyWidth = 1024;
const int kCannyHeight = 768;
const double kSigma = 1.0, kLowRatio = 0.5, kHighRatio = 0.8;

// A card held in front of the camera: a light quadrilateral with text and a
// portrait on a darker, noisy background.
cv::Mat DrawFrame(int width, int height) {
    cv::Mat m(height, width, CV_8UC1, cv::Scalar(70));
    const std::vector<cv::Point> card = {{120, 110}, {900, 140}, {930, 650}, {100, 620}};
    cv::fillConvexPoly(m, card, cv::Scalar(215), cv::LINE_AA);
    cv::circle(m, cv::Point(250, 330), 90, cv::Scalar(60), cv::FILLED, cv::LINE_AA);
    for (int i = 0; i < 7; ++i)
        cv::putText(m, "SURNAME GIVEN 0123456789", cv::Point(400, 230 + 55 * i), cv::FONT_HERSHEY_SIMPLEX, 1.1,
                    cv::Scalar(35), 2, cv::LINE_AA);
    cv::Mat noise(height, width, CV_16SC1);
    cv::randu(noise, cv::Scalar(-6), cv::Scalar(7));
    cv::Mat wide;
    m.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(m, CV_8UC1);
    return m;
}

struct CannyFixture {
    CRawImage gray;
    cv::Mat mat;
    int high = 0, low = 0;
    CannyFixture() {
        mat = DrawFrame(kCannyWidth, kCannyHeight);
        gray.Init(kCannyWidth, kCannyHeight, 8, 300);
        for (int y = 0; y < kCannyHeight; ++y) std::memcpy(gray.m_lpRows[y], mat.ptr(y), kCannyWidth);
        // The thresholds CannyFilter takes from its histogram, for OpenCV.
        const size_t n = static_cast<size_t>(kCannyWidth) * kCannyHeight;
        std::vector<unsigned char> buffer(mat.data, mat.data + n), smoothed(n), map(n);
        std::vector<int> gx(n), gy(n), mag(n);
        libPelvarodinex::CCanyEdge c;
        c.GaussianSmooth(buffer.data(), kCannyWidth, kCannyHeight, kSigma, smoothed.data());
        c.DirGrad(smoothed.data(), kCannyWidth, kCannyHeight, gx.data(), gy.data());
        c.GradMagnitude(gx.data(), gy.data(), kCannyWidth, kCannyHeight, mag.data());
        c.NonmaxSuppress(mag.data(), gx.data(), gy.data(), kCannyWidth, kCannyHeight, map.data());
        c.EstimateThreshold(mag.data(), map.data(), kCannyWidth, kCannyHeight, &high, &low, kLowRatio, kHighRatio);
    }
};

CannyFixture& CannyFrame() {
    static CannyFixture* f = new CannyFixture;
    return *f;
}

void BM_CannyFilter_Ours(benchmark::State& state) {
    CannyFixture& f = CannyFrame();
    libPelvarodinex::CCanyEdge canny;
    CRawImage edges;
    for (auto _ : state) {
        canny.CannyFilter(f.gray, edges, kSigma, kLowRatio, kHighRatio);
        benchmark::DoNotOptimize(edges.m_lpBits);
    }
    state.SetItemsProcessed(state.iterations() * kCannyWidth * kCannyHeight);
}

// OpenCV's Gaussian of the same 7 taps and its Canny with the same
// thresholds and the L2 magnitude.
void BM_CannyFilter_OpenCV(benchmark::State& state) {
    CannyFixture& f = CannyFrame();
    cv::Mat blurred, edges;
    for (auto _ : state) {
        cv::GaussianBlur(f.mat, blurred, cv::Size(7, 7), kSigma, kSigma, cv::BORDER_REPLICATE);
        cv::Canny(blurred, edges, f.low, f.high, 3, true);
        benchmark::DoNotOptimize(edges.data);
    }
    state.SetItemsProcessed(state.iterations() * kCannyWidth * kCannyHeight);
}

BENCHMARK(BM_CannyFilter_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CannyFilter_OpenCV)->Unit(benchmark::kMillisecond);

// ---- Frame lines of a card in a 1280 x 720 camera frame -----------------

const int kFrameWidth = 1280;
const int kFrameHeight = 720;
const tagRECT kGuide = {320, 158, 960, 562};
const double kZoom = 0.4;
const int kDivisor = 8;

// A 640 x 404 card turned by 3 degrees on the guide region, with text, on a
// noisy darker ground, blurred as a camera does.
cv::Mat DrawCardFrame() {
    cv::Mat m(kFrameHeight, kFrameWidth, CV_8UC1, cv::Scalar(80));
    const cv::RotatedRect card(cv::Point2f(640, 360), cv::Size2f(640, 404), -3);
    cv::Point2f p[4];
    card.points(p);
    std::vector<cv::Point> quad;
    for (const cv::Point2f& q : p) quad.emplace_back(cvRound(q.x), cvRound(q.y));
    cv::fillConvexPoly(m, quad, cv::Scalar(200), cv::LINE_AA);
    for (int i = 0; i < 4; ++i)
        cv::putText(m, "NAME 0123 ABCD", cv::Point(450, 280 + 50 * i), cv::FONT_HERSHEY_SIMPLEX, 1.0,
                    cv::Scalar(40), 2, cv::LINE_AA);
    cv::GaussianBlur(m, m, cv::Size(0, 0), 1.6);
    cv::Mat noise(kFrameHeight, kFrameWidth, CV_16SC1);
    cv::randu(noise, cv::Scalar(-5), cv::Scalar(6));
    cv::Mat wide;
    m.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(m, CV_8UC1);
    return m;
}

struct FrameFixture {
    cv::Mat mat;
    std::vector<unsigned char*> rows;
    std::vector<cv::Rect> strips;  // the entry's four strips
    std::vector<cv::Mat> enhanced;  // the strips as the entry hands them to LSD
    FrameFixture() {
        mat = DrawCardFrame();
        for (int y = 0; y < kFrameHeight; ++y) rows.push_back(mat.ptr(y));
        const int dx = (kGuide.right - kGuide.left) / kDivisor, dy = (kGuide.bottom - kGuide.top) / kDivisor;
        auto cx = [](int v) { return std::max(0, std::min(v, kFrameWidth - 1)); };
        auto cy = [](int v) { return std::max(0, std::min(v, kFrameHeight - 1)); };
        auto add = [&](int x0, int y0, int x1, int y1) {
            strips.emplace_back(cx(x0), cy(y0), cx(x1) - cx(x0), cy(y1) - cy(y0));
        };
        const tagRECT& g = kGuide;
        add(g.left - dx, g.top - dy, g.left + dx, g.bottom + dy);
        add(g.left - dx, g.top - dy, g.right + dx, g.top + dy);
        add(g.right - dx, g.top - dy, g.right + dx, g.bottom + dy);
        add(g.left - dx, g.bottom - dy, g.right + dx, g.bottom + dy);
        for (size_t i = 0; i < strips.size(); ++i) {
            cv::Mat m = mat(strips[i]).clone();
            std::vector<unsigned char*> r;
            for (int y = 0; y < m.rows; ++y) r.push_back(m.ptr(y));
            CPXLineDetector::pxGrayEnhance(r.data(), m.cols, m.rows, i % 2 == 0 ? 1 : 0);
            enhanced.push_back(m);
        }
    }
};

FrameFixture& CardFrame() {
    static FrameFixture* f = new FrameFixture;
    return *f;
}

void BM_FrameLine3_Ours(benchmark::State& state) {
    FrameFixture& f = CardFrame();
    int found = 0;
    for (auto _ : state) {
        CPXLineDetector d;
        d.pxsetMinRegionInfo(400, 250, 640.0 / 404.0);
        int flags[4], corners[4][2];
        LIINE_INFO lines[4];
        found = d.pxdetectFrameLine3(f.rows.data(), kFrameWidth, kFrameHeight, kGuide, kZoom, kDivisor, flags, lines,
                                     corners);
        benchmark::DoNotOptimize(corners);
    }
    state.counters["found"] = found;
}

// OpenCV's LSD with the advanced refinement on the same four strips, each
// scaled to 0.4 inside the loop: as the entry hands them to its LSD (edge
// enhanced, the pair's ratio), and as plain frame pixels (printed apart).
// The enhancement sharpens the ground's grain too, which leaves LSD more
// regions to grow.
void RunOpenCVStrips(benchmark::State& state, bool enhanced) {
    FrameFixture& f = CardFrame();
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_ADV);
    std::vector<cv::Vec4f> lines;
    cv::Mat small;
    for (auto _ : state) {
        for (size_t i = 0; i < f.strips.size(); ++i) {
            cv::resize(enhanced ? f.enhanced[i] : f.mat(f.strips[i]), small, cv::Size(), kZoom, kZoom,
                       cv::INTER_NEAREST);
            lsd->detect(small, lines);
            benchmark::DoNotOptimize(lines.data());
        }
    }
}
void BM_FrameLine3_OpenCV(benchmark::State& state) { RunOpenCVStrips(state, true); }
void BM_FrameLine3PlainStrips_OpenCV(benchmark::State& state) { RunOpenCVStrips(state, false); }

BENCHMARK(BM_FrameLine3_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLine3_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLine3PlainStrips_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        std::printf("\nCannyFilter thresholds on the frame: high %d, low %d\n", CannyFrame().high, CannyFrame().low);
        r.PrintOursOpenCV("time per frame, single-threaded; target at most 1.5", 24);
        const auto& t = r.Times();
        const auto ours = t.find("BM_FrameLine3_Ours"), plain = t.find("BM_FrameLine3PlainStrips_OpenCV");
        if (ours != t.end() && plain != t.end() && plain->second > 0)
            std::printf("  %-24s %6.2f  (OpenCV on the strips without the enhancement)\n", "FrameLine3",
                        ours->second / plain->second);
    });
}
