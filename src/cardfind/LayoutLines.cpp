// Candidate lines of the layout analyser: chaining linked blocks, merging
// overlapping lines, lone blocks, conflicts between directions, the skew
// estimate and the line records.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "cardfind/AutoLayout.h"

namespace libIPLayout {

// Builds candidate lines for both directions from the block links, cleans and merges them, then
// settles which direction keeps blocks claimed by both. MergeAloneChar runs twice because
// DealConfusedLine empties lines and rebuilds the block marks, which leaves their blocks alone
// again and open to adoption by the survivors. The result of the skew estimate is ignored: too few
// usable lines is not a failure. A return of 0 means a step could not store its data.
int CAutoLayout::MergeLineReal() {
    if (!CreateCandLine()) return 0;
    DelOnEdge();
    MergeOverlapped();
    MergeAloneChar();
    if (!DealConfusedLine()) return 0;
    MergeAloneChar();
    EstimateSkewByCandLine();
    return CandLineToLine();
}

// Every unmarked block seeds one gathering per enabled direction. AddCandLine marks all members,
// so later blocks of the same chain are skipped and a chain gives one line.
int CAutoLayout::CreateCandLine() {
    CSimpleArrayZM<int> list(100, 100);
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        for (int mode = 0; mode < 2; ++mode) {
            const bool build = mode == 0 ? m_bBuildHorLines : m_bBuildVerLines;
            unsigned char* marks = mode == 0 ? m_pInHorLine : m_pInVerLine;
            if (!build || marks[i]) continue;
            int r = AddAllNeighbors(i, list, mode);
            // A result of 0 means one oversized block was unlinked and the list emptied, so the
            // gathering is repeated over the changed links. If the repeat also ends in 0, the list
            // is empty and the size test below skips it; the seed stays unmarked and a later seed
            // can still reach it.
            if (r == 0) r = AddAllNeighbors(i, list, mode);
            if (r < 0) return 0;
            // A single block makes no line. It stays unmarked, which is how MergeAloneChar and
            // CandLineToLine later recognise it.
            if (list.m_nCount >= 2 && !AddCandLine(mode == 0 ? m_arrHorCandLines : m_arrVerCandLines, list, marks))
                return 0;
        }
    }
    return 1;
}

// Returns 1 when the list is ready, 0 when the caller has to gather again, and -1 when a list
// could not grow. Mode 0 follows links 0 and 2, mode 1 links 1 and 3.
int CAutoLayout::AddAllNeighbors(int seed, CSimpleArrayZM<int>& list, int mode) {
    list.m_nCount = 0;
    const uint32_t listed = NextStamp();
    if (list.Add(seed) < 0) return -1;
    m_stamp[static_cast<size_t>(seed)] = listed;
    const int da = mode == 0 ? 0 : 1, db = da + 2;
    // The list is also the queue of a breadth-first walk: blocks added inside the loop are visited
    // by it later. The stamp keeps a block from being listed twice, so circular links end too.
    for (int k = 0; k < list.m_nCount; ++k) {
        const CBlock& b = m_arrBlocks[list[k]];
        for (int d : {da, db}) {
            const int nx = b.m_link[d].nIndex;
            if (nx < 0 || m_stamp[static_cast<size_t>(nx)] == listed) continue;
            m_stamp[static_cast<size_t>(nx)] = listed;
            if (list.Add(nx) < 0) return -1;
        }
    }
    if (list.m_nCount < 2) return 1;

    // Size classes: a block joins the first class whose mean is within 2.
    CSimpleArrayZM<CCharClass> classes(2, 2);
    // Runs parallel to the list: of[k] is the class of list[k], and of[0] is the class of the
    // seed.
    std::vector<int> of(static_cast<size_t>(list.m_nCount));
    for (int k = 0; k < list.m_nCount; ++k) {
        const CBlock& b = m_arrBlocks[list[k]];
        // The mean moves as blocks join, so the order of the list matters. Sizes 20, 22, 24: 22
        // joins 20 and the mean becomes 21, then 24 is 3 away and opens a class of its own.
        const int s = std::max(b.Width(), b.Height());
        int c = 0;
        while (c < classes.m_nCount && abs(classes[c].Mean() - s) > 2) ++c;
        if (c == classes.m_nCount) {
            if (classes.Add(CCharClass{s, 1}) < 0) return -1;
        } else {
            classes[c].m_nSizeSum += s;
            ++classes[c].m_nCount;
        }
        of[static_cast<size_t>(k)] = c;
    }
    // Strict comparisons let the earlier class win a tie, both for the most frequent and for the
    // largest one.
    int most = 0, largest = 0;
    for (int c = 1; c < classes.m_nCount; ++c) {
        if (classes[c].m_nCount > classes[most].m_nCount) most = c;
        if (classes[c].Mean() > classes[largest].Mean()) largest = c;
    }
    // Sizes are left mixed until the largest mean exceeds twice the usual one: with a usual mean
    // of 20, a largest mean of 40 changes nothing and 41 does.
    if (most == largest || classes[largest].Mean() <= 2 * classes[most].Mean()) return 1;
    if (of[0] == largest || classes[largest].m_nCount > 1) {
        // A seed among the large characters keeps only them; otherwise the
        // large ones leave.
        const bool keepLarge = of[0] == largest;
        // Compacts in place, which works because n does not run ahead of k. Blocks that drop out
        // are not marked, so they can seed or join another line. A lone large seed leaves a list
        // of one, and hence no line.
        int n = 0;
        for (int k = 0; k < list.m_nCount; ++k)
            if ((of[static_cast<size_t>(k)] == largest) == keepLarge) list.m_pData[n++] = list.m_pData[k];
        list.m_nCount = n;
        return 1;
    }
    // One oversized block among the others: unlink it and gather again.
    int z = -1;
    // The largest class holds exactly one block here and it is not the seed, so z is found.
    for (int k = 0; k < list.m_nCount; ++k)
        if (of[static_cast<size_t>(k)] == largest) z = list[k];
    CBlock& zb = m_arrBlocks[z];
    // Both ends of each link are cut, but the neighbour's end only if it really points back at z;
    // it may already lead to another block.
    for (int d : {da, db}) {
        const int nx = zb.m_link[d].nIndex;
        if (nx < 0) continue;
        BLOCK_LINK& back = m_arrBlocks[nx].m_link[CCommonTool::Opposite(d)];
        if (back.nIndex == z) back.nIndex = -1;
        zb.m_link[d].nIndex = -1;
    }
    // Links can be one-sided: a gathered block may point at z without z pointing at it. Left in
    // place, such a link would lead the repeated gathering straight back to z.
    for (int k = 0; k < list.m_nCount; ++k) {
        if (list[k] == z) continue;
        for (int d : {da, db})
            if (m_arrBlocks[list[k]].m_link[d].nIndex == z) m_arrBlocks[list[k]].m_link[d].nIndex = -1;
    }
    list.m_nCount = 0;
    return 0;
}

// Expects a list with at least one block. The index buffer is allocated here with fixed room for
// kMaxIndex entries; once the line is stored, the line list owns it and RemoveCandLine frees it.
// If storing fails, it is freed here.
int CAutoLayout::AddCandLine(CSimpleArrayZM<CCandLine>& lines, const CSimpleArrayZM<int>& list, unsigned char* marks) {
    CCandLine c{};
    c.m_pIndex = static_cast<int32_t*>(malloc(sizeof(int32_t) * CCandLine::kMaxIndex));
    if (!c.m_pIndex) return 0;
    c.m_rc = m_arrBlocks[list[0]].m_rc;
    for (int k = 0; k < list.m_nCount; ++k) {
        c.m_rc = CCommonTool::Union(c.m_rc, m_arrBlocks[list[k]].m_rc);
        c.Append(list[k]);
        marks[list[k]] = 1;
    }
    // Holds the place until CalcConfidence computes the real value.
    c.m_fConf = -1.0f;
    if (lines.Add(c) < 0) {
        free(c.m_pIndex);
        return 0;
    }
    return 1;
}

// A count of 0 is the mark for deletion. Survivors move down in order and take their buffer
// pointer with them, so the slots behind the new count must not be freed. Line numbers change,
// which makes numbers kept elsewhere, such as those in m_blockLines, stale.
void CAutoLayout::RemoveCandLine(CSimpleArrayZM<CCandLine>& lines) {
    int n = 0;
    for (int i = 0; i < lines.m_nCount; ++i) {
        if (lines[i].m_nCount == 0)
            free(lines[i].m_pIndex);
        else
            lines.m_pData[n++] = lines.m_pData[i];
    }
    lines.m_nCount = n;
}

// Drops a line when the chunk labels near its four corners differ, that is, when it spans more
// than one chunk. The block marks are left set, so blocks of a dropped line do not count as alone
// until ResetBlockIndex runs.
void CAutoLayout::DelOnEdge() {
    for (CSimpleArrayZM<CCandLine>* lines : {&m_arrHorCandLines, &m_arrVerCandLines}) {
        for (int i = 0; i < lines->m_nCount; ++i) {
            const tagRECT& r = (*lines)[i].m_rc;
            // Probes sit 5 pixels inside the rectangle and are clamped to the image: at a width of
            // 100, a right edge of 110 gives 105 and is read at 99.
            const int x0 = std::min(std::max(r.left + 5, 0), m_nWidth - 1);
            const int x1 = std::min(std::max(r.right - 5, 0), m_nWidth - 1);
            const int y0 = std::min(std::max(r.top + 5, 0), m_nHeight - 1);
            const int y1 = std::min(std::max(r.bottom - 5, 0), m_nHeight - 1);
            const int l = ChunkLabel(x0, y0);
            if (ChunkLabel(x1, y0) != l || ChunkLabel(x0, y1) != l || ChunkLabel(x1, y1) != l) (*lines)[i].m_nCount = 0;
        }
        RemoveCandLine(*lines);
    }
}

// A absorbs B when they overlap and the union hardly grows across the line. B is only emptied, not
// removed, so the line numbers in the callers' loops stay valid. The caller must make sure that A
// itself is not empty.
bool CAutoLayout::MergePair(int type, CCandLine& A, CCandLine& B) {
    if (B.m_nCount == 0 || !CCommonTool::Overlap(A.m_rc, B.m_rc)) return false;
    const tagRECT u = CCommonTool::Union(A.m_rc, B.m_rc);
    const int ha = A.m_rc.bottom - A.m_rc.top, hb = B.m_rc.bottom - B.m_rc.top;
    const int wa = A.m_rc.right - A.m_rc.left, wb = B.m_rc.right - B.m_rc.left;
    bool fits;
    // Types 0 and 2 join lines of one direction and allow 2 pixels beyond the larger of the two.
    // Types 1 and 3 let A swallow a line of the other direction and measure against A alone. Type
    // 0 example: A spans 100 to 130 vertically; B at 102 to 132 gives a union of 32 and fits, B at
    // 103 to 133 gives 33 and does not.
    switch (type) {
        case 0: fits = std::max(ha, hb) + 2 >= u.bottom - u.top; break;
        case 1: fits = ha + 2 >= u.bottom - u.top; break;
        case 2: fits = std::max(wa, wb) + 2 >= u.right - u.left; break;
        default: fits = wa + 2 >= u.right - u.left; break;
    }
    if (!fits) return false;
    // The centres of A, B and the union must share one chunk label, so that a merge does not
    // bridge two chunks.
    const int la = ChunkLabel((A.m_rc.left + A.m_rc.right) / 2, (A.m_rc.top + A.m_rc.bottom) / 2);
    if (ChunkLabel((B.m_rc.left + B.m_rc.right) / 2, (B.m_rc.top + B.m_rc.bottom) / 2) != la ||
        ChunkLabel((u.left + u.right) / 2, (u.top + u.bottom) / 2) != la)
        return false;
    A.m_rc = u;
    for (int k = 0; k < B.m_nCount; ++k) A.Append(B.m_pIndex[k]);
    B.m_nCount = 0;
    return true;
}

// The same rounds with the same merges in the same order, without the
// cubic cost of long merge cascades (thousands of lines on a noisy page
// took minutes): a pass after the first tests a pair only when one of its
// lines grew since the previous pass began. Lines of the second list only
// ever grow as the first list of their own round, so an unchanged pair was
// tested in the previous pass with the same rectangles and cannot merge.
void CAutoLayout::MergeOverlapped() {
    // The types pair the lists in the order horizontal with itself, horizontal absorbing vertical,
    // vertical with itself, vertical absorbing horizontal. Later types work on what the earlier
    // ones left.
    for (int type = 0; type < 4; ++type) {
        CSimpleArrayZM<CCandLine>& first = type < 2 ? m_arrHorCandLines : m_arrVerCandLines;
        CSimpleArrayZM<CCandLine>& second = (type == 0 || type == 3) ? m_arrHorCandLines : m_arrVerCandLines;
        const bool same = type == 0 || type == 2;
        // The pass in which each line of the first list last grew.
        std::vector<int> grown(static_cast<size_t>(std::max(first.m_nCount, 0)), 0);
        std::vector<int> fresh;
        bool merged = true;
        for (int pass = 1; merged; ++pass) {
            merged = false;
            // Lines of the list that grew in the previous pass, in order.
            fresh.clear();
            // Filled before the pass starts, in rising order, as upper_bound below needs. A listed
            // line may be emptied during the pass; MergePair turns it down by its count.
            if (same && pass > 1)
                for (int i = 0; i < first.m_nCount; ++i)
                    if (grown[static_cast<size_t>(i)] >= pass - 1) fresh.push_back(i);
            for (int a = 0; a < first.m_nCount; ++a) {
                CCandLine& A = first[a];
                if (A.m_nCount == 0) continue;
                int& when = grown[static_cast<size_t>(a)];
                const bool all = pass == 1 || when >= pass - 1;
                // With two different lists the second one's lines do not grow, they are only
                // emptied, so a line of the first list needs another look only if it grew itself.
                if (!same) {
                    if (!all) continue;
                    for (int b = 0; b < second.m_nCount; ++b)
                        if (MergePair(type, A, second[b])) when = pass, merged = true;
                    continue;
                }
                int b = a + 1;
                if (!all) {
                    // Only grown lines can merge with A until A itself grows.
                    auto it = std::upper_bound(fresh.begin(), fresh.end(), a);
                    for (; it != fresh.end(); ++it)
                        if (MergePair(type, A, first[*it])) break;
                    if (it == fresh.end()) continue;
                    when = pass, merged = true;
                    b = *it + 1;
                }
                for (; b < first.m_nCount; ++b)
                    if (MergePair(type, A, first[b])) when = pass, merged = true;
            }
            if (!merged) break;
            if (same) {
                // The growth record is compacted by the same rule as the lines. This has to happen
                // before RemoveCandLine, while the emptied lines can still be seen at their old
                // positions.
                int n = 0;
                for (int i = 0; i < first.m_nCount; ++i)
                    if (first[i].m_nCount != 0) grown[static_cast<size_t>(n++)] = grown[static_cast<size_t>(i)];
                grown.resize(static_cast<size_t>(n));
            }
            RemoveCandLine(second);
        }
    }
}

// The rounds as plainly stated: every pass tests every pair.
void CAutoLayout::MergeOverlappedPlain() {
    for (int type = 0; type < 4; ++type) {
        CSimpleArrayZM<CCandLine>& first = type < 2 ? m_arrHorCandLines : m_arrVerCandLines;
        CSimpleArrayZM<CCandLine>& second = (type == 0 || type == 3) ? m_arrHorCandLines : m_arrVerCandLines;
        const bool same = type == 0 || type == 2;
        bool merged = true;
        // Ends because each pass that merges also empties at least one line.
        while (merged) {
            merged = false;
            for (int a = 0; a < first.m_nCount; ++a) {
                for (int b = same ? a + 1 : 0; b < second.m_nCount; ++b) {
                    // An earlier line of the same list may have absorbed this one during the pass;
                    // it stays in place until the pass is over.
                    if (first[a].m_nCount == 0) break;
                    if (MergePair(type, first[a], second[b])) merged = true;
                }
            }
            if (merged) RemoveCandLine(second);
        }
    }
}

// Offers each block without a line to all lines of both directions, and it may join several. In
// the first call of MergeLineReal, double claims across directions are left for DealConfusedLine
// to settle.
void CAutoLayout::MergeAloneChar() {
    const int n = m_arrBlocks.m_nCount;
    std::vector<unsigned char> alone(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) alone[static_cast<size_t>(k)] = !m_pInHorLine[k] && !m_pInVerLine[k];
    for (int k = 0; k < n; ++k) {
        if (!alone[static_cast<size_t>(k)]) continue;
        const tagRECT r = m_arrBlocks[k].m_rc;
        for (int i = 0; i < m_arrHorCandLines.m_nCount; ++i) {
            CCandLine& l = m_arrHorCandLines[i];
            const tagRECT u = CCommonTool::Union(l.m_rc, r);
            // The block may make the line at most 2 pixels higher: for a line from 100 to 130, a
            // block from 95 to 125 gives 35 against a limit of 32 and stays out. The line's
            // rectangle grows with each block taken, so later blocks are measured against the
            // larger one.
            if (l.m_rc.bottom - l.m_rc.top + 2 < u.bottom - u.top || !CCommonTool::Overlap(l.m_rc, r)) continue;
            l.m_rc = u;
            l.Append(k);
            m_pInHorLine[k] = 1;
        }
        for (int i = 0; i < m_arrVerCandLines.m_nCount; ++i) {
            CCandLine& l = m_arrVerCandLines[i];
            const tagRECT u = CCommonTool::Union(l.m_rc, r);
            if (l.m_rc.right - l.m_rc.left + 2 < u.right - u.left || !CCommonTool::Overlap(l.m_rc, r)) continue;
            l.m_rc = u;
            l.Append(k);
            m_pInVerLine[k] = 1;
        }
    }
}

// Scores a line as length over thickness, minus relative gap and offset, plus the mean block
// confidence over 100. A line of 200 by 20 with mean block size 20, mean gap 5, mean offset 1 and
// confidence 80 gets 10 - 0.25 - 0.05 + 0.8 = 10.5.
void CAutoLayout::CalcConfidence(CCandLine& line, int dir) {
    const int n = line.m_nCount;
    if (n <= 0) return;
    const uint32_t in = NextStamp();
    for (int k = 0; k < n; ++k) m_stamp[static_cast<size_t>(line.m_pIndex[k])] = in;
    int64_t sumSize = 0, sumConf = 0, sumGap = 0, sumOffset = 0;
    int j = 0;
    for (int k = 0; k < n; ++k) {
        const CBlock& b = m_arrBlocks[line.m_pIndex[k]];
        sumSize += std::max(b.Width(), b.Height());
        sumConf += b.m_nConf;
        for (int d : {dir == 0 ? 0 : 1, dir == 0 ? 2 : 3}) {
            const int t = b.m_link[d].nIndex;
            // Links that leave the line do not count. A link set at both ends counts twice, in the
            // sums as well as in j, so the mean gap and offset are unaffected.
            if (t < 0 || m_stamp[static_cast<size_t>(t)] != in) continue;
            ++j;
            sumGap += b.m_link[d].nGap;
            sumOffset += b.m_link[d].nOffset;
        }
    }
    const int h = line.m_rc.bottom - line.m_rc.top, w = line.m_rc.right - line.m_rc.left;
    const int lo = std::min(h, w), hi = std::max(h, w);
    // The short side of a very thin line would give a huge ratio, so below m_nMinCharSize the
    // divisor comes from the block sizes. With neither to divide by, the aspect is 0.
    if (lo >= m_nMinCharSize && lo > 0) {
        line.m_fAspect = static_cast<float>(hi) / static_cast<float>(lo);
    } else if (j > 0 && sumSize / j > 0) {
        line.m_fAspect = static_cast<float>(hi) / static_cast<float>(sumSize / j);
    } else {
        line.m_fAspect = 0.0f;
    }
    line.m_fMeanSize = static_cast<float>(sumSize) / static_cast<float>(n);
    if (j > 0 && line.m_fMeanSize > 0.0f) {
        line.m_fGapRatio = static_cast<float>(sumGap) / static_cast<float>(j) / line.m_fMeanSize;
        line.m_fOffsetRatio = static_cast<float>(sumOffset) / static_cast<float>(j) / line.m_fMeanSize;
    } else {
        line.m_fGapRatio = line.m_fOffsetRatio = 0.0f;
    }
    line.m_fConf = line.m_fAspect - line.m_fGapRatio - line.m_fOffsetRatio +
                   static_cast<float>(sumConf) / static_cast<float>(n) / 100.0f;
}

// Maps each block to the lines that list it, in rising order. The numbers hold until
// RemoveCandLine next compacts the lines.
void CAutoLayout::IndexCandLines(int dir) {
    const CSimpleArrayZM<CCandLine>& lines = dir == 0 ? m_arrHorCandLines : m_arrVerCandLines;
    std::vector<std::vector<int>>& of = m_blockLines[dir];
    of.assign(static_cast<size_t>(m_arrBlocks.m_nCount), std::vector<int>());
    for (int i = 0; i < lines.m_nCount; ++i)
        for (int k = 0; k < lines[i].m_nCount; ++k) {
            std::vector<int>& v = of[static_cast<size_t>(lines[i].m_pIndex[k])];
            // Lines are handled one after another, so looking at the last entry is enough to enter
            // a line once even if it lists the block repeatedly.
            if (v.empty() || v.back() != i) v.push_back(i);
        }
}

// The first line of the direction that lists the block and is not emptied.
int CAutoLayout::WhichCandLine(int block, int dir) const {
    const CSimpleArrayZM<CCandLine>& lines = dir == 0 ? m_arrHorCandLines : m_arrVerCandLines;
    for (int i : m_blockLines[dir][static_cast<size_t>(block)])
        if (lines[i].m_nCount > 0) return i;
    return -1;
}

// All confidences are computed first, since the comparison reads them for both directions. The
// index is rebuilt for each direction because the removal after the first round renumbers the
// lines.
int CAutoLayout::DealConfusedLine() {
    for (int i = 0; i < m_arrHorCandLines.m_nCount; ++i) CalcConfidence(m_arrHorCandLines[i], 0);
    for (int i = 0; i < m_arrVerCandLines.m_nCount; ++i) CalcConfidence(m_arrVerCandLines[i], 1);
    for (int dir = 0; dir < 2; ++dir) {
        IndexCandLines(0);
        IndexCandLines(1);
        const int n = dir == 0 ? m_arrHorCandLines.m_nCount : m_arrVerCandLines.m_nCount;
        // A line emptied by an earlier call keeps its number until the round ends; called for it,
        // DealOneConfusedLine finds no blocks and leaves at once.
        for (int i = 0; i < n; ++i) DealOneConfusedLine(i, dir);
        RemoveCandLine(m_arrHorCandLines);
        RemoveCandLine(m_arrVerCandLines);
    }
    m_blockLines[0].clear();
    m_blockLines[1].clear();
    // Frees the blocks of all dropped lines, which the second MergeAloneChar and CandLineToLine
    // depend on.
    ResetBlockIndex();
    return 1;
}

// Lines of both directions that share blocks, gathered transitively; the
// side with the lower (weighted) mean confidence is emptied.
int CAutoLayout::DealOneConfusedLine(int index, int dir) {
    CSimpleArrayZM<CCandLine>* lists[2] = {&m_arrHorCandLines, &m_arrVerCandLines};
    std::vector<int> set[2];
    std::vector<unsigned char> in[2] = {std::vector<unsigned char>(static_cast<size_t>(lists[0]->m_nCount), 0),
                                        std::vector<unsigned char>(static_cast<size_t>(lists[1]->m_nCount), 0)};
    set[dir].push_back(index);
    in[dir][static_cast<size_t>(index)] = 1;
    // One read position per direction. Lines found from one side are queued on the other, and the
    // outer loop ends when both queues are used up.
    size_t done[2] = {0, 0};
    while (done[0] < set[0].size() || done[1] < set[1].size()) {
        for (int s = 0; s < 2; ++s) {
            while (done[s] < set[s].size()) {
                const CCandLine& l = (*lists[s])[set[s][done[s]++]];
                for (int k = 0; k < l.m_nCount; ++k) {
                    const int o = WhichCandLine(l.m_pIndex[k], 1 - s);
                    if (o < 0 || in[1 - s][static_cast<size_t>(o)]) continue;
                    in[1 - s][static_cast<size_t>(o)] = 1;
                    set[1 - s].push_back(o);
                }
            }
        }
    }
    if (set[1 - dir].empty()) return 1;
    float f[2];
    for (int s = 0; s < 2; ++s) {
        float sum = 0.0f;
        for (int i : set[s]) sum += (*lists[s])[i].m_fConf;
        f[s] = sum / static_cast<float>(set[s].size());
    }
    const size_t nH = set[0].size(), nV = set[1].size();
    // A side that is split into many lines has a low mean, so it is tripled when it faces a single
    // line or at least a third as many. One horizontal line at 10 against four vertical ones
    // averaging 4: 4 becomes 12 and the horizontal line is emptied.
    if ((nH == 1 && nV != 1) || 3 * nH <= nV)
        f[1] *= 3;
    else if ((nV == 1 && nH != 1) || 3 * nV <= nH)
        f[0] *= 3;
    // On a tie the horizontal side is emptied.
    const int loser = f[0] <= f[1] ? 0 : 1;
    for (int i : set[loser]) (*lists[loser])[i].m_nCount = 0;
    return 1;
}

void CAutoLayout::ResetBlockIndex() {
    const size_t n = static_cast<size_t>(m_arrBlocks.m_nCount);
    std::fill(m_pInHorLine, m_pInHorLine + n, 0);
    std::fill(m_pInVerLine, m_pInVerLine + n, 0);
    for (int i = 0; i < m_arrHorCandLines.m_nCount; ++i)
        for (int k = 0; k < m_arrHorCandLines[i].m_nCount; ++k) m_pInHorLine[m_arrHorCandLines[i].m_pIndex[k]] = 1;
    for (int i = 0; i < m_arrVerCandLines.m_nCount; ++i)
        for (int k = 0; k < m_arrVerCandLines[i].m_nCount; ++k) m_pInVerLine[m_arrVerCandLines[i].m_pIndex[k]] = 1;
}

// Horizontal lines are tried first and vertical ones only when fewer than three of those qualify.
// Returns 0, leaving m_fSkewAngle as it was, if neither direction has three.
int CAutoLayout::EstimateSkewByCandLine() {
    const double d = m_nCharSize;
    std::vector<CCN_LINE> lines;
    for (int i = 0; i < m_arrHorCandLines.m_nCount; ++i) {
        const CCandLine& l = m_arrHorCandLines[i];
        const int h = l.m_rc.bottom - l.m_rc.top;
        // With m_nCharSize 20 a line must be 15 to 32 high and hold at least 4 blocks. The block
        // filter below is tighter, 16 to 25, so that dots and tall marks do not shift the ends of
        // the line.
        if (l.m_nCount <= 3 || h < 0.75 * d || h > 1.6 * d) continue;
        CCN_LINE c;
        for (int k = 0; k < l.m_nCount; ++k) {
            const tagRECT& r = m_arrBlocks[l.m_pIndex[k]].m_rc;
            const int bh = r.bottom - r.top;
            if (bh > 0.75 * d && bh < 1.3 * d) c.m_vecRects.push_back(r);
        }
        if (c.m_vecRects.size() >= 2) lines.push_back(std::move(c));
    }
    // The order decides the outcome, as CalculateSkewByWordLines reads just the first three lines.
    std::stable_sort(lines.begin(), lines.end(), CCommonTool::sort_ccn_count);
    if (CalculateSkewByWordLines(lines, true)) return 1;
    lines.clear();
    for (int i = 0; i < m_arrVerCandLines.m_nCount; ++i) {
        const CCandLine& l = m_arrVerCandLines[i];
        if (l.m_nCount <= 8) continue;
        CCN_LINE c;
        for (int k = 0; k < l.m_nCount; ++k) c.m_vecRects.push_back(m_arrBlocks[l.m_pIndex[k]].m_rc);
        lines.push_back(std::move(c));
    }
    std::stable_sort(lines.begin(), lines.end(), CCommonTool::sort_ccn_count);
    return CalculateSkewByWordLines(lines, false);
}

// Measures each of the first three lines from the centre of its first block to the centre of its
// last and keeps the median angle, in radians, so one bad line cannot set the result. Each line
// needs at least one rectangle.
int CAutoLayout::CalculateSkewByWordLines(std::vector<CCN_LINE>& lines, bool horizontal) {
    if (lines.size() < 3) return 0;
    double angle[3];
    for (size_t i = 0; i < 3; ++i) {
        std::vector<tagRECT>& v = lines[i].m_vecRects;
        std::stable_sort(v.begin(), v.end(), horizontal ? CCommonTool::sort_x : CCommonTool::sort_y);
        const tagRECT& a = v.front();
        const tagRECT& b = v.back();
        const double x1 = (a.left + a.right) / 2.0, y1 = (a.top + a.bottom) / 2.0;
        const double x2 = (b.left + b.right) / 2.0, y2 = (b.top + b.bottom) / 2.0;
        // The differences are arranged so that the same page rotation has the same sign in both
        // directions. Centres at (100, 210) and (500, 200) give atan(10 / 400), about 0.025. The
        // lower bound of 1 keeps the divisor positive.
        angle[i] = horizontal ? atan((y1 - y2) / std::max(x2 - x1, 1.0)) : atan((x2 - x1) / std::max(y2 - y1, 1.0));
    }
    std::sort(angle, angle + 3);
    m_fSkewAngle = static_cast<float>(angle[1]);
    return 1;
}

// Writes the final records: horizontal lines, then vertical ones, then each block without a line
// as a record of its own that carries its block class. This relies on marks that match the lines.
int CAutoLayout::CandLineToLine() {
    m_arrLines.m_nCount = 0;
    for (int dir = 0; dir < 2; ++dir) {
        const CSimpleArrayZM<CCandLine>& lines = dir == 0 ? m_arrHorCandLines : m_arrVerCandLines;
        for (int i = 0; i < lines.m_nCount; ++i) {
            const tagRECT& r = lines[i].m_rc;
            const int w = r.right - r.left, h = r.bottom - r.top;
            // The extent along the line is passed first, hence the swapped arguments for vertical
            // lines.
            const CLine l{r, static_cast<uint8_t>(dir == 0 ? LineAttribute(w, h, 4) : LineAttribute(h, w, 5))};
            if (m_arrLines.Add(l) < 0) return 0;
        }
    }
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        if (m_pInHorLine[i] || m_pInVerLine[i]) continue;
        if (m_arrLines.Add(CLine{m_arrBlocks[i].m_rc, m_arrBlocks[i].m_nClass}) < 0) return 0;
    }
    return 1;
}

}  // namespace libIPLayout
