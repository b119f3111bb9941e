// The last selector: one line per side just outside the text box; missing
// sides are inferred from the box and the target ratio, and the source
// image is cut to the inferred rectangle directly.
#include <math.h>

#include <algorithm>

#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

using pxgeom::TruncToInt;

namespace {

// Picks the best line for each side of the text box and acts on how many sides were found. Four
// sides whose crossings are valid give corner points in working-image coordinates and a return of
// 1. Otherwise a rectangle is formed, scaled back by m_fScale, cut out of m_imgSrc and stored in
// out with a return of 0, so callers must look at out as well. The working size, scale and target
// ratio must be set before SelectLinesEx runs.
enum Side { kLeft, kRight, kTop, kBottom };

int64_t Mid(int32_t a, int32_t b) { return (static_cast<int64_t>(a) + b) >> 1; }

// Points are stored as left top, right top, left bottom, right bottom. The flag is 1 when the
// width is at least the height, so a square also gets 1.
FOUR_POINTS Corners(int left, int top, int right, int bottom) {
    FOUR_POINTS p{};
    p.points[0] = tagPOINT{left, top};
    p.points[1] = tagPOINT{right, top};
    p.points[2] = tagPOINT{left, bottom};
    p.points[3] = tagPOINT{right, bottom};
    p.flag = static_cast<int64_t>(right) - left >= static_cast<int64_t>(bottom) - top ? 1 : 0;
    return p;
}

// Width over height rounded to float, then off the ratio in single
// precision.
float Deviation(int64_t w, int64_t h, float r) {
    // The height must not be zero; callers test that before they come here.
    return fabsf(static_cast<float>(static_cast<double>(w) / static_cast<double>(h)) - r);
}

}  // namespace

// Accepts either orientation: 500 x 400 and 400 x 500 pass, 1000 x 399 does not. A reversed
// rectangle has a negative side and fails.
bool CCloudGeneral::checkCropSize(tagRECT rect) {
    const int64_t w = static_cast<int64_t>(rect.right) - rect.left, h = static_cast<int64_t>(rect.bottom) - rect.top;
    return std::max(w, h) >= 500 && std::min(w, h) >= 400;
}

// The common last step for inferred rectangles. It takes working coordinates and changes neither
// the source image nor out unless every test passes.
void CCloudGeneral::AcceptInferred(int left, int top, int right, int bottom, float tolerance,
                                   std::vector<FOUR_POINTS>& out) {
    const int64_t w = static_cast<int64_t>(right) - left, h = static_cast<int64_t>(bottom) - top;
    if (w < 1 || h < 1) return;
    // Written as a negated comparison so that a ratio that is not a number is refused too.
    if (!(Deviation(w, h, m_fDstRatio) < tolerance)) return;
    if (!(m_fScale > 0.1f)) return;
    // Dividing by the scale leads back to source pixels: at scale 0.5 a left of 100 becomes 200.
    // The size test that follows therefore applies to the source.
    const tagRECT rect{TruncToInt(static_cast<float>(left) / m_fScale), TruncToInt(static_cast<float>(top) / m_fScale),
                       TruncToInt(static_cast<float>(right) / m_fScale),
                       TruncToInt(static_cast<float>(bottom) / m_fScale)};
    if (!checkCropSize(rect)) return;
    m_imgSrc.Crop(nullptr, rect);
    // The stored corners are positions in the source as it was before the cut.
    out.push_back(Corners(rect.left, rect.top, rect.right, rect.bottom));
}

int CCloudGeneral::SelectLinesEx(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                 std::vector<FOUR_POINTS>& out) {
    out.clear();
    // A line may lie at most half the longer side of the text box away from it: 200 for a 400 x
    // 200 box.
    const int64_t u = std::max(static_cast<int64_t>(rc.right) - rc.left, static_cast<int64_t>(rc.bottom) - rc.top) >> 1;
    LIINE_INFO side[4] = {};
    bool found[4] = {false, false, false, false};
    for (int s = kLeft; s <= kBottom; ++s) {
        std::vector<LIINE_INFO>& list = s <= kRight ? V : H;
        // Left and right share one list, as do top and bottom, so scores from the previous side
        // must be wiped before this side is judged.
        for (LIINE_INFO& l : list) l.score = -10000;
        for (LIINE_INFO& l : list) {
            l.length = pxgetDistance(tagPOINT{l.x1, l.y1}, tagPOINT{l.x2, l.y2});
            int64_t offset = 0;
            switch (s) {
                // The offset is measured outwards for each side, so a negative value means that
                // the line's middle lies inside that edge of the box.
                case kLeft: offset = rc.left - Mid(l.x1, l.x2); break;
                case kRight: offset = Mid(l.x1, l.x2) - rc.right; break;
                case kTop: offset = rc.top - Mid(l.y1, l.y2); break;
                default: offset = Mid(l.y1, l.y2) - rc.bottom; break;
            }
            if (offset >= 0 && offset <= u) {
                // Long, close lines win: length 300 at offset 40 scores 300 - 60 = 240.
                l.score = TruncToInt(l.length - 1.5 * static_cast<double>(offset));
                found[s] = true;
            }
        }
        if (found[s]) {
            std::stable_sort(list.begin(), list.end(), sort_singlescore);
            // Stored as a copy, because the next side sorts the same list again.
            side[s] = list.front();
        }
    }
    const int n = found[0] + found[1] + found[2] + found[3];
    const LIINE_INFO &L = side[kLeft], &R = side[kRight], &T = side[kTop], &B = side[kBottom];
    const int W = m_nWorkWidth, Ht = m_nWorkHeight;

    if (n == 4) {
        const auto cross = [](const LIINE_INFO& a, const LIINE_INFO& b) {
            return GetCrossPoint(tagPOINT{a.x1, a.y1}, tagPOINT{a.x2, a.y2}, tagPOINT{b.x1, b.y1}, tagPOINT{b.x2, b.y2});
        };
        tagPOINT p[4] = {cross(L, T), cross(R, T), cross(L, B), cross(R, B)};
        bool inside = true;
        for (tagPOINT& c : p)
            if (!CheckPointValid(c)) {
                inside = false;
                break;
            }
        if (inside) {
            // Measures the card from its corners: the two top corners against the bottom line, and
            // below that the two left corners against the right line.
            const int hL = pxgetDistancePoint2Line(p[2], p[3], p[0]), hR = pxgetDistancePoint2Line(p[2], p[3], p[1]);
            const int wT = pxgetDistancePoint2Line(p[1], p[3], p[0]), wB = pxgetDistancePoint2Line(p[1], p[3], p[2]);
            // A shape that is higher than wide on average is refused, and out stays empty.
            if ((wT + wB) / 2 < (hL + hR) / 2) return 0;
            FOUR_POINTS q{};
            for (int i = 0; i < 4; ++i) q.points[i] = p[i];
            q.flag = 1;
            out.push_back(q);
            return 1;
        }
        if (!(m_fScale > 0.0f)) return 0;
        // Reached when a crossing is not valid: the outermost ends of the four lines then form an
        // upright rectangle in source pixels.
        const tagRECT rect{TruncToInt(static_cast<float>(std::min(L.x1, L.x2)) / m_fScale),
                           TruncToInt(static_cast<float>(std::min(T.y1, T.y2)) / m_fScale),
                           TruncToInt(static_cast<float>(std::max(R.x1, R.x2)) / m_fScale),
                           TruncToInt(static_cast<float>(std::max(B.y1, B.y2)) / m_fScale)};
        if (checkCropSize(rect)) {
            m_imgSrc.Crop(nullptr, rect);
            out.push_back(Corners(rect.left, rect.top, rect.right, rect.bottom));
        }
        return 0;
    }
    // Without a target ratio the inference would divide by zero: nothing.
    if (n == 0 || !m_bDstRatio) return 0;
    const float r = m_fDstRatio;
    int left = 0, top = 0, right = 0, bottom = 0;
    float tolerance = 0.3f;
    if (n == 3) {
        // Three found sides leave only one to infer, so the ratio is held to 0.2 instead of 0.3.
        tolerance = 0.2f;
        if (!found[kLeft] || !found[kRight]) {
            top = std::min(T.y1, T.y2);
            bottom = std::max(B.y1, B.y2);
            if (!found[kLeft]) {
                right = std::max({T.x2, B.x2, R.x1, R.x2});
                // The missing left follows from the height: bottom - top of 540 at ratio 1.585 is
                // 855.9, so a right of 1000 gives 144. It stops at the image edge.
                left = std::max(0, TruncToInt(static_cast<float>(right) - static_cast<float>(bottom - top) * r));
            } else {
                left = std::min({T.x2, B.x2, L.x1, L.x2});
                right = std::min(W - 1, TruncToInt(static_cast<float>(left) + static_cast<float>(bottom - top) * r));
            }
        } else {
            left = std::min(L.x1, L.x2);
            right = std::max(R.x1, R.x2);
            if (!found[kTop]) {
                bottom = std::max(B.y1, B.y2);
                // Here the width is known and the height is inferred: 856 / 1.585 is about 540.06,
                // so a bottom of 700 gives a top of 159.
                top = std::max(0, TruncToInt(bottom - static_cast<double>(right - left) / r));
            } else {
                top = std::min(T.y1, T.y2);
                bottom = std::min(Ht - 1, TruncToInt(top + static_cast<double>(right - left) / r));
            }
        }
    } else if (n == 2 && found[kLeft] && found[kRight]) {
        left = std::min(L.x1, L.x2);
        right = std::max(R.x1, R.x2);
        top = std::min({L.y1, R.y1, rc.top});
        bottom = std::max({L.y2, R.y2, rc.bottom});
        // Equal top and bottom are caught first to avoid dividing by zero. If the line ends and
        // the text box do not give the target ratio, the height is rebuilt around the text centre.
        if (bottom == top || !(Deviation(right - left, bottom - top, r) < 0.2f)) {
            const int c = (rc.top + rc.bottom) / 2;
            const int half = TruncToInt(static_cast<double>(right - left) / r) / 2;
            // For a width of 856 and a centre of 400, half is 270, so the extent becomes 130 to
            // 670 unless the image ends sooner.
            top = c < half ? 0 : c - half;
            bottom = std::min(Ht - 1, c + half);
        }
    } else if (n == 2 && found[kTop] && found[kBottom]) {
        top = std::min(T.y1, T.y2);
        bottom = std::max(B.y1, B.y2);
        left = std::min({T.x1, B.x1, rc.left});
        right = std::max({T.x2, B.x2, rc.right});
        if (bottom == top || !(Deviation(right - left, bottom - top, r) < 0.2f)) {
            const int c = (rc.left + rc.right) / 2;
            const int half = TruncToInt(static_cast<float>(bottom - top) * r) / 2;
            left = c < half ? 0 : c - half;
            right = std::min(W - 1, c + half);
        }
    } else {
        // One or two crossing sides: each found side and its mirror about
        // the text box give that extent.
        const bool vertical = found[kLeft] || found[kRight], horizontal = found[kTop] || found[kBottom];
        if (found[kTop]) {
            top = std::min(T.y1, T.y2);
            // Gives the opposite side the same margin: text from 200 to 400 with a top line at 150
            // puts the bottom at 450.
            bottom = std::min(Ht - 1, rc.top + rc.bottom - top);
        } else if (found[kBottom]) {
            bottom = std::max(B.y1, B.y2);
            top = std::max(0, rc.top + rc.bottom - bottom);
        }
        if (found[kLeft]) {
            left = std::min(L.x1, L.x2);
            right = std::min(W - 1, rc.left + rc.right - left);
        } else if (found[kRight]) {
            right = std::max(R.x1, R.x2);
            left = std::max(0, rc.left + rc.right - right);
        }
        if (!vertical) {
            const LIINE_INFO& line = found[kTop] ? T : B;
            // Centres on the span that covers both line and text. A line from 100 to 700 around
            // text from 200 to 600 gives 400; with a height of 300 and ratio 1.585, half is 237
            // and the card runs from 163 to 637.
            const int cx = static_cast<int>(Mid(std::max(line.x2, rc.right), std::min(line.x1, rc.left)));
            const int half = TruncToInt(static_cast<float>(bottom - top) * r) / 2;
            left = cx < half ? 0 : cx - half;
            right = std::min(W - 1, cx + half);
        } else if (!horizontal) {
            const LIINE_INFO& line = found[kLeft] ? L : R;
            const int cy = static_cast<int>(Mid(std::max(line.y2, rc.bottom), std::min(line.y1, rc.top)));
            const int half = TruncToInt(static_cast<double>(right - left) / r) / 2;
            top = cy < half ? 0 : cy - half;
            bottom = std::min(Ht - 1, cy + half);
        }
    }
    // Stopping at the image edges can spoil the proportion, so the ratio is tested on the final
    // rectangle.
    AcceptInferred(left, top, right, bottom, tolerance, out);
    return 0;
}
