// The SVM recogniser's scaling-file parser: the input is the range file of
// sub type 1 (SVMModel//ara.txt) beside a trained model. It is parsed on its
// own, and a fresh recogniser loads it with the model and classifies a
// rendered digit.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "kernel/SVMRecog.h"
#include "support/KernalTextRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = pxfuzz::KernelCopy();
    static const std::string path = dir + "SVMModel//ara.txt";
    static const pxtest::GrayLine digit = pxtest::RenderLine("7", 30, 3);
    if (!pxfuzz::WriteFile(path, data, size)) return 0;

    CSVMRecog::SVMEntry entry;
    CSVMRecog::svm_load_normpara(path.c_str(), entry);
    WM_GRAD_FEAT feat = {};
    for (int k = 0; k < SVM_FEATURE_COUNT; ++k) feat.wFeat[k] = static_cast<uint16_t>((k * 37) % 23);
    std::vector<svm_node> nodes;
    CSVMRecog::BuildNodes(entry, feat, nodes);
    if (nodes.empty() || nodes.size() > SVM_FEATURE_COUNT + 1 || nodes.back().index != -1) __builtin_trap();
    // Indexes ascend within 1..288.
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        if (nodes[i].index < 1 || nodes[i].index > SVM_FEATURE_COUNT || (i > 0 && nodes[i].index <= nodes[i - 1].index))
            __builtin_trap();

    CSVMRecog recog;
    recog.svmRecogInit(1, dir.c_str());
    OCR_REGION region = {};
    region.rc = {0, 0, digit.width, digit.height};
    region.ppLines = const_cast<unsigned char**>(digit.rows.data());
    region.nBitCount = 8;
    region.nWidth = digit.width;
    region.nHeight = digit.height;
    region.nBytesPerLine = digit.width;
    OCR_RESULT result;
    const int rc = recog.Predict(1, 0, 0, region, result);
    if (rc != 0 && rc != -3) __builtin_trap();
    if (rc == 0 && (result.wScore[0] > 100 || result.wScore[1] != 100)) __builtin_trap();
    return 0;
}
