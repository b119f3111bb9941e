/*
 * Recognises one character in an 8-bit gray crop with a libsvm model. The crop is resampled to 48
 * x 48, inverted, stretched and blurred, then reduced to 72 gradient direction features, which are
 * scaled to the ranges of the training data and classified. A directory has to be set first; the
 * model and scaling file of a sub type are loaded by the first Predict that asks for it and stay
 * cached until Reset. Predict leaves the chosen entry in m_pCurrent, where svm_classify picks it
 * up.
 */
#include "kernel/SVMRecog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kernel/RegionRect.h"
#include "util/Commanfunc.h"
#include "util/PlainNumbers.h"

namespace plaintext = libPelvarodinex::plaintext;

namespace {

// Has to stay 48: the resampling divides by a literal 48, and the feature step cuts the image into
// 6 x 6 cells of 8 pixels.
const int N = SVM_NORM_SIZE;
const int kPathLimit = 255;  // bytes of a model or scaling path

// One row per supported sub type, with paths relative to the kernel directory. A sub type without
// a row makes Predict return -4.
struct ModelFiles {
    int subType;
    const char* model;
    const char* scale;
};
const ModelFiles kModelFiles[] = {
    {1, "SVMModel//ara.model", "SVMModel//ara.txt"},
    {2, "SVMModel//num.model", "SVMModel//num.txt"},
};

// (int) v^0.4 for the small values nearly every feature has.
const int kPowTableSize = 5120;
// Built once, on the first call. Truncation makes the steps coarse: 1000 gives 15 (from 15.85),
// and the last entry, 5119, gives 30.
const int* PowTable() {
    static const std::vector<int> table = [] {
        std::vector<int> t(kPowTableSize);
        for (int v = 0; v < kPowTableSize; ++v) t[v] = static_cast<int>(std::pow(static_cast<double>(v), 0.4));
        return t;
    }();
    return table.data();
}

// Nearest-pixel resampling to 48 x 48, single precision like the training
// tools.
void NormalImageSize(const unsigned char* const* rows, int width, int height, unsigned char* out) {
    int srcCol[N];
    // Maps pixel centres, so a width of 96 reads columns 0, 2, 4 up to 94. When enlarging, the
    // first position is slightly negative (-0.25 for a width of 24); the cast truncates it to 0,
    // where rounding down would read column -1.
    for (int j = 0; j < N; ++j)
        srcCol[j] = static_cast<int>((static_cast<float>(j) + 0.5f) * static_cast<float>(width) / 48.0f - 0.5f);
    for (int i = 0; i < N; ++i) {
        const int sy = static_cast<int>((static_cast<float>(i) + 0.5f) * static_cast<float>(height) / 48.0f - 0.5f);
        const unsigned char* src = rows[sy];
        for (int j = 0; j < N; ++j) out[i * N + j] = src[srcCol[j]];
    }
}

// Contrast stretch with 5 % tails.
void EnhanceImage(unsigned char* img) {
    // 115 of the 2304 pixels may be cut off at each end.
    const int a = static_cast<int>(N * N * 0.05);
    // Four partial tables: the many equal pixels of a region do not wait on
    // one counter.
    int part[4][256] = {};
    // Steps by four without a remainder loop, which needs N * N to be a multiple of 4.
    for (int k = 0; k < N * N; k += 4) {
        ++part[0][img[k]];
        ++part[1][img[k + 1]];
        ++part[2][img[k + 2]];
        ++part[3][img[k + 3]];
    }
    int hist[256];
    for (int v = 0; v < 256; ++v) hist[v] = part[0][v] + part[1][v] + part[2][v] + part[3][v];
    int i = 0;
    int cum = 0;
    // i becomes the first gray value at which more than a pixels have been counted from the dark
    // end; the loop below finds j likewise from the bright end, but never goes below i.
    for (i = 0; i < 256; ++i) {
        cum += hist[i];
        if (cum > a) break;
    }
    if (i > 255) i = 255;
    int j = 255;
    cum = 0;
    for (; j > i; --j) {
        cum += hist[j];
        if (cum > a) break;
    }
    // A nearly flat image has no range to stretch and stays as it is; this also keeps j - i below
    // from being zero.
    if (i == j) return;
    unsigned char map[256];
    for (int k = 0; k < 256; ++k) {
        if (k <= i) {
            map[k] = 0;
        } else if (k >= j) {
            map[k] = 255;
        } else {
            // With i = 50 and j = 200, gray 125 becomes 255 / 150 * 75 = 127.5, stored as 127.
            int v = static_cast<int>(255.0f / static_cast<float>(j - i) * static_cast<float>(k - i));
            map[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
    for (int k = 0; k < N * N; ++k) img[k] = map[img[k]];
}

// Strongest of four directional 1-2-1 sums, on a zero border; the last row
// and column keep their values.
void BlurImage(unsigned char* img) {
    // Sums are read from this padded copy, so writing results back into img does not disturb the
    // neighbours still to be processed.
    int pad[(N + 2) * (N + 2)] = {0};
    const int P = N + 2;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) pad[(y + 1) * P + x + 1] = img[y * N + x];
    for (int y = 0; y < N - 1; ++y) {
        for (int x = 0; x < N - 1; ++x) {
            // The padding shifts everything by one, so up[0] is the upper left neighbour of pixel
            // (y, x) and mid[1] is the pixel itself.
            const int* up = pad + y * P + x;
            const int* mid = up + P;
            const int* down = mid + P;
            const int c2 = 2 * mid[1];
            int best = mid[0] + c2 + mid[2];
            int v = up[1] + c2 + down[1];
            if (v > best) best = v;
            v = up[0] + c2 + down[2];
            if (v > best) best = v;
            v = up[2] + c2 + down[0];
            if (v > best) best = v;
            // The weights add up to 4, so the shift brings the sum back to 0..255. A pixel of 100
            // between two of 200 gives at least 600 >> 2 = 150, which thickens bright strokes.
            img[y * N + x] = static_cast<unsigned char>(best >> 2);
        }
    }
}

}  // namespace

CSVMRecog::SVMEntry::SVMEntry() { ResetRange(); }

// The inverted limits mark an index as not listed. BuildNodes recognises them because their
// difference is not finite. Slot 0 stays unused, as the scaling file counts features from 1.
void CSVMRecog::SVMEntry::ResetRange() {
    for (int k = 0; k <= SVM_FEATURE_COUNT; ++k) {
        dMin[k] = DBL_MAX;
        dMax[k] = -DBL_MAX;
    }
    dLower = -1.0;
    dUpper = 1.0;
}

CSVMRecog::CSVMRecog() : m_vecPlanes(8 * N * N, 0) {}

CSVMRecog::~CSVMRecog() { Reset(); }

// The entries hold raw model pointers, so each model is freed before the map is cleared.
// m_pCurrent points into that map and must be dropped with it. Afterwards Predict returns -2 until
// a directory is set again.
void CSVMRecog::Reset() {
    for (auto& kv : m_mapEntry) {
        if (kv.second.pModel) svm_free_and_destroy_model(&kv.second.pModel);
    }
    m_mapEntry.clear();
    m_pCurrent = nullptr;
    m_strDirUtf8.clear();
    m_strDir.Empty();
    m_bHasDir = false;
}

// Only remembers the directory; a missing model shows up later as -3 from Predict. A null dir
// keeps the earlier directory and still returns 0. Sub types already loaded keep their models when
// the directory changes.
int CSVMRecog::svmRecogInit(int /*subType*/, const char* dir) {
    if (!dir) return 0;
    m_strDirUtf8 = dir;
    m_strDir = CCommanfuncIDCard::s2ws(m_strDirUtf8);
    m_bHasDir = true;
    return 0;
}

// For sub type 1, label 7 becomes '7' and label 10 becomes '/'. For other sub types the label
// already is the character code.
uint16_t CSVMRecog::label_wCode(int subType, int label) {
    if (subType == 1) return static_cast<uint16_t>(label == 10 ? 0x2F : '0' + label);
    return static_cast<uint16_t>(label);
}

// Expects an 'x', the lower and upper target values, then triples of index, minimum and maximum.
// Returns 1 once the header is read, even if no triple follows.
int CSVMRecog::svm_load_normpara(const char* path, SVMEntry& entry) {
    entry.ResetRange();
    std::string text;
    if (!plaintext::ReadFileBytes(path, text)) return 0;

    if (text.empty() || text[0] != 'x') return 0;
    const char* p = text.data() + 1;
    const char* end = text.data() + text.size();
    double lower, upper;
    if (!plaintext::ReadNumber(p, end, lower) || !plaintext::ReadNumber(p, end, upper)) return 0;
    entry.dLower = lower;
    entry.dUpper = upper;
    for (;;) {
        int index;
        double mn, mx;
        // The first triple that cannot be read in full ends the list; those before it stay in
        // force.
        if (!plaintext::ReadNumber(p, end, index) || !plaintext::ReadNumber(p, end, mn) ||
            !plaintext::ReadNumber(p, end, mx))
            break;
        if (index < 1 || index > SVM_FEATURE_COUNT) continue;  // not a feature of ours
        entry.dMin[index] = mn;
        entry.dMax[index] = mx;
    }
    return 1;
}

// The entry receives a model only after both files have loaded, so a return of 0 leaves it without
// one.
int CSVMRecog::svm_init(const char* modelPath, const char* scalePath, SVMEntry& entry) {
    if (entry.pModel) svm_free_and_destroy_model(&entry.pModel);
    if (!svm_load_normpara(scalePath, entry)) return 0;
    svm_model* model = modelPath ? svm_load_model(modelPath) : nullptr;
    if (!model) return 0;
    entry.pModel = model;
    return 1;
}

int CSVMRecog::Predict(int subType, int /*filterType*/, int /*fillingMethod*/, const OCR_REGION& region,
                       OCR_RESULT& result) {
    // Cleared before any check, so every error return leaves an all-zero result.
    std::memset(&result, 0, sizeof result);
    if (!m_bHasDir) return -2;

    auto it = m_mapEntry.find(subType);
    if (it == m_mapEntry.end()) {
        const ModelFiles* files = nullptr;
        for (const ModelFiles& f : kModelFiles)
            if (f.subType == subType) files = &f;
        if (!files) return -4;
        const std::string modelPath = m_strDirUtf8 + files->model;
        const std::string scalePath = m_strDirUtf8 + files->scale;
        if (modelPath.size() > static_cast<size_t>(kPathLimit) || scalePath.size() > static_cast<size_t>(kPathLimit))
            return -3;
        // A local entry reaches the map only after a successful load, so a failure is not cached
        // and the next call tries again. The map's copy then holds the model pointer that Reset
        // frees.
        SVMEntry entry;
        if (!svm_init(modelPath.c_str(), scalePath.c_str(), entry)) return -3;
        it = m_mapEntry.emplace(subType, entry).first;
    }
    m_pCurrent = &it->second;

    // Checked after the model is loaded, so a directory, sub type or model error is reported ahead
    // of an unsuitable region.
    if (region.nBitCount != 8 || region.nWidth <= 0 || region.nHeight <= 0 || !region.ppLines) return -1;
    const tagRECT& rc = region.rc;
    // An empty rectangle is let through; an inverted one is not.
    if (!RectInsideImage(rc, region.nWidth, region.nHeight) || rc.right < rc.left || rc.bottom < rc.top) return -1;

    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    // Rounds the row length up to a multiple of 4: a width of 10 gives 12.
    const int stride = (w + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(h));
    std::vector<const unsigned char*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        unsigned char* dst = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        if (w > 0) std::memcpy(dst, region.ppLines[rc.top + y] + rc.left, static_cast<size_t>(w));
        rows[static_cast<size_t>(y)] = dst;
    }
    int label = -1;
    double probability = 0.0;
    svm_classify(rows.data(), w, h, label, probability);

    result.rc = rc;
    result.wCode[0] = label_wCode(subType, label);
    // Turns a probability into a distance: 0.75 gives 25, and certainty gives 0.
    result.wScore[0] = static_cast<uint16_t>(static_cast<int>(100.0 - 100.0 * probability));
    result.wScore[1] = 100;
    return 0;
}

// Axes and exact diagonals are settled first, without floating point. Otherwise the whole-degree
// angle is divided into eight sectors of 45 degrees: gx = -3, gy = 4 gives -53 + 180 = 127, so
// plane 2. Since gy grows downwards, angles run clockwise on the image.
int CSVMRecog::DirectionPlanePlain(int gx, int gy) {
    if (gy == 0) return gx > 0 ? 0 : 4;
    if (gx == 0) return gy > 0 ? 2 : 6;
    if (gy == gx) return gx > 0 ? 1 : 5;
    if (gy == -gx) return gx > 0 ? 7 : 3;
    int t = static_cast<int>(std::atan(static_cast<double>(gy) / static_cast<double>(gx)) * 57.295780181884766);
    if (gx < 0)
        t += 180;
    else if (gy < 0)
        t += 360;
    // The remainder matters just below the positive x axis: gx = 100, gy = -1 truncates to 0
    // degrees, becomes 360, and 360 / 45 = 8 must wrap to plane 0.
    return (t / 45) % 8;
}

namespace {

// The ratios gy / gx at which the truncated angle of the plain form reaches
// 1, 45 and 46 degrees. For gradients of at most 4080 (16 x 255) no ratio
// lies near enough to one of them for rounding to matter, so comparing the
// ratio decides as the arc tangent does.
struct PlaneBounds {
    double one, fortyFive, fortySix;
    PlaneBounds() {
        const double degree = 57.295780181884766;
        one = std::tan(1.0 / degree);
        fortyFive = std::tan(45.0 / degree);
        fortySix = std::tan(46.0 / degree);
    }
};

}  // namespace

// Must give the same plane as DirectionPlanePlain for every gradient, since the features depend on
// it; it merely replaces the arc tangent by comparisons.
int CSVMRecog::DirectionPlane(int gx, int gy) {
    if (gy == 0) return gx > 0 ? 0 : 4;
    if (gx == 0) return gy > 0 ? 2 : 6;
    if (gy == gx) return gx > 0 ? 1 : 5;
    if (gy == -gx) return gx > 0 ? 7 : 3;
    if (gx > 4080 || gx < -4080 || gy > 4080 || gy < -4080) return DirectionPlanePlain(gx, gy);
    static const PlaneBounds bounds;
    // t = trunc(angle): 0..89 for gx > 0 <= gy, -89..0 for gx > 0 > gy
    // (plus 360), -89..89 for gx < 0 (plus 180); the plane is t / 45 mod 8.
    const double q = static_cast<double>(gy) / static_cast<double>(gx);
    if (gx > 0) {
        if (gy > 0) return q >= bounds.fortyFive ? 1 : 0;
        // Negative angles truncate towards zero, so the limit is 46 and not 45: -45.5 becomes -45
        // + 360 = 315, still plane 7, and only -46 gives 314 and plane 6.
        if (q <= -bounds.fortySix) return 6;
        return q <= -bounds.one ? 7 : 0;
    }
    if (q <= -bounds.fortySix) return 2;
    if (q <= -bounds.one) return 3;
    return q >= bounds.fortyFive ? 5 : 4;
}

int CSVMRecog::extract_feat(const unsigned char* const* rows, int width, int height, WM_GRAD_FEAT& feat) {
    return extract_sobel_feat(rows, width, height, feat);
}

// Returns -2 with all features zero when the crop is narrower or lower than 2 pixels. The steps on
// img run in a fixed order, each working on the previous one's output.
int CSVMRecog::extract_sobel_feat(const unsigned char* const* rows, int width, int height, WM_GRAD_FEAT& feat) {
    std::memset(&feat, 0, sizeof feat);
    if (width < 2 || height < 2 || !rows) return -2;

    unsigned char img[N * N];
    NormalImageSize(rows, width, height, img);
    // Makes dark strokes bright, so that the blur, which keeps the strongest sum, widens the
    // strokes rather than the background.
    for (int k = 0; k < N * N; ++k) img[k] = static_cast<unsigned char>(255 - img[k]);
    EnhanceImage(img);
    BlurImage(img);

    // Each pixel adds to one plane at one place, so the 8 x 8 cell sums of
    // the planes are accumulated directly.
    int64_t cells[8][6][6] = {};
    for (int y = 1; y < N - 1; ++y) {
        const unsigned char* up = img + (y - 1) * N;
        const unsigned char* mid = img + y * N;
        const unsigned char* down = img + (y + 1) * N;
        for (int x = 1; x < N - 1; ++x) {
            // Right side minus left side, weighted 3, 10, 3; gy below is the lower row minus the
            // upper one. The outermost pixels are left out because they lack neighbours.
            const int gx = (3 * up[x + 1] + 10 * mid[x + 1] + 3 * down[x + 1]) -
                           (3 * up[x - 1] + 10 * mid[x - 1] + 3 * down[x - 1]);
            const int gy = (3 * down[x - 1] + 10 * down[x] + 3 * down[x + 1]) -
                           (3 * up[x - 1] + 10 * up[x] + 3 * up[x + 1]);
            if (gx == 0 && gy == 0) continue;
            cells[DirectionPlane(gx, gy)][y / 8][x / 8] += std::abs(gx) + std::abs(gy);
        }
    }

    // Weights of the 4 x 4 cells around each sampling point, heaviest in the middle. They sum to
    // 9620, so with the factor 4 and the division by 10000, cells that all hold 1000 give 3848 at
    // the centre point and a feature of 27.
    static const int W[4][4] = {
        {122, 420, 420, 122}, {420, 1443, 1443, 420}, {420, 1443, 1443, 420}, {122, 420, 420, 122}};
    const int* powTable = PowTable();
    for (int p = 0; p < 8; ++p) {
        const int64_t (&cell)[6][6] = cells[p];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                int64_t sum = 0;
                for (int a = 0; a < 4; ++a) {
                    // Windows start every second cell and overlap: r = 0, 1, 2 cover rows -1..2,
                    // 1..4 and 3..6. Cells outside 0..5 count as zero.
                    const int cy = 2 * r - 1 + a;
                    if (cy < 0 || cy >= 6) continue;
                    for (int b = 0; b < 4; ++b) {
                        const int cx = 2 * c - 1 + b;
                        if (cx < 0 || cx >= 6) continue;
                        sum += 4 * static_cast<int64_t>(W[a][b]) * cell[cy][cx];
                    }
                }
                const int64_t v = sum / 10000;
                const int f = v < kPowTableSize ? powTable[v] : static_cast<int>(std::pow(static_cast<double>(v), 0.4));
                // Ordered by plane, then row, then column: plane 2, row 1, column 0 is feature 21.
                feat.wFeat[9 * p + 3 * r + c] = static_cast<uint16_t>(f);
            }
        }
    }
    return 0;
}

namespace {

// feature == (int) bound; a bound outside the int range (the unlisted
// indices' +-max among them) or NaN matches nothing instead of converting.
bool EqualsTruncated(int feature, double bound) {
    if (!(bound > -2147483649.0 && bound < 2147483648.0)) return false;
    return feature == static_cast<int>(bound);
}

}  // namespace

// Builds the sparse vector libsvm expects, with ascending indices counted from 1, so feature k
// goes to index k + 1 and uses range slot k + 1.
void CSVMRecog::BuildNodes(const SVMEntry& e, const WM_GRAD_FEAT& feat, std::vector<svm_node>& nodes) {
    nodes.clear();
    for (int k = 0; k < SVM_FEATURE_COUNT; ++k) {
        const double mn = e.dMin[k + 1];
        const double mx = e.dMax[k + 1];
        // A feature that was constant in training carries no information and would divide by zero
        // below, so it is left out.
        if (mx == mn) continue;
        const int feature = feat.wFeat[k];
        const double v = feature;
        double scaled;
        if (EqualsTruncated(feature, mn)) {
            scaled = e.dLower;
        } else if (EqualsTruncated(feature, mx)) {
            scaled = e.dUpper;
        } else if (!std::isfinite(mx - mn)) {
            // An index the file does not list: the scaling formula tends to
            // the lower bound there.
            scaled = e.dLower;
        } else {
            // With a range of 10 to 30 and targets -1 and 1, a feature of 15 becomes -0.5. Values
            // outside the range are not clamped: 40 becomes 2.
            scaled = e.dLower + (e.dUpper - e.dLower) * (v - mn) / (mx - mn);
        }
        svm_node node;
        node.index = k + 1;
        node.value = scaled;
        nodes.push_back(node);
    }
    // libsvm has no length argument; it stops at index -1.
    svm_node last;
    last.index = -1;
    last.value = 0.0;
    nodes.push_back(last);
}

int CSVMRecog::svm_classify(const unsigned char* const* rows, int width, int height, int& label,
                            double& probability) {
    label = -1;
    probability = 0.0;
    WM_GRAD_FEAT feat;
    if (extract_feat(rows, width, height, feat) != 0) return -2;
    if (!m_pCurrent || !m_pCurrent->pModel) return -2;

    std::vector<svm_node> nodes;
    BuildNodes(*m_pCurrent, feat, nodes);
    svm_model* model = m_pCurrent->pModel;
    const int classes = svm_get_nr_class(model);
    // At least one element, so that data() has storage behind it even if the model reports no
    // classes.
    std::vector<double> prob(static_cast<size_t>(classes > 0 ? classes : 1), 0.0);
    label = static_cast<int>(svm_predict_probability(model, nodes.data(), prob.data()));
    // Without probability information every class counts 0 (score 100).
    if (!svm_check_probability_model(model)) std::fill(prob.begin(), prob.end(), 0.0);
    double best = 0.0;
    // Looks for the maximum because prob follows the model's own class order; a label cannot be
    // used as an index into it.
    for (int c = 0; c < classes; ++c)
        if (prob[static_cast<size_t>(c)] > best) best = prob[static_cast<size_t>(c)];
    probability = best;
    return 0;
}
