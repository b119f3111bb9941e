// Passport corner finder: the zone gives the page's place, size and
// direction; the best side line of each page edge gives the corners. When
// no zone or no edge line is found the card auto-crop's passport page is
// cut out instead.
#include <math.h>

#include <algorithm>
#include <climits>

#include "cardfind/RotateImage.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CornerPadding.h"
#include "crop/PassportZoneSearch.h"
#include "crop/ScanScale.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"
#include "image/geometry/Resize.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

// Saturates to the int range instead of wrapping, so coordinates computed in 64 bits can go back
// into tagRECT's fields without changing sign.
int Clamp32(int64_t v) { return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v))); }
// The comparisons are negated so that NaN, which fails any comparison, takes the first return and
// gives INT_MIN; casting NaN or an out-of-range double to int would be undefined.
int Clamp32(double v) {
    if (!(v > -2147483648.0)) return INT_MIN;
    if (!(v < 2147483647.0)) return INT_MAX;
    return static_cast<int>(v);
}
// Widening before the subtraction keeps extreme coordinates from overflowing int. No 1 is added,
// so a box with left 10 and right 40 is 30 wide.
int64_t Width(const tagRECT& r) { return static_cast<int64_t>(r.right) - r.left; }
int64_t Height(const tagRECT& r) { return static_cast<int64_t>(r.bottom) - r.top; }

struct ZoneMeasures {
    int64_t maxH = 0, maxW = 0, meanW = 0, meanH = 0;
};
// When CalMRZElem reports failure the measures all stay 0, so callers get margins of zero rather
// than half-filled values.
ZoneMeasures Measure(const std::vector<std::vector<tagRECT>>& zone) {
    int mh = 0, mw = 0, aw = 0, ah = 0;
    ZoneMeasures m;
    if (CCloudGeneral::CalMRZElem(zone, mh, mw, aw, ah)) m = ZoneMeasures{mh, mw, aw, ah};
    return m;
}

}  // namespace

// Makes the gray and 1-bit copies the search works on, by the depth of the source. A depth other
// than 24, 8 or 1 leaves both images unloaded, which the final check turns into a 0 result.
int CConfirmIDCardCorners::ImgGrayAndBinary(CRawImage& image, CRawImage& gray, CRawImage& bin) {
    gray.Unload();
    bin.Unload();
    if (image.m_nBitCount == 24) {
        image.TrueColorToGray(&gray, 0);
        image.TrueColorToGray(&bin, 0);
        // The null target makes this work in place: bin holds the gray copy from the step before
        // and becomes the 1-bit image.
        bin.GrayToBinary(nullptr, 6);
    } else if (image.m_nBitCount == 8) {
        gray = image;
        image.GrayToBinary(&bin, 6);
    } else if (image.m_nBitCount == 1) {
        image.BinToGray(&gray);
        bin = image;
    }
    return gray.HasPixels() && bin.HasPixels() && bin.m_nBitCount == 1 ? 1 : 0;
}

int CConfirmIDCardCorners::GetPassportMRZ(ZoneRows& zone, const CAutoLayout& layout, CRawImage& bin) {
    return SearchPassportZone(zone, layout, bin, 31);
}

// Element 0 of a row is the box of the whole line; the character boxes follow from index 1. A box
// of 600 by 30 gives 4 (text runs across), while 100 by 90 gives 5, because 100 is not above 1.2 *
// 90 = 108. An empty zone also gives 5.
int CConfirmIDCardCorners::GetPassportHorOrVer(const ZoneRows& zone) {
    if (zone.empty() || zone[0].empty()) return 5;
    const tagRECT& b = zone[0][0];
    return static_cast<double>(Width(b)) > 1.2 * static_cast<double>(Height(b)) ? 4 : 5;
}

// Joins the line boxes of the first two rows. Further rows are ignored, and an empty zone gives
// the zero rectangle.
tagRECT CConfirmIDCardCorners::GetMRZRect(const ZoneRows& zone) {
    if (zone.empty() || zone[0].empty()) return tagRECT{0, 0, 0, 0};
    tagRECT r = zone[0][0];
    if (zone.size() >= 2 && !zone[1].empty()) {
        const tagRECT& o = zone[1][0];
        r = tagRECT{std::min(r.left, o.left), std::min(r.top, o.top), std::max(r.right, o.right),
                    std::max(r.bottom, o.bottom)};
    }
    return r;
}

// Tells on which side of the page the zone lies by comparing it with the other text: 0 is bottom,
// 1 right, 2 top, 3 left. The sums of opposite sides are doubled centres, so no halving is needed.
// Equal centres fall to 2 or 3.
int CConfirmIDCardCorners::GetPassportDirect(tagRECT region, const ZoneRows& zone, int orientation) {
    if (zone.empty() || zone[0].empty()) return 0;
    const tagRECT& z = zone[0][0];
    if (orientation == 4)
        return static_cast<int64_t>(region.top) + region.bottom < static_cast<int64_t>(z.top) + z.bottom ? 0 : 2;
    return static_cast<int64_t>(region.left) + region.right < static_cast<int64_t>(z.left) + z.right ? 1 : 3;
}

bool CConfirmIDCardCorners::confirmTextLineRegion(tagRECT& region, const std::vector<TextLineInfo>& lines,
                                                  int orientation, bool check, int meanH, int meanW) {
    region = tagRECT{0, 0, 0, 0};
    if (meanH <= 0 || meanW <= 0 || lines.empty() || orientation < 0 || orientation > 5) return false;
    // GetPassportHorOrVer's 4 is even and means horizontal text, 5 is odd and means vertical; 0 to
    // 3 follow the same parity.
    const bool horizontal = orientation % 2 == 0;
    // Two lines count as neighbours when their x ranges or their y ranges touch, so sharing a
    // column or a row is enough, however far apart they are.
    auto overlapsAnother = [&lines](size_t i) {
        const tagRECT& a = lines[i].m_rcLine;
        for (size_t j = 0; j < lines.size(); ++j) {
            if (j == i) continue;
            const tagRECT& b = lines[j].m_rcLine;
            if ((a.left <= b.right && b.left <= a.right) || (a.top <= b.bottom && b.top <= a.bottom)) return true;
        }
        return false;
    };
    std::vector<tagRECT> boxes;
    for (size_t i = 0; i < lines.size(); ++i) {
        const tagRECT& r = lines[i].m_rcLine;
        const int64_t along = horizontal ? Width(r) : Height(r);
        const int64_t across = horizontal ? Height(r) : Width(r);
        const bool takes = horizontal ? (across > 7 || 2 * along >= meanW) : (across > 7 || 3 * along >= meanH);
        if (!takes) continue;
        const double limit = 1.5 * (horizontal ? meanW : meanH);
        if (static_cast<double>(along) <= limit && check && !overlapsAnother(i)) continue;
        boxes.push_back(r);
    }
    return confirmTextRegion(boxes, horizontal, region, meanH, meanW);
}

// Unites the boxes that are thick enough across the text. The first accepted box starts the union;
// beginning from the zero rectangle would drag the region to the image origin.
bool CConfirmIDCardCorners::confirmTextRegion(const std::vector<tagRECT>& boxes, bool horizontal, tagRECT& region,
                                              int meanH, int meanW) {
    bool any = false;
    tagRECT u{0, 0, 0, 0};
    for (const tagRECT& r : boxes) {
        // A box thinner than a third of the mean is skipped: with meanH 30, a height of 9 gives 27
        // and is dropped, a height of 10 is kept.
        if (horizontal ? Height(r) * 3 < meanH : Width(r) * 3 < meanW) continue;
        if (!any) u = r, any = true;
        else
            u = tagRECT{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                        std::max(u.bottom, r.bottom)};
    }
    region = u;
    return any && Width(u) > 0 && Height(u) > 0;
}

// Estimates the page box from the character size and the zone's place. It also evens out the row
// boxes in zone itself, and the later steps work with those changed boxes. Uses m_nImgWidth and
// m_nImgHeight, which must be set first.
int CConfirmIDCardCorners::CalPassportRegionBaseMRZ(tagRECT& page, ZoneRows& zone, int direction) const {
    page = tagRECT{0, 0, 0, 0};
    if (zone.empty() || zone[0].empty() || direction < 0 || direction > 3) return 0;
    ZoneMeasures m = Measure(zone);
    const bool horizontal = direction == 0 || direction == 2;
    int64_t b, c;
    if (horizontal) {
        // A maximum more than a quarter above the mean is taken for a stray box and replaced by
        // the mean. With meanH 20, a maxH of 26 is replaced since 20 < 24, while 25 is kept. With
        // both at 20, c is 640 and b is 909.
        if (m.meanH < 4 * (m.maxH - m.meanH)) m.maxH = m.meanH;
        c = 16 * (m.meanH + m.maxH);
        b = 2000 * (m.meanH + m.maxH) / 88;
    } else {
        // The same rule for vertical text, where character size is read from the widths. b is
        // always the page's extent in x and c in y, so the two formulas change places; the sides
        // keep the ratio 125 to 88.
        if (m.meanW < 4 * (m.maxW - m.meanW)) m.maxW = m.meanW;
        b = 16 * (m.meanW + m.maxW);
        c = 2000 * (m.meanW + m.maxW) / 88;
    }

    tagRECT ref = zone[0][0];
    if (zone.size() >= 2 && !zone[1].empty()) {
        tagRECT& e0 = zone[0][0];
        tagRECT& e1 = zone[1][0];
        const int64_t len0 = horizontal ? Width(e0) : Height(e0), len1 = horizontal ? Width(e1) : Height(e1);
        const int64_t tol = direction == 0 ? b : direction == 2 ? m.meanW : m.meanH;
        // Copies the extent along the text and leaves the other two sides alone, so the rows keep
        // their own places across the text.
        auto extent = [horizontal](tagRECT& to, const tagRECT& from) {
            if (horizontal) to.left = from.left, to.right = from.right;
            else to.top = from.top, to.bottom = from.bottom;
        };
        if (len0 > len1 + tol) {
            extent(e1, e0);
            // A second line much shorter than the first was read in part:
            // it takes the first one's characters.
            if (direction == 0 && static_cast<double>(len0) > 1.5 * static_cast<double>(len1)) {
                // The row copy below overwrites element 0, so the box is saved and put back. It
                // already has the first row's length, together with the second row's own top and
                // bottom.
                const tagRECT box = zone[1][0];
                zone[1] = zone[0];
                zone[1][0] = box;
            }
        } else if (direction != 0 && len1 > len0 + tol) {
            extent(e0, e1);
        }
        const tagRECT& a = zone[0][0];
        const tagRECT& d = zone[1][0];
        // Picks the row nearer the page edge on the zone's side, since the margins below are
        // measured from there: the lower row for 0, the right one for 1, the upper for 2, the left
        // for 3.
        switch (direction) {
            case 0: ref = d.bottom > a.bottom ? d : a; break;
            case 2: ref = a.top < d.top ? a : d; break;
            case 1: ref = d.right > a.right ? d : a; break;
            default: ref = a.left < d.left ? a : d; break;
        }
    }
    const int64_t L = ref.left, T = ref.top, R = ref.right, B = ref.bottom;
    const int64_t W1 = static_cast<int64_t>(m_nImgWidth) - 1, H1 = static_cast<int64_t>(m_nImgHeight) - 1;
    auto lo = [](int64_t v) { return std::max<int64_t>(1, v); };
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    // Sides are set in an order that matters, because a far side is derived from the near one
    // after clamping. For direction 0 with b 909, c 640 and a row at left 100, right 900, bottom
    // 700 in a 1200 by 1000 image: left is 100 - 43 = 57, top 700 - 589 = 111, right 900 + 65 =
    // 965, and bottom 111 + 640 = 751.
    switch (direction) {
        case 0:
            left = lo(L - 6 * b / 125);
            top = lo(B - 81 * c / 88);
            right = std::min(W1, R + 9 * b / 125);
            bottom = std::min(H1, std::max(B, top + c));
            break;
        case 1:
            top = lo(T - 9 * c / 125);
            right = std::min(W1, std::max(R + b / 11, R + m.meanW));
            left = lo(std::min(L, right - b));
            bottom = std::min(H1, std::max(B + 2 * m.meanH, top + c));
            break;
        case 2:
            left = lo(L - 9 * b / 125);
            top = lo(T - c / 11);
            right = std::min(W1, std::max(R + 2 * m.meanW, left + b));
            bottom = std::min(H1, std::max(B, top + c));
            break;
        default:
            left = lo(std::min(L - 2 * m.meanW, L - b / 11));
            top = lo(T - 6 * c / 125);
            right = std::min(W1, std::max(R, left + b));
            bottom = std::min(H1, std::max(B + 2 * m.meanH, top + c));
            break;
    }
    page = tagRECT{Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
    // Clamping to the image can leave no area. The page is written even then, so the return value
    // must be checked before using it.
    return right > left && bottom > top ? 1 : 0;
}

// Brackets where each page edge may lie: inner is drawn in from the zone or page, outer is pushed
// out from the page. The inner side opposite the zone comes from the page estimate, as the zone
// says nothing about it directly: top for direction 0, left for 1, bottom for 2, right for 3.
int CConfirmIDCardCorners::CalMinMaxROIBaseTextRegionMRZ(tagRECT& inner, tagRECT& outer, tagRECT /*region*/,
                                                        tagRECT page, const ZoneRows& zone, int direction) const {
    if (direction < 0 || direction > 3) return 0;
    const ZoneMeasures m = Measure(zone);
    int64_t u = 0, n = 0;
    for (const std::vector<tagRECT>& row : zone)
        for (size_t i = 1; i < row.size(); ++i) {
            const int64_t h = Height(row[i]);
            u = std::max(u, h) + h;
            ++n;
        }
    // With no character boxes n is 0; raising the divisor to 1 avoids a division by zero and
    // leaves u at 0, so the margins built on it vanish.
    u /= std::max<int64_t>(n, 1);
    const tagRECT Z = GetMRZRect(zone);
    const double Wm = static_cast<double>(m.meanW), Wx = static_cast<double>(m.maxW), U = static_cast<double>(u);
    const tagRECT& P = page;
    double in[4], out[4];
    switch (direction) {
        case 0:
            in[0] = Z.left + 2 * Wm, in[1] = P.top + 7 * U, in[2] = Z.right - 2 * Wm, in[3] = Z.bottom - U;
            out[0] = P.left - 4 * Wx, out[1] = P.top - 7 * U, out[2] = P.right + 3 * Wm, out[3] = P.bottom + 3 * U;
            break;
        case 1:
            in[0] = P.left + 7.5 * Wm, in[1] = Z.top + 2 * U, in[2] = Z.right - 2 * Wm, in[3] = Z.bottom - 2 * U;
            out[0] = P.left - 5 * Wx, out[1] = P.top - 2 * U, out[2] = P.right + 2 * Wm, out[3] = P.bottom + 3 * U;
            break;
        case 2:
            in[0] = Z.left + 2 * Wm, in[1] = Z.top + 2 * U, in[2] = Z.right - 2 * Wm, in[3] = P.bottom - 4.5 * U;
            out[0] = P.left - 3 * Wx, out[1] = P.top - 3 * U, out[2] = P.right + 3 * Wm, out[3] = P.bottom + 3 * U;
            break;
        default:
            in[0] = Z.left + 2 * Wm, in[1] = Z.top + 2 * U, in[2] = P.right - 4 * Wm, in[3] = Z.bottom - 2 * U;
            out[0] = P.left - 2 * Wx, out[1] = P.top - 2 * U, out[2] = P.right + 5 * Wm, out[3] = P.bottom + 4 * U;
            break;
    }
    // inner is held to the int range alone, while outer is also held within the image, from 1 to
    // the last column or row.
    inner = tagRECT{Clamp32(in[0]), Clamp32(in[1]), Clamp32(in[2]), Clamp32(in[3])};
    const double W1 = static_cast<double>(m_nImgWidth) - 1, H1 = static_cast<double>(m_nImgHeight) - 1;
    auto clamp = [](double v, double hi) { return Clamp32(std::max(1.0, std::min(hi, v))); };
    outer = tagRECT{clamp(out[0], W1), clamp(out[1], H1), clamp(out[2], W1), clamp(out[3], H1)};
    return 1;
}

// Gives the deviation in degrees from the direction the edge should have: vertical for edges 1 and
// 2, horizontal otherwise. An angle of 178 is 2 off for edge 3 but 88 off for edge 1.
int CConfirmIDCardCorners::calLineInterAngle(const LIINE_INFO& line, int edge) {
    const int64_t a = line.angle;
    if (edge == 1 || edge == 2) return Clamp32(static_cast<int64_t>(std::min(llabs(a - 90), llabs(a - 270))));
    return Clamp32(static_cast<int64_t>(std::min({llabs(a), llabs(a - 180), llabs(a - 360)})));
}

// Scores the candidates for one edge (1 left, 2 right, 3 top, otherwise bottom) by closeness to
// the page estimate and by length. No line is dropped here; an empty input leaves scored empty,
// which FilterPassportEdgeLine then reports as 0.
int CConfirmIDCardCorners::SelectEdgeLinePassport(std::vector<LIINE_INFO>& scored, tagRECT page, tagRECT inner,
                                                  const std::vector<LIINE_INFO>& lines, int edge) {
    scored.clear();
    if (lines.empty()) return 0;
    scored = lines;
    for (LIINE_INFO& l : scored) {
        l.deviation = calLineInterAngle(l, edge);
        const int64_t cx = (static_cast<int64_t>(l.x1) + l.x2) / 2, cy = (static_cast<int64_t>(l.y1) + l.y2) / 2;
        int64_t p, q, centre;
        bool inside;
        switch (edge) {
            case 1: p = page.left, q = inner.left, centre = cx, inside = cx >= inner.left; break;
            case 2: p = page.right, q = inner.right, centre = cx, inside = cx <= inner.right; break;
            case 3: p = page.top, q = inner.top, centre = cy, inside = cy >= inner.top; break;
            default: p = page.bottom, q = inner.bottom, centre = cy, inside = cy <= inner.bottom; break;
        }
        const int64_t a = llabs(p - centre), d = llabs(p - q);
        int64_t score = 52 * (d - a) + 48 * static_cast<int64_t>(l.length);
        if (inside) score >>= 1;
        l.score = Clamp32(score);
    }
    // The stable sort keeps lines that compare equal in the detector's order, so the choice is
    // repeatable.
    std::stable_sort(scored.begin(), scored.end(), reSort_line_score);
    return 1;
}

// Tells whether the band between a and b holds a real amount of text. Modes 0 and 2 take the band
// as a y range, others as an x range; a and b may come in either order.
bool CConfirmIDCardCorners::IsHaveTextLine(const std::vector<TextLineInfo>& lines, int a, int b, int mode, int meanW,
                                           int meanH) {
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    const bool horizontal = mode == 0 || mode == 2;
    int64_t sum = 0;
    for (const TextLineInfo& t : lines) {
        const tagRECT& r = t.m_rcLine;
        if (horizontal ? (r.bottom < lo || r.top > hi) : (r.right < lo || r.left > hi)) continue;
        sum += horizontal ? Width(r) : Height(r);
        if (horizontal) {
            if (sum > 5 * static_cast<int64_t>(meanW) && static_cast<double>(Height(r)) > 0.7 * meanH) return true;
        } else {
            if (sum > 7 * static_cast<int64_t>(meanH) && static_cast<double>(Width(r)) > 0.7 * meanW) return true;
        }
    }
    return false;
}

// Removes candidates that contradict the zone's position and lowers those with text beyond them,
// then ranks the rest again. The caller's lines are reordered in place, and m_dSkewAngle must
// already be set. Returns 0 when no candidate is left.
int CConfirmIDCardCorners::FilterPassportEdgeLine(std::vector<LIINE_INFO>& scored, const ZoneRows& zone,
                                                  std::vector<TextLineInfo>& lines, int direction, int edge,
                                                  tagRECT page) const {
    if (scored.empty() || zone.empty() || zone[0].empty()) {
        scored.clear();
        return 0;
    }
    const bool horizontal = direction == 0 || direction == 2;
    std::stable_sort(lines.begin(), lines.end(), [horizontal](const TextLineInfo& x, const TextLineInfo& y) {
        return horizontal ? x.m_rcLine.top < y.m_rcLine.top : x.m_rcLine.left < y.m_rcLine.left;
    });
    int64_t z = horizontal ? Width(zone[0][0]) : Height(zone[0][0]);
    if (zone.size() == 2 && !zone[1].empty()) z = (z + (horizontal ? Width(zone[1][0]) : Height(zone[1][0]))) / 2;
    const ZoneMeasures m = Measure(zone);
    const tagRECT Z = GetMRZRect(zone);
    const int64_t pageWidth = Width(page);
    const int Wm = Clamp32(m.meanW), Hm = Clamp32(m.meanH);
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : scored) {
        const int64_t len = l.length;
        // A candidate shorter than a tenth of the zone's row length is too small to stand for a
        // page edge: for a row of 800, anything under 80 goes.
        if (len * 10 < z) continue;
        const int64_t xmin = std::min(l.x1, l.x2), xmax = std::max(l.x1, l.x2);
        const int64_t ymin = std::min(l.y1, l.y2), ymax = std::max(l.y1, l.y2);
        // Text in the tested strip suggests the line lies within the page rather than on its
        // border. The score is quartered instead of the line being dropped, so it can still win if
        // nothing better exists.
        auto text = [&](int64_t a, int64_t b, int mode) {
            if (IsHaveTextLine(lines, Clamp32(a), Clamp32(b), mode, Wm, Hm)) l.score /= 4;
        };
        bool keep = true;
        const int d = direction;
        // An edge beside or behind the zone must clear it by about a character. The 0.95 allows
        // some slack: for edge 1 with Z.left 200 and meanW 20, xmin 190 becomes 180 and passes,
        // 191 becomes 181 and fails. In direction 0 the left and right edges get no test here.
        switch (edge) {
            case 1:
                if (d == 1) text(std::max<int64_t>(0, Clamp32(static_cast<double>(xmin) - 1.5 * Wm)), xmax, 1);
                else if (d == 2 || d == 3) keep = Clamp32(0.95 * static_cast<double>(xmin)) <= Z.left - m.meanW;
                break;
            case 2:
                if (d == 1 || d == 2) keep = xmax >= Z.right + m.meanW;
                else if (d == 3) text(xmin, std::max<int64_t>(xmax + Wm, static_cast<int64_t>(m_nImgWidth) - 1), 1);
                break;
            case 3:
                if (d == 0) {
                    // A top line must span at least 1/5.5 of the page width: for 909, a length of
                    // 165 is dropped and 166 stays. One within 9 pixels of the estimated top skips
                    // the text test.
                    if (static_cast<double>(len) * 5.5 < static_cast<double>(pageWidth)) keep = false;
                    else if (llabs((ymin + ymax) / 2 - page.top) > 9)
                        text(std::max<int64_t>(0, ymin - m.maxH), ymax, 0);
                } else {
                    keep = Clamp32(0.95 * static_cast<double>(ymin)) <= Z.top - m.maxH;
                }
                break;
            default:
                if (d == 0) {
                    if (len * 5 < pageWidth) keep = false;
                    else if (ymax < Z.bottom + 2 * m.meanH) {
                        // A line this close under the zone may follow the characters instead of
                        // the page border, so it must agree with the page skew within 2.5 degrees.
                        // Angles above 180 are folded first, since a line has no sense of
                        // direction.
                        const double a = l.angle > 180 ? l.angle - 180 : l.angle;
                        keep = fabs(a - m_dSkewAngle) <= 2.5;
                    }
                } else if (d == 2) {
                    text(ymin, std::min<int64_t>(ymax + m.maxH, m_nImgHeight), 0);
                } else {
                    keep = ymax >= Z.bottom + m.meanH;
                }
                break;
        }
        if (keep) kept.push_back(l);
    }
    // The text test may have changed scores, so the earlier order no longer holds; the caller
    // takes element 0 as the winner.
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    scored.swap(kept);
    return scored.empty() ? 0 : 1;
}

// Crosses the four edge lines and returns the corners as top left, top right, bottom left, bottom
// right of the upright page. If a corner needs room outside the image, the image is enlarged with
// white and the corners refer to the enlarged one. On -128 the corner list is empty.
int CConfirmIDCardCorners::ConfirmPassportCorners(std::vector<tagPOINT>& corners, CRawImage& image, bool& expanded,
                                                  const LIINE_INFO& left, const LIINE_INFO& top,
                                                  const LIINE_INFO& right, const LIINE_INFO& bottom,
                                                  int direction) const {
    corners.clear();
    expanded = false;
    auto cross = [](const LIINE_INFO& a, const LIINE_INFO& b) {
        return GetCrossPoint(tagPOINT{a.x1, a.y1}, tagPOINT{a.x2, a.y2}, tagPOINT{b.x1, b.y1}, tagPOINT{b.x2, b.y2});
    };
    tagPOINT p[4] = {cross(left, top), cross(right, top), cross(left, bottom), cross(right, bottom)};
    const CornerPads pads = PadsForCorners(p, image.m_nWidth, image.m_nHeight);
    if (pads.Any()) {
        expanded = true;
        int64_t extra = 0;
        if (image.m_nBitCount == 8) {
            const int64_t canvas = static_cast<int64_t>(image.m_nWidth) + pads.left + pads.right;
            const int64_t d = pads.left + image.m_nLineBytes - ((canvas + 3) / 4) * 4;
            if (d >= 0) extra = d + 1;
        }
        if (!ExpandToWhite(image, image, pads, extra) || !ShiftCorners(p, pads)) return -128;
    }
    // Renames the corners so that the zone ends up at the bottom. For direction 1 the zone is on
    // the right, so the image's bottom left becomes the page's top left, and the right-hand
    // corners become its bottom.
    static const int kOrder[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    const int d = direction >= 0 && direction <= 3 ? direction : 0;
    for (int i = 0; i < 4; ++i) corners.push_back(p[kOrder[d][i]]);
    return 0;
}

// Cuts the page out with the general card finder: detect on a scaled copy, crop the full-size
// image, turn it upright, level it and resize. The crop must precede the turn because the
// rectangle is in the unturned image's coordinates.
int CConfirmIDCardCorners::PassportNoFindMRZProcess(CRawImage& image, int width, int height) {
    if (!image.HasPixels()) return -134;
    const int W = image.m_nWidth, H = image.m_nHeight;
    const float s = ScanPreScaleFactor(5, static_cast<int64_t>(W) * H);
    CRawImage scaled;
    if (s != 1.0f) {
        if (!CImageScale::ImageScale(&image, &scaled, s, s, true) || !scaled.HasPixels()) return -134;
    } else {
        scaled = image;
    }
    CAutoCrop crop;
    if (!crop.AutoCrop(scaled, 5) || crop.m_vecCardRect.empty()) return -134;
    tagRECT rc = crop.m_vecCardRect[0];
    // The rectangle was found in the scaled copy, so it is divided by s to return to full-size
    // pixels and then held inside the image. At s 0.5 a left of 100 becomes 200.
    if (fabsf(s - 1.0f) > 0.000001f) {
        rc.left = std::max(1, Clamp32(static_cast<double>(rc.left / s)));
        rc.top = std::max(1, Clamp32(static_cast<double>(rc.top / s)));
        rc.right = std::min(W - 1, Clamp32(static_cast<double>(rc.right / s)));
        rc.bottom = std::min(H - 1, Clamp32(static_cast<double>(rc.bottom / s)));
    }
    const int kind = crop.m_vecCardKind.empty() ? 0 : crop.m_vecCardKind[0];
    if (kind == 4) {
        // Moves the bottom down by at most 20 pixels, or by half the space left when that is 20 or
        // less: a gap of 12 adds 6, a gap of 300 adds 20.
        const int64_t gap = static_cast<int64_t>(H) - rc.bottom;
        rc.bottom = Clamp32(std::min<int64_t>(static_cast<int64_t>(H) - 1, rc.bottom + (gap <= 20 ? gap / 2 : 20)));
    }
    if (!image.Crop(nullptr, rc)) return -134;
    int code = kind == 0 ? CIPRotateImage().JudgeDirect(image, crop.m_bHorizontal ? 2 : 1) : kind - 1;
    // Codes 1 and 3 are exchanged before the rotation, so kind 4 gives 3 and then 1. Anything
    // outside 0 to 3 becomes 0, which also keeps a negative code from reaching the unsigned cast.
    if (code == 1) code = 3;
    else if (code == 3) code = 1;
    else if (code != 0 && code != 2) code = 0;
    if (!image.Rotate(nullptr, static_cast<unsigned long>(code), 0.0)) return -134;
    const float a = crop.m_vecCardAngle.empty() ? 0.0f : crop.m_vecCardAngle[0];
    // Tilts below the lower bound are left as they are, and so are those above the upper one; the
    // sign does not matter for the test.
    if (fabsf(a) >= 0.017f && fabsf(a) <= 0.3f) image.RotateEx(nullptr, 0, a, 1, 0, 1);
    ReSizeImage resize;
    resize.SetReSizeParams(width, height);
    resize.Process(&image);
    return 0;
}

// Runs the whole search and replaces image with the page warped to width by height. A missing zone
// or an edge without candidates leads to the card finder; other failures return their own negative
// code.
int CConfirmIDCardCorners::FindCornersCloudOrMBPassport(CRawImage& image, int width, int height) {
    if (!image.HasPixels()) return -101;
    // Kept so that the fallback starts from the input as it came, whatever the earlier steps did
    // to image.
    const CRawImage untouched(image);
    m_nImgWidth = image.m_nWidth;
    m_nImgHeight = image.m_nHeight;
    CRawImage gray, bin;
    if (!ImgGrayAndBinary(image, gray, bin)) return -101;
    CAutoLayout layout;
    if (!fullImage(bin, layout, tagRECT{1, 1, m_nImgWidth - 1, m_nImgHeight - 1}, true)) return -120;
    ZoneRows zone;
    auto fallback = [&]() {
        image = untouched;
        return PassportNoFindMRZProcess(image, width, height);
    };
    if (!GetPassportMRZ(zone, layout, bin)) return fallback();
    std::vector<TextLineInfo> lines;
    judgetCardHorOrVer(layout, lines);
    const int orientation = GetPassportHorOrVer(zone);
    tagRECT region;
    if (!confirmTextLineRegion(region, lines, orientation, true, m_nTextLineHeight, m_nTextLineWidth)) return -103;
    const int direction = GetPassportDirect(region, zone, orientation);
    tagRECT page;
    if (!CalPassportRegionBaseMRZ(page, zone, direction)) return -131;

    CRawImage pageImage;
    image.Crop(&pageImage, page);
    // Turns the slope into degrees on a 0 to 180 scale for comparison with line angles: a slope of
    // 0.05 is 2.86 degrees and becomes 177.14, while -0.05 becomes 2.86. An empty crop counts as
    // no skew.
    const double a = atan(pageImage.HasPixels() ? pageImage.DetectSkew() : 0.0) * 180 / 3.141592653589793;
    m_dSkewAngle = a > 0 ? 180 - a : fabs(a);

    tagRECT inner, outer;
    if (!CalMinMaxROIBaseTextRegionMRZ(inner, outer, region, page, zone, direction)) return -132;
    std::vector<LIINE_INFO> found[4];  // left, top, right, bottom as the detector fills them
    int flags[4] = {0, 0, 0, 0};
    m_lineDetector.pxDetectCardLineBaseLSDFourEdge(gray, page, inner, outer, 0.8, found[0], found[1], found[2],
                                                   found[3], flags, false);
    // Edges in the order left, right, top, bottom with their codes.
    const int edges[4] = {1, 2, 3, 4};
    // The detector's lists run left, top, right, bottom, while edges runs left, right, top,
    // bottom; this table maps one order to the other. best follows edges, which is why the corner
    // call below passes 0, 2, 1, 3.
    const int lists[4] = {0, 2, 1, 3};
    std::vector<LIINE_INFO> best[4];
    for (int i = 0; i < 4; ++i) {
        SelectEdgeLinePassport(best[i], page, inner, found[lists[i]], edges[i]);
        // All four edges are needed to cross corners, so the first one without a surviving line
        // ends the attempt. Passing this test also guarantees that best[i][0] exists.
        if (!FilterPassportEdgeLine(best[i], zone, lines, direction, edges[i], page)) return fallback();
    }
    const int r = ConfirmPassportCorners(m_vecCorners, image, m_bExpanded, best[0][0], best[2][0], best[1][0],
                                         best[3][0], direction);
    if (r != 0) return r;
    // The warp goes to a separate image, so on -136 the input is not replaced, though it may
    // already carry the white margin added for the corners.
    CRawImage warped;
    const std::vector<tagPOINT>& c = m_vecCorners;
    if (!image.PerspectiveTransform(&warped, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y, width,
                                    height) ||
        !warped.HasPixels())
        return -136;
    image = warped;
    return 0;
}
