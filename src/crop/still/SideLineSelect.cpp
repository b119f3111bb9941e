// Cleaning the side-line lists, pairing parallel lines into four-line
// candidates, ranking them, and the chain of selectors.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <utility>

#include "crop/ConfirmIDCardCorners.h"
#include "crop/still/CloudGeneral.h"

namespace {

// The sum is formed in 64 bits, so two large coordinates cannot overflow before halving. The shift
// rounds towards minus infinity: ends at -3 and 0 give -2.
int32_t MidX(const LIINE_INFO& l) { return static_cast<int32_t>((static_cast<int64_t>(l.x1) + l.x2) >> 1); }
int32_t MidY(const LIINE_INFO& l) { return static_cast<int32_t>((static_cast<int64_t>(l.y1) + l.y2) >> 1); }

// remove_if wants the lines to drop, so the predicate is negated. The surviving lines keep their
// relative order.
template <typename Keep>
void KeepIf(std::vector<LIINE_INFO>& list, Keep keep) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const LIINE_INFO& l) { return !keep(l); }), list.end());
}

// The slot order left, right, top, bottom is fixed here, and only the lines are set. Perimeter,
// corners, support and score are still blank until ScoreCandidate has run its check.
FOUR_LIINES Candidate(const LIINE_INFO& left, const LIINE_INFO& right, const LIINE_INFO& top,
                      const LIINE_INFO& bottom) {
    FOUR_LIINES c{};
    c.lines[0] = left;
    c.lines[1] = right;
    c.lines[2] = top;
    c.lines[3] = bottom;
    return c;
}

}  // namespace

bool CCloudGeneral::sort_x(const LIINE_INFO& a, const LIINE_INFO& b) { return CConfirmIDCardCorners::sort_x(a, b); }
bool CCloudGeneral::sort_y(const LIINE_INFO& a, const LIINE_INFO& b) { return CConfirmIDCardCorners::sort_y(a, b); }

// The camera-frame finder normalises its lists the same way.
void CCloudGeneral::ResetLinePoint(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H) {
    CConfirmIDCardCorners::ResetLinePoint(V, H);
}

// Drops a line when its angle is above 9 or when either end lies strictly inside rc grown by 10
// pixels and clipped to the working image. With rc.left = 100 the limit is 90, so an end at x = 91
// can count as inside and one at x = 90 cannot. A line that crosses the whole rectangle with both
// ends outside it is kept. The lists are changed for good, so SelectLineProcess calls this after
// its first stage.
void CCloudGeneral::FilterLines(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H) const {
    if (V.empty() && H.empty()) return;
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(rc.left) - 10);
    const int64_t top = std::max<int64_t>(0, static_cast<int64_t>(rc.top) - 10);
    const int64_t right = std::min<int64_t>(m_nWorkWidth - 1, static_cast<int64_t>(rc.right) + 10);
    const int64_t bottom = std::min<int64_t>(m_nWorkHeight - 1, static_cast<int64_t>(rc.bottom) + 10);
    const auto inside = [&](int x, int y) { return left < x && x < right && top < y && y < bottom; };
    const auto keep = [&](const LIINE_INFO& l) {
        return l.angle <= 9 && !inside(l.x1, l.y1) && !inside(l.x2, l.y2);
    };
    KeepIf(V, keep);
    KeepIf(H, keep);
}

// A line goes when two things hold together: one end lies in the outer tenth of the image on its
// own side, and ProdCheckLine reports white just beyond it. For a working height of 480, a top
// line with an end at y = 47 is tested, while one with both ends at 48 or lower in the image is
// kept without sampling.
void CCloudGeneral::FiltRoteLine(const CRawImage& gray, std::vector<LIINE_INFO>& L, std::vector<LIINE_INFO>& R,
                                 std::vector<LIINE_INFO>& T, std::vector<LIINE_INFO>& B) const {
    if (gray.IsEmpty()) return;
    const double nearY = 0.1 * m_nWorkHeight, farY = 0.9 * m_nWorkHeight;
    const double nearX = 0.1 * m_nWorkWidth, farX = 0.9 * m_nWorkWidth;
    KeepIf(T, [&](const LIINE_INFO& l) { return !((l.y1 < nearY || l.y2 < nearY) && ProdCheckLine(gray, l, 0)); });
    KeepIf(B, [&](const LIINE_INFO& l) { return !((l.y1 > farY || l.y2 > farY) && ProdCheckLine(gray, l, 1)); });
    KeepIf(L, [&](const LIINE_INFO& l) { return !((l.x1 < nearX || l.x2 < nearX) && ProdCheckLine(gray, l, 2)); });
    KeepIf(R, [&](const LIINE_INFO& l) { return !((l.x1 > farX || l.x2 > farX) && ProdCheckLine(gray, l, 3)); });
}

namespace {

// A sample position as the line's float arithmetic gives it; false when it
// is not a finite value within the int range (the sample is then skipped).
bool SampleAt(float v, int offset, int& out) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The check has to come before the cast, because converting an out-of-range float to an
    // integer is undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
    // The cast cuts towards zero before the offset is added: 7.9 with offset -5 gives 2. The
    // 64-bit sum lets the next line catch a result beyond the int range.
    const int64_t p = static_cast<int64_t>(static_cast<int32_t>(v)) + offset;
    if (p < INT32_MIN || p > INT32_MAX) return false;
    out = static_cast<int>(p);
    return true;
}

}  // namespace

// Averages pixels taken 5 pixels outwards from the line and returns true when they are nearly
// white. FiltRoteLine passes side 0 for top, 1 for bottom, 2 for left and 3 for right. Top and
// bottom lines are walked along x, left and right lines along y. True leads to removal there, so
// an exactly vertical left or right line, which returns false at once, is kept.
bool CCloudGeneral::ProdCheckLine(const CRawImage& gray, LIINE_INFO line, int side) {
    if (side < 0 || side > 3) return false;
    const bool across = side >= 2;
    if (across && line.x1 == line.x2) return false;
    // No pixel, no sample.
    if (gray.IsEmpty()) return true;
    // One byte per pixel is read: other depths never count as white.
    if (gray.m_nBitCount != 8) return false;
    const int width = gray.m_nWidth, height = gray.m_nHeight;
    int64_t sum = 0, count = 0;
    // Positions outside the image are neither summed nor counted, so the mean covers real pixels
    // alone.
    const auto sample = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        sum += gray.m_lpRows[y][x];
        ++count;
    };
    if (line.x1 != line.x2) {
        // Slope and intercept of y = kx + c. The walk along x uses them directly; the walk along y
        // turns them round to x = (y - c) / k.
        const float k = static_cast<float>(line.y1 - line.y2) / static_cast<float>(line.x1 - line.x2);
        const float c = static_cast<float>(line.y1) - k * static_cast<float>(line.x1);
        if (!across) {
            const int offset = side == 0 ? -5 : 5;
            // Every tenth column is sampled and the far end is excluded: a line from x = 0 to x =
            // 35 gives samples at 0, 10, 20 and 30. The 64-bit counter cannot wrap when the end is
            // close to the int limit.
            for (int64_t x = std::min(line.x1, line.x2); x < std::max(line.x1, line.x2); x += 10) {
                int y;
                if (SampleAt(c + k * static_cast<float>(x), offset, y)) sample(static_cast<int>(x), y);
            }
        } else {
            const int offset = side == 2 ? -5 : 5;
            for (int64_t y = std::min(line.y1, line.y2); y < std::max(line.y1, line.y2); y += 10) {
                int x;
                if (k != 0.0f && SampleAt((static_cast<float>(y) - c) / k, offset, x)) sample(x, static_cast<int>(y));
            }
        }
    }
    // Without a single sample the outside counts as white. A level top line at y = 3 is sampled at
    // y = -2, finds no pixels and returns true, so FiltRoteLine drops it.
    if (count == 0) return true;
    // Integer division cuts the mean, so 246.9 becomes 246 and fails. The sum has to reach 247
    // times the count.
    return sum / count >= 247;
}

// Works on angles as measured round the circle, where upright means near 90 or 270 and level near
// 0, 180 or 360. It therefore has to run before reCheck4LAngle: that turns an upright 92 into 2,
// which the test here would throw out.
void CCloudGeneral::FiltBigAngleLine(std::vector<LIINE_INFO>& L, std::vector<LIINE_INFO>& R,
                                     std::vector<LIINE_INFO>& T, std::vector<LIINE_INFO>& B) {
    const auto upright = [](const LIINE_INFO& l) { return abs(l.angle - 90) <= 14 || abs(l.angle - 270) <= 14; };
    const auto level = [](const LIINE_INFO& l) { return l.angle < 10 || l.angle > 350 || abs(l.angle - 180) <= 9; };
    KeepIf(L, upright);
    KeepIf(R, upright);
    KeepIf(T, level);
    KeepIf(B, level);
}

// Folds directions that differ by half a turn onto one small signed tilt from the side's own axis,
// so that later code can compare abs(angle) with a limit. For level sides 178 becomes -2 and 357
// becomes -3; for upright sides 88 becomes -2 and 272 becomes 2. Angles outside the listed ranges
// are left as they are.
void CCloudGeneral::reCheck4LAngle(std::vector<LIINE_INFO>& list, bool horizontal) {
    for (LIINE_INFO& l : list) {
        const int a = l.angle;
        if (horizontal) {
            if (a >= 135 && a <= 225) l.angle = a - 180;
            else if (a >= 315) l.angle = a - 360;
        } else {
            if (a >= 45 && a <= 135) l.angle = a - 90;
            else if (a >= 225 && a <= 315) l.angle = a - 270;
        }
    }
}

// Tells whether b, extended, meets a's extension at or beyond a's ends instead of cutting through
// it. With a running from x = 100 to 300, a crossing at 310 passes and one at 250 fails. The test
// relies on a.x1 being less than a.x2. A line a spanning 9 pixels or less in x is refused, since
// it has too little width to judge by.
bool CCloudGeneral::CheckBotLineValid(LIINE_INFO a, LIINE_INFO b) {
    if (llabs(static_cast<int64_t>(a.x1) - a.x2) <= 9) return false;
    const tagPOINT p = GetCrossPoint(tagPOINT{a.x1, a.y1}, tagPOINT{a.x2, a.y2}, tagPOINT{b.x1, b.y1},
                                     tagPOINT{b.x2, b.y2});
    return p.x <= a.x1 || p.x >= a.x2;
}

// Gives the union of the key-line boxes and a baseline along their bottoms. With fewer than two
// boxes it returns 0 and leaves both outputs untouched. The boxes are sorted through a reference,
// so the member list itself is reordered.
int CCloudGeneral::GetIDRectAndLine(tagRECT& rect, LIINE_INFO& line) {
    std::vector<tagRECT>& boxes = m_vecKeyLineRects;
    if (boxes.size() < 2) return 0;
    std::stable_sort(boxes.begin(), boxes.end(), sort_rcx);
    rect = boxes[0];
    for (const tagRECT& b : boxes) {
        rect.left = std::min(rect.left, b.left);
        rect.top = std::min(rect.top, b.top);
        rect.right = std::max(rect.right, b.right);
        rect.bottom = std::max(rect.bottom, b.bottom);
    }
    line = LIINE_INFO{};
    // The baseline starts at the second box in sorted order and ends at the last one. With exactly
    // two boxes both ends come from the same box and the line is level.
    line.x1 = boxes[1].left;
    line.y1 = boxes[1].bottom;
    line.x2 = std::min(m_nWorkWidth - 1, boxes.back().right);
    line.y2 = boxes.back().bottom;
    const int64_t dx = static_cast<int64_t>(line.x2) - line.x1, dy = static_cast<int64_t>(line.y2) - line.y1;
    if (dx == 0) {
        line.angle = line.y1 < line.y2 ? 270 : 90;
    } else if (dy == 0) {
        line.angle = line.x1 < line.x2 ? 0 : 180;
    } else {
        // Whole degrees, cut towards zero, and negative when the line falls to the right in image
        // coordinates. For dx = 200 and dy = 10 the arctangent is 2.86, giving -2. This agrees
        // with the folded angles from reCheck4LAngle, so SelectCardLines can subtract one from the
        // other.
        line.angle = static_cast<int>(atan(static_cast<double>(llabs(dy)) / static_cast<double>(llabs(dx))) * 180.0 /
                                      3.1415926);
        if (dy > 0 && dx > 0) line.angle = -line.angle;
    }
    return 1;
}

// ---- Pairing ----

template <typename Visit>
void CCloudGeneral::ForEachPairCandidate(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                         Visit&& visit) const {
    // Pairs lines that enclose rc: the left midpoint at or before rc.left with the right one at or
    // past rc.right, and likewise for top and bottom. Both lists are sorted in place, so callers
    // get them back reordered.
    if (V.size() < 2 || H.size() < 2) return;
    std::stable_sort(V.begin(), V.end(), sort_x);
    std::stable_sort(H.begin(), H.end(), sort_y);
    std::vector<std::pair<size_t, size_t>> vp, hp;
    for (size_t i = 0; i < V.size(); ++i)
        for (size_t j = i + 1; j < V.size(); ++j)
            if (MidX(V[i]) <= rc.left && MidX(V[j]) >= rc.right) vp.emplace_back(i, j);
    const double minGap = 0.7 * (static_cast<double>(rc.bottom) - rc.top);
    for (size_t i = 0; i < H.size(); ++i)
        for (size_t j = i + 1; j < H.size(); ++j)
            if (MidY(H[i]) <= rc.top && MidY(H[j]) >= rc.bottom &&
                static_cast<double>(MidY(H[j])) - MidY(H[i]) >= minGap)
                hp.emplace_back(i, j);
    // Visits the full product of the vertical and horizontal pairs in a fixed order. That order
    // decides ties, because the earlier of two equal scores wins.
    for (const auto& v : vp)
        for (const auto& h : hp) visit(Candidate(V[v.first], V[v.second], H[h.first], H[h.second]));
}

template <typename Visit>
void CCloudGeneral::ForEachPairCandidateEx(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                           Visit&& visit) const {
    // Without a rectangle to enclose, pairs merely have to lie a fifth of the working image apart:
    // at width 640, midpoints 127 pixels apart are too close. More than 50 lines in either list
    // yields no candidates, which caps each direction at 50 * 49 / 2 = 1225 pairs.
    if (V.size() < 2 || V.size() > 50 || H.size() < 2 || H.size() > 50) return;
    std::stable_sort(V.begin(), V.end(), sort_x);
    std::stable_sort(H.begin(), H.end(), sort_y);
    std::vector<std::pair<size_t, size_t>> vp, hp;
    const double minX = 0.2 * m_nWorkWidth, minY = 0.2 * m_nWorkHeight;
    for (size_t i = 0; i < V.size(); ++i)
        for (size_t j = i + 1; j < V.size(); ++j)
            if (static_cast<double>(MidX(V[j])) - MidX(V[i]) >= minX) vp.emplace_back(i, j);
    for (size_t i = 0; i < H.size(); ++i)
        for (size_t j = i + 1; j < H.size(); ++j)
            if (static_cast<double>(MidY(H[j])) - MidY(H[i]) >= minY) hp.emplace_back(i, j);
    for (const auto& v : vp)
        for (const auto& h : hp) visit(Candidate(V[v.first], V[v.second], H[h.first], H[h.second]));
}

// Appends to out without clearing it, for callers that rank the whole list later with one of the
// SelectBestLines variants.
void CCloudGeneral::SelectByParallelLines(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                          std::vector<FOUR_LIINES>& out) const {
    ForEachPairCandidate(rc, V, H, [&out](const FOUR_LIINES& c) { out.push_back(c); });
}

void CCloudGeneral::SelectByParallelLinesEx(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                            std::vector<FOUR_LIINES>& out) const {
    ForEachPairCandidateEx(V, H, [&out](const FOUR_LIINES& c) { out.push_back(c); });
}

// ---- Rankings ----

bool CCloudGeneral::ScoreCandidate(FOUR_LIINES& c, Ranking ranking, const std::vector<tagPOINT>& centres,
                                   int textCount, bool strict, int minSupport, int minText) const {
    // This check has to come first: a candidate fresh from pairing holds nothing but its lines,
    // and the measurements read below are filled in here. The strict flag and the two minimums
    // have no effect under kBest.
    const bool valid = ranking == Ranking::kBest ? SlantCheck4LinesValid(c)
                                                 : Check4LinesValidNew(c, centres, strict, minSupport, minText);
    c.valid = valid ? 1 : 0;
    // A perimeter of zero or less is refused before it is used as a divisor.
    if (!valid || c.perimeter <= 0) return false;
    const double support = c.lengthSum, perimeter = c.perimeter;
    // Runs from 1 at no deviation to 0 at a deviation of 0.3, and turns negative beyond that, so a
    // badly proportioned card loses points.
    const double ratioTerm = 1.0 - c.ratioDeviation / 0.3;
    const int share = c.insidePercent;
    switch (ranking) {
        case Ranking::kBest: {
            // With support 800, perimeter 1000 and deviation 0.15 this gives 72 + 5 = 77, or 80
            // when the ratio is not used.
            c.score = static_cast<float>(m_bDstRatio ? support * 90 / perimeter + ratioTerm * 10
                                                     : support * 100 / perimeter);
            const float area = static_cast<float>(static_cast<double>(c.bounds.bottom - c.bounds.top) *
                                                  (c.bounds.right - c.bounds.left) / m_nWorkHeight / m_nWorkWidth);
            // No text rectangles, or no area: the text term is left out.
            if (textCount > 0 && area != 0.0f) {
                // Dividing by the area share favours the tighter frame: 9 of 10 texts inside a
                // frame covering half the image add 90 / 0.5 = 180, while the same texts in a
                // frame covering the full image add 90. This term can outweigh line support.
                const int n = CountInside(c, centres);
                c.score += static_cast<float>(static_cast<int64_t>(n) * 100 / textCount) / area;
            }
            break;
        }
        case Ranking::kNew:
            // share / 2 is an integer division, so a share of 85 adds 42.
            c.score = static_cast<float>(m_bDstRatio ? support * 45 / perimeter + ratioTerm * 5 + share / 2
                                                     : support * 50 / perimeter + share / 2);
            break;
        case Ranking::kJPDL:
            // The text share weighs more here than under kNew: 85 adds 46 instead of 42. Without
            // the target ratio both rankings use the same formula.
            c.score = static_cast<float>(m_bDstRatio ? support * 40 / perimeter + ratioTerm * 5 + (share * 55) / 100
                                                     : support * 50 / perimeter + share / 2);
            break;
    }
    return true;
}

namespace {

// Keeps the candidates that survive, ranks them and gives the first one's
// corners; ties keep the earlier candidate.
template <typename Score>
int RankList(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out, Score score) {
    // An empty list, or one with no survivor, returns 0 with out unchanged. In the second case
    // cands has already been swapped and comes back empty.
    if (cands.empty()) return 0;
    std::vector<FOUR_LIINES> kept;
    for (FOUR_LIINES& c : cands)
        if (score(c)) kept.push_back(c);
    cands.swap(kept);
    if (cands.empty()) return 0;
    out.clear();
    std::stable_sort(cands.begin(), cands.end(), CCloudGeneral::sort_score);
    out.push_back(cands.front().corners);
    return 1;
}

}  // namespace

int CCloudGeneral::SelectBestLines(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out,
                                   std::vector<tagRECT> texts) const {
    std::vector<tagPOINT> centres;
    CConfirmIDCardCorners::RECT2XYPoint(texts, centres);
    const int count = static_cast<int>(texts.size());
    return RankList(cands, out, [&](FOUR_LIINES& c) {
        return ScoreCandidate(c, Ranking::kBest, centres, count, false, 0, 0);
    });
}

int CCloudGeneral::SelectBestLinesNew(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out,
                                      const std::vector<tagRECT>& texts, bool strict, int minSupport,
                                      int minText) const {
    std::vector<tagPOINT> centres;
    CConfirmIDCardCorners::RECT2XYPoint(texts, centres);
    return RankList(cands, out, [&](FOUR_LIINES& c) {
        // The text count is passed as 0 because ScoreCandidate reads it under kBest alone.
        return ScoreCandidate(c, Ranking::kNew, centres, 0, strict, minSupport, minText);
    });
}

int CCloudGeneral::SelectBestLinesJPDL(std::vector<FOUR_LIINES>& cands, std::vector<FOUR_POINTS>& out, tagRECT,
                                       const std::vector<tagRECT>& texts, bool strict, int minSupport,
                                       int minText) const {
    std::vector<tagPOINT> centres;
    CConfirmIDCardCorners::RECT2XYPoint(texts, centres);
    return RankList(cands, out, [&](FOUR_LIINES& c) {
        return ScoreCandidate(c, Ranking::kJPDL, centres, 0, strict, minSupport, minText);
    });
}

// ---- Drivers ----

// The drivers' candidates are local: each is scored as it is formed and
// only the best kept, so memory does not grow with the (up to 1225 x 1225)
// pairings. Strictly greater replaces: the first of equal scores wins, as
// after the rankings' stable sort.
int CCloudGeneral::RankAsFormed(tagRECT rc, bool ex, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                std::vector<FOUR_POINTS>& out, const std::vector<tagRECT>& texts, Ranking ranking,
                                bool strict, int minSupport, int minText) const {
    std::vector<tagPOINT> centres;
    CConfirmIDCardCorners::RECT2XYPoint(texts, centres);
    const int count = static_cast<int>(texts.size());
    bool found = false;
    FOUR_LIINES best{};
    // Taken by value because scoring writes into the candidate.
    const auto visit = [&](FOUR_LIINES c) {
        if (!ScoreCandidate(c, ranking, centres, count, strict, minSupport, minText)) return;
        if (!found || c.score > best.score) best = c, found = true;
    };
    // rc matters to the enclosing search alone, so callers asking for the other one pass an empty
    // rectangle.
    if (ex) ForEachPairCandidateEx(V, H, visit);
    else ForEachPairCandidate(rc, V, H, visit);
    if (!found) return 0;
    out.clear();
    out.push_back(best.corners);
    return 1;
}

// out is cleared before the search, so a search without a winner leaves it empty. The early return
// for two empty lists leaves it as it was.
int CCloudGeneral::SelectLines(tagRECT rc, std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                               std::vector<FOUR_POINTS>& out, std::vector<tagRECT> texts) const {
    if (V.empty() && H.empty()) return 0;
    out.clear();
    return RankAsFormed(rc, false, V, H, out, texts, Ranking::kBest, false, 0, 0);
}

int CCloudGeneral::SelectLinesNew(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                  std::vector<FOUR_POINTS>& out, std::vector<tagRECT> texts, bool strict,
                                  int minSupport, int minText) const {
    if (V.size() < 2 || H.size() < 2) return 0;
    out.clear();
    return RankAsFormed(tagRECT{}, true, V, H, out, texts, Ranking::kNew, strict, minSupport, minText);
}

int CCloudGeneral::SelectLinesJPDL(std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                   std::vector<FOUR_POINTS>& out, tagRECT, std::vector<tagRECT> texts, bool strict,
                                   int minSupport, int minText) const {
    if (V.size() < 2 || H.size() < 2) return 0;
    out.clear();
    return RankAsFormed(tagRECT{}, true, V, H, out, texts, Ranking::kJPDL, strict, minSupport, minText);
}

// Goes from strict to loose and stops at the first success. The first stage needs the unfiltered
// lists, since FilterLines erases lines that the later stages then no longer see. Both lists may
// come back shorter and reordered.
int CCloudGeneral::SelectLineProcess(tagRECT rc, const std::vector<tagRECT>& texts, std::vector<LIINE_INFO>& V,
                                     std::vector<LIINE_INFO>& H, std::vector<FOUR_POINTS>& out) {
    if (SelectLinesNew(V, H, out, texts, true, 70, 90) == 1) return 1;
    FilterLines(rc, V, H);
    if (SelectLines(rc, V, H, out, texts) == 1) return 1;
    return SelectLinesEx(rc, V, H, out);
}

int CCloudGeneral::SelectLineProcessForJPDL(tagRECT rc, const std::vector<tagRECT>& texts,
                                            std::vector<LIINE_INFO>& V, std::vector<LIINE_INFO>& H,
                                            std::vector<FOUR_POINTS>& out) {
    // This first stage is the one difference from SelectLineProcess. The filtering and both
    // fallbacks are the same.
    if (SelectLinesJPDL(V, H, out, rc, texts, true, 70, 90) == 1) return 1;
    FilterLines(rc, V, H);
    if (SelectLines(rc, V, H, out, texts) == 1) return 1;
    return SelectLinesEx(rc, V, H, out);
}
