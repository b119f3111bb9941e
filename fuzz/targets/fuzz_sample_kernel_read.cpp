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
        std::string dir = folder + "/";
        if (InitIDCardANSI(nullptr, 1, &dir[0]) != 0) {
            std::printf("the sample kernel in %s does not start\n", dir.c_str());
            std::exit(2);
        }
        return true;
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    Start();
    const pxsample::ReadResult r = pxsample::ReadDocumentBytes(std::vector<unsigned char>(data, data + size));
    // A result with fields names a kind; loading failures come without.
    if (!r.fields.empty() && r.mainID <= 0) __builtin_trap();
    if (!r.loaded && !r.fields.empty()) __builtin_trap();
    return 0;
}
