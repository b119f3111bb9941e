// The rectangle of a business card from its side lines: for each side the
// line whose two ends meet perpendicular lines, preferring long lines; then
// the sides that found no such line are taken from the others.
//
// Several rules reach a line through a match or best index that may be -1.
// Such an index never satisfies a rule: the read is skipped and the next
// rule applies, and a side keeps its value only when no rule is left.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/core/LineMath.h"
#include "lines/card/PXLineDetector.h"

using pxlines::Mean2;

namespace {

typedef std::vector<LIINE_INFO> Lines;

inline tagPOINT P1(const LIINE_INFO& l) { return {l.x1, l.y1}; }
inline tagPOINT P2(const LIINE_INFO& l) { return {l.x2, l.y2}; }

inline int Dist(tagPOINT p, tagPOINT q) { return CPXLineDetector::pxgetDistance(p, q); }
// Distance of p from the line l.
inline int ToLine(const LIINE_INFO& l, tagPOINT p) {
    return CPXLineDetector::pxgetDistancePoint2Line(P1(l), P2(l), p);
}

// The callers widen to 64 bits before subtracting, so neither the difference nor its negation can
// overflow.
inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// The reading of one side's search: which ends of line k and of the
// perpendicular line j are compared.
struct SideRule {
    bool horizontalSide;  // top and bottom scan H, left and right scan V
    bool secondEnds;      // bottom and right match the perpendicular lines' second ends
};

// One side's search over the lines of `own` (indexes from..to, step),
// matching lines of `other`. `reference` is the best line of the opposite
// side already searched (bottom and right), -1 for none.
SIDE_INFO SearchSide(const Lines& own, const Lines& other, int a, const SideRule& rule, int from, int to, int step,
                     int reference) {
    // All indexes start as missing, and an empty range returns them so. both is set only by a line
    // matched at its two ends, best also by a line matched at one; first and second are the
    // matches of best. outer is a line that no perpendicular line reaches past.
    SIDE_INFO side = {-1, -1, -1, -1, -1};
    // Score and corner gap of the line accepted last; the INT_MAX gap lets the first line with two
    // matches pass the gap test.
    int64_t s = 0;
    int64_t e = INT_MAX;
    // Set once for the whole scan and not per line: after some perpendicular end has passed a
    // scanned line, no later line can become outer. For the top side with a = 10 and a line at y =
    // 100, an end at y = 85 clears it, one at 92 does not.
    bool outside = true;
    const bool hSide = rule.horizontalSide;
    for (int k = from; step > 0 ? k <= to : k >= to; k += step) {
        const LIINE_INFO& K = own[static_cast<size_t>(k)];
        // The line's position across its own direction: y for a horizontal line, x for a vertical
        // one.
        const int64_t c = hSide ? Mean2(K.y1, K.y2) : Mean2(K.x1, K.x2);
        int first = -1, second = -1;
        int bestD1 = INT_MAX, bestD2 = INT_MAX;
        for (size_t jj = 0; jj < other.size(); ++jj) {
            const LIINE_INFO& J = other[jj];
            const int j = static_cast<int>(jj);
            // The end of J that meets line k, and its coordinate along k's normal.
            const tagPOINT end = rule.secondEnds ? P2(J) : P1(J);
            int64_t endAcross;
            if (hSide)
                endAcross = rule.secondEnds ? J.y2 : J.y1;
            else
                endAcross = rule.secondEnds ? J.x2 : J.x1;
            // Outer: some perpendicular line reaches past line k.
            if (!rule.secondEnds ? endAcross < c - a : endAcross > c + a) outside = false;

            const int64_t jMid = hSide ? Mean2(J.x1, J.x2) : Mean2(J.y1, J.y2);
            const int64_t kStart = hSide ? K.x1 : K.y1, kEnd = hSide ? K.x2 : K.y2;
            // Keeps perpendicular lines close to or beyond an end of line k and leaves out those
            // crossing its middle. With k from 100 to 900 and a = 50, middles at 140 and 870 pass
            // and 500 does not.
            const bool nearEnd = jMid < kStart + a || jMid > kEnd - a;
            bool examined;
            // The right side does not ask that J's second end lie near k. It is enough that k
            // stands near or beyond either end of J: with J from 100 to 900 and a = 50, k at 850
            // passes and k at 500 fails.
            if (!hSide && rule.secondEnds) {
                // Right side: k's mid against the horizontal line's ends.
                examined = (c <= static_cast<int64_t>(J.x1) + a || c >= static_cast<int64_t>(J.x2) - a) && nearEnd;
            } else {
                // The end of J has to come within a of line k, on either side of it.
                examined = endAcross >= c - a && endAcross <= c + a && nearEnd;
                // The bottom side also asks that the perpendicular line lie near or beyond an end
                // of the top line found earlier. Without a top line this extra test is left out.
                if (examined && hSide && rule.secondEnds && reference >= 0) {
                    const LIINE_INFO& T = own[static_cast<size_t>(reference)];
                    examined = jMid <= static_cast<int64_t>(T.x1) + a || jMid >= static_cast<int64_t>(T.x2) - a;
                }
            }
            if (!examined) continue;

            // u is how far J's end lies from line k; p and q are how far the two ends of k lie
            // from J. A corner may be open on one of the two lines, so the tests below take the
            // smaller distance.
            const int u = ToLine(K, end);
            const int p = ToLine(J, P1(K));
            const int q = ToLine(J, P2(K));
            int d1, d2;
            if (hSide) {
                d1 = Dist(P1(K), end);
                d2 = Dist(P2(K), end);
            } else {
                d1 = Dist(end, P1(K));
                d2 = Dist(end, P2(K));
            }
            // J is matched to the end of k that its own end is nearer to, and the closest J wins
            // that end. With d1 equal to d2 it is matched to neither.
            if (std::min(p, u) < a && d1 < d2 && d1 < bestD1) {
                first = j;
                bestD1 = d1;
            }
            if (std::min(q, u) < a && d2 < d1 && d2 < bestD2) {
                second = j;
                bestD2 = d2;
            }
        }

        // Long lines with long neighbours win: a line of 800 with matches of 400 and 300 scores
        // 1500, and without the second match 1200.
        int64_t score = K.length;
        if (first >= 0) score += other[static_cast<size_t>(first)].length;
        if (second >= 0) score += other[static_cast<size_t>(second)].length;
        if (first >= 0 && second >= 0) {
            // A line with two matches may fall short of the best score by less than a. With s =
            // 1500 and a = 60 a score of 1450 is still considered, and s drops to 1450 if the line
            // is accepted.
            if (score > s - a) {
                const LIINE_INFO& F = other[static_cast<size_t>(first)];
                const LIINE_INFO& S = other[static_cast<size_t>(second)];
                int64_t d;
                if (hSide)
                    d = rule.secondEnds ? std::min(Abs64(int64_t(S.y2) - K.y2), Abs64(int64_t(F.y2) - K.y1))
                                        : std::min(Abs64(int64_t(S.y1) - K.y2), Abs64(int64_t(F.y1) - K.y1));
                else
                    d = rule.secondEnds ? std::min(Abs64(int64_t(S.x2) - K.x2), Abs64(int64_t(F.x2) - K.x1))
                                        : std::min(Abs64(int64_t(S.x1) - K.x2), Abs64(int64_t(F.x1) - K.x1));
                // d is the smaller of the two corner gaps. The line has to close its corner better
                // than the one before, unless the gap is at most 19 pixels, which counts as
                // closed.
                if (d < e || d <= 19) {
                    side.both = side.best = k;
                    side.first = first;
                    side.second = second;
                    s = score;
                    e = d;
                }
            }
        } else if (first >= 0 || second >= 0) {
            // A line with one match has to beat the score outright, so on a tie the line scanned
            // earlier stays. It leaves both and e as they are, so both may name an earlier line
            // than best, while first and second then belong to best.
            if (score > s) {
                side.best = k;
                side.first = first;
                side.second = second;
                s = score;
            }
        }
        if (outside) side.outer = k;
    }
    return side;
}

// Index access that treats anything outside the list as missing.
struct View {
    // Only references are held, so the two lists must outlive the view.
    const Lines& H;
    const Lines& V;
    // The accessors below do not check their index; h or v has to be true for it first.
    bool h(int i) const { return i >= 0 && static_cast<size_t>(i) < H.size(); }
    bool v(int i) const { return i >= 0 && static_cast<size_t>(i) < V.size(); }
    const LIINE_INFO& Hl(int i) const { return H[static_cast<size_t>(i)]; }
    const LIINE_INFO& Vl(int i) const { return V[static_cast<size_t>(i)]; }
    int midy(int i) const { return Mean2(Hl(i).y1, Hl(i).y2); }
    int midx(int i) const { return Mean2(Vl(i).x1, Vl(i).x2); }
};

// The first index that exists of the two.
inline int Either(bool firstOk, int first, int second) { return firstOk ? first : second; }

}  // namespace

// Returns 1 on every path, so the result says nothing about a detection. region starts as the
// whole image, and a side for which no rule applies keeps that value.
int CPXLineDetector::pxdetectFrameLineBusinessCardEx(CRawImage& image, tagRECT roi, double zoom, tagRECT& region) {
    m_dZoom = zoom;
    m_rcGuide = roi;
    // Cleared before the early returns, so a refused image leaves no lines of an earlier one
    // behind.
    m_vecHorFrameLines.clear();
    m_vecVerFrameLines.clear();
    const int W = image.m_nWidth, Hh = image.m_nHeight;
    region = {0, 0, W, Hh};
    CRawImage gray;
    const CRawImage* source = &image;
    if (image.m_nBitCount == 24 && image.HasPixels()) {
        if (!image.TrueColorToGray(&gray, -1) || !gray.IsGray()) return 1;
        source = &gray;
    }
    // Rows are read one byte per pixel: nothing but 8-bit pixels will do.
    if (!source->IsGray() || !source->HasPixels()) return 1;

    std::vector<LIINE_INFO> hor, ver;
    pxlsdFrameLine(source->m_lpRows, W, Hh, zoom, hor, ver);
    for (std::vector<LIINE_INFO>* list : {&hor, &ver})
        for (LIINE_INFO& l : *list) l.length = pxgetDistance(P1(l), P2(l));
    pxBusinessCardMergeLineEx(hor, ver, false, Hh / 8);
    pxBusinessCardMergeLineEx(hor, ver, true, W / 8);
    m_vecHorFrameLines.insert(m_vecHorFrameLines.end(), hor.begin(), hor.end());
    m_vecVerFrameLines.insert(m_vecVerFrameLines.end(), ver.begin(), ver.end());
    // The tolerance a is a tenth of the shorter side: an image of 1000 x 600 gives 60.
    pxGetBusinessCardRegion(hor, ver, std::min(Hh / 10, W / 10), region);
    return 1;
}

int CPXLineDetector::pxGetBusinessCardRegion(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                             int a, tagRECT& region) {
    // With one direction missing no corner can be formed, so region stays as the caller set it.
    if (horizontal.empty() || vertical.empty()) return 0;
    // SearchSide scores by length, so the lengths are measured again from the ends as they are
    // now.
    for (std::vector<LIINE_INFO>* list : {&horizontal, &vertical})
        for (LIINE_INFO& l : *list) l.length = pxgetDistance(P1(l), P2(l));
    const int nh = static_cast<int>(horizontal.size()), nv = static_cast<int>(vertical.size());

    // Top comes before bottom and left before right, because the second search of each pair is
    // bounded by the best line of the first.
    const SIDE_INFO top = SearchSide(horizontal, vertical, a, {true, false}, 0, nh - 1, 1, -1);
    // Scans from the last line back to the one after the best top line, so that line cannot be the
    // bottom as well. If the best top line is the last one, the range is empty; if there is none,
    // every line is scanned.
    const SIDE_INFO bottom = SearchSide(horizontal, vertical, a, {true, true}, nh - 1, top.best + 1, -1, top.best);
    const SIDE_INFO left = SearchSide(vertical, horizontal, a, {false, false}, 0, nv - 1, 1, -1);
    const SIDE_INFO right = SearchSide(vertical, horizontal, a, {false, true}, nv - 1, left.best + 1, -1, -1);
    pxGetRegionBySideInfo(horizontal, vertical, left, top, right, bottom, a, region);
    return 1;
}

void CPXLineDetector::pxGetRegionBySideInfo(const std::vector<LIINE_INFO>& horizontal,
                                            const std::vector<LIINE_INFO>& vertical, const SIDE_INFO& L,
                                            const SIDE_INFO& T, const SIDE_INFO& R, const SIDE_INFO& B, int a,
                                            tagRECT& rc) {
    const View w{horizontal, vertical};
    // g, l, h and m are the lines chosen for left, top, right and bottom. The cases below fill in
    // missing ones as they settle a side, and pxBusinessCardPostProcess gets the final values.
    int g = w.v(L.both) ? L.both : -1;
    int l = w.h(T.both) ? T.both : -1;
    int h = w.v(R.both) ? R.both : -1;
    int m = w.h(B.both) ? B.both : -1;
    // Taken before any case changes the indexes: these flags stand for sides matched at both ends
    // and select the case.
    const bool dl = g >= 0, dt = l >= 0, dr = h >= 0, db = m >= 0;

    if (dl && dt && dr && db) {
        // With all four sides matched the rectangle takes the inner edge of slanted lines: a left
        // line running from x = 40 to 46 gives 46, a right line from 950 to 944 gives 944.
        rc.left = std::max(w.Vl(g).x1, w.Vl(g).x2);
        rc.top = std::max(w.Hl(l).y1, w.Hl(l).y2);
        rc.right = std::min(w.Vl(h).x1, w.Vl(h).x2);
        rc.bottom = std::min(w.Hl(m).y1, w.Hl(m).y2);
    } else if (dl && dr) {
        rc.left = w.midx(g);
        rc.right = w.midx(h);
        if (dt) {
            rc.top = w.midy(l);
        } else {
            const int p = R.first, q = L.first;
            // A horizontal line met by the first ends of both vertical sides closes two corners at
            // once, so it goes before the best top line. The bottom below does the same with the
            // second ends.
            if (w.h(q) && p == q) {
                rc.top = w.midy(q);
                l = q;
            } else if (w.h(T.best)) {
                rc.top = w.midy(T.best);
                l = T.best;
            } else {
                const int hi = std::max(p, q), lo = std::min(p, q);
                const int vy1 = std::min(w.Vl(g).y1, w.Vl(h).y1);
                if (w.h(hi) && static_cast<int64_t>(w.midy(hi)) - a < vy1) rc.top = w.midy(hi);
                else if (w.h(lo)) rc.top = w.midy(lo);
            }
        }
        if (db) {
            rc.bottom = w.midy(m);
        } else {
            const int p = R.second, q = L.second;
            if (w.h(q) && p == q) {
                rc.bottom = w.midy(q);
                m = q;
            } else if (w.h(B.best)) {
                rc.bottom = w.midy(B.best);
                m = B.best;
            } else {
                const int hi = std::max(p, q), lo = std::min(p, q);
                const int vy2 = std::max(w.Vl(h).y2, w.Vl(g).y2);
                if (w.h(lo) && vy2 < static_cast<int64_t>(w.midy(lo)) + a) rc.bottom = w.midy(lo);
                else if (w.h(hi)) rc.bottom = w.midy(hi);
            }
        }
    } else if (dt && db) {
        rc.top = w.midy(l);
        rc.bottom = w.midy(m);
        if (dl) {
            rc.left = w.midx(g);
        } else {
            const int p = B.first, q = T.first;
            // The same rule turned by a quarter: a vertical line matched at the first ends of both
            // top and bottom goes before the best left line.
            if (w.v(q) && p == q) {
                rc.left = w.midx(q);
                g = q;
            } else if (w.v(L.best)) {
                rc.left = w.midx(L.best);
                g = L.best;
            } else {
                const int hi = std::max(p, q), lo = std::min(p, q);
                const int hx1 = std::min(w.Hl(m).x1, w.Hl(l).x1);
                if (w.v(hi) && static_cast<int64_t>(w.midx(hi)) - a < hx1) rc.left = w.midx(hi);
                else if (w.v(lo)) rc.left = w.midx(lo);
            }
        }
        if (dr) {
            rc.right = w.midx(h);
        } else {
            const int p = T.second, q = B.second;
            if (w.v(p) && p == q) {
                rc.right = w.midx(p);
                h = p;
            } else if (w.v(R.best)) {
                rc.right = w.midx(R.best);
                h = R.best;
            } else {
                const int hi = std::max(p, q), lo = std::min(p, q);
                const int hx2 = std::max(w.Hl(m).x2, w.Hl(l).x2);
                if (w.v(lo) && hx2 < static_cast<int64_t>(w.midx(lo)) + a) rc.right = w.midx(lo);
                else if (w.v(hi)) rc.right = w.midx(hi);
            }
        }
    } else if (dl && !dt && !dr && !db) {
        rc.left = w.midx(g);
        // The line matched at the upper end of the left side comes first, then the best line of
        // the top search. That one may be -1 as well, so the result is checked again before use.
        const int upper = Either(w.h(L.first), L.first, T.best);
        const int lower = Either(w.h(L.second), L.second, B.best);
        if (w.h(upper)) {
            rc.top = w.midy(upper);
            l = upper;
        }
        if (w.h(lower)) {
            rc.bottom = w.midy(lower);
            m = lower;
        }
        // The right side falls back in steps: its best line, its outer line, then the farther
        // right end of the two horizontal lines. The last step has no line to name, so h stays -1.
        if (w.v(R.best)) {
            rc.right = w.midx(R.best);
            h = R.best;
        } else if (w.v(R.outer)) {
            rc.right = w.midx(R.outer);
            h = R.outer;
        } else if (w.h(lower) && w.h(upper)) {
            rc.right = std::max(w.Hl(lower).x2, w.Hl(upper).x2);
        }
    } else if (dr && !dt && !dl && !db) {
        // Mirrors the case above: the rectangle is built from the right side, and the last resort
        // for the left is the smaller left end.
        rc.right = w.midx(h);
        const int upper = Either(w.h(R.first), R.first, T.best);
        const int lower = Either(w.h(R.second), R.second, B.best);
        if (w.h(upper)) {
            rc.top = w.midy(upper);
            l = upper;
        }
        if (w.h(lower)) {
            rc.bottom = w.midy(lower);
            m = lower;
        }
        if (w.v(L.best)) {
            rc.left = w.midx(L.best);
            g = L.best;
        } else if (w.v(L.outer)) {
            rc.left = w.midx(L.outer);
            g = L.outer;
        } else if (w.h(upper) && w.h(lower)) {
            rc.left = std::min(w.Hl(upper).x1, w.Hl(lower).x1);
        }
    } else if (dl && db) {
        rc.left = w.midx(g);
        rc.bottom = w.midy(m);
        const int q = Either(w.h(L.first), L.first, T.best);
        const int p = Either(w.v(B.second), B.second, R.best);
        if (w.h(q)) rc.top = w.midy(q);
        if (w.v(p)) rc.right = w.midx(p);
        bool topTaken = false, rightTaken = false;
        // The top line gives way when a vertical line starts more than a above it. With a = 60 and
        // the top at 200, a start at 120 moves the top to 120, while one at 150 leaves it.
        if (w.v(p)) {
            const int y = std::min(w.Vl(p).y1, w.Vl(g).y1);
            if (y < static_cast<int64_t>(rc.top) - a) {
                rc.top = y;
                topTaken = true;
            }
        }
        // The same test for the right side, against the right ends of the horizontal lines.
        if (w.h(q)) {
            const int x = std::max(w.Hl(q).x2, w.Hl(m).x2);
            if (x > static_cast<int64_t>(rc.right) + a) {
                rc.right = x;
                rightTaken = true;
            }
        }
        // An index is passed on only when its line really set the side; a side taken from line
        // ends goes on as -1.
        if (!topTaken) l = w.h(q) ? q : -1;
        if (!rightTaken) h = w.v(p) ? p : -1;
    } else if (dl && dt) {
        rc.left = w.midx(g);
        rc.top = w.midy(l);
        const int p = Either(w.v(T.second), T.second, R.best);
        const int q = Either(w.h(L.second), L.second, B.best);
        if (w.v(p)) rc.right = w.midx(p);
        if (w.h(q)) rc.bottom = w.midy(q);
        // The horizontal lines may push the right side outwards by their ends; h stays -1
        // whichever value wins.
        if (w.h(q)) {
            const int x = std::max(w.Hl(q).x2, w.Hl(l).x2);
            if (x > static_cast<int64_t>(rc.right) + a) rc.right = x;
        }
        bool bottomTaken = false;
        if (w.v(p)) {
            const int y = std::max(w.Vl(p).y2, w.Vl(g).y2);
            if (y > static_cast<int64_t>(rc.bottom) + a) {
                rc.bottom = y;
                bottomTaken = true;
            }
        }
        // If the vertical ends set the bottom, no line stands for it.
        if (!bottomTaken) m = w.h(q) ? q : -1;
    } else if (dr && db) {
        rc.right = w.midx(h);
        rc.bottom = w.midy(m);
        const int q = Either(w.v(B.first), B.first, L.best);
        const int p = Either(w.h(R.first), R.first, T.best);
        if (w.v(q)) rc.left = w.midx(q);
        if (w.h(p)) rc.top = w.midy(p);
        if (w.v(q)) {
            const int y = std::min(w.Vl(q).y1, w.Vl(h).y1);
            if (y < static_cast<int64_t>(rc.top) - a) rc.top = y;
        }
        bool leftTaken = false;
        // The left side moves out when a horizontal line starts more than a to the left of it, and
        // then g stays -1.
        if (w.h(p)) {
            const int x = std::min(w.Hl(p).x1, w.Hl(m).x1);
            if (x < static_cast<int64_t>(rc.left) - a) {
                rc.left = x;
                leftTaken = true;
            }
        }
        if (!leftTaken) g = w.v(q) ? q : -1;
    } else if (dr && dt) {
        rc.right = w.midx(h);
        rc.top = w.midy(l);
        const int p = Either(w.v(T.first), T.first, L.best);
        const int q = Either(w.h(R.second), R.second, B.best);
        // Set in advance and taken back below if the vertical ends replace the bottom.
        m = w.h(q) ? q : -1;
        if (w.v(p)) rc.left = w.midx(p);
        if (w.h(q)) rc.bottom = w.midy(q);
        bool leftTaken = false;
        if (w.h(q)) {
            const int x = std::min(w.Hl(q).x1, w.Hl(l).x1);
            if (x < static_cast<int64_t>(rc.left) - a) {
                rc.left = x;
                leftTaken = true;
            }
        }
        if (!leftTaken) g = w.v(p) ? p : -1;
        if (w.v(p)) {
            const int y = std::max(w.Vl(p).y2, w.Vl(h).y2);
            if (y > static_cast<int64_t>(rc.bottom) + a) {
                rc.bottom = y;
                // The bottom no longer lies on line q, so its index must not be passed on.
                m = -1;
            }
        }
    } else if (db) {
        // With only the bottom matched at both ends, the vertical lines at its two corners give
        // left and right before the best lines of those searches do.
        const int lv = Either(w.v(B.first), B.first, L.best);
        const int rv = Either(w.v(B.second), B.second, R.best);
        if (w.v(lv)) {
            rc.left = w.midx(lv);
            g = lv;
        }
        rc.bottom = w.midy(m);
        if (w.v(rv)) {
            rc.right = w.midx(rv);
            h = rv;
        }
        if (w.h(T.best)) {
            rc.top = w.midy(T.best);
            l = T.best;
        } else if (w.h(T.outer)) {
            rc.top = w.midy(T.outer);
            l = T.outer;
        } else if (w.v(lv) && w.v(rv)) {
            // Neither a best nor an outer top line exists, so the higher start of the two vertical
            // lines stands in.
            rc.top = std::min(w.Vl(lv).y1, w.Vl(rv).y1);
        }
    } else if (dt) {
        // The bottom-only case turned upside down: the sides hang from the top line, and the last
        // resort is the lower end of the two vertical lines.
        const int lv = Either(w.v(T.first), T.first, L.best);
        const int rv = Either(w.v(T.second), T.second, R.best);
        if (w.v(lv)) {
            rc.left = w.midx(lv);
            g = lv;
        }
        rc.top = w.midy(l);
        if (w.v(rv)) {
            rc.right = w.midx(rv);
            h = rv;
        }
        if (w.h(B.best)) {
            rc.bottom = w.midy(B.best);
            m = B.best;
        } else if (w.h(B.outer)) {
            rc.bottom = w.midy(B.outer);
            m = B.outer;
        } else if (w.v(lv) && w.v(rv)) {
            rc.bottom = std::max(w.Vl(lv).y2, w.Vl(rv).y2);
        }
    } else {
        // No side is matched at both ends, so each takes its best line, or else its outer one.
        // Sides that still have no line are derived below from the far ends of those found.
        g = w.v(L.best) ? L.best : (w.v(L.outer) ? L.outer : -1);
        l = w.h(T.best) ? T.best : (w.h(T.outer) ? T.outer : -1);
        h = w.v(R.best) ? R.best : (w.v(R.outer) ? R.outer : -1);
        m = w.h(B.best) ? B.best : (w.h(B.outer) ? B.outer : -1);
        const bool hl = g >= 0, ht = l >= 0, hr = h >= 0, hb = m >= 0;
        if (hl) rc.left = w.midx(g);
        if (ht) rc.top = w.midy(l);
        if (hr) rc.right = w.midx(h);
        if (hb) rc.bottom = w.midy(m);
        if (hl && ht && !hr) {
            if (hb) {
                rc.right = std::max(w.Hl(l).x2, w.Hl(m).x2);
            } else {
                // Left and top alone fix one corner, and their far ends give the opposite one: a
                // top line ending at x = 900 and a left line ending at y = 560 give right 900 and
                // bottom 560.
                rc.right = w.Hl(l).x2;
                rc.bottom = w.Vl(g).y2;
            }
        } else if (hl && ht && hr && !hb) {
            rc.bottom = std::max(w.Vl(h).y2, w.Vl(g).y2);
        } else if (hl && hr && !ht) {
            // Two vertical lines without a top: the higher start gives the top and, if the bottom
            // is missing too, the lower end gives the bottom.
            rc.top = std::min(w.Vl(h).y1, w.Vl(g).y1);
            if (!hb) rc.bottom = std::max(w.Vl(h).y2, w.Vl(g).y2);
        } else if (hl && hb && !ht && !hr) {
            rc.right = w.Hl(m).x2;
            rc.top = w.Vl(g).y1;
        } else if (ht && hb && !hl) {
            // Top and bottom without a left line: the horizontal ends that reach farthest give the
            // left side, and the right side too if it has no line.
            rc.left = std::min(w.Hl(l).x1, w.Hl(m).x1);
            if (!hr) rc.right = std::max(w.Hl(m).x2, w.Hl(l).x2);
        } else if (ht && hr && !hl && !hb) {
            rc.left = w.Hl(l).x1;
            rc.bottom = w.Vl(h).y2;
        } else if (hr && hb && !hl && !ht) {
            rc.left = w.Hl(m).x1;
            rc.top = w.Vl(h).y1;
        }
    }
    // Runs after every case; a side passed as -1 may be set again there from the line ends.
    pxBusinessCardPostProcess(horizontal, vertical, g, l, h, m, a, rc);
}

void CPXLineDetector::pxBusinessCardPostProcess(const std::vector<LIINE_INFO>& horizontal,
                                                const std::vector<LIINE_INFO>& vertical, int g, int l, int h, int m,
                                                int a, tagRECT& rc) {
    const View w{horizontal, vertical};
    // Indexes outside the lists become -1, so the tests below need only look at the sign.
    if (!w.v(g)) g = -1;
    if (!w.h(l)) l = -1;
    if (!w.v(h)) h = -1;
    if (!w.h(m)) m = -1;
    // Left and right are adjusted only with both a top and a bottom line, since they are measured
    // by the ends of that pair.
    if (l >= 0 && m >= 0) {
        const int x1min = std::min(w.Hl(m).x1, w.Hl(l).x1);
        const int x2max = std::max(w.Hl(l).x2, w.Hl(m).x2);
        // The left side moves out only if the horizontal lines start more than a beyond it. With
        // x1min = 100 and a = 60, a left line at 170 gives way to 100, while one at 150 stays.
        if (g < 0 || static_cast<int64_t>(x1min) + a < w.midx(g)) rc.left = x1min;
        if (h < 0) {
            // Without a right line there is no vertical pair to measure top and bottom by, so the
            // work ends here.
            rc.right = x2max;
            return;
        }
        if (w.midx(h) < static_cast<int64_t>(x2max) - a) rc.right = x2max;
        // This return has to wait until the right side has been checked, which needs no left line.
        if (g < 0) return;
    } else if (g < 0 || h < 0) {
        // Neither pair is complete, so the rectangle stays as the case above left it.
        return;
    }
    // Both vertical lines exist here, while top and bottom may be missing.
    const int y1min = std::min(w.Vl(h).y1, w.Vl(g).y1);
    const int y2max = std::max(w.Vl(g).y2, w.Vl(h).y2);
    if (l < 0 || static_cast<int64_t>(y1min) + a < w.midy(l)) rc.top = y1min;
    // A missing bottom takes the lower vertical end outright; an existing one gives way only if it
    // is more than a short. With y2max = 560 and a = 60, a bottom line at 480 moves to 560 and one
    // at 510 stays.
    if (m < 0 || w.midy(m) < static_cast<int64_t>(y2max) - a) rc.bottom = y2max;
}
