// The pelvarodinex command's image path: fuzzed image bytes through
// LoadFileStream on an engine started on a template-set-1 kernel, then the
// command's own reading sequence and both of its printed forms.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CardRecog.h"
#include "FuzzSupport.h"
#include "Output.h"
#include "Reading.h"
#include "engine/Process.h"

namespace {

void Start() {
    static const bool started = [] {
        std::string reason;
        if (pxcmd::StartEngine(pxfuzz::KernelCopy() + "set1/", reason) == 0) return true;
        // On stdout: scripts/fuzz closes the targets' stderr.
        std::printf("%s: run scripts/make-fuzz-corpus first\n", reason.c_str());
        std::exit(2);
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (pxfuzz::TooSlowToDecode(pxfuzz::JpegPixels(data, size))) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    if (LoadFileStream(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), 0) != 0) return 0;
    // The road's work grows with the picture, not with the input: large
    // pictures (a few bytes of BMP header can name one) teach nothing more.
    const auto& images = libPelvarodinex::MainProcess.m_vecImages;
    if (images.empty() || int64_t{images[0].imgSource.m_nWidth} * images[0].imgSource.m_nHeight > 512 * 512) {
        ResetImageData(0);
        return 0;
    }
    const pxcmd::Outcome outcome = pxcmd::ReadLoadedImage("fuzzed \"image\".jpg", "");
    const pxcmd::Printed json = pxcmd::Format(outcome, true);
    const pxcmd::Printed text = pxcmd::Format(outcome, false);
    if (json.out.empty() || json.out.back() != '\n' || json.ok != text.ok) __builtin_trap();
    ResetImageData(0);
    return 0;
}
