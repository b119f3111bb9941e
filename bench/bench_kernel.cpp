// The kernel's recognisers against the engines under them:
// - SVM Predict on a 40 x 40 region against a bare svm_predict_probability
//   on the same (already extracted and scaled) features: the recogniser's
//   copy, feature extraction and scaling around LIBSVM;
// - one text line through KernalRecogRegion and the Tesseract-backed
//   libvorrecog.so against Tesseract on the same line image: the loader's
//   and the plug-in's share (target: under 10 % of Tesseract's own time);
//   both report milliseconds per line.
// The bare-name plug-in is found through the program's build run path; run
// with OMP_THREAD_LIMIT=1 for steady Tesseract timings. The table prints
// the medians over the repetitions and, where the engine is part of our
// call, our time minus the engine's.
#include <benchmark/benchmark.h>
#include <libsvm/svm.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/KernalSvmTrain.h"
#include "../tests/support/KernalTextRender.h"
#include "BenchMedian.h"
#include "TessLine.h"
#include "kernel/Kernal.h"
#include "kernel/KernelTesting.h"
#include "kernel/SVMRecog.h"

namespace {

std::string MakeKernelDir() {
    char tmpl[] = "/tmp/pxbench-kernel-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return dir ? std::string(dir) + "/" : std::string();
}

// A 40 x 40 gray region holding a rendered '7'.
struct Region40 {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(40 * 40, 255);
    std::vector<unsigned char*> rows;
    OCR_REGION region;
    Region40() {
        pxtest::GrayLine g = pxtest::RenderLine(std::string("7"), 34, 0);
        for (int y = 0; y < g.height && y < 40; ++y)
            for (int x = 0; x < g.width && x < 40; ++x)
                pixels[static_cast<size_t>(y) * 40 + x + 8] = g.pixels[static_cast<size_t>(y) * g.width + x];
        for (int y = 0; y < 40; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * 40);
        std::memset(&region, 0, sizeof region);
        region.rc.right = 40;
        region.rc.bottom = 40;
        region.ppLines = rows.data();
        region.nBitCount = 8;
        region.nWidth = 40;
        region.nHeight = 40;
        region.nBytesPerLine = 40;
        region.pBits = pixels.data();
    }
};

struct SvmSetup {
    std::string dir = MakeKernelDir();
    int supportVectors = 0;
    bool ok = false;
    CSVMRecog recog;
    Region40 r40;
    SvmSetup() {
        ok = !dir.empty() && pxtest::TrainSvmDigits(dir, true, &supportVectors) && recog.svmRecogInit(1, dir.c_str()) == 0;
        OCR_RESULT result;
        ok = ok && recog.Predict(1, -1, -1, r40.region, result) == 0;  // loads the model
    }
};

SvmSetup& Svm() {
    static SvmSetup setup;
    return setup;
}

void BM_SvmPredict(benchmark::State& state) {
    SvmSetup& s = Svm();
    if (!s.ok) {
        state.SkipWithError("no SVM model");
        return;
    }
    OCR_RESULT result;
    for (auto _ : pxbench::Timed(state, "SvmPredict")) {
        s.recog.Predict(1, -1, -1, s.r40.region, result);
        benchmark::DoNotOptimize(result);
    }
    state.counters["support_vectors"] = s.supportVectors;
}
BENCHMARK(BM_SvmPredict)->Repetitions(9);

void BM_SvmBareLibsvm(benchmark::State& state) {
    SvmSetup& s = Svm();
    if (!s.ok) {
        state.SkipWithError("no SVM model");
        return;
    }
    // The features of the same region, as Predict hands them to LIBSVM.
    CSVMRecog::SVMEntry range;
    CSVMRecog::svm_load_normpara((s.dir + "SVMModel//ara.txt").c_str(), range);
    WM_GRAD_FEAT feat;
    s.recog.extract_feat(s.r40.region.ppLines, 40, 40, feat);
    std::vector<svm_node> nodes;
    CSVMRecog::BuildNodes(range, feat, nodes);
    svm_model* model = s.recog.CurrentModel();
    std::vector<double> prob(static_cast<size_t>(svm_get_nr_class(model)));
    for (auto _ : pxbench::Timed(state, "SvmBareLibsvm"))
        benchmark::DoNotOptimize(svm_predict_probability(model, nodes.data(), prob.data()));
    state.counters["support_vectors"] = s.supportVectors;
}
BENCHMARK(BM_SvmBareLibsvm)->Repetitions(9);

const char kLine[] = "ERIKSSON ANNA MARIA 1974 UTOPIA";

void BM_LinePlugin(benchmark::State& state) {
    pxtest::GrayLine line = pxtest::RenderLine(std::string(kLine), 32);
    const std::string dir = MakeKernelDir();
    KernalResetState();
    if (KernalInit(KERNAL_LINE, 1, dir.c_str()) != 0) {
        state.SkipWithError("libvorrecog.so not found in the run path (<build>/plugins/tesseract)");
        return;
    }
    KernalSetParameter(KERNAL_LINE, 1, -1, -1);
    OCR_REGION region;
    std::memset(&region, 0, sizeof region);
    region.rc.right = line.width;
    region.rc.bottom = line.height;
    region.ppLines = line.rows.data();
    region.nBitCount = 8;
    region.nWidth = line.width;
    region.nHeight = line.height;
    region.nBytesPerLine = line.width;
    region.pBits = line.pixels.data();
    for (auto _ : pxbench::Timed(state, "LinePlugin")) benchmark::DoNotOptimize(KernalRecogRegion(&region));
    KernalResetState();
}
BENCHMARK(BM_LinePlugin)->Unit(benchmark::kMillisecond)->MinTime(3.0)->Repetitions(3);

void BM_LineTesseract(benchmark::State& state) {
    pxtest::GrayLine line = pxtest::RenderLine(std::string(kLine), 32);
    pxplugin::TessEngine tess;
    if (!tess.Init("eng")) {
        state.SkipWithError("no Tesseract English data");
        return;
    }
    for (auto _ : pxbench::Timed(state, "LineTesseract"))
        benchmark::DoNotOptimize(tess.Recognise(line.pixels.data(), line.width, line.height, line.width, 7));
}
BENCHMARK(BM_LineTesseract)->Unit(benchmark::kMillisecond)->MinTime(3.0)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    pxbench::PrintMedianTable("ours - engine, target: the difference brought down (line: under 10 % of Tesseract)",
                              {{"SVM Predict - bare svm_predict_probability", "SvmPredict", "SvmBareLibsvm", true},
                               {"line through the plug-in - bare Tesseract", "LinePlugin", "LineTesseract", true}},
                              44);
    benchmark::Shutdown();
    return 0;
}
