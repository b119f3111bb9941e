// Card rectangles of identity cards (the number line, the back by its
// characters, the other side of two cards) and of temporary identity cards
// (field labels, else the number line).
#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/IPRecog.h"
#include "crop/still/CloudGeneral.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

int64_t Area(const tagRECT& r) {
    return (static_cast<int64_t>(r.right) - r.left) * (static_cast<int64_t>(r.bottom) - r.top);
}
// The sum is formed in 64 bits so that two large coordinates cannot overflow before the halving.
int CentreX(const tagRECT& r) { return static_cast<int>((static_cast<int64_t>(r.left) + r.right) / 2); }
int CentreY(const tagRECT& r) { return static_cast<int>((static_cast<int64_t>(r.top) + r.bottom) / 2); }

tagRECT Union(const std::vector<TextLineInfo>& lines) { return libIPLayout::CCommonTool::LinesUnion(lines); }

// area(a) / area(b) > limit; a box without area is exceeded by any other.
bool AreaRatioAbove(const tagRECT& a, const tagRECT& b, double limit) {
    const int64_t A = Area(a), B = Area(b);
    if (B <= 0) return A > 0;
    return static_cast<double>(A) / static_cast<double>(B) > limit;
}

// Out-of-range values saturate, since the cast would be undefined. A NaN becomes INT32_MIN, which
// the callers' lower clamp then raises to 1.
int TruncClamp(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(v);
}

}  // namespace

// Returns 1 if at least one line of two or more blocks was found. The area comes from the working
// size and not from oneBit itself, so both are expected to match.
int CCloudGeneral::SearchLines(CRawImage& oneBit, std::vector<TextLineInfo>& lines) const {
    lines.clear();
    if (oneBit.IsEmpty() || oneBit.m_nBitCount != 1 || m_nWorkWidth < 2 || m_nWorkHeight < 2) return 0;
    CAutoLayout layout;
    layout.SetLayoutAtttib(true, false);
    layout.Analyze(oneBit, tagRECT{0, 0, m_nWorkWidth - 1, m_nWorkHeight - 1}, 300);
    for (TextLineInfo& line : layout.m_vecTextLines)
        if (line.m_vecBlocks.size() >= 2) lines.push_back(std::move(line));
    return lines.empty() ? 0 : 1;
}

// Places a second card of the same size as found around the mean centre of the text lying outside
// it. stacked means one card above the other, so that the columns are kept and the rows move;
// otherwise the reverse. est may be written even when the answer is false.
bool CCloudGeneral::EstimateOtherSide(const std::vector<TextLineInfo>& lines, tagRECT found, bool stacked,
                                      tagRECT& est) const {
    const int l = found.left, t = found.top, r = found.right, b = found.bottom;
    int64_t sx = 0, sy = 0, n = 0;
    for (const TextLineInfo& line : lines) {
        const int cx = CentreX(line.m_rcLine), cy = CentreY(line.m_rcLine);
        if (cx > l && cx < r && cy > t && cy < b) continue;
        // A line counts only if its centre lies in the strip the two cards would share: the same
        // columns when stacked, the same rows otherwise.
        if (stacked ? (cx < l || cx > r) : (cy < t || cy > b)) continue;
        sx += cx, sy += cy, ++n;
    }
    // At least four lines outside the found card are required.
    if (n <= 3) return false;
    const int mx = static_cast<int>(sx / n), my = static_cast<int>(sy / n);
    // Text on both sides of the found card can average out to a centre inside it, which would give
    // no second position.
    if (stacked ? (my > t && my < b) : (mx > l && mx < r)) return false;
    if (stacked) {
        const int half = static_cast<int>((static_cast<int64_t>(b) - t) / 2);
        est = tagRECT{l, static_cast<int>(std::max<int64_t>(1, static_cast<int64_t>(my) - half)), r,
                      static_cast<int>(std::min<int64_t>(m_nWorkHeight - 1, static_cast<int64_t>(my) + half))};
    } else {
        const int half = static_cast<int>((static_cast<int64_t>(r) - l) / 2);
        est = tagRECT{static_cast<int>(std::max<int64_t>(1, static_cast<int64_t>(mx) - half)), t,
                      static_cast<int>(std::min<int64_t>(m_nWorkWidth - 1, static_cast<int64_t>(mx) + half)), b};
    }
    const int64_t a0 = Area(found);
    if (a0 <= 0) return false;
    // Clamping to the image may have cut the estimate. A found height of 250 around a mean row of
    // 520 gives 395 to 645; in an image 600 high it ends at 599, the ratio falls to about 0.82 and
    // the estimate is refused.
    const float ratio = static_cast<float>(Area(est)) / static_cast<float>(a0);
    return ratio > 0.9f && ratio < 1.1f;
}

// The answer is 0 on every path; the results are rects and single. The rectangle from the number
// line comes first, followed by the one from GetBackRectFast. If just one of them is found and the
// cards are not judged single, EstimateOtherSide supplies the other.
int CCloudGeneral::GetIDCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects) {
    m_vecKeyLineRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    if (!SearchLines(oneBit, lines)) return 0;
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    const tagRECT U = Union(lines);
    bool stacked = true;
    single = CheckIsSingle(U, lines, stacked) != 0;
    // Fills m_vecKeyLineRects with the line box first and its character boxes after it; the code
    // below relies on that layout.
    GetIDRect(lines, oneBit);

    bool hasF = false, hasB = false;
    tagRECT F{0, 0, 0, 0}, B{0, 0, 0, 0};
    if (!m_vecKeyLineRects.empty()) {
        float sum = m_fCharHeight;
        const size_t chars = m_vecKeyLineRects.size() - 1;
        for (size_t i = 1; i < m_vecKeyLineRects.size(); ++i)
            sum += static_cast<float>(m_vecKeyLineRects[i].bottom - m_vecKeyLineRects[i].top);
        if (chars > 0) m_fCharHeight = sum / static_cast<float>(chars);
        const tagRECT& k = m_vecKeyLineRects[0];
        const double w = static_cast<double>(k.right) - k.left;
        // The card is extrapolated from the number line, whose width is the unit. A line from 400
        // to 850 across and 600 to 630 down, with a character height of 30, gives left 90, right
        // 950, top 150 and bottom 690 before clamping.
        F.top = std::max(1, TruncClamp(k.top - w));
        F.bottom = std::min(H - 1, TruncClamp(k.bottom + 2.0 * m_fCharHeight));
        F.left = std::max(1, TruncClamp(k.left - 31.0 * w / 45.0));
        F.right = std::min(W - 1, TruncClamp(k.right + 10.0 * w / 45.0));
        hasF = true;
    }
    // Text covering more than two and a half times the area of the estimated card is too spread
    // out for one card, so the earlier verdict is overruled and the second side is searched for.
    if (single && hasF && AreaRatioAbove(U, F, 2.5)) single = false;
    if (single && hasF) {
        rects.push_back(F);
        return 0;
    }
    std::vector<TextLineInfo> others;
    if (hasF) {
        for (const TextLineInfo& l : lines) {
            const int cx = CentreX(l.m_rcLine), cy = CentreY(l.m_rcLine);
            // Lines centred within the first card are withheld from the search for the back; a
            // centre exactly on the border counts as outside.
            if (cx <= F.left || cx >= F.right || cy <= F.top || cy >= F.bottom) others.push_back(l);
        }
    } else {
        others = lines;
    }
    hasB = GetBackRectFast(others, gray, B) != 0;
    // Runs only when exactly one side is known, since the estimate needs that one as its model.
    if (!single && hasF != hasB) {
        tagRECT E{0, 0, 0, 0};
        if (EstimateOtherSide(lines, hasF ? F : B, stacked, E)) {
            if (hasF) B = E, hasB = true;
            else F = E, hasF = true;
        }
    }
    if (hasF) rects.push_back(F);
    if (hasB) rects.push_back(B);
    return 0;
}

// Keeps the line whose character count comes closest to 18. bound holds the distance to beat, and
// a later line with an equal distance replaces the earlier one. The long-line branch sorts the
// caller's blocks in place.
void CCloudGeneral::GetIDRect(std::vector<TextLineInfo>& lines, CRawImage& oneBit) {
    int64_t bound = 100;
    for (TextLineInfo& line : lines) {
        std::vector<tagRECT>& boxes = line.m_vecBlocks;
        const int64_t n = static_cast<int64_t>(boxes.size());
        if (n < 2 || n < 11 || n > 22 || std::llabs(n - 18) > bound) continue;
        int64_t sumH = 0, sumW = 0;
        for (const tagRECT& r : boxes) {
            sumH += static_cast<int64_t>(r.bottom) - r.top;
            sumW += static_cast<int64_t>(r.right) - r.left;
        }
        const int64_t meanH = sumH / n, meanW = sumW / n;
        if (meanH < 8 || meanW < 6) continue;
        // Lines of broad characters are passed over: a mean of 20 by 30 gives 0.67 and stays, 22
        // by 30 gives 0.73 and is skipped.
        if (static_cast<float>(meanW) / static_cast<float>(meanH) > 0.7f) continue;
        // With 11 to 14 blocks, characters may have been merged, so the line is cut out and
        // counted again by connected components.
        if (n < 15) {
            CRawImage piece;
            if (!oneBit.Crop(&piece, line.m_rcLine) || piece.IsEmpty()) continue;
            CConnectAnalyzer analyzer(&piece);
            std::vector<tagRECT> kept;
            if (analyzer.Analyse(nullptr)) {
                for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
                    const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
                    const int w = b.right - b.left, h = b.bottom - b.top;
                    // Specks are ignored: a component needs an area above 30 and a longer side
                    // above 5.
                    if (static_cast<int64_t>(w) * h > 30 && std::max(w, h) > 5)
                        kept.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
                }
            }
            // Counts groups of components separated by a clear horizontal gap, starting with the
            // first group. Components that touch or overlap sideways add nothing, so a broken
            // character is not counted twice.
            int64_t k = 1;
            if (kept.size() >= 16 && kept.size() <= 21) {
                std::sort(kept.begin(), kept.end(), sort_rcx);
                for (size_t i = 0; i + 1 < kept.size(); ++i)
                    if (kept[i].right < kept[i + 1].left) ++k;
            }
            if (k >= 16 && k <= 21) {
                bound = std::llabs(k - 18);
                m_vecKeyLineRects.assign(1, line.m_rcLine);
                // The layout blocks are stored, not the components: those are relative to the
                // cut-out piece and serve just for the count.
                m_vecKeyLineRects.insert(m_vecKeyLineRects.end(), boxes.begin(), boxes.end());
            }
        } else {
            std::sort(boxes.begin(), boxes.end(), sort_rcx);
            bound = std::llabs(n - 18);
            int64_t overlaps = 0;
            // Works on neighbours, hence the sort above. Each overlap worsens the distance: 19
            // blocks with 2 overlaps give 1 + 2 = 3, and the line is accepted because 17 is still
            // at least 15.
            for (size_t i = 0; i + 1 < boxes.size(); ++i)
                if (boxes[i + 1].left < boxes[i].right) ++overlaps;
            bound += overlaps;
            if (n - overlaps >= 15) {
                m_vecKeyLineRects.assign(1, line.m_rcLine);
                m_vecKeyLineRects.insert(m_vecKeyLineRects.end(), boxes.begin(), boxes.end());
            }
        }
    }
}

// Tries the field labels first and falls back to the number line. The answer is 0 on every path,
// so rects tells whether a card was found; single is left as the caller set it.
int CCloudGeneral::GetTemporaryIDCardRectFast(CRawImage gray, CRawImage oneBit, bool& single,
                                              std::vector<tagRECT>& rects) {
    (void)single;
    m_vecKeyLineRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    if (!SearchLines(oneBit, lines)) return 0;
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    tagRECT R{0, 0, 0, 0};
    if (GetTemporaryIDFiledRect(lines, gray, oneBit, Union(lines), R)) {
        rects.push_back(R);
        return 0;
    }
    GetTemporaryIDRect(lines);
    // The first entry is the line box, so at least one character box has to follow it.
    if (m_vecKeyLineRects.size() < 2) return 0;
    float weight = 0.0f;
    const size_t chars = m_vecKeyLineRects.size() - 1;
    for (size_t i = 1; i < m_vecKeyLineRects.size(); ++i) {
        const tagRECT& c = m_vecKeyLineRects[i];
        const int w = c.right - c.left, h = c.bottom - c.top;
        m_fCharHeight += static_cast<float>(h);
        // The shape decides how many characters a box is taken to hold: 12 by 24 gives 0.5 and
        // counts as one, 26 by 24 gives 1.08 and counts as two. Boxes at least twice as wide as
        // high are left out of the width.
        const float q = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
        if (q < 2.0f) {
            m_fCharWidth += static_cast<float>(w);
            weight += q < 0.7f ? 1.0f : q < 1.5f ? 2.0f : 3.0f;
        }
    }
    m_fCharHeight /= static_cast<float>(chars);
    // The weight stays zero when every box was too wide; the division is then skipped.
    if (weight != 0.0f) m_fCharWidth /= weight;
    const tagRECT& k = m_vecKeyLineRects[0];
    const tagRECT& last = m_vecKeyLineRects.back();
    tagRECT r;
    r.top = std::max(1, TruncClamp(k.top - 16.17 * m_fCharHeight));
    r.bottom = std::min(H - 1, TruncClamp(k.bottom + 1.8 * m_fCharHeight));
    // Left and right are measured from the last character, which is the rightmost because
    // GetTemporaryIDRect stored them sorted. With that character from 500 to 510 and a character
    // width of 10, the card runs from 67 to 664.
    r.left = std::max(1, TruncClamp(last.left - 43.28 * m_fCharWidth));
    r.right = std::min(W - 1, TruncClamp(last.right + 15.46 * m_fCharWidth));
    rects.push_back(r);
    return 0;
}

// Like GetIDRect it prefers the count closest to 18, with ties going to the later line, but it
// accepts lines from six blocks and does not count again. The blocks are sorted in a copy, so
// lines is not changed.
void CCloudGeneral::GetTemporaryIDRect(std::vector<TextLineInfo>& lines) {
    int64_t bound = 100;
    for (const TextLineInfo& line : lines) {
        const int64_t n = static_cast<int64_t>(line.m_vecBlocks.size());
        if (n < 6 || std::llabs(n - 18) > bound) continue;
        int64_t sumH = 0, narrowW = 0, narrow = 0;
        for (const tagRECT& r : line.m_vecBlocks) {
            const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
            sumH += h;
            // The mean width is taken from narrow boxes alone, so that merged or broad characters
            // do not inflate it; the height uses every box. At least three narrow ones are
            // required below.
            if (h >= 1 && static_cast<double>(w) / static_cast<double>(h) < 0.6) narrowW += w, ++narrow;
        }
        const int64_t meanH = sumH / n;
        if (meanH < 12 || narrow < 3) continue;
        const int64_t meanW = narrowW / narrow;
        if (meanW < 6 || static_cast<float>(meanW) / static_cast<float>(meanH) > 0.75f) continue;
        bound = std::llabs(n - 18);
        std::vector<tagRECT> sorted(line.m_vecBlocks);
        std::sort(sorted.begin(), sorted.end(), sort_rcx);
        m_vecKeyLineRects.assign(1, line.m_rcLine);
        m_vecKeyLineRects.insert(m_vecKeyLineRects.end(), sorted.begin(), sorted.end());
    }
}

namespace {

// Labels of the temporary identity card in table order, with their factors
// for top, bottom, left and right and the ordinal at which each assigns
// that edge (0: never).
struct Label {
    const wchar_t* text;
    double k[4];
    int order[4];
};
// Vertical factors are multiples of the label's character height and horizontal ones of its width.
// For top and bottom, the highest ordinal belongs to the row with the smallest factor, the label
// nearest that edge, where an error in the measured size does the least harm.
const Label kLabels[8] = {
    {L"\u516c\u6c11\u8eab\u4efd\u53f7\u7801", {18.2, 3.7, 4.3, 30.1}, {1, 8, 1, 1}},
    {L"\u7b7e\u53d1\u673a\u5173", {16.25, 4.5, 3.78, 30.8}, {2, 7, 2, 2}},
    {L"\u6709\u6548\u671f\u9650", {15.5, 6.1, 3.78, 30.8}, {3, 6, 3, 3}},
    {L"\u4f4f\u5740", {10.01, 11.07, 2.1, 29.5}, {4, 5, 4, 4}},
    {L"\u51fa\u751f", {7.7, 13.3, 2.1, 29.5}, {5, 4, 5, 5}},
    {L"\u6c11\u65cf", {5.1, 15.6, 0.0, 23.8}, {6, 3, 0, 8}},
    {L"\u6027\u522b", {5.1, 15.6, 2.1, 29.5}, {7, 2, 6, 6}},
    {L"\u59d3\u540d", {2.4, 18.01, 2.1, 29.5}, {8, 1, 7, 7}},
};

}  // namespace

// Collects character-sized components, recognises them, matches them against the eight labels and
// derives each card edge from the best matched one. Returns 1 only for a rectangle with positive
// width and height; rect may have been overwritten even when the answer is 0.
int CCloudGeneral::GetTemporaryIDFiledRect(std::vector<TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit,
                                           tagRECT textBox, tagRECT& rect) {
    (void)textBox;
    if (lines.empty() || oneBit.IsEmpty() || oneBit.m_nBitCount != 1) return 0;
    CRawImage copy(oneBit);
    CConnectAnalyzer analyzer(&copy);
    std::vector<tagRECT> cands;
    if (analyzer.Analyse(nullptr)) {
        for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
            const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
            const int w = b.right - b.left, h = b.bottom - b.top;
            if (w < 9 || w > 99 || h < 9 || h > 99) continue;
            const double wh = static_cast<double>(w) / h, hw = static_cast<double>(h) / w;
            // Both ratios have to pass, which makes the limit symmetrical: 20 by 15 fails on 1.33
            // one way, and 15 by 20 fails on the same value the other way.
            if (wh > 0.7 && wh < 1.3 && hw > 0.7 && hw < 1.3) cands.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
        }
    }
    // A stable sort keeps the analyser's order among components that compare equal, so the
    // recognised list comes out the same on each run.
    std::stable_sort(cands.begin(), cands.end(), sort_rcy);
    CIPRecog recog;
    // The search goes on whatever the load answers.
    recog.RecogKernerInit(KERNAL_GRAY, 7, 1, 0);
    std::vector<OCR_RESULT> recognised;
    for (const tagRECT& c : cands) {
        OCR_RESULT r{};
        if (recog.RecogChar(&gray, r, c) == 0) recognised.push_back(r);
    }

    const int W = m_nWorkWidth, H = m_nWorkHeight;
    struct Measure {
        bool matched = false;
        int x = 0, y = 0, w = 0, h = 0;
    } m[8];
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        // A fresh map for each label, with one entry per character, so that matches from one label
        // do not leak into the next.
        KeyCharMap map;
        for (const wchar_t* p = kLabels[i].text; *p; ++p) {
            OCR_RESULT r{};
            r.wCode[0] = static_cast<uint16_t>(*p);
            map.emplace_back(r, 0);
        }
        if (!MatchMapChar(recognised, map, 0)) continue;
        GetMapCharAvg(map, m[i].w, m[i].h, m[i].x, m[i].y);
        m[i].matched = any = true;
    }
    if (!any) return 0;
    int edge[4] = {0, 0, 0, 0};
    bool set[4] = {false, false, false, false};
    for (int e = 0; e < 4; ++e) {
        // Ordinals run upwards and each match overwrites the edge, so the highest matched ordinal
        // wins. If the first and the last label are both matched, the top edge is finally set by
        // the last one, at 2.4 character heights above it.
        for (int ordinal = 1; ordinal <= 8; ++ordinal) {
            for (int i = 0; i < 8; ++i) {
                if (kLabels[i].order[e] != ordinal || !m[i].matched) continue;
                const double k = kLabels[i].k[e];
                switch (e) {
                    case 0: edge[0] = std::max(1, TruncClamp(m[i].y - k * m[i].h)); break;
                    case 1: edge[1] = std::min(H - 1, TruncClamp(m[i].y + k * m[i].h)); break;
                    case 2: edge[2] = std::max(1, TruncClamp(m[i].x - k * m[i].w)); break;
                    default: edge[3] = std::min(W - 1, TruncClamp(m[i].x + k * m[i].w)); break;
                }
                set[e] = true;
            }
        }
    }
    rect = tagRECT{edge[2], edge[0], edge[3], edge[1]};
    // With the ethnicity label alone nothing assigns the left edge: no
    // rectangle then.
    if (!set[2]) return 0;
    // Clamping to the image can leave the edges crossed or equal, and that counts as not found.
    return rect.left < rect.right && rect.top < rect.bottom ? 1 : 0;
}
