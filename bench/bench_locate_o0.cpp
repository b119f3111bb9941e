// The O/0 decision: the 33 x 42 normalisation against OpenCV's bilinear
// resize on character crops, and one whole decision against a bare
// svm_predict on the same 97 nodes.
#include <benchmark/benchmark.h>
#include <libsvm/svm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "BenchRatio.h"
#include "image/core/RawImage.h"
#include "locate/MrzOand0.h"

namespace {

using namespace libPelvarodinex;

// A ring of the given size: wide rings stand for 'O', narrow ones for '0'.
CRawImage Ring(int w, int h) {
    CRawImage img;
    img.Init(w, h, 8, 300);
    // The centre lies between pixels for even sizes, such as 14.5 for a width of 30, which keeps
    // the ring symmetric.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Offsets are scaled by the half size, so the same radius limits produce an ellipse
            // that fits any crop.
            const double dx = (x - cx) / (w / 2.0), dy = (y - cy) / (h / 2.0);
            const double r = std::sqrt(dx * dx + dy * dy);
            // For a 30 x 40 crop the stroke in the middle rows is 4 pixels wide: x = 0 has radius
            // 0.97 and x = 3 has 0.77, both ink, while x = 4 has 0.70 and is paper.
            img.m_lpRows[y][x] = static_cast<unsigned char>(r > 0.72 && r < 0.98 ? 20 : 235);
        }
    return img;
}

const std::vector<CRawImage>& Crops() {
    static const std::vector<CRawImage> crops = [] {
        std::vector<CRawImage> v;
        for (int h : {24, 30, 38, 46, 60}) {
            // Integer arithmetic sets the widths: height 24 gives 18 for the wide ring and 13 for
            // the narrow one. Five heights with two shapes make 10 crops.
            v.push_back(Ring(h * 3 / 4, h));
            v.push_back(Ring(h * 55 / 100, h));
        }
        return v;
    }();
    return crops;
}

// Normalises, smooths and then extracts the features, in that order. The size of the original crop
// is passed along because normalising discards it: a 30 x 40 and a 22 x 40 ring both become 33 x
// 42, and the proportions are what separates the two classes here.
std::vector<float> FeaturesOf(const CRawImage& crop) {
    CMRZ_O_0_Processor p;
    CRawImage src = crop, norm, smooth;
    p.resizeGrayImage(src, norm);
    p.smoothGrayImage(norm, smooth);
    return CMRZ_O_0_Processor::Features(smooth, crop.m_nWidth, crop.m_nHeight);
}

// Converts to libsvm's sparse form, where indices start at 1 and an entry with index -1 ends the
// list. Values 0.5 and 0.2 become (1, 0.5), (2, 0.2), (-1, 0). Without the end entry libsvm would
// read past the vector.
std::vector<svm_node> Nodes(const std::vector<float>& f) {
    std::vector<svm_node> n;
    for (size_t k = 0; k < f.size(); ++k) n.push_back(svm_node{static_cast<int>(k) + 1, f[k]});
    n.push_back(svm_node{-1, 0.0});
    return n;
}

// Trained with a fixed seed on rings of every height 20 .. 64.
svm_model* Model() {
    static svm_model* model = [] {
        // The training data is static because a model returned by svm_train keeps pointers to
        // these nodes as its support vectors. Freeing them would break every later prediction.
        static std::vector<std::vector<svm_node>> nodes;
        static std::vector<svm_node*> x;
        static std::vector<double> y;
        for (int h = 20; h <= 64; h += 2)
            for (int letter = 0; letter < 2; ++letter) {
                // Label 1 is the wide ring and 0 the narrow one. With 23 heights this gives 46
                // samples.
                nodes.push_back(Nodes(FeaturesOf(Ring(letter ? h * 3 / 4 : h * 55 / 100, h))));
                y.push_back(letter);
            }
        for (auto& n : nodes) x.push_back(n.data());
        static svm_problem prob;
        prob.l = static_cast<int>(x.size());
        prob.y = y.data();
        // Taken only once x is complete, since growing the vector could move its storage.
        prob.x = x.data();
        // Zero initialisation leaves class weights and probability estimates off, so only the
        // fields set below matter.
        svm_parameter param{};
        param.svm_type = C_SVC;
        param.kernel_type = RBF;
        param.gamma = 0.01;
        param.C = 100;
        param.cache_size = 20;
        param.eps = 1e-3;
        param.shrinking = 1;
        // Silences libsvm's training log, which would otherwise mix with the benchmark table.
        svm_set_print_string_function([](const char*) {});
        srand(1);
        return svm_train(&prob, &param);
    }();
    return model;
}

void BM_Resize_Ours(benchmark::State& state) {
    CMRZ_O_0_Processor p;
    // A copy of the shared crops, because resizeGrayImage takes its source by non-const reference.
    // One iteration covers all 10 crops, as in the OpenCV twin.
    std::vector<CRawImage> crops = Crops();
    CRawImage out;
    for (auto _ : state)
        for (CRawImage& c : crops) {
            p.resizeGrayImage(c, out);
            benchmark::DoNotOptimize(out.m_lpRows[0][0]);
        }
}
BENCHMARK(BM_Resize_Ours)->Unit(benchmark::kMicrosecond);

void BM_Resize_OpenCV(benchmark::State& state) {
    std::vector<cv::Mat> mats;
    for (const CRawImage& c : Crops()) {
        cv::Mat m(c.m_nHeight, c.m_nWidth, CV_8UC1);
        // Converted before the loop, so only the resizing is timed.
        for (int y = 0; y < c.m_nHeight; ++y)
            for (int x = 0; x < c.m_nWidth; ++x) m.at<uint8_t>(y, x) = c.m_lpRows[y][x];
        mats.push_back(m);
    }
    cv::Mat out;
    for (auto _ : state)
        for (const cv::Mat& m : mats) {
            cv::resize(m, out, cv::Size(33, 42), 0, 0, cv::INTER_LINEAR);
            benchmark::DoNotOptimize(out.data);
        }
}
BENCHMARK(BM_Resize_OpenCV)->Unit(benchmark::kMicrosecond);

void BM_Decision(benchmark::State& state) {
    const svm_model* model = Model();
    CMRZ_O_0_Processor p;
    CRecogInfo info;
    // This is the wide shape for height 40, which is also one of the training samples. The single
    // box covers the whole image, so the crop to classify is the complete ring.
    info.imgGray = Ring(30, 40);
    info.locateInfo.vecLocateRect = {tagRECT{0, 0, 30, 40}};
    info.vecResult.resize(1);
    CStdStr<wchar_t> positions(L"0");
    for (auto _ : state) {
        // Restored on each pass, since the decision may rewrite the character and every pass
        // should start from the same one.
        info.vecResult[0].wCode[0] = 'O';
        p.ReClassifyOand0(positions, info, model);
        benchmark::DoNotOptimize(info.vecResult[0].wCode[0]);
    }
}
BENCHMARK(BM_Decision)->Unit(benchmark::kMicrosecond);

void BM_BarePredict(benchmark::State& state) {
    const svm_model* model = Model();
    // The features are computed once, before timing, from the same ring as in BM_Decision. The
    // ratio of the two times thus shows what the image work around the prediction costs.
    const std::vector<svm_node> nodes = Nodes(FeaturesOf(Ring(30, 40)));
    for (auto _ : state) benchmark::DoNotOptimize(svm_predict(model, nodes.data()));
}
BENCHMARK(BM_BarePredict)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("resizeGrayImage against cv::resize INTER_LINEAR to 33 x 42, 10 crops", 10);
        const auto& t = r.Times();
        const auto d = t.find("BM_Decision"), b = t.find("BM_BarePredict");
        // Model() is reached only when both benchmarks have run, so a filtered run does not train
        // a model just for this line.
        if (d != t.end() && b != t.end() && b->second > 0)
            std::printf("one O/0 decision / bare svm_predict: %.2f (model of %d support vectors)\n",
                        d->second / b->second, Model()->l);
    });
}
