#pragma once
// OCR-B 'O' and '0' rendered in code, and an O/0 model trained on them with
// a fixed seed.
#include <libsvm/svm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LocateSupport.h"
#include "locate/MrzOand0.h"

namespace locatetest {

// One character on a light page: the grey image, its ink box and one
// result coded `best` / `second`.
inline libPelvarodinex::CRecogInfo OneChar(char glyph, int size, wchar_t best, wchar_t second) {
    libPelvarodinex::CRecogInfo info;
    info.imgGray = pxtest::GrayImage(3 * size, 3 * size, 235);
    PaintText(info.imgGray, std::string(1, glyph), size, size, size / 2);
    info.locateInfo.vecLocateRect = {InkBox(info.imgGray)};
    OCR_RESULT r{};
    r.rc = info.locateInfo.vecLocateRect[0];
    r.wCode[0] = static_cast<uint16_t>(best);
    r.wCode[1] = static_cast<uint16_t>(second);
    info.vecResult = {r};
    return info;
}

// The 97 features of the character, by the processor's own steps.
inline std::vector<float> GlyphFeatures(char glyph, int size) {
    libPelvarodinex::CRecogInfo info = OneChar(glyph, size, 'O', 0);
    libPelvarodinex::CMRZ_O_0_Processor p;
    const tagRECT box = info.locateInfo.vecLocateRect[0];
    CRawImage crop, norm, smooth;
    info.imgGray.Crop(&crop, box);
    p.resizeGrayImage(crop, norm);
    p.smoothGrayImage(norm, smooth);
    return libPelvarodinex::CMRZ_O_0_Processor::Features(smooth, box.right - box.left, box.bottom - box.top);
}

// Trains on the even sizes 18 .. 60 (label 0 the digit, 1 the letter) and
// writes `path`; the number of support vectors, 0 on failure.
inline int TrainOand0Model(const std::string& path) {
    std::vector<std::vector<svm_node>> nodes;
    std::vector<double> labels;
    for (char glyph : {'0', 'O'})
        for (int size = 18; size <= 60; size += 2) {
            const std::vector<float> f = GlyphFeatures(glyph, size);
            std::vector<svm_node> n;
            for (size_t k = 0; k < f.size(); ++k) n.push_back(svm_node{static_cast<int>(k) + 1, f[k]});
            n.push_back(svm_node{-1, 0.0});
            nodes.push_back(n);
            labels.push_back(glyph == '0' ? 0 : 1);
        }
    std::vector<svm_node*> x;
    for (auto& n : nodes) x.push_back(n.data());
    svm_problem prob;
    prob.l = static_cast<int>(x.size());
    prob.y = labels.data();
    prob.x = x.data();
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 0.01;
    param.C = 100;
    param.cache_size = 20;
    param.eps = 1e-3;
    param.shrinking = 1;
    svm_set_print_string_function([](const char*) {});
    if (svm_check_parameter(&prob, &param)) return 0;
    srand(1);
    svm_model* model = svm_train(&prob, &param);
    if (!model) return 0;
    const int sv = model->l;
    const bool saved = svm_save_model(path.c_str(), model) == 0;
    svm_free_and_destroy_model(&model);
    return saved ? sv : 0;
}

}  // namespace locatetest
