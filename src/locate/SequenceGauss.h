#pragma once
// Gaussian smoothing of an integer sequence, one rule for the character
// location and the dotted-line removal: radius r = (int)(3 sigma), 2r + 3
// taps over -(r + 1) .. r + 1 normalised to sum 1, indexes clamped to the
// sequence, each output truncated towards zero.
#include <cmath>
#include <vector>

namespace libPelvarodinex {

inline void SmoothSequenceGauss(std::vector<int>& out, const std::vector<int>& in, float sigma) {
    out.assign(in.size(), 0);
    if (in.empty()) return;
    const int r = static_cast<int>(3 * sigma);
    const int taps = 2 * r + 3;
    std::vector<double> weight(static_cast<size_t>(taps));
    double sum = 0;
    const double s2 = 2.0 * static_cast<double>(sigma) * static_cast<double>(sigma);
    for (int t = 0; t < taps; ++t) {
        const double i = t - (r + 1);
        weight[static_cast<size_t>(t)] = s2 > 0 ? std::exp(-i * i / s2) : (i == 0 ? 1.0 : 0.0);
        sum += weight[static_cast<size_t>(t)];
    }
    for (double& w : weight) w /= sum;
    const int n = static_cast<int>(in.size());
    for (int j = 0; j < n; ++j) {
        double v = 0;
        for (int t = 0; t < taps; ++t) {
            const int k = std::min(std::max(j + t - (r + 1), 0), n - 1);
            v += weight[static_cast<size_t>(t)] * in[static_cast<size_t>(k)];
        }
        out[static_cast<size_t>(j)] = static_cast<int>(v);
    }
}

}  // namespace libPelvarodinex
