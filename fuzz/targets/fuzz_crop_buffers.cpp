// The facade's entries on caller data: fuzzed buffers and row tables (size,
// bit count, bytes or a painted card with a digit row) through the side-line
// confirmation, the side check by the identity number, the sharpness, skew,
// binarisation and text-direction entries; then the current-frame side
// lines, longest lines, glare and sharpness after a fuzzed frame, guide,
// minimum region, methods, switches, gradient region and glare rectangle,
// and the getters.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "CallerBuffers.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"

namespace {

using pxfuzz::Buffer;
using pxfuzz::LineBytes;
using pxfuzz::FillRect;
using pxfuzz::PaintCardOnGround;

// A light card on a dark ground with a row of dark digits near its bottom.
void Paint(Buffer& b, FuzzedDataProvider& in) {
    const int l = in.ConsumeIntegralInRange<int>(0, b.width), t = in.ConsumeIntegralInRange<int>(0, b.height);
    const int r = in.ConsumeIntegralInRange<int>(l, b.width), bt = in.ConsumeIntegralInRange<int>(t, b.height);
    const int digits = in.ConsumeIntegralInRange<int>(0, 22);
    const int dw = in.ConsumeIntegralInRange<int>(2, 16), dh = in.ConsumeIntegralInRange<int>(4, 30);
    const int pitch = dw + in.ConsumeIntegralInRange<int>(1, 12);
    const int rise = in.ConsumeIntegralInRange<int>(-2, 2);
    PaintCardOnGround(b, l, t, r, bt, 210, 60);
    const int x0 = l + (r - l) * 30 / 85, y0 = t + (bt - t) * 45 / 55;
    for (int i = 0; i < digits; ++i) {
        const int x = x0 + i * pitch, y = y0 - i * rise;
        FillRect(b, x, y, x + dw, y + dh, 25);
    }
}

Buffer MakeBuffer(FuzzedDataProvider& in, int maxWidth, int maxHeight) {
    static const int kBits[] = {8, 24, 1, 8, 24, 16, 32, 0};
    Buffer b;
    b.bits = kBits[in.ConsumeIntegralInRange<int>(0, 7)];
    b.width = in.ConsumeIntegralInRange<int>(-2, maxWidth);
    b.height = in.ConsumeIntegralInRange<int>(-2, maxHeight);
    if (b.width <= 0 || b.height <= 0) return b;
    const size_t line = static_cast<size_t>(LineBytes(b.width, b.bits));
    b.bytes.assign(line * static_cast<size_t>(b.height), 0);
    if (in.ConsumeBool()) {
        Paint(b, in);
    } else {
        const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 64));
        pxfuzz::FillWithPattern(b.bytes, pattern);
    }
    for (int y = 0; y < b.height; ++y) b.rows.push_back(b.bytes.data() + static_cast<size_t>(y) * line);
    return b;
}

bool Usable(const Buffer& b, bool gray) {
    if (b.width <= 0 || b.height <= 0) return false;
    return gray ? (b.bits == 8 || b.bits == 24) : (b.bits == 1 || b.bits == 8 || b.bits == 24);
}

void Settings(FuzzedDataProvider& in) {
    if (in.ConsumeBool())
        IPSetROI(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
    else
        IPSetROI(in.ConsumeIntegralInRange<int>(-20, 200), in.ConsumeIntegralInRange<int>(-20, 140),
                 in.ConsumeIntegralInRange<int>(-20, 340), in.ConsumeIntegralInRange<int>(-20, 240));
    IPSetMinRegionInfo(in.ConsumeIntegralInRange<int>(-10, 400), in.ConsumeIntegralInRange<int>(-10, 300),
                       in.ConsumeFloatingPointInRange<double>(-2.0, 4.0));
    IPSetDetectSideLineMethod(in.ConsumeIntegralInRange<int>(-1, 7));
    IPIsDetectRegionValid(in.ConsumeBool());
    IPIsDetect180Rotate(in.ConsumeBool());
    IPSetIDCardType(in.ConsumeIntegralInRange<int>(0, 3));
    if (in.ConsumeBool())
        IPSetGradientRegion(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
                            in.ConsumeIntegral<int>());
    else
        IPSetGradientRegion(in.ConsumeIntegralInRange<int>(-20, 320), in.ConsumeIntegralInRange<int>(-20, 220),
                            in.ConsumeIntegralInRange<int>(-20, 320), in.ConsumeIntegralInRange<int>(-20, 220));
    // A count close to the tenth frame now and then.
    if (in.ConsumeBool()) CImageProcess::m_nCount = in.ConsumeIntegralInRange<int>(0, 12);
}

// Each entry is whole work on the buffer: one input byte picks one of them,
// now and then all in turn (the skew then acts on what the later ones read).
void BufferEntries(FuzzedDataProvider& in) {
    const int pick = in.ConsumeIntegralInRange<int>(0, 6);
    const bool all = pick == 6;
    Buffer b = MakeBuffer(in, 320, 240);
    float a[4] = {0, 0, 0, 0};
    if (all || pick == 0) {
        const int side = IPConfirmSideLine(b.data(), b.width, b.height, b.bits, a[0], a[1], a[2], a[3]);
        if (!Usable(b, true) && (side != 0 || a[3] != 0.0f)) __builtin_trap();
    }
    if (all || pick == 1) {
        const int byId = IPConfirmSideByID(b.data(), b.width, b.height, b.bits, a[0]);
        if (byId != 0 && byId != 1) __builtin_trap();
        if (byId && !Usable(b, true)) __builtin_trap();
    }
    const int measure = in.ConsumeIntegralInRange<int>(-1, 6);
    if (all || pick == 2) {
        // The sharpness entry reads 8-bit rows of exactly the width.
        Buffer gray = b;
        const int sharp = IPGetRegionGradient(gray.data(), gray.width, gray.height, gray.bits, measure);
        if (sharp != 0 && !Usable(gray, true)) __builtin_trap();
    }
    const int skewMethod = in.ConsumeIntegralInRange<int>(0, 11);
    if (all || pick == 3) {
        float angle = 5.0f;
        IPSkewImage(b.table(), b.width, b.height, b.bits, angle, skewMethod);
        if (!Usable(b, false) && angle != 0.0f) __builtin_trap();
    }
    const int binaryMethod = in.ConsumeIntegralInRange<int>(0, 11);
    if (all || pick == 4) {
        const int verdict = IPEvaluateBinary(b.table(), b.width, b.height, b.bits, binaryMethod);
        if (!Usable(b, false) && verdict != -1) __builtin_trap();
    }
    const int kind = in.ConsumeIntegralInRange<int>(-1, 5);
    if (all || pick == 5) {
        int direction = 9;
        const int judged = IPJudgeTextDirect(b.data(), b.width, b.height, b.bits, kind, direction);
        if (judged != 0 && judged != 1) __builtin_trap();
    }
}

void FrameEntries(FuzzedDataProvider& in) {
    Buffer frame = MakeBuffer(in, 320, 240);
    IPLoadImageData(frame.data(), frame.width, frame.height, frame.bits);
    Settings(in);
    float angle = 0;
    IPConfirmSideLineEx(in.ConsumeIntegralInRange<int>(-1, 2), angle);
    int v[16];
    const int any = IPGetSideLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                  v[13], v[14], v[15]);
    if (any != 0 && any != 1) __builtin_trap();
    IPGetRegionGradientEx(in.ConsumeIntegralInRange<int>(-1, 6));
    int l, t, r, b;
    if (in.ConsumeBool()) {
        l = in.ConsumeIntegral<int>(), t = in.ConsumeIntegral<int>(), r = in.ConsumeIntegral<int>(),
        b = in.ConsumeIntegral<int>();
    } else {
        l = in.ConsumeIntegralInRange<int>(-5, 340), t = in.ConsumeIntegralInRange<int>(-5, 260);
        r = in.ConsumeIntegralInRange<int>(-5, 340), b = in.ConsumeIntegralInRange<int>(-5, 260);
    }
    const int glare = IPDetectLightspot(l, t, r, b);
    if (glare < -1 || glare > 2) __builtin_trap();
    bool rotated = false;
    IPIsRotateConfirmRegion(&rotated);
    IPGetConfirmRegion(l, t, r, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ImageProcessResetState();
    Settings(in);
    BufferEntries(in);
    FrameEntries(in);
    if (in.ConsumeBool()) FrameEntries(in);
    return 0;
}
