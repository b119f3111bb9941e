// Line Segment Detector after the published a-contrario method. Departures
// kept on purpose: every angle (level lines, region angle, inertia
// direction) comes from the single-precision cvFastAtan2 in 0..2*pi; seeds
// are binned row by row and region growing visits neighbours row by row
// starting with the row above; internal failures end the run silently.
#include "lines/lsd/LineDectorOnLSD.h"

#include <float.h>
#include <limits.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "lines/core/LinesState.h"

namespace {

// Marks a pixel without a usable direction. cvFastAtan2 gives 0..2*pi after conversion, so no real
// angle can equal it and the exact == tests on it are sound.
constexpr double kNotDef = -1024.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double k2Pi = 6.28318530717958647692;
constexpr double k3_2Pi = 4.71238898038468985769;
constexpr double kLn10 = 2.30258509299404568402;
// Multiplied by DBL_EPSILON this allows a relative error of about 2.2e-14 in double_equal.
constexpr double kRelativeErrorFactor = 100.0;
constexpr unsigned char kUsed = 1;
constexpr unsigned char kNotUsed = 0;
// Largest working image handled; beyond it the run fails as if out of memory.
constexpr int64_t kMaxPixels = int64_t(1) << 27;

// An internal consistency failure: the run ends without results.
struct LsdFault {};
// LineSegmentDetection catches the exception before it leaves the class. It writes the member list
// and the caller's outputs only as its last steps, so a throw from any helper leaves them as they
// were.
[[noreturn]] void Fault() { throw LsdFault(); }

// cvFastAtan2 returns degrees, while every stored angle and tolerance here is in radians.
double DegToRad(float degrees) { return static_cast<double>(degrees) * kPi / 180.0; }

// Compares relative to the larger magnitude. That magnitude is held at DBL_MIN or above, so a
// comparison with 0.0 divides by something nonzero. It then succeeds only for zero and values
// below about 5e-322: 1e-300 against 0.0 gives a ratio of 1 and is not equal.
bool double_equal(double a, double b) {
    if (a == b) return true;
    const double diff = std::fabs(a - b);
    const double aa = std::fabs(a), bb = std::fabs(b);
    double most = aa > bb ? aa : bb;
    if (most < DBL_MIN) most = DBL_MIN;
    return diff / most <= kRelativeErrorFactor * DBL_EPSILON;
}

double dist(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// Folds the difference into -pi..pi before dropping the sign, so angles on both sides of the
// 0/2*pi seam count as close: 0.1 and 6.2 give -6.1, then 0.18. The inputs must be finite and
// within a few turns, as the folding goes one turn at a time.
double angle_diff(double a, double b) {
    a -= b;
    while (a <= -kPi) a += k2Pi;
    while (a > kPi) a -= k2Pi;
    return a < 0.0 ? -a : a;
}

// Same folding, but the sign is kept because refine averages the deviations and opposite ones have
// to cancel.
double angle_diff_signed(double a, double b) {
    a -= b;
    while (a <= -kPi) a += k2Pi;
    while (a > kPi) a -= k2Pi;
    return a;
}

// Each side is tested before the product. With both at most 2^27 the product is at most 2^54 and
// cannot overflow int64_t.
int64_t CheckedPixels(int64_t xs, int64_t ys) {
    if (xs <= 0 || ys <= 0 || xs > kMaxPixels || ys > kMaxPixels || xs * ys > kMaxPixels) Fault();
    return xs * ys;
}

// ---- working structures ----

struct image_double_s {
    int xsize = 0;
    int ysize = 0;
    std::vector<double> store;  // empty when the pixels are the caller's
    // Points either into store or at a buffer owned by the caller. A plain copy of the struct
    // would still point at the original's pixels, so it is passed by reference.
    const double* data = nullptr;
    // Every pixel gets the given value, which later code relies on: ll_angle for its undefined
    // border, gaussian_sampler for sums that start at zero.
    void Allocate(int xs, int ys, double value) {
        xsize = xs;
        ysize = ys;
        store.assign(static_cast<size_t>(CheckedPixels(xs, ys)), value);
        data = store.data();
    }
    // Valid only after Allocate. For a borrowed image store is empty, so the caller's pixels are
    // reachable for reading only.
    double* Writable() { return store.data(); }
};

struct image_char_s {
    int xsize = 0;
    int ysize = 0;
    std::vector<unsigned char> data;
};

struct point {
    int x;
    int y;
};

// next points to another element of the same vector, so the vector must not grow or be reassigned
// once ll_angle has linked it.
struct coorlist {
    int x;
    int y;
    coorlist* next;
};

struct rectInfo {
    double x1, y1, x2, y2;  // end points of the central line
    double width;
    double x, y;            // centre
    double theta;           // direction
    double dx, dy;          // unit vector of theta
    // Kept equal to p * pi: a random direction then falls within prec of theta, on either side,
    // with probability p. Code that changes one must change the other, as rect_improve does.
    double prec;            // angle tolerance
    double p;               // probability of an aligned point
};

// Corners are ordered so that vx[0] is the smallest x and vx[2] the largest; corner 1 lies on the
// high-y side and corner 3 on the low-y side. ys..ye is the span of the current column x, and (x,
// y) the current pixel.
struct rect_iter {
    double vx[4];
    double vy[4];
    double ys, ye;
    int x, y;
};

struct ntuple_list_s {
    // size and max_size count tuples, not doubles; tuple i starts at values[i * dim].
    unsigned int size = 0;
    unsigned int max_size = 0;
    unsigned int dim = 0;
    std::vector<double> values;
    explicit ntuple_list_s(unsigned int dimension) : max_size(1), dim(dimension), values(dimension) {}
    // Writes seven doubles, so dim must be at least 7.
    void Add7(double v1, double v2, double v3, double v4, double v5, double v6, double v7) {
        if (size == max_size) {
            // Checked before doubling, so neither max_size nor max_size * dim can wrap around as
            // unsigned int.
            if (max_size > UINT_MAX / 2 / dim) Fault();
            max_size *= 2;
            values.resize(static_cast<size_t>(max_size) * dim);
        }
        double* at = values.data() + static_cast<size_t>(size) * dim;
        at[0] = v1, at[1] = v2, at[2] = v3, at[3] = v4, at[4] = v5, at[5] = v6, at[6] = v7;
        ++size;
    }
};

// ---- Gaussian subsampling ----

void gaussian_kernel(double* kernel, int dim, double sigma, double mean) {
    // Dividing by the sum makes the taps add up to 1, so a flat area keeps its grey value whatever
    // fractional shift mean carries.
    double sum = 0.0;
    for (int i = 0; i < dim; ++i) {
        const double val = (static_cast<double>(i) - mean) / sigma;
        kernel[i] = std::exp(-0.5 * val * val);
        sum += kernel[i];
    }
    if (sum >= 0.0)
        for (int i = 0; i < dim; ++i) kernel[i] /= sum;
}

// Mirrored sample index with period twice the size.
int64_t Mirror(int64_t j, int64_t size) {
    // The border sample is repeated: with size 5, index -1 becomes 9 and then 0, -2 becomes 1, and
    // 5 becomes 4. The loops also cover kernels wider than the image.
    const int64_t period = 2 * size;
    while (j < 0) j += period;
    while (j >= period) j -= period;
    if (j >= size) j = period - 1 - j;
    return j;
}

// Kernel taps and sample positions of every output position along one axis.
struct AxisTaps {
    int taps = 0;
    // Output position o owns the entries from o * taps up to (o + 1) * taps, and index has the
    // same layout.
    std::vector<double> weights;  // taps per output position
    std::vector<int> index;
};

// Weights and mirrored positions depend only on the output coordinate along one axis, so they are
// computed once and shared by all rows or all columns.
AxisTaps MakeTaps(int outSize, int inSize, double scale, double sigma, int h) {
    AxisTaps t;
    t.taps = 2 * h + 1;
    t.weights.resize(static_cast<size_t>(outSize) * t.taps);
    t.index.resize(static_cast<size_t>(outSize) * t.taps);
    for (int o = 0; o < outSize; ++o) {
        // Output o lies at o / scale in the input. The taps are centred on the nearest input pixel
        // and the leftover fraction moves the kernel's mean: with scale 0.8 and o = 1, xx is 1.25,
        // xc is 1 and the mean is h + 0.25.
        const double xx = static_cast<double>(o) / scale;
        const double xc = std::floor(xx + 0.5);
        double* w = &t.weights[static_cast<size_t>(o) * t.taps];
        gaussian_kernel(w, t.taps, sigma, static_cast<double>(h) + xx - xc);
        for (int i = 0; i < t.taps; ++i)
            t.index[static_cast<size_t>(o) * t.taps + i] =
                static_cast<int>(Mirror(static_cast<int64_t>(xc) - h + i, inSize));
    }
    return t;
}

void gaussian_sampler(const image_double_s& in, double scale, double sigma_scale, image_double_s& out) {
    // Tested as double before the conversions below, so N and M fit in an int.
    if (in.xsize * scale > static_cast<double>(kMaxPixels) || in.ysize * scale > static_cast<double>(kMaxPixels))
        Fault();
    // Rounding up keeps at least one column and one row even for a one-pixel side.
    const int N = static_cast<int>(std::ceil(in.xsize * scale));
    const int M = static_cast<int>(std::ceil(in.ysize * scale));
    // When shrinking, the blur grows with the reduction to limit aliasing: 0.6 at scale 0.8 gives
    // 0.75.
    const double sigma = scale < 1.0 ? sigma_scale / scale : sigma_scale;
    const double prec = 3.0;
    // Cuts the kernel where it has dropped to 10^-prec of its peak. For sigma 0.75 this is
    // ceil(0.75 * 3.717) = 3, hence 7 taps.
    const double half = std::ceil(sigma * std::sqrt(2.0 * prec * std::log(10.0)));
    // Written as a negation so that NaN fails too, before the value is converted to int.
    if (!(half < 1e6)) Fault();
    const int h = static_cast<int>(half);

    // Along rows, then along columns; each output sample sums its taps in
    // kernel order.
    image_double_s aux;
    // Intermediate image: already N wide but still with the input's height. The second pass reads
    // it by input row.
    aux.Allocate(N, in.ysize, 0.0);
    const AxisTaps tx = MakeTaps(N, in.xsize, scale, sigma, h);
    double* a = aux.Writable();
    for (int y = 0; y < in.ysize; ++y) {
        const double* row = in.data + static_cast<size_t>(y) * in.xsize;
        double* dst = a + static_cast<size_t>(y) * N;
        for (int x = 0; x < N; ++x) {
            const double* w = &tx.weights[static_cast<size_t>(x) * tx.taps];
            const int* idx = &tx.index[static_cast<size_t>(x) * tx.taps];
            double sum = 0.0;
            for (int i = 0; i < tx.taps; ++i) sum += row[idx[i]] * w[i];
            dst[x] = sum;
        }
    }
    out.Allocate(N, M, 0.0);
    const AxisTaps ty = MakeTaps(M, in.ysize, scale, sigma, h);
    double* o = out.Writable();
    for (int y = 0; y < M; ++y) {
        double* dst = o + static_cast<size_t>(y) * N;
        const double* w = &ty.weights[static_cast<size_t>(y) * ty.taps];
        const int* idx = &ty.index[static_cast<size_t>(y) * ty.taps];
        // The tap loop is outside the pixel loop so that whole rows are read in memory order. Each
        // pixel still adds its taps in the same sequence, starting from the zero set by Allocate.
        for (int i = 0; i < ty.taps; ++i) {
            const double* src = a + static_cast<size_t>(idx[i]) * N;
            const double k = w[i];
            for (int x = 0; x < N; ++x) dst[x] += src[x] * k;
        }
    }
}

// ---- level-line angles and the pseudo-ordering by gradient ----

void ll_angle(const image_double_s& in, double threshold, int n_bins, image_double_s& g, image_double_s& modgrad,
              std::vector<coorlist>& list) {
    if (threshold < 0.0 || n_bins <= 0) Fault();
    const int p = in.xsize, n = in.ysize;
    // The loops below stop before the last row and column, which have no full 2x2 window. Those
    // pixels keep kNotDef and can never join a region.
    g.Allocate(p, n, kNotDef);
    modgrad.Allocate(p, n, 0.0);
    double* ga = g.Writable();
    double* gm = modgrad.Writable();
    double max_grad = 0.0;
    for (int y = 0; y < n - 1; ++y) {
        const double* r0 = in.data + static_cast<size_t>(y) * p;
        const double* r1 = r0 + p;
        for (int x = 0; x < p - 1; ++x) {
            const size_t adr = static_cast<size_t>(y) * p + x;
            // Differences along the two diagonals of the 2x2 window. Their sum is right column
            // minus left column, their difference is lower row minus upper row. The gradient
            // therefore belongs to the window's centre, half a pixel from (x, y).
            const double com1 = r1[x + 1] - r0[x];
            const double com2 = r0[x + 1] - r1[x];
            const double gx = com1 + com2;
            const double gy = com1 - com2;
            // gx and gy each add up two pixel differences, so the squares are divided by 4 to get
            // back to grey levels per pixel.
            const double norm = std::sqrt((gx * gx + gy * gy) / 4.0);
            gm[adr] = norm;
            // With a threshold of 0 the <= still drops flat pixels, whose direction would be
            // meaningless. Their norm stays in modgrad and is used for sorting.
            if (norm <= threshold) {
                ga[adr] = kNotDef;
            } else {
                // The arguments gx and -gy give the gradient turned by 90 degrees, the direction
                // along the edge. A step from 0 on the left to 10 on the right has gx 20, gy 0,
                // norm 10 and angle pi/2: a vertical edge.
                ga[adr] = DegToRad(cvFastAtan2(static_cast<float>(gx), static_cast<float>(-gy)));
                if (norm > max_grad) max_grad = norm;
            }
        }
    }

    // Counting sort into the bins, highest bin first; within a bin pixels
    // keep their row-by-row order.
    list.clear();
    // No 2x2 window exists, so the list stays empty and the detector finds no seeds.
    if (p < 2 || n < 2) return;
    const size_t count = static_cast<size_t>(p - 1) * static_cast<size_t>(n - 1);
    std::vector<int> bin(count);
    // Bin b is counted in slot n_bins - b. After the prefix sums, slot n_bins - 1 - b holds the
    // first list position of bin b, so the highest bin begins at 0.
    std::vector<size_t> start(static_cast<size_t>(n_bins) + 1, 0);
    size_t k = 0;
    for (int y = 0; y < n - 1; ++y) {
        for (int x = 0; x < p - 1; ++x, ++k) {
            int b = 0;
            // A flat image has no largest norm: all its pixels are in bin 0.
            if (max_grad > 0.0) {
                // With 1024 bins and a largest norm of 200, a norm of 50 lands in bin 256. The
                // largest norm itself would give 1024, one past the end, and is put into the last
                // bin.
                const double v = gm[static_cast<size_t>(y) * p + x] * static_cast<double>(n_bins) / max_grad;
                b = v >= static_cast<double>(n_bins) ? n_bins - 1 : static_cast<int>(v);
            }
            bin[k] = b;
            ++start[static_cast<size_t>(n_bins - 1 - b) + 1];
        }
    }
    for (int i = 0; i < n_bins; ++i) start[static_cast<size_t>(i) + 1] += start[static_cast<size_t>(i)];
    list.resize(count);
    k = 0;
    for (int y = 0; y < n - 1; ++y) {
        for (int x = 0; x < p - 1; ++x, ++k) {
            // The post-increment moves the bin's start to its next free place, which is what
            // preserves scan order inside a bin.
            coorlist& c = list[start[static_cast<size_t>(n_bins - 1 - bin[k])]++];
            c.x = x;
            c.y = y;
        }
    }
    // Linked only now that the list has its final size.
    for (size_t i = 0; i < count; ++i) list[i].next = i + 1 < count ? &list[i + 1] : nullptr;
}

// Directions count, not just orientations: an edge running the opposite way is about pi off and
// fails. One subtraction of 2*pi is enough because theta is at most 3*pi (get_theta may add pi)
// and stored angles lie in 0..2*pi. Example: theta 0.05 against 6.25 gives 6.2, then 0.083.
bool isaligned(int x, int y, const image_double_s& angles, double theta, double prec) {
    const double a = angles.data[static_cast<size_t>(x) + static_cast<size_t>(y) * angles.xsize];
    if (a == kNotDef) return false;
    theta -= a;
    if (theta < 0.0) theta = -theta;
    if (theta > k3_2Pi) {
        theta -= k2Pi;
        if (theta < 0.0) theta = -theta;
    }
    return theta <= prec;
}

// ---- NFA ----

double log_gamma_lanczos(double x) {
    static const double q[7] = {75122.6331530, 80916.6278952, 36308.2951477, 8687.24529705,
                                1168.92649479, 83.8676043424, 2.50662827511};
    double a = (x + 0.5) * std::log(x + 5.5) - (x + 5.5);
    double b = 0.0;
    for (int n = 0; n < 7; ++n) {
        a -= std::log(x + static_cast<double>(n));
        b += q[n] * std::pow(x, static_cast<double>(n));
    }
    return a + std::log(b);
}

double log_gamma_windschitl(double x) {
    return 0.918938533204673 + (x - 0.5) * std::log(x) - x +
           0.5 * x * std::log(x * std::sinh(1 / x) + 1 / (810.0 * std::pow(x, 6.0)));
}

// The Lanczos form serves small arguments, the Windschitl form those above 15. nfa passes integers
// plus one, so the result is the log of a factorial: log_gamma(5) is ln 24.
double log_gamma(double x) { return x > 15.0 ? log_gamma_windschitl(x) : log_gamma_lanczos(x); }

// Returns -log10 of the number of false alarms: the number of tests times the chance that at least
// k of n pixels are aligned when each is aligned with probability p. Larger means less likely by
// accident, and above 0 fewer than one false alarm is expected.
double nfa(int n, int k, double p, double logNT) {
    double* inv = pxlines::InverseTable();
    const double tolerance = 0.1;
    if (n < 0 || k < 0 || k > n || p <= 0.0 || p >= 1.0) Fault();
    // At least zero aligned pixels is certain, so the probability is 1 and only the number of
    // tests remains.
    if (n == 0 || k == 0) return -logNT;
    // The tail has the single term p^n: n = k = 10 with p = 0.125 gives 9.03 - logNT.
    if (n == k) return -logNT - static_cast<double>(n) * std::log10(p);
    const double p_term = p / (1.0 - p);
    // Natural log of the first tail term, C(n,k) * p^k * (1-p)^(n-k). Working in logs avoids
    // factorials that would overflow.
    const double log1term = log_gamma(static_cast<double>(n) + 1.0) - log_gamma(static_cast<double>(k) + 1.0) -
                            log_gamma(static_cast<double>(n - k) + 1.0) + static_cast<double>(k) * std::log(p) +
                            static_cast<double>(n - k) * std::log(1.0 - p);
    double term = std::exp(log1term);
    // The first term underflowed. With k above the expected count n * p it dominates the tail and
    // its log is still usable; otherwise the tail is taken as 1.
    if (double_equal(term, 0.0)) {
        if (static_cast<double>(k) > static_cast<double>(n) * p) return -log1term / kLn10 - logNT;
        return -logNT;
    }
    double bin_tail = term;
    for (int i = k + 1; i <= n; ++i) {
        double inverse;
        if (i < pxlines::kInverseTableSize) {
            // A zero entry means not computed yet. Entries are filled on first use and kept in the
            // table for later calls.
            if (inv[i] == 0.0) inv[i] = 1.0 / static_cast<double>(i);
            inverse = inv[i];
        } else {
            inverse = 1.0 / static_cast<double>(i);
        }
        // Ratio of consecutive binomial terms, (n-i+1)/i times p/(1-p), so each term follows from
        // the last without new logs: for n = 10 and i = 8 the first factor is 3/8.
        const double bin_term = static_cast<double>(n - i + 1) * inverse;
        const double mult_term = bin_term * p_term;
        term *= mult_term;
        bin_tail += term;
        // From here the ratios keep falling, so a geometric series with the current ratio bounds
        // all terms still to come. The sum stops once that bound would change the result by less
        // than about 10 percent.
        if (bin_term < 1.0) {
            const double err =
                term * ((1.0 - std::pow(mult_term, static_cast<double>(n - i + 1))) / (1.0 - mult_term) - 1.0);
            if (err < tolerance * std::fabs(-std::log10(bin_tail) - logNT) * bin_tail) break;
        }
    }
    return -std::log10(bin_tail) - logNT;
}

// ---- walking the pixels of a rotated rectangle ----

double inter_low(double x, double x1, double y1, double x2, double y2) {
    // x must lie inside the edge's x range. ri_inc ensures this by choosing the edge and by
    // returning before x passes the right corner.
    if (x1 > x2 || x < x1 || x > x2) Fault();
    // A vertical edge would divide by about zero. The lower end is returned here and the upper end
    // in inter_hi, so the column covers the whole edge.
    if (double_equal(x1, x2) && y1 < y2) return y1;
    if (double_equal(x1, x2) && y1 > y2) return y2;
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

double inter_hi(double x, double x1, double y1, double x2, double y2) {
    if (x1 > x2 || x < x1 || x > x2) Fault();
    if (double_equal(x1, x2) && y1 < y2) return y2;
    if (double_equal(x1, x2) && y1 > y2) return y1;
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

// Integer of a pixel coordinate that must lie near the image.
int PixelInt(double v) {
    // Converting an out-of-range double to int is undefined, so the range is tested first; NaN
    // fails the test too.
    if (!(v > -2147483648.0 && v < 2147483647.0)) Fault();
    return static_cast<int>(v);
}

bool ri_end(const rect_iter& i) { return static_cast<double>(i.x) > i.vx[2]; }

// Steps up in y through the current column and moves to the next column once y passes ye. It is a
// loop because a thin slanted rectangle can have columns that contain no integer y.
void ri_inc(rect_iter& i) {
    if (static_cast<double>(i.x) <= i.vx[2]) ++i.y;
    while (static_cast<double>(i.y) > i.ye && static_cast<double>(i.x) <= i.vx[2]) {
        ++i.x;
        // Past the right corner there is no edge to interpolate and the inter functions would
        // fault. ri_end sees the same condition and ends the walk.
        if (static_cast<double>(i.x) > i.vx[2]) return;
        const double x = static_cast<double>(i.x);
        // The low boundary runs through corners 0, 3 and 2, the high boundary through 0, 1 and 2.
        // Each switches edge at its middle corner.
        i.ys = x < i.vx[3] ? inter_low(x, i.vx[0], i.vy[0], i.vx[3], i.vy[3])
                           : inter_low(x, i.vx[3], i.vy[3], i.vx[2], i.vy[2]);
        i.ye = x < i.vx[1] ? inter_hi(x, i.vx[0], i.vy[0], i.vx[1], i.vy[1])
                           : inter_hi(x, i.vx[1], i.vy[1], i.vx[2], i.vy[2]);
        i.y = PixelInt(std::ceil(i.ys));
    }
}

// Corners are the end points moved half the width along the normal (-dy, dx). The line from (0,0)
// to (10,0) with width 2 gives (0,1), (10,1), (10,-1), (0,-1), and the walk visits x 0..10 with y
// -1..1, 33 pixels. The renumbering below assumes that (dx, dy) points from end 1 to end 2.
void ri_ini(const rectInfo& r, rect_iter& i) {
    double vx[4], vy[4];
    vx[0] = r.x1 - r.dy * r.width / 2.0;
    vy[0] = r.y1 + r.dx * r.width / 2.0;
    vx[1] = r.x2 - r.dy * r.width / 2.0;
    vy[1] = r.y2 + r.dx * r.width / 2.0;
    vx[2] = r.x2 + r.dy * r.width / 2.0;
    vy[2] = r.y2 - r.dx * r.width / 2.0;
    vx[3] = r.x1 + r.dy * r.width / 2.0;
    vy[3] = r.y1 - r.dx * r.width / 2.0;
    int offset;
    if (r.x1 < r.x2 && r.y1 <= r.y2)
        offset = 0;
    else if (r.x1 >= r.x2 && r.y1 < r.y2)
        offset = 1;
    else if (r.x1 > r.x2 && r.y1 >= r.y2)
        offset = 2;
    else
        offset = 3;
    for (int n = 0; n < 4; ++n) {
        i.vx[n] = vx[(offset + n) % 4];
        i.vy[n] = vy[(offset + n) % 4];
    }
    // Starts one column to the left with an empty span, so the first ri_inc steps into the first
    // real column and computes its limits there.
    i.x = PixelInt(std::ceil(i.vx[0])) - 1;
    i.y = PixelInt(std::ceil(i.vy[0]));
    i.ys = i.ye = -DBL_MAX;
    ri_inc(i);
}

double rect_nfa(const rectInfo& rec, const image_double_s& angles, double logNT) {
    int pts = 0, alg = 0;
    rect_iter i;
    for (ri_ini(rec, i); !ri_end(i); ri_inc(i)) {
        // A rectangle may stick out of the image; such pixels count neither as points nor as
        // aligned. Pixels inside with an undefined angle count as points only, which lowers the
        // score.
        if (i.x >= 0 && i.y >= 0 && i.x < angles.xsize && i.y < angles.ysize) {
            if (pts == INT_MAX) Fault();
            ++pts;
            if (isaligned(i.x, i.y, angles, rec.theta, rec.prec)) ++alg;
        }
    }
    return nfa(pts, alg, rec.p, logNT);
}

// ---- regions and rectangles ----

double get_theta(const point* reg, int reg_size, double x, double y, const image_double_s& modgrad,
                 double reg_angle, double prec) {
    if (reg_size <= 1) Fault();
    // Second moments about the centroid, weighted by gradient norm so that strong edge pixels
    // decide the direction.
    double Ixx = 0.0, Iyy = 0.0, Ixy = 0.0;
    for (int i = 0; i < reg_size; ++i) {
        const double weight = modgrad.data[static_cast<size_t>(reg[i].x) + static_cast<size_t>(reg[i].y) * modgrad.xsize];
        Ixx += (static_cast<double>(reg[i].y) - y) * (static_cast<double>(reg[i].y) - y) * weight;
        Iyy += (static_cast<double>(reg[i].x) - x) * (static_cast<double>(reg[i].x) - x) * weight;
        Ixy -= (static_cast<double>(reg[i].x) - x) * (static_cast<double>(reg[i].y) - y) * weight;
    }
    if (double_equal(Ixx, 0.0) && double_equal(Iyy, 0.0) && double_equal(Ixy, 0.0)) Fault();
    // The smaller eigenvalue of the inertia matrix; its eigenvector runs along the region's long
    // axis.
    const double lambda = 0.5 * (Ixx + Iyy - std::sqrt((Ixx - Iyy) * (Ixx - Iyy) + 4.0 * Ixy * Ixy));
    // Two equivalent eigenvector formulas; the one using the larger diagonal entry avoids a vector
    // near zero. A horizontal row of pixels has Ixx and Ixy 0, so lambda is 0 and the second form
    // gives pi.
    double theta = std::fabs(Ixx) > std::fabs(Iyy)
                       ? DegToRad(cvFastAtan2(static_cast<float>(lambda - Ixx), static_cast<float>(Ixy)))
                       : DegToRad(cvFastAtan2(static_cast<float>(Ixy), static_cast<float>(lambda - Iyy)));
    // An axis has two opposite directions, and this picks the one agreeing with the region's
    // angle. The row above with region angle 0 becomes 2*pi. The result is not folded back.
    if (angle_diff(theta, reg_angle) > prec) theta += kPi;
    return theta;
}

void region2rect(const point* reg, int reg_size, const image_double_s& modgrad, double reg_angle, double prec,
                 double p, rectInfo& rec) {
    if (reg_size <= 1) Fault();
    double x = 0.0, y = 0.0, sum = 0.0;
    for (int i = 0; i < reg_size; ++i) {
        const double weight = modgrad.data[static_cast<size_t>(reg[i].x) + static_cast<size_t>(reg[i].y) * modgrad.xsize];
        x += static_cast<double>(reg[i].x) * weight;
        y += static_cast<double>(reg[i].y) * weight;
        sum += weight;
    }
    if (sum <= 0.0) Fault();
    x /= sum;
    y /= sum;
    const double theta = get_theta(reg, reg_size, x, y, modgrad, reg_angle, prec);
    const double dx = std::cos(theta), dy = std::sin(theta);
    // Positions are measured from the weighted centroid, which lies within the pixels' extent, so
    // 0 is a valid start for both minimum and maximum.
    double l_min = 0.0, l_max = 0.0, w_min = 0.0, w_max = 0.0;
    for (int i = 0; i < reg_size; ++i) {
        const double l = (static_cast<double>(reg[i].x) - x) * dx + (static_cast<double>(reg[i].y) - y) * dy;
        const double w = -(static_cast<double>(reg[i].x) - x) * dy + (static_cast<double>(reg[i].y) - y) * dx;
        if (l > l_max) l_max = l;
        if (l < l_min) l_min = l;
        if (w > w_max) w_max = w;
        if (w < w_min) w_min = w;
    }
    // End 1 is the backward extreme and end 2 the forward one along theta, the order ri_ini
    // depends on.
    rec.x1 = x + l_min * dx;
    rec.y1 = y + l_min * dy;
    rec.x2 = x + l_max * dx;
    rec.y2 = y + l_max * dy;
    rec.width = w_max - w_min;
    rec.x = x;
    rec.y = y;
    rec.theta = theta;
    rec.dx = dx;
    rec.dy = dy;
    rec.prec = prec;
    rec.p = p;
    // Pixels on one exact line have no spread across it; without this floor the area in
    // RegionDensity would be zero.
    if (rec.width < 1.0) rec.width = 1.0;
}

// The seed must have a defined angle, which the main loop checks. reg needs room for every pixel
// of the image: the used flag lets a pixel enter only once, so that is also enough.
void region_grow(int x, int y, const image_double_s& angles, point* reg, int* reg_size, double* reg_angle,
                 image_char_s& used, double prec) {
    const int xs = used.xsize, ys = used.ysize;
    if (x < 0 || y < 0 || x >= xs || y >= ys) Fault();
    *reg_size = 1;
    reg[0].x = x;
    reg[0].y = y;
    *reg_angle = angles.data[static_cast<size_t>(x) + static_cast<size_t>(y) * angles.xsize];
    // Averaging unit vectors rather than angles handles the seam: 0.1 and 6.2 average near 0
    // instead of 3.15.
    double sumdx = std::cos(*reg_angle);
    double sumdy = std::sin(*reg_angle);
    unsigned char* u = used.data.data();
    u[static_cast<size_t>(x) + static_cast<size_t>(y) * xs] = kUsed;
    // reg is both the result and the queue. Points appended below raise the limit, so the loop
    // ends when every member's neighbours have been looked at.
    for (int i = 0; i < *reg_size; ++i) {
        const int cx = reg[i].x, cy = reg[i].y;
        for (int yy = cy - 1; yy <= cy + 1; ++yy) {
            if (yy < 0 || yy >= ys) continue;
            for (int xx = cx - 1; xx <= cx + 1; ++xx) {
                if (xx < 0 || xx >= xs) continue;
                const size_t adr = static_cast<size_t>(xx) + static_cast<size_t>(yy) * xs;
                // Compared with the running mean, not with the seed, so the outcome depends on the
                // order of visits.
                if (u[adr] == kUsed || !isaligned(xx, yy, angles, *reg_angle, prec)) continue;
                // Marked on appending, not on visiting, or a pixel next to several members would
                // be added more than once.
                u[adr] = kUsed;
                reg[*reg_size].x = xx;
                reg[*reg_size].y = yy;
                ++*reg_size;
                const double a = angles.data[adr];
                sumdx += std::cos(a);
                sumdy += std::sin(a);
                *reg_angle = DegToRad(cvFastAtan2(static_cast<float>(sumdy), static_cast<float>(sumdx)));
            }
        }
    }
}

// Share of the rectangle's area filled by region points: 30 points in a 20 by 2 rectangle give
// 0.75.
double RegionDensity(int reg_size, const rectInfo& rec) {
    return static_cast<double>(reg_size) / (dist(rec.x1, rec.y1, rec.x2, rec.y2) * rec.width);
}

bool reduce_region_radius(point* reg, int* reg_size, const image_double_s& modgrad, double reg_angle, double prec,
                          double p, rectInfo& rec, image_char_s& used, double density_th) {
    double density = RegionDensity(*reg_size, rec);
    if (density >= density_th) return true;
    // The seed is at distance 0 from itself, so it is never removed and remains reg[0] throughout.
    const double xc = reg[0].x, yc = reg[0].y;
    const double rad1 = dist(xc, yc, rec.x1, rec.y1);
    const double rad2 = dist(xc, yc, rec.x2, rec.y2);
    double rad = rad1 > rad2 ? rad1 : rad2;
    while (density < density_th) {
        // Each pass keeps only the points within three quarters of the last radius: 20, 15, 11.25.
        // The rectangle and density are then computed again from what is left.
        rad *= 0.75;
        for (int i = 0; i < *reg_size; ++i) {
            if (dist(xc, yc, reg[i].x, reg[i].y) > rad) {
                // Freed so that a weaker seed later in the list can still claim the pixel.
                used.data[static_cast<size_t>(reg[i].x) + static_cast<size_t>(reg[i].y) * used.xsize] = kNotUsed;
                // The last point fills the gap and the index steps back, so the moved point is
                // tested as well.
                reg[i] = reg[*reg_size - 1];
                --*reg_size;
                --i;
            }
        }
        // No direction can be fitted to one point. The caller drops the region, and what remains
        // in it stays marked as used.
        if (*reg_size < 2) return false;
        region2rect(reg, *reg_size, modgrad, reg_angle, prec, p, rec);
        density = RegionDensity(*reg_size, rec);
    }
    return true;
}

bool refine(point* reg, int* reg_size, const image_double_s& modgrad, double reg_angle, double prec, double p,
            rectInfo& rec, image_char_s& used, const image_double_s& angles, double density_th) {
    double density = RegionDensity(*reg_size, rec);
    if (density >= density_th) return true;

    // New tolerance: twice the spread of the angles near the seed.
    const double xc = reg[0].x, yc = reg[0].y;
    const double ang_c = angles.data[static_cast<size_t>(reg[0].x) + static_cast<size_t>(reg[0].y) * angles.xsize];
    double sum = 0.0, s_sum = 0.0;
    int n = 0;
    for (int i = 0; i < *reg_size; ++i) {
        const size_t adr = static_cast<size_t>(reg[i].x) + static_cast<size_t>(reg[i].y) * used.xsize;
        // All pixels are released, including those far from the seed, because region_grow passes
        // over used pixels and has to rebuild the region from scratch.
        used.data[adr] = kNotUsed;
        // The width is at least 1, so the seed itself always qualifies and n is not 0.
        if (dist(xc, yc, reg[i].x, reg[i].y) < rec.width) {
            const double ang_d = angle_diff_signed(angles.data[adr], ang_c);
            sum += ang_d;
            s_sum += ang_d * ang_d;
            ++n;
        }
    }
    if (n == 0) Fault();
    const double mean_angle = sum / static_cast<double>(n);
    // The root is the standard deviation, since the expression reduces to s_sum / n - mean^2.
    // Deviations 0, 0.1 and -0.1 give 0.082 and so a tau of 0.163.
    const double tau =
        2.0 * std::sqrt((s_sum - 2.0 * mean_angle * sum) / static_cast<double>(n) + mean_angle * mean_angle);

    region_grow(reg[0].x, reg[0].y, angles, reg, reg_size, &reg_angle, used, tau);
    if (*reg_size < 2) return false;
    // The narrower tau only decides membership. The rectangle keeps the original prec and p for
    // the later score.
    region2rect(reg, *reg_size, modgrad, reg_angle, prec, p, rec);
    density = RegionDensity(*reg_size, rec);
    if (density < density_th)
        return reduce_region_radius(reg, reg_size, modgrad, reg_angle, prec, p, rec, used, density_th);
    return true;
}

// Tries variations in stages and leaves the best rectangle in rec, returning its score. Each stage
// restarts from the best so far and the search stops once log_eps is exceeded. Within a stage r
// keeps moving even when a step scores worse, so a later step can still win.
double rect_improve(rectInfo& rec, const image_double_s& angles, double logNT, double log_eps) {
    const double delta = 0.5;
    const double delta_2 = delta / 2.0;
    double log_nfa = rect_nfa(rec, angles, logNT);
    if (log_nfa > log_eps) return log_nfa;

    rectInfo r = rec;
    for (int n = 0; n < 5; ++n) {
        // Halves the tolerance: 0.125 becomes 0.0625 and so on to about 0.0039. Fewer pixels
        // remain aligned, but each one is stronger evidence.
        r.p /= 2.0;
        r.prec = r.p * kPi;
        const double v = rect_nfa(r, angles, logNT);
        if (v > log_nfa) {
            log_nfa = v;
            rec = r;
        }
    }
    if (log_nfa > log_eps) return log_nfa;

    r = rec;
    for (int n = 0; n < 5; ++n) {
        // Keeps the width at 0.5 or more: from 2.0 the trials are 1.5, 1.0 and 0.5, and the
        // remaining rounds do nothing.
        if (r.width - delta >= 0.5) {
            r.width -= delta;
            const double v = rect_nfa(r, angles, logNT);
            if (v > log_nfa) {
                rec = r;
                log_nfa = v;
            }
        }
    }
    if (log_nfa > log_eps) return log_nfa;

    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? 1.0 : -1.0;
        r = rec;
        for (int n = 0; n < 5; ++n) {
            if (r.width - delta >= 0.5) {
                // Moving the centre line by a quarter pixel while narrowing by half a pixel keeps
                // one long side fixed and pulls in the other. The sign selects which side is cut.
                r.x1 += sign * -r.dy * delta_2;
                r.y1 += sign * r.dx * delta_2;
                r.x2 += sign * -r.dy * delta_2;
                r.y2 += sign * r.dx * delta_2;
                r.width -= delta;
                const double v = rect_nfa(r, angles, logNT);
                if (v > log_nfa) {
                    rec = r;
                    log_nfa = v;
                }
            }
        }
        if (log_nfa > log_eps) return log_nfa;
    }

    // Repeats the tolerance search, now starting from the width and position found above.
    r = rec;
    for (int n = 0; n < 5; ++n) {
        r.p /= 2.0;
        r.prec = r.p * kPi;
        const double v = rect_nfa(r, angles, logNT);
        if (v > log_nfa) {
            log_nfa = v;
            rec = r;
        }
    }
    return log_nfa;
}

// Negative values and NaN give 0, values beyond the image give the last index. With most = 639,
// 640.3 becomes 639 and 12.9 becomes 12.
int ClampTrunc(double v, int most) {
    if (!(v > 0.0)) return 0;
    if (v > static_cast<double>(most)) return most;
    return static_cast<int>(v);
}

}  // namespace

CLineDectorOnLSD::CLineDectorOnLSD()
    : m_bGrouped(false), m_nReserved{0, 0, 0, 0}, m_rcRegion{-1, -1, -1, -1}, m_pBuffer(nullptr) {}

// The object owns m_pBuffer, which must come from new[]. Images passed to lsdEx and lsdExBL are
// not released here.
CLineDectorOnLSD::~CLineDectorOnLSD() { delete[] m_pBuffer; }

void CLineDectorOnLSD::lsdEx(int* count, double* image, int X, int Y) { lsd_scale(count, image, X, Y, 0.8); }

// At scale 1.0 the smoothing step is skipped and gradients are taken straight from the caller's
// pixels.
void CLineDectorOnLSD::lsdExBL(int* count, double* image, int X, int Y) { lsd_scale(count, image, X, Y, 1.0); }

void CLineDectorOnLSD::lsd(int* count) {
    // Without a buffer the call leaves *count unset, so the caller should initialise it.
    if (m_pBuffer == nullptr) return;
    // The size is read before Unload, so the detection does not depend on m_imgWork afterwards.
    const int X = m_imgWork.m_nWidth, Y = m_imgWork.m_nHeight;
    if (!m_imgWork.IsEmpty()) m_imgWork.Unload();
    lsd_scale(count, m_pBuffer, X, Y, 0.8);
    // Multiplied in place, whether or not any line was found.
    m_rcRegion.left *= 5;
    m_rcRegion.top *= 5;
    m_rcRegion.right *= 5;
    m_rcRegion.bottom *= 5;
}

void CLineDectorOnLSD::lsd_scale(int* count, double* image, int X, int Y, double scale) {
    lsd_scale_region(count, image, X, Y, scale, nullptr, nullptr, nullptr);
}

void CLineDectorOnLSD::lsd_scale_region(int* count, double* image, int X, int Y, double scale, int** regionImage,
                                        int* regionX, int* regionY) {
    // A log_eps of 0 accepts a segment when fewer than one false alarm is expected in the whole
    // image.
    LineSegmentDetection(count, image, X, Y, scale, 0.6, 2.0, 22.5, 0.0, 0.7, 1024, regionImage, regionX, regionY);
}

void CLineDectorOnLSD::LineSegmentDetection(int* count, double* img, int X, int Y, double scale, double sigma_scale,
                                            double quant, double ang_th, double log_eps, double density_th,
                                            int n_bins, int** reg_img, int* reg_x, int* reg_y) {
    // Negated comparisons reject NaN as well. The open range for ang_th keeps p strictly between 0
    // and 1, so sin(prec) is positive and log10(p) is not zero.
    if (count == nullptr || img == nullptr || X <= 0 || Y <= 0 || !(scale > 0.0) || !(sigma_scale > 0.0) ||
        !(quant >= 0.0) || !(ang_th > 0.0 && ang_th < 180.0) || !(density_th >= 0.0 && density_th <= 1.0) ||
        n_bins <= 0)
        return;
    try {
        ntuple_list_s out(7);
        const double prec = kPi * ang_th / 180.0;
        const double p = ang_th / 180.0;
        // Below this gradient, a grey-level error of quant can turn the angle by more than prec.
        // With 2.0 and 22.5 degrees it is 2 / 0.3827 = 5.23.
        const double rho = quant / std::sin(prec);

        image_double_s image;
        CheckedPixels(X, Y);
        image.xsize = X;
        image.ysize = Y;
        // Borrowed, not copied: img has to stay alive during the call and is only read.
        image.data = img;

        image_double_s angles, modgrad;
        std::vector<coorlist> list;
        if (scale != 1.0) {
            image_double_s scaled;
            gaussian_sampler(image, scale, sigma_scale, scaled);
            ll_angle(scaled, rho, n_bins, angles, modgrad, list);
        } else {
            ll_angle(image, rho, n_bins, angles, modgrad, list);
        }
        const int xsize = angles.xsize, ysize = angles.ysize;

        // Log10 of the number of rectangles tested, (width * height)^2.5 times 11. A 640 x 480
        // input at scale 0.8 is worked on as 512 x 384 and gives about 14.27.
        const double logNT =
            5.0 * (std::log10(static_cast<double>(xsize)) + std::log10(static_cast<double>(ysize))) / 2.0 +
            std::log10(11.0);
        // Even fully aligned, a smaller region cannot reach a score of 0 at p. In the same example
        // 14.27 / 0.903 truncates to 15.
        const int min_reg_size = static_cast<int>(-logNT / std::log10(p));

        const bool wantRegions = reg_img != nullptr && reg_x != nullptr && reg_y != nullptr;
        std::unique_ptr<int[]> region;
        const size_t pixels = static_cast<size_t>(CheckedPixels(xsize, ysize));
        // Zeroed, because 0 means no segment; labels start at 1.
        if (wantRegions) region.reset(new int[pixels]());

        image_char_s used;
        used.xsize = xsize;
        used.ysize = ysize;
        used.data.assign(pixels, kNotUsed);
        std::vector<point> regStore(pixels);
        point* reg = regStore.data();

        int ls_count = 0;
        for (coorlist* c = list.empty() ? nullptr : &list[0]; c != nullptr; c = c->next) {
            const size_t adr = static_cast<size_t>(c->x) + static_cast<size_t>(c->y) * xsize;
            if (used.data[adr] != kNotUsed || angles.data[adr] == kNotDef) continue;
            int reg_size = 0;
            double reg_angle = 0.0;
            region_grow(c->x, c->y, angles, reg, &reg_size, &reg_angle, used, prec);
            // The pixels keep their used mark, so a region that is too small is not grown again
            // from another of its members.
            if (reg_size < min_reg_size) continue;
            rectInfo rec;
            region2rect(reg, reg_size, modgrad, reg_angle, prec, p, rec);
            if (!refine(reg, &reg_size, modgrad, reg_angle, prec, p, rec, used, angles, density_th)) continue;
            const double log_nfa = rect_improve(rec, angles, logNT, log_eps);
            if (log_nfa <= log_eps) continue;
            if (ls_count == INT_MAX) Fault();
            ++ls_count;
            // Moves from the pixel index to the centre of the 2x2 gradient window. It has to come
            // before the division, being half a pixel of the scaled image: 100 becomes 100.5 and
            // then 125.6 at scale 0.8.
            rec.x1 += 0.5;
            rec.y1 += 0.5;
            rec.x2 += 0.5;
            rec.y2 += 0.5;
            if (scale != 1.0) {
                rec.x1 /= scale;
                rec.y1 /= scale;
                rec.x2 /= scale;
                rec.y2 /= scale;
                rec.width /= scale;
            }
            out.Add7(rec.x1, rec.y1, rec.x2, rec.y2, rec.width, rec.p, log_nfa);
            // Labels are written after refine, so pixels it dropped are not attributed to this
            // segment.
            if (wantRegions)
                for (int i = 0; i < reg_size; ++i)
                    region[static_cast<size_t>(reg[i].x) + static_cast<size_t>(reg[i].y) * xsize] = ls_count;
        }

        // Built apart from m_vecLines, so running out of memory here leaves the earlier results
        // untouched.
        std::vector<LSD_LINE> found(out.size);
        for (unsigned int i = 0; i < out.size; ++i) {
            const double* v = out.values.data() + static_cast<size_t>(i) * 7;
            LSD_LINE& l = found[i];
            // Limits refer to the caller's image, since the coordinates have already been scaled
            // back.
            l.x1 = ClampTrunc(v[0], X - 1);
            l.y1 = ClampTrunc(v[1], Y - 1);
            l.x2 = ClampTrunc(v[2], X - 1);
            l.y2 = ClampTrunc(v[3], Y - 1);
            // The angle comes from the truncated end points and lies in 0..90 degrees without a
            // slope sign, so rising and falling diagonals both give 45. Equal x is handled first
            // to avoid dividing by zero.
            if (l.x1 == l.x2)
                l.angle = 90.0f;
            else if (l.y1 == l.y2)
                l.angle = 0.0f;
            else
                l.angle = std::fabs(std::atan(static_cast<float>(l.y1 - l.y2) / static_cast<float>(l.x1 - l.x2))) *
                          180.0f / static_cast<float>(kPi);
            l.width = static_cast<float>(v[4]);
            l.p = static_cast<float>(v[5]);
            l.log_nfa = static_cast<float>(v[6]);
        }
        // Results are appended, so m_vecLines collects the lines of successive runs while *count
        // covers this run alone.
        m_vecLines.insert(m_vecLines.end(), found.begin(), found.end());
        *count = ls_count;
        // Handed over only after the last step that can throw; until then the unique_ptr frees the
        // map. The caller takes ownership and must use delete[]. The map has the size of the
        // scaled image, reported in reg_x and reg_y.
        if (wantRegions) {
            *reg_img = region.release();
            *reg_x = xsize;
            *reg_y = ysize;
        }
    } catch (const LsdFault&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}
