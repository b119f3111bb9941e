// Camera frames through the frame loader and the glare check: a 20-byte
// header gives the frame size, bit count and loader mode, the region of
// interest (any int values), the frame kind and the first requested main
// ID; the rest fills a frame of the size the loader's contract gives. The
// frame's point collector must agree with its plain form.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Process.h"
#include "engine/features/LightSpotDetector.h"

namespace {

using libPelvarodinex::CLightSpotDetector;
using libPelvarodinex::MainProcess;

int32_t Int32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 20) return 0;
    MainProcess.m_bInitialised = true;
    MainProcess.m_nRotateType = 0;
    const uint8_t* h = data;
    const int width = 1 + h[0] % 120;
    const int height = 1 + h[1] % 100;
    const int bits = (h[2] & 1) ? 24 : 8;
    const int mode = (h[2] >> 1) & 1;
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int64_t bytes = mode == 0 ? pixels + pixels / 2 : pixels * bits / 8;
    std::vector<unsigned char> frame(static_cast<size_t>(bytes));
    const uint8_t* rest = data + 20;
    const size_t restSize = size - 20;
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = restSize ? rest[i % restSize] : static_cast<unsigned char>(i);
    static const int kMainIDs[] = {2, 3, 1, 13};
    int none[1] = {0};
    MainProcess.m_vecRequestedKinds.clear();
    if (h[3] & 4) MainProcess.m_vecRequestedKinds.push_back(libPelvarodinex::CID(kMainIDs[h[3] & 3], none, 0));
    MainProcess.LoadBufferImageEx(frame.data(), width, height, bits, mode);
    MainProcess.m_rcROI = {Int32(h + 4), Int32(h + 8), Int32(h + 12), Int32(h + 16)};
    // Small regions now and then, to land inside the frame.
    if (h[3] & 8) MainProcess.m_rcROI = {h[4] % 128 - 8, h[5] % 128 - 8, h[6] % 128, h[7] % 128};
    if (h[3] & 16) MainProcess.m_nFrameKind = (h[3] >> 5) % 3;
    MainProcess.DetectLightspot();
    if (mode == 0) {
        CLightSpotDetector detector;
        const tagRECT shrunk = CLightSpotDetector::ShrinkRegion(MainProcess.m_rcROI, width, height);
        std::vector<tagPOINT> fast, plain;
        detector.DetectLightPointNV21(frame.data(), width, height, shrunk, fast);
        detector.DetectLightPointNV21Plain(frame.data(), width, height, shrunk, plain);
        if (fast.size() != plain.size() ||
            (!fast.empty() && std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(tagPOINT)) != 0)) {
            std::fprintf(stderr, "%d x %d frame: %zu points against %zu\n", width, height, fast.size(), plain.size());
            std::abort();
        }
    }
    MainProcess.ResetImageData(0);
    MainProcess.m_nFrameKind = 0;
    return 0;
}
