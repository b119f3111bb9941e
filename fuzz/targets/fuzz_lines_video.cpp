// The edge detectors that video frames reach, on frames whose size (up to
// 1,500 a side), bit count (1, 8, 24 or packed 16) and pixels come from the
// input: CCanyEdge, CCanny and CDetectEdge with fuzzed ratios, sigmas and
// regions (reversed, outside or beyond the frame).
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/Canny.h"
#include "lines/CannyEdge.h"
#include "lines/DetectEdge.h"

namespace {

const int kMaxSide = 1500;

// Small frames most of the time, so that the fuzzer runs many of them.
int Side(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 48) : in.ConsumeIntegralInRange<int>(0, kMaxSide);
}

int Coordinate(FuzzedDataProvider& in, int extent) {
    return in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int>(-8, extent + 8);
}

double Ratio(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int>(0, 1000) / 1000.0; }

// A frame of the chosen geometry filled with the remaining bytes over and
// over (a ramp when none are left).
bool MakeFrame(FuzzedDataProvider& in, CRawImage& frame) {
    const int width = Side(in);
    const int height = Side(in);
    const int kinds[4] = {8, 24, 1, 16};
    const int bits = kinds[in.ConsumeIntegralInRange<int>(0, 3)];
    const int ok = bits == 16 ? frame.InitYUY2(width, height, 16) : frame.Init(width, height, bits, 300);
    if (!ok) return false;
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    size_t at = 0;
    for (int y = 0; y < frame.m_nHeight; ++y)
        for (int x = 0; x < frame.m_nLineBytes; ++x) {
            frame.m_lpRows[y][x] = bytes.empty() ? static_cast<unsigned char>(x * 3 + y * 5) : bytes[at];
            if (!bytes.empty() && ++at == bytes.size()) at = 0;
        }
    return true;
}

// Every pixel of an edge map must be readable: the sanitizer checks it.
unsigned Touch(const CRawImage& image) {
    unsigned sum = 0;
    if (image.IsEmpty()) return 0;
    const int bytes = image.m_nLineBytes;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < bytes; ++x) sum += image.m_lpRows[y][x];
    return sum;
}

void CannyClasses(FuzzedDataProvider& in, CRawImage& frame) {
    const double sigma = in.ConsumeIntegralInRange<int>(0, 200) / 100.0;
    const double low = Ratio(in);
    const double high = Ratio(in);
    CRawImage edges;
    volatile unsigned sink = 0;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        libPelvarodinex::CCanyEdge().CannyFilter(frame, edges, sigma, low, high);
        break;
    case 1:
        CCanny().Canny(frame, sigma, low, high, edges);
        break;
    case 2: {
        const tagRECT rect = {Coordinate(in, frame.m_nWidth), Coordinate(in, frame.m_nHeight),
                              Coordinate(in, frame.m_nWidth), Coordinate(in, frame.m_nHeight)};
        CDetectEdge().GetEdgeResult(frame, rect, low, high, edges);
        break;
    }
    default: {
        // The members of CDetectEdge nothing in the library calls.
        CDetectEdge d;
        d.GetEdgeBase(frame, frame, low, high, edges);
        sink = sink + Touch(edges);
        d.GetSusanResult(frame, edges);
        sink = sink + Touch(edges);
        d.ContrastStretch(frame, edges);
        sink = sink + Touch(edges);
        d.GrayHistogram(frame, edges);
        sink = sink + Touch(edges);
        d.GetKirschEdge(frame, edges);
        sink = sink + Touch(edges);
        d.GetColorEdge(frame, edges);
        std::vector<std::vector<int>> laplace;
        d.GetLaplaceEdge(frame, laplace);
        if (!frame.IsEmpty() && frame.m_nWidth > 0 && frame.m_nHeight > 0) {
            const size_t n = static_cast<size_t>(frame.m_nWidth) * static_cast<size_t>(frame.m_nHeight);
            std::vector<int> gx(n), gy(n), mag(n);
            d.GetColorEdgeBase(frame, gx.data(), gy.data(), mag.data());
            d.GetSobelEdge(frame, gx.data(), gy.data(), mag.data());
        }
        break;
    }
    }
    sink = sink + Touch(edges);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CRawImage frame;
    if (!MakeFrame(in, frame)) return 0;
    CannyClasses(in, frame);
    return 0;
}
