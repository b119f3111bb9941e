// CDib::Load from memory, type 1 (bmp).
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pxfuzz::LoadFromMemory(data, size, 1);
    return 0;
}
