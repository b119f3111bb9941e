/*
 * Turns labelled feature vectors into a LibModel that WriteLib can store. TrainLib numbers the
 * classes, takes the mean direction out of the features, whitens them with the Cholesky helpers
 * and gets the discriminant directions from SymmetricEigen. It then fixes the integer projection
 * and passes the samples through it, because the prototypes, the distance table and the clusters
 * are all built from those projected integers. KMeans runs once per class for prototypes and once
 * more over the prototypes for clusters, with one shared random generator, so the order of the
 * runs is part of what a seed reproduces. When a report is wanted, the finished bytes are loaded
 * into the engine and the training samples classified.
 */
#include "GrayLibTrainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "GlyphSamples.h"
#include "kernel/GrayEngine.h"
#include "kernel/GrayFeature.h"

namespace graylib {
namespace {

using Vec = std::vector<double>;

// Lower-triangular L with L L^T = A (A symmetric positive definite, n x n).
bool Cholesky(std::vector<double>* a, int n) {
    // Works in place, column by column, and reads the lower triangle alone. On a pivot that is not
    // positive it returns false with the matrix partly overwritten, so the caller cannot go on
    // using it.
    std::vector<double>& A = *a;
    for (int j = 0; j < n; ++j) {
        double d = A[j * n + j];
        for (int k = 0; k < j; ++k) d -= A[j * n + k] * A[j * n + k];
        if (d <= 0) return false;
        const double ljj = std::sqrt(d);
        A[j * n + j] = ljj;
        for (int i = j + 1; i < n; ++i) {
            double s = A[i * n + j];
            for (int k = 0; k < j; ++k) s -= A[i * n + k] * A[j * n + k];
            A[i * n + j] = s / ljj;
        }
        // The entries right of the diagonal still hold A; clearing them makes the result a true L.
        // Later columns do not read them.
        for (int k = j + 1; k < n; ++k) A[j * n + k] = 0;
    }
    return true;
}

// Solves L y = b.
Vec SolveLower(const std::vector<double>& L, int n, const Vec& b) {
    // Forward substitution: y[i] needs the values before it, so the rows run from the top.
    Vec y(n);
    for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k) s -= L[i * n + k] * y[k];
        y[i] = s / L[i * n + i];
    }
    return y;
}

// Solves L^T x = b.
Vec SolveUpperT(const std::vector<double>& L, int n, const Vec& b) {
    // Back substitution from the last row up. Row i of L^T is column i of L, hence the index k * n
    // + i; no transposed copy is made.
    Vec x(n);
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < n; ++k) s -= L[k * n + i] * x[k];
        x[i] = s / L[i * n + i];
    }
    return x;
}

// Eigenvalues (descending) and unit eigenvectors (columns of V) of the
// symmetric n x n matrix A, by cyclic Jacobi rotations.
void SymmetricEigen(std::vector<double> A, int n, Vec* values, std::vector<double>* V) {
    V->assign(static_cast<size_t>(n) * n, 0);
    for (int i = 0; i < n; ++i) (*V)[i * n + i] = 1;
    // Each sweep visits every pair above the diagonal once. Rotating one pair can refill an entry
    // cleared earlier, so sweeps repeat until the off-diagonal squares are negligible against the
    // total, or 100 sweeps are done. An all-zero matrix stops at once because the test is <=.
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0, total = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) (i == j ? total : off) += A[i * n + j] * A[i * n + j];
        if (off <= 1e-22 * (total + off)) break;
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double apq = A[p * n + q];
                if (std::fabs(apq) < 1e-300) continue;
                // t is the smaller root of t^2 + 2 theta t - 1 = 0, which keeps the rotation
                // within 45 degrees. With both diagonal entries 2 and apq = 1, theta is 0 and t is
                // 1; the diagonal becomes 1 and 3 and the pair's entry 0. Theta 0 must count as
                // positive, or t would have no sign.
                const double theta = (A[q * n + q] - A[p * n + p]) / (2 * apq);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // Columns p and q first, then rows p and q: both halves of J^T A J are needed to
                // keep A symmetric with the same eigenvalues. The old pair is read before either
                // value is overwritten.
                for (int k = 0; k < n; ++k) {
                    const double akp = A[k * n + p], akq = A[k * n + q];
                    A[k * n + p] = c * akp - s * akq;
                    A[k * n + q] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = A[p * n + k], aqk = A[q * n + k];
                    A[p * n + k] = c * apk - s * aqk;
                    A[q * n + k] = s * apk + c * aqk;
                }
                // V takes the column rotation alone, so its columns end up as the eigenvectors
                // belonging to the diagonal of A.
                for (int k = 0; k < n; ++k) {
                    const double vkp = (*V)[k * n + p], vkq = (*V)[k * n + q];
                    (*V)[k * n + p] = c * vkp - s * vkq;
                    (*V)[k * n + q] = s * vkp + c * vkq;
                }
            }
        }
    }
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    // Sorts indices, not values, so that each eigenvector column can follow its eigenvalue. The
    // rank count in TrainLib relies on the descending order.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return A[a * n + a] > A[b * n + b]; });
    values->resize(n);
    std::vector<double> sorted(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j) {
        (*values)[j] = A[order[j] * n + order[j]];
        for (int k = 0; k < n; ++k) sorted[k * n + j] = (*V)[k * n + order[j]];
    }
    *V = sorted;
}

double SquaredDistance(const int* a, const int* b, int dims) {
    double s = 0;
    for (int i = 0; i < dims; ++i) s += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
    return s;
}

// k-means of integer vectors (rows of dims values); centres rounded to
// integers. Returns k centres.
std::vector<std::vector<int>> KMeans(const std::vector<const int*>& points, int dims, int distDims, int k, Rng* rng) {
    // The first distDims values decide which centre is nearest, while the centres are averaged
    // over all dims values. This lets the clusters form on the coarse dimensions and still have
    // full-length centres.
    std::vector<std::vector<int>> centres;
    const int n = static_cast<int>(points.size());
    // Fewer points than k give one centre per point; no points, or k of 0 or less, give an empty
    // result before any random number is drawn.
    k = std::min(k, n);
    if (k <= 0) return centres;
    // k-means++ seeding.
    const int first = rng->Int(0, n - 1);
    centres.emplace_back(points[first], points[first] + dims);
    // best[i] is the squared distance from point i to its nearest centre so far, and serves as its
    // weight in the next draw.
    std::vector<double> best(n);
    for (int i = 0; i < n; ++i) best[i] = SquaredDistance(points[i], centres[0].data(), distDims);
    while (static_cast<int>(centres.size()) < k) {
        double total = 0;
        for (double b : best) total += b;
        // This uniform pick stands when all points coincide with centres (total 0) or when
        // rounding leaves r above 0 after the last point. Otherwise the weighted draw replaces it:
        // with weights 0, 4, 12 and r = 8, r falls to 8, 4, -8 and point 2 is picked.
        int pick = rng->Int(0, n - 1);
        if (total > 0) {
            double r = rng->Uniform() * total;
            for (int i = 0; i < n; ++i) {
                r -= best[i];
                if (r <= 0) {
                    pick = i;
                    break;
                }
            }
        }
        centres.emplace_back(points[pick], points[pick] + dims);
        for (int i = 0; i < n; ++i)
            best[i] = std::min(best[i], SquaredDistance(points[i], centres.back().data(), distDims));
    }
    // The value -1 matches no centre, so the first pass always counts as changed.
    std::vector<int> assign(n, -1);
    for (int iter = 0; iter < 25; ++iter) {
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            int arg = 0;
            double bd = 1e300;
            for (int c = 0; c < k; ++c) {
                const double dd = SquaredDistance(points[i], centres[c].data(), distDims);
                // Strict comparison gives ties to the lower index. Of two equal centres the later
                // one therefore gets no points.
                if (dd < bd) bd = dd, arg = c;
            }
            if (assign[i] != arg) assign[i] = arg, changed = true;
        }
        std::vector<std::vector<double>> sum(k, std::vector<double>(dims, 0));
        std::vector<int> count(k, 0);
        for (int i = 0; i < n; ++i) {
            ++count[assign[i]];
            for (int j = 0; j < dims; ++j) sum[assign[i]][j] += points[i][j];
        }
        for (int c = 0; c < k; ++c) {
            // A centre without points stays where it is, which avoids a division by zero and keeps
            // the number of centres at k.
            if (count[c] == 0) continue;
            for (int j = 0; j < dims; ++j) centres[c][j] = static_cast<int>(std::lround(sum[c][j] / count[c]));
        }
        if (!changed) break;
    }
    return centres;
}

// Prototype and centre bytes stay inside the query range -127..127, so that
// they can also be compared with each other through the distance table.
int ClampByte(int v) { return std::min(127, std::max(-127, v)); }

}  // namespace

// The ranges are tested before the 0x80 limit, so '<' falls through to 0x0008. Every value fits 16
// bits, which is why TrainLib can leave the 32-bit mask flag off.
uint32_t DefaultClassMask(uint16_t code) {
    if (code >= '0' && code <= '9') return 0x0001;
    if (code >= 'A' && code <= 'Z') return 0x0002;
    if (code >= 'a' && code <= 'z') return 0x0004;
    if (code < 0x80) return 0x0008;
    return 0x0010;
}

std::vector<int16_t> CropFeatures(const uint8_t* pixels, int h, int w, int engineType) {
    int N, G, B;
    if (!GrayFeatureGeometry(engineType, &N, &G, &B)) throw std::invalid_argument("engine type without features");
    // A longer side is cut to its first 255 pixels, not scaled down.
    const int hh = std::min(h, 255), ww = std::min(w, 255);
    // One extra row and column of zeros lie beyond the crop; the extractor gets the crop bounds
    // and the padded size separately.
    std::vector<uint8_t> img(static_cast<size_t>(hh + 1) * (ww + 1), 0);
    std::vector<const unsigned char*> rows(hh + 1);
    for (int r = 0; r <= hh; ++r) rows[r] = &img[static_cast<size_t>(r) * (ww + 1)];
    // Source rows are w apart even when the width was cut, destination rows ww + 1.
    for (int r = 0; r < hh; ++r) std::copy(pixels + r * w, pixels + r * w + ww, &img[static_cast<size_t>(r) * (ww + 1)]);
    // 8 * B * B is the feature length: B = 7 gives the 392 of type 513, B = 5 the 200 of type 514.
    std::vector<int16_t> f(static_cast<size_t>(8 * B * B));
    if (GrayEngineExtractFeature(rows.data(), 0, hh, 0, ww, ww + 1, hh + 1, f.data(), N, G, B) != 0)
        throw std::invalid_argument("unusable crop");
    return f;
}

LibModel TrainLib(const std::vector<TrainSample>& samples, const TrainOptions& opt, std::string* report) {
    int N, G, B;
    if (!GrayFeatureGeometry(opt.engineType, &N, &G, &B)) throw std::invalid_argument("engine type without features");
    const int d = 8 * B * B;
    const int m = opt.m;
    // The coarse stage below reads 48 dimensions of each projected row, so a smaller m would run
    // past the row.
    if (m < 48 || m % 8 != 0) throw std::invalid_argument("m must be a multiple of 8 of at least 48");
    const int n = static_cast<int>(samples.size());
    if (n < 2) throw std::invalid_argument("too few samples");

    // First the distinct codes are collected, then numbered in ascending order by the map, so
    // class numbers do not depend on the order of the samples.
    std::map<uint16_t, int> classOf;
    for (const TrainSample& s : samples) {
        if (static_cast<int>(s.features.size()) != d) throw std::invalid_argument("feature length");
        if (s.code == 0) throw std::invalid_argument("code 0 is never reported");
        classOf.emplace(s.code, 0);
    }
    std::vector<uint16_t> classCode;
    for (auto& e : classOf) {
        e.second = static_cast<int>(classCode.size());
        classCode.push_back(e.first);
    }
    const int C = static_cast<int>(classCode.size());
    std::vector<int> label(n);
    for (int i = 0; i < n; ++i) label[i] = classOf[samples[i].code];

    // Features without their mean direction.
    Vec mu(d, 0);
    for (const TrainSample& s : samples)
        for (int k = 0; k < d; ++k) mu[k] += s.features[k];
    // If the mean is zero, muHat stays zero and the steps that remove it change nothing.
    double norm = 0;
    for (double& v : mu) v /= n, norm += v * v;
    norm = std::sqrt(norm);
    Vec muHat(d, 0);
    if (norm > 0)
        for (int k = 0; k < d; ++k) muHat[k] = mu[k] / norm;
    // Removing the component along muHat also brings the overall mean of X to 0. The class means
    // are thus already centred, and their scatter needs no further offset.
    std::vector<double> X(static_cast<size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        double dot = 0;
        for (int k = 0; k < d; ++k) dot += samples[i].features[k] * muHat[k];
        for (int k = 0; k < d; ++k) X[static_cast<size_t>(i) * d + k] = samples[i].features[k] - dot * muHat[k];
    }

    // Class means and regularised within-class scatter.
    std::vector<double> means(static_cast<size_t>(C) * d, 0);
    std::vector<int> counts(C, 0);
    for (int i = 0; i < n; ++i) {
        ++counts[label[i]];
        for (int k = 0; k < d; ++k) means[static_cast<size_t>(label[i]) * d + k] += X[static_cast<size_t>(i) * d + k];
    }
    for (int c = 0; c < C; ++c)
        for (int k = 0; k < d; ++k) means[static_cast<size_t>(c) * d + k] /= std::max(counts[c], 1);
    std::vector<double> Sw(static_cast<size_t>(d) * d, 0);
    Vec diff(d);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < d; ++k)
            diff[k] = X[static_cast<size_t>(i) * d + k] - means[static_cast<size_t>(label[i]) * d + k];
        for (int a = 0; a < d; ++a) {
            const double da = diff[a];
            if (da == 0) continue;
            double* row = &Sw[static_cast<size_t>(a) * d];
            // Only the lower triangle is summed; the averaging loop below mirrors it.
            for (int b = 0; b <= a; ++b) row[b] += da * diff[b];
        }
    }
    double trace = 0;
    for (int a = 0; a < d; ++a) {
        for (int b = 0; b <= a; ++b) {
            Sw[static_cast<size_t>(a) * d + b] /= n;
            Sw[static_cast<size_t>(b) * d + a] = Sw[static_cast<size_t>(a) * d + b];
        }
        trace += Sw[static_cast<size_t>(a) * d + a];
    }
    // X has no spread along muHat, so the scatter is singular there and the Cholesky step would
    // fail without a ridge. With ridge 0.05 and a mean variance of 100, 5 is added to each
    // diagonal entry; the floor covers classes without any spread.
    const double ridge = std::max(opt.ridge * trace / d, 1e-6);
    for (int a = 0; a < d; ++a) Sw[static_cast<size_t>(a) * d + a] += ridge;
    if (!Cholesky(&Sw, d)) throw std::invalid_argument("scatter not positive definite");

    // Principal directions of the whitened, weighted class means.
    std::vector<Vec> Z(C);
    for (int c = 0; c < C; ++c) {
        Z[c] = SolveLower(Sw, d, Vec(means.begin() + static_cast<ptrdiff_t>(c) * d,
                                     means.begin() + static_cast<ptrdiff_t>(c + 1) * d));
        // Weighting by the root of the class share makes the sum of Z Z^T the whitened
        // between-class scatter, so frequent classes count for more.
        const double w = std::sqrt(static_cast<double>(counts[c]) / n);
        for (double& v : Z[c]) v *= w;
    }
    // The C x C matrix of dot products has the same non-zero eigenvalues as the d x d scatter and
    // yields its eigenvectors, so the Jacobi work depends on the number of classes and not on d.
    std::vector<double> gram(static_cast<size_t>(C) * C);
    for (int a = 0; a < C; ++a)
        for (int b = 0; b < C; ++b) {
            double s = 0;
            for (int k = 0; k < d; ++k) s += Z[a][k] * Z[b][k];
            gram[static_cast<size_t>(a) * C + b] = s;
        }
    Vec lambda;
    std::vector<double> U;
    SymmetricEigen(gram, C, &lambda, &U);
    // The weighted class means sum to zero, so at most C - 1 directions are real: 37 classes give
    // at most 36, and the other 12 of 48 rows stay zero. The relative threshold drops eigenvalues
    // that are only rounding.
    int rank = 0;
    while (rank < std::min(m, C) && lambda[rank] > 1e-9 * lambda[0]) ++rank;
    std::vector<Vec> W(rank);
    for (int j = 0; j < rank; ++j) {
        Vec u(d, 0);
        for (int c = 0; c < C; ++c)
            for (int k = 0; k < d; ++k) u[k] += Z[c][k] * U[static_cast<size_t>(c) * C + j];
        // Dividing by the root of the eigenvalue gives u unit length in the whitened space.
        for (double& v : u) v /= std::sqrt(lambda[j]);
        // Folds the whitening into the direction: W[j] applied to a plain feature vector equals u
        // applied to the whitened one.
        W[j] = SolveUpperT(Sw, d, u);
        // W[j] is orthogonal to muHat up to rounding; the remainder is taken out because from here
        // on it meets raw features that still contain their mean.
        double dot = 0;
        for (int k = 0; k < d; ++k) dot += W[j][k] * muHat[k];
        for (int k = 0; k < d; ++k) W[j][k] -= dot * muHat[k];
    }

    // One scale for every dimension: 99.9 percent of the training
    // projections inside +-118.
    std::vector<double> mags;
    mags.reserve(static_cast<size_t>(n) * rank);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < rank; ++j) {
            double s = 0;
            for (int k = 0; k < d; ++k) s += samples[i].features[k] * W[j][k];
            mags.push_back(std::fabs(s));
        }
    std::sort(mags.begin(), mags.end());
    // With 36000 magnitudes the index is 35963, leaving 36 above it; those may exceed 118 and are
    // clamped if they pass 127. The lower bound keeps alpha finite.
    const double top = mags.empty() ? 1 : std::max(mags[static_cast<size_t>(0.999 * (mags.size() - 1))], 1e-9);
    const double alpha = 118.0 / top;

    // Fixed point: coefficients below 32768 and sums inside 32 bits.
    double maxCoef = 1e-12, maxRow = 1e-12;
    for (int j = 0; j < rank; ++j) {
        // The sum of absolute coefficients, times 255 as the largest feature magnitude, bounds any
        // projected sum of this row.
        double row = 0;
        for (int k = 0; k < d; ++k) {
            const double c = std::fabs(alpha * W[j][k]);
            maxCoef = std::max(maxCoef, c);
            row += c;
        }
        maxRow = std::max(maxRow, row);
    }
    // S is the total right shift, lowered until both limits hold. A largest coefficient of 0.1
    // allows 18 (26214, while 19 gives 52429), and a largest row sum of 5 allows 20, so S becomes
    // 18. The range 8 to 39 keeps the later shift by S - 8 between 0 and 31.
    int S = 39;
    while (S > 8 && (maxCoef * std::ldexp(1.0, S) > 32000 || maxRow * std::ldexp(1.0, S) * 255 > 2.0e9)) --S;

    LibModel model;
    model.l = d;
    model.m = m;
    model.projection.assign(static_cast<size_t>(m) * d, 0);
    for (int j = 0; j < rank; ++j)
        for (int k = 0; k < d; ++k) {
            const long v = std::lround(alpha * W[j][k] * std::ldexp(1.0, S));
            model.projection[static_cast<size_t>(j) * d + k] = static_cast<int16_t>(std::min(32767L, std::max(-32767L, v)));
        }
    // Word 5 holds S - 16 because the engine adds 16 itself. Version 1088 fixes the gap after the
    // matrix at 64 bytes, so gapField can stay 0.
    model.options = MakeOptions(1088, S - 16, 0, opt.engineType);

    // Projected training samples, exactly as the engine computes them.
    std::vector<int> proj(static_cast<size_t>(n) * m, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < rank; ++j) {
            // Unsigned arithmetic, since signed overflow would be undefined.
            uint32_t s = 0;
            for (int k = 0; k < d; ++k)
                s += static_cast<uint32_t>(samples[i].features[k] * model.projection[static_cast<size_t>(j) * d + k]);
            // The shifts round down, not towards zero: with S = 18 a sum of 1000000 gives 3 and
            // -1000000 gives -4.
            const int32_t v = (static_cast<int32_t>(s) >> 8) >> (S - 8);
            // The low 16 bits are taken before the clamp, so 40000 becomes -25536 and then -127,
            // not 127.
            const int v16 = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
            proj[static_cast<size_t>(i) * m + j] = std::min(127, std::max(-127, v16));
        }

    // Prototypes: k-means per class.
    Rng rng(opt.seed);
    std::vector<std::vector<int>> protos;
    std::vector<int> protoClass;
    double within = 0;
    for (int c = 0; c < C; ++c) {
        std::vector<const int*> pts;
        for (int i = 0; i < n; ++i)
            if (label[i] == c) pts.push_back(&proj[static_cast<size_t>(i) * m]);
        // A class with fewer samples than prototypesPerClass gets one prototype per sample.
        // protoClass grows in step with protos and links each prototype to its class.
        for (auto& centre : KMeans(pts, m, m, opt.prototypesPerClass, &rng)) {
            for (int& v : centre) v = ClampByte(v);
            protos.push_back(centre);
            protoClass.push_back(c);
        }
        std::vector<double> cm(m, 0);
        for (const int* p : pts)
            for (int j = 0; j < m; ++j) cm[j] += p[j];
        for (double& v : cm) v /= std::max<size_t>(pts.size(), 1);
        // The spread is taken around the class mean and over the first rank dimensions; the zero
        // rows would only dilute it.
        for (const int* p : pts)
            for (int j = 0; j < rank; ++j) within += (p[j] - cm[j]) * (p[j] - cm[j]);
    }
    const double sigma2 = std::max(within / (static_cast<double>(n) * std::max(rank, 1)), 1.0);
    const int g = static_cast<int>(protos.size());
    // Member lists store prototype numbers in 16 bits.
    if (g > 65535) throw std::invalid_argument("too many prototypes");

    // Distance: (delta^2 * 64 / sigma^2), capped below the filler.
    const int cap = 59999 / m;
    model.distance.resize(kDistanceEntries);
    for (int dd = kDistanceMin; dd <= kDistanceMax; ++dd) {
        // The query is stored with 128 added, so d = 128 means equal values. With sigma2 = 100 a
        // difference of 44 costs 1239 and one of 45 or more the capped 1249.
        const double delta = dd - 128;
        model.distance[dd - kDistanceMin] =
            static_cast<uint16_t>(std::min<double>(cap, std::floor(delta * delta * 64 / sigma2)));
    }
    // Both vectors must lie within -127..127: d then runs from -126 to 382 and stays inside the
    // table.
    auto tableDistance = [&](const int* q, const int* p, int dims) {
        uint32_t s = 0;
        for (int j = 0; j < dims; ++j) s += model.distance[q[j] + 128 - p[j] - kDistanceMin];
        return s;
    };

    for (int p = 0; p < g; ++p) {
        for (int j = 0; j < m; ++j) model.prototypes.push_back(static_cast<int8_t>(protos[p][j]));
        model.codes.push_back(classCode[protoClass[p]]);
        model.biases.push_back(0);
        model.masks.push_back(DefaultClassMask(classCode[protoClass[p]]));
    }

    // Clusters of prototypes on the dimensions the coarse stage reads.
    const int coarseDims = 48;
    // Division rounded up: 296 prototypes at 12 per cluster make 25 clusters.
    const int clusters = std::max(1, std::min(65535, (g + opt.clusterSize - 1) / std::max(opt.clusterSize, 1)));
    std::vector<const int*> protoPts;
    for (const auto& p : protos) protoPts.push_back(p.data());
    std::vector<std::vector<int>> centres = KMeans(protoPts, m, coarseDims, clusters, &rng);
    const int nc = static_cast<int>(centres.size());
    for (auto& c : centres)
        for (int& v : c) v = ClampByte(v);
    std::vector<std::vector<uint16_t>> members(nc);
    for (int p = 0; p < g; ++p) {
        std::vector<std::pair<uint32_t, int>> near;
        // The cluster number is the second key, so equal distances go to the lower cluster and the
        // result stays repeatable.
        for (int c = 0; c < nc; ++c) near.push_back({tableDistance(protos[p].data(), centres[c].data(), coarseDims), c});
        std::sort(near.begin(), near.end());
        for (int o = 0; o < std::min(opt.overlap, nc); ++o) members[near[o].second].push_back(static_cast<uint16_t>(p));
    }
    // Each sample's best prototype of its own class must be reachable from
    // the clusters the engine selects for the sample.
    const int coarse = 6;
    int repaired = 0;
    for (int i = 0; i < n; ++i) {
        const int* q = &proj[static_cast<size_t>(i) * m];
        int bestProto = -1;
        uint32_t bestDist = UINT32_MAX;
        for (int p = 0; p < g; ++p) {
            if (protoClass[p] != label[i]) continue;
            const uint32_t dd = tableDistance(q, protos[p].data(), m);
            if (dd < bestDist) bestDist = dd, bestProto = p;
        }
        std::vector<std::pair<uint32_t, int>> near;
        for (int c = 0; c < nc; ++c) near.push_back({tableDistance(q, centres[c].data(), coarseDims), c});
        std::stable_sort(near.begin(), near.end());
        bool found = false;
        for (int o = 0; o < std::min(coarse, nc) && !found; ++o)
            for (uint16_t p : members[near[o].second]) found = found || p == bestProto;
        if (!found) {
            // The nearest cluster is always among those searched. The addition takes effect at
            // once, so later samples that need the same prototype there find it and add nothing.
            members[near[0].second].push_back(static_cast<uint16_t>(bestProto));
            ++repaired;
        }
    }
    size_t totalMembers = 0;
    for (int c = 0; c < nc; ++c) {
        // std::unique drops only neighbouring duplicates, so the list must be sorted first;
        // additions were appended out of order.
        std::sort(members[c].begin(), members[c].end());
        members[c].erase(std::unique(members[c].begin(), members[c].end()), members[c].end());
        totalMembers += members[c].size();
        // Centres are appended in the order of the member lists, which ties row c to list c.
        for (int j = 0; j < m; ++j) model.centres.push_back(static_cast<int8_t>(centres[c][j]));
    }
    SetClusters(&model, members);

    if (report) {
        // Training-set accuracy through the engine itself.
        const std::vector<uint8_t> bytes = WriteLib(model);
        // Going through the written bytes includes the file layout, the fixed-point rounding and
        // the cluster selection in the figure. If initialisation fails, no sample is classified
        // and the report shows 0.00% without an exception.
        std::unique_ptr<GrayEngineState> st(new GrayEngineState());
        int right = 0;
        if (GrayEngineInit(kGrayEngineStateSize, bytes.data(), static_cast<uint32_t>(bytes.size()), st.get()) == 0) {
            GrayEngineSetRange(-1, st.get());
            uint16_t codes[kGrayMaxCandidates];
            for (int i = 0; i < n; ++i) {
                // The stored features go directly into the work buffer, so no image is needed;
                // they are copied anew for each sample.
                std::copy(samples[i].features.begin(), samples[i].features.end(), st->work);
                GrayEngineClassify(codes, st.get());
                right += codes[0] == samples[i].code;
            }
        }
        char buf[320];
        std::snprintf(buf, sizeof(buf),
                      "%d samples, %d classes, %d discriminant dimensions of %d, %d prototypes, %d clusters "
                      "(%zu members, %d added for samples), total shift %d, training accuracy %.2f%%",
                      n, C, rank, m, g, nc, totalMembers, repaired, S, 100.0 * right / n);
        *report = buf;
    }
    return model;
}

}  // namespace graylib
