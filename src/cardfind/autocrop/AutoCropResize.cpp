/*
 * Adjusts a card rectangle N in place, weighing it against a reference rectangle R, an expected
 * side ratio, detected lines, character boxes and the first key-line rectangle. ResizeRegion fills
 * in sides not flagged as found and may go through ResizeRegionByHealthID, while CalBSRegion picks
 * between line and text rectangles and hands close cases to ResizeByTextLine. The methods share
 * the image size, crop type, text side and key-line members, and ResizeRegionByGradient rewrites
 * the first stored card rectangle instead of an argument. Loops that leave early on a line's
 * position depend on the line lists being sorted by position.
 */
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"
#include "cardfind/autocrop/AutoCropLines.h"
#include "image/components/ImageTool.h"

using namespace pxautocrop;

namespace {
// Drops the fraction and saturates, because casting a NaN or an out-of-range double to int is
// undefined. With a ratio of 0, N.bottom - w / ratio is minus infinity for a positive w; it
// becomes INT32_MIN here and the caller's clamp turns it into 1.
int Trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}
bool Fits(double value, double ratio) { return std::fabs(value - ratio) <= 0.3; }
}  // namespace

int CAutoCrop::mid(int a, int b, int c) { return libPelvarodinex::CImageTool::mid(a, b, c); }

// Edges are inclusive, so rectangles that merely share an edge intersect: one ending at x 10 meets
// one starting at x 10. The box counts in ResizeSide and ResizeByTextLine depend on this.
bool CAutoCrop::BeIntersection(const tagRECT& a, const tagRECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Returns 0 and leaves out untouched when the rectangles are apart, so callers must test the
// result first. Touching rectangles return 1 with a flat overlap, for example left and right both
// 10.
int CAutoCrop::CalOverLapRegion(const tagRECT& a, const tagRECT& b, tagRECT& out) {
    int l = std::max(a.left, b.left), t = std::max(a.top, b.top);
    int r = std::min(a.right, b.right), bt = std::min(a.bottom, b.bottom);
    if (l > r || t > bt) return 0;
    out = Rect(l, t, r, bt);
    return 1;
}

// The flags L, T, Rt and B mark sides already settled. A side is recomputed just when its flag is
// off and N still equals R there, so a side moved by an earlier step is not moved again. The steps
// run left, top, right, bottom, and later ones build on earlier results. Here ratio is width over
// height whatever the text direction.
void CAutoCrop::ResizeRegion(bool L, bool T, bool Rt, bool B, bool whole, bool horizontal, double ratio,
                             tagRECT R, tagRECT& N) {
    const int W = m_nImgWidth, H = m_nImgHeight;
    if (m_nCropType == 2 && !(L && T && Rt && B) && !m_vecKeyLineRects.empty()) {
        const tagRECT& k = m_vecKeyLineRects[0];
        // The key line has to lie inside R before a rectangle built from it is tried at all.
        if (StrictlyInside(CentreX(k), CentreY(k), R)) {
            tagRECT saved = N;
            ResizeRegionByHealthID(horizontal, N);
            // The overlap is measured against the smaller area, so a rectangle nested in the other
            // counts as full agreement. At 80 percent or less the key-line result is dropped and
            // the side-by-side work below starts from the saved N.
            if (static_cast<double>(OverlapArea(N, saved)) > 0.8 * std::min(Area(N), Area(saved))) return;
            N = saved;
        }
    }
    // Margin between N and R on one side, read from N at the moment of the call. It therefore
    // includes moves made by earlier steps and is 0 for a side that has not moved.
    auto D = [&](int side) {
        switch (side) {
            case 0: return std::abs(N.left - R.left);
            case 1: return std::abs(N.top - R.top);
            case 2: return std::abs(N.right - R.right);
            default: return std::abs(N.bottom - R.bottom);
        }
    };
    auto left1 = [](int v) { return std::max(1, v); };
    auto rightW = [W](int v) { return std::min(W - 1, v); };
    auto bottomH = [H](int v) { return std::min(H - 1, v); };

    // These record that a side was computed from the ratio with the opposite margin already
    // counted in. A later step then adds no extra, which would count the same margin twice.
    bool leftDerived = false, topDerived = false;
    // Left.
    if (N.left == R.left && !L) {
        int h = Height(N), w = Width(N);
        // With three sides settled the height is final, so the width follows from it: right 400,
        // height 200 and ratio 1.6 give left 80. With one of top or bottom open, its margin is
        // assumed equal to the settled one and added to the height. With just the right side
        // known, its margin is mirrored to the left.
        if (Rt && T && B) N.left = left1(Trunc(N.right - h * ratio));
        else if (Rt && T) N.left = left1(Trunc(N.right - (h + D(1)) * ratio)), leftDerived = true;
        else if (Rt && B) N.left = left1(Trunc(N.right - (h + D(3)) * ratio)), leftDerived = true;
        else if (Rt) N.left = left1(N.left - D(2));
        else if (T && B) {
            // With top and bottom settled, the missing width is split evenly over both sides, and
            // N is never narrowed: width 260 against an expected 320 moves each side out by 30.
            double ew = h * ratio;
            if (ew > w) {
                int half = Trunc((ew - w) / 2);
                N.left = left1(N.left - half);
                N.right = rightW(N.right + half);
                leftDerived = true;
            }
        } else if (T) N.left = left1(N.left - D(1));
        else if (B) N.left = left1(N.left - D(3));
    }
    // Top.
    if (N.top == R.top && !T) {
        int h = Height(N), w = Width(N);
        if (B && L && Rt) N.top = left1(Trunc(N.bottom - w / ratio));
        else if (B && (L != Rt)) {
            // Just one of left and right is settled here, and its margin stands in for the other
            // side. If the left step already widened N by that margin, the width is used as it is.
            int extra = leftDerived ? 0 : D(2) + D(0);
            N.top = left1(Trunc(N.bottom - (w + extra) / ratio));
            topDerived = true;
        } else if (B) N.top = left1(N.top - D(3));
        else if (Rt && !L) N.top = left1(N.top - D(2));
        else if (L && Rt) {
            double eh = w / ratio;
            if (eh > h) {
                int half = Trunc((eh - h) / 2);
                N.top = left1(N.top - half);
                N.bottom = bottomH(N.bottom + half);
                topDerived = true;
            }
        } else if (L) N.top = left1(N.top - D(0));
    }
    // Right.
    if (N.right == R.right && !Rt) {
        int h = Height(N), w = Width(N);
        if (L && T && B) N.right = rightW(Trunc(N.left + h * ratio));
        else if (L && (T != B)) {
            // Same idea for the height: when the top was derived from the ratio, the height is
            // complete and the right side follows from it directly.
            int extra = topDerived ? 0 : D(3) + D(1);
            N.right = rightW(Trunc(N.left + (h + extra) * ratio));
        } else if (L) N.right = rightW(N.right + D(0));
        else if (B && !T) N.right = rightW(N.right + D(3));
        else if (T && !B) N.right = rightW(N.right + D(1));
        else if (T && B) {
            double ew = h * ratio;
            if (ew > w) {
                int half = Trunc((ew - w) / 2);
                N.left = left1(N.left - half);
                N.right = rightW(N.right + half);
            }
        }
    }
    // Bottom.
    if (N.bottom == R.bottom && !B) {
        int h = Height(N), w = Width(N);
        if (T) {
            int extra = (L != Rt) && !leftDerived ? D(2) + D(0) : 0;
            N.bottom = bottomH(Trunc(N.top + (w + extra) / ratio));
        } else if (Rt && !L) N.bottom = std::min(H, N.bottom + D(2));
        else if (L && Rt) {
            double eh = w / ratio;
            if (eh > h) {
                int half = Trunc((eh - h) / 2);
                N.top = left1(N.top - half);
                N.bottom = bottomH(N.bottom + half);
            }
        } else if (L) N.bottom = std::min(H, N.bottom + D(0));
    }
    // From here on no side was settled, so N grows by fixed shares that depend on the crop type.
    if (L || T || Rt || B) return;

    auto grow = [&](int dx, int dy) {
        N = Rect(left1(N.left - dx), left1(N.top - dy), rightW(N.right + dx), bottomH(N.bottom + dy));
    };
    // Widened to 64 bits before multiplying, since the pixel count of a large page can exceed an
    // int.
    int64_t page = static_cast<int64_t>(W) * H;
    if (m_nCropType == 0) {
        if (whole) {
            // Above two fifths of the page the whole page is taken, less a one-pixel border. On a
            // 1000 by 600 page the limit is 240000 pixels; a smaller R makes N grow by an eighth
            // of its size on each side.
            if (Area(R) > 2 * page / 5) N = Rect(1, 1, W - 1, H - 1);
            else grow(Width(N) / 8, Height(N) / 8);
        } else if (Area(R) > (page / 2 * 2) / 5) {
            // Without whole, the limit is two fifths of half a page, 120000 pixels for 1000 by
            // 600. N becomes the half that holds the centre of R, split across the height for
            // horizontal text and across the width for vertical text.
            if (horizontal) N = CentreY(R) < H / 2 ? Rect(1, 1, W - 1, H / 2) : Rect(1, H / 2, W - 1, H - 1);
            else N = CentreX(R) < W / 2 ? Rect(1, 1, W / 2, H - 1) : Rect(W / 2, 1, W - 1, H - 1);
        } else {
            grow(Width(N) / 8, Height(N) / 8);
        }
    } else if (m_nCropType == 1 || m_nCropType == 2) {
        // The growth is smaller along the text than across it: a 320 by 160 horizontal N gains 20
        // pixels on every side, before clamping.
        if (horizontal) grow(Width(N) / 16, Height(N) / 8);
        else grow(Width(N) / 8, Height(N) / 16);
    }
}

// Works in two passes: first N is stretched to take in R where that brings the ratio close, then,
// if it still does not fit, one dimension is computed from the other. Unlike in ResizeRegion,
// ratio is the extent along the text over the extent across it, so it is height over width for
// vertical text.
void CAutoCrop::ResizeRegionByRatio(bool L, bool T, bool Rt, bool B, bool horizontal, double ratio, tagRECT R,
                                    tagRECT& N) {
    const int W = m_nImgWidth, H = m_nImgHeight;
    auto aspect = [horizontal](const tagRECT& r) {
        double w = Width(r), h = Height(r);
        // A zero divisor yields a huge aspect, so a flat rectangle fails the ratio test instead of
        // dividing by zero.
        return horizontal ? (h != 0 ? w / h : 1e9) : (w != 0 ? h / w : 1e9);
    };
    if (std::fabs(ratio - aspect(N)) < 0.3) return;

    // Growing towards the text, written for horizontal text on transposed
    // rectangles for vertical text.
    auto tr = [](const tagRECT& r) { return Rect(r.top, r.left, r.bottom, r.right); };
    // Swapping x and y makes vertical text look horizontal, so the image limits must be swapped as
    // well. The swap is its own inverse, and the same tr restores N afterwards.
    tagRECT n = horizontal ? N : tr(N);
    tagRECT r = horizontal ? R : tr(R);
    int wLim = horizontal ? W : H, hLim = horizontal ? H : W;
    int w0 = Width(n), h0 = Height(n);
    auto fitsW = [&](double num) { return h0 != 0 && Fits(num / h0, ratio); };
    auto fitsH = [&](double den) { return den != 0 && Fits(w0 / den, ratio); };
    if (r.left < n.left) {
        // Stretching both ends is tried before stretching one. Example for one end: ratio 1.85, n
        // from 100 to 400, height 200 and r.left 60 give (400 - 60 + 10) / 200 = 1.75, which is
        // within 0.3, so left becomes 50.
        if (n.right < r.right && fitsW(r.right - r.left + 10.0)) {
            n.left = std::max(1, r.left - 10);
            n.right = std::min(wLim - 1, r.right + 10);
        } else if (fitsW(n.right - r.left + 10.0)) {
            n.left = std::max(1, r.left - 10);
        }
    }
    if (n.right < r.right && fitsW(static_cast<double>(w0) + r.right - n.right + 10)) n.right = std::min(wLim - 1, r.right + 10);
    if (r.top < n.top) {
        if (n.bottom < r.bottom && fitsH(r.bottom - r.top + 10.0)) {
            n.top = std::max(1, r.top - 10);
            n.bottom = std::min(hLim - 1, r.bottom + 10);
        } else if (fitsH(n.bottom - r.top + 10.0)) {
            n.top = std::max(1, r.top - 10);
        }
    }
    if (n.bottom < r.bottom && fitsH(static_cast<double>(h0) + r.bottom - n.bottom + 10)) n.bottom = std::min(hLim - 1, r.bottom + 10);
    N = horizontal ? n : tr(n);

    if (Fits(aspect(N), ratio)) return;
    // Taken before any side moves, so that both halves of a centred pair below use the same
    // centre.
    int oldCx = CentreX(N), oldCy = CentreY(N);
    if (horizontal) {
        double A = Height(N) * ratio, E = Width(N) / ratio;
        // A is the width that the height calls for and E the height that the width calls for. If R
        // sticks out on one side, N is resized towards that side while the opposite edge stays
        // fixed.
        if (R.left < N.left) N.left = std::max(1, Trunc(N.right - A));
        else if (N.right < R.right) N.right = std::min(W - 1, Trunc(N.left + A));
        else if (!(T && B)) {
            // With top and bottom not both settled, the height is corrected just when both left
            // and right are; otherwise neither dimension is reliable enough and N stays as it is.
            if (L && Rt) {
                if (B) N.top = std::max(1, Trunc(N.bottom - E));
                else if (T) N.bottom = std::min(H - 1, Trunc(N.top + E));
                else N.top = std::max(1, Trunc(oldCy - E / 2)), N.bottom = std::min(H - 1, Trunc(oldCy + E / 2));
            }
        } else if (!Rt && m_nTextSide != 2) {
            // With both heights settled, m_nTextSide picks the anchor when no right side was
            // found: 1 keeps the centre if the left is open too, 2 keeps the right edge, and other
            // values keep the left edge.
            if (!L && m_nTextSide == 1) N.left = std::max(1, Trunc(oldCx - A / 2)), N.right = std::min(W - 1, Trunc(oldCx + A / 2));
            else N.right = std::min(W - 1, Trunc(N.left + A + 10));
        } else {
            N.left = std::max(1, Trunc(N.right - A));
        }
    } else {
        double A = Width(N) * ratio, E = Height(N) / ratio;
        if (R.top < N.top) N.top = std::max(1, Trunc(N.bottom - A));
        else if (N.bottom < R.bottom) N.bottom = std::min(H - 1, Trunc(N.top + A));
        else if (T && B) {
            if (Rt || m_nTextSide == 2) N.left = std::max(1, Trunc(N.right - E));
            else if (L || m_nTextSide == 0) N.right = std::min(W - 1, Trunc(N.left + E));
            else N.left = std::max(1, Trunc(oldCx - E / 2)), N.right = std::min(W - 1, Trunc(oldCx + E / 2));
        } else if (L && Rt) {
            if (!B && m_nTextSide != 2) {
                if (!T && m_nTextSide == 1) N.top = std::max(1, Trunc(oldCy - A / 2)), N.bottom = std::min(H - 1, Trunc(oldCy + A / 2));
                else N.bottom = std::min(H - 1, Trunc(N.top + A));
            } else {
                N.top = std::max(1, Trunc(N.bottom - A));
            }
        }
    }
}

// Tries each candidate line as a replacement for the side nearest to it and keeps those that bring
// the ratio closer. It does nothing when N is empty or already within the tolerance.
void CAutoCrop::ResizeRegionByCandidateLine(std::vector<LIINE_INFO>& hc, std::vector<LIINE_INFO>& vc,
                                            bool horizontal, double ratio, tagRECT R, tagRECT& N, bool flag) {
    (void)R;
    (void)flag;
    const double tolerance = horizontal ? 0.25 : 0.3;
    const double w = Width(N), h = Height(N);
    if (w <= 0 || h <= 0) return;
    auto aspect = [horizontal](double width, double height) {
        if (width <= 0 || height <= 0) return -1.0;
        return horizontal ? width / height : height / width;
    };
    double c = std::fabs(ratio - aspect(w, h));
    if (c < tolerance) return;
    // c holds the best difference so far and is shared by both loops, so each new line must beat
    // the earlier ones. It can drop without moving a side, since that also needs a difference
    // under 0.3. Ratio 1.6 with 320 by 250 starts at 0.32; a line leaving height 210 gives 1.52,
    // so the side moves.
    auto tryMove = [&](double a, int& side, int value) {
        if (a < 0) return false;
        double d = std::fabs(a - ratio);
        if (d >= c) return false;
        c = d;
        if (d < 0.3) side = value;
        return true;
    };
    for (size_t i = hc.size(); i-- > 0;) {
        int y = LineCy(hc[i]);
        if (y == N.top || y == N.bottom) continue;
        int middle = CentreY(N);
        if (y < middle) tryMove(aspect(w, N.bottom - y), N.top, y);
        else if (y > middle) tryMove(aspect(w, y - N.top), N.bottom, y);
    }
    // Once a vertical line has moved the left side, lines right of the middle are no longer tried,
    // so at most one of the two sides changes.
    bool leftSet = false;
    for (const LIINE_INFO& line : vc) {
        int x = LineCx(line);
        if (x == N.left || x == N.right) continue;
        int middle = CentreX(N);
        if (x < middle) {
            int before = N.left;
            tryMove(aspect(N.right - x, h), N.left, x);
            if (N.left != before) leftSet = true;
        } else if (!leftSet && x > middle) {
            tryMove(aspect(x - N.left, h), N.right, x);
        }
    }
}

// Snaps each side to the nearest sufficiently long line in a window around it, leaving the side
// alone when there is none. It needs a key line, whose rectangle limits how far three of the sides
// may move inwards.
void CAutoCrop::ResizeRegionByLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, tagRECT& N) {
    if (m_vecKeyLineRects.empty()) return;
    const tagRECT K = m_vecKeyLineRects[0];
    // Windows and minimum lengths come from the starting size, so moving one side does not alter
    // the search for the next. For 400 by 200, top and bottom search 25 pixels either way for
    // lines longer than 100.
    const int e = Height(N) / 8, f = Width(N) / 4, t = Width(N) / 8, u = Height(N) / 4;
    int best = INT32_MAX, value = N.top;
    for (const LIINE_INFO& l : hor) {
        int y = LineCy(l), x = LineCx(l);
        if (y < N.top - e || x < N.left || x > N.right) continue;
        if (y > N.top + e) break;
        if (GetLineLength(l) > f && std::abs(y - N.top) < best) best = std::abs(y - N.top), value = y;
    }
    N.top = value;
    best = INT32_MAX, value = N.bottom;
    for (size_t i = hor.size(); i-- > 0;) {
        const LIINE_INFO& l = hor[i];
        int y = LineCy(l), x = LineCx(l);
        if (y > N.bottom + e || x < N.left || x > N.right) continue;
        // Walking up from the lowest line, the search stops at the key line's bottom, so that the
        // new bottom cannot cut through it.
        if (y < std::max(N.bottom - e, K.bottom)) break;
        if (GetLineLength(l) > f && std::abs(y - N.bottom) < best) best = std::abs(y - N.bottom), value = y;
    }
    N.bottom = value;
    best = INT32_MAX, value = N.left;
    for (const LIINE_INFO& l : ver) {
        int y = LineCy(l), x = LineCx(l);
        if (x < N.left - t || y < N.top || y > N.bottom) continue;
        if (x > std::min(N.left + t, K.left)) break;
        if (GetLineLength(l) > u && std::abs(x - N.left) < best) best = std::abs(x - N.left), value = x;
    }
    N.left = value;
    best = INT32_MAX, value = N.right;
    for (size_t i = ver.size(); i-- > 0;) {
        const LIINE_INFO& l = ver[i];
        int y = LineCy(l), x = LineCx(l);
        if (x > N.right + t || y < N.top || y > N.bottom) continue;
        if (x < std::max(N.right - t, K.right)) break;
        if (GetLineLength(l) > u && std::abs(x - N.right) < best) best = std::abs(x - N.right), value = x;
    }
    N.right = value;
}

// Replaces N with a rectangle whose size and position come from the key line and the character
// measures of CalIDRegionElem. The old N just tells which half the key line is in.
void CAutoCrop::ResizeRegionByHealthID(bool horizontal, tagRECT& N) {
    if (m_vecKeyLineRects.empty()) return;
    const tagRECT K = m_vecKeyLineRects[0];
    int maxH, maxW, meanW, meanH;
    CalIDRegionElem(maxH, maxW, meanW, meanH);
    int top, left, right, bottom;
    if (horizontal) {
        // Multiplying before dividing matters, as 85 / 55 alone is 1 in integers. Measures 22 and
        // 18 give c = 400 and d = 618. With the key line at left 300, top 200 in the upper half,
        // the offsets are 225 and 116, so N starts at 75, 84.
        int c = 10 * (maxH + meanH), d = c * 85 / 55;
        if (K.top + K.bottom < N.top + N.bottom) top = K.top - 16 * c / 55, left = K.left - 31 * d / 85;
        else top = K.top - 36 * c / 55, left = K.left - 30 * d / 85;
        right = left + d;
        bottom = top + c;
    } else {
        int c = 10 * (maxW + meanW), d = c * 85 / 55;
        if (K.left + K.right < N.left + N.right) {
            top = K.top - 30 * d / 85, left = K.left - 16 * c / 55, right = left + c;
        } else {
            // With the key line in the right half, the right edge is placed first and left is
            // found by stepping back the width c.
            top = K.top - 36 * d / 85, right = K.right + 16 * c / 55, left = right - c;
        }
        bottom = top + d;
    }
    N = Rect(std::max(1, left), std::max(1, top), std::min(m_nImgWidth - 1, right), std::min(m_nImgHeight - 1, bottom));
}

// Like ResizeRegionByHealthID, but it also reports an angle and which half holds the key line:
// kind 3 upper, 1 lower, 2 left, 4 right. Without a key line, kind and angle are 0 and N is
// unchanged.
void CAutoCrop::ResizeRegionByJiduma(bool horizontal, tagRECT& N, int& kind, float& angle) {
    kind = 0;
    angle = 0.0f;
    if (m_vecKeyLineRects.empty()) return;
    const tagRECT K = m_vecKeyLineRects[0];
    int maxH, maxW, meanW, meanH;
    CalIDRegionElem(maxH, maxW, meanW, meanH);
    CalIDAngle(horizontal, meanW, meanH, angle);
    int top, left, right, bottom;
    if (horizontal) {
        // A single oversized character must not inflate the card: with maximum 30 and mean 20 the
        // excess 10 is above 5, so 20 is used. Then s = 640 and a = 909.
        if (maxH - meanH > meanH / 4.0) maxH = meanH;
        int s = 16 * (meanH + maxH), a = s * 125 / 88;
        if (K.top + K.bottom < N.top + N.bottom) {
            // The max calls here and below, and the min for kind 4, keep the estimate from ending
            // before the key line does.
            kind = 3, top = K.top - s / 11, left = K.left - 9 * a / 125, right = std::max(left + a, K.right);
        } else {
            kind = 1, top = K.bottom - 81 * s / 88, left = K.left - 6 * a / 125, right = K.right + 9 * a / 125;
        }
        bottom = std::max(top + s, K.bottom);
    } else {
        if (maxW - meanW > meanW / 4.0) maxW = meanW;
        int s = 16 * (meanW + maxW), a = s * 125 / 88;
        if (K.left + K.right < N.left + N.right) {
            kind = 2, top = K.top - 6 * a / 125, left = K.left - s / 11, right = std::max(left + s, K.right);
        } else {
            kind = 4, top = K.top - 9 * a / 125, right = K.right + s / 11, left = std::min(right - s, K.left);
        }
        bottom = std::max(top + a, K.bottom);
    }
    N = Rect(std::max(1, left), std::max(1, top), std::min(m_nImgWidth - 1, right), std::min(m_nImgHeight - 1, bottom));
}

// Moves the left side back out to R when boxes in the gap show that text was cut off. Gaps of 5
// pixels or less, or wider than a fifth of R, are ignored, and a zero height is rejected before
// the division.
void CAutoCrop::ResizeLeft(std::vector<tagRECT>& boxes, double ratio, tagRECT R, tagRECT& N) {
    int shift = N.left - R.left;
    if (shift <= 5 || shift > Width(R) / 5 || Height(N) == 0) return;
    // Sorting a copy leaves the caller's order alone and lets the count stop at the first box
    // beyond N.left.
    std::vector<tagRECT> sorted = boxes;
    std::sort(sorted.begin(), sorted.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
    int count = 0;
    for (const tagRECT& b : sorted) {
        if (b.left > N.left) break;
        if (b.left < N.left && b.left >= R.left - 19) ++count;
    }
    // At least three boxes must start in the gap and the wider card must match the ratio: right
    // 420, R.left 100 and height 200 give 1.6.
    if (count > 2 && std::fabs(static_cast<double>(N.right - R.left) / Height(N) - ratio) < 0.2) N.left = R.left;
}

// Here side selects what may move: 0 all, 1 top, 2 right, 3 bottom, 4 left. A side goes out to T
// plus 5 pixels when at least five boxes touch the strip between N and T, which spans the full
// image.
void CAutoCrop::ResizeSide(std::vector<tagRECT>& boxes, tagRECT T, tagRECT& N, bool flag, int side) {
    (void)flag;
    if (side < 0 || side > 4) return;
    const int W = m_nImgWidth, H = m_nImgHeight;
    auto count = [&](const tagRECT& strip) {
        int n = 0;
        for (const tagRECT& b : boxes) n += BeIntersection(b, strip) ? 1 : 0;
        return n;
    };
    if ((side == 0 || side == 1) && T.top < N.top && count(Rect(0, T.top, W, N.top)) > 4) N.top = std::max(0, T.top - 5);
    if ((side == 0 || side == 2) && T.right > N.right && count(Rect(N.right, 0, T.right, H)) > 4)
        N.right = std::min(W, T.right + 5);
    if ((side == 0 || side == 3) && T.bottom > N.bottom && count(Rect(0, N.bottom, W, T.bottom)) > 4)
        N.bottom = std::min(H, T.bottom + 5);
    if ((side == 0 || side == 4) && T.left < N.left && count(Rect(T.left, 0, N.left, H)) > 4) N.left = std::max(0, T.left - 5);
}

// Moves the two sides parallel to the text outwards to a detected line, stopping 5 pixels inside
// it. The other two sides stay as they are.
void CAutoCrop::ResizeBSCardSide(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                 tagRECT& N) {
    if (horizontal) {
        const int w = Width(N), h = Height(N);
        (void)w;
        for (const LIINE_INFO& l : hor) {
            int g = LineCy(l);
            // Lines are visited from the outermost inwards. After a match N.top is g + 5, so the
            // next line fails this test and ends the loop; the farthest acceptable line wins.
            if (!(g < N.top - 19)) break;
            if (N.top - g > 2 * h / 5) continue;
            // A near line just has to stay within the card's width, give or take 19 pixels, while
            // a farther one must end close to both sides. With height 200 the change comes at 25
            // pixels, and lines beyond 80 are skipped.
            if (N.top - g <= h / 8 && l.x1 >= N.left - 19 && l.x2 <= N.right + 19) N.top = g + 5;
            if (N.top - g > h / 8 && std::abs(l.x1 - N.left) <= 79 && std::abs(l.x2 - N.right) < 80) N.top = g + 5;
        }
        for (size_t i = hor.size(); i-- > 0;) {
            const LIINE_INFO& l = hor[i];
            int g = LineCy(l);
            if (!(g > N.bottom + 19)) break;
            if (g - N.bottom > h / 3) continue;
            if (g - N.bottom <= h / 8 && l.x1 >= N.left - 19 && l.x2 <= N.right + 19) N.bottom = g - 5;
            if (g - N.bottom > h / 8 && std::abs(l.x1 - N.left) <= 79 && std::abs(l.x2 - N.right) < 80) N.bottom = g - 5;
        }
    } else {
        const int w = Width(N);
        for (const LIINE_INFO& l : ver) {
            int g = LineCx(l);
            if (!(g < N.left - 19)) break;
            if (N.left - g > w / 3) continue;
            if (N.left - g <= w / 8 && l.y1 >= N.top - 19 && l.y2 <= N.bottom + 19) N.left = g + 5;
            if (N.left - g > w / 8 && std::abs(l.y1 - N.top) <= 79 && std::abs(l.y2 - N.bottom) < 80) N.left = g + 5;
        }
        for (size_t i = ver.size(); i-- > 0;) {
            const LIINE_INFO& l = ver[i];
            int g = LineCx(l);
            if (!(g > N.right + 19)) break;
            if (g - N.right > w / 3) continue;
            if (g - N.right <= w / 8 && l.y1 >= N.top - 19 && l.y2 <= N.bottom + 19) N.right = g - 5;
            if (g - N.right > w / 8 && std::abs(l.y1 - N.top) <= 79 && std::abs(l.y2 - N.bottom) < 80) N.right = g - 5;
        }
    }
}

// Any side the search cannot decide keeps its old value, so region must be filled in beforehand.
// The tolerance is a fifth of the shorter image side, 120 for 1000 by 600, and the result is 1 in
// every case.
int CAutoCrop::CalLineRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, tagRECT& region) {
    BusinessCardRegion(hor, ver, std::min(m_nImgHeight / 5, m_nImgWidth / 5), region);
    return 1;
}

// A text area above 80 percent of the line area calls for a side-by-side decision; otherwise the
// line rectangle is taken whole.
void CAutoCrop::CalBSRegion(std::vector<tagRECT>& boxes, tagRECT text, tagRECT lines, tagRECT& out) {
    if (static_cast<double>(Area(text)) > 0.8 * static_cast<double>(Area(lines))) ResizeByTextLine(boxes, text, lines, out);
    else out = lines;
}

// Starts from the text rectangle and takes over a line side where few boxes touch the strip
// between the two edges. Many boxes there mean that the choice of edge affects real text, so the
// text side stays.
void CAutoCrop::ResizeByTextLine(std::vector<tagRECT>& boxes, tagRECT T, tagRECT L, tagRECT& out) {
    out = T;
    tagRECT u = Union(T, L);
    auto count = [&](const tagRECT& strip) {
        int n = 0;
        for (const tagRECT& b : boxes) n += BeIntersection(b, strip) ? 1 : 0;
        return n;
    };
    int top = count(Rect(u.left, std::min(T.top, L.top), u.right, std::max(T.top, L.top)));
    int bottom = count(Rect(u.left, std::min(T.bottom, L.bottom), u.right, std::max(T.bottom, L.bottom)));
    int left = count(Rect(std::min(T.left, L.left), u.top, std::max(T.left, L.left), u.bottom));
    int right = count(Rect(std::min(T.right, L.right), u.top, std::max(T.right, L.right), u.bottom));
    if (m_bHorizontal) {
        // The limits follow the text direction: for horizontal text, two boxes at the top still
        // allow the line side and three do not, while left and right allow four. Vertical text
        // swaps the limits.
        if (top < 3) out.top = L.top;
        if (left < 5) out.left = L.left;
        if (right < 5) out.right = L.right;
        if (bottom <= 2) out.bottom = L.bottom;
    } else {
        if (top < 5) out.top = L.top;
        if (left < 3) out.left = L.left;
        if (right < 3) out.right = L.right;
        if (bottom <= 4) out.bottom = L.bottom;
    }
}

// Inverts the gray values inside the band and paints the rest white, so 40 becomes 215 and light
// text turns dark. The output keeps the input size, and band edges are inclusive. A wrong bit
// depth or failed Init returns silently, so callers must check out.
void CAutoCrop::CalGradientImage(CRawImage& gray, CRawImage& out, tagRECT band) {
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    if (!gray.HasPixels() || gray.m_nBitCount != 8 || !out.Init(w, h, 8, 300)) return;
    for (int y = 0; y < h; ++y) {
        unsigned char* dst = out.m_lpRows[y];
        const unsigned char* src = gray.m_lpRows[y];
        bool rowIn = y >= band.top && y <= band.bottom;
        for (int x = 0; x < w; ++x)
            dst[x] = rowIn && x >= band.left && x <= band.right ? static_cast<unsigned char>(255 - src[x]) : 255;
    }
}

namespace {
// Text found in the band: one line longer than a third of the card side,
// or elongated lines adding up to it.
bool BandHoldsText(CAutoCrop& crop, CRawImage& gray, const tagRECT& band, bool horizontal, int side) {
    CRawImage grad, binary;
    crop.CalGradientImage(gray, grad, band);
    if (!grad.HasPixels()) return false;
    grad.GrayToBinary(&binary, 6);
    if (!binary.HasPixels() || binary.m_nWidth - 1 <= 1 || binary.m_nHeight - 1 <= 1) return false;
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, Rect(1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1), 300);
    double third = side / 3.0;
    int64_t sum = 0;
    for (const libIPLayout::TextLineInfo& line : layout.m_vecTextLines) {
        int along = horizontal ? Width(line.m_rcLine) : Height(line.m_rcLine);
        int across = horizontal ? Height(line.m_rcLine) : Width(line.m_rcLine);
        // For a side of 600 the limit is 200: one line of 210 is enough, and so are two of 110 by
        // 20, since each is more than three times as long as it is high.
        if (along > third) return true;
        if (across > 0 && static_cast<double>(along) / across > 3) {
            sum += along;
            if (sum > third) return true;
        }
    }
    return false;
}
}  // namespace

// Extends the first stored card across the text direction, one side at a time, to a line that is
// roughly aligned with it, provided that the band in between holds text.
void CAutoCrop::ResizeRegionByGradient(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                       bool horizontal) {
    if (m_vecCardRect.empty()) return;
    tagRECT Q = m_vecCardRect[0];
    // The search reaches half the longer side and is fixed before Q changes: 300 pixels for a 600
    // by 360 card.
    const int half = std::max(Width(Q), Height(Q)) / 2;
    if (horizontal) {
        int best = -1, y = 0;
        for (size_t i = hor.size(); i-- > 0;) {
            const LIINE_INFO& l = hor[i];
            int c = LineCy(l);
            if (c > Q.top) continue;
            if (Q.top - c > half) break;
            // One line end near the matching card side is enough, but the line must be over 40
            // pixels away, which skips the card's own edge. The longest line wins, and on a tie
            // the nearer one, as the walk goes outwards.
            if ((std::abs(l.x1 - Q.left) <= 40 || std::abs(l.x2 - Q.right) <= 39) && Q.top - c > 40) {
                int len = GetLineLength(l);
                if (len > best) best = len, y = c;
            }
        }
        // A best of -1 means no line qualified, and the text analysis is then not run.
        if (best >= 0 && BandHoldsText(*this, gray, Rect(Q.left, y, Q.right, Q.top), true, Width(Q))) Q.top = y;
        best = -1;
        for (const LIINE_INFO& l : hor) {
            int c = LineCy(l);
            if (c < Q.bottom) continue;
            if (c - Q.bottom > half) break;
            if ((std::abs(l.x1 - Q.left) <= 40 || std::abs(l.x2 - Q.right) <= 39) && c - Q.bottom > 40) {
                int len = GetLineLength(l);
                if (len > best) best = len, y = c;
            }
        }
        if (best >= 0 && BandHoldsText(*this, gray, Rect(Q.left, Q.bottom, Q.right, y), true, Width(Q))) Q.bottom = y;
    } else {
        int best = -1, x = 0;
        for (size_t i = ver.size(); i-- > 0;) {
            const LIINE_INFO& l = ver[i];
            int c = LineCx(l);
            if (c > Q.left) continue;
            if (Q.left - c > half) break;
            if ((std::abs(l.y1 - Q.top) <= 40 || std::abs(l.y2 - Q.bottom) <= 39) && Q.left - c > 40) {
                int len = GetLineLength(l);
                if (len > best) best = len, x = c;
            }
        }
        if (best >= 0 && BandHoldsText(*this, gray, Rect(x, Q.top, Q.left, Q.bottom), false, Height(Q))) Q.left = x;
        best = -1;
        for (const LIINE_INFO& l : ver) {
            int c = LineCx(l);
            if (c < Q.right) continue;
            if (c - Q.right > half) break;
            if ((std::abs(l.y1 - Q.top) <= 40 || std::abs(l.y2 - Q.bottom) <= 39) && c - Q.right > 40) {
                int len = GetLineLength(l);
                if (len > best) best = len, x = c;
            }
        }
        if (best >= 0 && BandHoldsText(*this, gray, Rect(Q.right, Q.top, x, Q.bottom), false, Height(Q))) Q.right = x;
    }
    m_vecCardRect[0] = Q;
}
