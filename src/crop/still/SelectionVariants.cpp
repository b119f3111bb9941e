// Older selection variants of the crop object that no entry calls: small
// list and rectangle helpers, stricter four-line tests, border lines, a
// one-pair candidate builder, a layout-only card-back estimate and a text
// box without line grouping. Where a live operation differs only by its
// constants, the variant calls it with them.
#include <math.h>

#include <algorithm>

#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

using libIPLayout::TextLineInfo;

namespace {

// Prepares lists of vertical lines V and horizontal lines H for card selection: it pads, filters,
// bounds and pairs them, then passes groups of four to the ranking. SlantSelectLines shows that
// chain, with candidates built from parallel lines and then reduced to corner points. Other
// operations need no lines and estimate a box from text lines or character rectangles. The line
// helpers measure against m_nWorkWidth and m_nWorkHeight, which must be set before they are
// called.
int64_t Mid(int32_t a, int32_t b) { return (static_cast<int64_t>(a) + b) >> 1; }

// Bounds the value while it is still 64-bit, so a shift far beyond the image ends at the limit
// instead of wrapping in the cast.
int32_t Clamp(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::min(std::max(v, lo), hi)); }

LIINE_INFO Border(int x1, int y1, int x2, int y2, int angle, int length) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    l.angle = angle;
    l.length = length;
    return l;
}

// Can only grow the box. The caller must start from a real rectangle or from an inverted one;
// starting from zeros would pull the origin into the result.
void Widen(tagRECT& box, const tagRECT& r) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
}

}  // namespace

void CCloudGeneral::GetDLPoints(tagPOINT& leftTop, tagPOINT& rightTop, tagPOINT& leftBottom,
                                tagPOINT& rightBottom) const {
    leftTop = m_ptDLLeftTop;
    rightTop = m_ptDLRightTop;
    leftBottom = m_ptDLLeftBottom;
    rightBottom = m_ptDLRightBottom;
}

// Pairs that are not horizontal are refused here and never reach the shared test.
bool CCloudGeneral::VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal) {
    if (!horizontal) return false;
    return IsValidNNC(a, b, true, 3, 0.9);
}

// Makes the image gray and brings its longer side to 1280, changing it in place. A 2560 x 1920
// image is scaled by 0.5, and one with a longer side of 640 is doubled. Input that is neither
// 24-bit nor 8-bit gives 0. If the scaling fails, a colour image has already become gray.
int CCloudGeneral::ResizeUseImg(CRawImage& img) {
    if (img.IsEmpty() || img.m_nWidth < 1 || img.m_nHeight < 1) return 0;
    if (img.m_nBitCount == 24) {
        CRawImage gray;
        if (!img.TrueColorToGray(&gray, -1)) return 0;
        img.AdoptPixels(gray);
    }
    if (img.m_nBitCount != 8) return 0;
    const int longer = std::max(img.m_nWidth, img.m_nHeight);
    if (longer == 1280) return 1;
    return CImageScale::ResizeImage(&img, 1280.0 / longer) ? 1 : 0;
}

// Gives the smallest rectangle around the whole list; an empty list leaves rc as the caller set
// it.
void CCloudGeneral::GetOutOfRect(const std::vector<tagRECT>& rects, tagRECT& rc) {
    if (rects.empty()) return;
    tagRECT box = rects.front();
    for (const tagRECT& r : rects) Widen(box, r);
    rc = box;
}

bool CCloudGeneral::SlantCheckClosedRect(FOUR_LIINES fl, FOUR_POINTS& pts) const {
    return CheckClosedRect(fl, pts, 20);
}

bool CCloudGeneral::Check4LinesValid(FOUR_LIINES& fl) const { return SlantCheck4LinesValid(fl, 1.2f, 0.3f, true); }

// Makes sure that each list has at least two lines, so that a pair can be formed, by adding the
// image borders as lines. A list that already holds one line receives both borders and ends with
// three. Nothing is added while the working size is not set.
void CCloudGeneral::AddLines(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H) const {
    const int w = m_nWorkWidth, h = m_nWorkHeight;
    if (w < 1 || h < 1) return;
    if (V.size() < 2) {
        V.push_back(Border(0, 0, 0, h - 1, 90, h));
        // Coordinates are inclusive while the length is the full side: with a 1000 x 600 working
        // image this border stands at x 999, runs from y 0 to 599 and has length 600.
        V.push_back(Border(w - 1, 0, w - 1, h - 1, 90, h));
    }
    if (H.size() < 2) {
        H.push_back(Border(0, 0, w - 1, 0, 0, w));
        H.push_back(Border(0, h - 1, w - 1, h - 1, 0, w));
    }
}

int CCloudGeneral::CalcAllLineRect(const std::vector<LIINE_INFO>& V, const std::vector<LIINE_INFO>& H,
                                   tagRECT& rc) const {
    if (V.empty() && H.empty()) return 0;
    // Starts inverted, so the first line end replaces all four edges. The early return above
    // guarantees that there is at least one.
    tagRECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const std::vector<LIINE_INFO>* list : {&V, &H})
        for (const LIINE_INFO& l : *list) {
            // Each end goes in as a rectangle without extent, because the ends of a line may come
            // in either order and Widen expects left and top to be the smaller values.
            Widen(box, tagRECT{l.x1, l.y1, l.x1, l.y1});
            Widen(box, tagRECT{l.x2, l.y2, l.x2, l.y2});
        }
    // One line end outside the working image rejects the whole result, and rc then keeps its old
    // value.
    if (box.left < 0 || box.top < 0 || box.right >= m_nWorkWidth || box.bottom >= m_nWorkHeight) return 0;
    rc = box;
    return 1;
}

void CCloudGeneral::FiltRoteLineTY(const CRawImage& gray, std::vector<LIINE_INFO>& H,
                                   std::vector<LIINE_INFO>& V) const {
    if (H.empty() || V.empty()) return;
    // The four-list filter runs its sides one after the other, so one list
    // may stand for two of them.
    FiltRoteLine(gray, V, V, H, H);
}

// Reads the stored length instead of measuring the ends, so the lengths must be filled in
// beforehand.
void CCloudGeneral::FilterLinesByLength(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H) const {
    // A sixteenth of the shorter side, rounded down: for 1000 x 600 the limit is 37, so a line of
    // length 37 stays and one of 36 goes.
    const int minLength = std::min(m_nWorkWidth, m_nWorkHeight) >> 4;
    for (std::vector<LIINE_INFO>* list : {&V, &H})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [minLength](const LIINE_INFO& l) { return l.length < minLength; }),
                    list->end());
}

// Builds four-line candidates when just one direction has a pair enclosing the text box. A single
// crossing line supplies the third side, and a copy of it, moved by the card's size, becomes the
// fourth. Candidates are appended to out without clearing it, and both input lists are left
// sorted.
void CCloudGeneral::SelectByOnePar(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                   std::vector<FOUR_LIINES>& out) const {
    // The pairs of the text-box pairing, each kind on its own.
    std::stable_sort(V.begin(), V.end(), sort_x);
    // Sorting by position makes the first index of a pair the upper line and the second the lower
    // one, as the tests below and the order of the result expect.
    std::stable_sort(H.begin(), H.end(), sort_y);
    std::vector<std::pair<size_t, size_t>> vp, hp;
    for (size_t i = 0; i < V.size(); ++i)
        for (size_t j = i + 1; j < V.size(); ++j)
            if (Mid(V[i].x1, V[i].x2) <= rc.left && Mid(V[j].x1, V[j].x2) >= rc.right) vp.emplace_back(i, j);
    const double minGap = 0.7 * (static_cast<double>(rc.bottom) - rc.top);
    for (size_t i = 0; i < H.size(); ++i)
        for (size_t j = i + 1; j < H.size(); ++j)
            if (Mid(H[i].y1, H[i].y2) <= rc.top && Mid(H[j].y1, H[j].y2) >= rc.bottom &&
                static_cast<double>(Mid(H[j].y1, H[j].y2) - Mid(H[i].y1, H[i].y2)) >= minGap)
                hp.emplace_back(i, j);
    // Equal emptiness means that both directions have pairs or neither has. Only the case with one
    // kind of pair goes on.
    if (vp.empty() == hp.empty()) return;
    const bool vertical = !vp.empty();
    // The target proportion is used when it is switched on and positive. The fallback of 1.585
    // also keeps the division below from meeting zero.
    const float ratio = m_bDstRatio && m_fDstRatio > 0.0f ? m_fDstRatio : 1.585f;
    const int64_t maxX = static_cast<int64_t>(m_nWorkWidth) - 1, maxY = static_cast<int64_t>(m_nWorkHeight) - 1;
    const auto near = [](const LIINE_INFO& line, int32_t x, int32_t y) {
        return pxgetDistancePoint2Line(tagPOINT{line.x1, line.y1}, tagPOINT{line.x2, line.y2}, tagPOINT{x, y}) <= 100;
    };
    const std::vector<LIINE_INFO>& pairList = vertical ? V : H;
    const std::vector<LIINE_INFO>& across = vertical ? H : V;
    for (const auto& pr : vertical ? vp : hp) {
        const LIINE_INFO& a = pairList[pr.first];
        const LIINE_INFO& b = pairList[pr.second];
        for (const LIINE_INFO& c : across) {
            // Its first end near the first line of the pair, its second near the other.
            if (!near(a, c.x1, c.y1) || !near(b, c.x2, c.y2)) continue;
            // The moved side starts as a full copy of the crossing line, so it keeps the angle and
            // length, and only its position changes.
            LIINE_INFO o = c;
            FOUR_LIINES q{};
            if (vertical) {
                // The card's height from the pair's distance and the proportion.
                const double w = static_cast<double>(Mid(b.x1, b.x2) - Mid(a.x1, a.x2));
                // A vertical pair 856 apart gives 856 / 1.585, cut to 540. With the crossing line
                // at y 100 above the text, the missing bottom is placed at y 640.
                const int64_t d = static_cast<int64_t>(w / ratio);
                const int64_t mid = Mid(c.y1, c.y2);
                // A line strictly inside the text box cannot be a card edge, and it would not tell
                // on which side the missing edge lies.
                if (mid > rc.top && mid < rc.bottom) continue;
                const int64_t shift = mid <= rc.top ? d : -d;
                // Each end is limited on its own, so a tilted line moved against the image border
                // can lose part of its tilt.
                o.y1 = Clamp(c.y1 + shift, 0, maxY);
                o.y2 = Clamp(c.y2 + shift, 0, maxY);
                q.lines[0] = a, q.lines[1] = b;
                // The group is stored as left, right, top, bottom. A positive shift means that the
                // found line is the top and its copy the bottom; otherwise they change places.
                q.lines[2] = shift > 0 ? c : o;
                q.lines[3] = shift > 0 ? o : c;
            } else {
                const double h = static_cast<double>(Mid(b.y1, b.y2) - Mid(a.y1, a.y2));
                // Here the pair gives the height, so the width comes from multiplying: 540 apart
                // gives 855 after the cut.
                const int64_t d = static_cast<int64_t>(h * ratio);
                const int64_t mid = Mid(c.x1, c.x2);
                if (mid > rc.left && mid < rc.right) continue;
                const int64_t shift = mid <= rc.left ? d : -d;
                o.x1 = Clamp(c.x1 + shift, 0, maxX);
                o.x2 = Clamp(c.x2 + shift, 0, maxX);
                q.lines[0] = shift > 0 ? c : o;
                q.lines[1] = shift > 0 ? o : c;
                q.lines[2] = a, q.lines[3] = b;
            }
            out.push_back(q);
        }
    }
}

// A reading: the proportions are tied to the template's back band (x 200
// to 330, y 380 to 490 of the 856 x 540 frame), whose two label lines give
// the card through w, the upper line's width, and d, the distance of the
// two tops: 21/11 + 65/11 of w and 39/7 + 15/7 of d are the card's 86 x 54.
// A single line cannot be tied to the card's edges and gives 0.
int CCloudGeneral::GetBackRect(std::vector<TextLineInfo>& lines, CRawImage& img, tagRECT& rc) {
    if (lines.size() < 2 || img.m_nWidth < 1 || img.m_nHeight < 1) return 0;
    // Works on a copy, so the caller's lines keep their order.
    std::vector<TextLineInfo> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), sort_tx);
    for (size_t i = 0; i < sorted.size(); ++i) {
        for (size_t j = i + 1; j < sorted.size(); ++j) {
            const tagRECT* up = &sorted[i].m_rcLine;
            const tagRECT* low = &sorted[j].m_rcLine;
            if (sorted[i].m_vecBlocks.size() < 4 || sorted[j].m_vecBlocks.size() < 4) continue;
            // The sort does not settle which line is higher, so the pointers are exchanged when
            // needed. From here on, up is the line with the smaller top.
            if (low->top < up->top) std::swap(up, low);
            // Overlapping in x, the lower one starting below the upper one.
            if (std::min<int64_t>(up->right, low->right) <= std::max<int64_t>(up->left, low->left)) continue;
            if (low->top < up->bottom) continue;
            const int64_t hu = static_cast<int64_t>(up->bottom) - up->top;
            const int64_t hl = static_cast<int64_t>(low->bottom) - low->top;
            // The two heights may differ by a factor of 1.5 at most: 20 and 30 pass, 20 and 31 do
            // not. Flat or reversed rectangles are refused first.
            if (hu <= 0 || hl <= 0 || std::max(hu, hl) > 1.5 * std::min(hu, hl)) continue;
            const double w = static_cast<double>(up->right) - up->left;
            const double d = static_cast<double>(low->top) - up->top;
            const int64_t maxX = static_cast<int64_t>(img.m_nWidth) - 1, maxY = static_cast<int64_t>(img.m_nHeight) - 1;
            // Limits the value before the cast, since converting a double outside the range of the
            // integer type is undefined.
            const auto at = [](double v) { return static_cast<int64_t>(std::min(std::max(v, -4e9), 4e9)); };
            // Products before the division: whole elevenths and sevenths stay exact.
            const tagRECT box{Clamp(at(up->left - 21.0 * w / 11.0), 0, maxX), Clamp(at(up->top - 39.0 * d / 7.0), 0, maxY),
                              Clamp(at(up->left + 65.0 * w / 11.0), 0, maxX), Clamp(at(up->top + 15.0 * d / 7.0), 0, maxY)};
            // Lines at the image's edge may leave nothing after the clamp.
            if (box.right <= box.left || box.bottom <= box.top) return 0;
            rc = box;
            // Set only on success: the card bottom less the mean height of the two lines. Heights
            // of 20 and 24 with a bottom at 650 give 628.
            m_nBottomLineMinY = static_cast<int32_t>(box.bottom - ((hu + hl) >> 1));
            return 1;
        }
    }
    return 0;
}

int CCloudGeneral::SelectLineProcessForDV(tagRECT rc, std::vector<tagRECT> texts, std::vector<LIINE_INFO>& V,
                                          std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out) {
    return SelectLineProcess(rc, texts, V, H, out);
}

int CCloudGeneral::SlantSelectLines(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                    std::vector<FOUR_POINTS>& out) const {
    std::vector<FOUR_LIINES> cands;
    SelectByParallelLinesEx(V, H, cands);
    return SlantSelectBestLines(cands, out);
}

// Without text rectangles the ranking leaves its text term out.
int CCloudGeneral::SlantSelectBestLines(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out) const {
    return SelectBestLines(cands, out, std::vector<tagRECT>());
}

// Joins the rectangles of first with those of second that fit a position estimated from first, and
// collects the ones shaped like characters. An empty first gives a zero box and no characters and
// leaves second untouched; otherwise second is cut down to the rectangles that were kept.
void CCloudGeneral::GetProximateRectForDV(tagRECT& box, std::vector<tagRECT>& chars, std::vector<tagRECT>& first,
                                          std::vector<tagRECT>& second) const {
    chars.clear();
    box = tagRECT{0, 0, 0, 0};
    if (first.empty()) return;
    int64_t sumW = 0, sumH = 0, sumX = 0, sumY = 0;
    for (const tagRECT& r : first) {
        sumW += static_cast<int64_t>(r.right) - r.left;
        sumH += static_cast<int64_t>(r.bottom) - r.top;
        sumX += Mid(r.left, r.right);
        sumY += Mid(r.top, r.bottom);
    }
    const int64_t n = static_cast<int64_t>(first.size());
    // The reference point lies ten mean widths right of and eight mean heights below the mean
    // centre. A centre of 200, 300 with a mean size of 20 x 30 gives x 400 and y 540.
    const int64_t lineX = sumX / n + 10 * (sumW / n), lineY = sumY / n + 8 * (sumH / n);
    const auto isChar = [](const tagRECT& r) {
        const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
        return h > 11 && w > 4 && w <= 1.5 * h;
    };
    box = first.front();
    for (const tagRECT& r : first) {
        Widen(box, r);
        if (isChar(r)) chars.push_back(r);
    }
    std::vector<tagRECT> kept;
    // A rectangle is kept if it spans the reference column and lies wholly above the reference
    // row. In the example it must cover x 400 and end before y 540.
    for (const tagRECT& r : second)
        if (r.left <= lineX && lineX <= r.right && r.top < lineY && r.bottom < lineY) kept.push_back(r);
    for (const tagRECT& r : kept) {
        Widen(box, r);
        if (isChar(r)) chars.push_back(r);
    }
    second.swap(kept);
    const double w = static_cast<double>(box.right) - box.left, h = static_cast<double>(box.bottom) - box.top;
    if (w > 2.5 * h || h > 2.5 * w)
        for (const tagRECT& r : chars) Widen(box, r);
}

// Needs a 1-bit image; any other depth, or a failed line search, clears both lists and returns 0.
// A return of 1 means only that the search ran: the lists may still be empty, and quantile is then
// not written.
int CCloudGeneral::AutoLayout(CRawImage& bin, std::vector<TextLineInfo>& lines, std::vector<tagRECT>& chars,
                              tagRECT& quantile) {
    chars.clear();
    std::vector<TextLineInfo> found;
    if (bin.m_nBitCount != 1 || !GetTextLines(bin, found)) {
        lines.clear();
        return 0;
    }
    lines.clear();
    std::vector<int32_t> lefts, tops, rights, bottoms;
    for (TextLineInfo& line : found) {
        if (line.m_vecBlocks.size() < 4) continue;
        for (const tagRECT& r : line.m_vecBlocks) {
            const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
            const int64_t area = w * h;
            // Keeps blocks of 100 to 10000 pixels in area whose longer side is at most three times
            // the shorter: 10 x 30 stays, 10 x 31 goes.
            if (w <= 0 || h <= 0 || area < 100 || area > 10000 || std::max(w, h) > 3 * std::min(w, h)) continue;
            chars.push_back(r);
            lefts.push_back(r.left);
            tops.push_back(r.top);
            rights.push_back(r.right);
            bottoms.push_back(r.bottom);
        }
        // The line is moved only after its blocks have been read. It is kept even when none of its
        // blocks passed the size test.
        lines.push_back(std::move(line));
    }
    if (!chars.empty()) {
        // Sorts the edge list in place and takes the value at the given share. With 8 values, 25
        // picks index 2 and 75 picks index 6. The list must not be empty, and a share below 100
        // keeps the index in range.
        const auto at = [](std::vector<int32_t>& v, size_t percent) {
            std::sort(v.begin(), v.end());
            return v[v.size() * percent / 100];
        };
        // Each edge is ranked on its own, so the rectangle shows where the bulk of the characters
        // lies and a few stray ones barely move it.
        quantile = tagRECT{at(lefts, 25), at(tops, 25), at(rights, 75), at(bottoms, 75)};
    }
    return 1;
}
