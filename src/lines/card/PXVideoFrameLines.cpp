// Card side lines in camera frames: one LSD run per strip around each side
// of the guide region, one chosen line (or every line) per side, then the
// corner finders of PXFrameCorners.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/core/OpsVector.h"
#include "image/core/RawImage.h"
#include "lines/edges/DetectEdge.h"
#include "lines/lsd/LineDectorOnLSD.h"
#include "lines/core/LineMath.h"
#include "lines/card/PXLineDetector.h"
#include "lines/card/PXVideoFallback.h"

using pxlines::Mean2;

namespace {

enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

inline bool IsVerticalSide(int side) { return side == kLeft || side == kRight; }

// Takes 64 bits so that a strip bound beyond the int range is pulled into 0 to hi before it is
// narrowed.
inline int Clamp(int64_t v, int hi) { return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(v, hi))); }

// The strip of one side, clamped to the frame; right and bottom are handed
// to Crop, which treats them as exclusive.
tagRECT StripRect(int side, const tagRECT& roi, int64_t dx, int64_t dy, int width, int height) {
    const int64_t l = roi.left, t = roi.top, r = roi.right, b = roi.bottom;
    int64_t x0, x1, y0, y1;
    switch (side) {
    // Each strip reaches dx or dy to both sides of its region edge and past the corners by as
    // much. A region of x 100 to 500 and y 80 to 330 with dx 50 and dy 31 gives the left strip x
    // 50 to 150 and y 49 to 361.
    case kLeft:   x0 = l - dx; x1 = l + dx; y0 = t - dy; y1 = b + dy; break;
    case kRight:  x0 = r - dx; x1 = r + dx; y0 = t - dy; y1 = b + dy; break;
    case kTop:    x0 = l - dx; x1 = r + dx; y0 = t - dy; y1 = t + dy; break;
    default:      x0 = l - dx; x1 = r + dx; y0 = b - dy; y1 = b + dy; break;
    }
    // A strip wholly outside the frame collapses to zero width or height here, which is why
    // callers check Crop and HasPixels before they search.
    return {Clamp(x0, width - 1), Clamp(y0, height - 1), Clamp(x1, width - 1), Clamp(y1, height - 1)};
}

bool CopyFrame(unsigned char** rows, int width, int height, CRawImage& frame) {
    if (rows == nullptr || width <= 0 || height <= 0) return false;
    if (!frame.Init(width, height, 8, 300)) return false;
    for (int y = 0; y < height; ++y) {
        if (rows[y] == nullptr) return false;
        std::memcpy(frame.m_lpRows[y], rows[y], static_cast<size_t>(width));
    }
    return true;
}

// Moves strip coordinates to frame coordinates and remeasures the length that Longest and Nearest
// compare. It must run once, after the merges and before the pick; a second run would add the
// strip origin again.
void ShiftAndMeasure(std::vector<LIINE_INFO>& lines, const tagRECT& strip) {
    for (LIINE_INFO& l : lines) {
        l.x1 += strip.left;
        l.x2 += strip.left;
        l.y1 += strip.top;
        l.y2 += strip.top;
        l.length = CPXLineDetector::pxgetDistance({l.x1, l.y1}, {l.x2, l.y2});
    }
}

int64_t Span(int32_t a, int32_t b) { return static_cast<int64_t>(b) - a; }

// Index of the longest line longer than minLength; the first wins ties.
int Longest(const std::vector<LIINE_INFO>& lines, int64_t minLength) {
    int best = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].length > minLength && (best < 0 || lines[i].length > lines[best].length))
            best = static_cast<int>(i);
    return best;
}

// Index of the line whose mid coordinate is nearest target among those
// that pass keep; the first wins ties.
template <class Keep>
int Nearest(const std::vector<LIINE_INFO>& lines, bool vertical, int64_t target, Keep keep) {
    int best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LIINE_INFO& l = lines[i];
        if (!keep(l)) continue;
        const int64_t mid = vertical ? Mean2(l.x1, l.x2) : Mean2(l.y1, l.y2);
        // Vertical lines are compared by x and horizontal ones by y: with target 100, middles of
        // 92 and 108 both lie 8 away and the earlier one stays.
        const int64_t d = std::llabs(mid - target);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

namespace {

// One row of the enhancement: out[x] = here[x] + derivative, saturated, for
// 1 <= x < width - 1 (out[0] and out[width - 1] are not written). The
// derivative of mode 0 is below - above and of mode 1 right - left, each a
// 1-2-1 sum; separate buffers and fixed-length blocks so it vectorises.
inline unsigned char Saturate(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Reads one pixel before and one after the block, so the pointers must start at column 1 or later
// and leave a column on the right. The output may not overlap the inputs, as __restrict promises.
PX_VECTOR_CLONES void EnhanceBlock(const unsigned char* __restrict a, const unsigned char* __restrict h,
                                   const unsigned char* __restrict b, unsigned char* __restrict out, int mode) {
    if (mode == 0) {
        for (int i = 0; i < kPxVectorBlock; ++i) {
            // A row of 100 above and 110 below gives 440 - 400 = 40, so a pixel of 105 becomes
            // 145; with the rows swapped it drops to 65.
            const int d = (b[i - 1] + 2 * b[i] + b[i + 1]) - (a[i - 1] + 2 * a[i] + a[i + 1]);
            out[i] = Saturate(h[i] + d);
        }
    } else {
        for (int i = 0; i < kPxVectorBlock; ++i) {
            const int d = (a[i + 1] + 2 * h[i + 1] + b[i + 1]) - (a[i - 1] + 2 * h[i - 1] + b[i - 1]);
            out[i] = Saturate(h[i] + d);
        }
    }
}

void EnhanceRow(const unsigned char* a, const unsigned char* h, const unsigned char* b, unsigned char* out, int width,
                int mode) {
    int x = 1;
    for (; x + kPxVectorBlock <= width - 1; x += kPxVectorBlock) EnhanceBlock(a + x, h + x, b + x, out + x, mode);
    for (; x < width - 1; ++x) {
        const int d = mode == 0 ? (b[x - 1] + 2 * b[x] + b[x + 1]) - (a[x - 1] + 2 * a[x] + a[x + 1])
                                : (a[x + 1] + 2 * h[x + 1] + b[x + 1]) - (a[x - 1] + 2 * h[x - 1] + b[x - 1]);
        out[x] = Saturate(h[x] + d);
    }
}

}  // namespace

// Strengthens edges in place and leaves the outer rows and columns as they are. Images under 3
// pixels in either direction and modes other than 0 and 1 are left unchanged.
void CPXLineDetector::pxGrayEnhance(unsigned char** rows, int width, int height, int mode) {
    if (rows == nullptr || width < 3 || height < 3 || (mode != 0 && mode != 1)) return;
    const size_t w = static_cast<size_t>(width);
    // The source rows of the window: the row above and the row itself are
    // kept as they were before this pass overwrote them.
    std::vector<unsigned char> saved(3 * w), result(w);
    unsigned char* above = &saved[0];
    unsigned char* here = &saved[w];
    std::memcpy(above, rows[0], w);
    std::memcpy(here, rows[1], w);
    for (int y = 1; y < height - 1; ++y) {
        EnhanceRow(above, here, rows[y + 1], result.data(), width, mode);
        std::memcpy(rows[y] + 1, result.data() + 1, w - 2);
        // The saved original of row y becomes the row above for the next turn, and row y + 1 is
        // saved before that turn overwrites it. Reading rows[y] again instead would feed enhanced
        // pixels back into the derivative.
        std::swap(above, here);
        if (y + 1 < height - 1) std::memcpy(here, rows[y + 1], w);
    }
}

int CPXLineDetector::pxdetectFrameLine3(unsigned char** rows, int width, int height, tagRECT roi, double zoom, int n,
                                        int flags[4], LIINE_INFO lines[4], int corners[4][2]) {
    return DetectFrameSides(VideoEntry::IdCard, rows, width, height, roi, zoom, n, flags, lines, corners);
}

// Searches strips without enhancement, merges the lines found and wants more than 3/8 of the
// region side.
int CPXLineDetector::pxdetectFrameLineDrivingLicense(unsigned char** rows, int width, int height, tagRECT roi,
                                                     double zoom, int n, int flags[4], LIINE_INFO lines[4],
                                                     int corners[4][2]) {
    return DetectFrameSides(VideoEntry::DrivingLicense, rows, width, height, roi, zoom, n, flags, lines, corners);
}

// Searches left and right first, because their ends limit which top and bottom lines qualify, and
// picks by nearness to the region edge instead of length.
int CPXLineDetector::pxdetectFrameLineBusinessCard(unsigned char** rows, int width, int height, tagRECT roi,
                                                   double zoom, int n, int flags[4], LIINE_INFO lines[4],
                                                   int corners[4][2]) {
    return DetectFrameSides(VideoEntry::BusinessCard, rows, width, height, roi, zoom, n, flags, lines, corners);
}

// Shared path of the frame entries: crop a strip, find its lines, pick one per side, then hand the
// picks to the entry's corner finder, whose result is returned. A side without a line is no
// failure here; its flag stays -1. A pick that tilts too far ends the call with 0, with the flags
// and lines of the sides done so far already written.
int CPXLineDetector::DetectFrameSides(VideoEntry entry, unsigned char** rows, int width, int height, tagRECT roi,
                                      double zoom, int n, int flags[4], LIINE_INFO lines[4], int corners[4][2]) {
    m_dZoom = zoom;
    m_rcGuide = roi;
    for (int i = 0; i < 4; ++i) flags[i] = -1;
    // The strips divide by n, and a reversed region has no strips.
    if (n < 1 || roi.right <= roi.left || roi.bottom <= roi.top) return 0;
    const int64_t roiW = Span(roi.left, roi.right), roiH = Span(roi.top, roi.bottom);
    // The reach of a strip is a fraction of the region: 400 by 250 with n = 8 gives 50 and 31. An
    // n above the region size gives 0, and thus strips with no width or no height.
    const int64_t dx = roiW / n, dy = roiH / n;

    CRawImage frame;
    if (!CopyFrame(rows, width, height, frame)) return 0;

    const bool enhance = entry != VideoEntry::DrivingLicense;
    static const int kIdOrder[4] = {kLeft, kTop, kRight, kBottom};
    static const int kCardOrder[4] = {kLeft, kRight, kTop, kBottom};
    const int* order = entry == VideoEntry::BusinessCard ? kCardOrder : kIdOrder;

    // Ends of the chosen left and right lines, for the business-card top
    // and bottom filters.
    int64_t upper[4] = {roi.bottom, 0, roi.bottom, 0};
    // A side that is not found keeps these wide starting limits, so it does not rule out a top
    // line above roi.bottom or a bottom line inside the frame.
    int64_t lower[4] = {0, 0, 0, 0};
    LIINE_INFO chosen[4] = {};

    for (int k = 0; k < 4; ++k) {
        const int side = order[k];
        const bool vertical = IsVerticalSide(side);
        const tagRECT strip = StripRect(side, roi, dx, dy, width, height);
        std::vector<LIINE_INFO> hor, ver;
        CRawImage piece;
        if (frame.Crop(&piece, strip) && piece.HasPixels()) {
            if (enhance) pxGrayEnhance(piece.m_lpRows, piece.m_nWidth, piece.m_nHeight, vertical ? 1 : 0);
            pxlsdFrameLine(piece.m_lpRows, piece.m_nWidth, piece.m_nHeight, zoom, hor, ver);
        }
        std::vector<LIINE_INFO>& used = vertical ? ver : hor;
        if (entry == VideoEntry::DrivingLicense) pxMergeLine(hor, ver, !vertical);
        if (entry == VideoEntry::BusinessCard) {
            // For a region of 400 by 250 the gap is 31 for left and right, 50 for top and 100 for
            // bottom.
            const int64_t gap = vertical ? roiH / 8 : (side == kTop ? roiW / 8 : roiW / 4);
            pxBusinessCardMergeLine(hor, ver, !vertical, static_cast<int>(gap));
        }
        ShiftAndMeasure(used, strip);

        int pick = -1;
        switch (entry) {
        case VideoEntry::IdCard:
            pick = Longest(used, -1);
            break;
        case VideoEntry::DrivingLicense:
            pick = Longest(used, (vertical ? roiH : roiW) * 3 / 8);
            break;
        case VideoEntry::BusinessCard:
            if (vertical) {
                const int64_t minLength = roiH / 4;
                pick = Nearest(used, true, side == kLeft ? roi.left : roi.right,
                               [&](const LIINE_INFO& l) { return l.length > minLength; });
                if (pick >= 0) {
                    // These are frame coordinates, since ShiftAndMeasure has run; y1 is taken as
                    // the upper end and y2 as the lower.
                    upper[side] = used[pick].y1;
                    lower[side] = used[pick].y2;
                }
            } else {
                const int64_t minLength = roiW / 4;
                if (side == kTop)
                    pick = Nearest(used, false, roi.top, [&](const LIINE_INFO& l) {
                        const int64_t m = Mean2(l.y1, l.y2);
                        // The middle may lie at most 30 pixels below the upper end of either side
                        // line: upper ends 90 and 100 admit a middle down to 130.
                        return l.length > minLength && (m - 30 <= upper[kLeft] || m - 30 <= upper[kRight]);
                    });
                else
                    pick = Nearest(used, false, roi.bottom, [&](const LIINE_INFO& l) {
                        const int64_t m = Mean2(l.y1, l.y2);
                        // Mirrors the top: lower ends 320 and 330 admit a middle from 290
                        // downwards.
                        return l.length > minLength && (m + 30 >= lower[kLeft] || m + 30 >= lower[kRight]);
                    });
            }
            break;
        }
        if (pick < 0) continue;

        const LIINE_INFO& line = used[pick];
        flags[side] = 1;
        lines[side] = line;
        chosen[side] = line;
        const double angle = std::fabs(pxgetAngle({line.x1, line.y1}, {line.x2, line.y2}));
        // Tilt is measured from the side's own axis: with m_dMaxTilt 10, a vertical side at 82
        // degrees is 8 off and passes, one at 78 is 12 off and ends the call.
        if (vertical ? m_dMaxTilt < 90.0 - angle : m_dMaxTilt < angle) return 0;
    }

    const std::vector<LIINE_INFO> hor = {chosen[kTop], chosen[kBottom]};
    const std::vector<LIINE_INFO> ver = {chosen[kLeft], chosen[kRight]};
    // Turns the flags into positions in hor and ver, where -1 marks a missing side. The slot of
    // such a side holds just the zeroed line, so the corner finders must go by the index.
    const int left = flags[kLeft] == 1 ? 0 : -1, right = flags[kRight] == 1 ? 1 : -1;
    const int top = flags[kTop] == 1 ? 0 : -1, bottom = flags[kBottom] == 1 ? 1 : -1;
    switch (entry) {
    case VideoEntry::IdCard:
        return pxfindFramelineCorners(hor, ver, width, height, left, right, top, bottom, n, corners);
    case VideoEntry::DrivingLicense:
        return pxdrivingLicenseFindLineCorners(hor, ver, width, height, left, right, top, bottom, n, corners);
    case VideoEntry::BusinessCard:
        return pxbusinessCardFindLineCorners(hor, ver, width, height, left, right, top, bottom, n, corners);
    }
    return 0;
}

// Collects all lines of each strip instead of one. A single empty side is tolerated and searched
// again on an edge map; the result is 1 only when all four lists have lines. A flag of 1 marks the
// side filled by that second search, so success with four zeros means the first search was enough.
int CPXLineDetector::pxdetectIDCardLine(unsigned char** rows, int width, int height, tagRECT roi, double zoom,
                                        std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                        int flags[4]) {
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    for (int i = 0; i < 4; ++i) {
        lists[i]->clear();
        flags[i] = 0;
    }
    CRawImage frame;
    if (!CopyFrame(rows, width, height, frame)) return 0;
    if (roi.right <= roi.left || roi.bottom <= roi.top) return 0;
    const int64_t dx = Span(roi.left, roi.right) / 8, dy = Span(roi.top, roi.bottom) / 8;

    tagRECT strips[4];
    int empty = -1;
    for (int side = kLeft; side <= kBottom; ++side) {
        const bool vertical = IsVerticalSide(side);
        strips[side] = StripRect(side, roi, dx, dy, width, height);
        std::vector<LIINE_INFO> hor, ver;
        CRawImage piece;
        if (frame.Crop(&piece, strips[side]) && piece.HasPixels()) {
            pxGrayEnhance(piece.m_lpRows, piece.m_nWidth, piece.m_nHeight, vertical ? 1 : 0);
            pxlsdFrameLine(piece.m_lpRows, piece.m_nWidth, piece.m_nHeight, zoom, hor, ver);
        }
        std::vector<LIINE_INFO>& used = vertical ? ver : hor;
        ShiftAndMeasure(used, strips[side]);
        lists[side]->insert(lists[side]->end(), used.begin(), used.end());
        if (!lists[side]->empty()) continue;
        // A second empty side ends the search (left and top count at once).
        if (empty >= 0) return 0;
        empty = side;
    }
    if (empty < 0) return 1;

    // The one empty side, searched again on an edge map of the plain frame.
    const tagRECT& strip = strips[empty];
    const bool vertical = IsVerticalSide(empty);
    std::vector<pxvideo::StripSegment> found;
    static const struct {
        double high;
        int method;
    } kPasses[2] = {{0.9, 6}, {0.85, 8}};
    // The second setting runs only when the first gives no map or no segment; DetectStripSegments
    // clears found on each run, so results do not mix.
    for (const auto& pass : kPasses) {
        CDetectEdge edges;
        CRawImage map;
        edges.GetEdgeResult(frame, strip, 0.75, pass.high, map);
        if (!map.HasPixels()) continue;
        map.GrayToBinary(nullptr, pass.method);
        pxvideo::DetectStripSegments(map, vertical, found);
        if (!found.empty()) break;
    }
    const int extent = vertical ? strip.right - strip.left : strip.bottom - strip.top;
    for (const pxvideo::StripSegment& s : found) {
        const int mid = vertical ? Mean2(s.x1, s.x2) : Mean2(s.y1, s.y2);
        // Drops segments within 9 pixels of the strip's borders across its short direction: in a
        // left strip 100 wide, middles of 10 to 90 stay.
        if (mid <= 9 || std::abs(static_cast<int64_t>(mid) - extent) <= 9) continue;
        LIINE_INFO l = {};
        l.x1 = s.x1 + strip.left;
        l.y1 = s.y1 + strip.top;
        l.x2 = s.x2 + strip.left;
        l.y2 = s.y2 + strip.top;
        l.angle = vertical ? 90 : 0;
        l.length = pxgetDistance({l.x1, l.y1}, {l.x2, l.y2});
        lists[empty]->push_back(l);
    }
    // The border test may have dropped all that was found, so the list itself is checked.
    if (lists[empty]->empty()) return 0;
    flags[empty] = 1;
    return 1;
}
