// Reading an image file's bytes with the sample kernel's templates and
// classifiers, the way the sample reader does: the bytes through the
// exported byte-stream input, then classification and recognition over
// every listed kind.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ReadDocument.h"
#include "engine/CardRecog.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The hand-written kernel files from the source tree, with the fuzz kernel
// data's recogniser in place of the generated OCR-B ones.
void Start() {
    static const bool started = [] {
        std::string root = __FILE__;
        root = root.substr(0, root.rfind('/'));  // fuzz/targets
        root = root.substr(0, root.rfind('/'));  // fuzz
        root = root.substr(0, root.rfind('/'));  // the repository
        const std::string folder = pxfuzz::TempPath("-sample-kernel");
        pxfuzz::MakeFolder(folder);
        for (const char* name : {"IDCARDS.xml", "CARDINFO.xml", "COUNTRY_REGION_INFO.xml", "QRZClassifier.xml",
                                 "QRZClassifierMRZ.xml", "IDCMRZ2.xml", "IDCMRZ3.xml", "Judge2_31.xml",
                                 "Judge22_29.xml", "13.xml", "3100.xml", "PelvarodinexConf.dat"}) {
            const std::string bytes = ReadAll(root + "/kernel/" + name);
            if (bytes.empty()) {
                std::printf("no sample kernel file %s/kernel/%s\n", root.c_str(), name);
                std::exit(2);
            }
            pxfuzz::WriteFile(folder + "/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
        const std::string lib = ReadAll(pxfuzz::KernelCopy() + "pntPXGEN.lib");
        for (const char* name : {"ZEMLO_ocrb.lib", "ZEMLO_pspt.lib", "pntPXGEN.lib"})
            pxfuzz::WriteFile(folder + "/" + name, reinterpret_cast<const uint8_t*>(lib.data()), lib.size());
        // The passport template's page warp is not selected (no
        // SetParameter): it turns every picture into a full-size page,
        // seconds of work under the sanitizers, and the corner finder has
        // fuzz targets of its own.
        std::string dir = folder + "/";
        if (InitIDCardANSI(nullptr, 1, &dir[0]) != 0) {
            std::printf("the sample kernel in %s does not start\n", dir.c_str());
            std::exit(2);
        }
        return true;
    }();
    (void)started;
}

// The picture size a JPEG (its first frame header) or BMP declares, or
// false when none is found. Large pictures cost the page steps seconds each
// under the sanitizers and teach the fuzzer nothing new, so they are left out.
bool DeclaredSize(const uint8_t* data, size_t size, long* width, long* height) {
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        auto le32 = [&](size_t at) {
            return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(data[at]) | (uint32_t(data[at + 1]) << 8) |
                                                          (uint32_t(data[at + 2]) << 16) | (uint32_t(data[at + 3]) << 24)));
        };
        *width = std::labs(le32(18));
        *height = std::labs(le32(22));
        return true;
    }
    for (size_t i = 2; i + 9 <= size; ++i)
        if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 &&
            data[i + 1] != 0xC8 && data[i + 1] != 0xCC) {
            *height = data[i + 5] * 256L + data[i + 6];
            *width = data[i + 7] * 256L + data[i + 8];
            return true;
        }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    long width = 0, height = 0;
    if (DeclaredSize(data, size, &width, &height) && (width > 400 || height > 400)) return 0;
    Start();
    const pxsample::ReadResult r = pxsample::ReadDocumentBytes(std::vector<unsigned char>(data, data + size));
    // A result with fields names a kind; loading failures come without.
    if (!r.fields.empty() && r.mainID <= 0) __builtin_trap();
    if (!r.loaded && !r.fields.empty()) __builtin_trap();
    return 0;
}
