// The scanner search's special cases: an opened passport found from its
// machine-readable lines, and the military, police and household-register
// cards named by the caller.
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/RotateImage.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"
#include "cardfind/scanner/ScannerSupport.h"
#include "image/components/ConnectAnalyzer.h"

using namespace pxscanner;
using libIPLayout::TextLineInfo;
using pxautocrop::Rect;

namespace {

// Boxes of the 8-connected components of a 1-bit image.
std::vector<tagRECT> Components(CRawImage& binary) {
    // Stays empty for an image without pixels or with more than one bit per pixel, so callers see
    // zero components and not an error.
    std::vector<tagRECT> out;
    if (!binary.HasPixels() || !binary.Is1Bit()) return out;
    CConnectAnalyzer analyzer(&binary);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& c = analyzer.m_BlockList[i];
        out.push_back(Rect(c.left, c.top, c.right, c.bottom));
    }
    return out;
}

}  // namespace

// Groups boxes into horizontal runs by their left edge and drops runs of fewer than four. The
// result replaces the input, sorted by left.
void CAutoCrop::FiltCCNByValid(std::vector<tagRECT>& boxes) {
    std::stable_sort(boxes.begin(), boxes.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
    std::vector<tagRECT> out, run;
    // Ends the current run: it is copied to out only when long enough, and cleared either way so
    // that the next box starts afresh.
    auto close = [&]() {
        if (run.size() >= 4) out.insert(out.end(), run.begin(), run.end());
        run.clear();
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!run.empty() && i + 1 < boxes.size()) {
            const tagRECT& p = run.back();
            const int64_t gap = static_cast<int64_t>(boxes[i].left) - p.right;
            const int64_t narrow = std::min(pxautocrop::Width(p), pxautocrop::Width(boxes[i]));
            // The gap is measured against the narrower neighbour: boxes 10 and 14 wide may lie up
            // to 20 apart. Overlapping boxes have a negative gap and pass as well.
            if (gap <= 2 * narrow) {
                run.push_back(boxes[i]);
                continue;
            }
        }
        close();
        run.push_back(boxes[i]);
    }
    close();
    boxes.swap(out);
}

// Element 0 of a group is the box of the whole line, so joining these covers the full zone. rect
// keeps its old value when no group has an entry.
void CAutoCrop::GetMRZRect(tagRECT& rect, const std::vector<std::vector<tagRECT>>& groups) {
    bool any = false;
    for (const std::vector<tagRECT>& g : groups) {
        if (g.empty()) continue;
        rect = any ? pxautocrop::Union(rect, g[0]) : g[0];
        any = true;
    }
}

// Collects text lines that look like machine-readable ones: 31 to 54 blocks and one side more than
// five times the other. Each group holds the line box first and its blocks after it, a layout
// GetMRZRect and the ratio test below depend on. Returns 1 when at least one group remains.
int CAutoCrop::GetPassportMRZ(std::vector<std::vector<tagRECT>>& groups, const libIPLayout::CAutoLayout& layout,
                              CRawImage& binary) {
    groups.clear();
    for (const TextLineInfo& line : layout.m_vecTextLines) {
        const size_t n = line.m_vecBlocks.size();
        const int64_t w = pxautocrop::Width(line.m_rcLine), h = pxautocrop::Height(line.m_rcLine);
        if (n < 31 || n > 54 || !(h * 5 < w || w * 5 < h)) continue;
        // With 31 to 40 blocks the layout may have merged characters, so the components are
        // counted again in the binary crop. Specks are left out (area up to 30 or longest side up
        // to 5), and 39 to 54 must remain. Lines with 41 or more blocks skip this.
        if (n < 41) {
            CRawImage piece;
            if (!binary.Crop(&piece, line.m_rcLine) || !piece.HasPixels()) continue;
            int count = 0;
            for (const tagRECT& c : Components(piece)) {
                const int cw = pxautocrop::Width(c), ch = pxautocrop::Height(c);
                if (static_cast<int64_t>(cw) * ch > 30 && std::max(cw, ch) > 5) ++count;
            }
            if (count < 39 || count > 54) continue;
        }
        std::vector<tagRECT> g(1, line.m_rcLine);
        g.insert(g.end(), line.m_vecBlocks.begin(), line.m_vecBlocks.end());
        groups.push_back(g);
    }
    // With three or more groups, the least elongated of the first three is dropped if the other
    // two are both clearly long. Ratios 8, 20 and 22 remove the first group, since 20 exceeds 15;
    // ratios 8, 12 and 22 remove nothing.
    if (groups.size() > 2) {
        double g[3];
        for (int i = 0; i < 3; ++i) {
            const tagRECT& r = groups[i][0];
            const int h = pxautocrop::Height(r);
            g[i] = h != 0 ? static_cast<double>(pxautocrop::Width(r)) / h : 0.0;
        }
        // Ratios all below 1 mean lines standing upright. Inverting them lets the same threshold
        // serve both orientations; a zero stays zero to avoid a division by it.
        if (g[0] < 1 && g[1] < 1 && g[2] < 1)
            for (double& v : g) v = v != 0 ? 1.0 / v : 0.0;
        const int smallest = g[0] <= g[1] && g[0] <= g[2] ? 0 : (g[1] <= g[2] ? 1 : 2);
        double other = 1e300;
        for (int i = 0; i < 3; ++i)
            if (i != smallest) other = std::min(other, g[i]);
        if (other > 15) groups.erase(groups.begin() + smallest);
    }
    return groups.empty() ? 0 : 1;
}

// Fallback when GetPassportMRZ finds nothing: takes the layout line with the most blocks, the
// first one on a tie, and rebuilds its characters from the components around it. On success there
// is one group, in the same layout of union box first.
int CAutoCrop::GetMRZNEW(std::vector<std::vector<tagRECT>>& groups, const libIPLayout::CAutoLayout& layout,
                         CRawImage& binary) {
    groups.clear();
    const TextLineInfo* longest = nullptr;
    for (const TextLineInfo& line : layout.m_vecTextLines)
        if (!longest || line.m_vecBlocks.size() > longest->m_vecBlocks.size()) longest = &line;
    if (!longest || !binary.HasPixels()) return 0;
    const tagRECT& r = longest->m_rcLine;
    // The line may have been cut short, so the search area reaches half its width further on both
    // sides and 5 pixels above and below, clamped to the image.
    const int half = pxautocrop::Width(r) / 2, lineH = pxautocrop::Height(r);
    const tagRECT area = Rect(std::max(r.left - half, 0), std::max(r.top - 5, 0),
                              std::min(r.right + half, binary.m_nWidth), std::min(r.bottom + 5, binary.m_nHeight));
    CRawImage piece;
    if (!binary.Crop(&piece, area) || !piece.HasPixels()) return 0;
    std::vector<tagRECT> boxes;
    for (const tagRECT& c : Components(piece)) {
        const int cw = pxautocrop::Width(c), ch = pxautocrop::Height(c);
        // Drops specks and boxes at least one and a half line heights wide. With a line height of
        // 20, a box must be narrower than 30.
        if (static_cast<int64_t>(cw) * ch >= 31 && std::max(cw, ch) >= 6 && cw < 3 * (lineH / 2.0)) boxes.push_back(c);
    }
    // An early exit before sorting. The filter only removes boxes, so a count this low could not
    // reach the 28 required below.
    if (boxes.size() < 20) return 0;
    FiltCCNByValid(boxes);
    // Component boxes are relative to the crop. They are moved back to image coordinates before
    // the union is built, because the caller compares it with lines of the full image.
    for (tagRECT& b : boxes) b = Rect(b.left + area.left, b.top + area.top, b.right + area.left, b.bottom + area.top);
    if (boxes.size() < 28 || boxes.size() > 60) return 0;
    tagRECT u = boxes[0];
    for (const tagRECT& b : boxes) u = pxautocrop::Union(u, b);
    std::vector<tagRECT> g(1, u);
    g.insert(g.end(), boxes.begin(), boxes.end());
    groups.push_back(g);
    return 1;
}

// Locates the passport page from its machine-readable zone and the detected lines. Returns 2 when
// the rectangle covers less than 69 percent of height x width, 1 when it is large enough but the
// zone lies outside the middle 35 to 65 percent of the image height, and 0 otherwise, including
// when no zone is found or horizontal is false.
int CAutoCrop::ProdGetPassPortRC(CRawImage& binary, libIPLayout::CAutoLayout& layout, std::vector<LIINE_INFO>& hor,
                                 std::vector<LIINE_INFO>& ver, int height, int width, bool horizontal,
                                 tagRECT& rect) {
    // The frame inset by one pixel is the default. A side for which no suitable line turns up
    // keeps this value.
    rect = Rect(1, 1, width - 1, height - 1);
    std::vector<std::vector<tagRECT>> groups;
    // The second finder runs only when the first returns 0. After either success groups holds at
    // least one entry, so groups[0][0] below exists.
    if (!GetPassportMRZ(groups, layout, binary) && !GetMRZNEW(groups, layout, binary)) return 0;
    tagRECT m = groups[0][0];
    GetMRZRect(m, groups);
    if (!horizontal) return 0;
    m_bProdJudgeDirect = false;
    const int64_t W = m_nImgWidth, H = m_nImgHeight;
    // Horizontal lines count only from half the image width upwards; shorter ones are ignored
    // throughout.
    auto longEnough = [W](const LIINE_INFO& l) { return 2 * static_cast<int64_t>(l.length) >= W; };
    // The longest vertical line wholly beyond (or before) the zone.
    auto longestVertical = [&ver](auto side) {
        const LIINE_INFO* best = nullptr;
        for (const LIINE_INFO& l : ver)
            if (side(l) && (!best || l.length > best->length)) best = &l;
        return best;
    };
    // Picks the long horizontal line whose centre is closest to the predicted y, less than 101
    // pixels away. Returns null when there is none, and the default side then stands.
    auto nearest = [&](double target) {
        const LIINE_INFO* best = nullptr;
        double bestD = 0;
        for (const LIINE_INFO& l : hor) {
            if (!longEnough(l)) continue;
            const double d = fabs(Cy(l) - target);
            if (d < 101 && (!best || d < bestD)) best = &l, bestD = d;
        }
        return best;
    };
    const int64_t mRight = static_cast<int64_t>(m.right) + 9;
    const LIINE_INFO* right =
        longestVertical([mRight](const LIINE_INFO& l) { return l.x1 > mRight && l.x2 > mRight; });
    // top + bottom >= H means the zone's centre is in the lower half: 700 + 800 against 1000
    // qualifies. Together with m_bProdConfirmed this gives direction 0 and anchors the page at its
    // bottom edge; all other cases take direction 2 and anchor at the top.
    if (static_cast<int64_t>(m.top) + m.bottom >= H && m_bProdConfirmed) {
        m_nProdDirect = 0;
        if (right) rect.right = std::max(right->x1, right->x2);
        // Takes the first match, while the other branch scans from the end and takes the last.
        // Lines ordered from top to bottom make both the one nearest the zone, so the order of hor
        // matters.
        for (const LIINE_INFO& l : hor)
            if (longEnough(l) && Cy(l) > static_cast<int64_t>(m.bottom) + 19) {
                rect.bottom = std::max(l.y1, l.y2);
                break;
            }
        // Predicts the top from the width at a ratio of 125 to 88. With left 1, right 1001 and
        // bottom 800 the height is 704 and the target 96, so a line centred at y 150 is accepted
        // and one at 197 is not.
        const double t = rect.bottom - (static_cast<double>(rect.right) - rect.left) / 125 * 88;
        if (const LIINE_INFO* top = nearest(t)) rect.top = std::min(top->y1, top->y2);
    } else {
        m_nProdDirect = 2;
        const int64_t mLeft = static_cast<int64_t>(m.left) - 9;
        if (const LIINE_INFO* left =
                longestVertical([mLeft](const LIINE_INFO& l) { return l.x1 < mLeft && l.x2 < mLeft; }))
            rect.left = std::min(left->x1, left->x2);
        if (right) rect.right = std::max(right->x1, right->x2);
        for (size_t i = hor.size(); i-- > 0;) {
            const LIINE_INFO& l = hor[i];
            if (longEnough(l) && Cy(l) < static_cast<int64_t>(m.top) - 39) {
                rect.top = std::min(l.y1, l.y2);
                break;
            }
        }
        const double t = rect.top + (static_cast<double>(rect.right) - rect.left) / 125 * 88;
        if (const LIINE_INFO* bottom = nearest(t)) rect.bottom = std::max(bottom->y1, bottom->y2);
    }
    if (static_cast<double>(pxautocrop::Area(rect)) < 0.69 * height * width) return 2;
    const int cy = pxautocrop::CentreY(m);
    return cy >= 0.35 * H && cy <= 0.65 * H ? 0 : 1;
}

// Measures the text of the card: lines with at least two blocks are joined into one box. Fewer
// than four such lines, or a box wider than 1.1 card widths, is refused with rect untouched. The
// caller's layout is filled as a side effect.
int CAutoCrop::ProdGetMilRect(CRawImage binary, libIPLayout::CAutoLayout& layout, tagRECT& rect) {
    const int w = binary.m_nWidth, h = binary.m_nHeight;
    if (!binary.HasPixels() || !binary.Is1Bit() || w - 1 <= 1 || h - 1 <= 1) return 0;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, Rect(1, 1, w - 1, h - 1), 300);
    int n = 0;
    tagRECT u = Rect(0, 0, 0, 0);
    for (const TextLineInfo& line : layout.m_vecTextLines) {
        if (line.m_vecBlocks.size() < 2) continue;
        // Added as unsigned so that an overflow wraps; signed overflow would be undefined.
        m_nTextLineHeight = static_cast<int32_t>(static_cast<uint32_t>(m_nTextLineHeight) +
                                                 static_cast<uint32_t>(pxautocrop::Height(line.m_rcLine)));
        m_nTextLineWidth = static_cast<int32_t>(static_cast<uint32_t>(m_nTextLineWidth) +
                                                static_cast<uint32_t>(pxautocrop::Width(line.m_rcLine)));
        u = n ? pxautocrop::Union(u, line.m_rcLine) : line.m_rcLine;
        ++n;
    }
    if (n < 4) return 0;
    if (pxautocrop::Width(u) > 1.1 * m_nProdCardWidth) return 0;
    rect = u;
    return 1;
}

// Chooses the card's sides around the text box. It first looks for two vertical lines one card
// width apart, then falls back to a single line plus the expected width. The bottom is fixed at
// one pixel above the image height, and rect is written only on success.
int CAutoCrop::ProdSelectMilRect(tagRECT text, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                 tagRECT& rect) {
    if (ver.empty()) return 0;
    // Copies are sorted, so the caller's lists keep their order.
    std::vector<LIINE_INFO> v(ver), h(hor);
    std::stable_sort(v.begin(), v.end(), sort_by_Lx);
    std::stable_sort(h.begin(), h.end(), sort_by_Ly);
    const double expected = m_nProdCardWidth;
    // A side line may not run through the text; a centre exactly on the text's edge still counts
    // as outside.
    auto outside = [&text](int c) { return !(c > text.left && c < text.right); };
    int left = 0, right = 0;
    bool found = false;
    double bestScore = 0;
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j) {
            if (!outside(Cx(v[i])) || !outside(Cx(v[j]))) continue;
            const double spacing = static_cast<double>(Abs64(static_cast<int64_t>(Cx(v[j])) - Cx(v[i])));
            if (spacing < 0.9 * expected || spacing > 1.1 * expected) continue;
            // Long lines win, and each pixel of spacing error costs two. With 600 expected,
            // lengths 400 and 380 at spacing 620 score 740 and beat lengths 350 and 380 at exactly
            // 600, which score 730.
            const double score = static_cast<double>(v[i].length) + v[j].length - 2 * fabs(spacing - expected);
            if (!found || score > bestScore) {
                bestScore = score;
                // Left comes from the earlier line and right from the later one, which relies on
                // sort_by_Lx placing the smaller x first.
                left = std::min(v[i].x1, v[i].x2);
                right = std::max(v[j].x1, v[j].x2);
                found = true;
            }
        }
    if (!found) {
        // No pair fits, so the first line by sort_by_Len becomes one side: the left if it lies
        // left of the text, otherwise the right. The other side is one card width away, limited to
        // the image.
        std::vector<LIINE_INFO> byLen(ver);
        std::stable_sort(byLen.begin(), byLen.end(), sort_by_Len);
        const int m = Cx(byLen[0]);
        if (m > text.left && m < text.right) return 0;
        if (m <= text.left) {
            left = m;
            right = SatInt(std::min<double>(m_nImgWidth, static_cast<double>(m) + expected));
        } else {
            right = m;
            left = SatInt(std::max<double>(1, static_cast<double>(m) - expected));
        }
    }
    int top = 1;
    const double limit = 0.15 * m_nImgHeight;
    for (const LIINE_INFO& l : h) {
        // Leaving the loop here depends on h being sorted downwards. For an image 1000 high, only
        // lines centred above y 150 and longer than half the card width can set the top; without
        // one it stays 1.
        if (Cy(l) > limit) break;
        if (Cy(l) < limit && l.length > 0.5 * expected) {
            top = Cy(l);
            break;
        }
    }
    const tagRECT r = Rect(left, top, right, m_nImgHeight - 1);
    // Limiting to the image can shrink the fallback rectangle. A left side at 700 with 600
    // expected in an image 1000 wide gives only 300, under the minimum of 540, and is refused.
    const double w = static_cast<double>(r.right) - r.left;
    if (w < 0.9 * expected || w > 1.1 * expected) return 0;
    rect = r;
    return 1;
}

int CAutoCrop::ProdJudgeMiliDirect(CRawImage gray, tagRECT& rect) {
    CRawImage crop;
    if (!gray.Crop(&crop, rect) || !crop.HasPixels()) return 0;
    m_nProdDirect = CIPRotateImage().JudgeDirectBc(crop, 3);
    return 1;
}

// Runs the steps in their required order: lines reset, text box, side lines, direction. The text
// box is needed to rule out lines that cross the writing.
int CAutoCrop::ProdSelectMilitaryRect(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                                      std::vector<LIINE_INFO>& ver, tagRECT& rect) {
    ProdReSetLines(hor, ver);
    libIPLayout::CAutoLayout layout;
    tagRECT text;
    if (!ProdGetMilRect(binary, layout, text)) return 0;
    if (!ProdSelectMilRect(text, hor, ver, rect)) return 0;
    // The result is ignored on purpose of the return value: a rectangle counts as found even if
    // the crop for the direction test fails, and m_nProdDirect then stays as it was.
    ProdJudgeMiliDirect(gray, rect);
    return 1;
}

int CAutoCrop::ProdSelectPoliceRect(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                                    std::vector<LIINE_INFO>& ver, tagRECT& rect) {
    if (!ProdSelectRectEx(gray, binary, hor, ver, rect)) return 0;
    CRawImage crop;
    CRawImage copy(gray);
    // The rectangle is already valid here, so a failed crop gives up only the direction and still
    // returns 1.
    if (!copy.Crop(&crop, rect) || !crop.HasPixels()) return 1;
    // The direction test gets the crop standing upright. A crop wider than tall is rotated first,
    // and the added 1 accounts for that turn in the stored direction.
    const bool turned = pxautocrop::Width(rect) > pxautocrop::Height(rect);
    if (turned) crop.Rotate(nullptr, 1, 0.0);
    m_nProdDirect = CIPRotateImage().JudgeDirect2017(crop, 2, 7) + (turned ? 1 : 0);
    return 1;
}

// Uses the whole frame inset by one pixel without looking for edges. The direction flag is set
// before the pixel test, so it is true even when 0 is returned.
int CAutoCrop::ProdSelectHouseholdRegisterRect(CRawImage& gray, tagRECT& rect) {
    m_bProdJudgeDirect = true;
    if (!gray.HasPixels()) return 0;
    rect = Rect(1, 1, gray.m_nWidth - 1, gray.m_nHeight - 1);
    return 1;
}
