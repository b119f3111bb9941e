// Rows of text lines: the analyser's output lines are split where too tall,
// clustered into rows by vertical overlap, merged, linked to neighbouring
// rows and tidied.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "image/core/RawImage.h"

namespace libIPLayout {

namespace {

inline int HeightOf(const tagRECT& r) { return r.bottom - r.top; }
inline int WidthOf(const tagRECT& r) { return r.right - r.left; }
// Shared height of two boxes, negative when they are apart: 10..30 and 25..50 share 5, while
// 10..20 and 25..50 give -5.
inline int OverlapLenV(const tagRECT& a, const tagRECT& b) {
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}
inline int OverlapLenH(const tagRECT& a, const tagRECT& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left);
}
// Horizontal distance between the facing edges; negative when they overlap.
inline int GapH(const tagRECT& a, const tagRECT& b) { return std::max(a.left, b.left) - std::min(a.right, b.right); }

// Left edge first, then right edge. Full ties compare equal, so the stable sorts keep their
// earlier order.
bool CompareHori(const TextLineInfo& a, const TextLineInfo& b) {
    if (a.m_rcLine.left != b.m_rcLine.left) return a.m_rcLine.left < b.m_rcLine.left;
    return a.m_rcLine.right < b.m_rcLine.right;
}
bool CompareTextRowInfoVert(const CTextRowInfo& a, const CTextRowInfo& b) {
    if (a.m_rcRow.top != b.m_rcRow.top) return a.m_rcRow.top < b.m_rcRow.top;
    return a.m_rcRow.bottom < b.m_rcRow.bottom;
}
bool CompareTextRowInfoHori(const CTextRowInfo& a, const CTextRowInfo& b) {
    if (a.m_rcRow.left != b.m_rcRow.left) return a.m_rcRow.left < b.m_rcRow.left;
    return a.m_rcRow.right < b.m_rcRow.right;
}

// Moves the lines across and marks the source dead with flag 0 instead of erasing it, so indexes
// and references into the row vector stay valid while a merging loop runs. EraseDead removes such
// rows afterwards.
void Absorb(CTextRowInfo& into, CTextRowInfo& from) {
    for (TextLineInfo& l : from.m_vecLines) into.m_vecLines.push_back(std::move(l));
    from.m_vecLines.clear();
    CCommonTool::UnionRect(into.m_rcRow, into.m_rcRow, from.m_rcRow);
    into.m_nRowHeight = std::max(into.m_nRowHeight, from.m_nRowHeight);
    from.m_bRowFlag = 0;
}

void EraseDead(std::vector<CTextRowInfo>& rows) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const CTextRowInfo& r) { return r.m_bRowFlag == 0; }),
               rows.end());
}

// Widens the target and appends the blocks; the source is left unchanged, so the caller has to
// drop it.
void MergeLine(TextLineInfo& into, const TextLineInfo& from) {
    CCommonTool::UnionRect(into.m_rcLine, into.m_rcLine, from.m_rcLine);
    into.m_vecBlocks.insert(into.m_vecBlocks.end(), from.m_vecBlocks.begin(), from.m_vecBlocks.end());
}

}  // namespace

// Runs the page analysis and then the row steps, whose order matters because several rely on the
// sort before them. Returns 0 on success and a negative code for the stage that failed; running
// out of memory within the row steps clears the rows and gives -1.
int CAutoLayout::GetTextLine(CRawImage& image, tagRECT rect, int dpi) {
    m_vecRows.clear();
    m_vecRowLines.clear();
    if (Analyze(image, rect, dpi) != 0) return -1;
    try {
        if (SplitOverHeightBolck() != 1) return -1;
        // Clustering compares a line with the last one put in a row, so lines must arrive from
        // left to right.
        std::stable_sort(m_vecTextLines.begin(), m_vecTextLines.end(), CompareHori);
        if (Cluster2LineBase() != 1) return -3;
        // MergeRowsInclude stops at the first row that no longer overlaps vertically, which relies
        // on rows being ordered by top.
        std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoVert);
        if (MergeRowsInclude() != 1) return -4;
        std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoVert);
        if (MergeRowInSameHeight() != 1) return -4;
        std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoHori);
        MergeSmallBlocks();
        MergeInRows();
        // Links are stored as indexes into m_vecRows, so the rows must not be reordered between
        // this call and MergeAndSplitNeighbor, which follows them.
        CalcRowNeighbor();
        MergeAndSplitNeighbor();
        MergeOverHeightLine();
        if (FormatOutput() != 1) return -4;
        std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoVert);
        UpdateEdge();
    } catch (const std::bad_alloc&) {
        m_vecRows.clear();
        return -1;
    }
    return 0;
}

// A tall single block is relabelled: one piece sets the line aside when it
// is narrow or very tall; several pieces give sub-lines that replace it.
int CAutoLayout::SplitOverHeightBolck() {
    const int dom = m_nCharSize;
    std::vector<TextLineInfo> out;
    out.reserve(m_vecTextLines.size());
    CSimpleArrayZM<CBlock> pieces;
    for (TextLineInfo& line : m_vecTextLines) {
        const tagRECT rc = line.m_rcLine;
        const int w = WidthOf(rc), h = HeightOf(rc);
        // With a character size of 20, lines of one block taller than 35 go on to be split. As the
        // height is then above zero, it can serve as a divisor below.
        if (line.m_vecBlocks.size() != 1 || !(h > 1.75 * dom) || !m_ppRows) {
            out.push_back(std::move(line));
            continue;
        }
        if (!CalcConnectComponent(rc, pieces)) return -1;
        if (pieces.m_nCount < 2) {
            // With a character size of 20, a line narrower than 0.6 of its height or taller than
            // 120 waits in m_vecRowLines until MergeOverHeightLine, so it cannot distort the
            // clustering.
            if (static_cast<double>(w) / h < 0.6 || h > 3 * std::max(dom, 40))
                m_vecRowLines.push_back(std::move(line));
            else
                out.push_back(std::move(line));
            continue;
        }
        // A character size of 40 gives wide = 13 and tall = 15; a size of 12 gives 10 and 9.
        const int wide = std::max(dom / 3, 10);
        const double tall = std::min(0.75 * dom, 15.0);
        std::vector<TextLineInfo> subs;
        for (int i = 0; i < pieces.m_nCount; ++i) {
            const tagRECT& p = pieces[i].m_rc;
            const int pw = WidthOf(p), ph = HeightOf(p);
            // Skips pieces that span nearly the whole line, and upright ones too broad to be thin
            // strokes; either would bridge the sub-lines being separated.
            if (ph > 0.9 * h || (pw > wide && static_cast<double>(pw) / ph < 0.6)) continue;
            // Small marks start no sub-line. The test also keeps ph above zero for the division
            // that follows.
            if (!(ph > tall)) continue;
            TextLineInfo* home = nullptr;
            for (TextLineInfo& s : subs) {
                // The share is taken of the piece's own height: 17 common rows of a piece 20 tall
                // give 0.85, and it joins. The first sub-line that fits wins, and its box then
                // grows for later pieces.
                const double r = static_cast<double>(OverlapLenV(s.m_rcLine, p)) / ph;
                if (r > 0.8 && r < 1.25) {
                    home = &s;
                    break;
                }
            }
            if (home) {
                CCommonTool::UnionRect(home->m_rcLine, home->m_rcLine, p);
                home->m_vecBlocks.push_back(p);
            } else {
                TextLineInfo s;
                s.m_rcLine = p;
                s.m_nAttr = line.m_nAttr;
                s.m_vecBlocks.push_back(p);
                subs.push_back(std::move(s));
            }
        }
        std::vector<bool> dropped(subs.size(), false);
        for (size_t a = 0; a < subs.size(); ++a)
            for (size_t b = a + 1; b < subs.size(); ++b) {
                if (dropped[a] || dropped[b]) continue;
                const tagRECT &ra = subs[a].m_rcLine, &rb = subs[b].m_rcLine;
                const int lower = std::min(HeightOf(ra), HeightOf(rb));
                // Of two sub-lines sharing over half the lower height, the shorter goes; at equal
                // heights the earlier one goes.
                if (OverlapLenV(ra, rb) > 0.5 * lower) dropped[HeightOf(rb) < HeightOf(ra) ? b : a] = true;
            }
        for (size_t a = 0; a < subs.size(); ++a) {
            if (dropped[a]) continue;
            // Survivors take the full width of the original line but keep the top and bottom found
            // from their pieces.
            subs[a].m_rcLine.left = rc.left;
            subs[a].m_rcLine.right = rc.right;
            out.push_back(std::move(subs[a]));
        }
    }
    m_vecTextLines.swap(out);
    return 1;
}

// Builds rows from lines sorted by left edge: a line joins the first row whose last line it
// overlaps enough, or else starts a row.
int CAutoLayout::Cluster2LineBase() {
    m_vecRows.clear();
    // A size of 45 gives 15, a size of 20 gives 10. Lines below this keep their attribute, which
    // lets MergeSmallBlocks pick them up later if it is not 0.
    const int minHeight = std::max(m_nCharSize / 3, 10);
    for (TextLineInfo& line : m_vecTextLines) {
        const int h = HeightOf(line.m_rcLine);
        if (h < minHeight) continue;
        CTextRowInfo* home = nullptr;
        for (CTextRowInfo& row : m_vecRows) {
            const tagRECT& last = row.m_vecLines.back().m_rcLine;
            if (OverlapLenV(last, line.m_rcLine) > 0.75 * std::max(h, row.m_nRowHeight)) {
                home = &row;
                break;
            }
        }
        if (!home) {
            m_vecRows.emplace_back();
            // The pointer is taken after the vector has grown, because growth may move the rows.
            home = &m_vecRows.back();
            home->m_nRowHeight = h;
            home->m_bRowFlag = 4;
        }
        // The row gets a copy. Zeroing the attribute afterwards marks the entry in m_vecTextLines
        // as placed and leaves the copy alone.
        home->m_vecLines.push_back(line);
        line.m_nAttr = 0;
    }
    // New rows have had no box computed yet, and the next sort and merges read it.
    UpdateEdge();
    return 1;
}

int CAutoLayout::MergeRowsInclude() {
    const size_t n = m_vecRows.size();
    for (size_t i = 0; i < n; ++i) {
        CTextRowInfo& p = m_vecRows[i];
        if (p.m_bRowFlag == 0) continue;
        for (size_t j = i + 1; j < n; ++j) {
            CTextRowInfo& q = m_vecRows[j];
            // Rows are ordered by top, so once one starts below p the later ones do too. The box
            // of p grows with each merge, which can bring further rows into reach.
            if (!CCommonTool::OverlapV(p.m_rcRow, q.m_rcRow)) break;
            if (q.m_bRowFlag == 0) continue;
            const tagRECT &P = p.m_rcRow, &Q = q.m_rcRow;
            // Allows 3 pixels above and below: with P at 100..130, a Q at 105..133 qualifies if
            // its left edge lies within P's width.
            const bool inBand = Q.top >= P.top - 3 && Q.bottom <= P.bottom + 3 && P.left <= Q.left && Q.left <= P.right;
            const bool covers = Q.top < P.top - 2 && Q.bottom > P.bottom + 2 && Q.left <= P.left && P.left <= Q.right;
            if (inBand || covers) Absorb(p, q);
        }
    }
    EraseDead(m_vecRows);
    return 1;
}

// Joins rows of similar height that lie side by side, however far apart they are horizontally. A
// pair without overlap is skipped rather than ending the scan, so later rows are still tried.
int CAutoLayout::MergeRowInSameHeight() {
    const size_t n = m_vecRows.size();
    for (size_t i = 0; i < n; ++i) {
        CTextRowInfo& p = m_vecRows[i];
        if (p.m_bRowFlag == 0) continue;
        for (size_t j = i + 1; j < n; ++j) {
            CTextRowInfo& q = m_vecRows[j];
            if (q.m_bRowFlag == 0 || !CCommonTool::OverlapV(p.m_rcRow, q.m_rcRow)) continue;
            const int hp = HeightOf(p.m_rcRow), hq = HeightOf(q.m_rcRow);
            const int lo = std::min(hp, hq), hi = std::max(hp, hq);
            // Keeps the height ratio below from dividing by zero.
            if (hi <= 0) continue;
            // Heights of 20 and 25 give a ratio of 0.8, which passes, and then need more than 17
            // common rows.
            if (OverlapLenV(p.m_rcRow, q.m_rcRow) > 0.85 * lo && static_cast<double>(lo) / hi > 0.75) Absorb(p, q);
        }
    }
    EraseDead(m_vecRows);
    return 1;
}

// Lines left out of the rows (attribute not 0) join the nearest row that
// shares most of their height.
void CAutoLayout::MergeSmallBlocks() {
    for (TextLineInfo& line : m_vecTextLines) {
        if (line.m_nAttr == 0) continue;
        const tagRECT& rc = line.m_rcLine;
        // Starting at the page width means a row has to be nearer than that to be chosen.
        int best = -1, bestGap = m_nWidth;
        for (size_t r = 0; r < m_vecRows.size(); ++r) {
            const tagRECT& row = m_vecRows[r].m_rcRow;
            const int lo = std::min(HeightOf(rc), HeightOf(row));
            if (!(OverlapLenV(rc, row) > 0.6 * lo)) continue;
            // Overlapping boxes count as distance 0, and on a tie the earlier row is kept.
            const int gap = std::max(GapH(rc, row), 0);
            if (gap < bestGap) {
                bestGap = gap;
                best = static_cast<int>(r);
            }
        }
        if (best < 0) continue;
        CTextRowInfo& row = m_vecRows[static_cast<size_t>(best)];
        row.m_vecLines.push_back(line);
        CCommonTool::UnionRect(row.m_rcRow, row.m_rcRow, rc);
        line.m_nAttr = 0;
    }
}

void CAutoLayout::MergeInRows() {
    // The division is in whole numbers, so a character size of 25 gives 12.
    const double halfDom = m_nCharSize / 2;
    for (CTextRowInfo& row : m_vecRows) {
        std::vector<TextLineInfo>& lines = row.m_vecLines;
        std::stable_sort(lines.begin(), lines.end(), CompareHori);
        std::vector<TextLineInfo> out;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i + 1 < lines.size()) {
                const tagRECT &a = lines[i].m_rcLine, &b = lines[i + 1].m_rcLine;
                const int gap = GapH(a, b);
                const double limit = std::min(halfDom, std::max(HeightOf(a), HeightOf(b)) / 2.0);
                if (gap <= 0 || gap < limit) {
                    // Merging goes forward into the next line, so the grown box is what the
                    // following line is measured against and a whole run can collapse into its
                    // last member.
                    MergeLine(lines[i + 1], lines[i]);
                    continue;
                }
            }
            out.push_back(std::move(lines[i]));
        }
        lines.swap(out);
    }
}

// Gives each row its nearest neighbour in four directions: slot 0 is left, 1 up, 2 right and 3
// down. One pass per axis scans a sorted list of opening edges (kind 0) and closing edges (kind
// 1).
void CAutoLayout::CalcRowNeighbor() {
    const int n = static_cast<int>(m_vecRows.size());
    std::vector<EDGE_EVENT> ev[2];
    for (int i = 0; i < n; ++i) {
        CTextRowInfo& row = m_vecRows[static_cast<size_t>(i)];
        // Setting all bytes to 0xFF makes the signed indexes -1, which readers take as no link.
        memset(row.m_rowLink, 0xFF, sizeof(row.m_rowLink));
        const tagRECT& r = row.m_rcRow;
        ev[0].push_back(EDGE_EVENT{i, static_cast<int16_t>(r.left), 0});
        ev[0].push_back(EDGE_EVENT{i, static_cast<int16_t>(r.right), 1});
        ev[1].push_back(EDGE_EVENT{i, static_cast<int16_t>(r.top), 0});
        ev[1].push_back(EDGE_EVENT{i, static_cast<int16_t>(r.bottom), 1});
    }
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<EDGE_EVENT>& e = ev[pass];
        // The scans below treat list order as order along the axis, so the first match they meet
        // is the nearest.
        if (!e.empty()) qsort(e.data(), e.size(), sizeof(EDGE_EVENT), CCommonTool::SimpleCompare);
        const bool h = pass == 0;
        const int back = h ? 0 : 1, fwd = h ? 2 : 3;
        const int count = static_cast<int>(e.size());
        // A neighbour must also overlap on the other axis: rows left and right of each other have
        // to share some height, rows above and below some width.
        auto across = [h](const tagRECT& a, const tagRECT& b) {
            return h ? CCommonTool::OverlapV(a, b) : CCommonTool::OverlapH(a, b);
        };
        for (int p = 0; p < count; ++p) {
            CTextRowInfo& b = m_vecRows[static_cast<size_t>(e[p].nIndex)];
            const tagRECT& rb = b.m_rcRow;
            if (e[p].nKind == 1) {
                // From a closing edge, look ahead for the first row that opens. With a right edge
                // at 100 and the next left edge at 130, the gap is 30. A row that opened before
                // this edge lies behind the scan and is not linked.
                for (int q = p + 1; q < count; ++q) {
                    if (e[q].nKind != 0) continue;
                    const tagRECT& rn = m_vecRows[static_cast<size_t>(e[q].nIndex)].m_rcRow;
                    if (!across(rb, rn)) continue;
                    // An index too large for the 16-bit field is stored as -1, that is, as no
                    // link.
                    b.m_rowLink[fwd].nIndex = e[q].nIndex <= INT16_MAX ? static_cast<int16_t>(e[q].nIndex) : -1;
                    b.m_rowLink[fwd].nGap = static_cast<int16_t>(h ? rn.left - rb.right : rn.top - rb.bottom);
                    break;
                }
            } else {
                // The mirror case: from an opening edge, look back for the nearest row that has
                // closed. The two directions are found separately, so a link need not be returned
                // by the row it points to.
                for (int q = p - 1; q >= 0; --q) {
                    if (e[q].nKind != 1) continue;
                    const tagRECT& rn = m_vecRows[static_cast<size_t>(e[q].nIndex)].m_rcRow;
                    if (!across(rb, rn)) continue;
                    b.m_rowLink[back].nIndex = e[q].nIndex <= INT16_MAX ? static_cast<int16_t>(e[q].nIndex) : -1;
                    b.m_rowLink[back].nGap = static_cast<int16_t>(h ? rb.left - rn.right : rb.top - rn.bottom);
                    break;
                }
            }
        }
    }
}

// Rows chained through their up and down links, each sharing most of the
// linked row's width, become one row.
void CAutoLayout::MergeAndSplitNeighbor() {
    const size_t n = m_vecRows.size();
    std::vector<bool> done(n, false);
    std::vector<CTextRowInfo> out;
    for (size_t s = 0; s < n; ++s) {
        if (done[s]) continue;
        done[s] = true;
        std::vector<size_t> group{s};
        // The group grows while it is walked, so links of newly added rows are followed as well.
        // The done marks keep a row from entering two groups and end the walk when links form a
        // circle.
        for (size_t k = 0; k < group.size(); ++k) {
            const CTextRowInfo& row = m_vecRows[group[k]];
            for (int d : {1, 3}) {
                const int li = row.m_rowLink[d].nIndex;
                if (li < 0 || static_cast<size_t>(li) >= n || done[static_cast<size_t>(li)]) continue;
                const tagRECT& linked = m_vecRows[static_cast<size_t>(li)].m_rcRow;
                // The share is of the linked row's width, so direction matters: a row 300 wide
                // takes in one of 100 lying under it, but starting from the narrow row 180 common
                // columns would be needed.
                if (OverlapLenH(row.m_rcRow, linked) >= 0.6 * WidthOf(linked)) {
                    done[static_cast<size_t>(li)] = true;
                    group.push_back(static_cast<size_t>(li));
                }
            }
        }
        // Moved out after the group is complete, since the walk reads the boxes and links in
        // place.
        CTextRowInfo merged = std::move(m_vecRows[s]);
        for (size_t k = 1; k < group.size(); ++k) Absorb(merged, m_vecRows[group[k]]);
        merged.m_bRowFlag = 4;
        // Lines from different heights are now mixed by left edge, in the order the later steps
        // expect.
        std::stable_sort(merged.m_vecLines.begin(), merged.m_vecLines.end(), CompareHori);
        out.push_back(std::move(merged));
    }
    m_vecRows.swap(out);
}

// Places the tall lines set aside by SplitOverHeightBolck. One that meets a single row joins it,
// and one that meets none becomes a row itself, which later tall lines are then tested against.
void CAutoLayout::MergeOverHeightLine() {
    for (TextLineInfo& line : m_vecRowLines) {
        int only = -1, hits = 0;
        for (size_t r = 0; r < m_vecRows.size(); ++r)
            if (CCommonTool::OverlapV(m_vecRows[r].m_rcRow, line.m_rcLine)) {
                ++hits;
                only = static_cast<int>(r);
            }
        // A line crossing two or more rows fits neither branch and is discarded by the clear at
        // the end, so it does not tie those rows together.
        if (hits == 1) {
            CTextRowInfo& row = m_vecRows[static_cast<size_t>(only)];
            CCommonTool::UnionRect(row.m_rcRow, row.m_rcRow, line.m_rcLine);
            row.m_vecLines.push_back(std::move(line));
        } else if (hits == 0) {
            CTextRowInfo row;
            row.m_rcRow = line.m_rcLine;
            row.m_nRowHeight = HeightOf(line.m_rcLine);
            line.m_nAttr = 4;
            row.m_vecLines.push_back(std::move(line));
            m_vecRows.push_back(std::move(row));
        }
    }
    m_vecRowLines.clear();
}

// Last tidying inside each row: dots are attached to a neighbour and nearly touching lines are
// joined. Merged lines are flagged rather than erased, so indexes hold until the final compaction.
int CAutoLayout::FormatOutput() {
    const double halfDom = m_nCharSize / 2;
    for (CTextRowInfo& row : m_vecRows) {
        std::vector<TextLineInfo>& lines = row.m_vecLines;
        std::stable_sort(lines.begin(), lines.end(), CompareHori);
        std::vector<bool> gone(lines.size(), false);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (gone[i]) continue;
            const tagRECT& a = lines[i].m_rcLine;
            if (IsDot(a)) {
                // The next live line first, then the previous one.
                size_t next = i + 1;
                while (next < lines.size() && gone[next]) ++next;
                size_t prev = i;
                while (prev > 0 && gone[prev - 1]) --prev;
                // The value lines.size() stands for no target and is skipped in the loop.
                size_t targets[2] = {next, prev > 0 ? prev - 1 : lines.size()};
                for (size_t t : targets) {
                    if (t >= lines.size()) continue;
                    const tagRECT& nb = lines[t].m_rcLine;
                    // With a neighbour 30 high and a character size of 25 the limit is 12. A dot
                    // too far from both sides stays as a line of its own.
                    if (GapH(a, nb) < std::min(HeightOf(nb) / 2.0, halfDom)) {
                        MergeLine(lines[t], lines[i]);
                        gone[i] = true;
                        break;
                    }
                }
                continue;
            }
            size_t next = i + 1;
            while (next < lines.size() && gone[next]) ++next;
            if (next >= lines.size()) continue;
            const tagRECT& b = lines[next].m_rcLine;
            const int ha = HeightOf(a), hb = HeightOf(b);
            // The height test works one way: a line of 20 before one of 22 passes, as 20 exceeds
            // 18.7, and the gap must then be under 5. A much lower line followed by a tall one
            // stays apart.
            if (ha > 0.85 * hb && GapH(a, b) < std::min(std::min(ha, hb) / 4.0, 10.0)) {
                MergeLine(lines[next], lines[i]);
                gone[i] = true;
            }
        }
        std::vector<TextLineInfo> out;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!gone[i]) out.push_back(std::move(lines[i]));
        lines.swap(out);
    }
    return 1;
}

// Recomputes each row's box from its lines, starting at the first line instead of the old box so
// that it can shrink as well as grow. Rows without lines keep their box. Attribute 4 is set on the
// rows' own copies, not on m_vecTextLines.
void CAutoLayout::UpdateEdge() {
    for (CTextRowInfo& row : m_vecRows) {
        if (row.m_vecLines.empty()) continue;
        row.m_rcRow = row.m_vecLines.front().m_rcLine;
        for (TextLineInfo& l : row.m_vecLines) {
            CCommonTool::UnionRect(row.m_rcRow, row.m_rcRow, l.m_rcLine);
            l.m_nAttr = 4;
        }
    }
}

}  // namespace libIPLayout
