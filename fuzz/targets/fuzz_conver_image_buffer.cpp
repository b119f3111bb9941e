// ConverImageBuffer: the first byte picks the mode and the output capacity,
// the rest is the picture.
#include <stddef.h>
#include <stdint.h>

#include <climits>
#include <vector>

#include "FuzzSupport.h"
#include "image/io/ImageConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > INT_MAX) return 0;
    if (pxfuzz::TooBigForOpenJpeg(pxfuzz::Jpeg2000Samples(data + 1, size - 1)) ||
        pxfuzz::TooSlowToDecode(pxfuzz::JpegPixels(data + 1, size - 1)))
        return 0;
    static const int kCapacities[8] = {0, 1, 54, 100, 1078, 4096, 65536, 4194304};
    const int mode = data[0] & 1 ? 1 : (data[0] & 2 ? 0 : 2);
    const int capacity = kCapacities[(data[0] >> 2) & 7];
    // Exactly the capacity, so that a write past it is caught.
    std::vector<uint8_t> output(static_cast<size_t>(capacity) + (capacity == 0 ? 1 : 0));
    int length = capacity;
    const int rc = ConverImageBuffer(data + 1, static_cast<int>(size - 1), capacity ? output.data() : nullptr,
                                     &length, mode);
    if (rc > 0 || rc < -7 || rc == -3 || rc == -6) __builtin_trap();
    if (rc == 0 && (length <= 0 || length > capacity)) __builtin_trap();
    if (rc != 0 && length != capacity) __builtin_trap();
    return 0;
}
