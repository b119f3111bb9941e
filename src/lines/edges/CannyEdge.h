#pragma once
// Canny edge map with a true Gaussian in double precision: smoothing,
// central-difference gradient, non-maximum suppression, thresholds taken
// from the histogram of candidate magnitudes and single-path hysteresis.
// Not the filter library's integer CannyDetector.
#include <vector>

class CRawImage;

namespace libPelvarodinex {

class CCanyEdge {
public:
    CCanyEdge() {}
    virtual ~CCanyEdge() {}

    // Turns a 24-bit or 1-bit source into 8-bit gray in place, then makes the
    // destination an 8-bit image of the same size at 300 dpi: edge pixels 0,
    // all else 255. The ratios are fractions between 0 and 1. Always 1.
    int CannyFilter(CRawImage& source, CRawImage& destination, double sigma, double lowRatio, double highRatio);

    // The whole pipeline on a row-major gray buffer; edge receives 255 on
    // edge pixels and 0 elsewhere (width x height bytes).
    void Canny(unsigned char* gray, int width, int height, double sigma, double lowRatio, double highRatio,
               unsigned char* edge);

    // ---- the steps of Canny, each on width x height buffers ----

    // 2 * ceil(3 * sigma) + 1 taps normalised to sum 1; a sigma that is not
    // positive gives the single tap 1.
    void MakeGauss(double sigma, std::vector<double>& kernel);
    // Rows first, kept in double; then columns truncated to bytes. Taps
    // outside the image are left out of both the sum and its weight.
    void GaussianSmooth(const unsigned char* gray, int width, int height, double sigma, unsigned char* smoothed);
    void DirGrad(const unsigned char* smoothed, int width, int height, int* gx, int* gy);
    void GradMagnitude(const int* gx, const int* gy, int width, int height, int* mag);
    // map: 128 on candidates, 0 elsewhere.
    void NonmaxSuppress(const int* mag, const int* gx, const int* gy, int width, int height, unsigned char* map);
    void EstimateThreshold(const int* mag, const unsigned char* map, int width, int height, int* high, int* low,
                           double lowRatio, double highRatio);
    // map in: candidates; out: 255 on edges, 0 elsewhere.
    void Hysteresis(const int* mag, int width, int height, double lowRatio, double highRatio, unsigned char* map);
    // Follows one path of candidates at or above low from (x, y).
    void TraceEdgeEx(int y, int x, int low, unsigned char* map, const int* mag, int width, int height);
    // Accepts every candidate at or above low connected to (x, y), depth
    // first in the order of TraceEdgeEx. Iterative: an edge may be as long as
    // the image has pixels, deeper than a thread's stack would take.
    void TraceEdge(int y, int x, int low, unsigned char* map, const int* mag, int width, int height);

    // The row pass of GaussianSmooth written plainly, tap by tap; the
    // smoothing splits off the image's inner part, which must agree with it.
    static void SmoothRowsPlain(const unsigned char* gray, int width, int height, const std::vector<double>& kernel,
                                double* rows);
    static void SmoothColumnsPlain(const double* rows, int width, int height, const std::vector<double>& kernel,
                                   unsigned char* smoothed);
};

}  // namespace libPelvarodinex
