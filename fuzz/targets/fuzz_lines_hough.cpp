// Hough lines and circles and the simple edge maps on images whose bit
// count, size and pixels come from the input: DetectLine with both methods
// and fuzzed counts, HoughLine with the callers' one-degree steps over 0 to
// 180 degrees and fuzzed vote thresholds, CHoughCircle::detect with radii
// from below 0 to beyond the diagonal and 0 to 360 steps (work kept so that
// one input stays well under a second; counters that cannot be had must
// give 0), and the CGetEdge maps.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/GetEdge.h"
#include "lines/hough/HoughCircle.h"
#include "lines/hough/LineDetect.h"

namespace {

const double kPi = 3.14159265358979323846;

// Votes one circle search may cast under the sanitizers.
const int64_t kCircleVotes = 6000000;

// The image: a base value, dark rules and rings drawn on it, and the rest
// of the input cycled over the pixel bytes where it says so.
bool MakeImage(FuzzedDataProvider& in, CRawImage& image) {
    static const int kBits[] = {8, 8, 1, 24, 16};
    const int bits = in.PickValueInArray(kBits);
    const int width = in.ConsumeIntegralInRange<int>(0, 200);
    const int height = in.ConsumeIntegralInRange<int>(0, 200);
    if (bits == 16) return image.InitYUY2(width, height, 16) == 1;
    if (!image.Init(width, height, bits, 300) || image.IsEmpty()) return false;
    const size_t bytes = static_cast<size_t>(image.m_nLineBytes) * static_cast<size_t>(height);
    std::memset(image.m_lpBits, bits == 1 ? 0 : 255, bytes);
    const int shapes = in.ConsumeIntegralInRange<int>(0, 6);
    for (int s = 0; s < shapes; ++s) {
        const bool ring = in.ConsumeBool();
        const int a = in.ConsumeIntegralInRange<int>(-10, 210), b = in.ConsumeIntegralInRange<int>(-10, 210);
        const int c = in.ConsumeIntegralInRange<int>(-10, 210), d = in.ConsumeIntegralInRange<int>(-10, 210);
        const int steps = ring ? 720 : std::max(std::abs(c - a), std::abs(d - b)) + 1;
        for (int i = 0; i < steps; ++i) {
            int x, y;
            if (ring) {
                const double t = 2 * kPi * i / steps;
                x = a + static_cast<int>(std::lround(c / 2.0 * std::cos(t)));
                y = b + static_cast<int>(std::lround(c / 2.0 * std::sin(t)));
            } else {
                x = a + (c - a) * i / steps;
                y = b + (d - b) * i / steps;
            }
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            unsigned char* row = image.m_lpRows[y];
            if (bits == 1)
                row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
            else if (bits == 8)
                row[x] = 0;
            else
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0;
        }
    }
    if (in.ConsumeBool()) {
        const std::vector<uint8_t> noise = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
        if (!noise.empty())
            for (size_t i = 0; i < bytes; ++i) image.m_lpBits[i] = noise[i % noise.size()];
    }
    return true;
}

void CheckSegments(const std::vector<CLineInfo>& lines, bool byY) {
    for (size_t i = 1; i < lines.size(); ++i)
        if ((byY ? lines[i - 1].y1 > lines[i].y1 : lines[i - 1].x1 > lines[i].x1)) __builtin_trap();
}

void Circle(FuzzedDataProvider& in, const CRawImage& gray) {
    const int diagonal = static_cast<int>(std::hypot(gray.m_nWidth, gray.m_nHeight)) + 10;
    int r1 = in.ConsumeIntegralInRange<int>(-5, diagonal);
    int r2 = in.ConsumeIntegralInRange<int>(-5, diagonal);
    int steps = in.ConsumeIntegralInRange<int>(-1, 360);
    int64_t dark = 0;
    for (int y = 0; y < gray.m_nHeight; ++y)
        for (int x = 0; x < gray.m_nWidth; ++x) dark += gray.m_lpRows[y][x] == 0;
    // Narrow the radius range until the votes fit.
    while (r1 >= 0 && r2 >= 0 && steps > 0 && dark * std::abs(r2 - r1) * (steps + 1) > kCircleVotes)
        r2 = r1 + (r2 - r1) / 2;
    CHoughCircle hough;
    tagPOINT centre{-1, -1};
    int radius = -1, votes = -1;
    const int found = hough.detect(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, r1, r2, steps, centre, radius, votes);
    if (found == 1) {
        if (centre.x < 0 || centre.y < 0 || centre.x >= gray.m_nWidth || centre.y >= gray.m_nHeight) __builtin_trap();
        if (radius < std::min(r1, r2) || radius >= std::max(r1, r2) || votes <= 0) __builtin_trap();
    } else if (found != 0) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int method = in.ConsumeBool() ? 1 : in.ConsumeIntegral<int>();
    const int first = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-5, 300) : in.ConsumeIntegral<int>();
    const int second = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-5, 300) : in.ConsumeIntegral<int>();
    const int threshold = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-5, 300) : in.ConsumeIntegral<int>();
    const bool wantH = in.ConsumeBool(), wantV = in.ConsumeBool();
    const int cellW = in.ConsumeIntegralInRange<int>(-2, 64), cellH = in.ConsumeIntegralInRange<int>(-2, 64);
    const int edgeLevel = in.ConsumeIntegral<int>();
    const int rowLevel = in.ConsumeIntegral<int>(), columnLevel = in.ConsumeIntegral<int>();
    const bool circle = in.ConsumeBool();
    CRawImage image;
    if (!MakeImage(in, image)) return 0;

    CLineDetect detect;
    std::vector<CLineInfo> h, v;
    detect.DetectLine(image, wantH, h, wantV, v, method, first, second);
    CheckSegments(h, true);
    CheckSegments(v, false);

    std::vector<CLinePolar> polar;
    detect.HoughLine(image, 1.0f, static_cast<float>(kPi / 180), threshold, 0.0f, static_cast<float>(kPi), polar);
    for (size_t i = 0; i < polar.size(); ++i)
        if (!(polar[i].rho > 0) || polar[i].votes <= threshold || (i && polar[i - 1].votes < polar[i].votes))
            __builtin_trap();
    h.clear();
    v.clear();
    detect.GetLineResult(image, polar, h, v);
    for (const std::vector<CLineInfo>* list : {&h, &v})
        for (const CLineInfo& l : *list)
            if (l.x1 < 0 || l.y1 < 0 || l.x2 >= image.m_nWidth || l.y2 >= image.m_nHeight || l.x2 < 0 || l.y2 < 0)
                __builtin_trap();

    // The circle search reads one byte per pixel: gray images only, as
    // its callers hand over.
    CRawImage gray(image);
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, 0);
    if (gray.m_nBitCount == 1) gray.BinToGray(nullptr);
    if (circle && gray.m_nBitCount == 8 && !gray.IsEmpty()) {
        Circle(in, gray);
    }
    {
        // Counters of 16384 x 16384 cannot be had (allocations above 256 MB
        // fail here): 0, before a pixel is read.
        static std::vector<unsigned char> white(16384, 255);
        static std::vector<unsigned char*> rows(16384, white.data());
        CHoughCircle hough;
        tagPOINT centre{};
        int radius = 0, votes = 0;
        if (circle && hough.detect(rows.data(), 16384, 16384, 1, 3, 4, centre, radius, votes) != 0) __builtin_trap();
    }

    CGetEdge edges;
    CRawImage source(image), map;
    edges.SusanEdge(source, map);
    CRawImage kept(image);
    edges.SobelEdge(kept, map);
    if (kept.m_nBitCount != image.m_nBitCount) __builtin_trap();
    std::vector<int> rows, columns;
    edges.CalculateEdge(map, rows, columns, edgeLevel);
    tagRECT rect;
    edges.EraseEdge(map, rows, columns, rect, rowLevel, columnLevel);
    if (!map.IsEmpty() && (rect.left < 0 || rect.top < 0 || rect.right > map.m_nWidth || rect.bottom > map.m_nHeight))
        __builtin_trap();
    CRawImage density;
    edges.CalculateEdgeDensity(gray, density, cellW, cellH);
    return 0;
}
