// The engine's frame and row loaders: the first byte picks one (by its
// value mod 6); a 24-byte header gives width, height, bit count, mode,
// stride change, frame rotation, crop rectangle, tilt, conversion flags
// and corners, and the rest fills a buffer of the size the loader's
// contract gives. The kept frame is converted; the light queries follow.
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::MainProcess;

// The engine counts as started.
void Prepare() { MainProcess.m_bInitialised = true; }

int Signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Prepare();
    if (size < 25) return 0;
    const uint8_t* h = data + 1;
    const int loader = data[0] % 6;
    const int width = 1 + h[0] % 96;
    const int height = 1 + h[1] % 96;
    static const int kBits[] = {1, 8, 24, 32, 0, 16};
    const int bits = kBits[h[2] % 6];
    const int mode = h[3] % 3;
    const int strideChange = static_cast<int8_t>(h[4]) % 3;
    MainProcess.m_nRotateType = h[5] % 5;
    MainProcess.m_rcCrop = {Signed16(h + 6) % 128, Signed16(h + 8) % 128, Signed16(h + 10) % 128,
                            Signed16(h + 12) % 128};
    float tilt;
    std::memcpy(&tilt, h + 14, sizeof tilt);
    MainProcess.m_fTiltAngle = tilt == tilt ? tilt : 0.0f;
    MainProcess.m_nAutoProcessMode = h[18] & 1;
    MainProcess.m_bFrameDeferred = (h[18] & 2) != 0;
    MainProcess.m_bPerspectiveBlock = (h[18] & 4) != 0;
    for (int i = 0; i < 8; ++i) MainProcess.m_nConfirmedCorners[i] = static_cast<int8_t>(h[19 + i % 5]) + (i % 2 ? height : width) / 2;
    const int64_t pixels = static_cast<int64_t>(width) * height;
    int64_t bytes = 0;
    switch (loader) {
        case 1: case 4: bytes = mode == 0 ? pixels + pixels / 2 : pixels * bits / 8; break;  // NV21 or packed
        case 2: bytes = static_cast<int64_t>(width * 4 + strideChange) * height; break;       // RGBA
        case 3: bytes = pixels * bits / 8; break;                                            // packed rows
        default: bytes = static_cast<int64_t>((width * bits + 31) / 32 * 4) * height; break;  // padded rows
    }
    std::vector<unsigned char> frame(static_cast<size_t>(std::max<int64_t>(bytes, 1)));
    const uint8_t* rest = data + 25;
    const size_t restSize = size - 25;
    if (restSize)
        pxfuzz::Repeat(frame.data(), frame.size(), rest, restSize);
    else
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i);
    switch (loader) {
        case 1: MainProcess.LoadBufferImage(frame.data(), width, height, bits, mode); break;
        case 2: MainProcess.LoadBufferImageAndroidEx(frame.data(), width, height, width * 4 + strideChange); break;
        case 3: MainProcess.LoadBufferImageMRZIOS(frame.data(), width, height, bits); break;
        case 4:
            MainProcess.LoadBufferImageEx(frame.data(), width, height, bits, mode);
            MainProcess.NV21toRGBProcess();
            break;
        default: MainProcess.LoadImageData(frame.data(), width, height, bits, 1 + loader % 2, 300, 300, 0); break;
    }
    for (int q = 0; q <= 3; ++q) MainProcess.GetRequiredImageType(q);
    MainProcess.ResetImageData(0);
    return 0;
}
