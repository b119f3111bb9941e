#include <gtest/gtest.h>
#include <libsvm/svm.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KernalTestSupport.h"
#include "kernel/SVMRecog.h"
#include "support/KernalSvmTrain.h"
#include "support/KernalTextRender.h"

namespace {

using kernaltest::KernalFixture;
using kernaltest::TestImage;
using kernaltest::WriteText;

// A gray image whose pixels come from fn, as a bare row table.
struct Gray {
    int w, h;
    std::vector<unsigned char> pix;
    std::vector<const unsigned char*> rows;
    template <typename Fn>
    Gray(int width, int height, Fn fn) : w(width), h(height), pix(static_cast<size_t>(width) * height) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pix[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(fn(x, y));
        for (int y = 0; y < h; ++y) rows.push_back(pix.data() + static_cast<size_t>(y) * w);
    }
};

WM_GRAD_FEAT Features(const Gray& g) {
    CSVMRecog recog;
    WM_GRAD_FEAT f;
    EXPECT_EQ(recog.extract_feat(g.rows.data(), g.w, g.h, f), 0);
    return f;
}

// The plane with the largest feature sum.
int StrongestPlane(const WM_GRAD_FEAT& f) {
    int best = -1, bestSum = 0;
    for (int p = 0; p < 8; ++p) {
        int sum = 0;
        for (int k = 0; k < 9; ++k) sum += f.wFeat[9 * p + k];
        if (sum > bestSum) best = p, bestSum = sum;
    }
    return best;
}

// Planes whose nine features are not all 0.
std::vector<int> LitPlanes(const WM_GRAD_FEAT& f) {
    std::vector<int> planes;
    for (int p = 0; p < 8; ++p) {
        bool lit = false;
        for (int k = 0; k < 9; ++k) lit = lit || f.wFeat[9 * p + k] != 0;
        if (lit) planes.push_back(p);
    }
    return planes;
}

TEST(SVMFeatures, EdgeDirectionsChooseTheirPlanes) {
    // Dark on the given side of a straight edge through the middle.
    struct Case {
        const char* name;
        int (*pixel)(int x, int y);
        int plane;
    } cases[] = {
        {"dark left", [](int x, int) { return x < 24 ? 0 : 255; }, 4},
        {"dark right", [](int x, int) { return x < 24 ? 255 : 0; }, 0},
        {"dark top", [](int, int y) { return y < 24 ? 0 : 255; }, 6},
        {"dark bottom", [](int, int y) { return y < 24 ? 255 : 0; }, 2},
    };
    for (const Case& c : cases) {
        const WM_GRAD_FEAT f = Features(Gray(48, 48, c.pixel));
        EXPECT_EQ(StrongestPlane(f), c.plane) << c.name;
        for (int k = 72; k <= SVM_FEATURE_COUNT; ++k) ASSERT_EQ(f.wFeat[k], 0) << c.name;
    }
}

TEST(SVMFeatures, UniformRegions) {
    // White inverts to 0 everywhere: no gradient at all.
    WM_GRAD_FEAT f = Features(Gray(30, 40, [](int, int) { return 255; }));
    for (int k = 0; k <= SVM_FEATURE_COUNT; ++k) ASSERT_EQ(f.wFeat[k], 0) << k;
    // Any other gray stays uniform through the stretch; the smoothing's zero
    // border darkens only the top-left corner, whose gradient points along
    // the diagonal.
    f = Features(Gray(30, 40, [](int, int) { return 128; }));
    EXPECT_EQ(LitPlanes(f), std::vector<int>{1});
    EXPECT_NE(f.wFeat[9], 0);
    for (int k = 11; k < 18; ++k) EXPECT_EQ(f.wFeat[k], 0) << k;
}

TEST(SVMFeatures, ResamplingPicksNearestPixels) {
    // Doubling every pixel of a 48 x 48 image resamples back to the original.
    auto ring = [](int x, int y) {
        const int d = (x - 24) * (x - 24) + (y - 20) * (y - 20);
        return d > 60 && d < 160 ? 20 : 230;
    };
    const WM_GRAD_FEAT small = Features(Gray(48, 48, ring));
    const WM_GRAD_FEAT doubled = Features(Gray(96, 96, [&](int x, int y) { return ring(x / 2, y / 2); }));
    for (int k = 0; k <= SVM_FEATURE_COUNT; ++k) ASSERT_EQ(small.wFeat[k], doubled.wFeat[k]) << k;
    EXPECT_FALSE(LitPlanes(small).empty());

    // A 3-pixel-wide region repeats its columns; narrower ones fail.
    CSVMRecog recog;
    WM_GRAD_FEAT f;
    const Gray narrow(3, 40, [](int x, int) { return x == 1 ? 0 : 255; });
    EXPECT_EQ(recog.extract_feat(narrow.rows.data(), 3, 40, f), 0);
    EXPECT_FALSE(LitPlanes(f).empty());
    const Gray thin(1, 40, [](int, int) { return 0; });
    EXPECT_EQ(recog.extract_feat(thin.rows.data(), 1, 40, f), -2);
}

TEST(SVMScaling, RangeFileParsing) {
    pxtest::TempDir tmp;
    const std::string path = tmp.file("range.txt");
    CSVMRecog::SVMEntry e;

    // Indexes outside 1..288 are skipped, later lines still read.
    WriteText(path, "x\n-1 1\n0 5 6\n289 1 2\n-7 1 2\n100000 1 2\n3 0.5 2.5\n288 4 9\n");
    EXPECT_EQ(CSVMRecog::svm_load_normpara(path.c_str(), e), 1);
    EXPECT_EQ(e.dLower, -1.0);
    EXPECT_EQ(e.dUpper, 1.0);
    EXPECT_EQ(e.dMin[3], 0.5);
    EXPECT_EQ(e.dMax[3], 2.5);
    EXPECT_EQ(e.dMin[288], 4.0);
    EXPECT_EQ(e.dMin[1], DBL_MAX);  // not listed
    EXPECT_EQ(e.dMax[1], -DBL_MAX);

    // Reading stops at the first line that does not match.
    WriteText(path, "x\n0 1\n1 2 3\nnot a line\n2 4 5\n");
    EXPECT_EQ(CSVMRecog::svm_load_normpara(path.c_str(), e), 1);
    EXPECT_EQ(e.dLower, 0.0);
    EXPECT_EQ(e.dMax[1], 3.0);
    EXPECT_EQ(e.dMin[2], DBL_MAX);

    // A file that is not a range file is refused with the range at -1..1.
    WriteText(path, "y\n5 6\n1 2 3\n");
    EXPECT_EQ(CSVMRecog::svm_load_normpara(path.c_str(), e), 0);
    EXPECT_EQ(e.dLower, -1.0);
    EXPECT_EQ(e.dUpper, 1.0);
    EXPECT_EQ(e.dMin[1], DBL_MAX);
    WriteText(path, "x\nnothing\n");
    EXPECT_EQ(CSVMRecog::svm_load_normpara(path.c_str(), e), 0);
    EXPECT_EQ(CSVMRecog::svm_load_normpara(tmp.file("missing.txt").c_str(), e), 0);
}

TEST(SVMScaling, NodesFollowTheRange) {
    CSVMRecog::SVMEntry e;
    e.dLower = -1;
    e.dUpper = 1;
    e.dMin[1] = 0, e.dMax[1] = 10;  // feature 0
    e.dMin[2] = 5, e.dMax[2] = 5;   // constant: left out
    e.dMin[3] = 2, e.dMax[3] = 4;   // feature 2
    // Index 4 (feature 3) is not listed: it scales to the lower bound.
    for (int k = 5; k <= SVM_FEATURE_COUNT; ++k) e.dMin[k] = e.dMax[k] = 0;
    WM_GRAD_FEAT f{};
    f.wFeat[0] = 5;
    f.wFeat[1] = 5;
    f.wFeat[2] = 4;
    f.wFeat[3] = 7;
    std::vector<svm_node> nodes;
    CSVMRecog::BuildNodes(e, f, nodes);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].index, 1);
    EXPECT_DOUBLE_EQ(nodes[0].value, 0.0);
    EXPECT_EQ(nodes[1].index, 3);
    EXPECT_EQ(nodes[1].value, 1.0);  // equals the maximum
    EXPECT_EQ(nodes[2].index, 4);
    EXPECT_EQ(nodes[2].value, -1.0);
    EXPECT_EQ(nodes[3].index, -1);
}

TEST(SVMScaling, EndsCompareWithTheTruncatedRange) {
    // Range 0.5 .. 9.7: (int) 0.5 = 0 and (int) 9.7 = 9 are the ends; 3
    // scales as -1 + 2 * (3 - 0.5) / 9.2. A range end beyond the int range
    // matches no feature.
    CSVMRecog::SVMEntry e;
    e.dLower = -1;
    e.dUpper = 1;
    for (int k = 1; k <= SVM_FEATURE_COUNT; ++k) e.dMin[k] = e.dMax[k] = 0;
    e.dMin[1] = 0.5, e.dMax[1] = 9.7;
    e.dMin[2] = 0.5, e.dMax[2] = 9.7;
    e.dMin[3] = 0.5, e.dMax[3] = 9.7;
    e.dMin[4] = -0.9, e.dMax[4] = 3e9;
    WM_GRAD_FEAT f{};
    f.wFeat[0] = 0;
    f.wFeat[1] = 9;
    f.wFeat[2] = 3;
    f.wFeat[3] = 0;  // (int) -0.9 is 0 too
    std::vector<svm_node> nodes;
    CSVMRecog::BuildNodes(e, f, nodes);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].value, -1.0);
    EXPECT_EQ(nodes[1].value, 1.0);
    EXPECT_DOUBLE_EQ(nodes[2].value, -1.0 + 2.0 * 2.5 / 9.2);
    EXPECT_EQ(nodes[3].value, -1.0);

    e.dMin[4] = -3e9;
    f.wFeat[3] = 65535;
    CSVMRecog::BuildNodes(e, f, nodes);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_DOUBLE_EQ(nodes[3].value, -1.0 + 2.0 * (65535 + 3e9) / 6e9);
}

TEST(SVMLabels, CodesPerSubType) {
    EXPECT_EQ(CSVMRecog::label_wCode(1, 7), '7');
    EXPECT_EQ(CSVMRecog::label_wCode(1, 0), '0');
    EXPECT_EQ(CSVMRecog::label_wCode(1, 10), '/');
    EXPECT_EQ(CSVMRecog::label_wCode(1, -1), '/');
    EXPECT_EQ(CSVMRecog::label_wCode(2, 'K'), 'K');
    EXPECT_EQ(CSVMRecog::label_wCode(2, -1), 0xFFFF);
}

pxtest::GrayLine Glyph(char c, int size, int margin = 4) { return pxtest::RenderLine(std::string(1, c), size, margin); }

void TrainDigits(const std::string& dir, bool probability) { ASSERT_TRUE(pxtest::TrainSvmDigits(dir, probability)); }

class SVMKernal : public KernalFixture {
protected:
    // Recognises a glyph placed inside a larger 8-bit image.
    int RecogGlyph(char c, OCR_RESULT* result, int size = 32) {
        pxtest::GrayLine g = Glyph(c, size);
        image_.reset(new TestImage(g.width + 20, g.height + 10, 8, 255));
        for (int y = 0; y < g.height; ++y)
            std::memcpy(image_->rows[static_cast<size_t>(y) + 5] + 10, g.rows[static_cast<size_t>(y)],
                        static_cast<size_t>(g.width));
        region_ = image_->Region(10, 5, 10 + g.width, 5 + g.height);
        return KernalRecogChar(&region_, result);
    }
    std::unique_ptr<TestImage> image_;
    OCR_REGION region_;
};

TEST_F(SVMKernal, TrainedModelReadsDigitsAndSlashFromFilesReadOnce) {
    TrainDigits(dir_, true);
    ASSERT_EQ(KernalInit(KERNAL_SVM, 1, dir_.c_str()), 0);
    ASSERT_EQ(KernalSetParameter(KERNAL_SVM, 1, -1, -1), 0);

    OCR_RESULT r;
    ASSERT_EQ(RecogGlyph('7', &r), 0);
    EXPECT_EQ(r.wCode[0], '7');
    EXPECT_LT(r.wScore[0], 50);
    EXPECT_EQ(r.wScore[1], 100);
    EXPECT_EQ(r.wCode[1], 0);
    EXPECT_EQ(r.rc.left, region_.rc.left);
    EXPECT_EQ(r.rc.bottom, region_.rc.bottom);

    // Loaded once: the files are not needed any more, not even after every
    // recogniser was freed.
    ASSERT_EQ(std::remove((dir_ + "SVMModel//ara.model").c_str()), 0);
    ASSERT_EQ(std::remove((dir_ + "SVMModel//ara.txt").c_str()), 0);
    ASSERT_EQ(RecogGlyph('/', &r), 0);
    EXPECT_EQ(r.wCode[0], '/');
    EXPECT_EQ(KernalFreeALL(), 0);
    EXPECT_EQ(KernalFree(KERNAL_SVM, 1), 1);
    ASSERT_EQ(RecogGlyph('7', &r, 30), 0);
    EXPECT_EQ(r.wCode[0], '7');
    ASSERT_EQ(RecogGlyph('1', &r, 34), 0);
    EXPECT_EQ(r.wCode[0], '1');

    // Once loaded, only 8-bit regions inside the image are taken.
    for (int bits : {1, 24}) {
        TestImage other(40, 40, bits, 0);
        OCR_REGION region = other.Region(2, 2, 30, 30);
        EXPECT_EQ(KernalRecogChar(&region, &r), -1) << bits;
    }
    TestImage gray(40, 40, 8, 200);
    for (const tagRECT& rc : {tagRECT{-1, 0, 20, 20}, tagRECT{0, 0, 41, 20}, tagRECT{0, 5, 20, 41}}) {
        OCR_REGION region = gray.Region(rc.left, rc.top, rc.right, rc.bottom);
        EXPECT_EQ(KernalRecogChar(&region, &r), -1) << rc.left << " " << rc.right << " " << rc.bottom;
    }
    // A crop under 2 pixels answers label -1.
    OCR_REGION one = gray.Region(5, 5, 6, 30);
    EXPECT_EQ(KernalRecogChar(&one, &r), 0);
    EXPECT_EQ(r.wCode[0], '/');
    EXPECT_EQ(r.wScore[0], 100);
}

TEST_F(SVMKernal, FailuresInTheirOrder) {
    TestImage bin(40, 40, 1, 0);
    OCR_REGION region = bin.Region(0, 0, 20, 20);
    OCR_RESULT r;
    std::memset(&r, 0x5A, sizeof r);

    // No directory comes first, then the sub type, then the model files,
    // then the region.
    KernalSetParameter(KERNAL_SVM, 3, -1, -1);
    EXPECT_EQ(KernalRecogChar(&region, &r), -2);
    EXPECT_EQ(r.wCode[0], 0);  // the result is cleared first
    EXPECT_EQ(r.rc.left, 0);
    ASSERT_EQ(KernalInit(KERNAL_SVM, 3, dir_.c_str()), 0);
    EXPECT_EQ(KernalRecogChar(&region, &r), -4);
    KernalSetParameter(KERNAL_SVM, 2, -1, -1);
    EXPECT_EQ(KernalRecogChar(&region, &r), -3);
    KernalSetParameter(KERNAL_SVM, 1, -1, -1);
    EXPECT_EQ(KernalRecogChar(&region, &r), -3);

    // Tried again on the next call: the model appears, the region is refused.
    TrainDigits(dir_, true);
    EXPECT_EQ(KernalRecogChar(&region, &r), -1);

    // A range file that is not one fails the load.
    KernalResetState();
    WriteText(dir_ + "SVMModel//ara.txt", "not a range file\n");
    ASSERT_EQ(KernalInit(KERNAL_SVM, 1, dir_.c_str()), 0);
    KernalSetParameter(KERNAL_SVM, 1, -1, -1);
    EXPECT_EQ(KernalRecogChar(&region, &r), -3);

    // Over-long paths are refused as a failed load.
    KernalResetState();
    const std::string longDir = "/" + std::string(250, 'd') + "/";
    ASSERT_EQ(KernalInit(KERNAL_SVM, 1, longDir.c_str()), 0);
    KernalSetParameter(KERNAL_SVM, 1, -1, -1);
    EXPECT_EQ(KernalRecogChar(&region, &r), -3);
}

TEST_F(SVMKernal, ModelWithoutProbabilitiesScores100) {
    TrainDigits(dir_, false);
    // The caller's buffer may change after the start-up.
    std::string dir = dir_;
    ASSERT_EQ(KernalInit(KERNAL_SVM, 1, dir.c_str()), 0);
    dir.assign(dir.size(), 'z');
    KernalSetParameter(KERNAL_SVM, 1, -1, -1);
    OCR_RESULT r;
    ASSERT_EQ(RecogGlyph('7', &r), 0);
    EXPECT_EQ(r.wCode[0], '7');
    EXPECT_EQ(r.wScore[0], 100);
    EXPECT_EQ(r.wScore[1], 100);
}

TEST(SVMRecog, DirectPredictKeepsTheDirectoryCopy) {
    CSVMRecog recog;
    TestImage gray(20, 20, 8, 128);
    OCR_REGION region = gray.Whole();
    OCR_RESULT r;
    EXPECT_EQ(recog.Predict(1, 0, 0, region, r), -2);
    EXPECT_EQ(recog.svmRecogInit(1, nullptr), 0);
    EXPECT_EQ(recog.Predict(1, 0, 0, region, r), -2);
    EXPECT_EQ(recog.svmRecogInit(1, "/nonexistent/"), 0);
    EXPECT_EQ(recog.Predict(0, 0, 0, region, r), -4);
    EXPECT_EQ(recog.Predict(2, 0, 0, region, r), -3);
}

}  // namespace

TEST(SVMFeatures, DirectionPlanesAgreeWithTheArcTangent) {
    // Every gradient of a small square, and for every gx of the full range
    // the gy next to each bound (1, 45 and 46 degrees, both signs), where
    // the ratio test and the arc tangent could part.
    for (int gx = -60; gx <= 60; ++gx)
        for (int gy = -60; gy <= 60; ++gy)
            ASSERT_EQ(CSVMRecog::DirectionPlanePlain(gx, gy), CSVMRecog::DirectionPlane(gx, gy)) << gx << "," << gy;
    const double degree = 57.295780181884766;
    const double bounds[] = {std::tan(1.0 / degree), std::tan(45.0 / degree), std::tan(46.0 / degree)};
    for (int gx = -4080; gx <= 4080; ++gx)
        for (double b : bounds)
            for (int sign : {-1, 1}) {
                const int centre = static_cast<int>(std::lround(sign * b * gx));
                for (int gy = centre - 2; gy <= centre + 2; ++gy) {
                    if (gy < -4080 || gy > 4080) continue;
                    ASSERT_EQ(CSVMRecog::DirectionPlanePlain(gx, gy), CSVMRecog::DirectionPlane(gx, gy))
                        << gx << "," << gy;
                }
            }
}
