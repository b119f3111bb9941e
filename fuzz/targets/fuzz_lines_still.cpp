// The still-image line detectors on caller images: the input picks the
// detector (Edge Drawing, its band form, RNFA lines), the image's bit count
// (1, 8, 24) and size (0 to 1,500 a side), its pixels (blurred shapes and
// raw bytes from the input), the rectangle (anywhere, reversed, beyond the
// image), the zoom (0 to 1), the thresholds and the result scale. Sizes are
// capped so that one input stays well under a second: the refitting merge
// is quadratic in the lines of a list.
#include <stddef.h>
#include <stdint.h>

#include <climits>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/EdgeDrawing.h"
#include "lines/RnfaLines.h"

namespace {

struct Record {
    int x1, y1, x2, y2, angle, length, score, deviation, orientation;
};

int Coordinate(FuzzedDataProvider& in, int extent) {
    return in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int>(-40, extent + 40);
}

// Gray pixels: a ground, a few filled rectangles, a two-pass box blur (Edge
// Drawing needs soft edges), then raw input bytes over the first rows.
void Paint(FuzzedDataProvider& in, std::vector<unsigned char>& gray, int w, int h) {
    gray.assign(static_cast<size_t>(w) * h, in.ConsumeIntegral<uint8_t>());
    const int shapes = in.ConsumeIntegralInRange<int>(0, 6);
    for (int s = 0; s < shapes; ++s) {
        const int x0 = in.ConsumeIntegralInRange<int>(0, w), y0 = in.ConsumeIntegralInRange<int>(0, h);
        const int x1 = in.ConsumeIntegralInRange<int>(x0, w), y1 = in.ConsumeIntegralInRange<int>(y0, h);
        const uint8_t v = in.ConsumeIntegral<uint8_t>();
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) gray[static_cast<size_t>(y) * w + x] = v;
    }
    if (in.ConsumeBool() && w > 2 && h > 2) {
        std::vector<unsigned char> tmp(gray.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int a = x > 0 ? x - 1 : x, b = x + 1 < w ? x + 1 : x;
                    const size_t r = static_cast<size_t>(y) * w;
                    tmp[r + x] = static_cast<unsigned char>((gray[r + a] + gray[r + x] + gray[r + b]) / 3);
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int a = y > 0 ? y - 1 : y, b = y + 1 < h ? y + 1 : y;
                    gray[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(
                        (tmp[static_cast<size_t>(a) * w + x] + tmp[static_cast<size_t>(y) * w + x] +
                         tmp[static_cast<size_t>(b) * w + x]) / 3);
                }
        }
    }
    const std::vector<uint8_t> raw = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    for (size_t i = 0; i < raw.size() && i < gray.size(); ++i) gray[i] = raw[i];
}

void ToImage(const std::vector<unsigned char>& gray, int w, int h, int bits, CRawImage& image) {
    if (!image.Init(w, h, bits, 300)) return;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = image.m_lpRows[y];
        for (int x = 0; x < w; ++x) {
            const unsigned char v = gray[static_cast<size_t>(y) * w + x];
            if (bits == 8) {
                row[x] = v;
            } else if (bits == 24) {
                row[3 * x] = v;
                row[3 * x + 1] = static_cast<unsigned char>(255 - v);
                row[3 * x + 2] = static_cast<unsigned char>(v / 2);
            } else if (v < 128) {
                row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
}

void CheckLines(const CEdgeDrawing& ed, const CRawImage& image) {
    for (const auto* list : {&ed.HorLines(), &ed.VerLines()})
        for (const EdgeDrawingLine& l : *list)
            if (l.x1 < 0 || l.x2 < 0 || l.y1 < 0 || l.y2 < 0 || l.x1 > image.m_nWidth || l.x2 > image.m_nWidth ||
                l.y1 > image.m_nHeight || l.y2 > image.m_nHeight)
                __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int entry = in.ConsumeIntegralInRange<int>(0, 2);
    static const int kBits[] = {8, 8, 24, 1};
    const int bits = in.PickValueInArray(kBits);
    // Edge Drawing up to a million pixels, RNFA (per-pixel angles, all
    // double maps) up to a quarter of that.
    const int64_t cap = entry == 2 ? 250000 : 1000000;
    int w = in.ConsumeIntegralInRange<int>(0, 1500);
    int h = in.ConsumeIntegralInRange<int>(0, 1500);
    while (static_cast<int64_t>(w) * h > cap) (w > h ? w : h) /= 2;

    std::vector<unsigned char> gray;
    Paint(in, gray, w, h);
    CRawImage image;
    if (in.ConsumeIntegralInRange<int>(0, 15) != 0) ToImage(gray, w, h, bits, image);

    if (entry == 2) {
        static const float kScales[] = {1.0f, 0.4f, 0.5f, 0.1f, 0.25f};
        const float scale = in.PickValueInArray(kScales);
        const int direction = in.ConsumeIntegralInRange<int>(-1, 8);
        RNFALines rn(in.ConsumeBool() ? 120 : in.ConsumeIntegralInRange<int>(-10, 2000));
        const int rc = rn.Process(&image);
        std::vector<Record> lines;
        rn.GetLine(lines, scale, direction);
        if (rc == 0 && !lines.empty()) __builtin_trap();
        rn.VsGetLine(lines, scale, direction);
        return 0;
    }

    tagRECT rect;
    if (in.ConsumeBool()) {
        rect = tagRECT{0, 0, w - 1, h - 1};
    } else {
        rect.left = Coordinate(in, w);
        rect.top = Coordinate(in, h);
        rect.right = Coordinate(in, w);
        rect.bottom = Coordinate(in, h);
    }
    static const float kZooms[] = {0.5f, 1.0f, 0.6f, 0.0f, 0.4f, 1e-6f};
    const float zoom = in.ConsumeBool() ? in.PickValueInArray(kZooms) : in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f);
    const int threshold = in.ConsumeBool() ? 15 : in.ConsumeIntegralInRange<int>(-5, 1500);
    const int minChain = in.ConsumeBool() ? 20 : in.ConsumeIntegralInRange<int>(-5, 200);
    CEdgeDrawing ed;
    int rc;
    if (entry == 0)
        rc = ed.EdgeDrawing(image, rect, zoom, threshold, minChain);
    else
        rc = ed.EdgeDrawingEX(image, rect, zoom, threshold, minChain, in.ConsumeBool());
    if (rc < -1 || rc > 1) __builtin_trap();
    CheckLines(ed, image);
    std::vector<Record> hor, ver;
    ed.GetLine(hor, ver);
    return 0;
}
