#pragma once
// The OpenCV reference for the page warps: a quadrilateral of the source
// (LT, RT, LB, RB) to an upright page, bilinear, white outside.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

namespace pxbench {

inline void TimeWarpPerspective(benchmark::State& state, const cv::Mat& src, const cv::Point2f (&from)[4],
                                cv::Size size) {
    const float r = static_cast<float>(size.width - 1), b = static_cast<float>(size.height - 1);
    const cv::Point2f to[4] = {{0, 0}, {r, 0}, {0, b}, {r, b}};
    const cv::Mat m = cv::getPerspectiveTransform(from, to);
    for (auto _ : state) {
        cv::Mat out;
        cv::warpPerspective(src, out, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}

}  // namespace pxbench
