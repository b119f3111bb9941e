// CDib::Load from a file whose extension is .jpg.
#include <stddef.h>
#include <stdint.h>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (pxfuzz::TooSlowToDecode(pxfuzz::JpegPixels(data, size))) return 0;
    pxfuzz::LoadFromFile(data, size, ".jpg");
    return 0;
}
