// CDib::Load from memory, type 0 (jpeg).
#include <stddef.h>
#include <stdint.h>

#include <climits>

#include "FuzzSupport.h"
#include "image/Dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT_MAX || pxfuzz::TooSlowToDecode(pxfuzz::JpegPixels(data, size))) return 0;
    CDib image;
    const int rc = image.Load(data, static_cast<int>(size), 0);
    pxfuzz::CheckLoadedImage(image, rc);
    return 0;
}
