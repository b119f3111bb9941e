// Arbitrary bytes as the engine configuration file PelvarodinexConf.dat,
// read by the engine's kernel-info setter.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "FuzzSupport.h"
#include "engine/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string f = pxfuzz::TempPath("-config-kernel");
        pxfuzz::MakeFolder(f);
        return f + "/";
    }();
    if (!pxfuzz::WriteFile(folder + "PelvarodinexConf.dat", data, size)) return 0;
    static libPelvarodinex::CProcess engine;
    engine.SetDLKernalInfoType(pxfuzz::Widen(folder));
    return 0;
}
