#pragma once
// The steps that the edge detectors CCanyEdge, CCanny and CDetectEdge share
// after their own smoothing: gradient by central differences, rounded
// magnitude, non-maximum suppression, thresholds from the magnitude
// histogram and single-path edge following.
//
// Gradient and magnitude buffers are width x height ints, row after row.
// A map holds 0 (not an edge), 128 (candidate) or 255 (accepted edge) and is
// addressed through its own row stride, so that image rows serve as well.
namespace pxcanny {

enum : unsigned char { kNotEdge = 0, kCandidate = 128, kEdge = 255 };

// gx = I(x+1) - I(x-1), gy = I(y+1) - I(y-1), neighbours clamped into the
// image; no division by 2.
void DirGrad(const unsigned char* image, int stride, int width, int height, int* gx, int* gy);
// trunc(sqrt(gx^2 + gy^2) + 0.5).
void GradMagnitude(const int* gx, const int* gy, int width, int height, int* mag);
// Candidates (128) where the magnitude is a maximum along the gradient,
// interpolated between the two neighbours on either side; the frame and
// zero magnitudes give 0. Real is the precision of the comparison.
template <class Real>
void NonmaxSuppress(const int* mag, const int* gx, const int* gy, int width, int height, unsigned char* map,
                    int mapStride);
// High threshold: the first magnitude k from 1 up whose running count of
// candidates reaches highRatio of all candidates (at most top - 1, top the
// largest magnitude); low: trunc(k * lowRatio + 0.5).
void EstimateThreshold(const int* mag, const unsigned char* map, int mapStride, int width, int height,
                       double lowRatio, double highRatio, int* high, int* low);
// From (x, y), accepts the first neighbour (right, below-right, below,
// below-left, left, above-left, above, above-right) that is a candidate of
// magnitude at least low, and goes on from it until none qualifies.
void TraceEdgeEx(int y, int x, int low, const int* mag, unsigned char* map, int mapStride, int width, int height);
// Every candidate at or above the high threshold starts a path; afterwards
// all that is not 255 becomes 0.
void Hysteresis(const int* mag, int width, int height, double lowRatio, double highRatio, unsigned char* map,
                int mapStride);

}  // namespace pxcanny
