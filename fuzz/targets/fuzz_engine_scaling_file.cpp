// Arbitrary bytes as the scaling file of the gradient-feature checks,
// then the node list of a fixed feature vector under it.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "engine/security/SecurityModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    libPelvarodinex::CFeatureExtract extract;
    extract.ParseNormpara(std::string(reinterpret_cast<const char*>(data), size));
    WM_GRAD_FEAT feat;
    for (int i = 0; i <= 288; ++i) feat.wFeat[i] = static_cast<uint16_t>(i * 7 % 50);
    std::vector<svm_node> nodes;
    extract.MakeNodes(feat, nodes);
    return nodes.back().index == -1 ? 0 : 1;
}
