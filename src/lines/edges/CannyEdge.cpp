/*
 * Builds an edge map from gray pixels, doing the smoothing here and leaving gradient, suppression
 * and hysteresis to the pxcanny steps shared with CCanny. CannyFilter converts the image, copies
 * it to a packed buffer, calls Canny and writes the inverted map out. Canny runs the steps in an
 * order that must hold, since each reads what an earlier one wrote: the magnitudes serve both
 * suppression and hysteresis, and map passes from candidates to edges in place. The class has no
 * fields, so all data travels through the caller's or Canny's buffers.
 */
#include "lines/edges/CannyEdge.h"

#include <stddef.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "image/core/OpsVector.h"
#include "image/core/RawImage.h"
#include "lines/edges/CannySteps.h"

namespace libPelvarodinex {

namespace {

const double kPi = 3.14159265358979323846;

// Returns 0 for a side that is not positive, which callers use as their test for nothing to do.
// Multiplying as size_t keeps 50000 x 50000 from overflowing an int.
inline size_t Pixels(int width, int height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

// The weight of all taps: the divisor wherever every tap is inside.
double KernelSum(const std::vector<double>& kernel) {
    // Added from first tap to last, as the per-pixel weights are, so the result equals the weight
    // of a pixel with every tap inside. Rounding can leave it slightly off 1 even after
    // normalisation.
    double sum = 0.0;
    for (double k : kernel) sum += k;
    return sum;
}

// o[x] += k * p[x], in blocks of fixed length for the vectoriser.
PX_VECTOR_CLONES void AddTap(double* __restrict o, const double* __restrict p, double k, int n) {
    int x = 0;
    for (; x + kPxVectorBlock <= n; x += kPxVectorBlock)
        for (int i = 0; i < kPxVectorBlock; ++i) o[x + i] += k * p[x + i];
    // The n % kPxVectorBlock elements left over after the full blocks.
    for (; x < n; ++x) o[x] += k * p[x];
}

// The column sums truncated, divided by the weight and truncated to bytes.
PX_VECTOR_CLONES void SumsToBytes(const double* __restrict a, double weight, unsigned char* __restrict out, int n) {
    // The fraction of the sum is dropped before the division, in the same order as in the border
    // rows; changing it here alone would make inner and border rows round differently.
    int x = 0;
    for (; x + kPxVectorBlock <= n; x += kPxVectorBlock)
        for (int i = 0; i < kPxVectorBlock; ++i)
            out[x + i] = static_cast<unsigned char>(static_cast<int>(static_cast<int>(a[x + i]) / weight));
    for (; x < n; ++x) out[x] = static_cast<unsigned char>(static_cast<int>(static_cast<int>(a[x]) / weight));
}

}  // namespace

int CCanyEdge::CannyFilter(CRawImage& source, CRawImage& destination, double sigma, double lowRatio,
                           double highRatio) {
    // The conversion changes the caller's image, and width, height and line length are read only
    // after it.
    if (source.m_nBitCount == 24) source.TrueColorToGray(nullptr, -1);
    else if (source.m_nBitCount == 1) source.BinToGray(nullptr);

    const int width = source.m_nWidth;
    const int height = source.m_nHeight;
    // An empty source gives n = 0: detection is skipped, but Init below still runs with the
    // source's width and height.
    const size_t n = source.IsEmpty() ? 0 : Pixels(width, height);
    try {
        std::vector<unsigned char> gray(n), edge(n);
        if (n > 0) {
            // A failed conversion leaves shorter rows: never read past them.
            const size_t bytes = static_cast<size_t>(width < source.m_nLineBytes ? width : source.m_nLineBytes);
            // Bytes not copied stay 0 from the vector's construction: a row of width 100 with only
            // 16 bytes fills 16 pixels and leaves 84 at 0.
            for (int y = 0; y < height; ++y)
                std::memcpy(&gray[static_cast<size_t>(y) * width], source.m_lpRows[y], bytes);
            Canny(gray.data(), width, height, sigma, lowRatio, highRatio, edge.data());
        }
        if (destination.Init(width, height, 8, 300)) {
            destination.m_nXDpi = 300;
            destination.m_nYDpi = 300;
            for (int y = 0; y < height && n > 0; ++y) {
                const unsigned char* map = &edge[static_cast<size_t>(y) * width];
                unsigned char* out = destination.m_lpRows[y];
                // The map has 255 on edges, so the subtraction draws them as 0 on a 255
                // background.
                for (int x = 0; x < width; ++x) out[x] = static_cast<unsigned char>(255 - map[x]);
            }
        }
    } catch (const std::bad_alloc&) {
        // Lack of memory shows only in the unloaded destination; the return value is still 1.
        destination.Unload();
    }
    return 1;
}

void CCanyEdge::Canny(unsigned char* gray, int width, int height, double sigma, double lowRatio, double highRatio,
                      unsigned char* edge) {
    const size_t n = Pixels(width, height);
    if (n == 0) return;
    try {
        // Every step writes all of its output: the buffers need no zeroing.
        std::unique_ptr<unsigned char[]> smoothed(new unsigned char[n]);
        std::unique_ptr<int[]> gx(new int[n]), gy(new int[n]), mag(new int[n]);
        // This may throw bad_alloc for its own buffers, which the handler below also covers.
        GaussianSmooth(gray, width, height, sigma, smoothed.get());
        DirGrad(smoothed.get(), width, height, gx.get(), gy.get());
        GradMagnitude(gx.get(), gy.get(), width, height, mag.get());
        NonmaxSuppress(mag.get(), gx.get(), gy.get(), width, height, edge);
        Hysteresis(mag.get(), width, height, lowRatio, highRatio, edge);
    } catch (const std::bad_alloc&) {
        // Reports no edges at all, rather than leaving edge unwritten or holding candidates that
        // hysteresis has not resolved.
        std::memset(edge, pxcanny::kNotEdge, n);
    }
}

void CCanyEdge::MakeGauss(double sigma, std::vector<double>& kernel) {
    // Written as a negation so that NaN also takes this branch.
    if (!(sigma > 0)) {
        kernel.assign(1, 1.0);
        return;
    }
    // The count is always odd, so one tap sits on the pixel itself: sigma 0.6 gives ceil(1.8) = 2,
    // hence 5 taps at distances -2 to 2.
    const int n = 2 * static_cast<int>(std::ceil(3 * sigma)) + 1;
    const int centre = n / 2;
    const double scale = sigma * std::sqrt(2 * kPi);
    kernel.resize(static_cast<size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = i - centre;
        kernel[static_cast<size_t>(i)] = std::exp(-(d * d) / (2 * sigma * sigma)) / scale;
        sum += kernel[static_cast<size_t>(i)];
    }
    // Makes up for the cut-off tails and for sampling, which leave the raw sum different from 1.
    for (double& k : kernel) k /= sum;
}

void CCanyEdge::SmoothRowsPlain(const unsigned char* gray, int width, int height, const std::vector<double>& kernel,
                                double* rows) {
    const int n = static_cast<int>(kernel.size());
    const int centre = n / 2;
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = gray + static_cast<size_t>(y) * width;
        double* out = rows + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            double sum = 0.0, weight = 0.0;
            for (int t = 0; t < n; ++t) {
                const int xx = x + t - centre;
                if (xx < 0 || xx >= width) continue;
                sum += kernel[static_cast<size_t>(t)] * in[xx];
                weight += kernel[static_cast<size_t>(t)];
            }
            out[x] = sum / weight;
        }
    }
}

// Follows the same tap order and rounding as the column pass of GaussianSmooth, so both give the
// same bytes for the same rows.
void CCanyEdge::SmoothColumnsPlain(const double* rows, int width, int height, const std::vector<double>& kernel,
                                   unsigned char* smoothed) {
    const int n = static_cast<int>(kernel.size());
    const int centre = n / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0.0, weight = 0.0;
            for (int t = 0; t < n; ++t) {
                const int yy = y + t - centre;
                if (yy < 0 || yy >= height) continue;
                sum += kernel[static_cast<size_t>(t)] * rows[static_cast<size_t>(yy) * width + x];
                weight += kernel[static_cast<size_t>(t)];
            }
            // Truncation comes before the division as well as after it: a sum of 100.9 with weight
            // 0.5 gives 100 / 0.5 = 200, where dividing first would give 201.
            smoothed[static_cast<size_t>(y) * width + x] =
                static_cast<unsigned char>(static_cast<int>(static_cast<int>(sum) / weight));
        }
    }
}

// Does not catch bad_alloc; Canny handles it for its own calls.
void CCanyEdge::GaussianSmooth(const unsigned char* gray, int width, int height, double sigma,
                               unsigned char* smoothed) {
    const size_t n = Pixels(width, height);
    if (n == 0) return;
    std::vector<double> kernel;
    MakeGauss(sigma, kernel);
    const int taps = static_cast<int>(kernel.size());
    const int centre = taps / 2;
    const double* k = kernel.data();
    const double full = KernelSum(kernel);
    std::unique_ptr<double[]> rowsBuffer(new double[n]);
    double* const rowsData = rowsBuffer.get();

    // Rows: the plain sums where taps fall outside, the same sums in the
    // same order without the tests inside.
    if (width <= 2 * centre) {
        // No pixel of such a row has all taps inside: with centre 3 that takes at least 7 pixels.
        // In very narrow rows the right-hand rim loop below would also start at a negative index.
        SmoothRowsPlain(gray, width, height, kernel, rowsData);
    } else {
        std::vector<double> line(static_cast<size_t>(width));
        for (int y = 0; y < height; ++y) {
            const unsigned char* in = gray + static_cast<size_t>(y) * width;
            double* out = rowsData + static_cast<size_t>(y) * width;
            // Must stay the same calculation as SmoothRowsPlain, tap order included, because
            // floating-point sums depend on the order of addition.
            auto rim = [&](int x) {
                double sum = 0.0, weight = 0.0;
                for (int t = 0; t < taps; ++t) {
                    const int xx = x + t - centre;
                    if (xx < 0 || xx >= width) continue;
                    sum += k[t] * in[xx];
                    weight += k[t];
                }
                out[x] = sum / weight;
            };
            for (int x = 0; x < centre; ++x) rim(x);
            for (int x = width - centre; x < width; ++x) rim(x);
            // Tap after tap over the whole inner run: each pixel still adds
            // its products in tap order, starting from 0.
            for (int x = 0; x < width; ++x) line[static_cast<size_t>(x)] = in[x];
            double* __restrict o = out + centre;
            const int inner = width - 2 * centre;
            for (int x = 0; x < inner; ++x) o[x] = 0.0;
            // Output pixel centre + x takes tap t from input x + t, hence the shifted start. With
            // width 10 and centre 3, inner is 4 and the last tap reads up to index 6 + 3 = 9, the
            // end of the row.
            for (int t = 0; t < taps; ++t) AddTap(o, line.data() + t, k[t], inner);
            for (int x = 0; x < inner; ++x) o[x] /= full;
        }
    }

    // Columns: rows near the top and bottom plainly, the others a whole row
    // at a time.
    std::vector<double> acc(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        unsigned char* out = smoothed + static_cast<size_t>(y) * width;
        // An image of at most 2 * centre rows takes this branch for every y, so the faster path
        // below never addresses a row outside the buffer.
        if (y < centre || y >= height - centre) {
            for (int x = 0; x < width; ++x) {
                double sum = 0.0, weight = 0.0;
                for (int t = 0; t < taps; ++t) {
                    const int yy = y + t - centre;
                    if (yy < 0 || yy >= height) continue;
                    sum += k[t] * rowsData[static_cast<size_t>(yy) * width + x];
                    weight += k[t];
                }
                out[x] = static_cast<unsigned char>(static_cast<int>(static_cast<int>(sum) / weight));
            }
            continue;
        }
        double* a = acc.data();
        for (int x = 0; x < width; ++x) a[x] = 0.0;
        // The row index runs from y - centre to y + centre, all inside here. acc is separate from
        // the row buffer, as the __restrict pointers of AddTap require.
        for (int t = 0; t < taps; ++t) AddTap(a, rowsData + static_cast<size_t>(y + t - centre) * width, k[t], width);
        SumsToBytes(a, full, out, width);
    }
}

// The buffers have no row padding, so width also serves as the step from row to row.
void CCanyEdge::DirGrad(const unsigned char* smoothed, int width, int height, int* gx, int* gy) {
    pxcanny::DirGrad(smoothed, width, width, height, gx, gy);
}

void CCanyEdge::GradMagnitude(const int* gx, const int* gy, int width, int height, int* mag) {
    pxcanny::GradMagnitude(gx, gy, width, height, mag);
}

void CCanyEdge::NonmaxSuppress(const int* mag, const int* gx, const int* gy, int width, int height,
                               unsigned char* map) {
    // Computes in double where CCanny uses float; changing the type could alter which pixels
    // survive when neighbouring magnitudes nearly tie.
    pxcanny::NonmaxSuppress<double>(mag, gx, gy, width, height, map, width);
}

void CCanyEdge::EstimateThreshold(const int* mag, const unsigned char* map, int width, int height, int* high,
                                  int* low, double lowRatio, double highRatio) {
    // The shared step takes the ratios before the outputs, and high before low. Swapping two
    // arguments of the same type would still compile.
    pxcanny::EstimateThreshold(mag, map, width, width, height, lowRatio, highRatio, high, low);
}

// Expects map as NonmaxSuppress left it for this same mag, and overwrites it with the final edges.
void CCanyEdge::Hysteresis(const int* mag, int width, int height, double lowRatio, double highRatio,
                           unsigned char* map) {
    pxcanny::Hysteresis(mag, width, height, lowRatio, highRatio, map, width);
}

// The row comes before the column here, and both are int, so a swapped call compiles unnoticed.
void CCanyEdge::TraceEdgeEx(int y, int x, int low, unsigned char* map, const int* mag, int width, int height) {
    pxcanny::TraceEdgeEx(y, x, low, mag, map, width, width, height);
}

void CCanyEdge::TraceEdge(int y, int x, int low, unsigned char* map, const int* mag, int width, int height) {
    // Neighbours are tried clockwise on the screen, starting to the right; this order decides the
    // path the walk takes.
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    struct Frame {
        int x, y, next;
    };
    // One frame per pixel of the path being followed, as the recursion
    // would have; the next neighbour to look at is kept in the frame.
    std::vector<Frame> stack;
    // The start pixel is neither tested nor marked here; it only changes if it is a candidate and
    // the walk comes back to it.
    stack.push_back(Frame{x, y, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        // All eight neighbours have been tried, so the walk returns to the pixel it came from and
        // resumes at that frame's saved next.
        if (f.next == 8) {
            stack.pop_back();
            continue;
        }
        // Advancing next before any push matters: push_back may move the frames, after which f
        // must not be used.
        const int k = f.next++;
        const int nx = f.x + kDx[k];
        const int ny = f.y + kDy[k];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const size_t i = static_cast<size_t>(ny) * width + nx;
        if (map[i] == pxcanny::kCandidate && mag[i] >= low) {
            // Marking before the push means no pixel is pushed twice, so the walk ends. From (5,
            // 5) with candidates (6, 5) and (6, 6), k = 0 accepts (6, 5), whose own k = 2 then
            // accepts (6, 6); back at (5, 5), k = 1 finds it already marked.
            map[i] = pxcanny::kEdge;
            stack.push_back(Frame{nx, ny, 0});
        }
    }
}

}  // namespace libPelvarodinex
