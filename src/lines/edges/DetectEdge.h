#pragma once
// Edge maps of a region of an image. GetEdgeResult / GetCannyResult run
// CCanny; the other members are a pipeline of their own (box smoothing,
// central differences, the same suppression, thresholds and edge following
// on image maps) and a few classic edge operators.
#include <vector>

#include "util/Types.h"

class CRawImage;

class CDetectEdge {
public:
    // Canny map of rect of source (cropped as CRawImage::Crop does) into the
    // destination; low and high ratio as for CCanny. Always 0.
    int GetEdgeResult(const CRawImage& source, tagRECT rect, double lowRatio, double highRatio,
                      CRawImage& destination);
    // 1 for a source that is not 8-bit (destination untouched), else CCanny
    // with sigma 1 and 0.
    int GetCannyResult(const CRawImage& source, double lowRatio, double highRatio, CRawImage& destination);

    // ---- the members below are not used by the library itself ----

    // For an 8-bit second image (else 1): box smoothing with sigma 1,
    // gradient, suppression and hysteresis into the destination, which is
    // then inverted (edges 0 on 255); 0. The first image is not used.
    int GetEdgeBase(const CRawImage& first, const CRawImage& second, double lowRatio, double highRatio,
                    CRawImage& destination);
    // Box mean of 2 * ceil(3 * sigma) + 1 taps (one tap for a sigma that is
    // not positive), rows then columns, each pass over the taps inside the
    // image and truncated; 8-bit only (else 1), 0 when done.
    int GaussianSmooth(const CRawImage& source, double sigma, CRawImage& destination);
    // Central differences and rounded magnitude into width x height buffers;
    // 8-bit only (else 1), 0 when done.
    int GetSobelEdge(const CRawImage& source, int* gx, int* gy, int* mag);
    // The map becomes a zeroed 8-bit width x height image holding 128 on
    // candidates.
    void NonmaxSuppress(const int* mag, const int* gx, const int* gy, int width, int height, CRawImage& map);
    void EstimateThreshold(const int* mag, const CRawImage& map, double lowRatio, double highRatio, int& high,
                           int& low);
    void TraceEdgeEx(int y, int x, int low, const int* mag, CRawImage& map);
    void Hysteresis(const int* mag, double lowRatio, double highRatio, CRawImage& map);
    // 24-bit only (else 1): gx and gy are the truncated colour distances of
    // the right and left, lower and upper neighbours; magnitude rounded; 0.
    int GetColorEdgeBase(const CRawImage& source, int* gx, int* gy, int* mag);
    // 8-bit only (else 1): white, but 0 where a pixel at least 2 from every
    // border has 1 to 3 of its 8 neighbours within 10 grey levels; 0.
    int GetSusanResult(const CRawImage& source, CRawImage& destination);
    // 8-bit only (else 1): a range max - min below 221 stretched to 0..255,
    // a wider one (or a single grey level) copied; 0.
    int ContrastStretch(const CRawImage& source, CRawImage& destination);
    // 8-bit only (else 1): histogram equalisation; 0.
    int GrayHistogram(const CRawImage& source, CRawImage& destination);
    // 8-bit only (else 1): rows of bytes-per-line ints, inner pixels 8 times
    // the centre minus the 8 neighbours, the rest 0; 0.
    int GetLaplaceEdge(const CRawImage& source, std::vector<std::vector<int>>& laplace);
    // 24-bit only (else 1): regions grown over 8-neighbours whose channels
    // each differ by at most 9 from the pixel they are reached from; region
    // pixels 255, neighbours that differ more 2; 0.
    int GetColorEdge(const CRawImage& source, CRawImage& destination);
    // 8-bit or 24-bit (turned to gray on a copy), else 1: the largest Kirsch
    // compass response clamped to 0..255, inverted; 0.
    int GetKirschEdge(const CRawImage& source, CRawImage& destination);
};
