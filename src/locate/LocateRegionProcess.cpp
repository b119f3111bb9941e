/*
 * Places a template region in an image from anchors already found, then tightens or widens its
 * sides by what the pixels show. LocateRegion tries the candidate images in turn, prepares each in
 * lr.imgRegion and derives the four sides from anchor positions. ConfirmBoundary then reads that
 * same prepared image, so lr.imgRegion must be filled before it runs. It moves sides by grey
 * statistics, or hands over to ConfirmGap when the region type is 3. Convert scales the template
 * geometry that the other steps rely on.
 */
#include "locate/LocateRegionProcess.h"

#include <algorithm>
#include <cmath>

#include "locate/AnchorProcess.h"
#include "template/TemplateValues.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

// Type 3 makes ConfirmBoundary look for a blank gap in a 1-bit image; other values use the grey
// search.
int CLocateRegionProcess::SetRegionType(int type) {
    m_nRegionType = type;
    return 0;
}

namespace {

// Sides 1 left, 2 right, 3 top, 4 bottom as indexes 0 .. 3.
int32_t& Side(tagRECT& r, int side) {
    switch (side) {
        case 0: return r.left;
        case 1: return r.right;
        case 2: return r.top;
        default: return r.bottom;
    }
}

// Limits a side only towards its own image edge, the last pixel being inclusive: in an image 640
// wide a right side of 700 becomes 639.
int32_t ClampSide(int side, int32_t v, int W, int H) {
    if (side == 0 || side == 2) return std::max(v, 0);
    return std::min(v, (side == 1 ? W : H) - 1);
}

// Whether the side leaves the template rectangle at least as wide.
bool NotNarrowing(int side, int32_t v, const tagRECT& tpl) {
    switch (side) {
        case 0: return v <= tpl.left;
        case 1: return v >= tpl.right;
        case 2: return v <= tpl.top;
        default: return v >= tpl.bottom;
    }
}

std::vector<LIGHTTYPE> LightTypes(const std::vector<int32_t>& types) {
    std::vector<LIGHTTYPE> out;
    for (int32_t t : types) out.push_back(static_cast<LIGHTTYPE>(t));
    return out;
}

}  // namespace

// Returns 0 with rect set from the first image that yields four sides and a non-empty rectangle,
// or 1 if none does.
int CLocateRegionProcess::LocateRegion(CLocateRegion& lr, tagRECT& rect, std::vector<CAnchor>& anchors) {
    CStaticTime scope(std::string("CLocateRegionProcess::LocateRegion"));
    std::vector<LIGHTTYPE> types = LightTypes(lr.vecImageLightType);
    std::vector<int> indexes;
    GetProcessImageIndex(types, indexes);
    CLocateAnchorProcess anchorProcess;
    for (int index : indexes) {
        const CRawImage* source = m_vecImage[static_cast<size_t>(index)];
        if (!source) continue;
        lr.imgRegion = *source;
        // The size is taken before the processing steps run, so sides are clamped to the source
        // image.
        const int W = lr.imgRegion.m_nWidth;
        const int H = lr.imgRegion.m_nHeight;
        for (CProcessImage& step : lr.vecProcessImage) step.ProcessImage(lr.imgRegion);

        bool settled[4] = {false, false, false, false};
        bool hasFallback[4] = {false, false, false, false};
        int32_t fallback[4] = {0, 0, 0, 0};
        for (const CAnchorLocateInfo& info : lr.vecAnchorLocateInfo) {
            if (info.anchorType < 1 || info.anchorType > 4) continue;
            const int side = info.anchorType - 1;
            const CAnchor* a = NamedAnchor(anchors, info.nAnchorIndex);
            if (!a) continue;
            const int32_t v = ClampSide(side, AddClamped(a->anchorPos, info.nDisToAnchor), W, H);
            // A disabled anchor of type 0 only offers a fallback, and the last one listed for a
            // side wins. Other disabled anchors are ignored.
            if (!a->bEnable) {
                if (a->anchorType == 0) {
                    fallback[side] = v;
                    hasFallback[side] = true;
                }
                continue;
            }
            if (settled[side]) continue;
            // The value is written even if it does not settle the side. With m_bRatioConfirmed, a
            // position that would narrow the template stays provisional, and a later anchor or the
            // fallback may replace it.
            Side(rect, side) = v;
            settled[side] = !m_bRatioConfirmed || NotNarrowing(side, v, lr.rcRegion);
        }
        for (int side = 0; side < 4; ++side) {
            if (settled[side] || !hasFallback[side]) continue;
            Side(rect, side) = fallback[side];
            settled[side] = true;
        }
        // One missing side rules out this image, and the next is tried.
        if (!(settled[0] && settled[1] && settled[2] && settled[3])) continue;
        // A fallback may lie inside the template, so the result is widened to cover it.
        if (m_bRatioConfirmed) {
            rect.left = std::min(rect.left, lr.rcRegion.left);
            rect.top = std::min(rect.top, lr.rcRegion.top);
            rect.right = std::max(rect.right, lr.rcRegion.right);
            rect.bottom = std::max(rect.bottom, lr.rcRegion.bottom);
        }
        // The return value is not needed: each non-zero return leaves rect as the anchors set it.
        if (lr.bAccurateLocate) ConfirmBoundary(lr, rect, false, false, false, false);
        anchorProcess.LocateAnchors(lr.vecCLocateAnchor, rect, anchors);
        if (rect.left < rect.right && rect.top < rect.bottom) return 0;
        rect = tagRECT{0, 0, 0, 0};
    }
    return 1;
}

// Finds the first blank run of three columns and the ink after it, then narrows rect to the left
// half of that gap. Returns 2 with rect unchanged if there is none.
int CLocateRegionProcess::ConfirmGap(CLocateRegion& lr, tagRECT& rect) {
    CRawImage& img = lr.imgRegion;
    if (!img.Is1Bit() || !img.HasPixels() || rect.left < 0 || rect.top < 0 || rect.right <= rect.left) return 2;
    const int width = rect.right - rect.left;
    std::vector<PROJINFO> proj(static_cast<size_t>(width), PROJINFO{0, 0, 0});
    m_imageTool.VGetProjInfo(img.m_lpRows, img.m_nWidth, img.m_nHeight, proj.data(), &rect);
    auto blank3 = [&](int i) { return proj[i].nCount == 0 && proj[i + 1].nCount == 0 && proj[i + 2].nCount == 0; };
    auto black3 = [&](int i) { return proj[i].nCount > 0 && proj[i + 1].nCount > 0 && proj[i + 2].nCount > 0; };
    int g = -1;
    for (int i = 0; i <= width - 4; ++i) {
        if (g < 0) {
            // Three columns in a row are required both ways, so one or two black columns do not
            // end the gap.
            if (blank3(i)) g = i;
        } else if (black3(i)) {
            // With left 100, the gap from column 10 and ink from column 30, rect becomes 110 to
            // 110 + 20 / 2 = 120.
            rect.left += g;
            rect.right = rect.left + (i - g) / 2;
            return 0;
        }
    }
    return 2;
}

int CLocateRegionProcess::ConfirmBoundary(CLocateRegion& lr, tagRECT& rect, bool keepLeft, bool keepRight,
                                          bool keepTop, bool keepBottom) {
    CStaticTime scope(std::string("CLocateRegionProcess::ConfirmBoundary"));
    CRawImage& img = lr.imgRegion;
    const int W = img.m_nWidth, H = img.m_nHeight;
    if (rect.right > W || rect.bottom > H) return 1;
    if (keepLeft && keepRight && keepTop && keepBottom) return 0;
    if (m_nRegionType == 3) return ConfirmGap(lr, rect);

    // The histogram search reads grey values inside the image only.
    if (!img.IsGray() || !img.HasPixels() || rect.left < 0 || rect.top < 0 || rect.left >= rect.right ||
        rect.top >= rect.bottom)
        return 2;
    // M and S of the current rectangle are the reference. A background line must differ from M by
    // more than diff and have a spread below S / 3, so S = 45 demands less than 15.
    float M = 0.0f, S = 0.0f;
    m_imageTool.HistogramAnalysis(img.m_lpRows, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                  &M, &S);
    const tagRECT& tpl = lr.rcRegion;
    const float limit = S / 3;
    // Measured spans stop at the image: a template side may lie past it.
    const int colTop = std::max(tpl.top, 0), colBottom = std::min(tpl.bottom, H - 1);
    const int rowLeft = std::max(tpl.left, 0), rowRight = std::min(tpl.right, W - 1);

    auto column = [&](int x, float& m, float& s) {
        if (colBottom < colTop) return false;
        m_imageTool.HistogramAnalysis(img.m_lpRows, x, colTop, 1, colBottom - colTop + 1, &m, &s);
        return true;
    };
    auto row = [&](int y, float& m, float& s) {
        if (rowRight < rowLeft) return false;
        m_imageTool.HistogramAnalysis(img.m_lpRows, rowLeft, y, rowRight - rowLeft + 1, 1, &m, &s);
        return true;
    };
    // Walks from `from` to `to` by `step`; returns true with `stop` at a
    // background line, else false with the best line in `best` (`from`
    // when none was better) and the last line walked in `end`.
    auto search = [&](int from, int to, int step, int lo, int hi, float diff, bool byColumn, int& stop, int& best,
                      int& end) {
        // A line must beat the whole rectangle's spread to count as best. The value is cut to an
        // integer, so after 12.7 is stored as 12 a line with 12.5 is no improvement.
        int bestDev = static_cast<int>(S);
        best = from;
        end = from;
        for (int p = from; step > 0 ? p <= to : p >= to; p += step) {
            if (p < lo || p > hi) continue;
            float m = 0.0f, s = 0.0f;
            if (!(byColumn ? column(p, m, s) : row(p, m, s))) return false;
            end = p;
            if (std::fabs(m - M) > diff && s < limit) {
                // A match on the very last line does not count as a stop; the caller then uses
                // best.
                if (p == to) return false;
                stop = p;
                return true;
            }
            if (s < bestDev) {
                bestDev = static_cast<int>(s);
                best = p;
            }
        }
        return false;
    };
    int stop = 0, best = 0, end = 0;
    if (!keepLeft) {
        // The walk goes outward from the template side to the anchor side. If rect.left already
        // lies inside the template no line is walked, and best brings it back to tpl.left.
        const bool stopped = search(tpl.left, rect.left, -1, 0, W - 1, 15.0f, true, stop, best, end);
        rect.left = std::max(stopped ? stop : best, 0);
    }
    if (!keepRight) {
        const bool stopped = search(tpl.right, rect.right, 1, 0, W - 1, 20.0f, true, stop, best, end);
        rect.right = std::min(stopped ? stop : best, W - 1);
    }
    if (!keepTop) {
        const bool stopped = search(tpl.top, rect.top, -1, 0, H - 1, 20.0f, false, stop, best, end);
        // Unlike the other sides, the top goes to the last row walked when no row was better: with
        // template top 50 and rect.top 30 it becomes 30, not 50.
        rect.top = std::max(stopped ? stop : (best < tpl.top ? best : end), 0);
    }
    if (!keepBottom) {
        const bool stopped = search(tpl.bottom, rect.bottom, 1, 0, H - 1, 20.0f, false, stop, best, end);
        rect.bottom = std::min(stopped ? stop : best, H - 1);
    }
    return 0;
}

// Anchors, region and processing steps must be scaled by the same factors, or offsets and sides
// would no longer fit together. Each call scales the stored values in place, so calls add up.
int CLocateRegionProcess::Convert(CLocateRegion& lr, int w, int h) {
    for (CAnchorLocateInfo& info : lr.vecAnchorLocateInfo) info.Convert(w, h);
    lr.rcRegion.left = ScaleByFactor(lr.rcRegion.left, w);
    lr.rcRegion.right = ScaleByFactor(lr.rcRegion.right, w);
    lr.rcRegion.top = ScaleByFactor(lr.rcRegion.top, h);
    lr.rcRegion.bottom = ScaleByFactor(lr.rcRegion.bottom, h);
    for (CProcessImage& step : lr.vecProcessImage) step.Convert(w, h);
    return 1;
}

}  // namespace libPelvarodinex
