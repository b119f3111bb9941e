// Components, size statistics, block classes and block merging of the
// layout analyser.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "image/core/BitPixels.h"

namespace libIPLayout {

namespace {

// First black (or white, with invert) pixel at or after x, or end.
inline int NextPixel(const unsigned char* row, int x, int end, bool white) {
    while (x < end) {
        // Pixels are stored with the leftmost in the top bit. For x = 10 and a byte 0x14 the mask
        // 0x3F drops pixels 8 and 9, clz gives 27, and the result is 8 + 27 - 24 = 11. The test on
        // b is needed because __builtin_clz is undefined for 0.
        unsigned int b = row[x >> 3];
        if (white) b = ~b & 0xFFu;
        b &= 0xFFu >> (x & 7);
        if (b) {
            const int p = (x & ~7) + __builtin_clz(b) - 24;
            // Bits past end in the last byte may be set, so the hit is capped.
            return p < end ? p : end;
        }
        x = (x | 7) + 1;
    }
    return end;
}

// Unlike NextPixel, the last column is included.
inline bool AnyBlack(const unsigned char* row, int from, int to) {
    for (int x = from; x <= to; ++x)
        if (pxbits::Black(row, x)) return true;
    return false;
}

}  // namespace

void CAutoLayout::RemoveBlocks(uint8_t cls) {
    // Compacts in place and keeps the order. Blocks change their index, so the merge loops call
    // this only between passes, when they hold no references.
    int k = 0;
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i)
        if (m_arrBlocks[i].m_nClass != cls) m_arrBlocks.m_pData[k++] = m_arrBlocks.m_pData[i];
    m_arrBlocks.m_nCount = k;
}

// One pass over the rows with one label row; 8-connected black runs. A
// block merged into another leaves a forward to it, so the labels of the
// row resolve to the survivor without being rewritten.
int CAutoLayout::CalcConnectComponent1(tagRECT rc, CSimpleArrayZM<CBlock>& blocks) {
    return LabelBlocks(rc, blocks, true);
}

int CAutoLayout::CalcConnectComponent(tagRECT rc, CSimpleArrayZM<CBlock>& blocks) {
    return LabelBlocks(rc, blocks, false);
}

// Joins each black run with the runs it touches in the row above, then filters the blocks by size.
// Returns 0 only when a block cannot be added; an empty rectangle gives 1 and an empty list.
// Blocks are created from top to bottom and a merge keeps the lower index, so the list comes out
// ordered by top edge, which MergeBlock1 and MergeBlock2 depend on.
int CAutoLayout::LabelBlocks(tagRECT rc, CSimpleArrayZM<CBlock>& blocks, bool characterSized) {
    blocks.m_nCount = 0;
    const int width = rc.right - rc.left;
    if (width <= 0 || rc.bottom <= rc.top) return 1;
    // Holds the labels of the row above, overwritten by those of the current row as the scan moves
    // right; -1 means no block.
    std::vector<int32_t> label(static_cast<size_t>(width), -1);
    int32_t* lab = label.data() - rc.left;  // indexed by column
    std::vector<int32_t> forward;
    auto find = [&forward](int l) {
        int root = l;
        while (forward[static_cast<size_t>(root)] != root) root = forward[static_cast<size_t>(root)];
        // Second walk: points each label on the way straight at the root, so later lookups are
        // short.
        while (forward[static_cast<size_t>(l)] != root) {
            const int next = forward[static_cast<size_t>(l)];
            forward[static_cast<size_t>(l)] = root;
            l = next;
        }
        return root;
    };
    for (int y = rc.top; y < rc.bottom; ++y) {
        const unsigned char* row = m_ppRows[y];
        const unsigned char* next = y + 1 < rc.bottom ? m_ppRows[y + 1] : nullptr;
        int clearFrom = rc.left;
        int x = rc.left;
        for (;;) {
            const int d = NextPixel(row, x, rc.right, false);
            if (d >= rc.right) break;
            const int i = NextPixel(row, d + 1, rc.right, true);
            // Widened by one column on each side for diagonal contact; b is inclusive.
            const int a = std::max(d - 1, static_cast<int>(rc.left));
            const int b = std::min(i, static_cast<int>(rc.right) - 1);
            int cur = -1;
            for (int c = a; c <= b; ++c) {
                if (lab[c] < 0) continue;
                const int l = find(lab[c]);
                if (l == cur) continue;
                if (cur < 0) {
                    cur = l;
                    continue;
                }
                // If a run touches blocks 3 and 5, block 3 takes over the box and pixels of 5, and
                // 5 forwards to 3. The class BLOCK_SMALL on the loser only marks it for the
                // compaction at the end.
                const int keep = std::min(cur, l), gone = std::max(cur, l);
                CBlock& k = blocks[keep];
                CBlock& g = blocks[gone];
                k.m_rc = CCommonTool::Union(k.m_rc, g.m_rc);
                k.m_rc.bottom = y + 1;
                k.m_nPixels += g.m_nPixels;
                g.m_nClass = BLOCK_SMALL;
                forward[static_cast<size_t>(gone)] = keep;
                cur = keep;
            }
            if (cur >= 0) {
                CBlock& k = blocks[cur];
                k.m_rc.left = std::min(k.m_rc.left, d);
                k.m_rc.right = std::max(k.m_rc.right, i);
                k.m_rc.bottom = y + 1;
                k.m_nPixels += i - d;
            } else if (i - d > 2 || (next && AnyBlack(next, a, b))) {
                CBlock nb;
                // On the last row the bottom equals y, so a block that starts there has height 0
                // and falls to the size filter.
                nb.m_rc = tagRECT{d, y, i, std::min(y + 1, static_cast<int>(rc.bottom) - 1)};
                nb.m_nPixels = i - d;
                nb.m_nClass = 0;
                nb.m_nConf = 0;
                nb.ResetLinks();
                cur = blocks.Add(nb);
                if (cur < 0) return 0;
                // Needs exactly one entry per block, as forward and blocks share their index.
                forward.push_back(cur);
            }
            for (int z = clearFrom; z < d; ++z) lab[z] = -1;
            for (int z = d; z < i; ++z) lab[z] = cur;
            // Column i keeps the label from the row above for now: a run starting at i + 1 still
            // looks back at it diagonally. It is cleared once that run has been handled.
            clearFrom = i;
            x = i + 1;
        }
        for (int z = clearFrom; z < rc.right; ++z) lab[z] = -1;
    }
    const int64_t rw = width, rh = rc.bottom - rc.top;
    for (int n = 0; n < blocks.m_nCount; ++n) {
        CBlock& k = blocks[n];
        if (k.m_nClass == BLOCK_SMALL) continue;
        const int64_t w = k.Width(), h = k.Height();
        // The plain filter wants an area of 16 only. The character filter also wants both sides at
        // least 5 and at most a third of the region: in a region of 900 x 600 a block may be 300
        // wide and 200 high. A 10 x 3 block passes the first and fails the second.
        const bool keep = !characterSized ? w * h >= 16
                                          : w >= 5 && h >= 5 && w * h >= 16 && w * h <= 22000 && 3 * w <= rw &&
                                                3 * h <= rh && w < 3 * h && h <= 5 * w;
        if (!keep) k.m_nClass = BLOCK_SMALL;
    }
    int k = 0;
    for (int n = 0; n < blocks.m_nCount; ++n)
        if (blocks[n].m_nClass != BLOCK_SMALL) blocks.m_pData[k++] = blocks.m_pData[n];
    blocks.m_nCount = k;
    return 1;
}

int CAutoLayout::GetAllBlock3(tagRECT rc, bool) {
    if (!CalcConnectComponent1(rc, m_arrBlocks)) return 0;
    // Runs before PeakValue so that specks do not distort the size statistics. Both sides must be
    // under their limits, so a long thin block stays.
    if (m_bEraseSmall) {
        for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
            CBlock& b = m_arrBlocks[i];
            if (b.Width() < m_nEraseMaxWidth && b.Height() < m_nEraseMaxHeight) b.m_nClass = BLOCK_SMALL;
        }
        RemoveBlocks(BLOCK_SMALL);
    }
    // Must precede the classification, which compares against the character sizes set here.
    if (!PeakValue()) return 0;
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) SetAttribute2(m_arrBlocks[i]);
    RemoveBlocks(BLOCK_REMOVED);
    return 1;
}

int CAutoLayout::PeakValue() { return SizeStatistics(false); }

int CAutoLayout::LineHeightAnalysis() { return SizeStatistics(true); }

// Two text-like blocks whose column ranges overlap by more than 0.75 of the
// narrower width merge when the union stays within the largest size.
void CAutoLayout::MergeHoriOverlap() {
    bool merged = true;
    while (merged) {
        // Passes repeat until one merges nothing, because a grown block can reach partners it
        // missed before. Merged blocks are only marked during a pass, which keeps n, the indexes
        // and the references a and b valid.
        merged = false;
        const int n = m_arrBlocks.m_nCount;
        for (int i = 0; i < n; ++i) {
            CBlock& a = m_arrBlocks[i];
            if (!a.IsTextLike()) continue;
            for (int j = i + 1; j < n; ++j) {
                CBlock& b = m_arrBlocks[j];
                if (!b.IsTextLike()) continue;
                const int overlap = std::min(a.m_rc.right, b.m_rc.right) - std::max(a.m_rc.left, b.m_rc.left);
                const int narrower = std::min(a.Width(), b.Width());
                // With widths 20 and 30 the overlap must exceed 15. The vertical distance is
                // limited only by the height of the union.
                if (!(overlap > 0.75 * narrower)) continue;
                const tagRECT u = CCommonTool::Union(a.m_rc, b.m_rc);
                if (u.right - u.left > m_nMaxCharSize || u.bottom - u.top > m_nMaxCharSize) continue;
                a.m_rc = u;
                a.m_nPixels += b.m_nPixels;
                b.m_nClass = BLOCK_REMOVED;
                SetAttribute(a);
                merged = true;
                if (!a.IsTextLike()) break;
            }
        }
        if (merged) RemoveBlocks(BLOCK_REMOVED);
    }
}

// Builds a histogram of block sizes and derives from it the peak list and the smallest, largest
// and dominant character size. The peak array is owned by the object and replaced on each call.
// With no blocks all three sizes become 0, with 0 as the single peak, and the call still succeeds.
int CAutoLayout::SizeStatistics(bool heightsOnly) {
    auto sizeOf = [heightsOnly](const CBlock& b) { return heightsOnly ? b.Height() : std::max(b.Width(), b.Height()); };
    free(m_pSizePeaks);
    m_pSizePeaks = nullptr;
    m_nSizePeakCount = 0;
    int maxS = 0;
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        const CBlock& b = m_arrBlocks[i];
        maxS = std::max(maxS, sizeOf(b));
    }
    std::vector<int> hist(static_cast<size_t>(maxS) + 2, 0);
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        const CBlock& b = m_arrBlocks[i];
        const int s = sizeOf(b);
        if (s >= 0) ++hist[static_cast<size_t>(s)];
    }
    // Sizes from m_nSizeHigh up take no part in the range or the peaks.
    const int upper = std::min(m_nSizeHigh, maxS + 1);
    int mn = 0, mx = 0;
    bool found = false;
    for (int s = 0; s < upper; ++s) {
        if (hist[static_cast<size_t>(s)] <= 0) continue;
        if (!found) mn = s;
        mx = s;
        found = true;
    }
    std::vector<int> peaks;
    int dominant;
    if (mn == mx) {
        dominant = mn;
        peaks.push_back(mn);
    } else {
        // Lowers the limit when all sizes lie under it, as the searches below would otherwise
        // start past the data. The member stays lowered for later calls.
        if (mx < m_nSizeLow) m_nSizeLow = mx / 2;
        std::vector<int> slope(static_cast<size_t>(maxS) + 2, 0);
        for (int k = m_nSizeLow + 1; k < upper - 1; ++k) {
            const int before = hist[static_cast<size_t>(k - 1)], here = hist[static_cast<size_t>(k)],
                      after = hist[static_cast<size_t>(k + 1)];
            if (after > before && after >= here)
                slope[static_cast<size_t>(k)] = 1;
            else if (after < before && before >= here)
                slope[static_cast<size_t>(k)] = -1;
        }
        // A peak is a size with a rise just before it and a fall just after. Counts 1, 4, 9, 4, 1
        // at sizes 9 to 13 give slope 1 at 10 and -1 at 12, hence a peak at 11.
        for (int k = 1; k < maxS; ++k)
            if (slope[static_cast<size_t>(k - 1)] == 1 && slope[static_cast<size_t>(k + 1)] == -1) peaks.push_back(k);
        if (peaks.empty()) {
            // Sizes from 10 to 20 give the middle, 15; a narrow spread such as 10 to 13 gives the
            // largest, 13.
            dominant = mx - mn > 3 ? (mx + mn) / 2 : mx;
            peaks.push_back(dominant);
        } else {
            const int first = peaks.front(), last = peaks.back();
            mn = first;
            mx = last;
            // Highest count h at D, second t at o; both start at the first peak.
            int D = first, o = first, h = 0, t = 0;
            const int end = std::min(maxS + 1, m_nSizeHigh) - 3;
            for (int m = m_nSizeLow + 3; m < end; ++m) {
                const int v = hist[static_cast<size_t>(m)];
                if (v > h) {
                    t = h;
                    o = D;
                    h = v;
                    D = m;
                } else if (v < h && v > t) {
                    t = v;
                    o = m;
                }
            }
            // Prefers a size near double the first peak if it is over half as frequent: D = 20
            // with count 10 and o = 42 with count 7 moves D to 42.
            if (D == first && o != D && h / 2 < t && abs(2 * D - o) < 5) D = o;
            // Two strong sizes at most 4 apart are treated as one: 30 with count 10 and 33 with
            // count 6 give 31.
            if (D < o && o <= D + 4 && h / 2 < t) D = (o + D) / 2;
            dominant = D;
            // Widens the range to at least D / 2 up to 2 * D; for D = 31 that is 15 to 62.
            mx = std::max(last, 2 * D);
            mn = std::min(first, D / 2);
        }
    }
    m_pSizePeaks = static_cast<int32_t*>(malloc(sizeof(int32_t) * peaks.size()));
    // On failure the peak list is empty and the three character sizes keep their former values.
    if (!m_pSizePeaks) return 0;
    for (size_t i = 0; i < peaks.size(); ++i) m_pSizePeaks[i] = peaks[i];
    m_nSizePeakCount = static_cast<int32_t>(peaks.size());
    m_nMinCharSize = mn;
    m_nMaxCharSize = mx;
    m_nCharSize = dominant;
    return 1;
}

void CAutoLayout::SetAttribute(CBlock& block) const {
    const int h = block.Height(), w = block.Width();
    const int mn = m_nMinCharSize, mx = m_nMaxCharSize;
    // The order of the tests matters. With sizes 10 to 40, a side over 60 makes the block large,
    // or a separator if it is thin. Below that, 8 x 8 is small, 20 wide by 8 high is flat, and 11
    // wide by 40 high is narrow because 33 < 40.
    if (h > 3 * mx / 2 || w > 3 * mx / 2) {
        // At least 1, so that a block with a zero side does not divide by zero.
        const int lo = std::max(std::min(w, h), 1);
        block.m_nClass = (h > mn && w > mn && std::max(w, h) / lo <= 49) ? BLOCK_LARGE : BLOCK_SEPARATOR;
    } else if (mx == mn) {
        block.m_nClass = BLOCK_CHAR;
    } else if (h < mn) {
        block.m_nClass = w < mn ? BLOCK_SMALL : BLOCK_FLAT;
    } else if (h > mn + 1 || 3 * h >= w) {
        block.m_nClass = (w < mn || (w <= mn + 1 && 3 * w < h)) ? BLOCK_NARROW : BLOCK_CHAR;
    } else {
        block.m_nClass = BLOCK_FLAT;
    }
}

// While collecting: a large block that is mostly empty (a frame or a
// picture) is removed.
void CAutoLayout::SetAttribute2(CBlock& block) const {
    SetAttribute(block);
    if (block.m_nClass != BLOCK_LARGE) return;
    const int64_t area = static_cast<int64_t>(block.Width()) * block.Height();
    const int64_t mx = m_nMaxCharSize;
    // With a largest size of 40, a 100 x 100 block goes when it has fewer than 2000 black pixels.
    if (area > mx * mx && block.m_nPixels < area / 5) block.m_nClass = BLOCK_REMOVED;
}

float CAutoLayout::CalcRectConf(const tagRECT& rc) const {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (m_nSizePeakCount <= 0) return 0.0f;
    double ew = 0, eh = 0;
    for (int i = 0; i < m_nSizePeakCount; ++i) {
        const int p = m_pSizePeaks[i];
        const double d = p < 2 ? 1.0 : p;
        const double a = fabs(static_cast<double>(w - p)) / d, b = fabs(static_cast<double>(h - p)) / d;
        ew = i ? std::min(ew, a) : a;
        eh = i ? std::min(eh, b) : b;
    }
    // The better-fitting side alone counts, as its relative distance from the nearest peak. The
    // second factor lowers elongated shapes: with one peak at 30, a 30 x 15 box has e = 0 and
    // scores 0.3 + 0.7 * 0.5 = 0.65. A distance above 1 scores 0.
    const double e = std::min(ew, eh);
    const double c = (e <= 1 ? 1 - e : 0) * (0.3 + 0.7 * std::min(w, h) / std::max(std::max(w, h), 1));
    return static_cast<float>(c);
}

void CAutoLayout::CalcBlockConf() {
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i)
        m_arrBlocks[i].m_nConf = static_cast<int32_t>(CalcRectConf(m_arrBlocks[i].m_rc) * 100);
}

int CAutoLayout::MergeBlock() {
    MergeBlock1();
    MergeBlock2();
    // The merges work with the sizes from the previous statistics. These are renewed only here, so
    // that the confidences refer to the merged blocks; the classes are not assigned again.
    if (!PeakValue()) return 0;
    CalcBlockConf();
    return 1;
}

// Pieces touching within one pixel and overlapping vertically, while the
// union stays character-sized.
int CAutoLayout::MergeBlock1() {
    bool merged = true;
    while (merged) {
        merged = false;
        const int n = m_arrBlocks.m_nCount;
        for (int i = 0; i < n; ++i) {
            CBlock& a = m_arrBlocks[i];
            if (!a.IsTextLike()) continue;
            for (int j = i + 1; j < n; ++j) {
                CBlock& b = m_arrBlocks[j];
                // Valid only while the list is ordered by top edge. Merging into the earlier block
                // keeps that order, since its top does not move.
                if (b.m_rc.top >= a.m_rc.bottom) break;
                if (!b.IsTextLike()) continue;
                if (!(a.m_rc.right + 1 >= b.m_rc.left && b.m_rc.right + 1 >= a.m_rc.left &&
                      b.m_rc.bottom + 1 >= a.m_rc.top))
                    continue;
                const tagRECT u = CCommonTool::Union(a.m_rc, b.m_rc);
                if (u.right - u.left > m_nMaxCharSize || u.bottom - u.top > m_nMaxCharSize || !SameChunk(u)) continue;
                a.m_rc = u;
                a.m_nPixels += b.m_nPixels;
                b.m_nClass = BLOCK_REMOVED;
                // The grown block is classified anew, and once it is no longer text-like it stops
                // collecting.
                SetAttribute(a);
                merged = true;
                if (!a.IsTextLike()) break;
            }
        }
        if (merged) RemoveBlocks(BLOCK_REMOVED);
    }
    return 1;
}

// Pieces within two pixels that overlap in one axis: broken strokes, parts
// of small characters, or a union that looks like one character.
int CAutoLayout::MergeBlock2() {
    bool merged = true;
    const int half = m_nCharSize / 2;
    while (merged) {
        merged = false;
        const int n = m_arrBlocks.m_nCount;
        for (int i = 0; i < n; ++i) {
            CBlock& a = m_arrBlocks[i];
            if (!a.IsTextLike()) continue;
            for (int j = i + 1; j < n; ++j) {
                CBlock& b = m_arrBlocks[j];
                // Same reliance on the top order as in MergeBlock1, but with a gap of two pixels
                // allowed.
                if (a.m_rc.bottom + 2 < b.m_rc.top) break;
                if (!b.IsTextLike()) continue;
                if (!(a.m_rc.right + 2 >= b.m_rc.left && b.m_rc.right + 2 >= a.m_rc.left &&
                      b.m_rc.bottom + 2 >= a.m_rc.top))
                    continue;
                // Rules out pairs that are near each other only diagonally.
                if (!CCommonTool::OverlapH(a.m_rc, b.m_rc) && !CCommonTool::OverlapV(a.m_rc, b.m_rc)) continue;
                const tagRECT u = CCommonTool::Union(a.m_rc, b.m_rc);
                const int uw = u.right - u.left, uh = u.bottom - u.top;
                if (uw > m_nMaxCharSize || uh > m_nMaxCharSize || !SameChunk(u)) continue;
                const int wa = a.Width(), ha = a.Height(), wb = b.Width(), hb = b.Height();
                // The first test holds when the boxes touch or overlap in both axes, such as
                // widths 10 and 12 in a union 20 wide. The second takes pieces of at most half the
                // character size, the third a union close to a size peak and nearly square. The
                // sides were read beforehand because a is overwritten below.
                const bool join = (wa + wb >= uw && ha + hb >= uh) ||
                                  (wa <= half && ha <= half && wb <= half && hb <= half) || CalcRectConf(u) > 0.9f;
                if (!join) continue;
                a.m_rc = u;
                a.m_nPixels += b.m_nPixels;
                b.m_nClass = BLOCK_REMOVED;
                SetAttribute(a);
                merged = true;
                if (!a.IsTextLike()) break;
            }
        }
        if (merged) RemoveBlocks(BLOCK_REMOVED);
    }
    return 1;
}

}  // namespace libIPLayout
