// Fuzzed position lists and character boxes through the O/0 decision on a
// drawn grey line, with a small model trained once on start-up.
#include <libsvm/svm.h>
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "FuzzSupport.h"
#include "locate/MrzOand0.h"

namespace {

using namespace libPelvarodinex;

// Two classes of feature vectors, all 0 and all 1.
svm_model* TinyModel() {
    // A trained libsvm model keeps pointers to its training vectors, so these must live as long as
    // the model does.
    static std::vector<std::vector<svm_node>> nodes;
    static std::vector<svm_node*> x;
    static std::vector<double> y;
    for (int label = 0; label < 2; ++label) {
        std::vector<svm_node> n;
        for (int k = 1; k <= CMRZ_O_0_Processor::kFeatureCount; ++k) n.push_back(svm_node{k, double(label)});
        // Index -1 ends a libsvm vector; without it the reader would run past the buffer.
        n.push_back(svm_node{-1, 0.0});
        nodes.push_back(n);
        y.push_back(label);
    }
    // Pointers come from the stored copies, since the local n is destroyed at the end of each
    // pass.
    for (auto& n : nodes) x.push_back(n.data());
    static svm_problem prob;
    prob.l = 2;
    prob.y = y.data();
    prob.x = x.data();
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 0.01;
    param.C = 1;
    param.cache_size = 4;
    param.eps = 1e-3;
    // Stops libsvm from printing its training progress.
    svm_set_print_string_function([](const char*) {});
    return svm_train(&prob, &param);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const svm_model* model = TinyModel();
    FuzzedDataProvider in(data, size);
    const pxfuzz::GrayPicture& p = pxfuzz::CharacterPicture();
    CRecogInfo info;
    // When this is false the grey image is never initialised, so the decision also runs without
    // pixels.
    if (in.ConsumeBool()) {
        const int w = std::min(p.width, 160), h = std::min(p.height, 60);
        info.imgGray.Init(w, h, 8, 300);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) info.imgGray.m_lpRows[yy][xx] = p.rows[static_cast<size_t>(yy)][xx];
    }
    const int n = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < n; ++i) {
        OCR_RESULT r{};
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        r.wCode[0] = pick % 3 == 0 ? '0' : pick % 3 == 1 ? 'O' : 'Q';
        r.wCode[1] = in.ConsumeBool() ? '0' : 'O';
        info.vecResult.push_back(r);
        // The first character always gets a box and later ones may not, so the lists can differ in
        // length. With boxes for characters 0 and 2 only, the box of character 2 sits at index 1.
        if (in.ConsumeBool() || i == 0) {
            tagRECT box;
            box.left = in.ConsumeIntegralInRange(-20, 200);
            box.top = in.ConsumeIntegralInRange(-20, 80);
            // The right edge can fall up to 5 left of the left edge, giving an inverted box, or
            // reach 600, far beyond the 160-pixel image.
            box.right = box.left + in.ConsumeIntegralInRange(-5, 400);
            box.bottom = box.top + in.ConsumeIntegralInRange(-5, 400);
            info.locateInfo.vecLocateRect.push_back(box);
        }
    }
    std::vector<wchar_t> list = pxfuzz::WideText(in, 64);
    // Built from a bare pointer, so the text ends at the first zero in the list.
    CStdStr<wchar_t> positions(list.data());
    CMRZ_O_0_Processor processor;
    processor.ReClassifyOand0(positions, info, model);
    return 0;
}
