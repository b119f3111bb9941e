// CDib::Load from a file whose extension is .bmp.
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pxfuzz::LoadFromFile(data, size, ".bmp");
    return 0;
}
