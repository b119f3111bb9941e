// CDib::Load from memory, type 0 (jpeg).
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"

// Skips input whose JPEG pixel count makes decoding too slow, then loads the rest from memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (pxfuzz::TooSlowToDecode(pxfuzz::JpegPixels(data, size))) return 0;
    pxfuzz::LoadFromMemory(data, size, 0);
    return 0;
}
