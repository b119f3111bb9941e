// Steps of the older corner finders: the halved LSD lines of the BL mode
// with their merges, the passport tilt and zone slope, text lines from
// components, and small helpers.
#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "crop/ConfirmIDCardCorners.h"
#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"
#include "image/geometry/ImageScale.h"
#include "lines/lsd/LineDectorOnLSD.h"

namespace {

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Brings a coordinate from the halved picture back to full size. It is widened before doubling so
// that the limit can act instead of an overflow.
int32_t Doubled(int32_t v) { return Clamp32(2 * static_cast<int64_t>(v)); }

int32_t LengthOf(const LIINE_INFO& l) {
    // The differences are taken as doubles, so distant ends do not overflow. The length is cut,
    // not rounded: steps of 10 and 10 give 14.
    const double dx = static_cast<double>(l.x2) - l.x1, dy = static_cast<double>(l.y2) - l.y1;
    return Clamp32(static_cast<int64_t>(sqrt(dx * dx + dy * dy)));
}

// Directions modulo 180 within 2 degrees, and the midpoint of b within 5
// pixels of the line through a.
bool Mergeable(const LIINE_INFO& a, const LIINE_INFO& b) {
    // Directions of 1 and 359 differ by 358, which leaves 178 modulo 180 and folds to 2, so the
    // lines still count as parallel.
    int64_t d = std::llabs(static_cast<int64_t>(a.angle) - b.angle) % 180;
    d = std::min<int64_t>(d, 180 - d);
    if (d > 2) return false;
    const double ax = a.x1, ay = a.y1, dx = static_cast<double>(a.x2) - a.x1, dy = static_cast<double>(a.y2) - a.y1;
    const double mx = (static_cast<double>(b.x1) + b.x2) / 2, my = (static_cast<double>(b.y1) + b.y2) / 2;
    const double len = sqrt(dx * dx + dy * dy);
    // The cross product over the length is the distance at right angles to a. When a is a single
    // point there is no such line, and the plain distance to that point is used. The gap along the
    // line is not limited.
    const double dist = len > 0 ? fabs(dy * (mx - ax) - dx * (my - ay)) / len : hypot(mx - ax, my - ay);
    return dist <= 5.0;
}

// Absorbs into each line the later ones it may merge with; the merged line
// runs from the smallest to the largest end along its axis.
void MergeAlong(std::vector<LIINE_INFO>& lines, bool horizontal) {
    std::vector<char> gone(lines.size(), 0);
    std::vector<LIINE_INFO> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (gone[i]) continue;
        // A working copy that grows with each merge, so later lines are tested against the
        // extended line. Its angle stays that of the first line.
        LIINE_INFO a = lines[i];
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (gone[j] || !Mergeable(a, lines[j])) continue;
            const LIINE_INFO& b = lines[j];
            if (horizontal) {
                // Both coordinates of an end move together, so each end remains a detected point.
                // Lines from x 10 to 100 and 80 to 300 become one from 10 to 300. This needs x1 to
                // be the left end, and y1 the top end in the other branch; DetectLines4BL orders
                // them so.
                if (b.x1 < a.x1) a.x1 = b.x1, a.y1 = b.y1;
                if (b.x2 > a.x2) a.x2 = b.x2, a.y2 = b.y2;
            } else {
                if (b.y1 < a.y1) a.x1 = b.x1, a.y1 = b.y1;
                if (b.y2 > a.y2) a.x2 = b.x2, a.y2 = b.y2;
            }
            gone[j] = 1;
        }
        // Recomputed because the ends may have moved; the stored length was that of the first
        // piece.
        a.length = LengthOf(a);
        out.push_back(a);
    }
    lines.swap(out);
}

}  // namespace

// ---- BL lines ----

int CConfirmIDCardCorners::BLLineDirection(int x1, int y1, int x2, int y2) {
    const float pi = 3.1415926f;
    const float dx = static_cast<float>(static_cast<int64_t>(x2) - x1);
    const float dy = static_cast<float>(static_cast<int64_t>(y1) - y2);  // up is positive
    float deg;
    // A vertical line would divide by zero below, so it is settled here. Two equal points also end
    // up here and give 90.
    if (dx == 0.0f) deg = dy >= 0.0f ? 90.0f : 270.0f;
    else {
        deg = atanf(dy / dx) * 180.0f / pi;
        // The arctangent covers only -90 to 90, so lines pointing left need half a turn more. From
        // (0, 0) to (-10, -10), dx is -10 and dy 10: -45 plus 180 gives 135.
        if (dx < 0.0f) deg += 180.0f;
        else if (deg < 0.0f) deg += 360.0f;
    }
    const int d = static_cast<int>(deg);
    // A tiny negative angle plus 360 can round to exactly 360 in float; this folds it to 0.
    return d >= 360 ? d - 360 : d;
}

int CConfirmIDCardCorners::BLLineKind(int degrees) {
    // Answers 1 for near horizontal, 2 for near vertical. The bands 40 to 50, 130 to 140, 220 to
    // 230 and 310 to 320 are neither and give 0, and DetectLines4BL drops those slanted lines.
    if (degrees < 40 || degrees > 320 || (degrees >= 141 && degrees <= 219)) return 1;
    if ((degrees >= 51 && degrees <= 129) || (degrees >= 231 && degrees <= 309)) return 2;
    return 0;
}

void CConfirmIDCardCorners::MergeHorLine(std::vector<LIINE_INFO>& lines) { MergeAlong(lines, true); }

void CConfirmIDCardCorners::MergeVerLine(std::vector<LIINE_INFO>& lines) { MergeAlong(lines, false); }

void CConfirmIDCardCorners::DetectLines4BL(unsigned char** rows, int width, int height,
                                           std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    horizontal.clear();
    vertical.clear();
    // A side under 2 would halve to 0 and leave no picture to search. The lists are already empty
    // at this exit, so old lines never survive.
    if (!rows || width < 2 || height < 2) return;
    const int hw = static_cast<int>(width * 0.5), hh = static_cast<int>(height * 0.5);
    std::vector<unsigned char> half(static_cast<size_t>(hw) * hh);
    std::vector<unsigned char*> halfRows(static_cast<size_t>(hh));
    // The rows point into one continuous block, as the resize wants row pointers while the line
    // detector gets the pixels as a single run.
    for (int y = 0; y < hh; ++y) halfRows[static_cast<size_t>(y)] = half.data() + static_cast<size_t>(y) * hw;
    if (!CImageScale::ResizeImageEx(rows, width, height, 8, halfRows.data(), 0.5)) return;
    std::vector<double> buffer(half.begin(), half.end());
    CLineDectorOnLSD lsd;
    int count = 0;
    lsd.lsdExBL(&count, buffer.data(), hw, hh);
    // The reported count is held to the size of the list, so the loop cannot read past its end.
    count = std::min<int>(count, static_cast<int>(lsd.m_vecLines.size()));
    for (int i = 0; i < count; ++i) {
        const LSD_LINE& s = lsd.m_vecLines[static_cast<size_t>(i)];
        LIINE_INFO l{};
        l.x1 = Doubled(s.x1), l.y1 = Doubled(s.y1), l.x2 = Doubled(s.x2), l.y2 = Doubled(s.y2);
        // Taken before the ends are put in order, which is harmless: swapping them turns the
        // direction by 180 degrees, and both kinds cover opposite directions alike.
        const int kind = BLLineKind(BLLineDirection(l.x1, l.y1, l.x2, l.y2));
        if (kind == 0) continue;
        // Horizontal lines left to right, vertical ones top to bottom.
        if ((kind == 1 && l.x1 > l.x2) || (kind == 2 && l.y1 > l.y2)) std::swap(l.x1, l.x2), std::swap(l.y1, l.y2);
        // Computed again after the possible swap, since the earlier direction would then be off by
        // half a turn.
        l.angle = BLLineDirection(l.x1, l.y1, l.x2, l.y2);
        l.length = LengthOf(l);
        l.orientation = kind;
        (kind == 1 ? horizontal : vertical).push_back(l);
    }
    // Merging lets each line absorb only later ones, so the order decides which line is the base
    // and keeps its angle. Sorting by the starting end makes that the leftmost or topmost piece.
    std::stable_sort(horizontal.begin(), horizontal.end(),
                     [](const LIINE_INFO& a, const LIINE_INFO& b) { return a.x1 < b.x1; });
    std::stable_sort(vertical.begin(), vertical.end(),
                     [](const LIINE_INFO& a, const LIINE_INFO& b) { return a.y1 < b.y1; });
    // Reading: the link steps are the frame-line detector's own.
    m_lineDetector.LinkHorLine(horizontal);
    // Linking comes before merging, so the merge works on the lists as the link steps leave them.
    m_lineDetector.LinkVerLine(vertical);
    MergeHorLine(horizontal);
    MergeVerLine(vertical);
}

// ---- Passport ----

int CConfirmIDCardCorners::IsPassportAfterPTTilt(CRawImage& image) {
    if (image.IsEmpty()) return -101;
    // Only slopes from 0.017 to 0.3, roughly 1 to 17 degrees, are turned away. Outside that band
    // the picture stays as it is, and the answer is 0 in both cases.
    const double skew = image.DetectSkew();
    // The skew is a slope in image rows; the rotation by angle turns the
    // other way round.
    if (fabs(skew) >= 0.017 && fabs(skew) <= 0.3) image.Rotate(nullptr, 0, -atan(skew));
    return 0;
}

void CConfirmIDCardCorners::CalPassportAngleBaseMRZ(double& angle, const ZoneRows& zone, int /*offsetX*/,
                                                    int /*offsetY*/) {
    // The offsets move every box alike and so leave the slopes.
    angle = 0.0;
    // Decides which axis the text runs along. The steps below swap the roles of x and y by it, so
    // one loop serves both layouts.
    const bool horizontal = GetPassportHorOrVer(zone) == 4;
    double sum = 0.0;
    int64_t n = 0;
    for (const std::vector<tagRECT>& entry : zone) {
        if (entry.size() < 5) continue;  // the line box and at least 4 characters
        const tagRECT& line = entry[0];
        // The middle of the line box across the text, against which single characters are
        // measured.
        const double level = horizontal ? (static_cast<double>(line.top) + line.bottom) / 2
                                        : (static_cast<double>(line.left) + line.right) / 2;
        for (size_t i = 1; i + 1 < entry.size(); ++i) {
            const tagRECT &a = entry[i], &b = entry[i + 1];
            const double ax = (static_cast<double>(a.left) + a.right) / 2, ay = (static_cast<double>(a.top) + a.bottom) / 2;
            const double bx = (static_cast<double>(b.left) + b.right) / 2, by = (static_cast<double>(b.top) + b.bottom) / 2;
            const double across1 = horizontal ? ay : ax, across2 = horizontal ? by : bx;
            // A pair counts only if both centres lie within 9 pixels of the line's middle, which
            // keeps stray boxes out of the mean.
            if (fabs(across1 - level) > 9 || fabs(across2 - level) > 9) continue;
            const double run = horizontal ? bx - ax : by - ay, rise = horizontal ? by - ay : bx - ax;
            if (run == 0.0) continue;
            // Each pair weighs the same whatever its distance. Centres (100, 50) and (120, 51) add
            // a slope of 0.05; if that were the only pair, the angle would be about 2.86 degrees.
            sum += rise / run;
            ++n;
        }
    }
    // No slope at all: angle 0, never 0 / 0.
    if (n > 0) angle = atan(sum / static_cast<double>(n)) * 180.0 / 3.1415926;
}

// ---- Text lines from components ----

void CConfirmIDCardCorners::WordLines(CRawImage& image, std::vector<tagRECT>& rects,
                                      std::vector<std::vector<tagRECT>>& lines) {
    lines.clear();
    std::vector<tagRECT> bands;
    // Runs before the grouping, so the loop below sees the boxes as this call leaves them.
    libPelvarodinex::CImageTool().CalWordLinePos(image, rects, bands);
    for (const tagRECT& band : bands) {
        std::vector<tagRECT> line;
        // Any overlap in height is enough, touching edges included, so a tall box across two bands
        // lands in both lines. Bands without a box give no line.
        for (const tagRECT& r : rects)
            if (r.top <= band.bottom && r.bottom >= band.top) line.push_back(r);
        if (!line.empty()) lines.push_back(line);
    }
}

bool CConfirmIDCardCorners::VsCheckHorValid(CRawImage& image, std::vector<tagRECT>& rects,
                                            std::vector<std::vector<tagRECT>>& lines) {
    WordLines(image, rects, lines);
    std::stable_sort(lines.begin(), lines.end(), sort_ccn);
    // One line of 11 boxes in first place is enough; otherwise the second must have 9. Both tests
    // depend on the order set by sort_ccn, and the caller gets the lines in that order.
    if (!lines.empty() && lines[0].size() >= 11) return true;
    return lines.size() >= 2 && lines[1].size() >= 9;
}

bool CConfirmIDCardCorners::AnalyseConnect(CRawImage& image, tagRECT rect, std::vector<std::vector<tagRECT>>& lines) {
    lines.clear();
    if (image.IsEmpty()) return false;
    CRawImage crop, gray, binary;
    if (!image.Crop(&crop, rect) || crop.IsEmpty()) return false;
    // A one-bit picture is used as it is. Colour is made gray first, and gray goes straight to the
    // threshold.
    if (crop.m_nBitCount == 1) {
        binary = crop;
    } else {
        if (crop.m_nBitCount == 24) crop.TrueColorToGray(&gray, 0);
        else gray = crop;
        gray.GrayToBinary(&binary, 6);
    }
    if (binary.IsEmpty() || binary.m_nBitCount != 1) return false;
    const int W = binary.m_nWidth, H = binary.m_nHeight;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr)) return false;
    std::vector<tagRECT> rects;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int w = b.right - b.left, h = b.bottom - b.top;
        // The same shape rule as in FindIDRegion, but areas up to 5000 are kept, so larger
        // characters pass too.
        if (w <= 0 || h <= 9 || h > 3 * w) continue;
        const int64_t area = static_cast<int64_t>(w) * h;
        if (area < 100 || area > 5000) continue;
        // Drops boxes within 20 pixels of the crop's border. In a crop 300 wide, a box must begin
        // at 20 or later and end at 280 or earlier.
        if (b.left < 20 || b.top < 20 || W - b.right < 20 || H - b.bottom < 20) continue;
        rects.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    WordLines(binary, rects, lines);
    // Moves the boxes from the crop into picture coordinates. It has to follow WordLines, which
    // compares them with the cropped picture. A negative left or top counts as 0.
    const int dx = std::max<int32_t>(rect.left, 0), dy = std::max<int32_t>(rect.top, 0);
    for (std::vector<tagRECT>& line : lines)
        for (tagRECT& r : line) r = tagRECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    return !lines.empty();
}

void CConfirmIDCardCorners::JudgeTextRegionValid(std::vector<tagRECT>& texts, tagRECT card, int direct) const {
    std::vector<tagRECT> kept;
    for (const tagRECT& r : texts) {
        const double w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.bottom) - r.top;
        // Keeps boxes whose long side is at most one and a half times the short one: 30 by 20
        // stays, 31 by 20 goes. Empty or reversed boxes go as well.
        if (w <= 0 || h <= 0 || std::max(w, h) > 1.5 * std::min(w, h)) continue;
        kept.push_back(r);
    }
    bool leading = false;
    for (const tagRECT& r : kept) {
        const int64_t w3 = 3 * (static_cast<int64_t>(r.right) - r.left);
        int64_t gap;
        // Measures the gap from the edge where reading starts: left for the upright card, top for
        // 1, right for 2 and bottom for 3.
        switch (direct) {
            case 1: gap = static_cast<int64_t>(r.top) - card.top; break;
            case 2: gap = static_cast<int64_t>(card.right) - r.right; break;
            case 3: gap = static_cast<int64_t>(card.bottom) - r.bottom; break;
            default: gap = static_cast<int64_t>(r.left) - card.left; break;
        }
        // A box 20 wide may begin up to 60 pixels from that edge. A box beyond the edge has a
        // negative gap and passes as well.
        if (gap <= w3) leading = true;
    }
    // One box near the starting edge vouches for the whole list; without it every box is dropped,
    // even those of good shape.
    if (!leading) kept.clear();
    texts.swap(kept);
}

// ---- Small helpers ----

void CConfirmIDCardCorners::SetEdgeLineInfo(LIINE_INFO& line, tagRECT rect, int edge) {
    // Cleared first, so fields not set below are zero and nothing of the caller's old line
    // remains. Edge 1 is left, 2 right, 3 top, and any other value means bottom.
    line = LIINE_INFO{};
    switch (edge) {
        case 1: line.x1 = line.x2 = rect.left, line.y1 = rect.top, line.y2 = rect.bottom; break;
        case 2: line.x1 = line.x2 = rect.right, line.y1 = rect.top, line.y2 = rect.bottom; break;
        case 3: line.y1 = line.y2 = rect.top, line.x1 = rect.left, line.x2 = rect.right; break;
        default: line.y1 = line.y2 = rect.bottom, line.x1 = rect.left, line.x2 = rect.right; break;
    }
    // The angle comes from the line detector's own rule, not from BLLineDirection, so it need not
    // follow the BL convention.
    line.angle = CPXLineDetector::LineDirection(line.x1, line.y1, line.x2, line.y2);
    line.length = LengthOf(line);
    line.score = 10000;
}

int CConfirmIDCardCorners::setXY_offScale(int divisor) {
    // A divisor of 0 or less changes nothing and gives 0. A valid one is also kept in the member,
    // because DetectSideLine sets the detector again from there before each run.
    if (divisor <= 0) return 0;
    m_nXYOffScale = divisor;
    return m_lineDetector.setXY_offScale(divisor);
}
