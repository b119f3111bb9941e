// Images through the Thai card features: a 4-byte header gives the size
// and bit count and whether the barcode strip is saved; the rest fills the
// pixels of the first input image's working and source images.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "FuzzSupport.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::CRawImagePlus;
using libPelvarodinex::MainProcess;

const int kBits[] = {24, 8, 1, 24};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = 1 + (data[0] | ((data[2] & 1) << 8)) % 200;
    const int height = 1 + (data[1] | ((data[2] & 2) << 7)) % 140;
    const int bits = kBits[(data[2] >> 2) & 3];
    const uint8_t* rest = data + 4;
    const size_t restSize = size - 4;
    CRawImagePlus plus;
    if (!(data[3] & 1)) {
        if (!plus.imgWork.Init(width, height, bits, 300)) return 0;
        size_t at = 0;
        for (int y = 0; y < height; ++y) {
            const size_t n = static_cast<size_t>(plus.imgWork.m_nLineBytes);
            if (restSize) {
                pxfuzz::CycleFill(plus.imgWork.m_lpRows[y], n, rest, restSize, at);
                continue;
            }
            for (size_t x = 0; x < n; ++x) plus.imgWork.m_lpRows[y][x] = static_cast<uint8_t>(255 - (x ^ y));
            at += n;
        }
        plus.imgSource = plus.imgWork;
    }
    MainProcess.m_vecImages.clear();
    MainProcess.m_vecImages.push_back(plus);
    int x[6], y[6];
    MainProcess.GetThaiFeaturePos(x, y);
    if (data[3] & 2) {
        static const std::wstring path = L"/tmp/fuzz_features_thai_strip.jpg";
        MainProcess.SaveThaiIDBarCodeImage(path.c_str());
    }
    MainProcess.m_vecImages.clear();
    return 0;
}
