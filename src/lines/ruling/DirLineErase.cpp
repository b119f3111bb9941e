// Erasure of ruling lines found by CDirLine::Detect: run by run along each
// line's chains, thin runs are whitened, thicker ones (strokes crossing or
// touching the line) are kept or cut back to the line's band.
#include <stdint.h>

#include <algorithm>
#include <cmath>

#include "image/core/BitPixels.h"
#include "image/core/RawImage.h"
#include "lines/ruling/DirLine.h"
#include "lines/ruling/FrameLine.h"
#include "lines/core/LineMath.h"

namespace {

// The vertical test in EraseLineSeg adds this to the angle, so a line at exactly minus a quarter
// turn gives a difference of about 0.
const double kHalfPi = 1.57079632675;
const double kTenDegrees = 0.17453292519444444;
const double kFiveDegrees = 0.08726646259722222;

// Maps a logical row to its address. With bottomUp set the order is flipped: at height 10, row 0
// lies at memory row 9. There is no range check, so y must already be within 0 to height - 1.
unsigned char* RowOf(unsigned char* pixels, int stride, int height, int y, int bottomUp) {
    const int r = bottomUp ? height - 1 - y : y;
    return pixels + static_cast<size_t>(r) * static_cast<size_t>(stride);
}

// Pixels a row of `stride` bytes holds at this bit count, 0 for others.
int64_t RowPixels(int stride, int bitCount) {
    // A stride of 100 bytes holds 800, 100 or 33 pixels. The division for 24 bits drops a trailing
    // part of a pixel, and padding at the row end counts as paintable because the image width is
    // not known here.
    switch (bitCount) {
    case 1: return int64_t(stride) * 8;
    case 8: return stride;
    case 24: return stride / 3;
    default: return 0;
    }
}

int Trunc(double v) { return pxlines::TruncToInt(v); }

}  // namespace

// ------------------------------------------------------------------ painters

int CDirLine::SetLine(unsigned char* pixels, int stride, int height, int scanLine, int start, int count, int direction,
                      int bitCount, int gray, int bottomUp) {
    // The checks made here matter most for the 8-bit and 24-bit painters, which test nothing
    // themselves. A run is painted whole or refused whole, never shortened to fit.
    if (!pixels || stride <= 0 || height <= 0) return -1;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return -1;
    const int64_t limit = RowPixels(stride, bitCount);
    // This end is exclusive and held in 64 bits, so a large start plus count cannot wrap round and
    // pass the bounds test. A count of 0 passes and paints nothing.
    const int64_t end = int64_t(start) + count;
    if (direction == 1) {
        // For a column the roles swap: the run is measured against the height and the scan line
        // against the pixels of a row.
        if (start < 0 || end > height || scanLine < 0 || scanLine >= limit) return -1;
        switch (bitCount) {
        case 1: return SetVerLineToWhite(pixels, stride, height, scanLine, start, count, bottomUp);
        case 8: SetVerLineToGrayscale(pixels, stride, height, scanLine, start, count, gray, bottomUp); break;
        default: SetVerLineToColor(pixels, stride, height, scanLine, start, count, 0x00ffffffu, bottomUp); break;
        }
        return 0;
    }
    // The same inclusive bound as columns: a run may end on the row's last pixel.
    if (scanLine < 0 || scanLine >= height || start < 0 || end > limit) return -1;
    switch (bitCount) {
    case 1: return SetHorLineToWhite(pixels, stride, height, scanLine, start, count, bottomUp);
    case 8: SetHorLineToGrayscale(pixels, stride, height, scanLine, start, count, gray, bottomUp); break;
    default: SetHorLineToColor(pixels, stride, height, scanLine, start, count, 0x00ffffffu, bottomUp); break;
    }
    return 0;
}

int CDirLine::SetVerLineToWhite(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                int bottomUp) {
    // Column and count are compared in 64 bits, as stride * 8 or start + count could overflow an
    // int. The bound on the column is the stride, not the image width.
    if (!pixels || column < 0 || int64_t(column) >= int64_t(stride) * 8 || start < 0 || int64_t(start) + count > height)
        return -1;
    for (int y = start; y < start + count; ++y) pxbits::SetWhite(RowOf(pixels, stride, height, y, bottomUp), column);
    return 0;
}

int CDirLine::SetHorLineToWhite(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                int bottomUp) {
    if (!pixels || row < 0 || row >= height || start < 0 || int64_t(start) + count > int64_t(stride) * 8) return -1;
    // This resolves to the four-argument overload, which works on a row address and checks nothing
    // but null, so the bounds test above has to come first.
    SetHorLineToWhite(RowOf(pixels, stride, height, row, bottomUp), start, 0, count);
    return 0;
}

int CDirLine::SetVerLineToBlack(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                int bottomUp) {
    if (!pixels || column < 0 || int64_t(column) >= int64_t(stride) * 8 || start < 0 || int64_t(start) + count > height)
        return -1;
    for (int y = start; y < start + count; ++y) pxbits::SetBlack(RowOf(pixels, stride, height, y, bottomUp), column);
    return 0;
}

int CDirLine::SetHorLineToBlack(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                int bottomUp) {
    if (!pixels || row < 0 || row >= height || start < 0 || int64_t(start) + count > int64_t(stride) * 8) return -1;
    unsigned char* r = RowOf(pixels, stride, height, row, bottomUp);
    for (int x = start; x < start + count; ++x) pxbits::SetBlack(r, x);
    return 0;
}

// The third argument is ignored. The caller must make sure that first to first + count - 1 lie
// inside the row.
void CDirLine::SetHorLineToWhite(unsigned char* row, int first, int, int count) {
    if (!row) return;
    for (int x = first; x < first + count; ++x) pxbits::SetWhite(row, x);
}

void CDirLine::SetVerLineToGrayscale(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                     int gray, int bottomUp) {
    // The row address is worked out anew for each y, which keeps bottomUp correct without a signed
    // step. Nothing is bounds-checked here; SetLine does that before it calls.
    for (int y = start; y < start + count; ++y)
        RowOf(pixels, stride, height, y, bottomUp)[column] = static_cast<unsigned char>(gray);
}

void CDirLine::SetHorLineToGrayscale(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                     int gray, int bottomUp) {
    unsigned char* r = RowOf(pixels, stride, height, row, bottomUp);
    for (int x = start; x < start + count; ++x) r[x] = static_cast<unsigned char>(gray);
}

void CDirLine::SetVerLineToColor(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                 uint32_t color, int bottomUp) {
    for (int y = start; y < start + count; ++y) {
        unsigned char* p = RowOf(pixels, stride, height, y, bottomUp) + 3 * static_cast<size_t>(column);
        // The lowest byte of the colour goes to the lowest address: 0x00112233 is stored as 33,
        // 22, 11. The top byte is not used.
        p[0] = static_cast<unsigned char>(color);
        p[1] = static_cast<unsigned char>(color >> 8);
        p[2] = static_cast<unsigned char>(color >> 16);
    }
}

void CDirLine::SetHorLineToColor(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                 uint32_t color, int bottomUp) {
    unsigned char* r = RowOf(pixels, stride, height, row, bottomUp);
    for (int x = start; x < start + count; ++x) {
        unsigned char* p = r + 3 * static_cast<size_t>(x);
        p[0] = static_cast<unsigned char>(color);
        p[1] = static_cast<unsigned char>(color >> 8);
        p[2] = static_cast<unsigned char>(color >> 16);
    }
}

// Gives the greatest pixel count of a run that still passes as part of the line. Thin lines get
// one or two pixels of slack, thicker ones about 30 percent: a thickness of 3.7 truncates to 3 and
// gives 4, one of 10 gives floor(13.5) = 13.
int CDirLine::SetEraseThreshold(double thickness) {
    const int t = Trunc(thickness);
    switch (t) {
    case 0: return 2;
    case 1: return 3;
    case 2:
    case 3: return 4;
    case 4: return 5;
    default: return Trunc(std::floor(0.5 + 1.3 * t));
    }
}

// Paints positions [from, to] across the scan line `coord` of this
// detector's direction.
void CDirLine::PaintAcross(CRawImage& image, int coord, int64_t from, int64_t to, int gray, const tagRECT* clip) {
    // The rectangle is in image axes, so it is first turned into coordinate and position bounds
    // for this direction. A scan line outside it paints nothing, while a run that crosses its edge
    // is trimmed, both bounds being inclusive.
    if (clip) {
        const bool columns = m_nDirection == 1;
        const int c0 = columns ? clip->left : clip->top, c1 = columns ? clip->right : clip->bottom;
        const int p0 = columns ? clip->top : clip->left, p1 = columns ? clip->bottom : clip->right;
        if (coord < c0 || coord > c1) return;
        from = std::max<int64_t>(from, p0);
        to = std::min<int64_t>(to, p1);
    }
    // A run off the image is refused whole by SetLine.
    if (to < from || from < INT32_MIN || to >= INT32_MAX) return;
    // With both ends within int range the length can still exceed an int, for example from a large
    // negative start to a large positive end, hence the 64-bit difference and the cap.
    const int count = static_cast<int>(std::min<int64_t>(to - from + 1, INT32_MAX));
    // The final 0 means that row 0 is the first row in memory, so positions and coordinates are
    // used as memory rows without flipping.
    SetLine(image.m_lpBits, image.m_nLineBytes, image.m_nHeight, coord, static_cast<int>(from), count,
            m_nDirection == 1 ? 1 : 0, image.m_nBitCount, gray, 0);
}

// ----------------------------------------------------------- patches, chains

int CDirLine::ErasePixelsInLineSeg(CRawImage& image, LineSegStruct seg, int t) {
    if (!image.m_lpBits || !image.m_lpRows) return 0;
    // The run is two pixels longer than the thickness and roughly centred on the end point. A
    // thickness of 5 gives offset -3 and length 7, so y - 3 to y + 3; a thickness of 4 gives -3
    // and 6, so y - 3 to y + 2.
    const int e = -(t / 2) - 1;
    const int run = t + 2;
    const int w = image.m_nWidth, h = image.m_nHeight;
    // The start is tested while still 64 bits wide, because an end point near the int limits plus
    // the offset would otherwise change value when narrowed.
    auto paint = [&](int scanLine, int64_t start, int direction) {
        if (start < -0x7fffffff || start > 0x7fffffff) return;
        SetLine(image.m_lpBits, image.m_nLineBytes, h, scanLine, static_cast<int>(start), run, direction,
                image.m_nBitCount, 255, 0);
    };
    if (m_nDirection == 1) {
        // Cleans the tips, where the chains may stop short of the ink. The scan lines are clamped
        // to the image, but the run across them is not, so close to the top or bottom edge SetLine
        // may refuse it.
        for (int64_t x = std::max<int64_t>(0, int64_t(seg.x1) - t); x <= std::min<int64_t>(int64_t(seg.x1) + t, w - 1); ++x)
            paint(static_cast<int>(x), int64_t(seg.y1) + e, 1);
        for (int64_t x = std::max<int64_t>(seg.x2, 0); x <= std::min<int64_t>(int64_t(seg.x2) + t, w - 1); ++x)
            paint(static_cast<int>(x), int64_t(seg.y2) + e, 1);
    } else {
        for (int64_t y = std::max<int64_t>(0, int64_t(seg.y1) - t); y <= std::min<int64_t>(int64_t(seg.y1) + t, h - 1); ++y)
            paint(static_cast<int>(y), int64_t(seg.x1) + e, 0);
        for (int64_t y = std::max<int64_t>(seg.y2, 0); y <= std::min<int64_t>(int64_t(seg.y2) + t, h - 1); ++y)
            paint(static_cast<int>(y), int64_t(seg.x2) + e, 0);
    }
    return 0;
}

// Walks the chain run by run and decides for each whether it is line or stroke. A nonzero endZone
// takes precedence and mode is then ignored. Otherwise mode 1 uses the plain threshold, mode 3 a
// looser one, and other values consult the character map where it marks the coordinate.
int CDirLine::EraseChain(CRawImage& image, int chain, int line, int endZone, int mode) {
    if (chain < 0 || chain >= m_nChain) return 1;
    if (line < 0 || line >= m_nLines) return 0;
    // The run numbers of a chain are node indices within its own band's tree, so the tree has to
    // be found from the chain before any run is read.
    CConnTree* tree = ChainTree(chain);
    if (!tree || !image.m_lpBits) return 0;
    const ChainStruct& ch = m_Chains[static_cast<size_t>(chain)];
    const FormLineStruct& form = m_Lines[static_cast<size_t>(line)];
    const int g = SetEraseThreshold(form.dThickness);
    const int h = Trunc(form.dThickness + 0.5);
    const double t = form.dThickness;
    const int coordLimit = m_nDirection == 1 ? image.m_nWidth : image.m_nHeight;
    int r = ch.nFirstRun;
    // The run count bounds the walk, and ValidNode ends it early if a link leads nowhere.
    for (int k = 0; k < ch.nRuns && tree->ValidNode(r); ++k) {
        const ConnTreeNode nd = tree->Node(r);
        const int x = nd.Coord();
        if (x < 0 || x >= coordLimit) break;
        // Both ends are inclusive, so d is one less than the number of pixels, and d < g accepts
        // runs of up to g pixels.
        const int o = nd.nOuterStart, e = nd.nOuterEnd, d = e - o;
        bool erase = false;
        int64_t from = o, to = e;
        if (endZone) {
            // A chain with no neighbour on that side forms an open end of the line. The zone
            // covers the first 16 coordinates or the last 15.
            const bool nearStart = ch.nPrev < 0 && x - ch.nFirstCoord <= 15;
            const bool nearEnd = ch.nNext < 0 && ch.nLastCoord - x <= 14;
            if (nearStart || nearEnd) {
                // At an open end thin runs go as they are, without widening, so a stroke that
                // meets the tip is left alone.
                erase = d < g;
            } else if (d < 3 * h) {
                // Away from the ends, runs up to three times the line's thickness go as well, and
                // the painted span is stretched to cover the fitted band plus a margin. With
                // thickness 3 and p = 100 it reaches at least from 97 to 102.
                const double p = fYofLine(form, x);
                erase = true;
                from = std::min<int64_t>(o, Trunc(p - t / 2 - 1));
                to = std::max<int64_t>(e, Trunc(p + t / 2 + 1));
            }
        } else if (mode == 1) {
            erase = d < g;
        } else if (mode == 3) {
            // The line was found free of neighbouring ink, so a thicker run is more likely a
            // ragged edge than a stroke. With g = 4 this takes runs of up to 8 pixels.
            erase = d <= g + 3;
        } else if (m_pCharBlock && m_pCharBlock[x] == 1) {
            // Inside a character block a thin run may belong to a glyph. It is kept when both
            // borders find a thick run, that is, when strokes enclose it on both sides. For
            // vertical lines a run with d below h is erased without that test.
            if (d < g) {
                const double p = fYofLine(form, x);
                if ((m_nDirection == 1 || d >= h) &&
                    (GetLeftBorder(chain, r, p, t) == -1 || GetRightBorder(chain, r, p, t) == -1))
                    erase = true;
                else if (m_nDirection != 1 && d < h)
                    erase = true;
            }
        } else {
            erase = d < g;
        }
        // The run's own level matters for 8-bit images alone; SetLine ignores it for 1-bit and
        // 24-bit ones.
        if (erase) PaintAcross(image, x, from, to, nd.nMaxLevel, nullptr);
        r = nd.nRightFirst;
    }
    return 0;
}

int CDirLine::GetLeftBorder(int chain, int run, double position, double thickness) {
    return Border(chain, run, position, thickness, true);
}

int CDirLine::GetRightBorder(int chain, int run, double position, double thickness) {
    return Border(chain, run, position, thickness, false);
}

// Follows the links from a run towards one side, within its character block, looking for a clearly
// thicker run. Answers 1 when one is met and -1 when the block, the detection rectangle or the
// links end first, or when there is no tree or character map.
int CDirLine::Border(int chain, int run, double p, double t, bool left) {
    CConnTree* tree = ChainTree(chain);
    if (!tree || !tree->ValidNode(run) || !m_pCharBlock) return -1;
    const int lo = m_nDirection == 1 ? m_nLeft : m_nTop, hi = m_nDirection == 1 ? m_nRight : m_nBottom;
    const int x = tree->Node(run).Coord();
    if (x < lo || x > hi) return -1;
    // The map has one byte per image coordinate, from 0.
    const int first = std::max(lo, 0);
    // The character block ends at its first unmarked coordinate.
    int b = x;
    // Stops at the first unmarked coordinate, or one step outside the detection range if the block
    // reaches that far. The range test comes before the map is read, and that order must stay.
    if (left)
        while (b >= first && m_pCharBlock[b] == 1) --b;
    else
        while (b <= hi && m_pCharBlock[b] == 1) ++b;
    // A thickness of 1 asks for 3 pixels. A thickness of 4 asks for 5.5, which in whole pixels
    // means 6.
    const double least = std::max(t + 1.5, 3.0);
    int cur = run;
    for (;;) {
        const ConnTreeNode& nd = tree->Node(cur);
        const int firstNext = left ? nd.nLeftFirst : nd.nRightFirst;
        const int count = left ? nd.nLeftCount : nd.nRightCount;
        // Index 0 counts as no link, like a count of 0.
        if (firstNext < 1 || count < 1 || !tree->ValidNode(firstNext)) return -1;
        int next = firstNext;
        if (count > 1) {
            next = -1;
            // At a branch the walk takes the first sibling that covers the line's position. The
            // position stays that of the starting run and is not adjusted for slant on the way.
            for (int q = firstNext, k = 0; k < count && tree->ValidNode(q); ++k, q = tree->Node(q).nNext)
                if (tree->Node(q).nOuterStart <= p && p <= tree->Node(q).nOuterEnd) {
                    next = q;
                    break;
                }
            if (next < 0) return -1;
        }
        cur = next;
        const ConnTreeNode& n2 = tree->Node(cur);
        // The unmarked coordinate b itself is still accepted, so a thick run just outside the
        // block counts.
        if (left ? n2.Coord() < b : n2.Coord() > b) return -1;
        if (n2.nOuterEnd - n2.nOuterStart + 1 >= least) return 1;
    }
}

// ------------------------------------------------------------ overlap type

int CDirLine::GetHorLineOverLapType(CRawImage& image, tagPOINT a, tagPOINT b, int t, int& before, int& after) {
    return OverLapType(image, a, b, t, before, after, true);
}

int CDirLine::GetVerLineOverLapType(CRawImage& image, tagPOINT a, tagPOINT b, int t, int& before, int& after) {
    return OverLapType(image, a, b, t, before, after, false);
}

// Slides the line sideways by up to 49 positions each way, measures the ink along every shifted
// copy, and judges from the unbroken inked extent on each side whether the line stands alone or
// touches something.
int CDirLine::OverLapType(CRawImage& image, tagPOINT a, tagPOINT b, int t, int& before, int& after, bool horizontal) {
    int counts[99];
    const int limit = horizontal ? image.m_nHeight : image.m_nWidth;
    const int enough = horizontal ? 14 : 9;
    for (int i = -49; i <= 49; ++i) {
        int& c = counts[i + 49];
        // A copy that falls outside the image keeps the value 0, which ends the inked extent
        // there.
        c = 0;
        const int64_t pa = int64_t(horizontal ? a.y : a.x) + i, pb = int64_t(horizontal ? b.y : b.x) + i;
        if (pa < 0 || pb < 0 || pa >= limit || pb >= limit) continue;
        // Each copy is shortened by 5 at both ends, so that ink meeting the tips has less
        // influence on the result.
        if (horizontal)
            c = CFrameLine::ExHorLine(image, pxlines::WrapAdd(a.x, 5), static_cast<int>(pa), pxlines::WrapSub(b.x, 5),
                                      static_cast<int>(pb), 1);
        else
            c = CFrameLine::ExVerLine(image, static_cast<int>(pa), pxlines::WrapAdd(a.y, 5), static_cast<int>(pb),
                                      pxlines::WrapSub(b.y, 5), 1);
    }
    // Both walks start at index 49, the line itself, so its own position is counted twice. A line
    // covering shifts -1 to 1 gives before = 2 and after = 2.
    before = 0;
    while (before < 41 && counts[49 - before] > enough) ++before;
    after = 0;
    while (after < 40 && counts[49 + after] > enough) ++after;
    // A small total means nothing but the line itself: the sum of 4 from a three-pixel line is far
    // below 19.
    if (before + after <= (horizontal ? 19 : 14)) return 3;
    // The side that counts as free may be no wider than this. For a horizontal line with t = 4 it
    // is 8, so before = 3 and after = 25 gives 0: the ink extends on the after side. Equal
    // extents, or a shorter side above the limit, give 1.
    const double m = horizontal ? std::max(t / 2 + 6.0, 1.5 * t) : std::max(t + 6.0, 1.5 * t);
    if (before < after && before <= m) return 0;
    if (after < before && after <= m) return 2;
    return 1;
}

int CDirLine::HorLineMask(CRawImage&, LineSegStruct, int) { return 0; }
int CDirLine::VerLineMask(CRawImage&, LineSegStruct, int) { return 0; }

// ------------------------------------------------------------------ erasers

int CDirLine::EraseLineSeg(CRawImage& image, LineSegStruct seg, int line, int mask) {
    if (line < 0 || line >= m_nLines || !image.m_lpBits || image.m_nWidth <= 0 || image.m_nHeight <= 0) return -1;
    const FormLineStruct& form = m_Lines[static_cast<size_t>(line)];
    // The end points are forced into the image before the overlap test and the end patches use
    // them.
    seg.x1 = std::min(std::max(seg.x1, 0), image.m_nWidth - 1);
    seg.x2 = std::min(std::max(seg.x2, 0), image.m_nWidth - 1);
    seg.y1 = std::min(std::max(seg.y1, 0), image.m_nHeight - 1);
    seg.y2 = std::min(std::max(seg.y2, 0), image.m_nHeight - 1);
    const bool horizontal = m_nDirection == 1;
    const int t = Trunc(form.dThickness);
    // Lines too slanted for the overlap test keep the plain threshold.
    int mode = 1;
    const bool near = horizontal ? std::fabs(form.dAngle) <= kTenDegrees : std::fabs(form.dAngle + kHalfPi) <= kFiveDegrees;
    if (near) {
        int before = 0, after = 0;
        const tagPOINT a = {seg.x1, seg.y1}, b = {seg.x2, seg.y2};
        const int type = horizontal ? GetHorLineOverLapType(image, a, b, t, before, after)
                                    : GetVerLineOverLapType(image, a, b, t, before, after);
        // Types 0 and 2 are passed on as the mode when a mask is given, which sends EraseChain to
        // its character-map branch. Without a mask they are treated like type 1, and a line
        // standing alone gets the looser mode 3.
        if (mask && (type == 0 || type == 2)) mode = type;
        else mode = type == 3 ? 3 : 1;
    }
    const int segStart = horizontal ? seg.x1 : seg.y1, segEnd = horizontal ? seg.x2 : seg.y2;
    if (form.nIndex >= 0 && form.nIndex < m_nMergedLines) {
        const ChainsStruct& merged = m_MergedLines[static_cast<size_t>(form.nIndex)];
        bool started = false;
        // The guard ends the walk after m_nChain + 1 steps, so a circular link cannot hang it.
        for (int c = merged.nFirstChain, guard = 0; c >= 0 && c < m_nChain && guard <= m_nChain; ++guard) {
            const ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
            // A chain that overlaps the segment by 5 or less at its start is passed over: with
            // segStart 100, one ending at 105 is skipped and one ending at 106 begins the erasure.
            if (!started && int64_t(ch.nLastCoord) > int64_t(segStart) + 5) started = true;
            if (started) {
                if (ch.nFirstCoord > segEnd) break;
                // The chain is erased over its full length, including any part that lies outside
                // the segment.
                EraseChain(image, c, line, 0, mode);
            }
            // The walk ends at the line's last chain whatever its next link holds.
            c = c == merged.nLastChain ? -1 : ch.nNext;
        }
    }
    ErasePixelsInLineSeg(image, seg, t);
    return 0;
}

bool CDirLine::EligibleForErase(const FormLineStruct& l) const {
    // This test comes first, so type 3 is refused even when nErase is set.
    if (l.nType == 3) return false;
    if (l.nErase != 0) return true;
    // The longer axis stands for the length. An unflagged line must reach 200 pixels there as well
    // as the quality limit.
    const int64_t extent = std::max(std::llabs(int64_t(l.x2) - l.x1), std::llabs(int64_t(l.y2) - l.y1));
    return l.dQuality >= 0.92 && extent >= 200;
}

bool CDirLine::MeetsRect(const FormLineStruct& l, const tagRECT& r) const {
    // Compares the bounding box of the end points, edges included, so a slanted line may pass
    // although it misses the rectangle itself.
    return std::max(l.x1, l.x2) >= r.left && std::min(l.x1, l.x2) <= r.right && std::max(l.y1, l.y2) >= r.top &&
           std::min(l.y1, l.y2) <= r.bottom;
}

int CDirLine::EraseLine(CRawImage& image, tagRECT rect) { return EraseLines(image, rect, nullptr, 0); }

int CDirLine::EraseLine(CRawImage& image, templLineStruc* refs, int count, tagRECT rect) {
    // An empty reference list erases nothing. Passing null on to EraseLines would instead lift the
    // restriction.
    if (!refs || count <= 0) return 0;
    return EraseLines(image, rect, refs, count);
}

namespace {

// Both end points of the line near the reference's: 150 along and 40
// across a reference within 10 degrees of horizontal, the axes exchanged
// for one between 80 and 100 degrees.
bool MatchesReference(const FormLineStruct& l, const templLineStruc& ref) {
    const tagPOINT a = {ref.x1, ref.y1}, b = {ref.x2, ref.y2};
    // The absolute value makes rising and falling lines equal, and the branch from 170 degrees
    // takes in a reference drawn from right to left.
    const double degrees = std::fabs(CDirLine::GetAngle(a, b)) * 180.0 / 3.1415926535;
    int64_t dx, dy;
    if (degrees <= 10 || degrees >= 170) {
        dx = 150;
        dy = 40;
    } else if (degrees >= 80 && degrees <= 100) {
        dx = 40;
        dy = 150;
    } else {
        return false;
    }
    // End points are compared in order, first with first and second with second, and all four
    // differences must be within tolerance.
    return std::llabs(int64_t(l.x1) - ref.x1) <= dx && std::llabs(int64_t(l.y1) - ref.y1) <= dy &&
           std::llabs(int64_t(l.x2) - ref.x2) <= dx && std::llabs(int64_t(l.y2) - ref.y2) <= dy;
}

}  // namespace

int CDirLine::EraseLines(CRawImage& image, tagRECT rect, const templLineStruc* refs, int count) {
    if (!image.m_lpBits || !image.m_lpRows) return 0;
    // A zero right or bottom switches off both rectangle tests, the one on lines and the one on
    // chains.
    const bool whole = rect.right == 0 || rect.bottom == 0;
    const bool horizontal = m_nDirection == 1;
    for (int i = 0; i < m_nLines; ++i) {
        const FormLineStruct& l = m_Lines[static_cast<size_t>(i)];
        if (!EligibleForErase(l) || (!whole && !MeetsRect(l, rect))) continue;
        if (refs) {
            bool match = false;
            for (int k = 0; k < count && !match; ++k) match = MatchesReference(l, refs[k]);
            if (!match) continue;
        }
        if (l.nIndex >= 0 && l.nIndex < m_nMergedLines) {
            const ChainsStruct& merged = m_MergedLines[static_cast<size_t>(l.nIndex)];
            const int c0 = horizontal ? rect.left : rect.top, c1 = horizontal ? rect.right : rect.bottom;
            const int p0 = horizontal ? rect.top : rect.left, p1 = horizontal ? rect.bottom : rect.right;
            for (int c = merged.nFirstChain, guard = 0; c >= 0 && c < m_nChain && guard <= m_nChain; ++guard) {
                const ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
                const int pa = std::min(ch.nFirstPos, ch.nLastPos), pb = std::max(ch.nFirstPos, ch.nLastPos);
                // The rectangle selects chains but does not clip them: a chain that reaches into
                // it is erased along its whole length. The fitted end positions serve as its
                // extent across the line.
                if (whole || (ch.nLastCoord >= c0 && ch.nFirstCoord <= c1 && pb >= p0 && pa <= p1))
                    EraseChain(image, c, i, 0, 1);
                c = c == merged.nLastChain ? -1 : ch.nNext;
            }
        }
        const LineSegStruct seg = {0, l.x1, l.y1, l.x2, l.y2, {0, 0, 0}};
        // The tips are cleaned even when the line has no merged line, and also where an end point
        // lies outside the rectangle.
        ErasePixelsInLineSeg(image, seg, Trunc(l.dThickness));
    }
    return 0;
}

int CDirLine::EraseLine(CRawImage& image, int line) {
    if (line < 0 || line >= m_nLines || !image.m_lpBits) return -1;
    const FormLineStruct& l = m_Lines[static_cast<size_t>(line)];
    if (l.nIndex >= 0 && l.nIndex < m_nMergedLines) {
        const ChainsStruct& merged = m_MergedLines[static_cast<size_t>(l.nIndex)];
        for (int c = merged.nFirstChain, guard = 0; c >= 0 && c < m_nChain && guard <= m_nChain; ++guard) {
            // The end-zone rule applies here, so thicker runs inside the line are removed too and
            // the mode argument has no effect. The line is erased whatever its type, flag or
            // quality.
            EraseChain(image, c, line, 1, 1);
            c = c == merged.nLastChain ? -1 : m_Chains[static_cast<size_t>(c)].nNext;
        }
    }
    const LineSegStruct seg = {0, l.x1, l.y1, l.x2, l.y2, {0, 0, 0}};
    ErasePixelsInLineSeg(image, seg, Trunc(l.dThickness));
    return 0;
}

int CDirLine::EraseCompleteLine(CRawImage& image, tagRECT rect) {
    if (!image.m_lpBits || !image.m_lpRows) return 0;
    const bool whole = rect.right == 0 || rect.bottom == 0;
    const tagRECT* clip = whole ? nullptr : &rect;
    const int coordLimit = m_nDirection == 1 ? image.m_nWidth : image.m_nHeight;
    for (int i = 0; i < m_nLines; ++i) {
        const FormLineStruct& l = m_Lines[static_cast<size_t>(i)];
        if (!EligibleForErase(l) || (!whole && !MeetsRect(l, rect))) continue;
        // Without chains there is nothing to follow, and no end patches are painted in this
        // method.
        if (l.nIndex < 0 || l.nIndex >= m_nMergedLines) continue;
        const ChainsStruct& merged = m_MergedLines[static_cast<size_t>(l.nIndex)];
        const double t = l.dThickness;
        // Starting from the line's own start lets the first run also close the stretch before it.
        // The value carries over from chain to chain, so gaps between chains are closed as well.
        int previous = SpanStart(l);
        for (int c = merged.nFirstChain, guard = 0; c >= 0 && c < m_nChain && guard <= m_nChain; ++guard) {
            const ChainStruct& ch = m_Chains[static_cast<size_t>(c)];
            CConnTree* tree = ChainTree(c);
            // Lines and chains handled before this point have already been erased in the image.
            if (!tree) return -1;
            int r = ch.nFirstRun;
            for (int k = 0; k < ch.nRuns && tree->ValidNode(r); ++k) {
                const ConnTreeNode nd = tree->Node(r);
                const int x = nd.Coord();
                if (x < 0 || x >= coordLimit) break;
                // The band over the coordinates since the previous run.
                for (int q = std::max(previous, 0); q <= x; ++q) {
                    // Paints the fitted band on every coordinate from the previous run to this
                    // one. With runs at 40 and 43, thickness 3 and p = 100, coordinates 40 to 43
                    // are whitened from 98 to 101.
                    const double p = fYofLine(l, q);
                    PaintAcross(image, q, Trunc(p - t / 2), Trunc(p + t / 2), 255, clip);
                }
                // A marked run with a core of three thicknesses or more is taken as a crossing
                // stroke and loses just the band painted above. Other runs are removed whole, with
                // a margin of one pixel round the band.
                if (!nd.Marked() || nd.nCoreEnd - nd.nCoreStart < 3 * t) {
                    const double p = fYofLine(l, x);
                    // This comes after the band, so in an 8-bit image the pixels of the run end
                    // with its own level instead of 255 and blend with the paper around them.
                    PaintAcross(image, x, std::min<int64_t>(nd.nCoreStart, Trunc(p - t / 2 - 1)),
                                std::max<int64_t>(nd.nCoreEnd, Trunc(p + t / 2 + 1)), nd.nMaxLevel, clip);
                }
                previous = x;
                r = nd.nRightFirst;
            }
            c = c == merged.nLastChain ? -1 : ch.nNext;
        }
    }
    return 0;
}
