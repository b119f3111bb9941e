// The camera-frame exports on the real image-processing layer: the first
// byte picks one check (mod 6); a 24-byte header gives width, height, bit
// count, mode, the region of interest and the crop rectangle (full int
// range), and the rest fills a frame of the size the check's contract
// gives: width x height bytes for the signal checks, padded rows otherwise.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "engine/CardRecog.h"
#include "engine/Process.h"
#include "engine/camera/CameraTesting.h"

namespace {

using libPelvarodinex::MainProcess;

int32_t Int32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<int32_t>(v);
}

// Mostly 1 .. 96, sometimes 0 or negative, one value in eight 97 .. 159:
// the signal checks binarise nine tiles of every frame, and only tiles of
// frames past about 100 pixels are wide enough for the binariser's whole
// chunks.
int Side(uint8_t v) {
    if (v < 8) return static_cast<int>(v) - 4;
    if (v < 224) return 1 + v % 96;
    return 97 + 2 * (v - 224);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 25) return 0;
    MainProcess.m_bInitialised = true;
    const uint8_t* h = data + 1;
    const int check = data[0] % 6;
    const int width = Side(h[0]);
    const int height = Side(h[1]);
    static const int kBits[] = {8, 24, 1, 8};
    const int bits = kBits[h[2] % 4];
    const int mode = h[3] % 4;
    const int big = h[4];
    // Region and crop: small values, or any int when asked.
    auto coord = [&](int i) {
        const int32_t v = Int32(h + 5 + 4 * (i % 4));
        return (big >> i) & 1 ? v : v % 200;
    };
    SetROI(coord(0), coord(1), coord(2), coord(3));
    MainProcess.m_rcCrop = {coord(4), coord(5), coord(6), coord(7)};

    const int64_t w = std::max(width, 0), hh = std::max(height, 0);
    const int64_t lineBytes = (w * bits + 31) / 32 * 4;
    const int64_t bytes = check < 3 ? w * hh : lineBytes * hh;
    std::vector<unsigned char> frame(static_cast<size_t>(std::max<int64_t>(bytes, 1)));
    const uint8_t* rest = data + 21;
    const size_t restSize = size - 21;
    pxfuzz::Repeat(frame.data(), frame.size(), rest, restSize);

    switch (check) {
        case 0:
            GetAcquireSignalType(frame.data(), width, height);
            break;
        case 1:
            GetAcquireSignalTypeEx(frame.data(), width, height);
            break;
        case 2:
            GetAcquireSignalTypeExt(frame.data(), width, height, mode);
            break;
        case 3: {
            float a[4] = {0, 0, 0, 0};
            ConfirmSideLine(frame.data(), width, height, bits, &a[0], &a[1], &a[2], &a[3]);
            CheckPicIsClear(frame.data(), width, height, bits);
            break;
        }
        case 4:
            CheckPicIsClear(frame.data(), width, height, bits);
            break;
        default: {
            std::vector<unsigned char*> rows(static_cast<size_t>(std::max<int64_t>(hh, 1)), frame.data());
            for (int64_t y = 0; y < hh; ++y) rows[static_cast<size_t>(y)] = frame.data() + y * lineBytes;
            bool perspective = false, second = false;
            int c[8] = {};
            int direction = 0;
            float angle = 0;
            DetectCardBorderEx(rows.data(), width, height, bits, &perspective, &second, &c[0], &c[1], &c[2], &c[3],
                               &c[4], &c[5], &c[6], &c[7], (mode & 1) != 0, mode & 2 ? 0.5f : 1.0f, &direction,
                               &angle, mode == 3);
            break;
        }
    }
    libPelvarodinex::ResetSteadyCardForTesting();
    return 0;
}
