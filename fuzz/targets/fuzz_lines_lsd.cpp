// The line segment detector on images whose size (0 to 2000 a side, single
// rows and columns included) and pixels come from the input. Layout:
// width and height (two bytes each, little-endian, taken modulo 2001, the
// larger side halved until the image has at most kMaxPixels), one mode
// byte, then gray pixels, repeated over the image when they run out (none:
// a flat image). Checks what every caller relies on: the count
// matches what was appended, end points lie in the image, angles in 0..90.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

#include "lines/lsd/LineDectorOnLSD.h"

namespace {

// Detection costs a few microseconds a pixel under the sanitizers, and a
// repeated pattern teaches little: 64 x 64 at most, 4096 x 1 and the like.
const int64_t kMaxPixels = 1 << 12;

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckRun(const CLineDectorOnLSD& lsd, size_t before, int count, int w, int h) {
    Check(count >= 0);
    Check(lsd.m_vecLines.size() == before + static_cast<size_t>(count));
    for (size_t i = before; i < lsd.m_vecLines.size(); ++i) {
        const LSD_LINE& l = lsd.m_vecLines[i];
        Check(l.x1 >= 0 && l.x1 < w && l.x2 >= 0 && l.x2 < w);
        Check(l.y1 >= 0 && l.y1 < h && l.y2 >= 0 && l.y2 < h);
        Check(l.angle >= 0.0f && l.angle <= 90.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    int w = (data[0] | data[1] << 8) % 2001;
    int h = (data[2] | data[3] << 8) % 2001;
    while (static_cast<int64_t>(w) * h > kMaxPixels) (w > h ? w : h) /= 2;
    const int mode = data[4];
    const uint8_t* px = data + 5;
    const size_t n = size - 5;
    std::vector<double> image(static_cast<size_t>(w) * static_cast<size_t>(h) + 1, 128.0);
    if (n > 0)
        for (size_t i = 0; i + 1 < image.size(); ++i) image[i] = px[i % n];

    CLineDectorOnLSD lsd;
    int count = 0;
    switch (mode % 4) {
    case 0:
        lsd.lsdEx(&count, image.data(), w, h);
        break;
    case 1:
        lsd.lsdExBL(&count, image.data(), w, h);
        break;
    case 2: {
        // Two runs on one detector: the second appends.
        lsd.lsdExBL(&count, image.data(), w, h);
        const size_t before = lsd.m_vecLines.size();
        Check(w > 0 && h > 0 ? before == static_cast<size_t>(count) : before == 0);
        count = 0;
        lsd.lsdEx(&count, image.data(), w, h);
        if (w > 0 && h > 0) CheckRun(lsd, before, count, w, h);
        return 0;
    }
    default: {
        int* region = nullptr;
        int rx = 0, ry = 0;
        lsd.lsd_scale_region(&count, image.data(), w, h, mode & 4 ? 0.8 : 1.0, &region, &rx, &ry);
        if (region) {
            for (int i = 0; i < rx * ry; ++i) Check(region[i] >= 0 && region[i] <= count);
            delete[] region;
        }
        break;
    }
    }
    if (w <= 0 || h <= 0) {
        Check(count == 0 && lsd.m_vecLines.empty());
        return 0;
    }
    CheckRun(lsd, 0, count, w, h);
    return 0;
}
