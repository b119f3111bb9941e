// Joining the short segments LSD and Edge Drawing leave along a card edge
// into one line per side.
#include <algorithm>
#include <cstdlib>

#include "lines/core/LineMath.h"
#include "lines/card/PXLineDetector.h"

using pxlines::Mean2;
using pxlines::WrapAbs;
using pxlines::WrapSub;

namespace {

tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }
int Length(const LIINE_INFO& l) { return CPXLineDetector::pxgetDistance(P1(l), P2(l)); }

// Angles folded onto the axis of the side for the chain tests.
int FoldHorizontal(int a) {
    // Opposite directions fold to the same value and the jump at 0 disappears: 1 and 181 both give
    // 1, while 359 and 179 both give -1. A negative angle counts as 0.
    if (a < 0) return 0;
    if (a < 90) return a;
    if (a < 270) return a - 180;
    return a - 360;
}
// An upright line folds to about 90 whichever way it was drawn: 270 becomes 90 and 268 becomes 88.
int FoldVertical(int a) {
    if (a < 0) return 0;
    if (a <= 180) return a;
    if (a <= 360) return a - 180;
    return 0;
}

enum class AngleTest { None, Horizontal, Vertical, Remainder };

struct ChainRule {
    bool horizontal;
    int tolerance;   // across the axis, inclusive
    AngleTest test;
    int angleLimit;  // Horizontal/Vertical: below; Remainder: at most
    int gapLimit;    // a gap is taken while below this
    int minLength;   // a chain is kept when longer
    bool setLength;
};

bool AnglesAgree(const ChainRule& rule, int a, int b) {
    switch (rule.test) {
    case AngleTest::None: return true;
    case AngleTest::Horizontal:
        return std::llabs(static_cast<long long>(FoldHorizontal(a)) - FoldHorizontal(b)) < rule.angleLimit;
    case AngleTest::Vertical:
        return std::llabs(static_cast<long long>(FoldVertical(a)) - FoldVertical(b)) < rule.angleLimit;
    case AngleTest::Remainder: return std::abs(a % 180 - b % 180) <= rule.angleLimit;
    }
    return false;
}

// Chain lines end to start: forward from the second point, backward from
// the first; the nearest candidate (overlaps of up to 5 allowed) is taken.
void Chain(const ChainRule& rule, std::vector<LIINE_INFO>& lines) {
    const size_t n = lines.size();
    // A line enters at most one chain. The lines of a chain that ends up too short stay marked as
    // well, so they leave the list instead of starting a chain of their own.
    std::vector<char> taken(n, 0);
    std::vector<LIINE_INFO> out;
    if (rule.setLength) out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (taken[i]) continue;
        taken[i] = 1;
        // The start line's angle is the reference for the whole chain, so small turns from link to
        // link cannot add up.
        const LIINE_INFO& base = lines[i];
        tagPOINT e = P2(base), s = P1(base);
        for (int dir = 0; dir < 2; ++dir) {
            // Each pass adds the nearest free line at this end or stops, and a taken line is not
            // offered again, so the loop ends. The list may be in any order, but each line must
            // already run left to right, or top down, for the gaps to mean anything.
            for (;;) {
                long long bestGap = 0;
                size_t best = n;
                for (size_t j = 0; j < n; ++j) {
                    if (taken[j]) continue;
                    const LIINE_INFO& c = lines[j];
                    long long across, gap;
                    if (dir == 0) {
                        across = rule.horizontal ? static_cast<long long>(c.y1) - e.y : static_cast<long long>(c.x1) - e.x;
                        gap = rule.horizontal ? static_cast<long long>(c.x1) - e.x : static_cast<long long>(c.y1) - e.y;
                    } else {
                        across = rule.horizontal ? static_cast<long long>(c.y2) - s.y : static_cast<long long>(c.x2) - s.x;
                        gap = rule.horizontal ? static_cast<long long>(s.x) - c.x2 : static_cast<long long>(s.y) - c.y2;
                    }
                    if (std::llabs(across) > rule.tolerance) continue;
                    if (!AnglesAgree(rule, c.angle, base.angle)) continue;
                    // With the chain ending at x = 100, a line starting at 96 has gap -4 and is
                    // allowed; one starting at 94 has gap -6 and is not. A negative gap counts as
                    // nearer, so 96 wins over 110.
                    if (gap < -5) continue;
                    if (best == n || gap < bestGap) {
                        best = j;
                        bestGap = gap;
                    }
                }
                if (best == n || bestGap >= rule.gapLimit) break;
                taken[best] = 1;
                if (dir == 0)
                    e = P2(lines[best]);
                else
                    s = P1(lines[best]);
            }
        }
        const int length = CPXLineDetector::pxgetDistance(s, e);
        // The length runs straight from the first start to the last end, gaps included. Unless
        // setLength is on, the length field stays 0 and has to be filled before anything reads it.
        if (length > rule.minLength) {
            LIINE_INFO c{};
            c.x1 = s.x;
            c.y1 = s.y;
            c.x2 = e.x;
            c.y2 = e.y;
            c.angle = base.angle;
            if (rule.setLength) c.length = length;
            out.push_back(c);
        }
    }
    lines.swap(out);
}

int Scaled(double zoom, int value) { return pxlines::TruncToInt(zoom * value); }

// The two coordinates along and across a line of the given kind.
int Start(const LIINE_INFO& l, bool h) { return h ? l.x1 : l.y1; }
int End(const LIINE_INFO& l, bool h) { return h ? l.x2 : l.y2; }
int MidAcross(const LIINE_INFO& l, bool h) { return h ? Mean2(l.y1, l.y2) : Mean2(l.x1, l.x2); }

enum class StripKind { Plain, BusinessCard, BusinessCardEx };

// Horizontal lines are measured from the top of j to the bottom of l: j at y 100..104 and l at
// 96..98 give 2. Plain vertical lines do the same with left and right edges, while the
// business-card kinds compare the middles.
long long CrossDistance(StripKind kind, const LIINE_INFO& j, const LIINE_INFO& l, bool h) {
    if (h) return std::llabs(static_cast<long long>(std::min(j.y1, j.y2)) - std::max(l.y1, l.y2));
    if (kind == StripKind::Plain)
        return std::llabs(static_cast<long long>(std::min(j.x1, j.x2)) - std::max(l.x1, l.x2));
    return std::llabs(static_cast<long long>(Mean2(j.x1, j.x2)) - Mean2(l.x1, l.x2));
}

// Sorted-strip merge: each line is compared with the last output line and
// merged into it while it lies close across the strip and overlaps along
// it; a line far across ends the scan.
void StripMerge(StripKind kind, std::vector<LIINE_INFO>& lines, bool h, int gap) {
    const int limit = kind == StripKind::Plain ? (h ? 10 : 30) : 30;
    std::vector<LIINE_INFO> out;
    const size_t n = lines.size();
    // The Ex kind uses gap as the smallest length it keeps, so the length fields must be filled
    // before the call. Lines ignored here do not reach the output.
    auto ignored = [&](const LIINE_INFO& l) { return kind == StripKind::BusinessCardEx && l.length < gap; };
    size_t first = 0;
    while (first < n && ignored(lines[first])) ++first;
    if (first < n) out.push_back(lines[first]);
    for (size_t i = first + 1; i < n; ++i) {
        if (ignored(lines[i])) continue;
        bool merged = false;
        // The scan runs on past line i, so one pass can gather several lines; each candidate is
        // tested against the span the last output line has reached so far.
        for (size_t j = i; j < n; ++j) {
            const LIINE_INFO& c = lines[j];
            if (ignored(c)) continue;
            LIINE_INFO& l = out.back();
            const long long d = CrossDistance(kind, c, l, h);
            if (d < limit) {
                const long long lo = std::max(Start(l, h), Start(c, h));
                const long long hi = std::min(End(l, h), End(c, h));
                // lo < hi is a real overlap. The business-card kinds also bridge a break shorter
                // than gap: a line ending at 200 and one starting at 212 give lo 212 and hi 200,
                // and with gap 20 the test 192 < 200 joins them.
                const bool spans = kind == StripKind::Plain ? lo < hi : (lo < hi || lo - gap < hi);
                if (spans) {
                    const int start = std::min(Start(l, h), Start(c, h));
                    const int end = std::max(End(l, h), End(c, h));
                    const int across = Mean2(MidAcross(l, h), MidAcross(c, h));
                    if (h) {
                        l.x1 = start;
                        l.x2 = end;
                    } else {
                        l.y1 = start;
                        l.y2 = end;
                    }
                    // For horizontal lines the Ex kind takes the y values of the longer of the
                    // two, where the other kinds flatten the line to the averaged position. The
                    // length is refreshed because the next comparison of c with l reads it.
                    if (kind == StripKind::BusinessCardEx) {
                        if (h) {
                            if (c.length >= l.length) {
                                l.y1 = c.y1;
                                l.y2 = c.y2;
                            }
                        } else {
                            l.x1 = l.x2 = across;
                        }
                        l.length = Length(l);
                    } else if (h) {
                        l.y1 = l.y2 = across;
                    } else {
                        l.x1 = l.x2 = across;
                    }
                    merged = true;
                    continue;
                }
            }
            // This relies on the list being sorted across the strip: the lines behind a distant
            // one are taken to be distant too. A distance equal to the limit neither merges nor
            // ends the scan.
            if (d > limit) break;
        }
        if (!merged) out.push_back(lines[i]);
    }
    lines.swap(out);
}

}  // namespace

// The gap and length limits follow m_dZoom, so at zoom 0.5 a gap must stay below 25 and a chain
// must be longer than 40. The 2 pixels allowed across the axis are not scaled.
int CPXLineDetector::pxmergeHorLineXY(std::vector<LIINE_INFO>& lines) {
    Chain({true, 2, AngleTest::Horizontal, 6, Scaled(m_dZoom, 50), Scaled(m_dZoom, 80), false}, lines);
    return 1;
}

int CPXLineDetector::pxmergeVerLineXY(std::vector<LIINE_INFO>& lines) {
    Chain({false, 2, AngleTest::Vertical, 11, Scaled(m_dZoom, 30), Scaled(m_dZoom, 60), false}, lines);
    return 1;
}

// Position alone decides the links here, so the angle a chain inherits may not fit its ends;
// pxdetectLineBasedLsd4CG calls CheckLineAngle afterwards.
int CPXLineDetector::pxmergeHorLine(std::vector<LIINE_INFO>& lines) {
    Chain({true, 2, AngleTest::None, 0, Scaled(m_dZoom, 50), Scaled(m_dZoom, 100), false}, lines);
    return 1;
}

int CPXLineDetector::pxmergeVerLine(std::vector<LIINE_INFO>& lines) {
    Chain({false, 2, AngleTest::None, 0, Scaled(m_dZoom, 40), Scaled(m_dZoom, 100), false}, lines);
    return 1;
}

int CPXLineDetector::LinkHorLine(std::vector<LIINE_INFO>& lines) {
    Chain({true, 4, AngleTest::Remainder, 4, 30, 150, true}, lines);
    return 1;
}

int CPXLineDetector::LinkVerLine(std::vector<LIINE_INFO>& lines) {
    Chain({false, 4, AngleTest::Remainder, 4, 30, 150, true}, lines);
    return 1;
}

void CPXLineDetector::pxMergeLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                  bool isHorizontal) {
    StripMerge(StripKind::Plain, isHorizontal ? horizontal : vertical, isHorizontal, 0);
}

void CPXLineDetector::pxBusinessCardMergeLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                              bool isHorizontal, int gap) {
    StripMerge(StripKind::BusinessCard, isHorizontal ? horizontal : vertical, isHorizontal, gap);
}

void CPXLineDetector::pxBusinessCardMergeLineEx(std::vector<LIINE_INFO>& horizontal,
                                                std::vector<LIINE_INFO>& vertical, bool isHorizontal, int gap) {
    StripMerge(StripKind::BusinessCardEx, isHorizontal ? horizontal : vertical, isHorizontal, gap);
}

// Lines belong together when their angles differ by at most 2 degrees, they lie within 20 pixels
// across the axis, and they overlap or leave a short enough break. Both length fields must be
// filled beforehand, since the allowed break comes from them.
bool CPXLineDetector::pxIsMerge(const LIINE_INFO& a, const LIINE_INFO& b, bool isHorizontal) {
    long long d;
    if (isHorizontal) {
        // Mirroring at 180 removes the jump at 0: 359 becomes 1 and matches 1. Lines drawn in
        // opposite directions differ by about 180, and the fold below brings 179 down to 1.
        const long long aa = a.angle > 180 ? 360LL - a.angle : a.angle;
        const long long bb = b.angle > 180 ? 360LL - b.angle : b.angle;
        d = std::llabs(aa - bb);
        if (d >= 46 && d <= 234)
            d = std::llabs(d - 180);
        else if (d > 235)
            d = std::llabs(d - 360);
        if (d > 2) return false;
        if (std::llabs(static_cast<long long>(std::min(a.y1, a.y2)) - std::max(b.y1, b.y2)) > 20) return false;
        if ((a.x1 < b.x1 && b.x1 < a.x2) || (a.x1 >= b.x1 && a.x1 < b.x2)) return true;
        const LIINE_INFO& l = a.x1 < b.x1 ? a : b;
        const LIINE_INFO& r = a.x1 < b.x1 ? b : a;
        return pxgetDistance(P2(l), P1(r)) <= std::min(a.length, b.length);
    }
    d = std::llabs(static_cast<long long>(a.angle) - b.angle);
    if (d > 45) d = std::llabs(d - 180);
    if (d > 2) return false;
    if (std::llabs(static_cast<long long>(std::min(a.x1, a.x2)) - std::max(b.x1, b.x2)) > 20) return false;
    if ((a.y1 < b.y1 && b.y1 < a.y2) || (a.y1 >= b.y1 && a.y1 < b.y2)) return true;
    const LIINE_INFO& u = a.y1 < b.y1 ? a : b;
    const LIINE_INFO& w = a.y1 < b.y1 ? b : a;
    return pxgetDistance(P2(u), P1(w)) <= std::max(a.length, b.length);
}

// Extends a by b. The caller must pass as a the line that starts first along the axis, because
// that start coordinate is kept in both branches; pxMergeLineWithAngle ensures it by sorting.
// shift is how far a's middle lies from b's across the axis.
int CPXLineDetector::pxMergeTwoLine(LIINE_INFO& a, const LIINE_INFO& b, bool isHorizontal) {
    const int32_t shift = WrapSub(MidAcross(a, isHorizontal), MidAcross(b, isHorizontal));
    if (b.length < a.length) {
        // b is shorter, so a keeps its angle and at most grows. With middles at y 100 and 103
        // shift is -3, and b's end at y 105 arrives as 102. If b ends inside a, no point moves.
        if (isHorizontal && a.x2 < b.x2) {
            a.x2 = b.x2;
            a.y2 = pxlines::WrapAdd(b.y2, shift);
        } else if (!isHorizontal && a.y2 < b.y2) {
            a.y2 = b.y2;
            a.x2 = pxlines::WrapAdd(b.x2, shift);
        }
    } else {
        if (isHorizontal)
            a.y1 = pxlines::WrapAdd(b.y1, shift);
        else
            a.x1 = pxlines::WrapAdd(b.x1, shift);
        a.x2 = b.x2;
        a.y2 = b.y2;
        a.angle = b.angle;
    }
    a.length = Length(a);
    return a.length;
}

void CPXLineDetector::pxMergeLineWithAngle(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                           bool isHorizontal) {
    std::vector<LIINE_INFO>& lines = isHorizontal ? horizontal : vertical;
    // Horizontal lines run along x, so they are ordered by x1; vertical by y1.
    std::sort(lines.begin(), lines.end(), isHorizontal ? sort_ver_line : sort_hor_line);
    const size_t n = lines.size();
    std::vector<char> absorbed(n, 0);
    std::vector<LIINE_INFO> out;
    for (size_t i = 0; i < n; ++i) {
        if (absorbed[i]) continue;
        for (size_t j = i + 1; j < n; ++j) {
            if (absorbed[j]) continue;
            // lines[i] changes in place, so the following candidates are tested against the grown
            // line with its new end, angle and length.
            if (pxIsMerge(lines[j], lines[i], isHorizontal)) {
                pxMergeTwoLine(lines[i], lines[j], isHorizontal);
                absorbed[j] = 1;
            }
        }
        out.push_back(lines[i]);
    }
    for (LIINE_INFO& l : out) l.length = Length(l);
    lines.swap(out);
}
