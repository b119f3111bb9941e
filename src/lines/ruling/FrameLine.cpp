/*
 * Finds the ruled lines of a form in an image, measures their skew, joins broken pieces, cuts the
 * lines at their crossings and erases them. One detector holds the horizontal lines and another
 * the vertical ones; combined numbering puts the horizontals first, so index i belongs to the
 * vertical list at i minus the horizontal count. DetectFrame fills both lists, and the line
 * getters, skew and segment methods then read them. GetLineSegs depends on the nSlant marks set by
 * SkewAngle, and segment-wise erasure depends on the segment pairs from GetLineSegs. The image is
 * held by pointer and shared by detection and erasure.
 */
#include "lines/ruling/FrameLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "image/core/BitPixels.h"
#include "lines/core/LineMath.h"
#include "lines/ruling/RulingScratch.h"

namespace {

const double kPi = 3.1415926535;
// Angles are in radians. An upright line has a dAngle near minus this value, so adding it puts
// vertical and horizontal lines on one skew scale.
const double kHalfPi = 1.57079632675;
const double kTwoDegrees = 0.03490658503888889;
const double kFiveDegrees = 0.08726646259722222;
const double kTenDegrees = 0.17453292519444444;

tagPOINT P1(const FormLineStruct& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const FormLineStruct& l) { return tagPOINT{l.x2, l.y2}; }

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return pxlines::TruncToInt(std::floor(v + 0.5)); }

}  // namespace

CFrameLine::CFrameLine()
    : m_pImage(nullptr), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0), m_Params(FrameDetectParams()), m_nSegs(0),
      m_fEraseQuality(0.94f), m_nEraseMinLength(80), m_bImageInfo(0), m_bDetected(0), m_bEraseStarted(0),
      m_bErased(0), m_bSkew(0), m_dSkew(0) {}

CFrameLine::~CFrameLine() {
    FreeLineSegs();
    m_Image1.Unload();
}

// Restores the default parameters and reads no file. SetImageInfo calls it, so changes made to
// m_Params do not survive the next detection.
void CFrameLine::GetParamsFromINIFile() { m_Params = FrameDetectParams(); }

// width and height are outputs, taken from the image already stored in m_pImage; without one they
// stay untouched and the result is -1. Both detectors get their parameters here, so this has to
// run before Detect.
int CFrameLine::SetImageInfo(int& width, int& height) {
    if (!m_pImage) return -1;
    width = m_pImage->m_nWidth;
    height = m_pImage->m_nHeight;
    GetParamsFromINIFile();
    m_HorLine.SetDetectParams(1, m_Params);
    m_VerLine.SetDetectParams(0, m_Params);
    m_bImageInfo = 1;
    return 0;
}

void CFrameLine::SetEraseLineParams(float quality, int length) {
    m_fEraseQuality = quality;
    m_nEraseMinLength = length;
}

// Clearing alone would keep the capacity, hence the shrink requests. The count is kept apart from
// the vector and must be reset with it, since the erase loop runs on m_nSegs.
void CFrameLine::FreeLineSegs() {
    m_Segs.clear();
    m_Segs.shrink_to_fit();
    m_SegWords.clear();
    m_SegWords.shrink_to_fit();
    m_nSegs = 0;
}

// ---------------------------------------------------------------- detection

int CFrameLine::DetectFrame(CRawImage* image, tagRECT rect) {
    if (!image || !image->m_lpRows || !image->m_lpBits) return -1;
    // Cleared before any work, so a failure further down leaves the object marked as not detected.
    m_bDetected = 0;
    // Only the pointer is kept: the image must outlive later skew, detection and erase calls on
    // this object.
    m_pImage = image;
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
    int width = 0, height = 0;
    SetImageInfo(width, height);
    if (m_HorLine.Detect(*image, rect) != 0) {
        // Neither list may keep lines of an earlier image.
        m_VerLine.FreeMem();
        return -1;
    }
    if (m_VerLine.Detect(*image, rect) != 0) return -1;
    // The skew must be known before slanted lines can be deleted, because both deletions are
    // measured against m_dSkew.
    GetAverSkewAngle();
    if (m_Params.nKeepSlanted == 0) {
        m_HorLine.DeleteSlantLine(m_dSkew);
        m_VerLine.DeleteSlantLine(m_dSkew);
    }
    // The largest gap to bridge follows the character size: width 18 and height 24 give 24.
    // Without a measured width it is 50 pixels.
    const int c = m_HorLine.m_nCharWidth == 0 ? 50 : std::max(m_HorLine.m_nCharWidth, m_HorLine.m_nCharHeight);
    MergeFrameLine(c);
    // Deletion and merging can change the lists, so the skew and the nSlant marks are worked out
    // again for the final lines.
    GetAverSkewAngle();
    m_bDetected = 1;
    return 0;
}

// Repeats detection with the image and rectangle of the last call; it needs an earlier
// SetImageInfo that succeeded.
int CFrameLine::DetectFrame() {
    if (!m_bImageInfo || !m_pImage) return -1;
    const tagRECT rect = {m_nLeft, m_nTop, m_nRight, m_nBottom};
    return DetectFrame(m_pImage, rect);
}

// Returns the number of lines, or -1 when there are none or memory runs out. The array comes from
// new[] and belongs to the caller, who must release it with delete[].
int CFrameLine::GetFormLine(FormLineStruct*& lines) {
    const int n = LineCount();
    if (n <= 0) return -1;
    lines = new (std::nothrow) FormLineStruct[static_cast<size_t>(n)];
    if (!lines) return -1;
    for (int i = 0; i < n; ++i) lines[i] = Combined(i);
    return n;
}

// Pass null to learn the count first, then an array with room for that many lines. A finished
// detection without lines still returns 0, with count 0.
int CFrameLine::GetLines(FormLineStruct* lines, int& count) {
    if (!m_bDetected) return -1;
    count = LineCount();
    if (lines)
        for (int i = 0; i < count; ++i) lines[i] = Combined(i);
    return 0;
}

// --------------------------------------------------------------------- skew

double CFrameLine::GetAverSkewAngle() { return SkewAngle(false); }

// Although it looks at long, good lines only, it overwrites m_dSkew and the nSlant marks just as
// GetAverSkewAngle does.
double CFrameLine::GetImageSkewAngle() { return SkewAngle(true); }

// Averages line angles weighted by length, so long rulings outweigh short strokes. Take lengths
// 1000, 500 and 100 at angles 0.01, 0.04 and 0.17: the first mean is 47 / 1600, about 0.029. The
// third line is more than five degrees (0.087) from it and drops out, and the second mean is 30 /
// 1500 = 0.02.
double CFrameLine::SkewAngle(bool longGoodOnly) {
    const int width = m_pImage ? m_pImage->m_nWidth : 0, height = m_pImage ? m_pImage->m_nHeight : 0;
    std::vector<FormLineStruct>& hor = m_HorLine.m_Lines;
    std::vector<FormLineStruct>& ver = m_VerLine.m_Lines;
    const int nh = m_HorLine.m_nLines, nv = m_VerLine.m_nLines;
    auto length = [](const FormLineStruct& l) {
        tagPOINT a = P1(l), b = P2(l);
        return GetDistance(a, b);
    };
    auto takes = [&](const FormLineStruct& l, bool horizontal) {
        if (!longGoodOnly) return true;
        const int64_t len = length(l);
        if (!(l.dQuality > 0.9)) return false;
        // A horizontal line must exceed three quarters of the image width, a vertical one half the
        // height. At width 1000 a length of 750 fails and 751 passes. The products are 64-bit to
        // avoid overflow.
        return horizontal ? 4 * len > 3 * int64_t(width) : 2 * len > int64_t(height);
    };
    double sum = 0, weight = 0;
    // Two passes: the length-weighted mean of the lines near the axis, then
    // that of the lines near the mean.
    auto collect = [&](std::vector<FormLineStruct>& lines, int n, bool horizontal) {
        const double offset = horizontal ? 0 : kHalfPi;
        double s = 0, w = 0;
        for (int i = 0; i < n; ++i) {
            const FormLineStruct& l = lines[static_cast<size_t>(i)];
            const double a = l.dAngle + offset;
            // Written as a negated <= so that a NaN angle is rejected too.
            if (!takes(l, horizontal) || !(std::fabs(a) <= kTenDegrees)) continue;
            const double len = length(l);
            s += len * a;
            w += len;
        }
        // With no line near the axis there is no mean to compare with, so this direction adds
        // nothing to the shared sums.
        if (w <= 0) return;
        const double mean = s / w;
        for (int i = 0; i < n; ++i) {
            const FormLineStruct& l = lines[static_cast<size_t>(i)];
            const double a = l.dAngle + offset;
            if (!takes(l, horizontal) || !(std::fabs(a - mean) <= kFiveDegrees)) continue;
            const double len = length(l);
            sum += len * a;
            weight += len;
        }
    };
    double skew = 0;
    if (nh > 0) {
        collect(hor, nh, true);
        // Vertical lines only support a thin horizontal set of fewer than 20 lines. With no
        // horizontal line at all the skew stays 0, however many verticals exist.
        if (nh < 20) collect(ver, nv, false);
        skew = weight > 0 ? sum / weight : 0;
    }
    for (int i = 0; i < nh; ++i) {
        FormLineStruct& l = hor[static_cast<size_t>(i)];
        // Every line is marked here, including those left out of the average.
        l.nSlant = std::fabs(l.dAngle - skew) > kTenDegrees ? 1 : 0;
    }
    for (int i = 0; i < nv; ++i) {
        FormLineStruct& l = ver[static_cast<size_t>(i)];
        l.nSlant = std::fabs(l.dAngle + kHalfPi - skew) > kTenDegrees ? 1 : 0;
    }
    m_dSkew = skew;
    // Tells GetLineSegs that the slant marks exist and need not be computed first.
    m_bSkew = 1;
    return skew;
}

// ------------------------------------------------------------------ merging

int CFrameLine::MergeFrameLine(int charSize) {
    MergeDirection(true, charSize);
    MergeDirection(false, charSize);
    return 0;
}

// Compares each pair of lines in one direction and joins those that look like pieces of one
// ruling; a is the gap limit in pixels. The line counts are read afresh on each round because a
// merge can shorten the list.
int CFrameLine::MergeDirection(bool horizontal, int a) {
    CDirLine& d = horizontal ? m_HorLine : m_VerLine;
    const CDirLine& other = horizontal ? m_VerLine : m_HorLine;
    auto along = [horizontal](tagPOINT p) { return horizontal ? p.x : p.y; };
    // Vertical lines may differ by ten degrees and still count as parallel, horizontal ones by
    // only two.
    const double parallel = horizontal ? kTwoDegrees : kTenDegrees;
    for (int i = 0; i < d.m_nLines; ++i) {
        for (int j = i + 1; j < d.m_nLines; ++j) {
            const FormLineStruct A = d.m_Lines[static_cast<size_t>(i)];
            const FormLineStruct B = d.m_Lines[static_cast<size_t>(j)];
            // s is the later start and e the earlier end, so e >= s means overlap and s - e is the
            // gap. Spans 100..300 and 340..600 give s = 340, e = 300 and a gap of 40, which passes
            // for a = 50 but not for a = 40. This relies on the first point having the smaller
            // coordinate.
            const int s = std::max(along(P1(A)), along(P1(B)));
            const int e = std::min(along(P2(A)), along(P2(B)));
            const int m = pxlines::Mean2(s, e);
            // Both lines are evaluated at the same place m; more than 5 pixels apart across the
            // direction, they are separate rulings.
            if (std::fabs(d.fYofLine(A, m) - d.fYofLine(B, m)) > 5) continue;
            const double diff = std::fabs(A.dAngle - B.dAngle);
            // Overlapping, nearly parallel lines go straight to the merge. Others must also pass
            // the tests on gap, end distance, angle and crossings.
            if (!(e >= s && diff <= parallel)) {
                if (int64_t(s) - e >= a) continue;
                tagPOINT a1 = P1(A), a2 = P2(A), b1 = P1(B), b2 = P2(B);
                if (std::min(GetDistance(a2, b1), GetDistance(b2, a1)) >= a) continue;
                // Opposite directions describe the same line, so the difference is folded at pi:
                // 178 degrees counts as 2.
                const double folded = std::fmod(diff, kPi);
                if (std::min(folded, kPi - folded) >= kTenDegrees) continue;
                // Lines of the other direction crossing the gap keep the pieces apart.
                const double midAcross = d.fYofLine(A, m);
                const double mx = horizontal ? m : midAcross, my = horizontal ? midAcross : m;
                int crossing = 0;
                for (int k = 0; k < other.m_nLines; ++k) {
                    tagPOINT p;
                    if (GetCrossPoint(A, other.m_Lines[static_cast<size_t>(k)], p, a) != 0) continue;
                    if (GetDistance(p.x, p.y, mx, my) > a / 2.0) continue;
                    const int at = along(p);
                    // The crossing must fall inside the gap, widened by 2 pixels on each side:
                    // 298..342 for e = 300 and s = 340.
                    if (int64_t(at) >= int64_t(e) - 2 && int64_t(at) <= int64_t(s) + 2) ++crossing;
                }
                // One or two crossings are tolerated; the third blocks the merge.
                if (crossing > 2) continue;
            }
            // After a successful merge the scan restarts at i + 1, because the changed line may
            // now match lines it was rejected against before.
            if (d.MergeLine(i, j, 1) == 0) j = i;
        }
    }
    return 0;
}

// ----------------------------------------------------------------- geometry

double CFrameLine::GetDistance(double x1, double y1, double x2, double y2) {
    // The arithmetic is in double, so far-apart coordinates cannot overflow as int differences
    // would.
    const double dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

int CFrameLine::GetDistance(tagPOINT& a, tagPOINT& b) { return Round(GetDistance(a.x, a.y, b.x, b.y)); }

// Treats both pairs as endless lines, so the result may lie outside either piece. Parallel lines
// or a zero-length pair give (-1, -1), which callers must test for. For (0,10)-(100,10) and
// (40,0)-(40,50), det is 5000 and t is 2000 / 5000 = 0.4, giving (40,10).
tagPOINT CFrameLine::GetCrossPoint(tagPOINT a1, tagPOINT a2, tagPOINT b1, tagPOINT b2) {
    const double ax = double(a2.x) - a1.x, ay = double(a2.y) - a1.y;
    const double bx = double(b2.x) - b1.x, by = double(b2.y) - b1.y;
    const double det = ax * by - ay * bx;
    if (det == 0) return tagPOINT{-1, -1};
    const double t = ((double(b1.x) - a1.x) * by - (double(b1.y) - a1.y) * bx) / det;
    return tagPOINT{Round(a1.x + t * ax), Round(a1.y + t * ay)};
}

// Returns 0 for a usable crossing, -1 for lines within ten degrees of parallel and -2 for a
// crossing too far from either piece. p is left unset on -1 but already written on -2.
int CFrameLine::GetCrossPoint(FormLineStruct a, FormLineStruct b, tagPOINT& p, int tolerance) {
    const double diff = std::fabs(a.dAngle - b.dAngle);
    if (diff < kTenDegrees || std::fabs(diff - kPi) < kTenDegrees) return -1;
    p = GetCrossPoint(P1(a), P2(a), P1(b), P2(b));
    // The detour through p compared with the line's own length: zero on the piece, twice the
    // overshoot beyond an end. For a line from 0 to 100 and p at 110 it is 110 + 10 - 100 = 20,
    // just accepted with tolerance 10.
    auto off = [&](const FormLineStruct& l) {
        return GetDistance(p.x, p.y, l.x1, l.y1) + GetDistance(p.x, p.y, l.x2, l.y2) - GetDistance(l.x1, l.y1, l.x2, l.y2);
    };
    if (off(a) > 2.0 * tolerance || off(b) > 2.0 * tolerance) return -2;
    return 0;
}

// ----------------------------------------------------------------- segments

namespace {

// A point where a line may be cut: either a crossing or an end of the line. flagged records that a
// slanted line is involved, dropped that the point was cut off beyond an end, and grouped that it
// already belongs to a cluster.
struct SegNode {
    int x, y;
    bool flagged;
    bool crossing;
    bool dropped;
    bool grouped;
};

double NodeDistance(const SegNode& a, const SegNode& b) {
    return CFrameLine::GetDistance(a.x, a.y, b.x, b.y);
}

}  // namespace

// Splits the lines at their crossings into m_Segs, with limit capping the snapping tolerance in
// pixels. Nodes are collected, cleaned at the line ends, clustered and then chained per line.
// Returns -1 when there are no lines, no segments or no memory for them, and -2 when only the word
// array could not be allocated, in which case the segments remain.
int CFrameLine::GetLineSegs(int limit) {
    FreeLineSegs();
    if (!m_bSkew) GetAverSkewAngle();
    const int n = LineCount();
    if (n <= 0) return -1;
    const int nh = m_HorLine.m_nLines;
    try {
        std::vector<SegNode> nodes;
        // Holds indices into nodes rather than pointers, since nodes reallocates as it grows.
        std::vector<std::vector<int>> owned(static_cast<size_t>(n));
        std::vector<int> lengths(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            tagPOINT a = P1(Combined(i)), b = P2(Combined(i));
            lengths[static_cast<size_t>(i)] = GetDistance(a, b);
        }
        // Crossings: one node for each of the two lines.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const FormLineStruct& a = Combined(i);
                const FormLineStruct& b = Combined(j);
                // A fifth of the shorter line, at most limit: lengths 100 and 400 with limit 30
                // give 20.
                const int tol = std::min(std::min(lengths[static_cast<size_t>(i)], lengths[static_cast<size_t>(j)]) / 5, limit);
                tagPOINT p;
                if (GetCrossPoint(a, b, p, tol) != 0) continue;
                const bool flagged = a.nSlant != 0 || b.nSlant != 0;
                // The index is taken before the push, so it names the node about to be added. Each
                // line gets its own copy, so that one line can drop the crossing while the other
                // keeps it.
                owned[static_cast<size_t>(i)].push_back(static_cast<int>(nodes.size()));
                nodes.push_back(SegNode{p.x, p.y, flagged, true, false, false});
                owned[static_cast<size_t>(j)].push_back(static_cast<int>(nodes.size()));
                nodes.push_back(SegNode{p.x, p.y, flagged, true, false, false});
            }
        // Ends: a crossing near an end stands for it and cuts what lies beyond.
        for (int i = 0; i < n; ++i) {
            const FormLineStruct& l = Combined(i);
            const bool horizontal = i < nh;
            const int tol = std::min(lengths[static_cast<size_t>(i)] / 5, limit);
            std::vector<int>& mine = owned[static_cast<size_t>(i)];
            for (int end = 0; end < 2; ++end) {
                const SegNode at = {end == 0 ? l.x1 : l.x2, end == 0 ? l.y1 : l.y2, false, false, false, false};
                int nearest = -1;
                double best = 0;
                for (int k : mine) {
                    const SegNode& c = nodes[static_cast<size_t>(k)];
                    // Crossings cut off at the first end must not stand for the second one.
                    if (!c.crossing || c.dropped) continue;
                    const double dist = NodeDistance(c, at);
                    if (dist < tol && (nearest < 0 || dist < best)) {
                        nearest = k;
                        best = dist;
                    }
                }
                if (nearest >= 0) {
                    const SegNode& s = nodes[static_cast<size_t>(nearest)];
                    const int cut = horizontal ? s.x : s.y;
                    for (int k : mine) {
                        SegNode& c = nodes[static_cast<size_t>(k)];
                        if (!c.crossing || k == nearest) continue;
                        const int v = horizontal ? c.x : c.y;
                        // With a start at x = 100 and crossings at 90 and 104, the one at 104 is
                        // nearer and becomes the end, so 90 is dropped.
                        if (end == 0 ? v < cut : v > cut) c.dropped = true;
                    }
                } else {
                    mine.push_back(static_cast<int>(nodes.size()));
                    nodes.push_back(SegNode{at.x, at.y, l.nSlant != 0, false, false, false});
                }
            }
        }
        // Groups of nodes within 10 pixels of each other meet at their mean.
        // A member lies within 10 of the seed, so only that x window is searched.
        std::vector<int> byX;
        for (size_t k = 0; k < nodes.size(); ++k)
            if (!nodes[k].dropped) byX.push_back(static_cast<int>(k));
        std::stable_sort(byX.begin(), byX.end(), [&](int p, int q) { return nodes[static_cast<size_t>(p)].x < nodes[static_cast<size_t>(q)].x; });
        std::vector<int> group, window;
        std::vector<int> xs(byX.size());
        // These x values stay as they were while clustering moves nodes. That is harmless because
        // moved nodes are marked grouped and skipped, and ungrouped ones still have their original
        // position.
        for (size_t k = 0; k < byX.size(); ++k) xs[k] = nodes[static_cast<size_t>(byX[k])].x;
        for (size_t k = 0; k < nodes.size(); ++k) {
            SegNode& seed = nodes[k];
            if (seed.dropped || seed.grouped) continue;
            seed.grouped = true;
            group.assign(1, static_cast<int>(k));
            window.clear();
            // Widened to 64 bits so that the window limits cannot overflow near the ends of the
            // int range.
            const int64_t x0 = int64_t(seed.x) - 10;
            const auto lo = std::lower_bound(xs.begin(), xs.end(), x0, [](int v, int64_t key) { return v < key; });
            for (auto it = lo; it != xs.end() && int64_t(*it) <= int64_t(seed.x) + 10; ++it) {
                const int q = byX[static_cast<size_t>(it - xs.begin())];
                if (static_cast<size_t>(q) > k && !nodes[static_cast<size_t>(q)].grouped) window.push_back(q);
            }
            // Back to creation order, since the clustering is greedy and its outcome depends on
            // the order in which candidates are tried.
            std::sort(window.begin(), window.end());
            for (int q : window) {
                bool near = true;
                // A candidate must be near every member, not just the seed, or clusters could
                // creep along a line. With a seed at x = 10 on one row, 2 joins, but 18 stays out
                // because it is 16 away from 2.
                for (int g : group)
                    if (NodeDistance(nodes[static_cast<size_t>(q)], nodes[static_cast<size_t>(g)]) > 10) {
                        near = false;
                        break;
                    }
                if (!near) continue;
                nodes[static_cast<size_t>(q)].grouped = true;
                group.push_back(q);
            }
            if (group.size() > 1) {
                int64_t sx = 0, sy = 0;
                for (int g : group) {
                    sx += nodes[static_cast<size_t>(g)].x;
                    sy += nodes[static_cast<size_t>(g)].y;
                }
                const int64_t count = static_cast<int64_t>(group.size());
                // All members receive the same coordinates, so segments of different lines meet in
                // exactly one point.
                for (int g : group) {
                    nodes[static_cast<size_t>(g)].x = static_cast<int>(sx / count);
                    nodes[static_cast<size_t>(g)].y = static_cast<int>(sy / count);
                }
            }
        }
        // Each line walks its nodes nearest-first from its start.
        m_Segs.reserve(100);
        for (int i = 0; i < n; ++i) {
            const FormLineStruct& l = Combined(i);
            const bool horizontal = i < nh;
            std::vector<int> left;
            for (int k : owned[static_cast<size_t>(i)])
                if (!nodes[static_cast<size_t>(k)].dropped) left.push_back(k);
            if (left.empty()) continue;
            SegNode cur = {l.x1, l.y1, false, false, false, false};
            int lowest = left[0];
            for (int k : left) {
                const SegNode& c = nodes[static_cast<size_t>(k)];
                const SegNode& b = nodes[static_cast<size_t>(lowest)];
                if (horizontal ? c.x < b.x : c.y < b.y) lowest = k;
            }
            std::vector<int> order;
            const SegNode& low = nodes[static_cast<size_t>(lowest)];
            // A node before the line's start has to come first. From x = 100 with nodes at 92, 103
            // and 300, plain nearest-first would visit 103, go back to 92 and then jump to 300.
            if (horizontal ? low.x < l.x1 : low.y < l.y1) {
                order.push_back(lowest);
                left.erase(std::find(left.begin(), left.end(), lowest));
                cur = low;
            }
            while (!left.empty()) {
                size_t best = 0;
                double bestDist = NodeDistance(nodes[static_cast<size_t>(left[0])], cur);
                for (size_t q = 1; q < left.size(); ++q) {
                    const double dist = NodeDistance(nodes[static_cast<size_t>(left[q])], cur);
                    if (dist < bestDist) {
                        best = q;
                        bestDist = dist;
                    }
                }
                order.push_back(left[best]);
                cur = nodes[static_cast<size_t>(left[best])];
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
            }
            double reversed = l.dAngle - kPi;
            // Keeps the opposite direction at or above -pi: an angle of -1.57 becomes -4.71 and
            // then about 1.57.
            if (reversed < -kPi) reversed += 2 * kPi;
            for (size_t q = 0; q + 1 < order.size(); ++q) {
                const SegNode& s = nodes[static_cast<size_t>(order[q])];
                const SegNode& e = nodes[static_cast<size_t>(order[q + 1])];
                // Clustering can put neighbouring nodes on one point, which would give a segment
                // of no length.
                if (s.x == e.x && s.y == e.y) continue;
                // All nodes made for a slanted line are flagged, so such a line yields no
                // segments.
                if (l.nSlant != 0 && s.flagged && e.flagged) continue;
                // Segments are stored in pairs, forward and then reversed. EraseLineWithCharBlock
                // steps by two and relies on this order.
                m_Segs.push_back(FrameLineSegStruct{i, s.x, s.y, e.x, e.y, 0, l.dAngle});
                m_Segs.push_back(FrameLineSegStruct{i, e.x, e.y, s.x, s.y, 0, reversed});
            }
        }
    } catch (const std::bad_alloc&) {
        // Throws away a partly built list, so a failure leaves no segments behind.
        FreeLineSegs();
        return -1;
    }
    m_nSegs = static_cast<int>(m_Segs.size());
    if (m_nSegs == 0) return -1;
    try {
        m_SegWords.assign(static_cast<size_t>(m_nSegs), 0);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    return 0;
}

// ------------------------------------------------------------------ erasure

int CFrameLine::EraseLine(int type) {
    // Detects on demand with the stored image and rectangle, but without the skew measurement,
    // slant removal and merging done by DetectFrame.
    if (!m_bDetected) {
        if (!m_pImage || !m_pImage->m_lpRows || !m_pImage->m_lpBits) return -1;
        const tagRECT rect = {m_nLeft, m_nTop, m_nRight, m_nBottom};
        int width = 0, height = 0;
        SetImageInfo(width, height);
        if (m_HorLine.Detect(*m_pImage, rect) != 0 || m_VerLine.Detect(*m_pImage, rect) != 0) return -1;
        m_bDetected = 1;
    }
    m_bEraseStarted = 1;
    const tagRECT all = {0, 0, 0, 0};
    // Type 0 only prepares, 1 and 2 hand whole lines to the detectors and 3 works segment by
    // segment. An unknown type returns -1.
    switch (type) {
    case 0: return 0;
    case 1:
        m_HorLine.EraseCompleteLine(*m_pImage, all);
        m_VerLine.EraseCompleteLine(*m_pImage, all);
        return 0;
    case 2:
        m_HorLine.EraseLine(*m_pImage, all);
        m_VerLine.EraseLine(*m_pImage, all);
        return 0;
    case 3: EraseLineWithCharBlock(); return 0;
    default: return -1;
    }
}

int CFrameLine::EraseLineWithCharBlock() {
    // A failure, including the -2 that keeps segments, is turned into an empty list, which selects
    // the whole-line path below.
    if (GetLineSegs(30) != 0) FreeLineSegs();
    if (m_bErased) return -1;
    if (!m_pImage || !m_pImage->m_lpBits) return -1;
    CRawImage& image = *m_pImage;
    // No coordinate is marked as a character block.
    std::vector<unsigned char> columns, rows;
    try {
        // At least one element, so that data() is not null.
        columns.assign(static_cast<size_t>(std::max(image.m_nWidth, 1)), 0);
        rows.assign(static_cast<size_t>(std::max(image.m_nHeight, 1)), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The detectors now point into local vectors. Any return added after this has to reset both
    // pointers first, as the end of the method does, or they would dangle.
    m_HorLine.m_pCharBlock = columns.data();
    m_VerLine.m_pCharBlock = rows.data();
    const tagRECT all = {0, 0, 0, 0};
    const int nh = m_HorLine.m_nLines;
    if (m_nSegs == 0) {
        m_HorLine.EraseLine(image, all);
        m_VerLine.EraseLine(image, all);
    }
    // k stands on the forward segment of a pair, so it moves in steps of two.
    for (int k = 0; k + 1 < m_nSegs;) {
        const FrameLineSegStruct& seg = m_Segs[static_cast<size_t>(k)];
        const int li = seg.nLine;
        const bool horizontal = li < nh;
        CDirLine& d = horizontal ? m_HorLine : m_VerLine;
        const CDirLine& other = horizontal ? m_VerLine : m_HorLine;
        const int local = horizontal ? li : li - nh;
        const FormLineStruct& l = d.m_Lines[static_cast<size_t>(local)];
        bool skip;
        // A mark of 5 protects the line in every case. Other nonzero marks bypass the quality and
        // length tests and skip only type 3 or a segment running backwards.
        if (l.nErase == 5) {
            skip = true;
        } else if (l.nErase != 0) {
            skip = l.nType == 3 || (horizontal ? seg.x2 < seg.x1 : seg.y2 < seg.y1);
        } else if (horizontal) {
            // For a horizontal line the length counts from this segment's start to the line's end,
            // for a vertical one over the whole line. With a minimum of 80, a segment starting at
            // x = 430 on a line ending at 500 is skipped, since 70 remain.
            skip = l.dQuality <= m_fEraseQuality || int64_t(l.x2) - seg.x1 < m_nEraseMinLength;
        } else {
            skip = l.dQuality < m_fEraseQuality || int64_t(l.y2) - l.y1 < m_nEraseMinLength;
        }
        if (skip) {
            k += 2;
            continue;
        }
        // Extend over the line's next segments until a marked crossing line.
        tagPOINT s = {seg.x1, seg.y1}, e = {seg.x2, seg.y2};
        int next = k + 2;
        while (next + 1 < m_nSegs && m_Segs[static_cast<size_t>(next)].nLine == li) {
            bool stop = false;
            for (int q = 0; q < other.m_nLines && !stop; ++q) {
                const FormLineStruct& c = other.m_Lines[static_cast<size_t>(q)];
                if (c.nErase == 0) continue;
                const int64_t middle = horizontal ? (int64_t(c.x1) + c.x2) / 2 : (int64_t(c.y1) + c.y2) / 2;
                // Only crossing lines whose middle lies between the piece's start and 50 pixels
                // past its end are considered: 100..350 for a horizontal piece from 100 to 300.
                const int64_t from = horizontal ? s.x : s.y, to = int64_t(horizontal ? e.x : e.y) + 50;
                if (middle < from || middle > to) continue;
                const tagPOINT p = GetCrossPoint(s, e, P1(c), P2(c));
                if (p.x == -1 && p.y == -1) continue;
                const int64_t at = horizontal ? p.y : p.x;
                const int64_t lo = horizontal ? std::min(c.y1, c.y2) : std::min(c.x1, c.x2);
                const int64_t hi = horizontal ? std::max(c.y1, c.y2) : std::max(c.x1, c.x2);
                // The meeting point must also lie on the crossing line itself, with 15 pixels of
                // slack at both ends.
                if (at >= lo - 15 && at <= hi + 15) stop = true;
            }
            if (stop) break;
            // The piece stays a straight stroke from its first start to the latest end; points in
            // between are not kept.
            e = tagPOINT{m_Segs[static_cast<size_t>(next)].x2, m_Segs[static_cast<size_t>(next)].y2};
            next += 2;
        }
        const LineSegStruct piece = {0, s.x, s.y, e.x, e.y, {0, 0, 0}};
        d.EraseLineSeg(image, piece, local, 1);
        // Continues with the first segment that was not joined, so no stretch is erased twice in
        // this loop.
        k = next;
    }
    m_bErased = 1;
    m_HorLine.m_pCharBlock = nullptr;
    m_VerLine.m_pCharBlock = nullptr;
    return 0;
}

// ---------------------------------------------------------- pixel counters

void CFrameLine::BlackPixelsInByte() {
    // Fills the shared table with the number of set bits for each byte value, such as 3 for 0xB0.
    // The ready flag is raised only once all 256 entries are written.
    uint8_t* lut = RulingBitCounts();
    for (int v = 0; v < 256; ++v) {
        int bits = 0;
        for (int b = v; b; b >>= 1) bits += b & 1;
        lut[v] = static_cast<uint8_t>(bits);
    }
    RulingBitCountsReady() = true;
}

namespace {

// Black pixels of columns [c0, c1) of row r (rows r - 1 .. r + 1 or-ed
// together unless single is 1).
int CountRow(const CRawImage& image, int r, int c0, int c1, int single) {
    // Unless single is 1, the caller must keep r away from the first and last row, because both
    // neighbours are read. A column black in several of the three rows counts once.
    if (c1 <= c0) return 0;
    const uint8_t* lut = RulingBitCounts();
    const unsigned char* row = image.m_lpRows[r];
    const unsigned char* above = single != 1 ? image.m_lpRows[r - 1] : nullptr;
    const unsigned char* below = single != 1 ? image.m_lpRows[r + 1] : nullptr;
    const int b0 = c0 >> 3, b1 = (c1 - 1) >> 3;
    int count = 0;
    for (int b = b0; b <= b1; ++b) {
        unsigned v = row[b];
        if (above) v |= above[b] | below[b];
        // Trims the outer bytes to the range. Columns 5 to 17 (c0 = 5, c1 = 18) touch bytes 0 to
        // 2, with masks 5 and 2; a c1 that is a multiple of 8 ends on a full byte and needs no
        // mask.
        if (b == b0) v &= kRulingBitsFrom[c0 & 7];
        if (b == b1 && (c1 & 7) != 0) v &= kRulingBitsBefore[c1 & 7];
        count += lut[v & 0xff];
    }
    return count;
}

}  // namespace

// Counts black pixels along a nearly level line by walking it as a staircase of level runs. Column
// x2 itself is not counted. Returns -1 for an unsuitable image, a line outside the limits or one
// that is too steep.
int CFrameLine::ExHorLine(CRawImage& image, int x1, int y1, int x2, int y2, int single) {
    if (!image.m_lpRows || image.m_nBitCount != 1) return -1;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int W = image.m_nWidth, H = image.m_nHeight;
    if (x1 < 0 || x2 >= W) return -1;
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    // At most one row of drift per five columns, which also keeps each run at least 5 columns
    // long.
    if (dx < 5 * std::llabs(dy)) return -1;
    if (y1 <= 1 || y1 >= H - 2) return -1;
    if (!RulingBitCountsReady()) BlackPixelsInByte();
    // From (0,10) to (100,14) the step is 100 / 4 = 25, so rows 10 to 13 are read for 25 columns
    // each. A remainder of the division is read on row y2.
    const int64_t step = dy == 0 ? dx + 1 : dx / std::llabs(dy);
    const int sign = dy > 0 ? 1 : -1;
    int row = y1, count = 0;
    for (int64_t col = x1; col < x2;) {
        const int64_t end = std::min<int64_t>(x2, col + step);
        // CountRow may read the rows above and below, so the walk stops near the top or bottom
        // edge and returns what it has counted so far.
        if (row <= 1 || row >= H - 2) break;
        count += CountRow(image, row, static_cast<int>(col), static_cast<int>(end), single);
        col = end;
        if (row != y2) row += sign;
    }
    return count;
}

// The upright counterpart of ExHorLine, testing pixel by pixel. Here the last row y2 is included,
// and each row counts at most once even if several of its three columns are black.
int CFrameLine::ExVerLine(CRawImage& image, int x1, int y1, int x2, int y2, int single) {
    if (!image.m_lpRows || image.m_nBitCount != 1) return -1;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int W = image.m_nWidth, H = image.m_nHeight;
    if (y1 < 0 || y2 >= H) return -1;
    const int64_t dy = int64_t(y2) - y1, dx = int64_t(x2) - x1;
    if (dy < 5 * std::llabs(dx)) return -1;
    if (x1 < 2 || x1 > W - 4) return -1;
    // From (50,0) to (52,100) the step is 50: rows 0..49 are read at column 50, 50..99 at column
    // 51 and row 100 at column 52.
    const int64_t step = dx == 0 ? dy + 1 : dy / std::llabs(dx);
    const int sign = dx > 0 ? 1 : -1;
    int col = x1, count = 0;
    for (int64_t row = y1; row <= y2;) {
        const int64_t end = std::min<int64_t>(int64_t(y2) + 1, row + step);
        // Keeps the side columns col - 1 and col + 1 inside the row; a line drifting to the edge
        // ends with a partial count.
        if (col <= 1 || col >= W - 2) break;
        for (int64_t r = row; r < end; ++r) {
            const unsigned char* p = image.m_lpRows[r];
            if (pxbits::Black(p, col) || (single != 1 && (pxbits::Black(p, col - 1) || pxbits::Black(p, col + 1))))
                ++count;
        }
        row = end;
        if (col != x2) col += sign;
    }
    return count;
}
