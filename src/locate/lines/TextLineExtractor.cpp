/*
 * Turns the connected components of a 1-bit image into text lines and hands those lines to a
 * region's template lines. getTextLines does the geometry: it sums a row profile from
 * character-sized boxes, cuts it into bands, deals the boxes to the bands and drops boxes far from
 * a fitted line. LocateLineByCc then filters the bands by size, pairs them with template lines
 * from the front or the back, and crops the line images. Bands and box lists are parallel vectors
 * throughout, so whatever removes an entry from one must remove it from the other.
 */
#include "locate/lines/TextLineExtractor.h"

#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "lines/core/LineMath.h"
#include "locate/lines/LocateLineProcess.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

using pxlines::SaturateToInt;
using pxlines::TruncToInt;

namespace {

// Shared rows of two boxes; zero or negative when they only touch or lie apart, so BestBand, which
// starts from 0, never picks such a band.
int64_t Overlap(const tagRECT& a, const tagRECT& b) {
    return static_cast<int64_t>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
}

// Index of the band of largest positive vertical overlap (the first on
// ties), or -1.
int BestBand(const tagRECT& box, const std::vector<tagRECT>& bands) {
    int best = -1;
    int64_t most = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const int64_t o = Overlap(box, bands[i]);
        if (o > most) {
            most = o;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void Grow(tagRECT& band, const std::vector<tagRECT>& boxes) {
    for (const tagRECT& b : boxes) {
        band.left = std::min(band.left, b.left);
        band.top = std::min(band.top, b.top);
        band.right = std::max(band.right, b.right);
        band.bottom = std::max(band.bottom, b.bottom);
    }
}

// Both ends count as inside, so a range whose low end exceeds its high end accepts nothing.
bool InRange(int64_t v, int64_t lo, int64_t hi) { return lo <= v && v <= hi; }

}  // namespace

// Median of three: for 1, 5, 3 it takes max(min(1,5), min(5,3)) = max(1, 3) = 3.
int CTextLineExtractor::mid3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

bool CTextLineExtractor::sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

int CTextLineExtractor::getComponent(CRawImage& image, std::vector<tagRECT>& boxes) {
    boxes.clear();
    std::vector<tagRECT> buffer(static_cast<size_t>(kMaxComponents));
    int count = kMaxComponents;
    // Failure also returns 1, so the empty list is its only sign. getTextLines then finds no bands
    // but still returns true.
    if (!image.GetConnectedComponent(1, buffer.data(), count)) return 1;
    const int w = image.m_nWidth, h = image.m_nHeight;
    for (int i = 0; i < count && i < kMaxComponents; ++i) {
        const tagRECT& b = buffer[static_cast<size_t>(i)];
        boxes.push_back(tagRECT{std::max(b.left - 1, 0), std::max(b.top - 1, 0), std::min(b.right + 1, w - 1),
                                std::min(b.bottom + 1, h - 1)});
    }
    return 1;
}

int CTextLineExtractor::calTextLinePos(double* profile, int rows, int width, std::vector<tagRECT>& bands) {
    int y = 0;
    while (y < rows) {
        if (!(profile[y] > 0.5)) {
            ++y;
            continue;
        }
        const int start = y;
        int end = y + 1;
        while (end < rows && profile[end] >= 0.5) ++end;
        // A run still open at the last row is not reported as a band.
        if (end >= rows) break;
        bands.push_back(tagRECT{0, start, width - 1, end});
        y = end + 1;
    }
    return 0;
}

// Needs three boxes. For centres (0,1), (2,2), (4,3) the sums give num = 12 and dx = 24, so slope
// is 0.5 and intercept (6 - 3) / 3 = 1. The outputs are left untouched when 0 is returned.
int CTextLineExtractor::makeLine(std::vector<tagRECT>& boxes, int mode, float& kind, float& intercept, float& slope) {
    if (boxes.size() < 3) return 0;
    // 64-bit sums, as the character location does.
    int64_t n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (const tagRECT& b : boxes) {
        const int64_t x = (static_cast<int64_t>(b.left) + b.right) / 2;
        const int64_t y = mode == 0 ? (static_cast<int64_t>(b.top) + b.bottom) / 2 : b.bottom;
        ++n;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    const float num = static_cast<float>(n * sxy - sx * sy);
    const int64_t dx = n * sxx - sx * sx;
    const int64_t dy = n * syy - sy * sy;
    if (dx != 0) {
        slope = num / static_cast<float>(dx);
        intercept = (static_cast<float>(sy) - slope * static_cast<float>(sx)) / static_cast<float>(n);
        kind = 1;
        return 1;
    }
    // dx is 0 only when the x values are all equal, and then num is 0 too. Slope comes out as 0
    // and intercept as minus the common x: three centres at x = 10 give -10, with kind 0 marking
    // the upright line.
    if (dy != 0) {
        slope = num / static_cast<float>(dy);
        intercept = -(static_cast<float>(sx) - slope * static_cast<float>(sy)) / static_cast<float>(n);
        kind = 0;
        return 1;
    }
    return 0;
}

bool CTextLineExtractor::getTextLines(CRawImage& image, std::vector<tagRECT>& bands,
                                      std::vector<std::vector<tagRECT>>& boxes, int minH, int maxH) {
    bands.clear();
    boxes.clear();
    if (image.IsEmpty() || image.m_nBitCount != 1) return false;
    const int W = image.m_nWidth, H = image.m_nHeight;
    std::vector<tagRECT> all;
    getComponent(image, all);

    std::vector<double> P(static_cast<size_t>(H), 0.0);
    // Each box adds a triangle, 0 at its top row and 1 at mid-height, so rows between lines stay
    // low even where boxes of neighbouring lines slightly overlap. For top 10 and bottom 20, row
    // 12 gets 0.4 and row 15 gets 1.
    for (const tagRECT& b : all) {
        const int h = b.bottom - b.top;
        if (h < minH || h > maxH || h <= 0) continue;
        for (int y = std::max(b.top, 0); y < b.bottom && y < H; ++y)
            P[static_cast<size_t>(y)] += 1.0 - static_cast<double>(std::abs(b.top + b.bottom - 2 * y)) / h;
    }
    // The median must read unsmoothed neighbours, hence the copy. Truncation turns sums under 1
    // into 0: three boxes spanning 10 to 20 leave rows 12 to 18 set, while a lone box peaks in one
    // row at most and the median removes it. The first and last rows keep their raw sums.
    const std::vector<double> P0 = P;
    for (int y = 1; y + 1 < H; ++y)
        P[static_cast<size_t>(y)] = mid3(TruncToInt(P0[static_cast<size_t>(y - 1)]), TruncToInt(P0[static_cast<size_t>(y)]),
                                         TruncToInt(P0[static_cast<size_t>(y + 1)]));
    std::vector<tagRECT> found;
    calTextLinePos(P.data(), H, W, found);
    for (const tagRECT& b : found)
        if (b.bottom - b.top >= minH) bands.push_back(b);
    // Left and right start inverted so that Grow can shrink-wrap them to the boxes; top and bottom
    // keep the profile rows. hb, the tallest band, sets the size limits below.
    int64_t hb = 0;
    for (tagRECT& b : bands) {
        b.left = W - 1;
        b.right = 0;
        hb = std::max<int64_t>(hb, b.bottom - b.top);
    }
    boxes.assign(bands.size(), std::vector<tagRECT>());

    std::vector<tagRECT> aside;
    // All components are dealt here, including small ones that the profile left out. With hb = 20,
    // a box over 40 tall or 60 wide is skipped. Bands do not grow during this pass, so the outcome
    // does not depend on box order.
    for (const tagRECT& b : all) {
        const int64_t h = static_cast<int64_t>(b.bottom) - b.top, w = static_cast<int64_t>(b.right) - b.left;
        if (h > 2 * hb || w > 3 * hb) continue;
        const int band = BestBand(b, bands);
        if (band >= 0)
            boxes[static_cast<size_t>(band)].push_back(b);
        else
            aside.push_back(b);
    }
    // Growing first gives the boxes set aside, such as marks just above or below the profile rows,
    // a second chance to overlap a band.
    for (size_t i = 0; i < bands.size(); ++i) Grow(bands[i], boxes[i]);
    for (const tagRECT& b : aside) {
        const int band = BestBand(b, bands);
        if (band >= 0) boxes[static_cast<size_t>(band)].push_back(b);
    }
    // Going backwards keeps the remaining indices valid while both lists are erased in step.
    for (size_t i = bands.size(); i-- > 0;)
        if (boxes[i].empty()) {
            bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(i));
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
        }
    for (size_t i = 0; i < bands.size(); ++i) {
        std::vector<tagRECT>& list = boxes[i];
        std::sort(list.begin(), list.end(), sort_x);
        int64_t sum = 0;
        for (const tagRECT& b : list) sum += (static_cast<int64_t>(b.top) + b.bottom) / 2;
        const int64_t c = sum / std::max<int64_t>(static_cast<int64_t>(list.size()), 1);
        // The line is fitted only through boxes near the mean centre, so that marks and stray
        // boxes do not tilt it. With minH = 20, a centre must lie less than 6 rows from the mean
        // to join the fit.
        std::vector<tagRECT> near;
        for (const tagRECT& b : list)
            if (std::llabs((static_cast<int64_t>(b.top) + b.bottom) / 2 - c) < minH / 3) near.push_back(b);
        float kind = 0, intercept = 0, slope = 0;
        // With fewer than three near boxes no line is fitted and the whole list stays. Otherwise
        // boxes within 2 * minH / 3 of the line remain, 13 rows for minH = 20. The band keeps the
        // extent it gained from boxes dropped here in the earlier Grow.
        if (makeLine(near, 0, kind, intercept, slope)) {
            std::vector<tagRECT> kept;
            for (const tagRECT& b : list) {
                const int64_t cx = (static_cast<int64_t>(b.left) + b.right) / 2;
                const int64_t cy = (static_cast<int64_t>(b.top) + b.bottom) / 2;
                const int64_t fitted = TruncToInt(intercept + slope * static_cast<float>(cx));
                if (std::llabs(fitted - cy) <= 2 * static_cast<int64_t>(minH) / 3) kept.push_back(b);
            }
            list.swap(kept);
        }
        Grow(bands[i], list);
    }
    return true;
}

// The failure returns all come before vecLine or vecLocateRect is changed, so a caller can try
// another method on the same region.
int CLocateLineProcess::LocateLineByCc(CRegion& region, CRawImage& grey) {
    CStaticTime scope(std::string("CLocateLineProcess::LocateLineByCc"));
    CLocateInfo& I = region.locateLine.locateInfo;
    CTextLineExtractor extractor;
    std::vector<tagRECT> bands;
    std::vector<std::vector<tagRECT>> boxes;
    if (!extractor.getTextLines(I.imgWork, bands, boxes, I.nMinHeight, I.nMaxHeight)) return 1;
    if (static_cast<int64_t>(bands.size()) < I.nMinElementNum) return 2;
    std::vector<tagRECT> candRect;
    std::vector<std::vector<tagRECT>> candBoxes;
    for (size_t i = 0; i < bands.size(); ++i) {
        const tagRECT& b = bands[i];
        if (!InRange(static_cast<int64_t>(b.right) - b.left, I.nMinWidth, I.nMaxWidth) ||
            !InRange(static_cast<int64_t>(b.bottom) - b.top, I.nMinHeight, I.nMaxHeight))
            continue;
        candRect.push_back(b);
        candBoxes.push_back(boxes[i]);
    }
    if (static_cast<int64_t>(candRect.size()) < I.nMinElementNum) return 2;
    if (region.vecLine.empty()) return 3;

    const size_t m = region.vecLine.size();
    std::vector<bool> filled(m, false);
    std::vector<tagRECT> slotRect(m);
    std::vector<std::vector<tagRECT>> slotBoxes(m);
    // The first template line decides the direction for the whole region. With box counts 8, 12,
    // 9, all in range, and two templates, forward matching takes 8 and 12, backward 12 and 9.
    const bool forward = !region.vecLine.front().bEndOffset;
    if (forward) {
        size_t c = 0;
        for (size_t t = 0; t < m && c < candRect.size(); ++t) {
            const CLocateInfo& T = region.vecLine[t].recogInfo.locateInfo;
            while (c < candRect.size()) {
                // A candidate is used up even when its box count does not fit, so later templates
                // never see it and vertical order is kept.
                const size_t k = c++;
                if (!InRange(static_cast<int64_t>(candBoxes[k].size()), T.nMinElementNum, T.nMaxElementNum)) continue;
                filled[t] = true;
                slotRect[t] = candRect[k];
                slotBoxes[t] = candBoxes[k];
                break;
            }
        }
    } else {
        size_t c = candRect.size();
        for (size_t t = m; t-- > 0 && c > 0;) {
            const CLocateInfo& T = region.vecLine[t].recogInfo.locateInfo;
            while (c > 0) {
                const size_t k = --c;
                // Going backward, boxes narrower than half the template's minimum width are
                // dropped before counting, and the reduced list is what the line receives.
                std::vector<tagRECT> list;
                for (const tagRECT& b : candBoxes[k])
                    if (static_cast<int64_t>(b.right) - b.left >= T.nMinWidth / 2) list.push_back(b);
                if (!InRange(static_cast<int64_t>(list.size()), T.nMinElementNum, T.nMaxElementNum)) continue;
                filled[t] = true;
                slotRect[t] = candRect[k];
                slotBoxes[t] = list;
                break;
            }
        }
    }
    // The filled slots, in template order; surplus ones go from the end
    // (forward) or the front (backward).
    std::vector<size_t> slots;
    for (size_t t = 0; t < m; ++t)
        if (filled[t]) slots.push_back(t);
    // Here the element limits count lines, whereas in a template line they count boxes. -1 means
    // no upper limit.
    if (I.nMaxElementNum != -1) {
        const size_t limit = static_cast<size_t>(std::max(I.nMaxElementNum, 0));
        while (slots.size() > limit) {
            if (forward)
                slots.pop_back();
            else
                slots.erase(slots.begin());
        }
    }
    const size_t count = slots.size();
    if (static_cast<int64_t>(count) < I.nMinElementNum) return 3;
    std::vector<CLine>& lines = region.vecLine;
    // A template stays unfilled only when candidates run out, so filled slots form a prefix
    // (forward) or a suffix (backward), and trimming preserves that. Each rectangle therefore
    // lands in the template that accepted it, and the unfilled templates are removed.
    if (forward) {
        for (size_t i = 0; i < count; ++i) {
            lines[i].rcLine = slotRect[slots[i]];
            lines[i].recogInfo.locateInfo.vecLocateRect = slotBoxes[slots[i]];
        }
        lines.resize(count);
    } else {
        const size_t base = m - count;
        for (size_t i = 0; i < count; ++i) {
            lines[base + i].rcLine = slotRect[slots[i]];
            lines[base + i].recogInfo.locateInfo.vecLocateRect = slotBoxes[slots[i]];
        }
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(base));
    }
    const tagRECT G = region.rcRegion;
    // Crops need r in region-image coordinates, so rcLine is shifted only afterwards. With the
    // region at (100,50), line (10,20,200,45) becomes (110,70,300,95), and its box (15,22,30,44)
    // becomes (5,2,20,24), relative to the line's crop.
    for (CLine& L : lines) {
        const tagRECT r = L.rcLine;
        L.recogInfo.imgGray.Unload();
        if (!grey.IsEmpty()) grey.Crop(&L.recogInfo.imgGray, r);
        L.recogInfo.imgBinary.Unload();
        I.imgWork.Crop(&L.recogInfo.imgBinary, r);
        const tagRECT card{SaturateToInt(static_cast<int64_t>(r.left) + G.left),
                           SaturateToInt(static_cast<int64_t>(r.top) + G.top),
                           SaturateToInt(static_cast<int64_t>(r.right) + G.left),
                           SaturateToInt(static_cast<int64_t>(r.bottom) + G.top)};
        I.vecLocateRect.push_back(card);
        for (tagRECT& b : L.recogInfo.locateInfo.vecLocateRect)
            b = tagRECT{b.left - r.left, b.top - r.top, b.right - r.left, b.bottom - r.top};
        L.rcLine = card;
    }
    return 0;
}

}  // namespace libPelvarodinex
