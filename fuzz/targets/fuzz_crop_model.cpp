// The model and object-locator crop entries over fuzzed pictures (size, bit
// count, pixels), document types, target sizes and plug-in answers: the
// scripted doubles of libvordeep.so and libvorlocate.so read their answers
// from files this target writes into a private kernel folder per input.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"

namespace {

// The folder tree is made on the first call and then shared by every later input of the process,
// so the script files are overwritten rather than collected. The path ends in a slash, which lets
// callers append a relative name directly.
const std::string& Kernel() {
    static const std::string dir = [] {
        const std::string d = pxfuzz::TempPath("-model-kernel") + "/";
        pxfuzz::MakeFolder(d);
        pxfuzz::MakeFolder(d + "DLKernel");
        pxfuzz::MakeFolder(d + "ObjectDetect");
        return d;
    }();
    return dir;
}

void Script(const std::string& path, const std::string& text) {
    pxfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Each number is preceded by a space, so the result can follow a word directly: two draws of 5 and
// -3 give " 5 -3", and n of 0 gives an empty string.
std::string Values(FuzzedDataProvider& in, int n, int low, int high) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + std::to_string(in.ConsumeIntegralInRange<int>(low, high));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string& kernel = Kernel();
    // Logs would grow without end: the doubles count calls from them.
    std::remove((kernel + "DLKernel/vordeep_corners_log.txt").c_str());
    std::remove((kernel + "ObjectDetect/vorlocate_log.txt").c_str());
    // The comparison with 1 turns a draw from -1 to 1 into the text 0 or 1. The script must be on
    // disk before the crop entry runs, because the doubles answer from it.
    Script(kernel + "DLKernel/vordeep_corners.txt",
           "init ep " + std::to_string(in.ConsumeIntegralInRange<int>(-1, 1) == 1) + "\nep 1.2 *" +
               Values(in, 18, -10, 300) + "\nep 1.2 2" + Values(in, 18, -10, 300) + "\nfu 1.3 *" +
               Values(in, 10, -100, 700) + "\n");
    const int types[] = {0, 2, 3, 4, 5, 6, 16, 22, 28, 30, 1001, 2082, -1};
    const int type = types[in.ConsumeIntegralInRange<size_t>(0, sizeof types / sizeof types[0] - 1)];
    // The answers for 28 and 5 are written whatever type was drawn, so those two have a line even
    // when the entry is called with another type.
    Script(kernel + "ObjectDetect/vorlocate_double.txt",
           "load " + std::to_string(type) + " " + std::to_string(in.ConsumeIntegralInRange<int>(-3, 2)) +
               "\nlocate " + std::to_string(type) + " *" + Values(in, 9, -50, 700) + "\nlocate 28 *" +
               Values(in, 9, -50, 700) + "\nlocate 5 *" + Values(in, 9, -50, 700) + "\n");

    const int bitCounts[] = {1, 8, 24};
    const int bits = bitCounts[in.ConsumeIntegralInRange<int>(0, 2)];
    const int width = in.ConsumeIntegralInRange<int>(1, 400), height = in.ConsumeIntegralInRange<int>(1, 400);
    const int dstW = in.ConsumeIntegralInRange<int>(-1, 300), dstH = in.ConsumeIntegralInRange<int>(-1, 300);
    const int entry = in.ConsumeIntegralInRange<int>(0, 4);
    // This counter is static and outlives the input, so it is set anew each time; otherwise a
    // result would depend on the inputs run before.
    CImageProcess::m_nBeforeDLFalseNum = in.ConsumeIntegralInRange<int>(0, 8);
    CRawImage image;
    // When the bool is true Init is skipped and the entry receives an image that was never set up.
    // Exhausted data reads as false, so even an empty input gets a picture.
    if (!in.ConsumeBool() && image.Init(width, height, bits, 300)) {
        // This takes all bytes that are left, so every other draw has to come before it.
        const std::vector<uint8_t> pixels = in.ConsumeRemainingBytes<uint8_t>();
        // The total includes row padding. The last run is cut to fit: with 10 bytes to fill and 4
        // fuzzed ones, the copies are 4, 4 and 2 long.
        const size_t total = static_cast<size_t>(image.m_nLineBytes) * static_cast<size_t>(height);
        // The bytes repeated over the picture, a run at a time.
        for (size_t i = 0; i < total && !pixels.empty(); i += pixels.size())
            std::memcpy(image.m_lpBits + i, pixels.data(), std::min(pixels.size(), total - i));
    }
    std::wstring dir = pxfuzz::Widen(kernel);
    std::vector<CRawImage> crops;
    switch (entry) {
        case 0: IPPTFindEightCornersDL(&dir[0], crops, &image, type, dstW, dstH, 1, 2, 0, nullptr); break;
        case 1: IPPTFindFourPointCornersDL(&dir[0], crops, &image, type, dstW, dstH, 1, 3, 0, nullptr); break;
        case 2: IPPTFindFourCornersObjDet(&dir[0], crops, &image, type, dstW, dstH); break;
        case 3: IPPTFindFourCornersObjDetPhone(&dir[0], &image, type, dstW, dstH); break;
        default: IPPTFindFourCornersDL(&dir[0], crops, &image, type, dstW, dstH); break;
    }
    // A crop that is returned must have exactly the target size. Entry 3 takes no crop list, so
    // the loop has nothing to check there.
    for (const CRawImage& c : crops)
        if (c.m_nWidth != dstW || c.m_nHeight != dstH) __builtin_trap();
    std::vector<int> pos;
    // A result of 1 promises 9 or 18 numbers, so an empty list together with 1 is a failure too.
    if (IPGetCropPos(pos) == 1 && pos.size() != 9 && pos.size() != 18) __builtin_trap();
    int corners[8];
    GetObjDetCropPos(corners);
    return 0;
}
