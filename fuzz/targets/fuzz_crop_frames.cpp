// Sequences of camera frames through the two corner entries: fuzzed sizes
// (around the 101-pixel limit), bit counts 1, 8 and 24, fuzzed pixels or a
// card painted from fuzzed corners, fuzzed corner mode (-1 to 12), side,
// guide (within +/- 16,000), card scale, business-card share, clarity
// threshold and 180-degree switch; then the getters. Several frames per
// input so that the stored pair, the counters and the gray-method toggle
// carry from call to call.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "CallerBuffers.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"

namespace {

// Pads rows to four bytes; any count other than 1 and 24 is treated as 8 bits. A width of 101
// gives 16 bytes at 1 bit, 104 at 8 bits and 304 at 24 bits.
int LineBytes(int width, int bits) {
    if (bits == 1) return (width + 31) / 32 * 4;
    if (bits == 24) return (3 * width + 3) / 4 * 4;
    return (width + 3) / 4 * 4;
}

// A light card (axis-parallel box, sheared by a fuzzed slope) with dark
// blobs on a darker ground; worked out a row at a time, then stored.
void PaintCard(FuzzedDataProvider& in, std::vector<unsigned char>& buffer, int width, int height, int bits) {
    // The sides are drawn from the outer thirds, so the card always covers the middle of the frame
    // and right stays beyond left. At a width of 90, left is 0 to 30 and right 60 to 89.
    const int left = in.ConsumeIntegralInRange<int>(0, width / 3), right = in.ConsumeIntegralInRange<int>(2 * width / 3, width - 1);
    const int top = in.ConsumeIntegralInRange<int>(0, height / 3), bottom = in.ConsumeIntegralInRange<int>(2 * height / 3, height - 1);
    const int shear = in.ConsumeIntegralInRange<int>(-8, 8);
    const size_t line = static_cast<size_t>(LineBytes(width, bits));
    std::vector<unsigned char> values(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // Slants the card around the middle row. With a shear of 8 and a height of 240, the shift
        // runs from -15 in the top row to 14 in the last, which moves the top edge right and the
        // bottom edge left.
        const int shift = shear * (y - height / 2) / 64;
        for (int x = 0; x < width; ++x) {
            const int sx = x + shift;
            const bool card = sx >= left && sx <= right && y >= top && y <= bottom;
            // Blobs are 8 wide in every 14 pixels and 11 high in every 18, and keep more than 10
            // pixels away from the card's sides.
            const bool blob = card && ((sx - left) % 14 < 8) && ((y - top) % 18 < 11) && sx > left + 10 &&
                              sx < right - 10 && y > top + 10 && y < bottom - 10;
            // The ground varies between 70 and 85, so it is textured but stays well below the
            // card's 210.
            values[static_cast<size_t>(x)] = static_cast<unsigned char>(blob ? 30 : card ? 210 : 70 + ((x * 7 + y * 13) & 15));
        }
        unsigned char* row = buffer.data() + line * static_cast<size_t>(y);
        if (bits == 8) {
            std::memcpy(row, values.data(), values.size());
        } else if (bits == 24) {
            for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = values[static_cast<size_t>(x)];
        } else {
            // Dark pixels become set bits, highest bit first: x = 10 sets 0x20 in byte 1. Ground
            // and blobs both fall under 128, so only the card stays clear. The bits are added to
            // what is there, which relies on the buffer starting as zeros.
            for (int x = 0; x < width; ++x)
                if (values[static_cast<size_t>(x)] < 128) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
}

void Frame(FuzzedDataProvider& in) {
    static const int kBits[] = {1, 8, 24};
    const int bits = kBits[in.ConsumeIntegralInRange<int>(0, 2)];
    const int width = in.ConsumeIntegralInRange<int>(90, 320);
    const int height = in.ConsumeIntegralInRange<int>(90, 240);
    std::vector<unsigned char> buffer(static_cast<size_t>(LineBytes(width, bits)) * static_cast<size_t>(height));
    if (in.ConsumeBool()) {
        PaintCard(in, buffer, width, height, bits);
    } else {
        const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 64));
        pxfuzz::FillWithPattern(buffer, pattern);
    }
    // Every size and bit count drawn above is valid, so unlike a general load this one must
    // succeed.
    if (IPLoadImageData(buffer.data(), width, height, bits) != 1) __builtin_trap();
}

void Settings(FuzzedDataProvider& in) {
    IPSetVideoStreamDetectSideLineMethod(in.ConsumeIntegralInRange<int>(-1, 12));
    IPSetIDCardType(in.ConsumeIntegralInRange<int>(-1, 6));
    auto c = [&in]() { return in.ConsumeIntegralInRange<int>(-16000, 16000); };
    IPSetROI(c(), c(), c(), c());
    IPSetCardScale(in.ConsumeIntegralInRange<int>(-10, 2000), in.ConsumeIntegralInRange<int>(-10, 2000));
    IPSetBCRatio(in.ConsumeFloatingPointInRange<float>(-1.0f, 2.0f));
    IPSetPixClear(in.ConsumeIntegralInRange<int>(-10, 3000));
    IPIsDetect180Rotate(in.ConsumeBool());
}

// A result of 0 or below counts as failure and must come with eight zero coordinates; positive
// results are not examined.
void Check8(int result, const int* v, bool zeroOnFailure) {
    if (zeroOnFailure && result <= 0)
        for (int i = 0; i < 8; ++i)
            if (v[i] != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ImageProcessResetState();
    const int steps = in.ConsumeIntegralInRange<int>(1, 4);
    // The first round always loads a frame. Later rounds may keep the previous one and change only
    // the settings, so the same picture can be judged again with other modes and the stored state.
    for (int s = 0; s < steps && in.remaining_bytes() > 0; ++s) {
        if (s == 0 || in.ConsumeBool()) Frame(in);
        Settings(in);
        // Left unset on purpose of the check: the real-time entry has to write the zeros itself
        // when it fails. The other entry's result is not checked.
        int v[8];
        if (in.ConsumeBool()) {
            const int r = IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            Check8(r, v, true);
        } else {
            IPGetFourCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        }
        // These two are global and change from call to call, so they are tested after each corner
        // call: the line mode must stay within 0 to 3, and the gray method must be 1 or 3.
        const int mode = CConfirmIDCardCorners::DetectLine_count;
        if (mode < 0 || mode > 3) __builtin_trap();
        if (g_nCornerGrayMethod != 1 && g_nCornerGrayMethod != 3) __builtin_trap();
        const int drawn = IPGetDrawCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        if (drawn != 0 && drawn != 1) __builtin_trap();
        IPGetBCDirect();
        CRawImage card;
        int w = 0, h = 0, bits = 0;
        const int got = IPGetPerspectiveImgData(card, w, h, bits);
        // The size reported on success must be that of the image handed over.
        if (got == 1 && (w != card.m_nWidth || h != card.m_nHeight)) __builtin_trap();
        int l, t, r, b;
        IPGetConfirmRegion(l, t, r, b);
    }
    // Resets once more at the end, so that nothing from this sequence stays behind in the globals.
    ImageProcessResetState();
    return 0;
}
