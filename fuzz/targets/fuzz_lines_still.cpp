// The still-image line detectors on caller images: the input picks the
// detector (Edge Drawing, its band form, RNFA lines) or a side-line entry of
// CPXLineDetector (LSD with a zoom, Edge Drawing and LSD in four bands or
// one, RNFA lines in side strips or on the whole image), the image's bit
// count (1, 8, 24) and size (0 to 1,500 a side), its pixels (blurred shapes
// and raw bytes from the input), the rectangles and regions (anywhere,
// reversed, beyond the image), the zoom (0 to 1), the thresholds, the
// result scale and the handle divisor (1 to 16). Sizes are capped so that
// one input stays well under a second: the refitting merge is quadratic in
// the lines of a list.
#include <stddef.h>
#include <stdint.h>

#include <climits>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/edges/EdgeDrawing.h"
#include "lines/card/PXLineDetector.h"
#include "lines/edges/RnfaLines.h"

namespace {

// Lives in an unnamed namespace, so GetLine and VsGetLine can take vectors of it only as
// templates; renaming or dropping a field can stop them from compiling here.
struct Record {
    int x1, y1, x2, y2, angle, length, score, deviation, orientation;
};

// Half the draws are any 32-bit value, which drives differences and products toward overflow; the
// others stay within 40 of the extent, so 100 gives -40 to 140.
int Coordinate(FuzzedDataProvider& in, int extent) {
    return in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int>(-40, extent + 40);
}

// Gray pixels: a ground, a few filled rectangles, a two-pass box blur (Edge
// Drawing needs soft edges), then raw input bytes over the first rows.
void Paint(FuzzedDataProvider& in, std::vector<unsigned char>& gray, int w, int h) {
    // The size is widened before the multiplication, and a zero side gives an empty buffer that
    // the loops below leave alone. The order of draws fixes what an input means, so moving one
    // changes how saved inputs decode.
    gray.assign(static_cast<size_t>(w) * h, in.ConsumeIntegral<uint8_t>());
    const int shapes = in.ConsumeIntegralInRange<int>(0, 6);
    for (int s = 0; s < shapes; ++s) {
        const int x0 = in.ConsumeIntegralInRange<int>(0, w), y0 = in.ConsumeIntegralInRange<int>(0, h);
        // The far corner is drawn from the near one up to the size, so the half-open loops stay
        // inside the buffer; equal corners draw nothing.
        const int x1 = in.ConsumeIntegralInRange<int>(x0, w), y1 = in.ConsumeIntegralInRange<int>(y0, h);
        const uint8_t v = in.ConsumeIntegral<uint8_t>();
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) gray[static_cast<size_t>(y) * w + x] = v;
    }
    if (in.ConsumeBool() && w > 2 && h > 2) {
        // The horizontal step writes here and the vertical step writes back, so neither reads
        // pixels it has already changed.
        std::vector<unsigned char> tmp(gray.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // At the border the pixel itself stands in for the missing neighbour. A row of
                    // 0, 0, 240, 240 becomes 0, 80, 160, 240 after one horizontal step.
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
    // Written after the blur, so these bytes keep hard steps between neighbours. With 4,096 at
    // most they cover less than three rows of a 1,500-wide image, and the loop drops what a
    // smaller one cannot hold.
    const std::vector<uint8_t> raw = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    for (size_t i = 0; i < raw.size() && i < gray.size(); ++i) gray[i] = raw[i];
}

void ToImage(const std::vector<unsigned char>& gray, int w, int h, int bits, CRawImage& image) {
    // A refused size leaves the image as Init left it, and the caller still hands it to the
    // detector.
    if (!image.Init(w, h, bits, 300)) return;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = image.m_lpRows[y];
        for (int x = 0; x < w; ++x) {
            const unsigned char v = gray[static_cast<size_t>(y) * w + x];
            if (bits == 8) {
                row[x] = v;
            } else if (bits == 24) {
                // The three channels differ on purpose to the code that reads them: 200 is stored
                // as 200, 55 and 100, so the second channel has the opposite contrast.
                row[3 * x] = v;
                row[3 * x + 1] = static_cast<unsigned char>(255 - v);
                row[3 * x + 2] = static_cast<unsigned char>(v / 2);
            } else if (v < 128) {
                // Dark pixels set bits, highest bit first: x = 10 sets 0x20 in byte 1. Light
                // pixels write nothing and keep what Init put in the row.
                row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
}

// Runs whatever the detector returned. An endpoint may equal the width or height, so in a 100-wide
// image 100 passes and 101 traps; CheckLsd is one pixel stricter when its lines are clamped.
void CheckLines(const CEdgeDrawing& ed, const CRawImage& image) {
    for (const auto* list : {&ed.HorLines(), &ed.VerLines()})
        for (const EdgeDrawingLine& l : *list)
            if (l.x1 < 0 || l.x2 < 0 || l.y1 < 0 || l.y2 < 0 || l.x1 > image.m_nWidth || l.x2 > image.m_nWidth ||
                l.y1 > image.m_nHeight || l.y2 > image.m_nHeight)
                __builtin_trap();
}

// A rectangle inset by a 1/inset of each side, or any other.
tagRECT AnyRect(FuzzedDataProvider& in, int w, int h, int inset) {
    // For a width of 160, an inset of 4 gives 40 to 120 and 16 gives 10 to 150. A side shorter
    // than the inset divides to 0 and is not inset at all.
    if (in.ConsumeBool()) return tagRECT{w / inset, h / inset, w - w / inset, h - h / inset};
    tagRECT r;
    r.left = Coordinate(in, w);
    r.top = Coordinate(in, h);
    r.right = Coordinate(in, w);
    r.bottom = Coordinate(in, h);
    return r;
}

double AnyZoom(FuzzedDataProvider& in) {
    // The last two entries are degenerate: at 1e-6 even a side of 1,500 scales to 0.0015, less
    // than a pixel.
    static const double kZooms[] = {1.0, 0.5, 0.4, 0.3, 0.8, 0.6, 0.0, 1e-6};
    return in.ConsumeBool() ? in.PickValueInArray(kZooms) : in.ConsumeFloatingPointInRange<double>(0.0, 1.0);
}

typedef std::vector<LIINE_INFO> Lines;

// Lines in the image (or mapped back without clamping), ordered as stored.
void CheckLsd(const Lines& hor, const Lines& ver, int w, int h, bool clamped) {
    for (const Lines* list : {&hor, &ver})
        for (const LIINE_INFO& l : *list) {
            // The stored length must match one recomputed from the stored endpoints, so code that
            // moves an endpoint has to update the length as well.
            if (l.length != CPXLineDetector::pxgetDistance(tagPOINT{l.x1, l.y1}, tagPOINT{l.x2, l.y2}))
                __builtin_trap();
            if (l.x1 < 0 || l.y1 < 0 || l.x2 < 0 || l.y2 < 0) __builtin_trap();
            // Lines mapped back without clamping may pass the right and bottom borders, but the
            // check above still forbids negative coordinates for them.
            if (clamped && (l.x1 >= w || l.x2 >= w || l.y1 >= h || l.y2 >= h)) __builtin_trap();
        }
    // Endpoints must be in order too: horizontal lines run left to right, vertical ones top to
    // bottom.
    for (const LIINE_INFO& l : hor)
        if (l.x1 > l.x2) __builtin_trap();
    for (const LIINE_INFO& l : ver)
        if (l.y1 > l.y2) __builtin_trap();
    // Horizontal lines must be sorted by the y of their first point, vertical ones by its x; ties
    // are allowed. Starting at 1 keeps an empty list out of the loop.
    for (size_t i = 1; i < hor.size(); ++i)
        if (hor[i].y1 < hor[i - 1].y1) __builtin_trap();
    for (size_t i = 1; i < ver.size(); ++i)
        if (ver[i].x1 < ver[i - 1].x1) __builtin_trap();
}

// The flags and lists share one order: left, top, right, bottom. With allOrNothing a result of 1
// promises all four sides, each with its flag set and at least one line; without it, a flag may be
// 0.
void CheckSides(int rc, const int flags[4], Lines* const lists[4], bool allOrNothing) {
    if (rc != 0 && rc != 1) __builtin_trap();
    for (int i = 0; i < 4; ++i) {
        // Entries refusing their image at once leave the flags as they were.
        if (flags[i] != 0 && flags[i] != 1 && !(rc == 0 && flags[i] == 7)) __builtin_trap();
        if (allOrNothing && rc == 1 && (flags[i] != 1 || lists[i]->empty())) __builtin_trap();
    }
}

// The side-line entries of CPXLineDetector (entries 3 and up).
void RunDetectorEntry(int entry, FuzzedDataProvider& in, CRawImage& image, int w, int h) {
    // A new detector for each input keeps results from depending on earlier ones, so a failing
    // input can be replayed alone.
    CPXLineDetector d;
    d.setXY_offScale(in.ConsumeIntegralInRange<int>(1, 16));
    Lines l, t, r, b;
    Lines* const lists[4] = {&l, &t, &r, &b};
    // 7 is neither of the valid answers, so CheckSides can tell a flag the entry never wrote from
    // one it set to 0.
    int flags[4] = {7, 7, 7, 7};
    switch (entry) {
    case 3:
    case 4: {
        // This entry gets bare row pointers and no bit count, so other depths must be turned away
        // here: a 1-bit row of 100 pixels needs only 13 bytes, far short of one byte a pixel.
        if (image.m_nBitCount != 8) return;
        const double zoom = AnyZoom(in);
        if (entry == 3) {
            // The horizontal lines go to t and the vertical ones to l, the order CheckLsd expects.
            if (d.pxlsdFrameLine(image.m_lpRows, w, h, zoom, t, l) != 0) __builtin_trap();
            CheckLsd(t, l, w, h, true);
        } else {
            if (d.pxlsdFrameLineForCG(image.m_lpRows, w, h, zoom, t, l) != 0) __builtin_trap();
            CheckLsd(t, l, w, h, false);
        }
        return;
    }
    case 5: {
        const tagRECT inner = AnyRect(in, w, h, 4), outer = AnyRect(in, w, h, 16);
        const int rc = d.pxDetectCardLineBaseED(image, tagRECT{}, inner, outer, AnyZoom(in), l, t, r, b, flags);
        CheckSides(rc, flags, lists, true);
        return;
    }
    case 6: {
        if (image.m_nBitCount != 8) return;
        const int rc = d.pxDetectCardLineBaseED(image.m_lpRows, w, h, AnyRect(in, w, h, 6), AnyZoom(in), l, t, r, b,
                                                flags);
        CheckSides(rc, flags, lists, true);
        return;
    }
    case 7: {
        const tagRECT inner = AnyRect(in, w, h, 4), outer = AnyRect(in, w, h, 16);
        const bool strict = in.ConsumeBool();
        const int rc =
            d.pxDetectCardLineBaseLSDFourEdge(image, tagRECT{}, inner, outer, 0.8, l, t, r, b, flags, strict);
        // The strict flag given to the detector also selects the check: only a strict success has
        // to bring all four sides.
        CheckSides(rc, flags, lists, strict);
        return;
    }
    case 8: {
        const tagRECT inner = AnyRect(in, w, h, 4), outer = AnyRect(in, w, h, 16);
        // No result is checked in this case, so it finds only crashes and what a sanitizer
        // reports.
        const int side = in.ConsumeIntegralInRange<int>(-1, 6);
        if (in.ConsumeBool())
            d.pxDetectCardLineBaseLSDSingleEdge(image, inner, outer, 0.8, l, side);
        else
            d.VspxDetectCardLineBaseLSDSingleEdge(image, l, side);
        return;
    }
    case 9: {
        const int rc = d.pxDetectCardLineBaseRNFALines(image, AnyRect(in, w, h, 6), l, t, r, b, flags);
        CheckSides(rc, flags, lists, true);
        // Success on a 24-bit image counts as a failure: this entry is expected to find lines only
        // at other depths.
        if (rc == 1 && image.m_nBitCount == 24) __builtin_trap();
        return;
    }
    case 10: {
        const int rc = d.RTpxDetectCardLineBaseRNFALines(image, l, t);
        // Only success is tested here: a result of 1 needs a line in both lists, while other
        // values pass unexamined.
        if (rc == 1 && (l.empty() || t.empty())) __builtin_trap();
        return;
    }
    // Only entry 11 arrives here, since the caller passes 3 to 11. The fixed 15 and 20 keep half
    // the draws at ordinary settings, and the ranges add zero, negative and very large ones.
    default: {
        const int threshold = in.ConsumeBool() ? 15 : in.ConsumeIntegralInRange<int>(-5, 1500);
        const int minChain = in.ConsumeBool() ? 20 : in.ConsumeIntegralInRange<int>(-5, 200);
        const bool horizontal = in.ConsumeBool();
        d.pxDetectSingleEdgeBaseED(image, AnyRect(in, w, h, 6), AnyZoom(in), threshold, minChain, l, horizontal);
        return;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Once the bytes run out, the ranged draws return their lower bound, so an empty input still
    // runs: entry 0 on an image that was never filled.
    FuzzedDataProvider in(data, size);
    // 0..2 the detectors themselves, 3..11 the side-line entries.
    const int entry = in.ConsumeIntegralInRange<int>(0, 11);
    // 8 is listed twice, so half the picks are gray; entries 3, 4 and 6 return at once for other
    // depths.
    static const int kBits[] = {8, 8, 24, 1};
    const int bits = in.PickValueInArray(kBits);
    // Edge Drawing up to a million pixels; RNFA (per-pixel angles, all
    // double maps) and LSD up to a quarter of that.
    const bool edgeDrawing = entry <= 1 || entry == 5 || entry == 6 || entry == 11;
    // The loop below halves the larger side until the area fits. 1500 x 1500 ends as 750 x 750
    // under the larger cap and as 375 x 375 under the smaller.
    const int64_t cap = edgeDrawing ? 1000000 : 250000;
    int w = in.ConsumeIntegralInRange<int>(0, 1500);
    int h = in.ConsumeIntegralInRange<int>(0, 1500);
    while (static_cast<int64_t>(w) * h > cap) (w > h ? w : h) /= 2;

    std::vector<unsigned char> gray;
    Paint(in, gray, w, h);
    CRawImage image;
    // One value in sixteen leaves the image as constructed, so each detector also meets one that
    // Init never touched.
    if (in.ConsumeIntegralInRange<int>(0, 15) != 0) ToImage(gray, w, h, bits, image);

    if (entry >= 3) {
        // The image's own size is passed because w and h describe rows that do not exist when it
        // was left unfilled.
        RunDetectorEntry(entry, in, image, image.m_nWidth, image.m_nHeight);
        return 0;
    }

    if (entry == 2) {
        static const float kScales[] = {1.0f, 0.4f, 0.5f, 0.1f, 0.25f};
        const float scale = in.PickValueInArray(kScales);
        const int direction = in.ConsumeIntegralInRange<int>(-1, 8);
        RNFALines rn(in.ConsumeBool() ? 120 : in.ConsumeIntegralInRange<int>(-10, 2000));
        // Lines are fetched even after a failed Process, which must then yield none. VsGetLine
        // receives the same vector, still holding what GetLine left in it.
        const int rc = rn.Process(&image);
        std::vector<Record> lines;
        rn.GetLine(lines, scale, direction);
        if (rc == 0 && !lines.empty()) __builtin_trap();
        rn.VsGetLine(lines, scale, direction);
        return 0;
    }

    tagRECT rect;
    if (in.ConsumeBool()) {
        // Right and bottom are the last pixel here, not one past it, so a zero side gives -1.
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
    // Three results are accepted, -1, 0 and 1, unlike the side-line entries, which may return only
    // 0 or 1.
    if (rc < -1 || rc > 1) __builtin_trap();
    CheckLines(ed, image);
    std::vector<Record> hor, ver;
    // Comes after the run because it reads the lines held in ed; the converted records are not
    // checked.
    ed.GetLine(hor, ver);
    return 0;
}
