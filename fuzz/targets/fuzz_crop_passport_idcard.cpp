// The passport corner finder, the passport pipeline and the identity-card
// fallback crop on fuzzed images (sizes, bit counts, pixels or a painted
// page with a zone-like row of marks) and target sizes; and their steps on
// fuzzed zone rows, page rectangles and side lines with coordinates far
// beyond any image: the page estimates, the side choices, the edge
// scoring and filter and the corner confirmations with their white border.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "crop/CloudPTIDCard.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/still/CloudGeneral.h"

namespace {

using Rows = std::vector<std::vector<tagRECT>>;

// The crossings of the crop object and of the corner finder (other
// subsystems) take coordinates as images give them: the passport side
// choice and the passport corner steps are fuzzed within +/- 16,000
// (g_wide false), the identity-card steps over the whole int range.
bool g_wide = true;

// Half of the draws fall within 20 of the image, for example -20 to 180 for an extent of 160, so
// that steps get past their range tests. Only case 0 depends on g_wide.
int Coord(FuzzedDataProvider& in, int extent) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return g_wide ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int>(-16000, 16000);
        case 1: return in.ConsumeIntegralInRange<int>(-20000, 20000);
        default: return in.ConsumeIntegralInRange<int>(-20, extent + 20);
    }
}

// The corners are drawn independently, so left may exceed right and top may exceed bottom. The
// braces fix the order in which the fuzz bytes are used.
tagRECT Rect(FuzzedDataProvider& in, int w, int h) {
    return tagRECT{Coord(in, w), Coord(in, h), Coord(in, w), Coord(in, h)};
}

// Angle and length are drawn apart from the end points and may contradict them, so a step cannot
// count on the fields agreeing.
LIINE_INFO Line(FuzzedDataProvider& in, int w, int h) {
    LIINE_INFO l{};
    l.x1 = Coord(in, w), l.y1 = Coord(in, h), l.x2 = Coord(in, w), l.y2 = Coord(in, h);
    l.angle = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 359) : in.ConsumeIntegral<int32_t>();
    l.length = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 2 * (w + h)) : in.ConsumeIntegral<int32_t>();
    l.score = in.ConsumeIntegral<int32_t>();
    return l;
}

std::vector<LIINE_INFO> Lines(FuzzedDataProvider& in, int w, int h) {
    std::vector<LIINE_INFO> v(in.ConsumeIntegralInRange<size_t>(0, 8));
    for (LIINE_INFO& l : v) l = Line(in, w, h);
    return v;
}

// Both no rows at all and rows without boxes are possible, so callers have to test before they
// index.
Rows ZoneRows(FuzzedDataProvider& in, int w, int h) {
    Rows rows(in.ConsumeIntegralInRange<size_t>(0, 3));
    for (auto& row : rows) {
        row.resize(in.ConsumeIntegralInRange<size_t>(0, 50));
        for (tagRECT& r : row) r = Rect(in, w, h);
    }
    return rows;
}

// If Init fails the function returns early and leaves the image as it was, and the caller still
// passes it on.
void MakeImage(FuzzedDataProvider& in, CRawImage& img) {
    static const int kBits[] = {1, 8, 24};
    const int bits = kBits[in.ConsumeIntegralInRange<int>(0, 2)];
    const int w = in.ConsumeIntegralInRange<int>(1, 220), h = in.ConsumeIntegralInRange<int>(1, 160);
    if (!img.Init(w, h, bits, 300)) return;
    const bool painted = in.ConsumeBool();
    const int bpp = bits == 24 ? 3 : 1;
    // One-bit rows round up to whole bytes, so a width of 10 takes 2 bytes. Only pixel bytes are
    // written, not the padding behind them.
    const int rowBytes = bits == 1 ? (w + 7) / 8 : w * bpp;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < rowBytes; ++x) {
            uint8_t v;
            if (painted) {
                // A light page on a dark ground with a row of dark marks
                // near its bottom.
                const int px = bits == 1 ? x * 8 : x / bpp;
                // For a 200 by 80 image the page covers columns 21 to 179 and rows 11 to 69. In
                // one-bit images px is the first pixel of the byte, so the edges move in steps of
                // 8.
                const bool page = px > w / 10 && px < w - w / 10 && y > h / 8 && y < h - h / 8;
                // With a height of 80 the marks lie in rows 61 to 66, as stripes 3 pixels wide
                // with gaps of 3.
                const bool mark = page && y > h - h / 4 && y < h - h / 6 && (px / 3) % 2 == 0;
                v = mark ? 20 : page ? 230 : 60;
                // One-bit images replace the gray levels: marks become alternating bits, while
                // page and ground are both 0.
                if (bits == 1) v = mark ? 0xAA : 0;
            } else {
                // Once the data runs out each draw gives 0, so the rest of the picture is filled
                // with zero bytes.
                v = in.ConsumeIntegral<uint8_t>();
            }
            img.m_lpRows[y][x] = v;
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Modes 0 to 2 run whole pipelines on a picture; modes 3 to 5 call single steps on made-up
    // geometry and never reach MakeImage.
    const int mode = in.ConsumeIntegralInRange<int>(0, 5);
    const int dstW = in.ConsumeIntegralInRange<int>(-2, 300), dstH = in.ConsumeIntegralInRange<int>(-2, 300);
    if (mode <= 2) {
        CRawImage img;
        MakeImage(in, img);
        if (mode == 0) {
            CConfirmIDCardCorners finder;
            const int r = finder.FindCornersCloudOrMBPassport(img, dstW, dstH);
            // A result of 0 must come with an image that has pixels.
            if (r == 0 && !img.HasPixels()) __builtin_trap();
        } else if (mode == 1) {
            static const int kTypes[] = {0, 2, 3, 1};
            CloudPTIDCard card;
            // The height goes before the width here and in ProcessPassportEx, the reverse of
            // FindCornersCloudOrMBPassport.
            const bool ok = card.Process(kTypes[in.ConsumeIntegralInRange<int>(0, 3)], img, dstH, dstW);
            std::vector<CRawImage> crops;
            // GetPTResult is asked only after Process succeeded, and must then not return 0.
            if (ok && card.GetPTResult(crops) == 0) __builtin_trap();
        } else {
            CCloudGeneral cg;
            std::vector<CRawImage> crops;
            const int r = cg.ProcessPassportEx(crops, &img, 13, dstH, dstW);
            // The type passed in, 13, is also the result that promises at least one crop.
            if (r == 13 && crops.empty()) __builtin_trap();
        }
        return 0;
    }

    const int w = in.ConsumeIntegralInRange<int>(2, 160), h = in.ConsumeIntegralInRange<int>(2, 120);
    CRawImage img;
    img.Init(w, h, in.ConsumeBool() ? 8 : 24, 300);
    // The flag is global and keeps its value between inputs, so it must be set on each run before
    // the first Coord call.
    g_wide = mode == 5;
    if (mode == 3) {
        CCloudGeneral cg;
        // Half the time the work size equals the image size; otherwise it can be negative or far
        // larger than the picture.
        cg.m_nWorkWidth = in.ConsumeBool() ? w : Coord(in, w);
        cg.m_nWorkHeight = in.ConsumeBool() ? h : Coord(in, h);
        cg.m_bMRZTop = in.ConsumeBool();
        cg.m_imgSrc = img;
        Rows rows = ZoneRows(in, w, h);
        libIPLayout::CAutoLayout layout;
        for (size_t i = in.ConsumeIntegralInRange<size_t>(0, 4); i > 0; --i) {
            libIPLayout::TextLineInfo t;
            t.m_rcLine = Rect(in, w, h);
            // All blocks of a line are copies of the line's own rectangle, and the count may be 0.
            t.m_vecBlocks.resize(in.ConsumeIntegralInRange<size_t>(0, 60), t.m_rcLine);
            layout.m_vecTextLines.push_back(t);
        }
        tagRECT page = Rect(in, w, h);
        cg.CalPassportRegionByMRZ(page, rows, layout);
        // Half the runs keep the rectangle the estimate step worked on, the others swap in an
        // unrelated one, so the side choice is tried with both.
        if (in.ConsumeBool()) page = Rect(in, w, h);
        std::vector<LIINE_INFO> L = Lines(in, w, h), R = Lines(in, w, h), T = Lines(in, w, h), B = Lines(in, w, h);
        std::vector<FOUR_POINTS> out;
        bool found = false;
        cg.SelectLinePassPort(page, rows, L, R, T, B, out, found);
        // Found means exactly one quadrilateral in the output.
        if (found && out.size() != 1) __builtin_trap();
        // The empty test guards rows[0], since ZoneRows may return no rows.
        std::vector<tagRECT> boxes = rows.empty() ? std::vector<tagRECT>() : rows[0];
        CCloudGeneral::FiltCCNByValid(boxes);
        CRawImage bin;
        bin.Init(w, h, 1, 300);
        Rows zone;
        cg.GetMRZNEW(zone, layout, bin);
        CCloudGeneral::HalfTurnBox(Rect(in, w, h), Coord(in, w), Coord(in, h));
    } else if (mode == 4) {
        CConfirmIDCardCorners finder;
        finder.m_nImgWidth = w;
        finder.m_nImgHeight = h;
        finder.m_dSkewAngle = in.ConsumeFloatingPointInRange<double>(-400, 400);
        Rows zone = ZoneRows(in, w, h);
        const int direction = in.ConsumeIntegralInRange<int>(-1, 4);
        tagRECT page, inner, outer;
        finder.CalPassportRegionBaseMRZ(page, zone, direction);
        if (in.ConsumeBool()) page = Rect(in, w, h);
        const tagRECT region = Rect(in, w, h);
        finder.CalMinMaxROIBaseTextRegionMRZ(inner, outer, region, page, zone, direction);
        std::vector<libIPLayout::TextLineInfo> text(in.ConsumeIntegralInRange<size_t>(0, 5));
        for (auto& t : text) t.m_rcLine = Rect(in, w, h);
        tagRECT textRegion;
        CConfirmIDCardCorners::confirmTextLineRegion(textRegion, text, in.ConsumeIntegralInRange<int>(-1, 6),
                                                     in.ConsumeBool(), Coord(in, h), Coord(in, w));
        LIINE_INFO best[4];
        bool all = true;
        // Edges are numbered from 1 while best is indexed from 0, so edge 3 lands in best[2].
        for (int edge = 1; edge <= 4; ++edge) {
            std::vector<LIINE_INFO> scored;
            CConfirmIDCardCorners::SelectEdgeLinePassport(scored, page, inner, Lines(in, w, h), edge);
            // scored[0] is read only after the filter returned true, so true has to mean that at
            // least one line is left. Otherwise a random line stands in and the confirmation still
            // runs.
            if (finder.FilterPassportEdgeLine(scored, zone, text, direction, edge, page)) best[edge - 1] = scored[0];
            else best[edge - 1] = Line(in, w, h), all = false;
        }
        (void)all;
        std::vector<tagPOINT> corners;
        bool expanded = false;
        // The order is best[0], best[2], best[1], best[3], which is edges 1, 3, 2, 4. Renumbering
        // the edges in the loop above means changing this call as well.
        const int r = finder.ConfirmPassportCorners(corners, img, expanded, best[0], best[2], best[1], best[3], direction);
        if (r == 0 && corners.size() != 4) __builtin_trap();
    } else {
        CloudPTIDCard card;
        card.m_nWidth = w, card.m_nHeight = h;
        // The members are filled by position, so a change in the member order of IDCardInfo would
        // change what these draws mean.
        card.m_cardInfo = IDCardInfo{Rect(in, w, h), in.ConsumeFloatingPointInRange<float>(-1, 1),
                                     in.ConsumeIntegralInRange<int>(-1, 4), in.ConsumeBool(),
                                     in.ConsumeIntegralInRange<int>(-1, 2)};
        card.m_rcKeyLine = Rect(in, w, h);
        // This runs on the object, so the size, card info and key line are set before it, and the
        // edge selection follows it.
        card.SetMinMaxROIRegion(card.m_cardInfo.rcCard, card.m_cardInfo.nSide, card.m_cardInfo.nDirect);
        std::vector<LIINE_INFO> L = Lines(in, w, h), T = Lines(in, w, h), R = Lines(in, w, h), B = Lines(in, w, h);
        // The first line of each list is read only on success, so success has to leave all four
        // lists non-empty, although Lines can return empty ones.
        if (card.SelectFourEdgeLine(L, T, R, B)) {
            CRawImage padded;
            bool expanded = false;
            tagPOINT out[4];
            card.ConfirmCorners(img, padded, expanded, L[0], T[0], R[0], B[0], out);
        }
        // The confirmation runs again on lines that passed no selection, so it is exercised even
        // when the selection above refuses. Fresh outputs keep the first call's results out of
        // this one.
        LIINE_INFO l[4] = {Line(in, w, h), Line(in, w, h), Line(in, w, h), Line(in, w, h)};
        CRawImage padded;
        bool expanded = false;
        tagPOINT out[4];
        card.ConfirmCorners(img, padded, expanded, l[0], l[1], l[2], l[3], out);
        card.ImgCropAndRotate(img);
    }
    return 0;
}
