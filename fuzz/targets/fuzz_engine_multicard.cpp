// A fuzzed loaded image through the multi-card drivers on a started engine
// (the kernel data's multicard/ folder) with the real image-processing
// layer and road. Header: driver (mod 5: whole image, corner finder, model
// step, identity-card form, fixed crop), requested kinds (bits 2, 3, 5),
// the classifier stand-in's verdict (kind 2, 3, 4, 5 or 9 by value mod 5,
// bit 7 a failed prediction), width, height, bit count (8, 24, 1); the
// rest fills the padded rows.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/CardRecog.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::MainProcess;

const std::string& Kernel() {
    static const std::string dir = [] {
        const std::string d = pxfuzz::KernelCopy() + "multicard/";
        std::wstring wide = pxfuzz::Widen(d);
        if (InitIDCard(nullptr, 1, &wide[0]) != 0) {
            std::printf("the engine does not start on %s: run scripts/make-fuzz-corpus first\n", d.c_str());
            std::exit(2);
        }
        // The crop templates are read once named.
        for (int id : {80, 115, 119}) MainProcess.LoadNamedKind(id);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const std::string& dir = Kernel();
    const int op = data[0] % 5;
    static const int verdicts[5] = {2, 3, 4, 5, 9};
    const std::string script = "predict " + std::string(data[2] & 0x80 ? "0" : "1") + "\nmain " +
                               std::to_string(verdicts[(data[2] & 0x7F) % 5]) + "\nsub 1\n";
    pxfuzz::WriteFile(dir + "vorclassify_script.txt", reinterpret_cast<const uint8_t*>(script.data()), script.size());
    std::remove((dir + "vorclassify_calls.log").c_str());

    const int width = 1 + data[3] % 160;
    const int height = 1 + data[4] % 160;
    static const int bitCounts[3] = {8, 24, 1};
    const int bits = bitCounts[data[5] % 3];
    // Rows padded to four bytes, as the loader reads them.
    const size_t lineBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    std::vector<unsigned char> pixels(lineBytes * static_cast<size_t>(height));
    const uint8_t* fill = data + 6;
    const size_t fillSize = size - 6;
    pxfuzz::Repeat(pixels.data(), pixels.size(), fill, fillSize);

    ResetImageData(0);
    MainProcess.m_vecRequestedKinds.clear();
    if (LoadImageData(pixels.data(), width, height, bits, 1, 300, 300, 0) != 0) return 0;
    int zero = 0;
    const int ids[3] = {2, 3, 5};
    for (int i = 0; i < 3; ++i)
        if (data[1] & (1 << i)) AddIDCardID(ids[i], &zero, 1);
    switch (op) {
        case 0:
            SetParameter(1, 80);
            RecogIDCardID();
            break;
        case 1:
            SetParameter(1, 115);
            RecogIDCardID();
            break;
        case 2:
            SetParameter(1, 119);
            RecogIDCardID();
            break;
        case 3:
            RecogIDCardIDSFZ();
            break;
        default:
            RecogIDCardIDW();
            break;
    }
    // The per-card queries over what was kept.
    wchar_t text[16];
    for (const auto& record : MainProcess.m_vecRecogResult) {
        int length = 15;
        GetIDCardRecogResult(record.nMainID, 0, text, &length);
    }
    return 0;
}
