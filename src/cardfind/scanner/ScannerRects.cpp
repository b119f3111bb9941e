// Axis-aligned rectangle candidates of the scanner border search: side
// lines around the text region, line pairs at card spacing, the outermost
// lines, lines with a bright and a dark side, and the choice among them.
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"
#include "cardfind/scanner/ScannerSupport.h"

using namespace pxscanner;
using pxautocrop::Rect;

// Both ends must lie in the area, edges included; a rectangle is convex, so the whole segment then
// lies in it too.
bool CAutoCrop::ProdLineInRect(const LIINE_INFO& line, const tagRECT& area) {
    auto in = [&area](int x, int y) { return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom; };
    return in(line.x1, line.y1) && in(line.x2, line.y2);
}

// Unites the bounding boxes of the lines from both lists that lie wholly inside area; a line that
// pokes out is skipped, not clipped. Returns 0 and leaves rect alone when no line is left or the
// box exceeds the image.
int CAutoCrop::ProdCalcAllLineRect(tagRECT area, const std::vector<LIINE_INFO>& a, const std::vector<LIINE_INFO>& b,
                                   tagRECT& rect) {
    bool any = false;
    tagRECT box = Rect(0, 0, 0, 0);
    for (const std::vector<LIINE_INFO>* list : {&a, &b}) {
        for (const LIINE_INFO& l : *list) {
            if (!ProdLineInRect(l, area)) continue;
            const tagRECT r = Rect(std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2), std::max(l.y1, l.y2));
            box = any ? pxautocrop::Union(box, r) : r;
            any = true;
        }
    }
    if (!any) return 0;
    if (box.left < 0 || box.top < 0 || box.right > m_nImgWidth || box.bottom > m_nImgHeight) return 0;
    rect = box;
    return 1;
}

// Takes the lines with the smallest and largest Cy and Cx in one pass per list; on a tie the
// earlier line stays. With fewer than two distinct lines in one direction, the joint box of the
// lines found is used instead.
int CAutoCrop::ProdLastRect(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, tagRECT& rect) {
    const LIINE_INFO *top = nullptr, *bottom = nullptr, *left = nullptr, *right = nullptr;
    for (const LIINE_INFO& l : hor) {
        if (!top || Cy(l) < Cy(*top)) top = &l;
        if (!bottom || Cy(l) > Cy(*bottom)) bottom = &l;
    }
    for (const LIINE_INFO& l : ver) {
        if (!left || Cx(l) < Cx(*left)) left = &l;
        if (!right || Cx(l) > Cx(*right)) right = &l;
    }
    if (top && left && top != bottom && left != right) {
        // The outermost ends count: a left line from x 100 to 104 and a right line from 900 to 906
        // give 100 and 906.
        rect = Rect(std::min(left->x1, left->x2), std::min(top->y1, top->y2), std::max(right->x1, right->x2),
                    std::max(bottom->y1, bottom->y2));
        return 1;
    }
    std::vector<LIINE_INFO> h, v;
    if (top) h.push_back(*top);
    if (bottom && bottom != top) h.push_back(*bottom);
    if (left) v.push_back(*left);
    if (right && right != left) v.push_back(*right);
    return ProdCalcAllLineRect(Rect(0, 0, m_nImgWidth - 1, m_nImgHeight - 1), h, v, rect);
}

// Accepts a rectangle whose long side agrees with landscape, a square passing either way, if at
// least three lines along the text direction lie in textRect.
int CAutoCrop::ProdCheckIsVehicleLicense(tagRECT textRect, std::vector<LIINE_INFO>& hor,
                                         std::vector<LIINE_INFO>& ver, tagRECT rect, bool landscape) {
    const int w = pxautocrop::Width(rect), h = pxautocrop::Height(rect);
    if ((w > h && !landscape) || (h > w && landscape)) return 0;
    int n = 0;
    for (const LIINE_INFO& l : landscape ? hor : ver)
        if (pxautocrop::StrictlyInside(Cx(l), Cy(l), textRect)) ++n;
    return n > 2 ? 1 : 0;
}

// Builds the rectangle outward from the text region: each side gets the line with the best balance
// of length and nearness, and sides without a line are filled in afterwards. A region of 20 pixels
// or less in either direction gives 0. rect is written only after the final check.
int CAutoCrop::ProdSelectLineFirst(tagRECT textRect, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                   bool landscape, tagRECT& rect) {
    const int L = textRect.left, T = textRect.top, R = textRect.right, B = textRect.bottom;
    if (L >= R || T >= B || R - L <= 20 || B - T <= 20) return 0;
    const int64_t tw = static_cast<int64_t>(R) - L, th = static_cast<int64_t>(B) - T;

    // Left and right: vertical lines over the text rows.
    auto side = [&](bool leftSide) {
        const LIINE_INFO* best = nullptr;
        int64_t bestScore = 0;
        for (const LIINE_INFO& l : ver) {
            const int lo = std::min(l.y1, l.y2), hi = std::max(l.y1, l.y2);
            if (hi < T || lo > B) continue;
            const int64_t len = Abs64(static_cast<int64_t>(l.y1) - l.y2);
            if (2 * len < th) continue;
            const int c = Cx(l);
            if (leftSide ? c > L : c < R) continue;
            // One pixel of distance costs three of length. With L at 150, a line of 500 at Cx 100
            // scores 500 - 150 = 350 and one of 400 at Cx 140 scores 400 - 30 = 370, so the nearer
            // one wins.
            const int64_t score = len - 3 * Abs64(static_cast<int64_t>(c) - (leftSide ? L : R));
            if (!best || score > bestScore) best = &l, bestScore = score;
        }
        return best;
    };
    const LIINE_INFO* left = side(true);
    const LIINE_INFO* right = side(false);

    auto finalRect = [](const LIINE_INFO& l, const LIINE_INFO& t, const LIINE_INFO& r, const LIINE_INFO& b) {
        return Rect(std::min(l.x1, l.x2), std::min(t.y1, t.y2), std::max(r.x1, r.x2), std::max(b.y1, b.y2));
    };
    auto accept = [&](const tagRECT& r) {
        return ProdCheckRcValid(r, landscape) && (ProdCheckRcValidEx(r) || ProdCheckIsVehicleLicense(textRect, hor, ver, r, landscape));
    };

    // Top and bottom: horizontal lines over the text columns.
    std::vector<LIINE_INFO> byMax(hor), byMin(hor);
    std::stable_sort(byMax.begin(), byMax.end(), sort_by_LyMax);
    std::stable_sort(byMin.begin(), byMin.end(), sort_by_Ly);
    auto overlapsColumns = [&](const LIINE_INFO& l) {
        const int lo = std::min(l.x1, l.x2), hi = std::max(l.x1, l.x2);
        return !(hi < L || lo > R);
    };
    LIINE_INFO top{}, bottom{};
    bool hasTop = false, hasBottom = false;
    int64_t bestScore = 0;
    for (const LIINE_INFO& l : byMax) {
        const int64_t len = Abs64(static_cast<int64_t>(l.x2) - l.x1);
        if (!overlapsColumns(l) || 2 * len < tw || Cy(l) > static_cast<int64_t>(T) + 10) continue;
        const int64_t score = len - 3 * Abs64(static_cast<int64_t>(Cy(l)) - T);
        if (!hasTop || score > bestScore) top = l, bestScore = score, hasTop = true;
        if (len > tw) break;
    }
    for (const LIINE_INFO& l : byMin) {
        const int64_t len = Abs64(static_cast<int64_t>(l.x2) - l.x1);
        if (!overlapsColumns(l) || 2 * len < tw || Cy(l) < static_cast<int64_t>(B) - 10) continue;
        const int64_t score = len - 3 * Abs64(static_cast<int64_t>(Cy(l)) - B);
        // bestScore still holds the value of the top scan here; the hasBottom test makes the first
        // bottom line replace it.
        if (!hasBottom || score > bestScore) bottom = l, bestScore = score, hasBottom = true;
        if (len > tw) break;
        if (left && right && hasTop && accept(finalRect(*left, top, *right, l))) break;
    }

    const int found = (left ? 1 : 0) + (right ? 1 : 0) + (hasTop ? 1 : 0) + (hasBottom ? 1 : 0);
    // Device kind 3 gets by with two sides, the other kinds need three.
    if (found < (m_nDeviceKind == 3 ? 2 : 3)) return 0;
    tagRECT r;
    if (found == 4) {
        r = finalRect(*left, top, *right, bottom);
    } else {
        std::vector<LIINE_INFO> h, v;
        if (hasTop) h.push_back(top);
        if (hasBottom) h.push_back(bottom);
        if (left) v.push_back(*left);
        if (right) v.push_back(*right);
        // A missing side comes from the joint box of the found lines, widened to the text region.
        // Without a right line, a span ending at 880 and text ending at 900 give 900.
        tagRECT span;
        if (!ProdCalcAllLineRect(Rect(0, 0, m_nImgWidth, m_nImgHeight), h, v, span)) return 0;
        r.left = left ? std::min(left->x1, left->x2) : std::min(span.left, L);
        r.right = right ? std::max(right->x1, right->x2) : std::max(span.right, R);
        r.top = hasTop ? std::min(top.y1, top.y2) : std::min(span.top, T);
        r.bottom = hasBottom ? std::max(bottom.y1, bottom.y2) : std::max(span.bottom, B);
    }
    if (!accept(r)) return 0;
    rect = r;
    return 1;
}

// Pairs up lines at card spacing and crosses the pairs to form rectangles, which are appended to
// candidates; entries already there stay. Sorting is done on copies, so hor and ver keep their
// order.
int CAutoCrop::ProdSelectByLines(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                 std::vector<tagRECT>& candidates) {
    if (hor.empty() || ver.empty()) return 0;
    std::vector<LIINE_INFO> h(hor), v(ver);
    std::stable_sort(v.begin(), v.end(), sort_by_Lx);
    std::stable_sort(h.begin(), h.end(), sort_by_Ly);
    const double s = m_fProdScale;
    // Two distance ranges count as card spacing. At scale 1, distances of 850 and 1100 pass, while
    // 700 and 1000 fall outside both.
    auto spaced = [s](int64_t d) { return d >= 600 * s && ((d > 730 * s && d < 960 * s) || d > 1050 * s); };
    std::vector<std::pair<size_t, size_t>> vp, hp;
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            if (spaced(static_cast<int64_t>(Cx(v[j])) - Cx(v[i]))) vp.emplace_back(i, j);
    for (size_t i = 0; i < h.size(); ++i)
        for (size_t j = i + 1; j < h.size(); ++j)
            if (spaced(static_cast<int64_t>(Cy(h[j])) - Cy(h[i]))) hp.emplace_back(i, j);
    const size_t before = candidates.size();
    for (const auto& tb : hp) {
        for (const auto& lr : vp) {
            const LIINE_INFO &t = h[tb.first], &b = h[tb.second], &l = v[lr.first], &r = v[lr.second];
            const tagRECT rc = Rect(Cx(l), Cy(t), Cx(r), Cy(b));
            auto rowIn = [&rc](int y) { return y >= rc.top && y <= rc.bottom; };
            auto colIn = [&rc](int x) { return x >= rc.left && x <= rc.right; };
            if (rowIn(Cy(l)) && rowIn(Cy(r)) && colIn(Cx(t)) && colIn(Cx(b)) && ProdCheckRcValidEx(rc))
                candidates.push_back(rc);
        }
    }
    // With fewer than 11 new rectangles, a pair plus one line joining it is enough. The results
    // are added to those above and can repeat them.
    if (candidates.size() - before < 11) {
        const tagRECT whole = Rect(0, 0, m_nImgWidth, m_nImgHeight);
        for (const auto& tb : hp) {
            const LIINE_INFO &a = h[tb.first], &b = h[tb.second];
            tagPOINT a1 = P1(a), a2 = P2(a), b1 = P1(b), b2 = P2(b);
            for (const LIINE_INFO& l : v) {
                tagPOINT e1 = P1(l), e2 = P2(l);
                // e1 is measured against the first line and e2 against the second, so the ends
                // must come in that order. ProdReSetLines, run earlier by ProdSelectRectEx, puts
                // the smaller y first.
                const int64_t d = static_cast<int64_t>(wtgetDistancePoint2Line(a1, a2, e1)) + wtgetDistancePoint2Line(b1, b2, e2);
                if (d > 100) continue;
                // The distance above is to the endless line, so x1 must also lie within 50 pixels
                // of one end of a.
                if (Abs64(static_cast<int64_t>(l.x1) - a.x1) > 50 && Abs64(static_cast<int64_t>(l.x1) - a.x2) > 50) continue;
                tagRECT rc;
                if (!ProdCalcAllLineRect(whole, {a, b}, {l}, rc)) continue;
                // The joining line may overshoot the pair, so the height is pulled back to the
                // pair while the width stays that of the joint box.
                rc.top = Cy(a);
                rc.bottom = Cy(b);
                if (ProdCheckRcValidEx(rc)) candidates.push_back(rc);
            }
        }
        for (const auto& lr : vp) {
            const LIINE_INFO &a = v[lr.first], &b = v[lr.second];
            tagPOINT a1 = P1(a), a2 = P2(a), b1 = P1(b), b2 = P2(b);
            for (const LIINE_INFO& l : h) {
                tagPOINT e1 = P1(l), e2 = P2(l);
                const int64_t d = static_cast<int64_t>(wtgetDistancePoint2Line(a1, a2, e1)) + wtgetDistancePoint2Line(b1, b2, e2);
                if (d > 100) continue;
                if (Abs64(static_cast<int64_t>(l.y1) - a.y1) > 50 && Abs64(static_cast<int64_t>(l.y1) - a.y2) > 50) continue;
                tagRECT rc;
                if (!ProdCalcAllLineRect(whole, {l}, {a, b}, rc)) continue;
                rc.left = Cx(a);
                rc.right = Cx(b);
                if (ProdCheckRcValidEx(rc)) candidates.push_back(rc);
            }
        }
    }
    return candidates.size() > before ? 1 : 0;
}

namespace {

// The page's lower mean: rows 0.36 H .. H - 1 over the whole width.
double LowerMean(unsigned int** integral, int w, int h) {
    const double nominal = 0.64 * h * w;
    // A page without area returns here, ahead of a division by zero.
    if (nominal <= 0) return -1;
    return BlockSum(integral, w, h, 0, static_cast<int>(0.36 * h), w - 1, h - 1) / nominal - 1;
}

// Mean of a band between corner indices, clamped; false when it is empty.
bool BandMean(unsigned int** integral, int w, int h, int64_t x1, int64_t y1, int64_t x2, int64_t y2, double& mean) {
    // Clamping comes first so that the divisor matches the part on the page: a band from row -18
    // to 12 becomes 0 to 12 and is divided by 12 rows.
    x1 = std::max<int64_t>(x1, 0), y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, w - 1), y2 = std::min<int64_t>(y2, h - 1);
    if (x2 <= x1 || y2 <= y1) return false;
    mean = BlockSum(integral, w, h, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                    static_cast<int>(y2)) /
           (static_cast<double>(x2 - x1) * static_cast<double>(y2 - y1));
    return true;
}

}  // namespace

// Keeps the lines whose two flanking 30-pixel bands pass the brightness test, then lets
// ProdLastRect frame them. The survivors are copies, so the caller's lists stay complete.
int CAutoCrop::GetRectAfterDropLines(CRawImage& gray, unsigned int** integral, std::vector<LIINE_INFO>& hor,
                                     std::vector<LIINE_INFO>& ver, tagRECT& rect) {
    if (!integral || !gray.HasPixels()) return 0;
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    const double b = LowerMean(integral, w, h), c = 1.2 * b;
    // The two limits overlap. With b at 100 and c at 120, sides of 150 and 90 pass and 150 and 130
    // fail, while 110 and 110 pass because both lie between the limits.
    auto sided = [b, c](double a, double d) { return (a > b && d < c) || (a < c && d > b); };
    std::vector<LIINE_INFO> kh, kv;
    for (const LIINE_INFO& l : hor) {
        const int64_t lo = std::min(l.x1, l.x2), hi = std::max(l.x1, l.x2), y = Cy(l);
        double a, d;
        // A line on the first or last row has one empty band and is dropped.
        if (!BandMean(integral, w, h, lo, y - 30, hi, y, a) || !BandMean(integral, w, h, lo, y, hi, y + 30, d)) continue;
        if (sided(a, d)) kh.push_back(l);
    }
    for (const LIINE_INFO& l : ver) {
        const int64_t lo = std::min(l.y1, l.y2), hi = std::max(l.y1, l.y2), x = Cx(l);
        double a, d;
        if (!BandMean(integral, w, h, x - 30, lo, x, hi, a) || !BandMean(integral, w, h, x, lo, x + 30, hi, d)) continue;
        if (sided(a, d)) kv.push_back(l);
    }
    return ProdLastRect(kh, kv, rect);
}

// Scores the candidates by mean brightness and size. A single candidate, or a missing integral
// image, skips the scoring and yields the first entry; an empty list leaves rect as it was.
void CAutoCrop::ProdGetBestRect(CRawImage& gray, unsigned int** integral, std::vector<tagRECT>& candidates,
                                tagRECT& rect) {
    if (candidates.empty()) return;
    if (candidates.size() == 1 || !integral || !gray.HasPixels()) {
        rect = candidates[0];
        return;
    }
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    const double nominal = 0.26 * h * (0.1 * w);
    auto probe = [&](double x0, double x1) {
        const uint32_t s = BlockSum(integral, w, h, static_cast<int>(x0 * w), static_cast<int>(0.1 * h),
                                    static_cast<int>(x1 * w), static_cast<int>(0.36 * h));
        return nominal > 0 ? s / nominal - 2 : 0.0;
    };
    const double m1 = probe(0.1, 0.2), m2 = probe(0.8, 0.9), b = LowerMean(integral, w, h);
    std::vector<double> means(candidates.size(), 0.0);
    size_t darker = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const tagRECT& r = candidates[i];
        const double area = static_cast<double>(pxautocrop::Area(r));
        if (area > 0) means[i] = BlockSum(integral, w, h, r.left, r.top, r.right, r.bottom) / area;
        if (means[i] < b) ++darker;
    }
    // The dark case needs more than half of the candidates below b, 3 of 5 but not 2 of 4, and at
    // least one upper probe below 100.
    const bool dark = candidates.size() < 2 * darker && (m1 < 100 || m2 < 100);
    const double page = static_cast<double>(w) * h;
    bool any = false;
    double best = 0;
    size_t pick = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // A mean of 255 is worth 80 points and the full page 20. A mean of 204 gives 64 and half
        // the page 10: the bright case maximises 74, the dark case minimises 54, so a larger
        // rectangle gains in both.
        const double value = means[i] * 80 / 255;
        const double size = static_cast<double>(pxautocrop::Area(candidates[i])) * 20 / page;
        const double score = dark ? value - size : value + size;
        if (score == 0) continue;
        if (!any || (dark ? score < best : score > best)) best = score, pick = i, any = true;
    }
    // All scores zero: the first candidate.
    rect = candidates[pick];
}

// Goes from the most guided method to the least: text region, card spacing, outermost lines, then
// outermost lines that pass the brightness test. A later method runs only when the earlier ones
// gave nothing acceptable. textRect matters only with hasText, and rect changes only on success.
int CAutoCrop::ProdSelectRect(CRawImage& gray, unsigned int** integral, std::vector<LIINE_INFO>& hor,
                              std::vector<LIINE_INFO>& ver, tagRECT textRect, bool landscape, bool hasText,
                              tagRECT& rect) {
    if (hasText) {
        tagRECT r;
        if (ProdSelectLineFirst(textRect, hor, ver, landscape, r) && ProdCheckRcValidEx(r)) {
            rect = r;
            return 1;
        }
    }
    std::vector<tagRECT> candidates;
    if (!ProdSelectByLines(hor, ver, candidates)) {
        tagRECT r;
        // These fallbacks must pass one of the two validity checks. They add at most one
        // rectangle, which ProdGetBestRect returns without scoring.
        if (ProdLastRect(hor, ver, r) && (ProdCheckRcValidEx(r) || ProdCheckRcValid(r, landscape))) {
            candidates.push_back(r);
        } else if (GetRectAfterDropLines(gray, integral, hor, ver, r) &&
                   (ProdCheckRcValidEx(r) || ProdCheckRcValid(r, landscape))) {
            candidates.push_back(r);
        }
    }
    if (candidates.empty()) return 0;
    ProdGetBestRect(gray, integral, candidates, rect);
    return 1;
}
