/*
 * Finds small isolated marks in a 1-bit image and paints them over. DeleteNoise drives it all: the
 * analyzer supplies component boxes, two merge loops join them into groups, and a single pass
 * sorts each group into m_vecKeep or m_vecErase before the erase rectangles are filled. Distances
 * scale with a unit taken from the horizontal resolution. The list has to stay ordered by top
 * edge, because the first merge loop and the classification both stop scanning on it.
 */
#include "image/filters/SpotRemoval.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "image/core/RawImage.h"

namespace {

struct Group {
    int left, top, right, bottom;
    int64_t count;
    bool merged;
};

// Stable, so boxes with equal tops keep the analyzer's order and the merge result is repeatable.
void SortByTop(std::vector<Group>& g) {
    std::stable_sort(g.begin(), g.end(), [](const Group& a, const Group& b) { return a.top < b.top; });
}

// b joins a: left, top and bottom widen, the counts add, a's right stays.
void Absorb(Group& a, Group& b) {
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.bottom = std::max(a.bottom, b.bottom);
    a.count += b.count;
    // Only flagged here: erasing at once would shift the elements that the merge loops are still
    // indexing.
    b.merged = true;
}

// Keeps the survivors' order. As a group only absorbs later ones, its top does not move and the
// list remains sorted between passes.
void DropMerged(std::vector<Group>& g) {
    g.erase(std::remove_if(g.begin(), g.end(), [](const Group& x) { return x.merged; }), g.end());
}

}  // namespace

CDeSpeckle::CDeSpeckle(CRawImage* source)
    : CImageProcessor(source), m_nOption(0), m_Analyzer(source), m_nUnit(2) {}

CDeSpeckle::~CDeSpeckle() {}

int CDeSpeckle::ProcessTo(CRawImage*) { return 1; }

int CDeSpeckle::Process() { return 1; }

void CDeSpeckle::SetOption(int option) { m_nOption = option; }

int CDeSpeckle::DeleteNoise(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->m_nBitCount != 1) return 0;
    // Without this a second call on the same object would add to the rectangles of the first.
    m_vecKeep.clear();
    m_vecErase.clear();
    // 64 bits: the limits below are up to 500 units of a resolution that may
    // be anything up to INT_MAX.
    const int64_t u = std::max(src->m_nXDpi / 100, 2);
    // 300 dpi gives u = 3, so the 7-unit size limit below means 21 pixels; anything under 300 dpi
    // gives 2.
    m_nUnit = static_cast<int>(u);

    m_Analyzer.Analyse(nullptr);
    std::vector<Group> g;
    g.reserve(static_cast<size_t>(m_Analyzer.m_BlockList.m_nCount));
    for (int i = 0; i < m_Analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = m_Analyzer.m_BlockList.m_pData[i];
        g.push_back(Group{b.left, b.top, b.right, b.bottom, b.nCount, false});
    }
    SortByTop(g);

    // Overlapping boxes: a later one starting inside the rows of an earlier
    // one and not to its right joins it.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < g.size(); ++i) {
            if (g[i].merged) continue;
            // The bottom is read again on each step, so the scan reaches further down as the group
            // grows.
            for (size_t j = i + 1; j < g.size() && g[j].top < g[i].bottom; ++j) {
                if (g[j].merged) continue;
                const bool rowsOverlap = g[j].top < g[i].bottom && g[i].top < g[j].bottom;
                if (rowsOverlap && g[j].left <= g[i].right) {
                    Absorb(g[i], g[j]);
                    changed = true;
                }
            }
        }
        DropMerged(g);
    }
    SortByTop(g);

    // Near boxes among the larger ones: aligned on an edge or one over the
    // other, and close vertically.
    const int64_t minNear = 3 * u;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < g.size(); ++i) {
            // With u = 3, groups counting under 9 neither absorb nor get absorbed here, so specks
            // cannot chain into text.
            if (g[i].merged || g[i].count < minNear) continue;
            for (size_t j = i + 1; j < g.size(); ++j) {
                if (g[j].merged || g[j].count < minNear) continue;
                Group& a = g[i];
                Group& b = g[j];
                const bool spans =
                    (a.left <= b.left && a.right >= b.right) || (b.left <= a.left && b.right >= a.right);
                const bool aligned = abs(a.left - b.left) < 2 * u || abs(a.right - b.right) < 2 * u || spans;
                const bool close = abs(a.top - b.top) < 5 * u || abs(a.bottom - b.bottom) < 5 * u ||
                                   abs(a.top - b.bottom) < 5 * u || abs(a.bottom - b.top) < 5 * u;
                if (aligned && close) {
                    Absorb(a, b);
                    changed = true;
                }
            }
        }
        DropMerged(g);
    }

    // Classification in top order: 1 stays, 2 noise.
    std::vector<char> verdict(g.size(), 0);
    // Means no neighbour on that side; the == none tests below rely on it.
    const int none = 9999;
    for (size_t i = 0; i < g.size(); ++i) {
        const Group& c = g[i];
        const int h = c.bottom - c.top;
        const int w = c.right - c.left;
        if (h > 7 * u || w > 7 * u) {
            verdict[i] = 1;
            m_vecKeep.push_back(tagRECT{c.left, c.top, c.right, c.bottom});
            continue;
        }
        int L = none, R = none;
        for (size_t j = 0; j < g.size() && g[j].top - c.top <= 33 * u; ++j) {
            if (j == i) continue;
            const Group& o = g[j];
            // Verdicts exist only for groups earlier in the order; a later one is still 0 and
            // needs a count of 17 units to serve as a neighbour.
            const bool counts = verdict[j] == 1 || o.count >= 17 * u;
            if (!counts || o.bottom - o.top > 50 * u || o.right - o.left > 500 * u) continue;
            const bool linedUp = abs(o.top - c.top) < 2 * u || abs(o.bottom - c.bottom) < 2 * u ||
                                 (o.top <= c.top && o.bottom >= c.bottom);
            if (!linedUp) continue;
            // A neighbour sharing columns with c yields neither a left nor a right gap.
            if (o.right <= c.left) L = std::min(L, c.left - o.right);
            if (o.left >= c.right) R = std::min(R, o.left - c.right);
        }
        const int64_t n = c.count;
        const bool sized = (h > u || w > u) && n > u;
        bool stays = (L < 20 * u && R < 20 * u) || (L < 10 * u && R == none && sized) ||
                     (R < 10 * u && L == none && sized) || (L < 10 * u && R >= 20 * u && R < 50 * u);
        if (!stays) {
            // With u = 3 and no neighbours, L and R are both 9999: no rule above holds, both
            // halves here do, and the group is noise.
            const bool noise = (L >= 50 * u || L <= 20 * u || R >= 10 * u) &&
                               ((L >= 20 * u && R >= 20 * u) || (n <= 13 * u && h <= 3 * u && w <= 3 * u));
            stays = !noise;
        }
        verdict[i] = stays ? 1 : 2;
        (stays ? m_vecKeep : m_vecErase).push_back(tagRECT{c.left, c.top, c.right, c.bottom});
    }

    // Filling with a destination copies the whole source each time: fill in
    // place, and let the last fill make the one copy.
    for (size_t i = 0; i < m_vecErase.size(); ++i)
        src->EraseRect(i + 1 == m_vecErase.size() ? destination : nullptr, m_vecErase[i], 0, 1);
    return 1;
}

int CRawImage::DeSpeckle(CRawImage* destination, int option) {
    CDeSpeckle despeckle(this);
    despeckle.SetOption(option);
    return despeckle.DeleteNoise(destination);
}
