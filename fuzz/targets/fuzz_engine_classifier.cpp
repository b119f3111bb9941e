// Arbitrary bytes as a classifier file, read by a general or an MRZ
// classifier of template sets 1 to 8 (the first byte chooses), with the
// classifier plug-in stand-in present and a model configuration beside the
// file. Whatever was read is walked and freed.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/classify/ClassifierLight.h"
#include "engine/classify/MLClassifier.h"

namespace {

using namespace libPelvarodinex;

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string f = pxfuzz::TempPath("-classifier-kernel");
        pxfuzz::MakeFolder(f);
        const std::string models = "class 7 1030 1\nclass 7 1030 2\nclass 101 2000 5\n";
        pxfuzz::WriteFile(f + "/models.txt", reinterpret_cast<const uint8_t*>(models.data()), models.size());
        return f + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int set = 1 + data[0] % 8;
    const bool mrz = (data[0] & 0x80) != 0;
    const std::string& folder = Folder();
    if (!pxfuzz::WriteFile(folder + "c.xml", data + 1, size - 1)) return 0;
    unlink((folder + "vorclassify_calls.log").c_str());
    const std::wstring wide = pxfuzz::Widen(folder);
    CClassifierLight classifier;
    if (classifier.Init(wide.c_str(), L"c.xml", set, mrz) == 0) {
        std::vector<CID> kinds = {CID(1030, nullptr, 0)};
        for (const CIDClassTemplate* t : classifier.m_vecEnabledTemplates) {
            classifier.isHit(t, kinds);
            t->GetClassFeature();
            t->IsHit(2);
        }
        for (const CIDClassifierBase* filter : classifier.m_vecFilters) {
            if (const auto* ml = dynamic_cast<const CMLClassifier*>(filter))
                for (const SVMClassfier& config : ml->m_vecSVMClassfier) (void)config.vecOutputClass.size();
        }
        classifier.RemoveDuplicatesMainID();
    }
    classifier.Free();
    return 0;
}
