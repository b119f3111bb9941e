// The engine's byte-stream input: the first byte picks one of the three
// SVM checks (mod 3), the rest goes through LoadFileStream; the
// required-light queries and the chosen check run on the decoded image.
// One check per input: the copy check resamples every colour picture to
// the full card size, and running it on every input would leave the cheap
// checks a fraction of the time.
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::CProcess;
using libPelvarodinex::MainProcess;

const char kModel[] =
    "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho -1\nlabel 7 3\nnr_sv 1 1\nSV\n1 1:0\n-1 1:0\n";

void Put(const std::string& path, const std::string& text) {
    pxfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The engine counts as started on a folder holding the three SVM models.
void Prepare() {
    static const bool done = [] {
        const std::string folder = pxfuzz::TempPath("-image-input-kernel");
        pxfuzz::MakeFolder(folder);
        std::string scale = "x\n-1 1\n";
        for (int i = 1; i <= 288; ++i) scale += std::to_string(i) + " 0 " + std::to_string(i * 3) + "\n";
        Put(folder + "/SIDcopymodel.txt", kModel);
        Put(folder + "/CompleteDetect.model", kModel);
        Put(folder + "/ColorIDCopyPredict.model", kModel);
        Put(folder + "/CompleteDetectnormal.txt", scale);
        Put(folder + "/ColorIDCopynormal.txt", scale);
        MainProcess.m_strKernalDir = pxfuzz::Widen(folder + "/");
        return true;
    }();
    (void)done;
    MainProcess.m_bInitialised = true;
}

void Checks(int which) {
    for (auto& plus : MainProcess.m_vecImages) plus.imgWork = plus.imgSource;
    for (int q = 0; q <= 3; ++q) MainProcess.GetRequiredImageType(q);
    switch (which) {
        case 0: MainProcess.IDCopyPredict(1); break;
        case 1: MainProcess.ColorIDCopyPredict(1); break;
        default: MainProcess.CompleteDetect(1); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Prepare();
    const int which = data[0] % 3;
    std::vector<unsigned char> bytes(data + 1, data + size);
    MainProcess.LoadByteStream(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), 1);
    Checks(which);
    MainProcess.ResetImageData(0);
    return 0;
}
