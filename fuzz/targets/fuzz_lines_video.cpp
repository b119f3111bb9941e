// What video frames reach, on frames whose size (up to 1,500 a side and
// 65,536 pixels), bit count (1, 8, 24 or packed 16) and pixels come from
// the input: the edge detectors CCanyEdge, CCanny and CDetectEdge with
// fuzzed ratios, sigmas and regions (reversed, outside or beyond the
// frame), and the frame-line entries of CPXLineDetector with fuzzed guide
// regions (the same kinds), strip divisors (0 and negative included),
// minimum sizes and ratios, and zooms from the callers' range (0.2 to 1).
// The four row entries get the frame's gray form; the business-card region
// takes the frame as it is.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "FuzzSupport.h"
#include "image/core/RawImage.h"
#include "lines/edges/Canny.h"
#include "lines/edges/CannyEdge.h"
#include "lines/edges/DetectEdge.h"
#include "lines/card/PXLineDetector.h"

namespace {

const int kMaxSide = 1500;
// Beyond this the larger side is halved: the edge passes cost a few
// microseconds a pixel under the sanitizers.
const int64_t kMaxPixels = 1 << 16;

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
    int width = Side(in);
    int height = Side(in);
    while (static_cast<int64_t>(width) * height > kMaxPixels) (width > height ? width : height) /= 2;
    const int kinds[4] = {8, 24, 1, 16};
    const int bits = kinds[in.ConsumeIntegralInRange<int>(0, 3)];
    const int ok = bits == 16 ? frame.InitYUY2(width, height, 16) : frame.Init(width, height, bits, 300);
    if (!ok) return false;
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    size_t at = 0;
    for (int y = 0; y < frame.m_nHeight; ++y) {
        if (!bytes.empty()) {
            pxfuzz::CycleFill(frame.m_lpRows[y], static_cast<size_t>(frame.m_nLineBytes), bytes.data(), bytes.size(), at);
            continue;
        }
        for (int x = 0; x < frame.m_nLineBytes; ++x) frame.m_lpRows[y][x] = static_cast<unsigned char>(x * 3 + y * 5);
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

void Check(bool ok) {
    if (!ok) std::abort();
}

bool ToGray(CRawImage& frame) {
    if (frame.m_nBitCount == 24) frame.TrueColorToGray(nullptr, 0);
    else if (frame.m_nBitCount == 1) frame.BinToGray(nullptr);
    else if (frame.m_nKind == 2) frame.ConVertYUY2ToGray(nullptr);
    return frame.IsGray() && frame.HasPixels();
}

void FrameLines(FuzzedDataProvider& in, CRawImage& frame) {
    const int entry = in.ConsumeIntegralInRange<int>(0, 4);
    const tagRECT guide = {Coordinate(in, frame.m_nWidth), Coordinate(in, frame.m_nHeight),
                           Coordinate(in, frame.m_nWidth), Coordinate(in, frame.m_nHeight)};
    const double zoom = in.ConsumeIntegralInRange<int>(20, 100) / 100.0;
    const int n = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 20) : in.ConsumeIntegral<int32_t>();
    CPXLineDetector d;
    d.pxsetMinRegionInfo(in.ConsumeIntegralInRange<int>(-10, 2000), in.ConsumeIntegralInRange<int>(-10, 2000),
                         in.ConsumeIntegralInRange<int>(0, 400) / 100.0);
    if (entry == 4) {
        tagRECT region = {-1, -1, -1, -1};
        Check(d.pxdetectFrameLineBusinessCardEx(frame, guide, zoom, region) == 1);
        std::vector<LIINE_INFO> hor, ver;
        d.pxGetFrameLine(hor, ver);
        if (!frame.IsGray() && frame.m_nBitCount != 24)
            Check(hor.empty() && ver.empty() && region.left == 0 && region.top == 0 &&
                  region.right == frame.m_nWidth && region.bottom == frame.m_nHeight);
        return;
    }
    if (!ToGray(frame)) return;
    const int W = frame.m_nWidth, H = frame.m_nHeight;
    int flags[4] = {-9, -9, -9, -9};
    if (entry == 3) {
        std::vector<LIINE_INFO> lists[4];
        const int r = d.pxdetectIDCardLine(frame.m_lpRows, W, H, guide, zoom, lists[0], lists[1], lists[2], lists[3],
                                           flags);
        Check(r == 0 || r == 1);
        for (int i = 0; i < 4; ++i) {
            Check(flags[i] == 0 || flags[i] == 1);
            for (const LIINE_INFO& l : lists[i]) Check(l.x1 >= 0 && l.x2 < W && l.y1 >= 0 && l.y2 < H);
        }
        Check(d.m_dZoom == 1.0);
        return;
    }
    LIINE_INFO lines[4] = {};
    int corners[4][2] = {};
    int r;
    if (entry == 0) r = d.pxdetectFrameLine3(frame.m_lpRows, W, H, guide, zoom, n, flags, lines, corners);
    else if (entry == 1) r = d.pxdetectFrameLineDrivingLicense(frame.m_lpRows, W, H, guide, zoom, n, flags, lines, corners);
    else r = d.pxdetectFrameLineBusinessCard(frame.m_lpRows, W, H, guide, zoom, n, flags, lines, corners);
    Check(r == 0 || r == 1);
    for (int i = 0; i < 4; ++i) {
        Check(flags[i] == -1 || flags[i] == 1);
        if (flags[i] == 1) Check(lines[i].x1 >= 0 && lines[i].x2 < W && lines[i].y1 >= 0 && lines[i].y2 < H);
    }
    if (n < 1) Check(r == 0 && flags[0] == -1 && flags[3] == -1);
    Check(d.m_dZoom == zoom);
    float a[4];
    d.pxgetLineAngle(a[0], a[1], a[2], a[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CRawImage frame;
    if (!MakeFrame(in, frame)) return 0;
    if (in.ConsumeBool()) FrameLines(in, frame);
    else CannyClasses(in, frame);
    return 0;
}
