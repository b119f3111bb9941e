// The machine-readable zone of a passport page: its rows, their measures,
// the page rectangle they imply and the one-line fallback search.
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <climits>

#include "crop/PassportZoneSearch.h"
#include "crop/still/CloudGeneral.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

int ClampInt(int64_t v) { return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v))); }
int ClampInt(double v) {
    if (!(v > -2147483648.0)) return INT_MIN;
    if (!(v < 2147483647.0)) return INT_MAX;
    return static_cast<int>(v);
}
tagRECT Union(const tagRECT& a, const tagRECT& b) {
    return tagRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

}  // namespace

// Entry 0 of a row is the row's own box, so measuring starts at entry 1. Rows without characters
// still answer 1, with means of 0 and maxima of INT_MIN.
int CCloudGeneral::CalMRZElem(const ZoneRows& rows, int& maxH, int& maxW, int& meanW, int& meanH) {
    if (rows.empty()) return 0;
    int64_t mh = INT_MIN, mw = INT_MIN, sumW = 0, sumH = 0, n = 0;
    for (const std::vector<tagRECT>& row : rows)
        for (size_t i = 1; i < row.size(); ++i) {
            const int64_t h = static_cast<int64_t>(row[i].bottom) - row[i].top;
            const int64_t w = static_cast<int64_t>(row[i].right) - row[i].left;
            mh = std::max(mh, h), mw = std::max(mw, w);
            sumW += w, sumH += h, ++n;
        }
    n = std::max<int64_t>(n, 1);
    maxH = ClampInt(mh), maxW = ClampInt(mw);
    meanW = ClampInt(sumW / n), meanH = ClampInt(sumH / n);
    return 1;
}

// Judges whether a lone row is the upper one of the zone by counting text blocks within three row
// heights above and below it; a tie counts as upper. top is raised but not lowered here, so it
// must be false beforehand.
int CCloudGeneral::CheckIsTopMRZ(bool& top, tagRECT box, const CAutoLayout& layout) const {
    const int64_t h = static_cast<int64_t>(box.bottom) - box.top;
    const int64_t upper = std::max<int64_t>(0, box.top - 3 * h);
    const int64_t lower = std::min<int64_t>(static_cast<int64_t>(m_nWorkHeight) - 1, box.bottom + 3 * h);
    int64_t above = 0, below = 0;
    for (const TextLineInfo& line : layout.m_vecTextLines) {
        const tagRECT& r = line.m_rcLine;
        if (r.left <= 1) continue;
        const int64_t n = static_cast<int64_t>(line.m_vecBlocks.size());
        if (r.right < box.right && r.top > upper && r.bottom < box.top) above += n;
        if (r.right < static_cast<int64_t>(m_nWorkWidth) - 1 && r.top > box.bottom && r.bottom < lower) below += n;
    }
    if (above <= below) top = true;
    return 1;
}

int CCloudGeneral::CalPassportRegionByMRZ(tagRECT& rc, const ZoneRows& rows, const CAutoLayout& layout) {
    if (rows.empty()) return 0;
    rc = tagRECT{0, 0, 0, 0};
    int maxH = 0, maxW = 0, meanW = 0, meanH = 0;
    CalMRZElem(rows, maxH, maxW, meanW, meanH);
    // One tall box must not stretch the page: with a mean of 20 a maximum of 26 falls back to 20,
    // while 25 stays.
    if (static_cast<int64_t>(meanH) < 4 * (static_cast<int64_t>(maxH) - meanH)) maxH = meanH;
    // P is the expected page height and Q the width, in the ratio 88 to 125. Characters 20 high
    // give 640 and 909.
    const int64_t P = 16 * (static_cast<int64_t>(maxH) + meanH);
    const int64_t Q = 125 * P / 88;

    tagRECT box = rows[0].empty() ? tagRECT{0, 0, 0, 0} : rows[0][0];
    // Parts of 88 between the row's bottom and the page's lower edge: 7 below the last row, 15
    // when a second row should still follow.
    int g = 7;
    if (rows.size() >= 2) {
        if (!rows[1].empty() && rows[1][0].bottom > box.bottom) box = rows[1][0];
    } else {
        CheckIsTopMRZ(m_bMRZTop, box, layout);
        if (m_bMRZTop) g = 15;
    }
    const int64_t W1 = static_cast<int64_t>(m_nWorkWidth) - 1, H1 = static_cast<int64_t>(m_nWorkHeight) - 1;
    const double p = static_cast<double>(P), q = static_cast<double>(Q);
    // With P 640, g 7 and a row bottom at 900, the page runs from 310 to 950. Trimming to the
    // image can shorten it, and the 0.75 test below reacts to that.
    int64_t bottom = std::min<int64_t>(H1, ClampInt(box.bottom + p * g / 88));
    int64_t left = std::max<int64_t>(1, ClampInt(box.left - q * 6 / 125));
    int64_t top = std::max<int64_t>(1, bottom - P);
    int64_t right = std::min<int64_t>(W1, ClampInt(box.right + q * 8 / 125));
    bool long40 = false;
    for (const std::vector<tagRECT>& row : rows)
        if (row.size() > 40) long40 = true;  // more than 39 character boxes
    // With no row above 40 entries the right margin grows from 8 to about 15.6 parts of 125.
    if (!long40) right = std::min<int64_t>(W1, ClampInt(box.right + q * 0.125));
    if (static_cast<double>(bottom - top) < 0.75 * p) {
        // Cut at the top: the page is taken to lie on the far side of the zone.
        m_bPageUpsideDown = true;
        // Now the zone sits at the page's upper edge: 15 parts when another row lies above box, 7
        // when box is the upper row. With P 640 and two rows, the lower from 80 to 100, only 149
        // pixels were left, under 480, so the page becomes 1 to 641 if the image is tall enough.
        if (rows.size() >= 2 || !m_bMRZTop)
            top = std::max<int64_t>(1, ClampInt(box.top - p * 15 / 88));
        else
            top = std::max<int64_t>(1, ClampInt(box.top - p * 7 / 88));
        bottom = std::min<int64_t>(H1, std::max<int64_t>(top + P, box.bottom));
    }
    // rc is filled even when the answer is 0, which means that height or width stayed under three
    // quarters of the expected size.
    rc = tagRECT{ClampInt(left), ClampInt(top), ClampInt(right), ClampInt(bottom)};
    if (static_cast<double>(bottom - top) < 0.75 * p) return 0;
    return static_cast<double>(right - left) >= 0.75 * q ? 1 : 0;
}

// Gives the band that a bottom line must clear and a level line along its lower edge. Both outputs
// stay untouched on 0, the answer unless there are one or two rows and none is empty.
int CCloudGeneral::GetMRZRectAndLine(tagRECT& box, LIINE_INFO& line, ZoneRows rows) const {
    if (rows.empty() || rows.size() > 2) return 0;
    for (const std::vector<tagRECT>& row : rows)
        if (row.empty()) return 0;
    if (rows.size() == 1) {
        box = rows[0][0];
        const int64_t h = static_cast<int64_t>(box.bottom) - box.top;
        // A lone row gets a band below itself. For a row 30 high ending at 500 it is 500 to 530,
        // or 545 to 575 when a second row should lie in between.
        if (!m_bMRZTop) {
            box = tagRECT{box.left, box.bottom, box.right, ClampInt(box.bottom + h)};
        } else {
            const int b = ClampInt(box.bottom + 2.5 * static_cast<double>(h));
            box = tagRECT{box.left, ClampInt(static_cast<int64_t>(b) - h), box.right, b};
        }
    } else {
        const tagRECT& a = rows[0][0];
        const tagRECT& c = rows[1][0];
        // The lower row is the base whichever order the rows come in; it is stretched down by half
        // its height and takes the width of both.
        box = c.top > a.top ? c : a;
        const double h = static_cast<double>(box.bottom) - box.top;
        box.bottom = ClampInt(box.bottom + 0.5 * h);
        box.left = std::min(a.left, c.left);
        box.right = std::max(a.right, c.right);
    }
    line = LIINE_INFO{};
    line.x1 = ClampInt(std::max<int64_t>(0, static_cast<int64_t>(box.left) - 35));
    line.x2 = ClampInt(std::min<int64_t>(static_cast<int64_t>(m_nWorkWidth) - 1, static_cast<int64_t>(box.right) + 35));
    line.y1 = line.y2 = box.bottom;
    pxgetLineAngle(line);
    return 1;
}

// Keeps runs of at least four close neighbours and drops loose specks. Each box is compared with
// the one before it, so the sort has to come first.
void CCloudGeneral::FiltCCNByValid(std::vector<tagRECT>& boxes) {
    std::stable_sort(boxes.begin(), boxes.end(), sort_rcx);
    std::vector<tagRECT> kept;
    size_t start = 0;
    while (start < boxes.size()) {
        size_t end = start + 1;
        while (end < boxes.size()) {
            const tagRECT& cur = boxes[end - 1];
            const tagRECT& next = boxes[end];
            const int64_t gap = static_cast<int64_t>(next.left) - cur.right;
            const int64_t w = std::min(static_cast<int64_t>(cur.right) - cur.left, static_cast<int64_t>(next.right) - next.left);
            // Measured by the narrower neighbour: widths of 10 and 12 allow a gap of 20, and 21
            // starts a new run.
            if (gap > 2 * w) break;
            ++end;
        }
        if (end - start >= 4) kept.insert(kept.end(), boxes.begin() + static_cast<std::ptrdiff_t>(start), boxes.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    boxes.swap(kept);
}

bool CCloudGeneral::AutoLayoutEx(CRawImage img, CAutoLayout& layout) {
    if (img.IsEmpty() || img.m_nWidth - 1 <= 1 || img.m_nHeight - 1 <= 1) return false;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(img, tagRECT{1, 1, img.m_nWidth - 1, img.m_nHeight - 1}, 300);
    return layout.m_vecTextLines.size() > 2;
}

int CCloudGeneral::GetPassportMRZ(ZoneRows& zone, const CAutoLayout& layout, CRawImage& bin) {
    return SearchPassportZone(zone, layout, bin, 30);
}

// Builds a single row when the first search finds none. The line with the most blocks is joined
// with its neighbours, and the characters are then taken afresh from the bitmap inside that area.
// zone stays empty when their number does not fit.
void CCloudGeneral::GetMRZNEW(ZoneRows& zone, const CAutoLayout& layout, CRawImage& bin) {
    zone.clear();
    const std::vector<TextLineInfo>& lines = layout.m_vecTextLines;
    if (lines.empty()) return;
    size_t baseIndex = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].m_vecBlocks.size() > lines[baseIndex].m_vecBlocks.size()) baseIndex = i;
    tagRECT base = lines[baseIndex].m_rcLine;
    std::vector<tagRECT> blocks = lines[baseIndex].m_vecBlocks;
    // One row may have been split into several text lines. base grows with each line joined, so
    // later lines are measured against the joined box.
    for (size_t i = 0; i < lines.size() && blocks.size() < 31; ++i) {
        if (i == baseIndex) continue;
        const tagRECT& o = lines[i].m_rcLine;
        const int64_t inner = static_cast<int64_t>(std::min(base.bottom, o.bottom)) - std::max(base.top, o.top);
        const int64_t outer = static_cast<int64_t>(std::max(base.bottom, o.bottom)) - std::min(base.top, o.top);
        if (outer == 0) continue;
        // Shared height over joint height: 100 to 130 against 104 to 134 gives 26/34, about 0.76,
        // and passes. Lines with no common rows cannot pass.
        const float overlap = static_cast<float>(static_cast<double>(inner) / static_cast<double>(outer));
        const int64_t gap = static_cast<int64_t>(std::max(base.left, o.left)) - std::min(base.right, o.right);
        const int64_t baseH = static_cast<int64_t>(base.bottom) - base.top;
        if (!(overlap > 0.6f) || gap <= 0 || gap >= 2 * baseH) continue;
        const std::vector<tagRECT>& other = lines[i].m_vecBlocks;
        if (base.left < o.right)
            blocks.insert(blocks.end(), other.begin(), other.end());
        else
            blocks.insert(blocks.begin(), other.begin(), other.end());
        base = Union(base, o);
    }
    const int64_t bw = static_cast<int64_t>(base.right) - base.left;
    const int64_t bh = static_cast<int64_t>(base.bottom) - base.top;
    // Half the width on either side lets in characters at the ends that the layout left out of the
    // line.
    const tagRECT region{ClampInt(std::max<int64_t>(0, base.left - bw / 2)), ClampInt(std::max<int64_t>(0, static_cast<int64_t>(base.top) - 5)),
                         ClampInt(std::min<int64_t>(bin.m_nWidth, base.right + bw / 2)),
                         ClampInt(std::min<int64_t>(bin.m_nHeight, static_cast<int64_t>(base.bottom) + 5))};
    // Halved first in whole numbers, so heights of 30 and 31 both give 45.
    const int64_t maxWidth = (bh / 2) * 3;
    std::vector<tagRECT> comps = WindowComponents(bin, region, [maxWidth](const tagRECT& r) {
        return ZoneSizedComponent(r) && static_cast<int64_t>(r.right) - r.left < maxWidth;
    });
    if (comps.size() < 20) return;
    FiltCCNByValid(comps);
    // Counted again because the run filter may have removed some; 28 and 60 themselves are
    // accepted.
    if (comps.size() < 28 || comps.size() > 60) return;
    // The joint box goes in front of the characters, the row layout that CalMRZElem and
    // CalPassportRegionByMRZ read.
    std::vector<tagRECT> entry(1, comps[0]);
    for (const tagRECT& r : comps) entry[0] = Union(entry[0], r);
    entry.insert(entry.end(), comps.begin(), comps.end());
    zone.push_back(std::move(entry));
}

int CCloudGeneral::GetPassPortRectByMRZ(CRawImage& bin, tagRECT& page, ZoneRows& zone) {
    if (bin.IsEmpty() || bin.m_nBitCount != 1) return 0;
    CAutoLayout layout;
    if (!AutoLayoutEx(bin, layout)) return 0;
    // The second search runs only when the first answers 0. If it finds nothing either, zone is
    // empty and the page calculation answers 0.
    if (!GetPassportMRZ(zone, layout, bin)) GetMRZNEW(zone, layout, bin);
    return CalPassportRegionByMRZ(page, zone, layout);
}
