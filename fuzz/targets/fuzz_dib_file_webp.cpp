// CDib::Load from a file whose extension is .webp.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "FuzzSupport.h"
#include "image/Dib.h"

// Writes the input to a temporary file whose path is reused between runs, loads it through CDib
// and checks the image against the return code. Input too slow to decode is skipped before the
// write.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = pxfuzz::TempPath(".webp");
    static const std::wstring wide = pxfuzz::Widen(path);
    if (pxfuzz::TooSlowToDecode(pxfuzz::WebpPixels(data, size))) return 0;
    if (!pxfuzz::WriteFile(path, data, size)) return 0;
    CDib image;
    const int rc = image.Load(wide.c_str());
    pxfuzz::CheckLoadedImage(image, rc);
    return 0;
}
