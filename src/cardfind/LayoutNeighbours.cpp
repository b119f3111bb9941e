// Neighbour links of the layout analyser: the edge-list search, separator
// lines, broken characters, dotted content and link strength.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "cardfind/AutoLayout.h"

namespace libIPLayout {

namespace {

// Far above real strengths, so a direction without a link loses the search for the minimum in
// CalculateNNCS, and a block with no links at all falls under its test for isolated blocks.
const float kNoLink = 2147483648.0f;

bool ByEvent(const EDGE_EVENT& a, const EDGE_EVENT& b) { return CCommonTool::SimpleCompare(&a, &b) < 0; }

// In these helpers and their callers, h selects the axis along which neighbours are sought: left
// to right when true, top to bottom when false.
inline int StartOf(const tagRECT& r, bool h) { return h ? r.left : r.top; }
inline int EndOf(const tagRECT& r, bool h) { return h ? r.right : r.bottom; }
inline bool Across(const tagRECT& a, const tagRECT& b, bool h) {
    return h ? CCommonTool::OverlapV(a, b) : CCommonTool::OverlapH(a, b);
}

}  // namespace

// Links each text-like block to its nearest neighbour on all four sides by scanning sorted block
// edges. Mode 0 keeps the links and goes on to the block confidences. Other modes use them to join
// separators and broken characters and then reset them, so linking has to run again before links
// are needed.
int CAutoLayout::CalcAllNeighbor(int mode) {
    const int n = m_arrBlocks.m_nCount;
    m_hEvents.clear();
    m_vEvents.clear();
    for (int i = 0; i < n; ++i) {
        const CBlock& b = m_arrBlocks[i];
        // Blocks that are not text-like get no edges in the lists and so are neither linked nor
        // found as neighbours.
        if (!b.IsTextLike()) continue;
        m_hEvents.push_back(EDGE_EVENT{i, static_cast<int16_t>(b.m_rc.left), 0});
        m_hEvents.push_back(EDGE_EVENT{i, static_cast<int16_t>(b.m_rc.right), 1});
        m_vEvents.push_back(EDGE_EVENT{i, static_cast<int16_t>(b.m_rc.top), 0});
        m_vEvents.push_back(EDGE_EVENT{i, static_cast<int16_t>(b.m_rc.bottom), 1});
    }
    std::sort(m_hEvents.begin(), m_hEvents.end(), ByEvent);
    std::sort(m_vEvents.begin(), m_vEvents.end(), ByEvent);
    for (int pass = 0; pass < 2; ++pass) {
        const bool h = pass == 0;
        const std::vector<EDGE_EVENT>& ev = h ? m_hEvents : m_vEvents;
        const int back = h ? 0 : 1, fwd = h ? 2 : 3;
        const int count = static_cast<int>(ev.size());
        for (int p = 0; p < count; ++p) {
            const int bi = ev[p].nIndex;
            CBlock& b = m_arrBlocks[bi];
            // From an end edge the scan goes forward to the first start edge of a block that
            // overlaps across the axis. With an end at 50 and starts at 40, 55 and 60, the block
            // at 40 lies behind and is not seen; the one at 55 is linked with a gap of 5 if it
            // overlaps.
            if (ev[p].nKind == 1) {
                for (int q = p + 1; q < count; ++q) {
                    if (ev[q].nKind != 0) continue;
                    const CBlock& nb = m_arrBlocks[ev[q].nIndex];
                    if (!Across(b.m_rc, nb.m_rc, h)) continue;
                    b.SetLink(fwd, ev[q].nIndex);
                    b.m_link[fwd].nGap = static_cast<int16_t>(StartOf(nb.m_rc, h) - EndOf(b.m_rc, h));
                    break;
                }
            } else {
                // The mirror search from a start edge back to the nearest end edge. The two
                // searches are independent, so block A may point to B while B points back to
                // another block.
                for (int q = p - 1; q >= 0; --q) {
                    if (ev[q].nKind != 1) continue;
                    const CBlock& nb = m_arrBlocks[ev[q].nIndex];
                    if (!Across(b.m_rc, nb.m_rc, h)) continue;
                    b.SetLink(back, ev[q].nIndex);
                    b.m_link[back].nGap = static_cast<int16_t>(StartOf(b.m_rc, h) - EndOf(nb.m_rc, h));
                    break;
                }
            }
        }
    }
    if (mode == 0) {
        if (!PeakValue()) return 0;
        CalcBlockConf();
        return 1;
    }
    RemoveSepLine();
    if (m_bBuildHorLines) CollectBroken(true);
    if (m_bBuildVerLines) CollectBroken(false);
    // Removal waits until here because the edge lists and links refer to blocks by number. Until
    // then, merged pieces just carry the class BLOCK_REMOVED.
    RemoveBlocks(BLOCK_REMOVED);
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) m_arrBlocks[i].ResetLinks();
    return 1;
}

void CAutoLayout::RemoveSepLine() {
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        // The class is read at the block's own turn, so a piece already taken into an earlier
        // separator is passed over.
        const uint8_t c = m_arrBlocks[i].m_nClass;
        if (c == BLOCK_NARROW || c == BLOCK_FLAT) MergeSepLine(i);
    }
}

// Grows a stroke-like block along its chain of like pieces; a chain long
// enough to be a rule becomes one separator.
void CAutoLayout::MergeSepLine(int index) {
    // Narrow blocks grow along links 1 and 3, up and down, flat ones along 0 and 2, left and
    // right.
    const uint8_t cls = m_arrBlocks[index].m_nClass;
    const int dirs[2] = {cls == BLOCK_NARROW ? 1 : 0, cls == BLOCK_NARROW ? 3 : 2};
    tagRECT r = m_arrBlocks[index].m_rc;
    std::vector<int> chain;
    for (int d : dirs) {
        int cur = index;
        // The step limit ends the walk even if the links form a circle that does not include the
        // starting block.
        for (int steps = 0; steps < m_arrBlocks.m_nCount; ++steps) {
            const int nx = m_arrBlocks[cur].m_link[d].nIndex;
            if (nx < 0 || nx == index) break;
            const CBlock& nb = m_arrBlocks[nx];
            // Small blocks may continue a chain, so a rule broken into specks is still followed.
            if (nb.m_nClass != cls && nb.m_nClass != BLOCK_SMALL) break;
            int gap;
            switch (d) {
                case 0: gap = r.left - nb.m_rc.right; break;
                case 1: gap = r.top - nb.m_rc.bottom; break;
                case 2: gap = nb.m_rc.left - r.right; break;
                default: gap = nb.m_rc.top - r.bottom; break;
            }
            // The gap is measured from the rectangle grown so far, not from the previous piece.
            if (gap > m_nMinCharSize) break;
            r = CCommonTool::Union(r, nb.m_rc);
            chain.push_back(nx);
            cur = nx;
        }
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Whole-number division: a stroke 4 wide and 203 high gives 50 and is left alone, 204 gives 51
    // and becomes a separator. No block has been changed up to this point, so leaving here has no
    // effect on the chain.
    if (std::max(w, h) / std::max(std::min(w, h), 1) <= 50) return;
    CBlock& b = m_arrBlocks[index];
    b.m_rc = r;
    b.m_nClass = BLOCK_SEPARATOR;
    for (int k : chain) {
        b.m_nPixels += m_arrBlocks[k].m_nPixels;
        m_arrBlocks[k].m_nClass = BLOCK_REMOVED;
    }
}

// Pieces of broken characters next to a confident character: gathered on
// each side from the edge list, then merged when the result looks like a
// character.
void CAutoLayout::CollectBroken(bool h) {
    const std::vector<EDGE_EVENT>& ev = h ? m_hEvents : m_vEvents;
    const int n = m_arrBlocks.m_nCount;
    const int count = static_cast<int>(ev.size());
    // Positions and coordinates of the edges as they were when sorted. Merging changes the
    // rectangles but not the lists, so both are needed: the positions to start a scan, the
    // coordinates to measure growth.
    std::vector<int> startPos(static_cast<size_t>(n), -1), endPos(static_cast<size_t>(n), -1);
    std::vector<int> startCoord(static_cast<size_t>(n), 0), endCoord(static_cast<size_t>(n), 0);
    for (int p = 0; p < count; ++p) {
        const size_t b = static_cast<size_t>(ev[p].nIndex);
        if (ev[p].nKind == 0) {
            startPos[b] = p;
            startCoord[b] = ev[p].nCoord;
        } else {
            endPos[b] = p;
            endCoord[b] = ev[p].nCoord;
        }
    }
    // How far merged blocks have grown beyond their listed edges: the scans
    // stop by the listed coordinates and must not miss a grown block.
    int growEnd = 0, growStart = 0;
    // If a block listed with its end at 100 now ends at 112, growEnd becomes 12, and a backward
    // scan continues until an edge plus 12 is still short of the limit. The largest growth of any
    // block is used for all, which may lengthen a scan but does not end it early.
    auto noteGrowth = [&](int k) {
        const tagRECT& r = m_arrBlocks[k].m_rc;
        growEnd = std::max(growEnd, EndOf(r, h) - endCoord[static_cast<size_t>(k)]);
        growStart = std::max(growStart, startCoord[static_cast<size_t>(k)] - StartOf(r, h));
    };
    const int back = h ? 0 : 1, fwd = h ? 2 : 3;
    const int dom = m_nCharSize;
    const uint32_t seen = NextStamp();
    std::vector<int> list;
    list.reserve(100);
    for (int p = 0; p < count; ++p) {
        const int bi = ev[p].nIndex;
        // A block has two edges in the list; the stamp lets just the first one start the work.
        if (m_stamp[static_cast<size_t>(bi)] == seen) continue;
        m_stamp[static_cast<size_t>(bi)] = seen;
        if (m_arrBlocks[bi].m_nClass != BLOCK_CHAR || m_arrBlocks[bi].m_nConf < 60) continue;
        // Before the block: end events ahead of its start event.
        const int gapBack = m_arrBlocks[bi].m_link[back].nGap;
        if (gapBack <= dom) {
            list.clear();
            const tagRECT rb = m_arrBlocks[bi].m_rc;
            // Reaches as far as either condition below can: for a start of 100, a dominant size of
            // 20 and a gap of 8 the limit is 80.
            const int limit = std::min(startCoord[static_cast<size_t>(bi)], StartOf(rb, h)) - std::max(dom, gapBack);
            for (int q = startPos[static_cast<size_t>(bi)] - 1; q >= 0 && list.size() < 100; --q) {
                if (ev[q].nKind != 1) continue;
                if (ev[q].nCoord + growEnd < limit) break;
                const int xi = ev[q].nIndex;
                const CBlock& x = m_arrBlocks[xi];
                if (x.m_nClass == BLOCK_REMOVED) continue;
                // A piece counts if its own link leads to this character within the dominant size,
                // or if it overlaps the character across the axis and is no farther away than the
                // linked neighbour.
                const bool linked = x.m_link[fwd].nIndex == bi && x.m_link[fwd].nGap <= dom;
                const bool near = Across(x.m_rc, rb, h) && StartOf(rb, h) - EndOf(x.m_rc, h) <= gapBack;
                if (linked || near) list.push_back(xi);
            }
            // The direction handed on is the one from the pieces towards the character, so pieces
            // before it pass fwd and pieces after it pass back. A list that reached 100 entries is
            // turned down by TryMerge.
            const int k = static_cast<int>(list.size());
            if (h)
                TryMergeHorz(k, fwd, list.data(), bi);
            else
                TryMergeVert(k, fwd, list.data(), bi);
            // TryMerge enlarges either the character or the first piece, so recording these two
            // covers all growth.
            if (k > 0) {
                noteGrowth(bi);
                noteGrowth(list[0]);
            }
        }
        // After the block: start events behind its end event.
        const int gapFwd = m_arrBlocks[bi].m_link[fwd].nGap;
        if (gapFwd <= dom) {
            list.clear();
            // Read again, because a merge before the block may have enlarged the character.
            const tagRECT rb = m_arrBlocks[bi].m_rc;
            const int limit = std::max(endCoord[static_cast<size_t>(bi)], EndOf(rb, h)) + std::max(dom, gapFwd);
            for (int q = endPos[static_cast<size_t>(bi)] + 1; q < count && list.size() < 100; ++q) {
                if (ev[q].nKind != 0) continue;
                if (ev[q].nCoord - growStart > limit) break;
                const int xi = ev[q].nIndex;
                const CBlock& x = m_arrBlocks[xi];
                if (x.m_nClass == BLOCK_REMOVED) continue;
                const bool linked = x.m_link[back].nIndex == bi && x.m_link[back].nGap <= dom;
                const bool near = Across(x.m_rc, rb, h) && StartOf(x.m_rc, h) - EndOf(rb, h) <= gapFwd;
                if (linked || near) list.push_back(xi);
            }
            const int k = static_cast<int>(list.size());
            if (h)
                TryMergeHorz(k, back, list.data(), bi);
            else
                TryMergeVert(k, back, list.data(), bi);
            if (k > 0) {
                noteGrowth(bi);
                noteGrowth(list[0]);
            }
        }
    }
}

namespace {

// The shared rule of TryMergeHorz and TryMergeVert; `h` compares heights
// (pieces left or right of the character), otherwise widths.
void TryMerge(CAutoLayout& lay, int count, int dir, const int* list, int bi, bool h) {
    // A single piece is absorbed by the character. Several pieces are joined into the first of
    // them, which then becomes the character's neighbour on that side. The list should name pieces
    // on one side of bi.
    if (count <= 0 || count >= 100) return;
    CSimpleArrayZM<CBlock>& blocks = lay.m_arrBlocks;
    CBlock& b = blocks[bi];
    CBlock& p = blocks[list[0]];
    const int mn = lay.m_nMinCharSize, dom = lay.m_nCharSize;
    auto across = [h](const tagRECT& r) { return h ? r.bottom - r.top : r.right - r.left; };
    if (count == 1) {
        // With a minimum character size of 10 the gap must be at most 4, the extents across the
        // axis must differ by less than 10 and the offset must be below 4.
        if (!(p.m_link[dir].nGap < mn / 2 && abs(across(p.m_rc) - across(b.m_rc)) < mn &&
              CCommonTool::GetOffset(dir, p.m_rc, b.m_rc) < 4))
            return;
        const tagRECT u = CCommonTool::Union(p.m_rc, b.m_rc);
        if (lay.CalcRectConf(u) < 0.7f) return;
        const int opp = CCommonTool::Opposite(dir);
        b.m_rc = u;
        b.m_nPixels += p.m_nPixels;
        lay.SetAttribute(b);
        p.m_nClass = BLOCK_REMOVED;
        // The character takes over the link on the far side of the absorbed piece, so the chain is
        // not broken at the removed block.
        b.m_link[opp] = p.m_link[opp];
        return;
    }
    tagRECT u = p.m_rc;
    bool allNear = true;
    for (int k = 0; k < count; ++k) {
        const tagRECT& r = blocks[list[k]].m_rc;
        u = CCommonTool::Union(u, r);
        // If every piece is close to the dominant size they are taken as whole characters and left
        // apart. With a dominant size of 24 and a minimum of 8, that means 16 to 32.
        if (abs(dom - across(r)) > mn) allNear = false;
    }
    if (allNear) return;
    // A union that stays within the character's extent may be of any smaller size, such as the
    // parts of a short character. One that sticks out must be nearly the same size as the
    // character.
    const bool reaches = h ? (u.top < b.m_rc.top || u.bottom > b.m_rc.bottom)
                           : (u.left < b.m_rc.left || u.right > b.m_rc.right);
    const int diff = abs(across(u) - across(b.m_rc));
    if (reaches && (h ? diff >= mn / 2 : diff > 9)) return;
    if (!(lay.CalcRectConf(u) > 0.6f)) return;
    p.m_rc = u;
    lay.SetAttribute(p);
    // Starts at 1 because the first piece survives and collects the pixels of the others.
    for (int k = 1; k < count; ++k) {
        CBlock& x = blocks[list[k]];
        p.m_nPixels += x.m_nPixels;
        x.m_nClass = BLOCK_REMOVED;
    }
    b.SetLink(CCommonTool::Opposite(dir), list[0]);
}

}  // namespace

void CAutoLayout::TryMergeHorz(int count, int dir, const int* list, int b) { TryMerge(*this, count, dir, list, b, true); }

void CAutoLayout::TryMergeVert(int count, int dir, const int* list, int b) {
    TryMerge(*this, count, dir, list, b, false);
}

// Each side must be 6 to 20 pixels and the box at least 60 percent filled: a 10 by 10 block needs
// 60 pixels.
bool CAutoLayout::CheckBlackDot(const CBlock& block) const {
    const int w = block.Width(), h = block.Height();
    return w >= 6 && w <= 20 && h >= 6 && h <= 20 && block.m_nPixels >= 0.6 * w * h;
}

// Long chains of dots (dotted rules or filled-in forms) in many rows.
bool CAutoLayout::CheckContent(int dir) {
    const bool h = dir == 0;
    const uint32_t seen = NextStamp();
    std::vector<std::pair<int, int>> spans;
    std::vector<int> chain;
    // Two dots belong together when their sides differ by at most 6 and the gap is at most twice
    // the larger extent across the chain. Taking the larger of both differences gives the same gap
    // whichever dot comes first.
    auto pairs = [h](const CBlock& a, const CBlock& b) {
        if (abs(a.Width() - b.Width()) > 6 || abs(a.Height() - b.Height()) > 6) return false;
        const int gap = h ? std::max(b.m_rc.left - a.m_rc.right, a.m_rc.left - b.m_rc.right)
                          : std::max(b.m_rc.top - a.m_rc.bottom, a.m_rc.top - b.m_rc.bottom);
        return gap <= 2 * (h ? std::max(a.Height(), b.Height()) : std::max(a.Width(), b.Width()));
    };
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        if (m_stamp[static_cast<size_t>(i)] == seen || !CheckBlackDot(m_arrBlocks[i])) continue;
        // The stamp is shared by all chains of this call, so a dot belongs to one chain and a row
        // is not counted again from its other dots.
        m_stamp[static_cast<size_t>(i)] = seen;
        chain.assign(1, i);
        for (int d : {h ? 0 : 1, h ? 2 : 3}) {
            int cur = i;
            for (;;) {
                const int nx = m_arrBlocks[cur].m_link[d].nIndex;
                if (nx < 0 || m_stamp[static_cast<size_t>(nx)] == seen) break;
                if (!CheckBlackDot(m_arrBlocks[nx]) || !pairs(m_arrBlocks[cur], m_arrBlocks[nx])) break;
                m_stamp[static_cast<size_t>(nx)] = seen;
                chain.push_back(nx);
                cur = nx;
            }
        }
        // A chain counts from 20 dots on, and then only if it covers a fifth of the page width or
        // a sixth of its height.
        if (chain.size() < 20) continue;
        int lo = INT32_MAX, hi = INT32_MIN;
        for (int k : chain) {
            lo = std::min(lo, StartOf(m_arrBlocks[k].m_rc, h));
            hi = std::max(hi, EndOf(m_arrBlocks[k].m_rc, h));
        }
        if (hi - lo >= (h ? m_nWidth / 5 : m_nHeight / 6)) spans.emplace_back(lo, hi);
    }
    for (const auto& s : spans) {
        // It is enough to probe just inside the start of each span, because the greatest number of
        // overlapping spans is reached where the last of them begins. Six spans over one position,
        // this one included, are needed.
        const int at = s.first + 1;
        int covering = 0;
        for (const auto& t : spans)
            if (t.first < at && at < t.second) ++covering;
        if (covering > 5) return true;
    }
    return false;
}

// Returns 1 for horizontal chains, 2 for vertical ones when no horizontal ones were found, and 0
// for neither. It follows the block links, so these must be present.
int CAutoLayout::CheckContent() {
    NextStamp();
    if (CheckContent(0)) return 1;
    if (CheckContent(1)) return 2;
    return 0;
}

// Rates each link by size difference, gap and offset, lower being better, and cuts those that are
// weak in themselves or next to the block's best one. The last loop leaves only mutual links,
// which the chaining in AddAllNeighbors then follows.
void CAutoLayout::CalculateNNCS() {
    const int n = m_arrBlocks.m_nCount;
    CBlock* blocks = m_arrBlocks.m_pData;
    // Blocks inside a large block or table rule belong to it; links do not
    // cross owners.
    std::vector<int> owner(static_cast<size_t>(n), -1);
    for (int c = 0; c < n; ++c) {
        if (blocks[c].m_nClass != BLOCK_LARGE && blocks[c].m_nClass != BLOCK_TABLE_RULE) continue;
        for (int b = 0; b < n; ++b) {
            if (b == c || !CCommonTool::Contain(blocks[c].m_rc, blocks[b].m_rc)) continue;
            int& o = owner[static_cast<size_t>(b)];
            // With nested containers, one that encloses the current owner takes its place, so the
            // blocks end up with the outermost.
            if (o < 0 || CCommonTool::Contain(blocks[c].m_rc, blocks[o].m_rc)) o = c;
        }
    }
    // Blocks outside any container share the owner -1, so links among them stay.
    for (int b = 0; b < n; ++b)
        for (BLOCK_LINK& l : blocks[b].m_link)
            if (l.nIndex >= 0 && owner[static_cast<size_t>(b)] != owner[static_cast<size_t>(l.nIndex)]) l.nIndex = -1;

    // Depends on the order of the class constants: whatever lies between BLOCK_SMALL and
    // BLOCK_FLAT is treated as a stroke.
    auto stroke = [](const CBlock& b) { return b.m_nClass >= BLOCK_SMALL && b.m_nClass <= BLOCK_FLAT; };
    const int mnChar = m_nMinCharSize;
    for (int bi = 0; bi < n; ++bi) {
        CBlock& b = blocks[bi];
        // A copy of the strengths that stays readable while links are cut further down.
        float s[4];
        for (int d = 0; d < 4; ++d) {
            BLOCK_LINK& l = b.m_link[d];
            s[d] = kNoLink;
            if (l.nIndex < 0) {
                l.fStrength = kNoLink;
                continue;
            }
            const CBlock& nb = blocks[l.nIndex];
            const bool horiz = d == 0 || d == 2;
            l.nOffset = static_cast<int16_t>(CCommonTool::GetOffset(d, b.m_rc, nb.m_rc));
            // A stroke is measured by its longer side, so that a dash compares with full
            // characters. Other blocks are measured across the link: height for horizontal links,
            // width for vertical ones.
            auto size = [&](const CBlock& x) {
                return stroke(x) ? std::max(x.Width(), x.Height()) : (horiz ? x.Height() : x.Width());
            };
            const int sb = size(b), sn = size(nb);
            // Sizes 20 and 24 with gap 5 and offset 1 give (24 + 10 + 1 - 20) / 22, about 0.68.
            // Equal blocks that touch without offset give 0.
            const int mx = std::max(sb, sn), mn = std::min(sb, sn);
            int ref = mn < mnChar ? mnChar : (mx + mn) / 2;
            // Near-identical strokes may lie farther apart, more so along their length: two dashes
            // of 30 by 4 side by side raise a reference of 30 to 45, one above the other to 36.
            if (stroke(b) && stroke(nb) && abs(b.Width() - nb.Width()) <= 1 && abs(b.Height() - nb.Height()) <= 1) {
                const bool along = horiz ? b.Width() > 3 * b.Height() : b.Height() > 3 * b.Width();
                ref = along ? ref * 150 / 100 : ref * 120 / 100;
            }
            if (l.nGap > ref) {
                l.nIndex = -1;
                l.fStrength = kNoLink;
                continue;
            }
            // A zero reference cannot occur with real blocks; it is kept
            // from dividing by zero.
            l.fStrength = static_cast<float>(mx + 2 * l.nGap + l.nOffset - mn) / static_cast<float>(std::max(ref, 1));
            s[d] = l.fStrength;
        }
        int best = 0;
        for (int d = 1; d < 4; ++d)
            if (s[d] < s[best]) best = d;
        // Even the best link is poor, or there is none, so the block is isolated. Links from other
        // blocks to it are cut by the last loop.
        if (s[best] > 2.0f) {
            for (BLOCK_LINK& l : b.m_link) l.nIndex = -1;
            continue;
        }
        const int o = CCommonTool::Opposite(best);
        const int side1 = (best + 1) & 3, side2 = (best + 3) & 3;
        // If a side link is stronger than the one opposite the best, the block's direction is
        // unclear and both limits are looser. With best 0.4, opposite 1.5 and side 0.7, the ratios
        // 3.75 and 1.75 stay within 4 and 2, and both links survive.
        const bool sideWeaker = (b.m_link[side1].nIndex >= 0 && s[o] > s[side1]) ||
                                (b.m_link[side2].nIndex >= 0 && s[o] > s[side2]);
        const float lo = sideWeaker ? 2.0f : 0.0f, hi = sideWeaker ? 4.0f : 3.0f;
        for (int u = 0; u < 4; ++u) {
            if (u == best || b.m_link[u].nIndex < 0) continue;
            float r;
            // With a perfect best link any other positive strength counts as infinitely worse, so
            // the absolute limits of 1.0 and 0.5 below decide.
            if (s[best] != 0.0f)
                r = s[u] / s[best];
            else
                r = s[u] > 0.0f ? INFINITY : 0.0f;
            const bool cut = u == o ? ((r > hi && s[u] > 1.0f) || s[u] > 3.0f) : ((r > lo && s[u] > 0.5f) || s[u] > 1.5f);
            if (cut) b.m_link[u].nIndex = -1;
        }
    }
    // Needs the cuts of all blocks to be finished. A link stays only if its target points back, so
    // a chain reads the same from either end.
    for (int bi = 0; bi < n; ++bi)
        for (int d = 0; d < 4; ++d) {
            BLOCK_LINK& l = blocks[bi].m_link[d];
            if (l.nIndex >= 0 && blocks[l.nIndex].m_link[CCommonTool::Opposite(d)].nIndex != bi) l.nIndex = -1;
        }
}

}  // namespace libIPLayout
