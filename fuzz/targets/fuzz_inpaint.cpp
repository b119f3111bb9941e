// One of the two form-line removal entries or the inpainting itself over
// small grey and 1-bit images spelled from the bytes: the entry, sizes, a
// mode, the dot flag, a radius, then pixels (grey values; the 1-bit image is
// the grey one below a threshold, with rules drawn from further bytes).
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "image/core/RawImage.h"
#include "locate/Inpaint.h"

using namespace libPelvarodinex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int entry = in.ConsumeIntegralInRange<int>(0, 2);
    // The line removal looks for bands over 20 pixels; the inpainting alone
    // visits every masked pixel's neighbours and needs no such room.
    const int w = in.ConsumeIntegralInRange<int>(1, entry == 2 ? 32 : 96);
    const int h = in.ConsumeIntegralInRange<int>(1, entry == 2 ? 24 : 48);
    const int mode = in.ConsumeIntegralInRange<int>(0, 3);
    const bool dots = in.ConsumeBool();
    // Below 1 the radius is 1; each masked pixel visits (2r + 1)^2
    // neighbours, so larger radii only cost time.
    const int radius = in.ConsumeIntegralInRange<int>(-2, 4);
    const int threshold = in.ConsumeIntegral<uint8_t>();
    CRawImage grey, binary;
    if (!grey.Init(w, h, 8, 300) || !binary.Init(w, h, 1, 300)) return 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey.m_lpRows[y][x] = in.remaining_bytes() ? in.ConsumeIntegral<uint8_t>() : 255;
    const int rules = in.ConsumeIntegralInRange<int>(0, 4);
    for (int r = 0; r < rules; ++r) {
        const int y = in.ConsumeIntegralInRange<int>(0, h - 1);
        const int x0 = in.ConsumeIntegralInRange<int>(0, w - 1);
        const int x1 = in.ConsumeIntegralInRange<int>(x0, w - 1);
        const int thick = in.ConsumeIntegralInRange<int>(1, 3);
        for (int t = 0; t < thick && y + t < h; ++t)
            for (int x = x0; x <= x1; ++x) grey.m_lpRows[y + t][x] = 0;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (grey.m_lpRows[y][x] < threshold) binary.m_lpRows[y][x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    CInpaint_ inpaint;
    CRawImage outGrey, outBinary;
    if (entry == 0) {
        inpaint.eraseLines(grey, binary, outGrey, outBinary, mode, dots);
        return 0;
    }
    if (entry == 1) {
        inpaint.inpaintGrayImage(grey, binary, outGrey, outBinary, dots);
        return 0;
    }
    CImgDataIDCard<unsigned char> src, mask, out;
    src.Create(w, h);
    mask.Create(w, h);
    out.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            out.m_ppRows[y][x] = grey.m_lpRows[y][x];
            mask.m_ppRows[y][x] = (binary.m_lpRows[y][x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    inpaint.process(src, mask, out, radius);
    return 0;
}
