// Ultraviolet and infrared images through the ultraviolet document check,
// the fibre detection (modes 1 to 3) and the fibre positions. A 12-byte
// header gives each image's size and bit count (or leaves one out), the
// light types, the threshold, the modes and the fibre index; the rest fills
// the pixels.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "FuzzSupport.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::CRawImagePlus;
using libPelvarodinex::MainProcess;

const int kBits[] = {24, 8, 1, 24};

bool Fill(CRawImage& image, int width, int height, int bits, const uint8_t* bytes, size_t size, size_t& at) {
    if (!image.Init(width, height, bits, 300)) return false;
    for (int y = 0; y < height; ++y) {
        const size_t n = static_cast<size_t>(image.m_nLineBytes);
        if (size) {
            pxfuzz::CycleFill(image.m_lpRows[y], n, bytes, size, at);
            continue;
        }
        for (size_t x = 0; x < n; ++x) image.m_lpRows[y][x] = static_cast<uint8_t>(x * 7 + y);
        at += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    const uint8_t* h = data;
    const uint8_t* rest = data + 12;
    const size_t restSize = size - 12;
    MainProcess.m_vecImages.clear();
    // A fresh detector: the first mode of each input chooses its set.
    MainProcess.m_UVFibre = libPelvarodinex::CUVFibre();
    size_t at = 0;
    for (int i = 0; i < 2; ++i) {
        const uint8_t* p = h + 4 * i;
        if (p[3] & 0x80) continue;  // this light is missing
        CRawImagePlus plus;
        const int width = 1 + p[0] % 100;
        const int height = 1 + (p[1] | ((p[3] & 1) << 8)) % 200;
        if (!Fill(plus.imgSource, width, height, kBits[p[2] % 4], rest, restSize, at)) continue;
        // Infrared then ultraviolet, or another light type now and then.
        plus.nLightType = (p[3] & 0x40) ? 1 : (i == 0 ? 2 : 4);
        MainProcess.m_vecImages.push_back(plus);
    }
    MainProcess.CheckUVDocEx(static_cast<int8_t>(h[8]));
    for (int k = 0; k < 2; ++k) {
        const int mode = 1 + ((h[9] >> (2 * k)) & 3) % 3;
        const int found = MainProcess.FibreDetect(mode);
        int l = 0, t = 0, r = 0, b = 0;
        MainProcess.GetFibrePos(static_cast<int8_t>(h[10]) % 8, l, t, r, b);
        if (found > 0) MainProcess.GetFibrePos(found - 1, l, t, r, b);
    }
    if (!MainProcess.m_vecImages.empty()) {
        CRawImage& image = MainProcess.m_vecImages[0].imgSource;
        MainProcess.CheckUVDoc(image.m_lpRows, image.m_nWidth, image.m_nHeight, image.m_nBitCount,
                               static_cast<int8_t>(h[11]));
    }
    MainProcess.m_vecImages.clear();
    return 0;
}
