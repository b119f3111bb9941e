// The four sides of a passport page around its estimate from the zone:
// bottom first (it may move the estimate), then left, right and top, a
// proportion check on the top, and either the four crossings or a box cut.
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <climits>

#include "crop/still/CloudGeneral.h"

namespace {

// Summed in 64 bits, then shifted, which rounds down: 3 and 4 give 3.
int64_t Mid(int32_t a, int32_t b) { return (static_cast<int64_t>(a) + b) >> 1; }
int Clamp32(int64_t v) { return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v))); }
// The tests are negated so that NaN, which fails both comparisons, ends as INT_MIN and does not
// reach the cast.
int Clamp32(double v) {
    if (!(v > -2147483648.0)) return INT_MIN;
    if (!(v < 2147483647.0)) return INT_MAX;
    return static_cast<int>(v);
}
void SetLength(LIINE_INFO& l) {
    const double dx = static_cast<double>(l.x2) - l.x1, dy = static_cast<double>(l.y2) - l.y1;
    l.length = Clamp32(sqrt(dx * dx + dy * dy));
}
// Degrees away from upright: 268 gives 2, 95 gives 5.
int64_t Tilt(const LIINE_INFO& l) {
    return std::min(llabs(static_cast<int64_t>(l.angle) - 270), llabs(static_cast<int64_t>(l.angle) - 90));
}
bool SumY(const LIINE_INFO& a, const LIINE_INFO& b) {
    return static_cast<int64_t>(a.y1) + a.y2 < static_cast<int64_t>(b.y1) + b.y2;
}

// Scores reset to -100000, eligible lines scored; the best is moved to the
// front. False when nothing scored.
template <typename Score>
bool ScoredSearch(std::vector<LIINE_INFO>& lines, Score&& score) {
    bool any = false;
    for (LIINE_INFO& l : lines) {
        l.score = -100000;
        // Refreshed before scoring, because the score functions read length.
        SetLength(l);
        int64_t s = 0;
        if (score(l, s)) {
            l.score = Clamp32(s);
            any = true;
        }
    }
    if (any) std::stable_sort(lines.begin(), lines.end(), CCloudGeneral::sort_singlescore);
    return any;
}

}  // namespace

// Answers 1 in two ways: found is true and out holds one set of corners, or found is false and
// m_imgSrc has been replaced by the cut. 0 means that the cut failed.
int CCloudGeneral::SelectLinePassPort(tagRECT rc, ZoneRows rows, std::vector<LIINE_INFO>& L,
                                      std::vector<LIINE_INFO>& R, std::vector<LIINE_INFO>& T,
                                      std::vector<LIINE_INFO>& B, std::vector<FOUR_POINTS>& out, bool& found) {
    out.clear();
    found = false;
    tagRECT m{0, 0, 0, 0};
    LIINE_INFO n{};
    // Without a usable zone n stays zero, so the angle term of the bottom score then measures from
    // 0.
    const bool mrz = GetMRZRectAndLine(m, n, rows) == 1;
    // These read rc at each call, so a bottom that moves the estimate also changes the height used
    // for the sides and the top.
    auto th = [&rc]() { return static_cast<int64_t>(rc.bottom) - rc.top; };
    auto tw = [&rc]() { return static_cast<int64_t>(rc.right) - rc.left; };

    // Bottom.
    bool hasBottom = false;
    LIINE_INFO bottom{};
    // From the top down, so the first long line below the estimate is the nearest one. With
    // rc.bottom 900 and a width of 1000, a line of 600 at 930 is too short and one of 800 at 950
    // becomes the bottom.
    std::stable_sort(B.begin(), B.end(), SumY);
    for (LIINE_INFO& l : B) {
        SetLength(l);
        const int64_t my = Mid(l.y1, l.y2);
        if ((!mrz || my >= m.bottom) && l.length >= 0.7 * static_cast<double>(tw()) && my > rc.bottom) {
            bottom = l, hasBottom = true;
            rc.bottom = Clamp32(my);
            break;
        }
    }
    if (!hasBottom) {
        const int64_t mh = static_cast<int64_t>(m.bottom) - m.top;
        hasBottom = ScoredSearch(B, [&](const LIINE_INFO& l, int64_t& s) {
            const int64_t my = Mid(l.y1, l.y2);
            if (mrz) {
                if (rows.size() == 2 && static_cast<double>(my) > rc.bottom + 0.7 * static_cast<double>(mh)) return false;
                if (!(l.y1 >= m.bottom || l.y2 >= m.bottom) || !CheckBotLineValid(n, l)) return false;
            }
            s = 2 * static_cast<int64_t>(l.length) - 3 * llabs(my - rc.bottom) -
                50 * llabs(static_cast<int64_t>(n.angle) - l.angle);
            return true;
        });
        if (hasBottom) bottom = B.front();
    }

    // Left and right: a long line inside the estimate shuts out those outside.
    auto side = [&](std::vector<LIINE_INFO>& lines, bool left, LIINE_INFO& best) {
        const int64_t edge = left ? rc.left : rc.right;
        const double h = static_cast<double>(th());
        // With a height of 700 and the left edge at 100, a line of 500 at x 120 bars another at x
        // 90.
        bool longInside = false;
        for (LIINE_INFO& l : lines) {
            SetLength(l);
            const int64_t mx = Mid(l.x1, l.x2);
            if (l.length >= 0.7 * h && (left ? mx > edge : mx < edge)) longInside = true;
        }
        const bool ok = ScoredSearch(lines, [&](const LIINE_INFO& l, int64_t& s) {
            const int64_t mx = Mid(l.x1, l.x2);
            if (longInside && (left ? mx < edge : mx > edge)) return false;
            if (mrz && !CheckBotLineValid(n, l)) return false;
            // A left line shorter than 0.4 of the height must be within 9 degrees of upright; the
            // right side has no such test.
            if (left && l.length < 0.4 * h && Tilt(l) > 9) return false;
            s = 2 * static_cast<int64_t>(l.length) - 3 * llabs(mx - edge);
            return true;
        });
        if (ok) best = lines.front();
        return ok;
    };
    LIINE_INFO left{}, right{};
    const bool hasLeft = side(L, true, left);
    const bool hasRight = side(R, false, right);

    // Top.
    bool hasTop = false;
    LIINE_INFO top{};
    // The uppermost line longer than a third of the width wins at once, and scoring is left for
    // pages with only shorter ones. The division is in whole numbers: at a width of 1000 a line
    // needs 334.
    std::stable_sort(T.begin(), T.end(), SumY);
    for (LIINE_INFO& l : T) {
        SetLength(l);
        if (l.length > tw() / 3) {
            top = l, hasTop = true;
            break;
        }
    }
    if (!hasTop) {
        hasTop = ScoredSearch(T, [&](const LIINE_INFO& l, int64_t& s) {
            const int64_t my = Mid(l.y1, l.y2);
            if (!(l.length <= tw() || rc.top - my <= th() / 10)) return false;
            s = 2 * static_cast<int64_t>(l.length) - 3 * llabs(my - rc.top);
            return true;
        });
        if (hasTop) top = T.front();
    }
    if (hasTop && mrz) {
        // The top's middle may lie at most 50 pixels below a point 23 zone heights above the zone.
        // With m.top 800 and a zone height of 30 that point is 110, so 160 stays and 161 is
        // dropped.
        const int64_t reach = std::max<int64_t>(0, m.top - 23 * (static_cast<int64_t>(m.bottom) - m.top));
        hasTop = (static_cast<int64_t>(top.y1) + top.y2) / 2 - reach < 51;
    }

    // A top that makes the page as long as the zone's own proportion, or
    // far from a data page's, is a line inside the page.
    if ((hasLeft || hasRight) && hasTop && ((hasLeft && Tilt(left) <= 2) || (hasRight && Tilt(right) <= 2))) {
        const double x0 = hasLeft ? std::min(left.x1, left.x2) : rc.left;
        const double x1 = hasRight ? std::max(right.x1, right.x2) : rc.right;
        const double y1 = hasBottom ? std::max(bottom.y1, bottom.y2) : rc.bottom;
        const double y0 = std::min(top.y1, top.y2);
        // Equal heights would divide by zero; the infinite ratio used instead fails the second
        // test below, so the top is dropped.
        const double r = y1 != y0 ? (x1 - x0) / (y1 - y0) : (x1 - x0 >= 0 ? INFINITY : -INFINITY);
        // 1400 by 1000 (1.40) keeps its top; 1600 by 1000 (1.60) loses it, being within 0.08 of
        // 1.65.
        hasTop = fabsf(static_cast<float>(r - 1.65)) > 0.08 && fabsf(static_cast<float>(r - 1.42)) <= 0.2;
    }

    if (hasLeft && hasRight && hasTop && hasBottom) {
        auto cross = [](const LIINE_INFO& a, const LIINE_INFO& b) {
            return GetCrossPoint(tagPOINT{a.x1, a.y1}, tagPOINT{a.x2, a.y2}, tagPOINT{b.x1, b.y1}, tagPOINT{b.x2, b.y2});
        };
        FOUR_POINTS q{};
        // The crossings go in as LT, RT, LB, RB, not clockwise.
        q.points[0] = cross(left, top);
        q.points[1] = cross(right, top);
        q.points[2] = cross(left, bottom);
        q.points[3] = cross(right, bottom);
        const int64_t w = static_cast<int64_t>(q.points[1].x) - q.points[0].x;
        const int64_t h = static_cast<int64_t>(q.points[2].y) - q.points[0].y;
        q.flag = w >= h ? 1 : 0;
        out.push_back(q);
        found = true;
        return 1;
    }

    int64_t x0 = hasLeft ? std::min(left.x1, left.x2) : rc.left;
    int64_t x1 = hasRight ? std::max(right.x1, right.x2) : rc.right;
    int64_t y0 = hasTop ? std::min(top.y1, top.y2) : rc.top;
    const int64_t y1 = hasBottom ? std::max(bottom.y1, bottom.y2) : rc.bottom;
    // With no top line the height follows from the width, but it can only shorten the page. An x
    // span of 1400 gives 1000, so with y1 at 1200 a y0 of 50 moves to 200.
    if (!hasTop) {
        const int64_t h = Clamp32(static_cast<double>(x1 - x0) / 1.4);
        if (h < y1 - y0) y0 = y1 - h;
    }
    if (mrz) {
        // Widened to the ends of the zone line, so that a side line found too far in does not cut
        // off characters.
        x0 = std::min<int64_t>(x0, n.x1);
        x1 = std::max<int64_t>(x1, n.x2);
    }
    CRawImage cut;
    if (!m_imgSrc.Crop(&cut, tagRECT{Clamp32(x0), Clamp32(y0), Clamp32(x1), Clamp32(y1)}) || !cut.HasPixels())
        return 0;
    // Replaced only once the cut has pixels, so a failure leaves the source whole.
    m_imgSrc = cut;
    return 1;
}
