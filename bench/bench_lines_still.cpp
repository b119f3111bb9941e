// The still-image line detectors against OpenCV on the same pixels,
// single-threaded: Edge Drawing at zoom 0.5 against cv::ximgproc's Edge
// Drawing (edges, then lines) on the image resized inside its loop, and the
// RNFA lines against the line segment detector with the advanced
// refinement (both validate segments a contrario over the whole image).
// Without OpenCV's contrib modules the Edge Drawing pair times cv::Canny and
// cv::findContours instead, and says so.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#ifdef PX_HAVE_XIMGPROC
#include <opencv2/ximgproc/edge_drawing.hpp>
#endif

#include <cstdio>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/EdgeDrawing.h"
#include "lines/edges/RnfaLines.h"

namespace {

// A card photo: a light rounded card with a portrait, a frame line and
// text on a darker ground, blurred as a camera does, with noise.
cv::Mat DrawCardMat(int width, int height) {
    cv::Mat m(height, width, CV_8UC1, cv::Scalar(70));
    // At 1024 x 768 the margin is 85 and the corner radius 40 after integer division, which makes
    // the card 854 x 598.
    const int margin = width / 12;
    const int r = width / 25;
    const cv::Scalar card(215);
    // The rounded card is two overlapping bars, this one short of the sides by r and the next
    // short of the top and bottom by r. The four discs below, centred r inside each corner, fill
    // the gaps the bars leave.
    cv::rectangle(m, cv::Rect(margin + r, margin, width - 2 * margin - 2 * r, height - 2 * margin), card, cv::FILLED,
                  cv::LINE_AA);
    cv::rectangle(m, cv::Rect(margin, margin + r, width - 2 * margin, height - 2 * margin - 2 * r), card, cv::FILLED,
                  cv::LINE_AA);
    for (int cx : {margin + r, width - margin - r})
        for (int cy : {margin + r, height - margin - r}) cv::circle(m, cv::Point(cx, cy), r, card, cv::FILLED, cv::LINE_AA);
    cv::circle(m, cv::Point(margin + width / 7, height / 3), width / 14, cv::Scalar(90), cv::FILLED, cv::LINE_AA);
    cv::line(m, cv::Point(margin + 10, height / 2), cv::Point(width - margin - 10, height / 2 + 4), cv::Scalar(40), 2,
             cv::LINE_AA);
    // Text positions and sizes were laid out for a height of 700. At 768 the scale is about 1.097,
    // so the last baseline is 85 + 537 = 622, still above the card's lower edge at 683.
    const double scale = height / 700.0;
    const char* words[] = {"NAME ZHANG WEI", "SEX M  NATION HAN", "BORN 1990 01 23", "ADDRESS 88 ROAD 12",
                           "NO 110101199001231234", "VALID 2020-2030"};
    // The thickness is held at 1 or more because 2 * scale truncates to 0 for heights below 350.
    for (int i = 0; i < 6; ++i)
        cv::putText(m, words[i], cv::Point(margin + width / 4, margin + static_cast<int>((90 + 80 * i) * scale)),
                    cv::FONT_HERSHEY_SIMPLEX, 1.4 * scale, cv::Scalar(30), std::max(1, static_cast<int>(2 * scale)),
                    cv::LINE_AA);
    cv::GaussianBlur(m, m, cv::Size(0, 0), 1.5);
    cv::Mat noise(height, width, CV_8SC1);
    cv::theRNG().state = 12345;
    // Gives whole numbers from -6 to 6. With gray values between 30 and 215 before it, the sum
    // stays within 24 to 221 and the conversion back to 8 bits clips nothing.
    cv::randu(noise, cv::Scalar(-6), cv::Scalar(7));
    cv::Mat out;
    m.convertTo(out, CV_16S);
    out += noise;
    out.convertTo(m, CV_8U);
    return m;
}

void ToRawImage(const cv::Mat& m, CRawImage& image) {
    image.Init(m.cols, m.rows, 8, 300);
    for (int y = 0; y < m.rows; ++y) std::memcpy(image.m_lpRows[y], m.ptr(y), static_cast<size_t>(m.cols));
}

// This type is local to the file, yet GetLine of both detectors fills vectors of it, so those
// methods must be templates over the record type. Changes to its fields have to be checked against
// both of them.
struct Record {
    int x1, y1, x2, y2, angle, length, score, deviation, orientation;
};

const cv::Mat& Scene() {
    static const cv::Mat m = DrawCardMat(1024, 768);
    return m;
}

// The 0.4-scaled scene of the RNFA entries.
const cv::Mat& SmallScene() {
    static const cv::Mat m = [] {
        cv::Mat s;
        // 1024 x 768 times 0.4 is 409.6 x 307.2, rounded to 410 x 307. INTER_AREA averages the
        // source pixels, which limits aliasing along thin strokes.
        cv::resize(Scene(), s, cv::Size(410, 307), 0, 0, cv::INTER_AREA);
        return s;
    }();
    return m;
}

void BM_EdgeDrawing_Ours(benchmark::State& state) {
    CRawImage image;
    ToRawImage(Scene(), image);
    size_t lines = 0;
    for (auto _ : state) {
        CEdgeDrawing ed;
        // The rectangle names its last column and row, hence the - 1. The zoom to half size
        // happens inside this timed call, and 15 and 20 are the numbers the OpenCV side sets as
        // gradient threshold and minimum path length.
        ed.EdgeDrawing(image, tagRECT{0, 0, image.m_nWidth - 1, image.m_nHeight - 1}, 0.5f, 15, 20);
        std::vector<Record> hor, ver;
        ed.GetLine(hor, ver);
        // Our lines come in two lists by direction, so they are added up to give one number beside
        // OpenCV's single list.
        lines = hor.size() + ver.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_EdgeDrawing_OpenCV(benchmark::State& state) {
    const cv::Mat& scene = Scene();
    size_t lines = 0;
#ifdef PX_HAVE_XIMGPROC
    for (auto _ : state) {
        cv::Mat half;
        // 512 x 384 is half of Scene() written out by hand; another scene size or zoom must be
        // changed here and in the fallback branch too.
        cv::resize(scene, half, cv::Size(512, 384), 0, 0, cv::INTER_LINEAR);
        cv::Ptr<cv::ximgproc::EdgeDrawing> ed = cv::ximgproc::createEdgeDrawing();
        ed->params.GradientThresholdValue = 15;
        ed->params.AnchorThresholdValue = 8;
        ed->params.MinPathLength = 20;
        ed->detectEdges(half);
        std::vector<cv::Vec4f> segments;
        // detectLines works on the edges stored by the preceding detectEdges call on the same
        // object, so the two must stay in this order.
        ed->detectLines(segments);
        lines = segments.size();
        benchmark::DoNotOptimize(lines);
    }
#else
    // In this branch the "lines" counter holds the number of contours, which can't be compared
    // with a count of line segments; the label marks such results.
    state.SetLabel("no cv::ximgproc: Canny + findContours");
    for (auto _ : state) {
        cv::Mat half, edges;
        cv::resize(scene, half, cv::Size(512, 384), 0, 0, cv::INTER_LINEAR);
        cv::Canny(half, edges, 15, 45);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        lines = contours.size();
        benchmark::DoNotOptimize(lines);
    }
#endif
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_RnfaLines_Ours(benchmark::State& state) {
    CRawImage image;
    ToRawImage(SmallScene(), image);
    size_t count = 0;
    for (auto _ : state) {
        RNFALines rn(120);
        rn.Process(&image);
        std::vector<Record> lines;
        // Must follow Process, which does the detection on this object. The 0.4f repeats the
        // factor used for SmallScene, so the two have to change together.
        rn.GetLine(lines, 0.4f, 3);
        count = lines.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["lines"] = static_cast<double>(count);
}

void BM_RnfaLines_OpenCV(benchmark::State& state) {
    const cv::Mat& small = SmallScene();
    size_t count = 0;
    for (auto _ : state) {
        // Created inside the loop, as RNFALines is above, so set-up counts on both sides.
        cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_ADV);
        std::vector<cv::Vec4f> lines;
        lsd->detect(small, lines);
        count = lines.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["lines"] = static_cast<double>(count);
}

BENCHMARK(BM_EdgeDrawing_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeDrawing_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RnfaLines_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RnfaLines_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#ifndef PX_HAVE_XIMGPROC
    // The same macro selects the fallback code, so this notice appears exactly when the Edge
    // Drawing ratio rests on the substitute baseline.
    std::printf("cv::ximgproc not installed: Edge Drawing is timed against cv::Canny + cv::findContours\n");
#endif
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("targets: EdgeDrawing <= 1.5, RnfaLines <= 1.5", 16);
    });
}
