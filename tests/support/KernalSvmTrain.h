/*
 * Renders three characters in several sizes, extracts their features and trains an SVM whose model
 * and range files land in the kernel directory. The per-feature limits come first: the same values
 * go into the range file and scale the training nodes, so model and file agree. A failing step
 * returns false and leaves behind what was already written.
 */
#pragma once
// A small SVM model for the kernel's tests and benchmark, trained on glyphs
// rendered with FreeType.
#include <libsvm/svm.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/SVMRecog.h"
#include "KernalTextRender.h"

namespace pxtest {

struct SvmSample {
    int label;
    WM_GRAD_FEAT feat;
};

// Trains a model on '1', '7' and '/' (labels 1, 7, 10) with a fixed seed
// and writes it and its range file (all 288 indexes) into the kernel
// directory's SVMModel folder under the sub type 1 names.
inline bool TrainSvmDigits(const std::string& dir, bool probability, int* supportVectors = nullptr) {
    // dir is joined without a separator, so it must end in a slash. mkdir also fails when the
    // folder exists, so a second run into the same directory returns false.
    if (mkdir((dir + "SVMModel").c_str(), 0755) != 0) return false;
    const struct {
        char c;
        int label;
    } classes[] = {{'1', 1}, {'7', 7}, {'/', 10}};
    CSVMRecog recog;
    std::vector<SvmSample> samples;
    for (const auto& cls : classes) {
        // Four sizes and two margins give 8 samples per class, 24 in all.
        for (int size : {24, 28, 36, 40}) {
            for (int margin : {2, 6}) {
                GrayLine g = RenderLine(std::string(1, cls.c), size, margin);
                std::vector<const unsigned char*> rows(g.rows.begin(), g.rows.end());
                SvmSample s;
                s.label = cls.label;
                if (recog.extract_feat(rows.data(), g.width, g.height, s.feat) != 0) return false;
                samples.push_back(s);
            }
        }
    }
    CSVMRecog::SVMEntry range;
    // Range indexes start at 1 and features at 0, hence k - 1. The minimum starts high and the
    // maximum low so that the samples pull them in.
    for (int k = 1; k <= SVM_FEATURE_COUNT; ++k) {
        range.dMin[k] = 65535;
        range.dMax[k] = 0;
        for (const SvmSample& s : samples) {
            range.dMin[k] = std::min<double>(range.dMin[k], s.feat.wFeat[k - 1]);
            range.dMax[k] = std::max<double>(range.dMax[k], s.feat.wFeat[k - 1]);
        }
    }
    std::string text = "x\n-1 1\n";
    for (int k = 1; k <= SVM_FEATURE_COUNT; ++k)
        text += std::to_string(k) + " " + std::to_string(static_cast<int>(range.dMin[k])) + " " +
                std::to_string(static_cast<int>(range.dMax[k])) + "\n";
    FILE* fp = std::fopen((dir + "SVMModel//ara.txt").c_str(), "wb");
    if (!fp) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
    if (std::fclose(fp) != 0 || !written) return false;

    std::vector<std::vector<svm_node>> nodes(samples.size());
    std::vector<svm_node*> x;
    std::vector<double> y;
    for (size_t i = 0; i < samples.size(); ++i) {
        // x keeps a pointer into nodes[i], so nodes is sized up front and each entry is filled
        // before its pointer is taken.
        CSVMRecog::BuildNodes(range, samples[i].feat, nodes[i]);
        x.push_back(nodes[i].data());
        y.push_back(samples[i].label);
    }
    svm_problem prob;
    prob.l = static_cast<int>(samples.size());
    prob.y = y.data();
    prob.x = x.data();
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 0.02;
    param.C = 10;
    param.cache_size = 20;
    param.eps = 1e-3;
    param.shrinking = 1;
    param.probability = probability ? 1 : 0;
    svm_set_print_string_function([](const char*) {});
    if (svm_check_parameter(&prob, &param)) return false;
    // libsvm draws from rand() for probability estimates, so the fixed seed keeps the training
    // repeatable.
    srand(1);
    svm_model* model = svm_train(&prob, &param);
    if (!model) return false;
    if (supportVectors) *supportVectors = model->l;
    // The trained model points at the vectors in nodes instead of copying them, so nodes must stay
    // alive until the model is saved.
    const bool saved = svm_save_model((dir + "SVMModel//ara.model").c_str(), model) == 0;
    svm_free_and_destroy_model(&model);
    return saved;
}

}  // namespace pxtest
