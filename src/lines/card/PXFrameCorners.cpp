// Corners of a card in a video frame from its chosen side lines, with the
// straightness, size and position checks against the guide region.
#include <algorithm>
#include <cmath>

#include "lines/core/LineMath.h"
#include "lines/card/PXLineDetector.h"

using pxlines::Mean2;
using pxlines::SaturateToInt;
using pxlines::TruncToInt;

namespace {

tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }

// Treats both lines as endless, so the corner may lie beyond either segment's ends. Parallel lines
// give (-1, -1), which then goes through the later checks like a real corner.
tagPOINT Cross(const LIINE_INFO& a, const LIINE_INFO& b) {
    return CPXLineDetector::pxgetCrossPoint(P1(a), P2(a), P1(b), P2(b));
}

// The sum is formed in 64 bits and then saturated, so an offset built from a long side cannot
// overflow the coordinate.
tagPOINT Offset(tagPOINT p, int64_t dx, int64_t dy) {
    return tagPOINT{SaturateToInt(p.x + dx), SaturateToInt(p.y + dy)};
}

bool Within(int64_t v, int64_t centre, int64_t reach) { return v >= centre - reach && v <= centre + reach; }

}  // namespace

// The three public finders differ in the tag they pass. It decides how a missing side is rebuilt,
// whether size and shape are checked, and whether the result is clamped to the frame.
int CPXLineDetector::pxfindFramelineCorners(const std::vector<LIINE_INFO>& horizontal,
                                            const std::vector<LIINE_INFO>& vertical, int width, int height, int left,
                                            int right, int top, int bottom, int n, int corners[4][2]) {
    return FindCorners(Finder::IdCard, horizontal, vertical, width, height, left, right, top, bottom, n, corners);
}

int CPXLineDetector::pxdrivingLicenseFindLineCorners(const std::vector<LIINE_INFO>& horizontal,
                                                     const std::vector<LIINE_INFO>& vertical, int width, int height,
                                                     int left, int right, int top, int bottom, int n,
                                                     int corners[4][2]) {
    return FindCorners(Finder::DrivingLicense, horizontal, vertical, width, height, left, right, top, bottom, n,
                       corners);
}

int CPXLineDetector::pxbusinessCardFindLineCorners(const std::vector<LIINE_INFO>& horizontal,
                                                   const std::vector<LIINE_INFO>& vertical, int width, int height,
                                                   int left, int right, int top, int bottom, int n,
                                                   int corners[4][2]) {
    return FindCorners(Finder::BusinessCard, horizontal, vertical, width, height, left, right, top, bottom, n,
                       corners);
}

// Returns 1 and fills corners on success; on 0 corners is left untouched. The indexes come in the
// order left, right, top, bottom, with -1 for a side that was not found. The exits before the
// angles are stored leave the previous call's angles in m_dSideAngle.
int CPXLineDetector::FindCorners(Finder finder, const std::vector<LIINE_INFO>& horizontal,
                                 const std::vector<LIINE_INFO>& vertical, int width, int height, int left, int right,
                                 int top, int bottom, int n, int corners[4][2]) {
    // An index that names no line is refused rather than read.
    auto valid = [](int index, const std::vector<LIINE_INFO>& list) {
        return index == -1 || (index >= 0 && static_cast<size_t>(index) < list.size());
    };
    if (!valid(left, vertical) || !valid(right, vertical) || !valid(top, horizontal) || !valid(bottom, horizontal))
        return 0;
    const LIINE_INFO* L = left >= 0 ? &vertical[static_cast<size_t>(left)] : nullptr;
    const LIINE_INFO* R = right >= 0 ? &vertical[static_cast<size_t>(right)] : nullptr;
    const LIINE_INFO* T = top >= 0 ? &horizontal[static_cast<size_t>(top)] : nullptr;
    const LIINE_INFO* B = bottom >= 0 ? &horizontal[static_cast<size_t>(bottom)] : nullptr;
    const int missing = !L + !R + !T + !B;

    // Width over height of the card: 1.65 for identity cards, the minimum
    // size's proportion for licences.
    double g = 1.65;
    // A licence may lack one side at most. The height test also protects the division: a minimum
    // size of 320 by 200 gives g = 1.6, while a zero height is refused.
    if (finder == Finder::DrivingLicense && missing > 0) {
        if (missing > 1 || m_nMinHeight <= 0) return 0;
        g = static_cast<double>(m_nMinWidth) / m_nMinHeight;
    }

    tagPOINT lt{}, rt{}, lb{}, rb{};
    if (missing == 0) {
        lt = Cross(*T, *L);
        rt = Cross(*T, *R);
        lb = Cross(*B, *L);
        rb = Cross(*B, *R);
    } else if (missing == 1) {
        const bool card = finder == Finder::BusinessCard;
        if (!L) {
            rt = Cross(*T, *R);
            rb = Cross(*B, *R);
            if (card) {
                // Business cards have no assumed proportion, so the missing side is placed at the
                // outermost end of the two lines that should meet it, level with the known
                // corners.
                const int x = std::min(T->x1, B->x1);
                lt = tagPOINT{x, rt.y};
                lb = tagPOINT{x, rb.y};
            } else {
                // The known side is the card's height, so the width is height times g, truncated.
                // With rt (500,100), rb (500,310) and g 1.65, 210 * 1.65 = 346.5 gives k = 346 and
                // lt.x = 154. The shift is purely horizontal, so the rebuilt side has the same
                // slope as the known one.
                const int k = TruncToInt(pxgetDistance(rt, rb) * g);
                lt = Offset(rt, -static_cast<int64_t>(k), 0);
                lb = Offset(rb, -static_cast<int64_t>(k), 0);
            }
        } else if (!R) {
            lt = Cross(*T, *L);
            lb = Cross(*B, *L);
            if (card) {
                const int x = std::max(T->x2, B->x2);
                rt = tagPOINT{x, lt.y};
                rb = tagPOINT{x, lb.y};
            } else {
                const int k = TruncToInt(pxgetDistance(lt, lb) * g);
                rt = Offset(lt, k, 0);
                rb = Offset(lb, k, 0);
            }
        } else if (!T) {
            lb = Cross(*B, *L);
            rb = Cross(*B, *R);
            if (card) {
                const int y = std::min(L->y1, R->y1);
                lt = tagPOINT{lb.x, y};
                rt = tagPOINT{rb.x, y};
            } else {
                // Here the known side is the width, so g divides: a bottom side of 340 with g 1.65
                // puts the top corners 206 higher. Up is negative because y grows downward.
                const int k = TruncToInt(pxgetDistance(lb, rb) / g);
                lt = Offset(lb, 0, -static_cast<int64_t>(k));
                rt = Offset(rb, 0, -static_cast<int64_t>(k));
            }
        } else {
            lt = Cross(*T, *L);
            rt = Cross(*T, *R);
            if (card) {
                const int y = std::max(L->y2, R->y2);
                lb = tagPOINT{lt.x, y};
                rb = tagPOINT{rt.x, y};
            } else {
                const int k = TruncToInt(pxgetDistance(lt, rt) / g);
                lb = Offset(lt, 0, k);
                rb = Offset(rt, 0, k);
            }
        }
    } else if (missing == 2 && !L && !R) {
        // With both vertical sides missing, the outermost line ends set x, while each corner keeps
        // the y of its own line's end. That preserves the slope of top and bottom for the tilt
        // check. Licences never get here, having been refused above with two sides missing.
        const int xl = std::min(T->x1, B->x1);
        const int xr = std::max(T->x2, B->x2);
        lt = tagPOINT{xl, T->y1};
        rt = tagPOINT{xr, T->y2};
        lb = tagPOINT{xl, B->y1};
        rb = tagPOINT{xr, B->y2};
    } else if (missing == 2 && !T && !B) {
        // The mirror case: the vertical lines supply x and the outermost ends supply y, so top and
        // bottom come out level by construction.
        const int yt = std::min(L->y1, R->y1);
        const int yb = std::max(L->y2, R->y2);
        lt = tagPOINT{L->x1, yt};
        rt = tagPOINT{R->x1, yt};
        lb = tagPOINT{L->x2, yb};
        rb = tagPOINT{R->x2, yb};
    } else {
        // Reached when one side of each direction is missing, or more than two sides. The lines
        // left do not fix all four corners.
        return 0;
    }

    // Stored before the checks: callers read them after a rejection too.
    const double aLeft = pxgetAngle(lt, lb);
    const double aTop = pxgetAngle(lt, rt);
    const double aRight = pxgetAngle(rt, rb);
    const double aBottom = pxgetAngle(lb, rb);
    m_dSideAngle[0] = aLeft;
    m_dSideAngle[1] = aTop;
    m_dSideAngle[2] = aRight;
    m_dSideAngle[3] = aBottom;

    // Side angles lie near 90 or -90 and top and bottom angles near 0, so tilt is measured from 90
    // for the former. At a limit of 5, a left angle of 87 (tilt 3) passes and 84 (tilt 6) fails.
    // Top at 3 and bottom at -3 pass singly, yet fail together because they differ by 6.
    const double t = m_dMaxTilt;
    if (t < 90 - std::fabs(aLeft) || t < std::fabs(aTop) || t < 90 - std::fabs(aRight) || t < std::fabs(aBottom) ||
        t < std::fabs(aTop - aBottom))
        return 0;
    // Opposite signs mean the two sides lean towards or away from each other, so their tilts add
    // up: -87 and 87 give 180 - 174 = 6, over a limit of 5.
    if (((aLeft < 0 && aRight > 0) || (aLeft > 0 && aRight < 0)) && t < 180 - std::fabs(aLeft) - std::fabs(aRight))
        return 0;

    if (finder != Finder::BusinessCard) {
        const int sTop = pxgetDistance(lt, rt);
        const int sBottom = pxgetDistance(lb, rb);
        const int sLeft = pxgetDistance(lt, lb);
        const int sRight = pxgetDistance(rt, rb);
        // The shorter of each opposite pair is used, so one long side cannot hide a short one.
        // With m_dRatio 1.6, 330 by 200 gives 1.65 and passes; 400 by 200 gives 2.0, off by 0.4,
        // and fails.
        const int across = std::min(sTop, sBottom);
        const int down = std::min(sLeft, sRight);
        if (across < m_nMinWidth || down < m_nMinHeight) return 0;
        if (std::fabs(static_cast<double>(across) / down - m_dRatio) > 0.3) return 0;
    }

    // n sets how closely the card must match the guide, and larger values are stricter. A guide
    // 400 high with n = 8 lets the mean height of the top corners differ from the guide's top by
    // up to 50 either way. Values below 1 are refused before the division.
    if (n < 1) return 0;
    const int64_t dy = (static_cast<int64_t>(m_rcGuide.bottom) - m_rcGuide.top) / n;
    const int64_t dx = (static_cast<int64_t>(m_rcGuide.right) - m_rcGuide.left) / n;
    if (!Within(Mean2(lt.y, rt.y), m_rcGuide.top, dy) || !Within(Mean2(lb.y, rb.y), m_rcGuide.bottom, dy) ||
        !Within(Mean2(lt.x, lb.x), m_rcGuide.left, dx) || !Within(Mean2(rt.x, rb.x), m_rcGuide.right, dx))
        return 0;

    // Clamping comes after the checks, so they judge the corners as found. Each corner is limited
    // only towards its own outer edges, and x may equal width, or y height.
    if (finder == Finder::IdCard) {
        lt.x = std::max(lt.x, 0);
        lb.x = std::max(lb.x, 0);
        rt.x = std::min(rt.x, width);
        rb.x = std::min(rb.x, width);
        lt.y = std::max(lt.y, 0);
        rt.y = std::max(rt.y, 0);
        rb.y = std::min(rb.y, height);
        lb.y = std::min(lb.y, height);
    }
    // The output runs clockwise from the top left as seen in the image, unlike the index
    // arguments.
    const tagPOINT order[4] = {lt, rt, rb, lb};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = order[i].x;
        corners[i][1] = order[i].y;
    }
    return 1;
}

// Fills indexes as top, bottom, left, right, with -1 where nothing qualifies, so they must be
// reordered before going to the corner finders. The return value is 0 whatever was found.
int CPXLineDetector::pxfindFourLine(const std::vector<LIINE_INFO>& horizontal, const std::vector<LIINE_INFO>& vertical,
                                    int /*unused1*/, int /*unused2*/, int indexes[4]) {
    // The guide is scaled in place, and FindCorners later compares against this scaled region. Set
    // the guide afresh before another call: at a zoom of 0.5, a left of 100 becomes 50, then 25.
    m_rcGuide.left = TruncToInt(m_rcGuide.left * m_dZoom);
    m_rcGuide.top = TruncToInt(m_rcGuide.top * m_dZoom);
    m_rcGuide.right = TruncToInt(m_rcGuide.right * m_dZoom);
    m_rcGuide.bottom = TruncToInt(m_rcGuide.bottom * m_dZoom);
    const int64_t l = m_rcGuide.left, t = m_rcGuide.top, r = m_rcGuide.right, b = m_rcGuide.bottom;
    // A quarter of the guide's width bounds the search depth for all four sides, the top and
    // bottom included.
    const int64_t reach = (r - l) / 4;

    // Longest qualifying line in scan order; the scan ends at the first
    // qualifying line that reaches too far into the region.
    auto pick = [](const std::vector<LIINE_INFO>& list, bool fromBack, auto qualifies, auto tooFar) {
        int best = -1;
        int bestLength = 0;
        const int count = static_cast<int>(list.size());
        for (int k = 0; k < count; ++k) {
            const int i = fromBack ? count - 1 - k : k;
            const LIINE_INFO& line = list[static_cast<size_t>(i)];
            if (!qualifies(line)) continue;
            // Stopping here relies on lists sorted top to bottom or left to right, so that later
            // lines lie further in. Unsorted input could end the scan before a good line is seen.
            if (tooFar(line)) break;
            // The strict comparison keeps the first of equally long lines, the one nearer the
            // guide's edge in a sorted list. Testing best first lets even a zero length be chosen.
            if (best < 0 || line.length > bestLength) {
                best = i;
                bestLength = line.length;
            }
        }
        return best;
    };
    auto midX = [](const LIINE_INFO& s) { return static_cast<int64_t>(Mean2(s.x1, s.x2)); };
    auto midY = [](const LIINE_INFO& s) { return static_cast<int64_t>(Mean2(s.y1, s.y2)); };
    indexes[0] = pick(
        horizontal, false, [&](const LIINE_INFO& s) { return std::min(s.y1, s.y2) >= t && midX(s) >= l && midX(s) <= r; },
        [&](const LIINE_INFO& s) { return std::max(s.y1, s.y2) > t + reach; });
    // Scanned from the back so that the search starts at the guide's bottom edge and moves up; the
    // right side does the same from the right edge.
    indexes[1] = pick(
        horizontal, true, [&](const LIINE_INFO& s) { return std::max(s.y1, s.y2) <= b && midX(s) >= l && midX(s) <= r; },
        [&](const LIINE_INFO& s) { return std::min(s.y1, s.y2) < b - reach; });
    indexes[2] = pick(
        vertical, false, [&](const LIINE_INFO& s) { return std::min(s.x1, s.x2) >= l && midY(s) >= t && midY(s) <= b; },
        [&](const LIINE_INFO& s) { return std::max(s.x1, s.x2) > l + reach; });
    indexes[3] = pick(
        vertical, true, [&](const LIINE_INFO& s) { return std::max(s.x1, s.x2) <= r && midY(s) >= t && midY(s) <= b; },
        [&](const LIINE_INFO& s) { return std::min(s.x1, s.x2) < r - reach; });
    return 0;
}
