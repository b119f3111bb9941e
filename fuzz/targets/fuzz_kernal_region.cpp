// The Kernal functions with fuzzed regions over a real image: the input
// picks the recogniser selection, the image's bit count and size (the
// pixels are a rendered text line, the buffers always as large as the sizes
// say), the rectangle (anywhere, also outside the image or beyond int
// ranges), and now and then a free or load of one recogniser. Every
// recogniser is loaded from the kernel data of scripts/make-fuzz-corpus;
// the line plug-ins are the scripted doubles.
#include <stddef.h>
#include <stdint.h>

#include <climits>
#include <cstdio>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "kernel/Kernal.h"
#include "support/KernalTextRender.h"

namespace {

const int kLineSub = 3;
const int kDlId = 2, kDlIndex = 1;
const int kAraSub = 1;

void LoadAll(const std::string& dir) {
    for (int sub : {6, 7, 18}) KernalInit(KERNAL_GRAY, sub, dir.c_str());
    KernalInit(KERNAL_SVM, 1, dir.c_str());
    KernalInit(KERNAL_LINE, kLineSub, dir.c_str());
    DLKernalInit(KERNAL_DL, 0, kDlId, kDlIndex, 0, 0, 0, dir.c_str(), "line");
    DLKernalInit(KERNAL_ARA, kAraSub, 0, 0, 0, 0, 0, dir.c_str(), "");
}

struct Image {
    int width = 0, height = 0, bits = 8, bytesPerLine = 0;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char*> rows;
};

// The text line scaled (nearest pixel) to width x height in the bit count;
// other bit counts are laid out with four bytes per pixel.
void Draw(const pxtest::GrayLine& line, int width, int height, int bits, int padding, Image* img) {
    img->width = width;
    img->height = height;
    img->bits = bits;
    const int natural = bits == 1 ? (width + 7) / 8 : bits == 24 ? 3 * width : bits == 8 ? width : 4 * width;
    img->bytesPerLine = natural + padding;
    img->pixels.assign(static_cast<size_t>(img->bytesPerLine) * height, 0);
    img->rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        unsigned char* row = img->pixels.data() + static_cast<size_t>(y) * img->bytesPerLine;
        img->rows[static_cast<size_t>(y)] = row;
        const unsigned char* src = line.rows[static_cast<size_t>(y * line.height / height)];
        for (int x = 0; x < width; ++x) {
            const unsigned char v = src[x * line.width / width];
            switch (bits) {
            case 1:
                if (v < 128) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                break;
            case 8: row[x] = v; break;
            case 24:
                row[3 * x] = v;
                row[3 * x + 1] = static_cast<unsigned char>(v / 2 + 100);
                row[3 * x + 2] = static_cast<unsigned char>(255 - v / 3);
                break;
            default:
                for (int k = 0; k < 4; ++k) row[4 * x + k] = v;
                break;
            }
        }
    }
}

int Coordinate(FuzzedDataProvider& in, int extent) {
    return in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int>(-8, extent + 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = pxfuzz::KernelCopy();
    static const pxtest::GrayLine line = pxtest::RenderLine("A17/BX", 34, 4);
    static const bool loaded = (LoadAll(dir), true);
    static unsigned runs = 0;
    (void)loaded;
    // The doubles log every call; keep their logs small.
    if (++runs % 4096 == 0)
        for (const char* log : {"vorrecog_log.txt", "DLKernel/vordeep_log.txt", "vorarabic_log.txt"})
            std::remove((dir + log).c_str());

    FuzzedDataProvider in(data, size);
    static const int kMainTypes[] = {KERNAL_GRAY, KERNAL_SVM, KERNAL_LINE, KERNAL_DL, KERNAL_ARA, 0, 7};
    const int mainType = in.PickValueInArray(kMainTypes);
    static const int kSubTypes[] = {7, 18, 6, 8, 20, 1, 2, kLineSub, -1, 26};
    const int subType = in.ConsumeBool() ? in.PickValueInArray(kSubTypes) : in.ConsumeIntegral<int>();
    const int filterType = in.ConsumeBool() ? 511 : in.ConsumeIntegral<int>();
    const int fillingMethod = in.ConsumeIntegral<int>();
    const bool dl = in.ConsumeBool();
    const int nID = in.ConsumeBool() ? kDlId : in.ConsumeIntegral<int>();
    const int nIndex = in.ConsumeBool() ? kDlIndex : in.ConsumeIntegral<int>();

    static const int kBits[] = {8, 8, 1, 24, 0, 16, 32, -1};
    const int bits = in.PickValueInArray(kBits);
    const int width = in.ConsumeIntegralInRange<int>(1, 320);
    const int height = in.ConsumeIntegralInRange<int>(1, 120);
    const int padding = in.ConsumeIntegralInRange<int>(0, 9);
    // The sizes handed over may be smaller than the image (never larger:
    // the buffers are the caller's promise).
    const int declaredWidth = width - in.ConsumeIntegralInRange<int>(0, width + 1) * in.ConsumeBool();
    const int declaredHeight = height - in.ConsumeIntegralInRange<int>(0, height + 1) * in.ConsumeBool();
    tagRECT rc;
    rc.left = Coordinate(in, width);
    rc.top = Coordinate(in, height);
    rc.right = Coordinate(in, width);
    rc.bottom = Coordinate(in, height);
    const int lifecycle = in.ConsumeIntegralInRange<int>(0, 63);

    Image img;
    Draw(line, width, height, bits, padding, &img);
    OCR_REGION region;
    region.rc = rc;
    region.ppLines = img.rows.data();
    region.nBitCount = bits;
    region.nWidth = declaredWidth;
    region.nHeight = declaredHeight;
    region.nBytesPerLine = img.bytesPerLine;
    region.pBits = img.pixels.data();

    if (dl)
        DLKernalSetParameter(mainType, subType, nID, nIndex, 0, 0, 0, filterType, 0);
    else
        KernalSetParameter(mainType, subType, filterType, fillingMethod);

    OCR_RESULT result;
    const int charRc = KernalRecogChar(&region, &result);
    if (charRc < -4 || charRc > 1) __builtin_trap();
    const int lineRc = KernalRecogRegion(&region);
    if (lineRc < 0 || lineRc > 2) __builtin_trap();
    int count = 0;
    KernalGetRegionResult(nullptr, &count);
    if (count < 0 || (lineRc != 0 && count != 0)) __builtin_trap();
    std::vector<OCR_RESULT> results(static_cast<size_t>(count) + 1);
    int given = count + 1;
    KernalGetRegionResult(results.data(), &given);
    if (given != count + 1) __builtin_trap();

    // Now and then the lifecycle: free one recogniser, or all, and load
    // them again.
    switch (lifecycle) {
    case 0: KernalFree(KERNAL_GRAY, subType); break;
    case 1: KernalFree(KERNAL_LINE, subType); break;
    case 2: KernalFree(KERNAL_DL, subType); break;
    case 3: KernalFreeALL(); break;
    case 4: LoadAll(dir); break;
    case 5: {
        // A character sample of the image's bytes (low bytes of the sizes
        // are used, so the buffer always suffices), or of a negative size,
        // which is refused.
        static const std::string samples = pxfuzz::TempPath("-samples.pnt");
        const bool negative = in.ConsumeBool();
        const int sampleHeight = negative ? in.ConsumeIntegralInRange<int>(INT_MIN, -1) : height;
        const int sampleWidth = negative && in.ConsumeBool() ? img.bytesPerLine : -img.bytesPerLine;
        const int rc = SavePntFile(subType, samples.c_str(), img.pixels.data(), static_cast<short>(fillingMethod),
                                   negative ? sampleHeight : height, negative ? sampleWidth : img.bytesPerLine);
        if (rc != 0 && rc != 1) __builtin_trap();
        if (negative && rc != 1) __builtin_trap();
        std::remove(samples.c_str());
        break;
    }
    default: break;
    }
    if (lifecycle < 4 && in.ConsumeBool()) LoadAll(dir);
    return 0;
}
