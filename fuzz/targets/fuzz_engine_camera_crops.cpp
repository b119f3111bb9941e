// The loaded-image croppers on the real image-processing layer: the first
// byte picks one (mod 4); a 6-byte header gives width, height and bit
// count of the loaded image (a second, infrared one for the passport
// reader), and the rest fills its pixels. Large sizes reach the lower-right
// part the automatic choice reads.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "FuzzSupport.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::CRawImagePlus;
using libPelvarodinex::MainProcess;

CRawImagePlus Image(int width, int height, int bits, int light, const uint8_t* fill, size_t fillSize, size_t skew) {
    CRawImagePlus plus;
    plus.nLightType = light;
    plus.imgSource.Init(width, height, bits, 300);
    if (plus.imgSource.IsEmpty()) return plus;
    const size_t rowBytes = (static_cast<size_t>(width) * bits + 7) / 8;
    for (int y = 0; y < height; ++y)
        pxfuzz::Repeat(plus.imgSource.m_lpRows[y], rowBytes, fill, fillSize, skew + static_cast<size_t>(y) * rowBytes);
    return plus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const int op = data[0] % 4;
    // Large images are slow on the real layer: one input in eight.
    const bool large = (data[1] & 7) == 1;
    const int width = large ? 1100 + (data[2] | (data[3] << 8)) % 220 : 1 + data[2] % 120;
    const int height = large ? 870 + (data[4] | (data[5] << 8)) % 140 : 1 + data[4] % 120;
    const int bits = data[6] & 1 ? 24 : 8;
    const uint8_t* fill = data + 7;
    const size_t fillSize = size - 7;

    MainProcess.m_bInitialised = true;
    MainProcess.m_bImageLoaded = true;
    MainProcess.m_vecImages.clear();
    MainProcess.m_vecImages.push_back(Image(width, height, bits, 1, fill, fillSize, 0));
    switch (op) {
        case 0:
            MainProcess.SpecialAutoCropImage();
            break;
        case 1:
            MainProcess.SpecialAutoCropImageEx(3);
            break;
        case 2:
            MainProcess.AutoCropImage(2);
            break;
        default:
            MainProcess.m_vecImages.push_back(Image(width, height, 8, 2, fill, fillSize, 17));
            MainProcess.CroppingImagePassportReader();
            break;
    }
    MainProcess.m_vecImages.clear();
    MainProcess.m_bImageLoaded = false;
    return 0;
}
