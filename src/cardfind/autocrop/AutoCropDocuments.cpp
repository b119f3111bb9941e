/*
 * Turns a text region and the detected lines into one crop rectangle for licences, passport pages,
 * business cards and organization codes. For licences the region is first fitted to the frame, cut
 * to a single page and cleared of print lines; the crop methods then choose a line for each side
 * and fall back on the text region, the ends of crossing lines or a fixed aspect where none fits.
 * Image size, text side, angle and key line are read from members set beforehand. Several scans
 * stop at the first line past their window, so both line lists must stay sorted by position.
 */
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"

using namespace pxautocrop;

namespace {
// The licence aspect is a single-precision constant.
const double kLicence = static_cast<double>(1.45f);
// Width over height for vertical text. It is 2/3, not the reciprocal of 1.45, which would be about
// 0.69.
const double kVerLicence = 0.6666666666666666;

// Casting a double outside the int range is undefined, so such values are clamped to the nearest
// limit and NaN becomes 0.
int Trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}
// A rectangle of zero height gets a huge aspect, which keeps it from ever looking close to a
// card's shape and avoids the division.
double Aspect(const tagRECT& r) { return Height(r) != 0 ? static_cast<double>(Width(r)) / Height(r) : 1e9; }
}  // namespace

// Starts from the plain text region and moves its sides to frame lines where the page gives enough
// evidence of a frame. A side without a suitable line keeps its text position.
void CAutoCrop::CalVLTextLineRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                    std::vector<tagRECT>& boxes, tagRECT& R, bool horizontal, bool dropIsolated) {
    CalTextLineRegion(boxes, R, horizontal, dropIsolated);
    const int W = m_nImgWidth, H = m_nImgHeight;
    bool longLine = false;
    for (const LIINE_INFO& l : hor)
        if (GetLineLength(l) > 0.8 * W) longLine = true;
    if (!longLine) {
        // Without a line across more than 0.8 of the page, text close to two or more page edges is
        // left alone: top 30 and left 10 already make two. LicenceCrop uses the same margins when
        // it snaps missing sides to the page.
        int near = (R.top < 40) + (R.left < 20) + (W - R.right < 40) + (H - R.bottom < 20);
        if (near >= 2) return;
    }
    // Few boxes and no long line are too little evidence to look for a frame.
    if (!(boxes.size() >= 30 || longLine)) return;

    const int w = Width(R), h = Height(R);
    int left = -1, right = -1, rightLen = 0;
    int vTop = INT32_MIN, vBottom = H;
    bool anyVertical = false;
    for (size_t i = 0; i < ver.size(); ++i) {
        const LIINE_INFO& l = ver[i];
        int len = GetLineLength(l), cx = LineCx(l);
        int topEnd = std::min(l.y1, l.y2), bottomEnd = std::max(l.y1, l.y2);
        bool accepted = false;
        // The left side takes the first line that fits, the leftmost in a sorted list, and it must
        // begin in the upper third of the text. The right side instead takes the longest line
        // beyond the centre, the first one on a tie.
        if (left < 0 && len > 0.6 * h && cx > R.left - w / 4 && cx < CentreX(R) && topEnd < R.top + h / 3) {
            left = static_cast<int>(i);
            accepted = true;
        } else if (len > rightLen && len > 0.6 * h && cx > CentreX(R) && cx < R.right + w / 4) {
            right = static_cast<int>(i);
            rightLen = len;
            accepted = true;
        }
        if (accepted) {
            // These keep the lowest top end and the highest bottom end of the accepted verticals.
            // The horizontal scan uses them so that a top or bottom line has to lie near or beyond
            // the ends of the sides, with 20 pixels of slack.
            vTop = std::max(vTop, topEnd);
            vBottom = std::min(vBottom, bottomEnd);
            anyVertical = true;
        }
    }
    int top = -1, bottom = -1, bottomLen = 0;
    for (size_t i = 0; i < hor.size(); ++i) {
        const LIINE_INFO& l = hor[i];
        int len = GetLineLength(l), cy = LineCy(l);
        // anyVertical is tested first because vTop still holds INT32_MIN when no vertical was
        // accepted, and without verticals the position test is dropped.
        if (top < 0 && len > 0.6 * w && cy > R.top - h / 4 && cy < CentreY(R) && (!anyVertical || cy <= vTop + 20)) {
            top = static_cast<int>(i);
        } else if (len > bottomLen && len > 0.6 * w && cy > CentreY(R) && cy < R.bottom + h / 4 &&
                   (!anyVertical || cy >= vBottom - 20)) {
            bottom = static_cast<int>(i);
            bottomLen = len;
        }
    }
    // A line within 20 pixels of the bottom of a text box is probably a rule under that text, so
    // it does not move the top or bottom side.
    auto textNear = [&boxes](int y) {
        for (const tagRECT& b : boxes)
            if (std::abs(b.bottom - y) <= 20) return true;
        return false;
    };
    if (left >= 0) R.left = LineCx(ver[left]);
    if (right >= 0) R.right = LineCx(ver[right]);
    if (top >= 0 && !textNear(LineCy(hor[top]))) R.top = LineCy(hor[top]);
    if (bottom >= 0 && !textNear(LineCy(hor[bottom]))) R.bottom = LineCy(hor[bottom]);
}

// Cuts a region holding two pages down to the one with the text, the side given by m_nTextSide: 0
// keeps the low end, 2 the high end, 1 the middle; other values cut nothing.
void CAutoCrop::CalSingleRegion(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& R, bool horizontal) {
    (void)image;
    const int w = Width(R), h = Height(R);
    if (w < 1 || h < 1) return;
    bool cutL = false, cutT = false, cutR = false, cutB = false;
    // Cuts one of the two pages along one axis: [lo, hi] is narrowed to a
    // page of `page` pixels on the text's side.
    auto cutAxis = [this](int& lo, int& hi, double page, bool& cutLo, bool& cutHi, bool halfPage) {
        int oldHi = hi;
        if (m_nTextSide == 0) hi = Trunc(lo + page), cutHi = true;
        else if (m_nTextSide == 2) lo = Trunc(hi - page), cutLo = true;
        else if (m_nTextSide == 1) {
            if (halfPage) {
                int newLo = Trunc((lo + hi) / 2 - page / 2);
                lo = newLo;
                hi = Trunc((oldHi + newLo) / 2 + page / 2);
            } else {
                int newLo = Trunc((lo + hi - page) / 2);
                lo = newLo;
                hi = Trunc((oldHi + newLo + page) / 2);
            }
            cutLo = cutHi = true;
        }
    };
    if (horizontal) {
        // Integer division makes this w >= 2 * h. A region of 2000 x 900 is cut to a page of 1620,
        // so with side 0 and left 0 its right becomes 1620, while 1500 x 900 gives 1 and stays
        // whole. A region at least as tall as wide is cut to a square instead.
        if (w / h > 1) cutAxis(R.left, R.right, 1.8 * h, cutL, cutR, true);
        else if (h >= w) cutAxis(R.top, R.bottom, w, cutT, cutB, false);
    } else {
        if (h / w > 1 && w < h) cutAxis(R.top, R.bottom, 1.8 * w, cutT, cutB, true);
        else if (w >= h) cutAxis(R.left, R.right, h, cutL, cutR, false);
    }
    // Each cut side moves in to the nearest text; without text beyond it the
    // side stays where the cut put it.
    const int64_t none = 10000;
    // The initial 10000 doubles as the mark for no text found, so a nearest text that far away or
    // further does not move the side either.
    int64_t dl = none, dt = none, dr = none, db = none;
    for (const tagRECT& b : boxes) {
        if (b.left > R.left) dl = std::min<int64_t>(dl, b.left - R.left);
        if (b.right < R.right) dr = std::min<int64_t>(dr, R.right - b.right);
        if (b.top > R.top) dt = std::min<int64_t>(dt, b.top - R.top);
        if (b.bottom < R.bottom) db = std::min<int64_t>(db, R.bottom - b.bottom);
    }
    if (cutL && dl < none) R.left += static_cast<int>(dl);
    // With right at 1620 and the nearest box ending at 1600, dr is 20 and the side moves to 1600.
    // Sides that were not cut ignore their distance.
    if (cutR && dr < none) R.right -= static_cast<int>(dr);
    if (cutT && dt < none) R.top += static_cast<int>(dt);
    if (cutB && db < none) R.bottom -= static_cast<int>(db);
}

// Drops lines that belong to the print, judged by text boxes touching them. Only lines running
// along the text are examined: horizontal ones for horizontal text, vertical ones otherwise. The
// kept lines retain their order, on which the early exits in LicenceCrop depend.
void CAutoCrop::RemoveInRegionLine(std::vector<tagRECT>& boxes, std::vector<LIINE_INFO>& hor,
                                   std::vector<LIINE_INFO>& ver, bool horizontal, tagRECT R) {
    const int w = Width(R), h = Height(R);
    std::vector<LIINE_INFO> kept;
    if (horizontal) {
        const int mark = 2 * (R.top + R.bottom) / 3;
        for (const LIINE_INFO& l : hor) {
            int cy = LineCy(l);
            bool remove = false;
            // Lines within 20 pixels of the region's top or bottom may be the border and stay.
            // Past mark, a line longer than four fifths of the width stays too, even when text
            // touches it.
            if (cy > R.top + 20 && cy < R.bottom - 20 && (cy <= mark || GetLineLength(l) <= 4 * w / 5)) {
                for (const tagRECT& b : boxes) {
                    int cx = CentreX(b);
                    // Only boxes centred in the middle three fifths count, so text at the margins
                    // cannot remove a line.
                    if (!(cx > R.left + w / 5 && cx < R.right - w / 5)) continue;
                    // Past mark, text sitting just above a line no longer removes it; only text
                    // starting at the line does.
                    bool touches = std::abs(b.top - cy) <= 20 || (cy <= mark && std::abs(b.bottom - cy) <= 20);
                    if (touches) remove = true;
                }
            }
            if (!remove) kept.push_back(l);
        }
        hor.swap(kept);
    } else {
        const int mark = 2 * (R.left + R.right) / 3;
        for (const LIINE_INFO& l : ver) {
            int cx = LineCx(l);
            bool remove = false;
            if (cx > R.left + 20 && cx < R.right - 20 && (cx <= mark || GetLineLength(l) <= 4 * h / 5)) {
                for (const tagRECT& b : boxes) {
                    int cy = CentreY(b);
                    if (!(cy > R.top + h / 5 && cy < R.bottom - h / 5)) continue;
                    if (std::abs(b.left - cx) <= 20 || std::abs(b.right - cx) <= 20) remove = true;
                }
            }
            if (!remove) kept.push_back(l);
        }
        ver.swap(kept);
    }
}

void CAutoCrop::AccurateCropVehicleLicense(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT R,
                                           std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                           bool horizontal, int topMode, int sideMode) {
    LicenceCrop(binary, boxes, R, hor, ver, horizontal, topMode, sideMode, false);
}

void CAutoCrop::AccurateCropDrivingLicense(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT R,
                                           std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                           bool horizontal, int topMode, int sideMode) {
    LicenceCrop(binary, boxes, R, hor, ver, horizontal, topMode, sideMode, true);
}

// Picks a line for each side near the text region, repairs sides that contradict each other, then
// fills in missing ones from page edges and aspect. Exactly one card of kind 0 is pushed on every
// path; CropLicence sets the real kind afterwards. Arrays are indexed left, top, right, bottom.
void CAutoCrop::LicenceCrop(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT R, std::vector<LIINE_INFO>& hor,
                            std::vector<LIINE_INFO>& ver, bool horizontal, int topMode, int sideMode, bool driving) {
    const int W = m_nImgWidth, H = m_nImgHeight;
    const int w = Width(R), h = Height(R);
    const int64_t D = std::max(W, H);
    tagRECT N = R;
    std::vector<LIINE_INFO> hc, vc;
    int pick[4] = {-1, -1, -1, -1};
    // In mode 0 measure holds the smallest distance so far and starts at the longer page side; in
    // mode 1 it holds the greatest length and the first candidate is taken whatever its length.
    // Both comparisons are strict, so the earlier line wins a tie.
    int64_t measure[4] = {D, D, D, D};
    auto choose = [&](int s, int mode, int index, int64_t distance, int64_t length) {
        if (mode == 0 && distance < measure[s]) measure[s] = distance, pick[s] = index;
        else if (mode == 1 && (pick[s] < 0 || length > measure[s])) measure[s] = length, pick[s] = index;
    };
    for (size_t i = 0; i < hor.size(); ++i) {
        const LIINE_INFO& l = hor[i];
        int cx = LineCx(l), cy = LineCy(l);
        bool inX = (cx >= R.left && cx <= R.right) || (std::min(l.x1, l.x2) < R.right && std::max(l.x1, l.x2) > R.left);
        if (!inX || cy < R.top - h / 2) continue;
        // Ends the scan rather than skipping, which is right only while hor is sorted by y.
        if (cy > R.bottom + h / 2) break;
        int len = GetLineLength(l);
        if (!driving || len > w / 3.0) hc.push_back(l);
        if (!(len > w / 3.0) || !(len > w / 2.0)) continue;
        if (cy < R.top + h / 2) choose(1, topMode, static_cast<int>(i), std::abs(cy - R.top), len);
        else if (cy > R.top + h / 2) choose(3, topMode, static_cast<int>(i), std::abs(cy - R.bottom), len);
    }
    for (int s : {1, 3}) {
        if (pick[s] < 0) continue;
        const LIINE_INFO& l = hor[pick[s]];
        if (s == 1) N.top = LineCy(l);
        else N.bottom = driving ? LineCy(l) : std::max(l.y1, l.y2);
        int lx = std::min(l.x1, l.x2), rx = std::max(l.x1, l.x2);
        // The ends of a chosen top or bottom line may only widen the rectangle, and only if they
        // lie within half the text width of the region's side, so a line running far across the
        // page has no say.
        if (std::abs(lx - R.left) <= w / 2 && lx < N.left) N.left = lx;
        if (std::abs(rx - R.right) <= w / 2 && rx > N.right) N.right = rx;
    }
    for (size_t i = 0; i < ver.size(); ++i) {
        const LIINE_INFO& l = ver[i];
        int cx = LineCx(l), cy = LineCy(l);
        if (cy < R.top || cy > R.bottom || cx < R.left - w / 2) continue;
        if (cx > R.right + w / 2) break;
        int len = GetLineLength(l);
        if (!(len > h / 3.0)) continue;
        // In the outer thirds a line must begin in the upper third of the text, and only those
        // become candidates for the later resize. Lines in the middle third skip that test but can
        // still be picked if longer than half the height.
        if (cx < R.left + w / 3 || cx > R.left + 2 * w / 3) {
            if (std::min(l.y1, l.y2) > R.top + h / 3) continue;
            vc.push_back(l);
        }
        if (!(len > h / 2.0)) continue;
        if (cx < R.left + w / 2) choose(0, sideMode, static_cast<int>(i), std::abs(cx - R.left), len);
        else if (cx > R.left + w / 2) choose(2, sideMode, static_cast<int>(i), std::abs(cx - R.right), len);
    }
    if (pick[0] >= 0) N.left = LineCx(ver[pick[0]]);
    if (pick[2] >= 0) N.right = std::max(ver[pick[2]].x1, ver[pick[2]].x2);
    bool found[4] = {pick[0] >= 0, pick[1] >= 0, pick[2] >= 0, pick[3] >= 0};
    for (int s : {0, 2}) {
        if (pick[s] < 0) continue;
        const LIINE_INFO& l = ver[pick[s]];
        int vt = std::min(l.y1, l.y2), vb = std::max(l.y1, l.y2);
        // Without a top line, the upper end of a side line may raise the top. If there is one but
        // the side line starts more than h / 6 above it, the top line lies inside the card: with h
        // 600, a line at 250 and a side starting at 100 differ by 150, over 100. The top then
        // returns to the text and counts as missing for all later steps.
        if (!found[1]) N.top = std::min(N.top, vt);
        else if (vt >= R.top - 39 && vb <= R.bottom + 39 && LineCy(hor[pick[1]]) - vt > h / 6) N.top = R.top, found[1] = false;
        if (!found[3]) N.bottom = std::max(N.bottom, vb);
        else if (vt >= R.top - 39 && vb <= R.bottom + 39 && vb - LineCy(hor[pick[3]]) > h / 6)
            N.bottom = R.bottom, found[3] = false;
    }
    // Rebuilds a missing left side from the two horizontal lines. With height 600, right 1300 and
    // inner line start 400, the probe's aspect is 1.5 and is accepted; left becomes 429 rather
    // than 430, because kLicence is slightly over 1.45 and Trunc drops the fraction.
    if (!found[0] && found[1] && found[3] && horizontal && std::fabs(kLicence - Aspect(N)) >= 0.3) {
        const LIINE_INFO &t = hor[pick[1]], &b = hor[pick[3]];
        int lx = std::max(std::min(t.x1, t.x2), std::min(b.x1, b.x2));
        tagRECT probe = Rect(lx, N.top, N.right, N.bottom);
        if (std::fabs(Aspect(probe) - kLicence) <= 0.3) N.left = Trunc(N.right - kLicence * Height(N));
    }
    ResizeRegionByCandidateLine(hc, vc, horizontal, kLicence, R, N, false);
    if (!driving && N.right <= R.right) N.right = std::min(W - 1, N.right + 10);
    // Missing sides near the page edge are moved to it first, and only then does the ratio step
    // work on the sides still marked as not found.
    if (!found[0] && N.left < 20) N.left = 1;
    if (!found[1] && N.top < 40) N.top = 1;
    if (!found[2] && W - N.right < 40) N.right = W - 1;
    if (!found[3] && H - N.bottom < 20) N.bottom = H - 1;
    if (!(found[0] && found[1] && found[2] && found[3]))
        ResizeRegionByRatio(found[0], found[1], found[2], found[3], horizontal, kLicence, R, N);
    const double r = horizontal ? (driving ? kLicence : 1.45) : kVerLicence;
    if (!driving) {
        auto closer = [r](const tagRECT& a, const tagRECT& b) { return std::fabs(Aspect(a) - r) < std::fabs(Aspect(b) - r); };
        tagRECT t = N;
        // Where text reaches past a found line, the side is tried 10 pixels beyond the text and
        // kept only if that brings the aspect closer to r. With left 200, text from 120, right
        // 1000 and height 600, the aspect goes from 1.33 to 1.48, nearer 1.45, so left becomes
        // 110. Each trial builds on those accepted before it.
        if (found[0] && R.left < N.left && (t.left = std::max(1, R.left - 10), closer(t, N))) N = t;
        t = N;
        if (found[1] && R.top < N.top && (t.top = std::max(1, R.top - 10), closer(t, N))) N = t;
        t = N;
        if (found[2] && R.right > N.right && (t.right = std::min(W - 1, R.right + 10), closer(t, N))) N = t;
        t = N;
        if (found[3] && R.bottom > N.bottom && (t.bottom = std::min(H - 1, R.bottom + 10), closer(t, N))) N = t;
    }
    ResizeLeft(boxes, r, R, N);
    if (horizontal && !found[2] && Width(N) < kLicence * Height(N)) N.right = std::min(W, Trunc(N.left + 1.5 * Height(N)));
    // With the constructor's minimum of 300 x 200 this is 133. If either side does not exceed it,
    // the crop has failed and the whole page is returned as the card.
    const int smallest = 2 * std::min(m_nMinCardWidth, m_nMinCardHeight) / 3;
    if (Width(N) > smallest && Height(N) > smallest) {
        // For this variant a crop under half the text region's area has lost text, so the region
        // itself is used.
        if (driving && Area(N) < Area(R) / 2.0) N = R;
        PushCard(N, 0, m_fAngle);
    } else {
        PushCard(Rect(0, 0, binary.m_nWidth, binary.m_nHeight), 0, m_fAngle);
    }
}

// Without a key line the licence crop is reused and its result adjusted in place. With one, the
// rectangle is predicted from the key line and each side then moves to a nearby line that does not
// cut into the key line's rectangle.
void CAutoCrop::AccurateCropPassport(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT R,
                                     std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                     int topMode, int sideMode) {
    if (m_vecKeyLineRects.empty()) {
        // Upright text in a region taller than wide means more than the page was caught, so the
        // lower part is kept: a width of 1000 leaves a height of 704.
        if (horizontal && Height(R) > Width(R)) R.top = std::max(1, R.bottom - Width(R) * 88 / 125);
        size_t before = m_vecCardRect.size();
        AccurateCropDrivingLicense(binary, boxes, R, hor, ver, horizontal, topMode, sideMode);
        if (m_vecCardRect.size() > before) ResizeSide(boxes, R, m_vecCardRect.back(), m_bHorizontal, 0);
        return;
    }
    const tagRECT K = m_vecKeyLineRects[0];
    tagRECT N = R;
    int kind = 0;
    float angle = 0.0f;
    ResizeRegionByJiduma(horizontal, N, kind, angle);
    // T keeps the predicted rectangle, because N changes from scan to scan while the search
    // windows go on using T's width and height.
    const tagRECT T = N;
    const int w = Width(T), h = Height(T);
    int best = m_nImgWidth, value = N.top;
    // The top takes the line nearest the prediction; the other three scans take the longest. If no
    // line qualifies, value still holds the predicted position.
    for (const LIINE_INFO& l : hor) {
        int cx = LineCx(l), cy = LineCy(l);
        if (cx < N.left || cx > N.right || cy < N.top - h / 4) continue;
        if (cy > N.top + h / 4 || cy > K.top) break;
        if (GetLineLength(l) > w / 4 && std::abs(cy - N.top) < best) best = std::abs(cy - N.top), value = cy;
    }
    N.top = value;
    int longest = -1;
    value = N.bottom;
    // Runs backwards so that the break can end the scan once lines rise above the window or the
    // key line's bottom.
    for (size_t i = hor.size(); i-- > 0;) {
        const LIINE_INFO& l = hor[i];
        int cx = LineCx(l), cy = LineCy(l);
        if (cx < N.left || cx > N.right || cy > N.bottom + h / 8) continue;
        if (cy < std::max(N.bottom - h / 8, K.bottom)) break;
        if (GetLineLength(l) > longest) longest = GetLineLength(l), value = cy;
    }
    N.bottom = value;
    longest = -1;
    value = N.left;
    for (const LIINE_INFO& l : ver) {
        int cx = LineCx(l), cy = LineCy(l);
        // Top and bottom are final by now, so the vertical lines are checked against the corrected
        // height.
        if (cy < N.top || cy > N.bottom || cx < N.left - w / 8) continue;
        if (cx > std::min(N.left + w / 8, K.left)) break;
        if (GetLineLength(l) > longest) longest = GetLineLength(l), value = cx;
    }
    N.left = value;
    longest = -1;
    value = N.right;
    for (size_t i = ver.size(); i-- > 0;) {
        const LIINE_INFO& l = ver[i];
        int cx = LineCx(l), cy = LineCy(l);
        if (cy < N.top || cy > N.bottom || cx > N.right + w / 8) continue;
        if (cx < std::max(N.right - w / 8, K.right)) break;
        if (GetLineLength(l) > longest) longest = GetLineLength(l), value = cx;
    }
    N.right = value;
    ResizeSide(boxes, T, N, m_bHorizontal, kind);
    PushCard(N, kind, angle);
}

void CAutoCrop::AccuratePhotoCropBSCard(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT R,
                                        std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                        bool flag, int topMode, int sideMode) {
    (void)binary;
    (void)flag;
    FramedCrop(boxes, R, hor, ver, horizontal, topMode, sideMode, true);
}

void CAutoCrop::AccurateCropOrganization(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT R,
                                         std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                         int topMode, int sideMode) {
    (void)binary;
    FramedCrop(boxes, R, hor, ver, horizontal, topMode, sideMode, false);
}

// Chooses lines without a distance limit or early exit, so the order of the lists matters only for
// ties. Sides found are then checked against the ends of the lines crossing them.
void CAutoCrop::FramedCrop(std::vector<tagRECT>& boxes, tagRECT R, std::vector<LIINE_INFO>& hor,
                           std::vector<LIINE_INFO>& ver, bool horizontal, int topMode, int sideMode,
                           bool businessCard) {
    (void)boxes;
    const int W = m_nImgWidth, H = m_nImgHeight;
    const int w = Width(R), h = Height(R);
    const int64_t D = std::max(W, H);
    tagRECT N = R;
    int pick[4] = {-1, -1, -1, -1};
    int64_t measure[4] = {D, D, D, D};
    auto choose = [&](int s, int mode, int index, int64_t distance, int64_t length) {
        if (mode == 0 && distance < measure[s]) measure[s] = distance, pick[s] = index;
        else if (mode == 1 && (pick[s] < 0 || length > measure[s])) measure[s] = length, pick[s] = index;
    };
    for (size_t i = 0; i < hor.size(); ++i) {
        const LIINE_INFO& l = hor[i];
        int cx = LineCx(l), cy = LineCy(l);
        int len = GetLineLength(l);
        if (cx < R.left || cx > R.right || !(len > w / 3.0) || !(len > w / 2.0)) continue;
        // The top comes from the upper half but the bottom only from the lower third; a line
        // between the two ranges is ignored.
        if (cy < R.top + h / 2) choose(1, topMode, static_cast<int>(i), std::abs(cy - R.top), len);
        if (cy > R.top + 2 * h / 3) choose(3, topMode, static_cast<int>(i), std::abs(cy - R.bottom), len);
    }
    for (size_t i = 0; i < ver.size(); ++i) {
        const LIINE_INFO& l = ver[i];
        int cx = LineCx(l);
        int len = GetLineLength(l);
        if (!(len > h / 3.0)) continue;
        if (cx < R.left + w / 3) choose(0, sideMode, static_cast<int>(i), std::abs(cx - R.left), len);
        else if (cx > R.left + 2 * w / 3) choose(2, sideMode, static_cast<int>(i), std::abs(cx - R.right), len);
    }
    const LIINE_INFO* top = pick[1] >= 0 ? &hor[pick[1]] : nullptr;
    const LIINE_INFO* bottom = pick[3] >= 0 ? &hor[pick[3]] : nullptr;
    const LIINE_INFO* left = pick[0] >= 0 ? &ver[pick[0]] : nullptr;
    const LIINE_INFO* right = pick[2] >= 0 ? &ver[pick[2]] : nullptr;
    auto minX = [](const LIINE_INFO* l) { return std::min(l->x1, l->x2); };
    auto maxX = [](const LIINE_INFO* l) { return std::max(l->x1, l->x2); };
    auto minY = [](const LIINE_INFO* l) { return std::min(l->y1, l->y2); };
    auto maxY = [](const LIINE_INFO* l) { return std::max(l->y1, l->y2); };
    if (top) {
        int y = minY(top);
        N.top = mid(y, y + 10, R.top - 5);
        // Line ends widen left and right here, but a chosen side line below replaces that value,
        // working from the text region instead.
        N.left = std::min(N.left, minX(top));
        N.right = std::max(N.right, maxX(top));
    }
    if (bottom) {
        int y = maxY(bottom);
        N.bottom = mid(y, y - 5, R.bottom + 5);
        N.left = std::min(N.left, minX(bottom));
        N.right = std::max(N.right, maxX(bottom));
    }
    if (left) {
        int x = minX(left);
        N.left = mid(x, x + 10, R.left - 5);
    }
    if (right) {
        int x = maxX(right);
        N.right = mid(x, x - 10, R.right + 5);
    }
    // A side line that lies inside the ends of the two lines across it was
    // taken from the card's print: the ends decide.
    if (top && bottom && left) {
        int a = minX(top), b = minX(bottom);
        // Lines starting at 100 and 110 with a left line at 300 show the card reaching further
        // out, so left becomes 110, the inner start, unless the text begins between the two
        // starts, which puts it 5 pixels outside the text.
        if (LineCx(*left) > a + 20 && LineCx(*left) > b + 20) {
            N.left = R.left > std::min(a, b) && R.left < std::max(a, b) ? std::max(0, R.left - 5) : std::max(a, b);
            // When the two starts differ by more than 60 and the inner one is within 20 of the
            // text, the text decides: with starts 100 and 200 and text from 210, left is 205
            // instead of 200.
            if (std::abs(a - b) > 60 && std::abs(std::max(a, b) - R.left) <= 20) N.left = std::max(0, R.left - 5);
        }
    }
    if (top && bottom && right) {
        int a = maxX(top), b = maxX(bottom);
        if (LineCx(*right) < a - 20 && LineCx(*right) < b - 20) {
            N.right = R.right > std::min(a, b) && R.right < std::max(a, b) ? std::min(W, R.right + 5) : std::min(a, b);
            if (std::abs(a - b) > 60 && std::abs(std::min(a, b) - R.right) <= 20) N.right = std::min(W, R.right + 5);
        }
    }
    if (left && right && top) {
        int a = minY(left), b = minY(right);
        // The same check turned by 90 degrees: the top line is doubted only when both side lines
        // begin more than 20 pixels above it.
        if (LineCy(*top) > a + 20 && LineCy(*top) > b + 20) {
            N.top = R.top > std::min(a, b) && R.top < std::max(a, b) ? std::max(0, R.top - 5) : std::max(a, b);
            if (std::abs(a - b) > 60 && std::abs(std::max(a, b) - R.top) <= 20) N.top = std::max(0, R.top - 5);
        }
    }
    if (left && right && bottom) {
        int a = maxY(left), b = maxY(right);
        if (LineCy(*bottom) < a - 20 && LineCy(*bottom) < b - 20) {
            N.bottom = R.bottom > std::min(a, b) && R.bottom < std::max(a, b) ? std::min(H, R.bottom + 5) : std::min(a, b);
            if (std::abs(a - b) > 60 && std::abs(std::min(a, b) - R.bottom) <= 20) N.bottom = std::min(H, R.bottom + 5);
        }
    }
    if (!top && left) N.top = mid(minY(left), N.top, R.top - 5);
    if (!bottom && left) N.bottom = mid(maxY(left), N.bottom, R.bottom + 5);
    // The right line starts from the value the left line has just produced, so these steps cannot
    // be reordered without changing the result.
    if (!top && right) N.top = mid(minY(right), N.top, N.top - 5);
    if (!bottom && right) N.bottom = mid(maxY(right), N.bottom, N.bottom + 5);
    if (businessCard) ResizeBSCardSide(hor, ver, horizontal, N);
    PushCard(N, 0, m_fAngle);
}

// Counts pixels in the part of rect inside the image, right and bottom excluded. Pixels are stored
// blue, green, red. Red 150 with green 129 and blue 100 counts, as it leads by 21 and 50; green
// 130 would not. Any depth other than 24 bits gives 0.
void CAutoCrop::ExtractRedColor(CRawImage& image, tagRECT rect, int& count) {
    count = 0;
    if (!image.HasPixels() || image.m_nBitCount != 24) return;
    int l = std::max(0, rect.left), t = std::max(0, rect.top);
    int r = std::min(image.m_nWidth, rect.right), b = std::min(image.m_nHeight, rect.bottom);
    for (int y = t; y < b; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        for (int x = l; x < r; ++x) {
            int blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
            if (red > 128 && red - green > 20 && red - blue > 20) ++count;
        }
    }
}

// Finds the orientation by comparing the red pixels of two opposite corner patches: lower left and
// upper right for horizontal text, upper left and lower right for vertical. Returns 0 if
// undecided, else 1 or 3 for horizontal and 2 or 4 for vertical, the lower code when A has more
// red.
int CAutoCrop::CalDVLDirect(CRawImage& image, tagRECT N, bool horizontal) {
    const int w = Width(N), h = Height(N);
    const int cx = CentreX(N), cy = CentreY(N);
    tagRECT A, B;
    if (horizontal) {
        A = Rect(N.left + w / 16, cy, N.left + w / 3, N.bottom - h / 16);
        B = Rect(N.left + 2 * w / 3, N.top + h / 16, N.right - w / 16, cy);
    } else {
        A = Rect(N.left + w / 16, N.top + h / 16, cx, N.top + h / 3);
        B = Rect(cx, N.top + 2 * h / 3, N.right - w / 16, N.bottom - h / 16);
    }
    int a = 0, b = 0;
    ExtractRedColor(image, A, a);
    ExtractRedColor(image, B, b);
    // A patch more than nine tenths red suggests a coloured ground rather than a mark, so it says
    // nothing about orientation.
    if (a > 0.9 * static_cast<double>(Area(A)) || b > 0.9 * static_cast<double>(Area(B))) return 0;
    // Small counts decide only if one patch has no red at all: 40 against 0 is accepted, 40
    // against 25 is not. Gray and binary images count 0 in both and so end here.
    if (a <= 1000 && b <= 1000 && !((a != 0) != (b != 0))) return 0;
    if (horizontal) return b < a ? 1 : 3;
    return b < a ? 2 : 4;
}
