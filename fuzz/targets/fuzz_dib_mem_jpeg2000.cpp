// CDib::Load from memory, type 2 (jpeg2000).
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pxfuzz::LoadFromMemory(data, size, 2);
    return 0;
}
