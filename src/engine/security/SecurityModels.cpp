// The photocopy distinguisher, the gradient-feature classifier and the
// screen-recapture plug-in.
#include "engine/security/SecurityModels.h"

#include <dlfcn.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/Commanfunc.h"
#include "util/PlainNumbers.h"

namespace libPelvarodinex {

namespace {

// The UTF-8 form of a path when it fits `limit` bytes with its zero.
bool Utf8Path(const wchar_t* path, size_t limit, std::string& out) {
    // The count includes the terminating zero, so a limit of 260 admits 259 bytes. When the path
    // is too long, `out` already holds the converted text, so callers go by the result.
    if (!path) return false;
    out = CCommanfuncIDCard::ws2s(path);
    return out.size() + 1 <= limit;
}

// Casting a double outside the int range is undefined, so MakeNodes asks here first. The +-DBL_MAX
// values the ranges start with fail the test, and so does NaN.
bool FitsInt(double v) { return v >= static_cast<double>(INT_MIN) && v <= static_cast<double>(INT_MAX); }

// floor(v^0.4) exactly: the largest k with k^5 <= v^2.
unsigned short Power04(int64_t v) {
    if (v <= 0) return 0;
    // The floating-point estimate can land next to the right integer, so the two loops below
    // settle it in integers. For v = 32, v^2 = 1024 = 4^5: an estimate of 3.9999 floors to 3 and
    // is then raised to 4.
    int64_t k = static_cast<int64_t>(std::floor(std::pow(static_cast<double>(v), 0.4)));
    // The square must fit 64 bits. extract_sobel_feat passes at most about 8.04 million (256
    // pixels x 8160 x 38480 / 10000), whose square is near 6.5e13.
    const int64_t square = v * v;
    auto fifth = [](int64_t x) { return x * x * x * x * x; };
    while (k > 0 && fifth(k) > square) --k;
    while (fifth(k + 1) <= square) ++k;
    return static_cast<unsigned short>(k);
}

}  // namespace

// ---- Photocopy distinguisher ----

CSIDCopy_Distinguish::~CSIDCopy_Distinguish() { FreeModel(); }

bool CSIDCopy_Distinguish::LoadModel(const wchar_t* path) {
    // The old model goes before the path is checked, so a failed load leaves no model, and Predict
    // tries again on its next call.
    FreeModel();
    std::string utf8;
    if (!Utf8Path(path, 1024, utf8)) return false;
    m_pModel = svm_load_model(utf8.c_str());
    return m_pModel != nullptr;
}

void CSIDCopy_Distinguish::FreeModel() {
    if (m_pModel) svm_free_and_destroy_model(&m_pModel);
    m_pModel = nullptr;
}

void CSIDCopy_Distinguish::RGB2HSV(BGR_CORLOR colour, double& h, double& s, double& v) {
    const int r = colour.r, g = colour.g, b = colour.b;
    const int maxValue = std::max(r, std::max(g, b));
    const int minValue = std::min(r, std::min(g, b));
    const double d = maxValue - minValue;
    v = maxValue / 255.0;
    // Greys have no hue, and black would also divide by a maximum of 0 below.
    if (d == 0) {
        h = 0;
        s = 0;
    } else {
        s = d / maxValue;
        if (r == maxValue)
            h = (g - b) / d;
        else if (g == maxValue)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        h *= 60;
        // Reds leaning to blue come out negative: 200, 50, 100 gives -20, which becomes 340.
        if (h < 0) h += 360;
    }
    // ColourFeatures multiplies both by 4 and floors. A full 1 would give a fifth step, 4, and
    // spill into the neighbouring bins; 0.99 stays in step 3.
    if (s == 1) s = 0.99;
    if (v == 1) v = 0.99;
}

namespace {

// The size and scale of the resampled picture, or the code to return
// (-1, -2, or 0 for an image without pixels) when there is none.
struct ResizePlan {
    int code = 0;
    // While this is false the caller returns `code` at once and leaves the image as it was.
    bool resample = false;
    double scale = 0;
    int nw = 0, nh = 0;
};

ResizePlan PlanResize(const CRawImage& image, int width, int height) {
    ResizePlan plan;
    if (image.m_nBitCount != 8 && image.m_nBitCount != 24) {
        plan.code = -1;
        return plan;
    }
    if (!image.HasPixels()) return plan;
    const int sw = image.m_nWidth, sh = image.m_nHeight;
    // The larger ratio makes both sides reach the target without distortion: 448 x 400 for 896 x
    // 569 has ratios 2 and 1.42, so it becomes 896 x 800.
    plan.scale = std::max(static_cast<double>(width) / sw, static_cast<double>(height) / sh);
    // Adding 0.5 makes the later cast round to the nearest pixel. The sizes stay doubles until the
    // area test has passed, so a huge result can't overflow an int.
    const double fw = sw * plan.scale + 0.5, fh = sh * plan.scale + 0.5;
    // A thin strip (40 x 4126 gives 896 x 92422) would be enlarged to
    // hundreds of megabytes: beyond 16 times the target's area it is refused.
    if (fw * fh > 16.0 * width * height) {
        plan.code = -2;
        return plan;
    }
    plan.nw = static_cast<int>(fw);
    plan.nh = static_cast<int>(fh);
    plan.resample = true;
    return plan;
}

}  // namespace

int CSIDCopy_Distinguish::ResizeImagePlain(CRawImage& image, int width, int height) {
    const ResizePlan plan = PlanResize(image, width, height);
    if (!plan.resample) return plan.code;
    const int sw = image.m_nWidth, sh = image.m_nHeight;
    const double scale = plan.scale;
    const int nw = plan.nw, nh = plan.nh;
    const int channels = image.m_nBitCount / 8;
    CRawImage out;
    if (!out.Init(nw, nh, image.m_nBitCount, image.m_nXDpi)) return 0;
    for (int y = 0; y < nh; ++y) {
        const double sy = y / scale;
        const int y0 = std::min(static_cast<int>(sy), sh - 1);
        const double fy = sy - y0;
        // The last row has no lower neighbour and is blended with itself. The columns are handled
        // the same way.
        const int y1 = std::min(y0 + 1, sh - 1);
        const unsigned char* row0 = image.m_lpRows[y0];
        const unsigned char* row1 = image.m_lpRows[y1];
        unsigned char* dst = out.m_lpRows[y];
        for (int x = 0; x < nw; ++x) {
            const double sx = x / scale;
            const int x0 = std::min(static_cast<int>(sx), sw - 1);
            const double fx = sx - x0;
            const int x1 = std::min(x0 + 1, sw - 1);
            for (int c = 0; c < channels; ++c) {
                // The four weights add up to 1. With fx = 0.5 and fy = 0.25 the upper two samples
                // count 0.375 each and the lower two 0.125 each.
                const double value = (1 - fx) * (1 - fy) * row0[x0 * channels + c] +
                                     fx * (1 - fy) * row0[x1 * channels + c] +
                                     (1 - fx) * fy * row1[x0 * channels + c] + fx * fy * row1[x1 * channels + c];
                // The cast drops the fraction, so 99.9 is stored as 99.
                dst[x * channels + c] = value >= 255 ? 255 : static_cast<unsigned char>(value);
            }
        }
    }
    out.m_nLightType = image.m_nLightType;
    image = out;
    return 0;
}

namespace {

// One sample: the plain loop's arithmetic.
inline unsigned char Mix(const unsigned char* row0, const unsigned char* row1, size_t a, size_t b, double fx, double fy) {
    // Keep the terms and their order the same as in ResizeImagePlain. The result is truncated, so
    // a difference in the last bit of the sum can change the stored byte.
    const double value =
        (1 - fx) * (1 - fy) * row0[a] + fx * (1 - fy) * row0[b] + (1 - fx) * fy * row1[a] + fx * fy * row1[b];
    return value >= 255 ? 255 : static_cast<unsigned char>(value);
}

// One output row, the column's source offsets and fraction looked up and
// the samples written out (no per-sample loop test).
template <int Channels>
void MixRow(const unsigned char* row0, const unsigned char* row1, double fy, const size_t* from0, const size_t* from1,
            const double* fractions, size_t nw, unsigned char* dst) {
    for (size_t x = 0; x < nw; ++x, dst += Channels) {
        const double fx = fractions[x];
        // These are sample offsets, already multiplied by the channel count, so + 1 and + 2 below
        // reach the other colours of the same pixel.
        const size_t a = from0[x], b = from1[x];
        dst[0] = Mix(row0, row1, a, b, fx, fy);
        if (Channels == 3) {
            dst[1] = Mix(row0, row1, a + 1, b + 1, fx, fy);
            dst[2] = Mix(row0, row1, a + 2, b + 2, fx, fy);
        }
    }
}

}  // namespace

// Gives the same pixels as ResizeImagePlain, but computes the horizontal positions once in tables
// and leaves the blending to MixRow.
int CSIDCopy_Distinguish::ResizeImage(CRawImage& image, int width, int height) {
    const ResizePlan plan = PlanResize(image, width, height);
    if (!plan.resample) return plan.code;
    const int sw = image.m_nWidth, sh = image.m_nHeight;
    const double scale = plan.scale;
    const int nw = plan.nw, nh = plan.nh;
    const int channels = image.m_nBitCount / 8;
    CRawImage out;
    // On failure the image keeps its old size. Predict can still go on, because ColourFeatures
    // divides whatever size it gets into 64 cells.
    if (!out.Init(nw, nh, image.m_nBitCount, image.m_nXDpi)) return 0;
    // Every row reads the same source columns: worked out once.
    // Unsigned offsets: the sanitizers' pointer checks on them are cheaper.
    std::vector<size_t> from0(static_cast<size_t>(nw)), from1(static_cast<size_t>(nw));
    std::vector<double> fractions(static_cast<size_t>(nw));
    for (int x = 0; x < nw; ++x) {
        const double sx = x / scale;
        const int x0 = std::min(static_cast<int>(sx), sw - 1);
        fractions[static_cast<size_t>(x)] = sx - x0;
        // At scale 2 with 3 channels, x = 5 falls on source position 2.5: the fraction is 0.5 and
        // the offsets are 6 and 9.
        from0[static_cast<size_t>(x)] = static_cast<size_t>(x0) * channels;
        from1[static_cast<size_t>(x)] = static_cast<size_t>(std::min(x0 + 1, sw - 1)) * channels;
    }
    for (int y = 0; y < nh; ++y) {
        const double sy = y / scale;
        const int y0 = std::min(static_cast<int>(sy), sh - 1);
        const double fy = sy - y0;
        const int y1 = std::min(y0 + 1, sh - 1);
        // PlanResize lets through just 8 and 24 bits, so the other case is one channel.
        if (channels == 3)
            MixRow<3>(image.m_lpRows[y0], image.m_lpRows[y1], fy, from0.data(), from1.data(), fractions.data(),
                      static_cast<size_t>(nw), out.m_lpRows[y]);
        else
            MixRow<1>(image.m_lpRows[y0], image.m_lpRows[y1], fy, from0.data(), from1.data(), fractions.data(),
                      static_cast<size_t>(nw), out.m_lpRows[y]);
    }
    // Init receives size, depth and resolution but not the light type, which has to be carried
    // over before `image` is overwritten.
    out.m_nLightType = image.m_nLightType;
    image = out;
    return 0;
}

// Splits the picture into 8 x 8 cells, row by row, and writes two values per cell: the mean colour
// deviation from grey, then the share of 256 HSV bins that occur in it. Pixels are read as blue,
// green, red.
void CSIDCopy_Distinguish::ColourFeatures(const CRawImage& image, double* features) {
    const int w = image.m_nWidth, h = image.m_nHeight;
    for (int k = 0; k < 64; ++k) {
        const int c = k % 8, r = k / 8;
        // Each cell ends where the next begins, so no pixel is lost or counted twice when the size
        // isn't a multiple of 8: a width of 900 gives 0-112, 112-225 and so on.
        const int left = w * c / 8, right = w * (c + 1) / 8;
        const int top = h * r / 8, bottom = h * (r + 1) / 8;
        bool occupied[256] = {false};
        int deviations = 0;
        for (int y = top; y < bottom; ++y) {
            const unsigned char* row = image.m_lpRows[y];
            for (int x = left; x < right; ++x) {
                const int B = row[3 * x], G = row[3 * x + 1], R = row[3 * x + 2];
                const int m = (B + G + R) / 3;
                // Distance of the pixel from its own grey: pure red has mean 85 and distance
                // 208.2, twice the 104 used as divisor below.
                const double d = std::sqrt(static_cast<double>((R - m) * (R - m) + (B - m) * (B - m) + (G - m) * (G - m)));
                // The total is cut to an integer after each pixel, so a distance of 1.41 adds 1.
                // Summing in double would change the feature values the model is given.
                deviations = static_cast<int>(deviations + d);
                double hue, sat, val;
                RGB2HSV(BGR_CORLOR{R, G, B}, hue, sat, val);
                // Hue takes 16 steps of 22.5 degrees, saturation and value 4 steps each. Hue 20,
                // saturation 0.75 and value 0.784 give 0 * 16 + 3 * 4 + 3 = bin 15.
                const int bin = static_cast<int>(std::floor(sat * 4) * 4 + std::floor(hue / 22.5) * 16 + std::floor(val * 4));
                occupied[std::min(255, std::max(0, bin))] = true;
            }
        }
        const int area = (right - left) * (bottom - top);
        // A picture narrower or lower than 8 pixels has empty cells, which get 0 instead of a
        // division by zero.
        features[2 * k] = area > 0 ? deviations / (area * 104.0) : 0;
        // Bins count once however many pixels fall in them: 16 different bins give 0.0625.
        features[2 * k + 1] = static_cast<double>(std::count(occupied, occupied + 256, true)) / 256;
    }
}

int CSIDCopy_Distinguish::Predict(CRawImage& image, CStdStr<wchar_t>& directory) {
    // The model is loaded before the image is looked at, so even a grey picture returns -3 when
    // there is no model.
    if (!m_pModel) {
        const CStdStr<wchar_t> path = directory + L"SIDcopymodel.txt";
        if (!LoadModel(path.c_str())) return -3;
    }
    // A grey picture counts as a photocopy; a 1-bit one is grey as well.
    if (image.m_nBitCount == 8 || image.m_nBitCount == 1) return 1;
    if (!image.HasPixels() || image.m_nBitCount != 24) return -1;
    // This works on the caller's image, which stays resampled after the call. The depth is known
    // to be 24 here, so -2 is the one refusal left to handle.
    if (ResizeImage(image, 896, 569) == -2) return -1;
    double features[128];
    ColourFeatures(image, features);
    // libsvm wants indexes from 1 and a closing node with index -1, hence one node more than there
    // are features.
    svm_node nodes[129];
    for (int i = 0; i < 128; ++i) {
        nodes[i].index = i + 1;
        nodes[i].value = features[i];
    }
    nodes[128].index = -1;
    nodes[128].value = 0;
    return static_cast<int>(svm_predict(m_pModel, nodes));
}

// ---- Gradient-feature classifier ----

CFeatureExtract::CFeatureExtract() {
    // Entry 0 is unused because the range file counts features from 1. Each range starts inverted,
    // minimum above maximum, until ParseNormpara overwrites it.
    for (int i = 0; i <= kFeatures; ++i) {
        m_featMax[i] = -DBL_MAX;
        m_featMin[i] = DBL_MAX;
    }
    // The planes are allocated once and reused for each picture. Feature extraction writes to
    // them, so one object can't serve two threads at the same time.
    for (int32_t*& plane : m_gradPlanes) plane = new int32_t[kSide * kSide];
}

CFeatureExtract::~CFeatureExtract() {
    for (int32_t* plane : m_gradPlanes) delete[] plane;
    if (m_pModel) svm_free_and_destroy_model(&m_pModel);
}

// Reads 'x', the two target bounds, then triples of index, minimum and maximum. "x -1 1 5 0 40"
// scales feature 5 from 0..40 to -1..1.
int CFeatureExtract::ParseNormpara(const std::string& text) {
    // Not a range file: loaded, with the ranges as they stand.
    if (text.empty() || text[0] != 'x') return 1;
    const char* p = text.data() + 1;
    const char* end = text.data() + text.size();
    double lower, upper;
    if (!plaintext::ReadNumber(p, end, lower) || !plaintext::ReadNumber(p, end, upper)) return 0;
    // Stored once both bounds have been read, so a failed header leaves the former scaling in
    // place.
    m_scaleLower = lower;
    m_scaleUpper = upper;
    // The end of the text is the normal way out. A triple cut short is dropped whole.
    for (;;) {
        int index;
        double minimum, maximum;
        if (!plaintext::ReadNumber(p, end, index) || !plaintext::ReadNumber(p, end, minimum) ||
            !plaintext::ReadNumber(p, end, maximum))
            break;
        // Indexes outside 1..288 would write past the arrays. Features the text doesn't mention
        // keep the range they had.
        if (index < 1 || index > kFeatures) continue;
        m_featMin[index] = minimum;
        m_featMax[index] = maximum;
    }
    return 1;
}

int CFeatureExtract::svm_load_normpara(const char* scalePath) {
    std::string text;
    if (!plaintext::ReadFileBytes(scalePath, text)) return 0;
    return ParseNormpara(text);
}

int CFeatureExtract::svm_init(const char* modelPath, const char* scalePath) {
    // The ranges come first: if they can't be read, a model already loaded stays. If the model
    // fails afterwards, the new ranges remain but m_pModel is null, so Predict runs the whole
    // initialisation again.
    if (!svm_load_normpara(scalePath)) return 0;
    if (m_pModel) svm_free_and_destroy_model(&m_pModel);
    m_pModel = modelPath ? svm_load_model(modelPath) : nullptr;
    return m_pModel ? 1 : 0;
}

int CFeatureExtract::Predict(CRawImage& image, CStdStr<wchar_t>& modelPath, CStdStr<wchar_t>& scalePath) {
    if (!m_pModel) {
        std::string model, scale;
        if (!Utf8Path(modelPath.c_str(), 260, model) || !Utf8Path(scalePath.c_str(), 260, scale)) return -3;
        if (!svm_init(model.c_str(), scale.c_str())) return -3;
    }
    if (!image.HasPixels()) return -1;
    CRawImage gray(image);
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, 0);
    // A 1-bit picture ends here with -1, as it isn't expanded to grey the way
    // CMoirePredictor::Predict does it.
    if (gray.m_nBitCount != 8) return -1;
    int label = 0;
    double probability = 0;
    const int result = svm_classify(gray.m_lpRows, static_cast<unsigned short>(gray.m_nWidth),
                                    static_cast<unsigned short>(gray.m_nHeight), label, probability);
    // Labels and error codes share the return value, so a model's labels must differ from -1, -2
    // and -3 to be told apart.
    return result == 0 ? label : result;
}

void CFeatureExtract::MakeNodes(const WM_GRAD_FEAT& features, std::vector<svm_node>& nodes) const {
    nodes.clear();
    for (int i = 1; i <= kFeatures; ++i) {
        const double minimum = m_featMin[i], maximum = m_featMax[i];
        // A constant feature would divide by zero below. The nodes that follow keep their own
        // index, since libsvm accepts gaps.
        if (minimum == maximum) continue;
        const double v = features.wFeat[i - 1];
        double value;
        // The ends of the range map to the bounds exactly, free of rounding. With range 0..40 and
        // bounds -1..1, 0 gives -1, 40 gives 1 and 10 gives -1 + 2 * 10 / 40 = -0.5. Values beyond
        // the range aren't clamped: 60 gives 2.
        if (FitsInt(minimum) && v == static_cast<int>(minimum))
            value = m_scaleLower;
        else if (FitsInt(maximum) && v == static_cast<int>(maximum))
            value = m_scaleUpper;
        else
            value = m_scaleLower + (m_scaleUpper - m_scaleLower) * (v - minimum) / (maximum - minimum);
        nodes.push_back(svm_node{i, value});
    }
    nodes.push_back(svm_node{-1, 0});
}

int CFeatureExtract::svm_classify(unsigned char** rows, unsigned short width, unsigned short height, int& label,
                                  double& probability) {
    if (!rows || width == 0 || height == 0 || !m_pModel) return -1;
    WM_GRAD_FEAT features;
    if (extract_sobel_feat(rows, width, height, features) != 0) return -2;
    std::vector<svm_node> nodes;
    MakeNodes(features, nodes);
    // libsvm writes one estimate per class, so the array must hold them all; at least one entry
    // keeps max_element dereferenceable. A model without probability data leaves the zeros, and
    // `probability` is then 0.
    std::vector<double> estimates(static_cast<size_t>(std::max(1, svm_get_nr_class(m_pModel))), 0.0);
    label = static_cast<int>(svm_predict_probability(m_pModel, nodes.data(), estimates.data()));
    probability = *std::max_element(estimates.begin(), estimates.end());
    return 0;
}

int CFeatureExtract::extract_feat(unsigned char** rows, int width, int height, unsigned short* features) {
    WM_GRAD_FEAT feat;
    const int result = extract_sobel_feat(rows, width, height, feat);
    // Copies the whole array, including the extra entry after the 288 features, so the caller's
    // buffer must be as large as wFeat.
    if (result == 0) std::memcpy(features, feat.wFeat, sizeof feat.wFeat);
    return result;
}

void CFeatureExtract::normal_image_size(unsigned char** rows, int width, int height, unsigned char* out) {
    normal_image_size_imp(rows, width, height, out);
}

void CFeatureExtract::normal_image_size_imp(unsigned char** rows, int width, int height, unsigned char* out) {
    int columns[kSide];
    // Pixel centres are mapped, and width and height are stretched separately. From a width of
    // 384, columns 0 and 1 read source pixels 0 and 2; from 96, column 0 gives -0.25 and column
    // 191 reads pixel 95.
    for (int x = 0; x < kSide; ++x)
        columns[x] = std::min(width - 1, std::max(0, static_cast<int>((x + 0.5) * width / kSide - 0.5)));
    for (int y = 0; y < kSide; ++y) {
        const int sy = std::min(height - 1, std::max(0, static_cast<int>((y + 0.5) * height / kSide - 0.5)));
        const unsigned char* row = rows[sy];
        for (int x = 0; x < kSide; ++x) out[y * kSide + x] = row[columns[x]];
    }
}

// Contrast stretch that ignores about 5% of the pixels at each end. For 192 x 192 pixels t is
// 1843, and `low` is the first level where the count from below exceeds it.
void CFeatureExtract::enhance_image(unsigned char* image, int count) {
    int histogram[256] = {0};
    for (int i = 0; i < count; ++i) ++histogram[image[i]];
    const int t = static_cast<int>(count * 0.05);
    int low = 0, sum = 0;
    for (low = 0; low < 256; ++low) {
        sum += histogram[low];
        if (sum > t) break;
    }
    if (low > 255) return;
    int high = low;
    sum = 0;
    // Stops above `low`, so a nearly uniform picture finds no `high`, stays unchanged and avoids
    // the division by zero in the stretch.
    for (int level = 255; level > low; --level) {
        sum += histogram[level];
        if (sum > t) {
            high = level;
            break;
        }
    }
    if (high == low) return;
    for (int i = 0; i < count; ++i) {
        const int v = image[i];
        if (v <= low)
            image[i] = 0;
        else if (v >= high)
            image[i] = 255;
        else
            image[i] = static_cast<unsigned char>(std::min(255, static_cast<int>(255.0 / (high - low) * (v - low))));
    }
}

void CFeatureExtract::blur_image(unsigned char* image) {
    constexpr int P = kSide + 2;
    // The padded copy keeps the original values while `image` is overwritten, and its zero frame
    // stands in for neighbours outside the picture.
    std::vector<int> pad(P * P, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) pad[(y + 1) * P + x + 1] = image[y * kSide + x];
    // The last row and column are left out and keep their unblurred values.
    for (int y = 0; y < kSide - 1; ++y)
        for (int x = 0; x < kSide - 1; ++x) {
            const int* up = &pad[y * P + x];
            const int* mid = up + P;
            const int* down = mid + P;
            const int c2 = 2 * mid[1];
            // Takes the strongest of four 1-2-1 lines through the pixel: horizontal, vertical and
            // both diagonals. A line of 100s on black keeps its 100, while a lone pixel of 100
            // drops to 50. The weights total 4, so the result fits a byte.
            const int best = std::max(std::max(mid[0] + mid[2], up[0] + down[2]), std::max(up[1] + down[1], down[0] + up[2])) + c2;
            image[y * kSide + x] = static_cast<unsigned char>(best / 4);
        }
}

int CFeatureExtract::GradientPlane(int gx, int gy) {
    // Axes and diagonals are decided in integers: gx = 0 would divide by zero, and a rounded 45
    // degrees could truncate to 44 and land in the wrong sector.
    if (gx == 0) return gy > 0 ? 2 : 6;
    if (gy == 0) return gx > 0 ? 0 : 4;
    if (gx == gy) return gx > 0 ? 1 : 5;
    if (gx == -gy) return gx > 0 ? 7 : 3;
    // atan covers half the circle, and the next two lines add the rest: (10, 20) is 63 degrees,
    // plane 1; (-10, 20) is 117, plane 2; (10, -20) is 297, plane 6.
    int angle = static_cast<int>(std::atan(static_cast<double>(gy) / gx) * 57.29578);
    if (gx < 0) angle += 180;
    if (gx > 0 && gy < 0) angle += 360;
    // A direction just below 0 degrees truncates to 360: it lies in the
    // last sector, not in a ninth plane.
    return std::min(angle / 45, 7);
}

void CFeatureExtract::ComputeGradients(const unsigned char* image, int32_t* gx, int32_t* gy) {
    for (int y = 1; y < kSide - 1; ++y) {
        // __restrict promises that input and outputs don't overlap, so gx and gy must be separate
        // arrays.
        const unsigned char* __restrict up = image + (y - 1) * kSide;
        const unsigned char* __restrict mid = up + kSide;
        const unsigned char* __restrict down = mid + kSide;
        int32_t* __restrict outX = gx + y * kSide;
        int32_t* __restrict outY = gy + y * kSide;
        for (int x = 1; x < kSide - 1; ++x) {
            // The weights on each side total 16, so a sharp vertical edge from 0 to 255 gives
            // 4080.
            outX[x] = 3 * (up[x + 1] + down[x + 1] - up[x - 1] - down[x - 1]) + 10 * (mid[x + 1] - mid[x - 1]);
            outY[x] = 3 * (down[x - 1] + down[x + 1] - up[x - 1] - up[x + 1]) + 10 * (down[x] - up[x]);
        }
    }
}

void CFeatureExtract::ExtractGradFeature(const unsigned char* image) {
    // The planes still hold the previous picture, and the loop below writes one plane per pixel at
    // most, so the rest has to be cleared first.
    for (int32_t* plane : m_gradPlanes) std::fill(plane, plane + kSide * kSide, 0);
    std::vector<int32_t> gx(kSide * kSide), gy(kSide * kSide);
    ComputeGradients(image, gx.data(), gy.data());
    for (int y = 1; y < kSide - 1; ++y)
        for (int x = 1; x < kSide - 1; ++x) {
            const int i = y * kSide + x;
            // A zero gradient has no direction, and GradientPlane would put it in plane 6.
            if (gx[i] == 0 && gy[i] == 0) continue;
            m_gradPlanes[GradientPlane(gx[i], gy[i])][i] = std::abs(gx[i]) + std::abs(gy[i]);
        }
}

void CFeatureExtract::SubSampling(const int64_t* blocks, int64_t* out) {
    static const int kWeights[4][4] = {
        {122, 420, 420, 122}, {420, 1443, 1443, 420}, {420, 1443, 1443, 420}, {122, 420, 420, 122}};
    for (int oy = 0; oy < 6; ++oy)
        for (int ox = 0; ox < 6; ++ox) {
            int64_t sum = 0;
            for (int dy = 0; dy < 4; ++dy) {
                // Windows of 4 x 4 blocks advance by 2 and start one block early: oy = 0 covers
                // rows -1 to 2, oy = 5 rows 9 to 12. Blocks outside are skipped without rescaling,
                // so border sums come out smaller.
                const int by = 2 * oy - 1 + dy;
                if (by < 0 || by >= 12) continue;
                for (int dx = 0; dx < 4; ++dx) {
                    const int bx = 2 * ox - 1 + dx;
                    if (bx < 0 || bx >= 12) continue;
                    sum += blocks[by * 12 + bx] * kWeights[dy][dx];
                }
            }
            out[oy * 6 + ox] = 4 * sum;
        }
}

// Runs the steps in a fixed order: resample, invert, stretch, blur, gradients, then 36 values for
// each of 8 directions, 288 in all.
int CFeatureExtract::extract_sobel_feat(unsigned char** rows, int width, int height, WM_GRAD_FEAT& features) {
    if (!rows || width < 2 || height < 2) return -1;
    std::vector<unsigned char> image(kSide * kSide);
    normal_image_size(rows, width, height, image.data());
    // Dark strokes turn bright here, so blur_image, which favours the brightest line, keeps the
    // strokes rather than the ground.
    for (unsigned char& v : image) v = static_cast<unsigned char>(255 - v);
    enhance_image(image.data(), kSide * kSide);
    blur_image(image.data());
    ExtractGradFeature(image.data());
    for (int d = 0; d < 8; ++d) {
        int64_t blocks[144] = {0};
        const int32_t* plane = m_gradPlanes[d];
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) blocks[(y / 16) * 12 + x / 16] += plane[y * kSide + x];
        int64_t reduced[36];
        SubSampling(blocks, reduced);
        // The root-like power compresses large sums. Uniform blocks of 1000 give 38,480,000 for an
        // inner cell, then 3848, stored as 27. Direction 2, cell 5 goes to entry 77.
        for (int i = 0; i < 36; ++i) features.wFeat[d * 36 + i] = Power04(reduced[i] / 10000);
    }
    features.wFeat[kFeatures] = 0;
    return 0;
}

// ---- Screen-recapture plug-in ----

CMoirePredictor::~CMoirePredictor() { FreeModel(); }

bool CMoirePredictor::InitDLL(const wchar_t*) {
    FreeDLL();
    // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load instead of
    // a later call.
    m_hDLL = dlopen("libvormoire.so", RTLD_NOW);
    if (!m_hDLL) return false;
    m_pIniSVMModel = reinterpret_cast<int (*)(const char*)>(dlsym(m_hDLL, "IniSVMModel"));
    m_pMoireSVMPredict = reinterpret_cast<int (*)(unsigned char*, int, int)>(dlsym(m_hDLL, "MoireSVMPredict"));
    m_pfree_model = reinterpret_cast<void (*)()>(dlsym(m_hDLL, "free_model"));
    // All three functions are required; with one missing the library is closed again and no
    // pointer into it remains.
    if (!m_pIniSVMModel || !m_pMoireSVMPredict || !m_pfree_model) {
        FreeDLL();
        return false;
    }
    m_bDLLLoaded = true;
    return true;
}

void CMoirePredictor::FreeDLL() {
    if (m_hDLL) dlclose(m_hDLL);
    m_hDLL = nullptr;
    // Once the library is closed these addresses are invalid, so they are cleared with the handle.
    m_pIniSVMModel = nullptr;
    m_pMoireSVMPredict = nullptr;
    m_pfree_model = nullptr;
    m_bDLLLoaded = false;
}

bool CMoirePredictor::LoadModel(const wchar_t* path) {
    std::string utf8;
    // Needs a successful InitDLL first, which sets this pointer.
    if (!m_pIniSVMModel || !Utf8Path(path, 1024, utf8)) return false;
    m_bModelLoaded = m_pIniSVMModel(utf8.c_str()) != 0;
    return m_bModelLoaded;
}

void CMoirePredictor::FreeModel() {
    // The model is released by the plug-in's own function, so this must happen before FreeDLL
    // closes the library. The next Predict then opens both again.
    if (m_bModelLoaded && m_pfree_model) m_pfree_model();
    m_bModelLoaded = false;
    FreeDLL();
}

int CMoirePredictor::Predict(CRawImage& image, CStdStr<wchar_t>& directory) {
    if (!m_bDLLLoaded && !InitDLL(directory.c_str())) return -2;
    // If the model fails to load, the library stays open, and the next call retries the model
    // alone.
    if (!m_bModelLoaded) {
        const CStdStr<wchar_t> path = directory + L"moire_model.bin";
        if (!LoadModel(path.c_str())) return -3;
    }
    if (!image.HasPixels()) return -1;
    CRawImage gray(image);
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, -1);
    if (gray.m_nBitCount == 1) gray.BinToGray(nullptr);
    if (gray.m_nBitCount != 8) return -1;
    // Rows are packed at a multiple of 4 bytes: width 101 gives 104. The plug-in is passed this
    // stride, not the image width.
    const int stride = (gray.m_nWidth + 3) / 4 * 4;
    // Limits the copy to what a source row holds; bytes beyond it stay zero.
    const int copied = std::min(gray.m_nLineBytes, stride);
    std::vector<unsigned char> buffer(static_cast<size_t>(stride) * gray.m_nHeight, 0);
    for (int y = 0; y < gray.m_nHeight; ++y)
        std::memcpy(&buffer[static_cast<size_t>(y) * stride], gray.m_lpRows[y], static_cast<size_t>(copied));
    return m_pMoireSVMPredict(buffer.data(), stride, gray.m_nHeight);
}

}  // namespace libPelvarodinex
