/*
 * Finds text lines on a binarised page and derives from them the reading direction, the skew angle
 * and the area the text covers. Both direction judges run the layout analyser, choose a key line
 * for some crop types, and fill the caller's boxes along with the matching m_vecTextLine entries.
 * They also leave mean line sizes in m_nTextLineHeight and m_nTextLineWidth, which
 * CalTextLineRegion and CalRegionPos use as thresholds, so a judge has to run first. The judges
 * add to those two members without resetting them, so they must be zero on entry for the results
 * to be averages. The skew comes from chains of similar, adjacent blocks, averaged over the lines.
 */
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"
#include "image/components/ConnectAnalyzer.h"

using namespace pxautocrop;
using libIPLayout::TextLineInfo;

namespace {

// Lines of the layout analyser on the window (1, 1, W-1, H-1); false when
// the page is too small to analyse.
bool AnalyseLines(CRawImage& binary, std::vector<TextLineInfo>& lines) {
    lines.clear();
    int w = binary.m_nWidth, h = binary.m_nHeight;
    // A side of 3 is the smallest accepted, since the window from 1 to w - 1 must not be empty.
    // The list is already cleared here, so a refusal leaves the caller with no lines.
    if (w - 1 <= 1 || h - 1 <= 1 || !binary.HasPixels() || !binary.Is1Bit()) return false;
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, Rect(1, 1, w - 1, h - 1), 300);
    // Swapping takes the lines out of the local analyser before it is destroyed.
    lines.swap(layout.m_vecTextLines);
    return true;
}

size_t Blocks(const TextLineInfo& line) { return line.m_vecBlocks.size(); }

// Metric sums divided by the number of kept lines (unsigned); nothing is
// divided when no line was kept.
void DivideMetric(int32_t& metric, size_t count) {
    if (count == 0) return;
    metric = static_cast<int32_t>(static_cast<uint32_t>(metric) / static_cast<uint32_t>(count));
}

}  // namespace

// Counts characters along a line as groups of connected components, so that parts lying above one
// another count once. The min and max limits apply to the number of components, not to the
// returned number, which can be below minCount. A failed crop or a count outside the limits gives
// 0.
int CAutoCrop::CountCharacters(CRawImage& binary, const tagRECT& box, int minCount, int maxCount) {
    CRawImage piece;
    if (!binary.Crop(&piece, box) || !piece.HasPixels()) return 0;
    CConnectAnalyzer analyzer(&piece);
    analyzer.Analyse(nullptr);
    std::vector<tagRECT> comps;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& c = analyzer.m_BlockList[i];
        int w = c.right - c.left, h = c.bottom - c.top;
        // Specks are dropped: 6 by 5 has area 30 and fails, while 4 by 8 has area 32 and a longer
        // side of 8 and passes.
        if (static_cast<int64_t>(w) * h > 30 && std::max(w, h) > 5) comps.push_back(Rect(c.left, c.top, c.right, c.bottom));
    }
    int n = static_cast<int>(comps.size());
    if (n < minCount || n > maxCount) return 0;
    bool byY = Height(box) > Width(box);
    std::sort(comps.begin(), comps.end(), [byY](const tagRECT& a, const tagRECT& b) {
        return byY ? a.top < b.top : a.left < b.left;
    });
    int chars = 1;
    for (int i = 1; i < n; ++i) {
        // A new character starts only where there is a clear gap after the preceding component.
        // Spans 0-10, 4-8 and 12-20 give 2, because 4 is not past 10 but 12 is past 8.
        if (byY ? comps[i].top > comps[i - 1].bottom : comps[i].left > comps[i - 1].right) ++chars;
    }
    return chars;
}

// Looks for a line of about 18 characters and stores it in m_vecKeyLineRects, with the line box at
// index 0 and its blocks after it. Other methods read index 0 as the whole line, so that layout
// must be kept.
void CAutoCrop::SearchIDNumberLine(CRawImage& binary, const std::vector<TextLineInfo>& lines) {
    int best = 100;
    for (const TextLineInfo& line : lines) {
        int n = static_cast<int>(Blocks(line));
        // Only a strictly worse distance from 18 is skipped, so on a tie the later line is still
        // considered.
        if (n < 10 || n > 22 || std::abs(n - 18) > best) continue;
        int64_t sumH = 0, sumW = 0;
        for (const tagRECT& b : line.m_vecBlocks) {
            sumH += Height(b);
            sumW += Width(b);
        }
        // Integer division means the average height and the average width must both reach 8
        // pixels.
        if (sumH / n <= 7 || sumW / n <= 7) continue;
        const tagRECT& box = line.m_rcLine;
        // With 10 to 14 blocks some characters may be merged, so the pixels are counted again. The
        // result needs its own range test because grouping can bring it below 16. If 12 blocks
        // recount as 18 characters, best becomes 0.
        if (n < 15) {
            int chars = CountCharacters(binary, box, 16, 21);
            if (chars >= 16 && chars <= 21) {
                m_vecKeyLineRects.assign(1, box);
                m_vecKeyLineRects.insert(m_vecKeyLineRects.end(), line.m_vecBlocks.begin(), line.m_vecBlocks.end());
                best = std::abs(chars - 18);
            }
        } else {
            std::vector<tagRECT> blocks = line.m_vecBlocks;
            bool along = Width(box) >= Height(box);
            if (along)
                std::sort(blocks.begin(), blocks.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
            int overlaps = 0;
            for (int i = 1; i < n; ++i) {
                if (along ? blocks[i].left < blocks[i - 1].right : blocks[i].top < blocks[i - 1].bottom) ++overlaps;
            }
            best = std::abs(n - 18) + overlaps;
            // Each overlap counts as one character split in two. For example, 20 blocks with 2
            // overlaps leave 18, which is enough, and best becomes 2 + 2 = 4.
            if (n - overlaps >= 15) {
                m_vecKeyLineRects.assign(1, box);
                m_vecKeyLineRects.insert(m_vecKeyLineRects.end(), line.m_vecBlocks.begin(), line.m_vecBlocks.end());
            }
        }
    }
}

// Chooses a key line by crop type, votes on the direction, then keeps only the lines that run that
// way. If the analysis fails, boxes is empty, the angle is 0 and horizontal keeps the caller's
// value.
void CAutoCrop::JudgeTextDirection(CRawImage& binary, std::vector<tagRECT>& boxes, bool& horizontal, bool thin) {
    m_vecTextLine.clear();
    boxes.clear();
    m_fAngle = 0.0f;
    std::vector<TextLineInfo> lines;
    if (!AnalyseLines(binary, lines)) return;

    // Key line by document type.
    if (m_nCropType == 0) {
        SearchIDNumberLine(binary, lines);
    } else if (m_nCropType == 1 || m_nCropType == 2) {
        for (const TextLineInfo& line : lines) {
            int n = static_cast<int>(Blocks(line));
            if (n < 5 || n > 10) continue;
            const tagRECT& box = line.m_rcLine;
            bool vertical = Height(box) > Width(box);
            int thick = vertical ? Width(box) : Height(box);
            bool ok = true;
            int m = INT32_MAX;
            for (const tagRECT& b : line.m_vecBlocks) {
                int across = vertical ? Width(b) : Height(b);
                // Every block must fill at least half the line's thickness, or the whole line is
                // rejected.
                if (2 * across < thick) ok = false;
                m = std::min(m, vertical ? Height(b) : Width(b));
            }
            if (!ok) continue;
            // Keeps the ratios below from dividing by zero.
            if (m < 1) m = 1;
            std::vector<tagRECT> blocks = line.m_vecBlocks;
            std::sort(blocks.begin(), blocks.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
            int score = 0;
            for (size_t i = 0; i < blocks.size(); ++i) {
                // Each block scores 1, 2 or 3 by its length relative to the shortest one, and the
                // total must be exactly 10. Lengths 10, 10, 25, 10, 10, 25, 25 score 1+1+2+1+1+2+2
                // = 10. The sort decides which block is first and so gets the looser 2.0 limit.
                double r = static_cast<double>(vertical ? Height(blocks[i]) : Width(blocks[i])) / m;
                if (r < (i == 0 ? 2.0 : 1.8)) score += 1;
                else if (r < 3.8) score += 2;
                else score += 3;
            }
            if (score != 10) continue;
            // The largest matching line wins, and on equal area the one already held stays.
            if (m_vecKeyLineRects.empty() || Area(box) > Area(m_vecKeyLineRects[0])) {
                m_vecKeyLineRects.assign(1, box);
                m_vecKeyLineRects.insert(m_vecKeyLineRects.end(), line.m_vecBlocks.begin(), line.m_vecBlocks.end());
            }
        }
    } else if (m_nCropType == 5) {
        for (const TextLineInfo& line : lines) {
            int n = static_cast<int>(Blocks(line));
            const tagRECT& box = line.m_rcLine;
            int w = Width(box), h = Height(box);
            if (n < 31 || n > 47) continue;
            // The quotient is an integer, so a line must be at least 6 times as long as it is
            // thick: 59 by 10 gives 5 and fails.
            if (!((h > 0 && w / h > 5) || (w > 0 && h / w > 5))) continue;
            // With fewer than 41 blocks the line needs 41 to 54 components in the pixels; only
            // zero or non-zero matters here. Each line that passes replaces the one before.
            if (n < 41 && CountCharacters(binary, box, 41, 54) == 0) continue;
            m_vecKeyLineRects.assign(1, box);
            m_vecKeyLineRects.insert(m_vecKeyLineRects.end(), line.m_vecBlocks.begin(), line.m_vecBlocks.end());
        }
    }

    // Direction votes.
    int widest = 0, tallest = 0;
    double horScore = 0.0, verScore = 0.0;
    for (const TextLineInfo& line : lines) {
        if (Blocks(line) < 2) continue;
        int w = Width(line.m_rcLine), h = Height(line.m_rcLine);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
        // Longer lines carry more weight: 300 by 20 adds 15 to the horizontal score, 20 by 100
        // adds 5 to the vertical one. Nearly square lines do not vote. The float 0.8f is slightly
        // above the double 0.8, so it misses the first test and is caught by the second.
        if (w > 10 && h > 10) {
            float r = static_cast<float>(w) / static_cast<float>(h);
            if (r < 0.8) verScore += static_cast<float>(h) / static_cast<float>(w);
            else if (r >= 1.2 || r == 0.8f) horScore += r;
        }
    }
    horizontal = true;
    if (!m_vecKeyLineRects.empty()) {
        const tagRECT& k = m_vecKeyLineRects[0];
        if (Height(k) > 0 && static_cast<float>(Width(k)) / static_cast<float>(Height(k)) <= 1.2) horizontal = false;
    }

    int W = m_nImgWidth, H = m_nImgHeight;
    auto central = [W, H](const tagRECT& r) {
        return r.top > H / 16 && r.bottom < 15 * H / 16 && r.left > W / 16 && r.right < 15 * W / 16;
    };
    // An upright key line settles the matter. Otherwise vertical needs both the higher score and
    // the longest single extent, even when a horizontal key line was found.
    bool keepVertical = !horizontal || (verScore > horScore && tallest > widest);
    for (const TextLineInfo& line : lines) {
        if (Blocks(line) < 2) continue;
        const tagRECT& box = line.m_rcLine;
        int w = Width(box), h = Height(box);
        if (w <= 0 || h <= 0) continue;
        float r = static_cast<float>(w) / static_cast<float>(h);
        if (keepVertical) {
            if (!(r < 0.8)) continue;
            // Lines under 10 pixels thick pass only if the caller allows thin ones, and then only
            // when very elongated or clear of the outer sixteenth of the image on all sides.
            if (w < 10 && !(thin && (r < 0.2 || central(box)))) continue;
        } else {
            if (!(r > 1.2)) continue;
            if (h < 10 && !(thin && (r > 2.5 || central(box)))) continue;
        }
        m_nTextLineHeight += h;
        m_nTextLineWidth += w;
        boxes.push_back(box);
        m_vecTextLine.push_back(line);
    }
    horizontal = !keepVertical;
    DivideMetric(m_nTextLineHeight, m_vecTextLine.size());
    DivideMetric(m_nTextLineWidth, m_vecTextLine.size());

    std::vector<int> lengths;
    std::vector<float> angles;
    // The skew is measured on all analysed lines with 6 or more blocks, including those the
    // direction filter dropped.
    for (const TextLineInfo& line : lines) {
        if (Blocks(line) < 6) continue;
        float a = 0.0f;
        int len = CalTextAngle(line.m_vecBlocks, horizontal, a);
        if (len > 4) {
            lengths.push_back(len);
            angles.push_back(a);
        }
    }
    m_fAngle = CalAngle(lengths, angles);
}

// Variant that votes by counting lines, joins neighbouring pieces and checks short lines for even
// block sizes. With three or fewer usable lines it returns early, with no boxes and horizontal as
// the caller set it.
void CAutoCrop::JudgeTextDirection_IDCard(CRawImage& binary, std::vector<tagRECT>& boxes, bool& horizontal,
                                          bool flag) {
    (void)flag;
    m_vecTextLine.clear();
    boxes.clear();
    m_fAngle = 0.0f;
    std::vector<TextLineInfo> lines;
    if (!AnalyseLines(binary, lines)) return;

    std::vector<TextLineInfo> work;
    for (const TextLineInfo& line : lines) {
        if (Blocks(line) < 2) continue;
        m_nTextLineHeight += Height(line.m_rcLine);
        m_nTextLineWidth += Width(line.m_rcLine);
        work.push_back(line);
    }
    if (work.size() <= 3) return;
    DivideMetric(m_nTextLineHeight, work.size());
    DivideMetric(m_nTextLineWidth, work.size());

    int horVotes = 0, verVotes = 0;
    for (const TextLineInfo& line : work) {
        if (Blocks(line) < 4) continue;
        if (Width(line.m_rcLine) > Height(line.m_rcLine)) ++horVotes;
        else ++verVotes;
    }
    // A tie counts as horizontal.
    horizontal = verVotes <= horVotes;

    // Pieces of one line joined end to end.
    if (horizontal)
        std::stable_sort(work.begin(), work.end(),
                         [](const TextLineInfo& a, const TextLineInfo& b) { return a.m_rcLine.top < b.m_rcLine.top; });
    else
        std::stable_sort(work.begin(), work.end(),
                         [](const TextLineInfo& a, const TextLineInfo& b) { return a.m_rcLine.left < b.m_rcLine.left; });
    for (size_t i = 0; i < work.size(); ++i) {
        const tagRECT base = work[i].m_rcLine;
        for (size_t j = i + 1; j < work.size(); ++j) {
            const tagRECT& o = work[j].m_rcLine;
            bool join;
            if (horizontal) {
                if (CentreY(o) > base.bottom) break;
                // Pieces join when they share a band and their facing ends are under 10 pixels
                // apart, on either side. A base ending at 200 joins a piece starting at 207.
                join = o.top < base.bottom && (std::abs(base.right - o.left) < 10 || std::abs(base.left - o.right) < 10);
            } else {
                if (CentreX(o) > base.right) break;
                join = o.left < base.right && (std::abs(base.bottom - o.top) < 10 || std::abs(base.top - o.bottom) < 10);
            }
            if (!join) continue;
            work[i].m_rcLine = Union(o, base);
            std::vector<tagRECT> add = work[j].m_vecBlocks;
            work[i].m_vecBlocks.insert(work[i].m_vecBlocks.end(), add.begin(), add.end());
        }
    }

    for (const TextLineInfo& line : work) {
        int w = Width(line.m_rcLine), h = Height(line.m_rcLine);
        if (horizontal ? w < h : h < w) continue;
        int n = static_cast<int>(Blocks(line));
        if (n < 4) {
            std::vector<int> hs, ws;
            std::vector<int64_t> as;
            for (const tagRECT& b : line.m_vecBlocks) {
                hs.push_back(Height(b));
                ws.push_back(Width(b));
                as.push_back(Area(b));
            }
            std::sort(hs.begin(), hs.end());
            std::sort(ws.begin(), ws.end());
            std::sort(as.begin(), as.end());
            int bad = 0;
            // Uneven heights or widths cost one point and uneven areas another, and at least 2
            // must remain. So a pair may have no mismatch and a triple at most one: heights 20 and
            // 10 fail as a pair, since 0.7 * 20 = 14 exceeds 10.
            if (0.7 * hs.back() > hs.front()) bad = 1;
            else if (0.4 * ws.back() > ws.front()) bad = 1;
            if (as.back() / 2.0 > static_cast<double>(as.front())) ++bad;
            if (n - bad <= 1) continue;
        }
        m_vecTextLine.push_back(line);
        boxes.push_back(line.m_rcLine);
    }

    if (m_nCropType == 0) SearchIDNumberLine(binary, lines);
    // The key line overrides the vote only after the lines were filtered, so it changes the angle
    // measurement and the direction returned, not which boxes are kept.
    if (!m_vecKeyLineRects.empty()) {
        const tagRECT& k = m_vecKeyLineRects[0];
        horizontal = Height(k) > 0 ? static_cast<float>(Width(k)) / static_cast<float>(Height(k)) > 1.2 : true;
    }

    std::vector<int> lengths;
    std::vector<float> angles;
    for (const TextLineInfo& line : m_vecTextLine) {
        if (Blocks(line) < 6) continue;
        float a = 0.0f;
        int len = CalTextAngle(line.m_vecBlocks, horizontal, a);
        if (len > 4) {
            lengths.push_back(len);
            angles.push_back(a);
        }
    }
    m_fAngle = CalAngle(lengths, angles);
}

// Filters the boxes, unites the thick ones into region and records in m_nTextSide where most of
// the text starts. If no box survives, region and m_nTextSide stay unchanged.
void CAutoCrop::CalTextLineRegion(std::vector<tagRECT>& boxes, tagRECT& region, bool horizontal, bool dropIsolated) {
    std::vector<tagRECT> kept;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const tagRECT& b = boxes[i];
        int w = Width(b), h = Height(b);
        bool small;
        if (horizontal) {
            if (h < 8 || w < 0.5 * m_nTextLineWidth) continue;
            small = w <= 1.5 * m_nTextLineWidth;
        } else {
            if (w < 8 || h < m_nTextLineHeight / 3.0) continue;
            small = h <= 1.5 * m_nTextLineWidth;
        }
        if (dropIsolated && small) {
            bool touched = false;
            for (size_t j = 0; j < boxes.size() && !touched; ++j) {
                if (j == i) continue;
                const tagRECT& o = boxes[j];
                // Sharing a row band or a column band with one other box is enough; the boxes need
                // not intersect.
                if ((o.top < b.bottom && b.top < o.bottom) || (o.left < b.right && b.left < o.right)) touched = true;
            }
            if (!touched) continue;
        }
        kept.push_back(b);
    }
    if (kept.empty()) return;
    tagRECT r = kept[0];
    bool any = false;
    tagRECT u = r;
    for (const tagRECT& b : kept) {
        bool thick = horizontal ? Height(b) >= m_nTextLineHeight / 3.0 : Width(b) >= m_nTextLineWidth / 3.0;
        if (!thick) continue;
        u = any ? Union(u, b) : b;
        any = true;
    }
    if (any) r = u;
    region = r;

    int64_t first = 0, middle = 0, last = 0;
    int w = Width(r), h = Height(r);
    bool alongX = horizontal && w != 0 && 10 * h / w <= 13;
    // The limits lie at two fifths and three fifths of the region: from 100 to 600 they are 300
    // and 400. Each box adds its whole length to the part where it starts.
    int lo = alongX ? 3 * r.left / 5 + 2 * r.right / 5 : 3 * r.top / 5 + 2 * r.bottom / 5;
    int hi = alongX ? 2 * r.left / 5 + 3 * r.right / 5 : 2 * r.top / 5 + 3 * r.bottom / 5;
    for (const tagRECT& b : kept) {
        int start = alongX ? b.left : b.top;
        int size = alongX ? Width(b) : Height(b);
        if (start < lo) first += size;
        else if (start > hi) last += size;
        else middle += size;
    }
    // The first part wins its ties. If middle and last are equal and both exceed first,
    // m_nTextSide keeps its earlier value.
    if (first >= middle && first >= last) m_nTextSide = 0;
    else if (middle > first && middle > last) m_nTextSide = 1;
    else if (last > first && last > middle) m_nTextSide = 2;
}

void CAutoCrop::CalRegionPos(std::vector<tagRECT>& boxes, tagRECT window, bool horizontal, tagRECT& out) {
    // Starts inside out, so on a non-empty image with no accepted box the final test fails and out
    // is left alone.
    tagRECT r = Rect(m_nImgWidth - 1, m_nImgHeight - 1, 0, 0);
    for (const tagRECT& b : boxes) {
        bool thick = horizontal ? Height(b) >= m_nTextLineHeight / 3.0 : Width(b) >= m_nTextLineWidth / 3.0;
        if (!thick) continue;
        int cx = CentreX(b), cy = CentreY(b);
        // Membership goes by the box centre, so an accepted box may stick out of the window; the
        // result is clipped to it below.
        if (cx < window.left || cx > window.right || cy < window.top || cy > window.bottom) continue;
        r = Union(r, b);
    }
    if (r.left < r.right && r.top < r.bottom) {
        out = Rect(std::max(r.left, window.left), std::max(r.top, window.top), std::min(r.right, window.right),
                   std::min(r.bottom, window.bottom));
    }
}

// Tells whether b can follow a in a run, with b later in reading order. Sizes 20 and 22 give t =
// 5, so the sizes must differ by less than 5, the gap must be below 24 and the centres may be off
// by up to 5. Overlap passes as a negative gap. Sizes under 4 give t = 0 and never match.
bool CAutoCrop::IsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal) {
    int ha = horizontal ? Height(a) : Width(a);
    int hb = horizontal ? Height(b) : Width(b);
    int t = std::min(ha / 4, hb / 4);
    int gap = horizontal ? b.left - a.right : b.top - a.bottom;
    int offset = horizontal ? CentreY(b) - CentreY(a) : CentreX(b) - CentreX(a);
    return std::abs(ha - hb) < t && gap < static_cast<int>(1.2 * ha) && std::abs(offset) <= t;
}

// Sorts its own copy of the blocks, finds the longest run of valid neighbours and returns its
// length. The angle, in radians, is set only for runs of 5 or more and is otherwise 0, so callers
// test the length first.
int CAutoCrop::CalTextAngle(std::vector<tagRECT> blocks, bool horizontal, float& angle) {
    angle = 0.0f;
    std::sort(blocks.begin(), blocks.end(), [horizontal](const tagRECT& a, const tagRECT& b) {
        return horizontal ? a.left < b.left : a.top < b.top;
    });
    size_t n = blocks.size(), bestStart = 0, bestEnd = 0;
    int bestLen = 0;
    size_t k = 0;
    while (k < n) {
        size_t last = k, next = k + 1;
        while (next < n && IsValidNNC(blocks[last], blocks[next], horizontal)) last = next++;
        int len = static_cast<int>(last - k + 1);
        if (len > bestLen) {
            bestLen = len;
            bestStart = k;
            bestEnd = last;
        }
        k = next;
    }
    if (bestLen > 4) {
        const tagRECT& s = blocks[bestStart + 1];
        const tagRECT& e = blocks[bestEnd];
        float cx1 = (s.left + s.right) / 2.0f, cy1 = (s.top + s.bottom) / 2.0f;
        float cxn = (e.left + e.right) / 2.0f, cyn = (e.top + e.bottom) / 2.0f;
        // Measured from the run's second block to its last; centres (100, 50) and (300, 40) give
        // atan(10 / 200), about 0.05. Both branches are positive for a counterclockwise tilt as
        // seen on the page, and the floor of 1 prevents division by zero.
        if (horizontal) angle = atanf((cy1 - cyn) / std::max(cxn - cx1, 1.0f));
        else angle = atanf((cxn - cx1) / std::max(cyn - cy1, 1.0f));
    }
    return bestLen;
}

// Plain mean of the angles, in which a run of 5 blocks counts as much as one of 20. No measured
// line gives 0, the same as level text.
float CAutoCrop::CalAngle(const std::vector<int>& lengths, const std::vector<float>& angles) {
    if (lengths.empty() || angles.empty()) return 0.0f;
    float sum = 0.0f;
    for (float a : angles) sum += a;
    return sum / static_cast<float>(angles.size());
}
