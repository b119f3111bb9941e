// Side-line candidates of still images: LSD on the whole image or on edge
// bands, Edge Drawing on the whole image or side by side in bands, the
// side bands themselves and the gray preparation of the RNFA entries.
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/core/RawImage.h"
#include "image/geometry/ImageScale.h"
#include "lines/edges/EdgeDrawing.h"
#include "lines/lsd/LineDectorOnLSD.h"
#include "lines/core/LineMath.h"
#include "lines/card/PXLineDetector.h"
#include "lines/edges/RnfaLines.h"

using pxlines::SaturateToInt;
using pxlines::TruncToInt;

namespace {

// A zeroed 8-bit buffer with its row table.
struct GrayRows {
    // rows points into pixels, so the object must outlive every use of its row table, and a copy
    // of it would still point at the pixels of the first object. Width and height must be checked
    // before construction.
    std::vector<unsigned char> pixels;
    std::vector<unsigned char*> rows;
    GrayRows(int width, int height)
        : pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0), rows(static_cast<size_t>(height)) {
        for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * width;
    }
};

// trunc(side·zoom) when that is a usable side, else 0.
int ZoomedSide(int side, double zoom) {
    const double v = side * zoom;
    // Written as a negated test so that a NaN product is refused too. The upper bound keeps the
    // cast defined. A side of 3 at zoom 0.3 gives 0.9 and therefore 0.
    if (!(v >= 1.0) || v >= 2147483647.0) return 0;
    return static_cast<int>(v);
}

void SetLengths(std::vector<LIINE_INFO>& lines) {
    for (LIINE_INFO& l : lines)
        l.length = CPXLineDetector::pxgetDistance(tagPOINT{l.x1, l.y1}, tagPOINT{l.x2, l.y2});
}

// LSD segments of the rows, each with its direction from the first to the
// second end point; none for rows that cannot be read.
std::vector<LIINE_INFO> LsdSegments(unsigned char** rows, int width, int height) {
    std::vector<LIINE_INFO> out;
    if (!rows || width <= 0 || height <= 0) return out;
    std::vector<double> image(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        double* d = image.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) d[x] = rows[y][x];
    }
    CLineDectorOnLSD lsd;
    int count = 0;
    lsd.lsdEx(&count, image.data(), width, height);
    // The reported count is limited to the size of the list, and a negative count becomes 0, so
    // the loop cannot read past the end.
    const size_t n = std::min(static_cast<size_t>(count < 0 ? 0 : count), lsd.m_vecLines.size());
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const LSD_LINE& s = lsd.m_vecLines[i];
        LIINE_INFO l{};
        l.x1 = s.x1;
        l.y1 = s.y1;
        l.x2 = s.x2;
        l.y2 = s.y2;
        l.angle = CPXLineDetector::LineDirection(l.x1, l.y1, l.x2, l.y2);
        out.push_back(l);
    }
    return out;
}

// Horizontal lines run left to right, vertical ones top down; the angle
// stays the direction found before the swap.
void PutHorizontal(LIINE_INFO l, std::vector<LIINE_INFO>& list) {
    // Chain measures its gaps from x2 of one line to x1 of the next, so a line stored right to
    // left would break the joining. A line from x 200 to 100 with angle 180 is stored as 100 to
    // 200 and keeps the 180, which the angle folding treats like 0.
    if (l.x2 < l.x1) {
        std::swap(l.x1, l.x2);
        std::swap(l.y1, l.y2);
    }
    list.push_back(l);
}
void PutVertical(LIINE_INFO l, std::vector<LIINE_INFO>& list) {
    if (l.y2 < l.y1) {
        std::swap(l.x1, l.x2);
        std::swap(l.y1, l.y2);
    }
    list.push_back(l);
}

// The caller's lines of one Edge Drawing list, with lengths.
void FromEdgeDrawing(const std::vector<LIINE_INFO>& from, std::vector<LIINE_INFO>& to, bool nearAxisOnly) {
    for (LIINE_INFO l : from) {
        if (nearAxisOnly && RNFALines::IsDiagonal(l.angle)) continue;
        // pxIsMerge derives its allowed break from the length, so the length has to be in place
        // before pxMergeLineWithAngle sees these lines.
        l.length = CPXLineDetector::pxgetDistance(tagPOINT{l.x1, l.y1}, tagPOINT{l.x2, l.y2});
        to.push_back(l);
    }
}

int32_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return SaturateToInt(v < lo ? lo : (v > hi ? hi : v)); }

}  // namespace

// ---- LSD conversions ----

int CPXLineDetector::pxdetectLineBasedLsd(unsigned char** rows, int width, int height,
                                          std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    // The segments are gathered in local lists so that the merge, which drops short chains, cannot
    // touch lines the caller already holds.
    std::vector<LIINE_INFO> hor, ver;
    for (const LIINE_INFO& l : LsdSegments(rows, width, height)) {
        const int a = l.angle;
        // Each window reaches 14 degrees to either side of an axis, in both drawing directions. A
        // segment at 30 degrees falls into no window and is dropped.
        if (a <= 14 || (a >= 166 && a <= 194) || a >= 346)
            PutHorizontal(l, hor);
        else if ((a >= 76 && a <= 104) || (a >= 256 && a <= 284))
            PutVertical(l, ver);
    }
    // The limits of these merges come from m_dZoom; they do not follow the zoom argument given to
    // pxlsdFrameLine.
    pxmergeHorLineXY(hor);
    pxmergeVerLineXY(ver);
    horizontal.insert(horizontal.end(), hor.begin(), hor.end());
    vertical.insert(vertical.end(), ver.begin(), ver.end());
    return 1;
}

int CPXLineDetector::pxdetectLineBasedLsd4CG(unsigned char** rows, int width, int height,
                                             std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    std::vector<LIINE_INFO> hor, ver;
    for (const LIINE_INFO& l : LsdSegments(rows, width, height)) {
        const int a = l.angle;
        // Here no segment is dropped: the diagonals 45, 135, 225 and 315 count as horizontal, and
        // 46 is already vertical.
        if (a <= 45 || (a >= 135 && a <= 225) || a >= 315)
            PutHorizontal(l, hor);
        else
            PutVertical(l, ver);
    }
    pxmergeHorLine(hor);
    pxmergeVerLine(ver);
    // A chain keeps the angle of its first segment, although its ends may come from others, so the
    // angles are computed again from the joined end points.
    CheckLineAngle(hor);
    CheckLineAngle(ver);
    horizontal.insert(horizontal.end(), hor.begin(), hor.end());
    vertical.insert(vertical.end(), ver.begin(), ver.end());
    return 1;
}

int CPXLineDetector::pxzoomGrayImg(unsigned char** src, int width, int height, unsigned char** dst, double zoomX,
                                   double zoomY, bool bilinear) {
    // Unusable input also answers 1 and leaves dst as it was, so the result does not tell whether
    // anything was written.
    if (!src || !dst || width <= 0 || height <= 0) return 1;
    const int dw = ZoomedSide(width, zoomX);
    const int dh = ZoomedSide(height, zoomY);
    if (dw <= 0 || dh <= 0) return 1;
    struct Tap {
        int index;
        int16_t w0, w1;  // weights of the pixel and of its right (lower) neighbour
    };
    const auto taps = [](int count, double zoom) {
        std::vector<Tap> t(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j) {
            // Maps the centre of target pixel j back into the source. At zoom 0.5, j = 0 gives 0.5
            // and j = 1 gives 2.5, so the indexes are 0 and 2, each with equal weights of 1024.
            const float s = static_cast<float>((1.0 / zoom) * (j + 0.5) - 0.5);
            const float whole = std::trunc(s);
            const float f = s - whole;
            // Enlarging makes the first position negative: at zoom 2, j = 0 gives -0.25, which
            // truncates to index 0 with weights 2560 and -512. The bilinear sum can therefore
            // leave 0..255 and is limited at the end.
            t[static_cast<size_t>(j)] = Tap{TruncToInt(whole), static_cast<int16_t>(TruncToInt((1 - f) * 2048)),
                                            static_cast<int16_t>(TruncToInt(f * 2048))};
        }
        return t;
    };
    const std::vector<Tap> cols = taps(dw, zoomX);
    const std::vector<Tap> rowTaps = taps(dh, zoomY);
    for (int i = 0; i < dh; ++i) {
        const Tap& r = rowTaps[static_cast<size_t>(i)];
        unsigned char* out = dst[i];
        if (!bilinear) {
            // Without bilinear the pixel at the truncated index is taken. A target pixel whose
            // source lies outside the image keeps its old value, which is 0 in a fresh GrayRows.
            if (r.index < 0 || r.index >= height) continue;
            const unsigned char* in = src[r.index];
            for (int j = 0; j < dw; ++j) {
                const int c = cols[static_cast<size_t>(j)].index;
                if (c >= 0 && c < width) out[j] = in[c];
            }
            continue;
        }
        // Neighbours, and for safety the pixel itself, stay inside the image.
        const int y0 = std::clamp(r.index, 0, height - 1);
        // In the last row both neighbours are the same row, so nothing is read below the image.
        const int y1 = std::min(y0 + 1, height - 1);
        for (int j = 0; j < dw; ++j) {
            const Tap& c = cols[static_cast<size_t>(j)];
            const int x0 = std::clamp(c.index, 0, width - 1);
            const int x1 = std::min(x0 + 1, width - 1);
            const int upper = src[y0][x0] * c.w0 + src[y0][x1] * c.w1;
            const int lower = src[y1][x0] * c.w0 + src[y1][x1] * c.w1;
            // The weights of each direction add up to about 2048, or 2 to the power 11, so two
            // passes scale by 2 to the power 22 and the shift takes that out. Four pixels of 200
            // with weights 1024 give 200 again.
            const int64_t v = (static_cast<int64_t>(lower) * r.w1 + static_cast<int64_t>(upper) * r.w0) >> 22;
            out[j] = static_cast<unsigned char>(v > 255 ? 255 : (v < 0 ? 0 : v));
        }
    }
    return 1;
}

int CPXLineDetector::pxlsdFrameLine(unsigned char** rows, int width, int height, double zoom,
                                    std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    // The detection below appends, so the lists must be emptied here to hold this image alone.
    horizontal.clear();
    vertical.clear();
    if (std::fabs(zoom - 1.0) < 1e-6) {
        pxdetectLineBasedLsd(rows, width, height, horizontal, vertical);
    } else {
        // The buffer has to be sized by the same function pxzoomGrayImg uses, or its rows would
        // not fit what is written. When a side shrinks to nothing the lists stay empty and the
        // answer is still 0.
        const int zw = ZoomedSide(width, zoom);
        const int zh = ZoomedSide(height, zoom);
        if (rows && zw > 0 && zh > 0) {
            GrayRows zoomed(zw, zh);
            pxzoomGrayImg(rows, width, height, zoomed.rows.data(), zoom, zoom, false);
            pxdetectLineBasedLsd(zoomed.rows.data(), zw, zh, horizontal, vertical);
        }
    }
    std::sort(horizontal.begin(), horizontal.end(), sort_hor_line);
    std::sort(vertical.begin(), vertical.end(), sort_ver_line);
    if (std::fabs(zoom - 1.0) > 1e-6) {
        // 1.5 rather than 0.5: the callers' corner checks expect this offset.
        const auto back = [zoom](int32_t c, int limit) {
            // At zoom 0.5 a coordinate of 100 becomes trunc(201.5) = 201. The offset can push a
            // point past the border, so it is held at the last column or row.
            const int32_t v = TruncToInt(c / zoom + 1.5);
            return v > limit ? limit : v;
        };
        for (auto* list : {&horizontal, &vertical})
            for (LIINE_INFO& l : *list) {
                l.x1 = back(l.x1, width - 1);
                l.x2 = back(l.x2, width - 1);
                l.y1 = back(l.y1, height - 1);
                l.y2 = back(l.y2, height - 1);
            }
    }
    // Lengths are taken after the mapping, so they are in full-image pixels; the joined lines
    // arrive with length 0.
    SetLengths(horizontal);
    SetLengths(vertical);
    return 0;
}

int CPXLineDetector::pxlsdFrameLineForCG(unsigned char** rows, int width, int height, double zoom,
                                         std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    horizontal.clear();
    vertical.clear();
    if (std::fabs(zoom - 1.0) < 1e-6) {
        pxdetectLineBasedLsd4CG(rows, width, height, horizontal, vertical);
    } else {
        const int zw = ZoomedSide(width, zoom);
        const int zh = ZoomedSide(height, zoom);
        if (rows && zw > 0 && zh > 0) {
            GrayRows zoomed(zw, zh);
            // If the resize fails, detection is skipped rather than run on the zeroed buffer, and
            // the lists stay empty.
            if (CImageScale::ResizeImageEx(rows, width, height, 8, zoomed.rows.data(), zoom))
                pxdetectLineBasedLsd4CG(zoomed.rows.data(), zw, zh, horizontal, vertical);
        }
    }
    std::sort(horizontal.begin(), horizontal.end(), sort_hor_line);
    std::sort(vertical.begin(), vertical.end(), sort_ver_line);
    if (std::fabs(zoom - 1.0) > 1e-6) {
        for (auto* list : {&horizontal, &vertical})
            for (LIINE_INFO& l : *list) {
                // Unlike pxlsdFrameLine, this mapping adds no offset and applies no limit: at zoom
                // 0.5, 100 becomes 200. Both axes scale alike, so the angles remain valid apart
                // from rounding.
                l.x1 = TruncToInt(l.x1 / zoom);
                l.y1 = TruncToInt(l.y1 / zoom);
                l.x2 = TruncToInt(l.x2 / zoom);
                l.y2 = TruncToInt(l.y2 / zoom);
            }
    }
    SetLengths(horizontal);
    SetLengths(vertical);
    return 0;
}

// ---- Edge Drawing ----

int CPXLineDetector::pxDetectLinesBaseEDNew(CRawImage& image, double zoom, int gradientThreshold,
                                            int minChainLength, std::vector<LIINE_INFO>& horizontal,
                                            std::vector<LIINE_INFO>& vertical) {
    if (!image.HasPixels()) return 0;
    horizontal.clear();
    vertical.clear();
    CEdgeDrawing ed;
    ed.EdgeDrawing(image, tagRECT{0, 0, image.m_nWidth - 1, image.m_nHeight - 1}, static_cast<float>(zoom),
                   gradientThreshold, minChainLength);
    std::vector<LIINE_INFO> hor, ver;
    ed.GetLine(hor, ver);
    FromEdgeDrawing(hor, horizontal, false);
    FromEdgeDrawing(ver, vertical, false);
    // Finding no line at all counts as failure here, whereas pxDetectLinesBaseED4ID answers 1 with
    // empty lists.
    if (horizontal.empty() && vertical.empty()) return 0;
    CheckLineAngle(horizontal);
    CheckLineAngle(vertical);
    return 1;
}

int CPXLineDetector::pxDetectLinesBaseED4ID(CRawImage& image, double zoom, int gradientThreshold,
                                            int minChainLength, std::vector<LIINE_INFO>& horizontal,
                                            std::vector<LIINE_INFO>& vertical) {
    if (!image.HasPixels()) return 0;
    horizontal.clear();
    vertical.clear();
    CEdgeDrawing ed;
    ed.EdgeDrawing(image, tagRECT{0, 0, image.m_nWidth - 1, image.m_nHeight - 1}, static_cast<float>(zoom),
                   gradientThreshold, minChainLength);
    std::vector<LIINE_INFO> hor, ver;
    ed.GetLine(hor, ver);
    FromEdgeDrawing(hor, horizontal, false);
    FromEdgeDrawing(ver, vertical, false);
    CheckLineAngle(horizontal);
    CheckLineAngle(vertical);
    return 1;
}

int CPXLineDetector::pxDetectSingleEdgeBaseED(CRawImage& image, tagRECT band, double zoom, int gradientThreshold,
                                              int minChainLength, std::vector<LIINE_INFO>& lines, bool horizontal) {
    if (!image.HasPixels()) return 0;
    lines.clear();
    CEdgeDrawing ed;
    ed.EdgeDrawingEX(image, band, static_cast<float>(zoom), gradientThreshold, minChainLength, horizontal);
    std::vector<LIINE_INFO> hor, ver;
    ed.GetLine(hor, ver);
    FromEdgeDrawing(horizontal ? hor : ver, lines, true);
    // The merge wants both lists but works on the one its flag selects, so an empty list fills the
    // other place.
    std::vector<LIINE_INFO> other;
    if (horizontal)
        pxMergeLineWithAngle(lines, other, true);
    else
        pxMergeLineWithAngle(other, lines, false);
    return lines.empty() ? 0 : 1;
}

namespace {

// Side codes and list positions differ: top is side 3 but index 1, and right is side 2 and index
// 2. Going through this table keeps a band and its result list matched.
struct SideSlot {
    int side;
    int index;  // into the caller's left, top, right, bottom lists and flags
    bool horizontal;
};
// Left, top, right, bottom.
const SideSlot kSides[4] = {{1, 0, false}, {3, 1, true}, {2, 2, false}, {4, 3, true}};

}  // namespace

int CPXLineDetector::pxDetectCardLineBaseED(CRawImage& image, tagRECT /*r1*/, tagRECT inner, tagRECT outer,
                                            double zoom, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                            std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                            int flags[4]) {
    if (!image.IsGray()) return 0;
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    // Everything is reset before the first search because the loop below can leave early. The
    // caller then sees filled lists and flags of 1 for the sides already done, and empty lists and
    // 0 for those not reached.
    for (int i = 0; i < 4; ++i) {
        lists[i]->clear();
        flags[i] = 0;
    }
    for (const SideSlot& s : kSides) {
        tagRECT band;
        GetEdgeSelectRegion(band, inner, outer, s.side);
        if (!pxDetectSingleEdgeBaseED(image, band, zoom, 15, 20, *lists[s.index], s.horizontal)) return 0;
        flags[s.index] = 1;
    }
    return 1;
}

int CPXLineDetector::pxDetectCardLineBaseED(unsigned char** rows, int width, int height, tagRECT region, double zoom,
                                            std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                            std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                            int flags[4]) {
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    for (std::vector<LIINE_INFO>* l : lists) l->clear();
    CRawImage image;
    // The rows are copied into an image object because the band search takes one. Each row is
    // copied by itself, so the two row layouts need not agree.
    if (rows && width > 0 && height > 0 && image.Init(width, height, 8, 300))
        for (int y = 0; y < height; ++y) std::memcpy(image.m_lpRows[y], rows[y], static_cast<size_t>(width));
    for (int i = 0; i < 4; ++i) flags[i] = 0;
    for (const SideSlot& s : kSides) {
        tagRECT band;
        // A divisor below 3 makes this fail for the first side already, so the entry answers 0
        // with empty lists.
        if (!pxSetHandleRegion(band, region, width, height, m_nHandleDivisor, s.side)) return 0;
        if (!pxDetectSingleEdgeBaseED(image, band, zoom, 15, 20, *lists[s.index], s.horizontal)) return 0;
        flags[s.index] = 1;
    }
    return 1;
}

// ---- LSD in edge bands ----

int CPXLineDetector::pxDetectCardLineBaseLSDSingleEdge(CRawImage& image, tagRECT inner, tagRECT outer,
                                                       double /*zoom*/, std::vector<LIINE_INFO>& lines, int side) {
    if (!image.IsGray() || !image.HasPixels()) return 0;
    tagRECT band;
    if (!GetEdgeSelectRegion(band, inner, outer, side)) return 0;
    CRawImage piece;
    if (!image.Crop(&piece, band) || !piece.HasPixels()) return 0;
    std::vector<LIINE_INFO> hor, ver;
    pxdetectLineBasedLsd(piece.m_lpRows, piece.m_nWidth, piece.m_nHeight, hor, ver);
    // The previous content of lines is replaced here. The failures above return earlier and leave
    // it untouched.
    lines.swap(side <= 2 ? ver : hor);
    // The crop starts where the band meets the image.
    const int32_t dx = std::max(band.left, 0);
    const int32_t dy = std::max(band.top, 0);
    // LSD worked in crop coordinates, so the corner of the crop is added back: with band.left 40,
    // x 5 becomes 45. A negative band.left adds nothing.
    for (LIINE_INFO& l : lines) {
        l.x1 += dx;
        l.x2 += dx;
        l.y1 += dy;
        l.y2 += dy;
    }
    SetLengths(lines);
    return lines.empty() ? 0 : 1;
}

int CPXLineDetector::pxDetectCardLineBaseLSDFourEdge(CRawImage& image, tagRECT /*r1*/, tagRECT inner,
                                                     tagRECT outer, double zoom, std::vector<LIINE_INFO>& left,
                                                     std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                                     std::vector<LIINE_INFO>& bottom, int flags[4], bool strict) {
    if (!image.IsGray()) return 0;
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    for (int i = 0; i < 4; ++i) {
        lists[i]->clear();
        flags[i] = 0;
    }
    for (const SideSlot& s : kSides) {
        // In strict mode the first empty side ends the search and all flags stay 0, even for sides
        // that were found. Otherwise every side is tried, its flag tells the outcome, and the
        // entry answers 1 even when no line was found.
        const int found = pxDetectCardLineBaseLSDSingleEdge(image, inner, outer, zoom, *lists[s.index], s.side);
        if (strict && !found) return 0;
        if (!strict) flags[s.index] = found;
    }
    if (strict)
        for (int i = 0; i < 4; ++i) flags[i] = 1;
    return 1;
}

int CPXLineDetector::VspxDetectCardLineBaseLSDSingleEdge(CRawImage& image, std::vector<LIINE_INFO>& lines,
                                                         int side) {
    if (!image.IsGray() || side < 1 || side > 4) return 0;
    CRawImage copy(image);
    std::vector<LIINE_INFO> hor, ver;
    // The whole image serves as the band, so the coordinates need no offset. An image without
    // pixels still empties lines and answers 0.
    if (copy.HasPixels()) pxdetectLineBasedLsd(copy.m_lpRows, copy.m_nWidth, copy.m_nHeight, hor, ver);
    lines.swap(side <= 2 ? ver : hor);
    SetLengths(lines);
    return lines.empty() ? 0 : 1;
}

// ---- Bands ----

int CPXLineDetector::pxSetHandleRegion(tagRECT& band, tagRECT region, int width, int height, int n, int side) {
    const int64_t rw = static_cast<int64_t>(region.right) - region.left;
    const int64_t rh = static_cast<int64_t>(region.bottom) - region.top;
    // n - 2 divides below: divisors 1 and 2 have no inward reach.
    if (rw <= 0 || rh <= 0 || n < 3 || height < 1 || width < 1 || width < rw || height < rh) return 0;
    band = tagRECT{0, 0, 0, 0};
    const int64_t ox = rw / n, oy = rh / n;
    // The strip reaches further inward than outward. For a region 100, 100, 500, 350 and n = 10,
    // ox is 40, ix 50 and oy 25, so the left strip spans x 60..150 and y 75..375 before clipping.
    const int64_t ix = rw / (n - 2), iy = rh / (n - 2);
    const int64_t l = region.left, t = region.top, r = region.right, b = region.bottom;
    int64_t x0, x1, y0, y1;
    switch (side) {
    case 1: x0 = l - ox; x1 = l + ix; y0 = t - oy; y1 = b + oy; break;
    case 2: x0 = r - ix; x1 = r + ox; y0 = t - oy; y1 = b + oy; break;
    case 3: x0 = l - ox; x1 = r + ox; y0 = t - oy; y1 = t + iy; break;
    case 4: x0 = l - ox; x1 = r + ox; y0 = b - iy; y1 = b + oy; break;
    default: return 0;
    }
    // The sums were made in 64 bits so that a region near the int limits cannot overflow; they are
    // brought back to image coordinates here.
    band.left = Clamp64(x0, 0, INT64_MAX);
    band.top = Clamp64(y0, 0, INT64_MAX);
    band.right = Clamp64(x1, INT64_MIN, width - 1);
    band.bottom = Clamp64(y1, INT64_MIN, height - 1);
    return 1;
}

int CPXLineDetector::GetEdgeSelectRegion(tagRECT& band, tagRECT inner, tagRECT outer, int side) {
    switch (side) {
    // Each band covers the full outer extent along its side, so neighbouring bands share the
    // corners. With outer 0, 0, 400, 300 and inner 40, 30, 360, 270 the left band is 0, 0, 40, 300
    // and the top band 0, 0, 400, 30. Nothing is clipped to the image.
    case 1: band = tagRECT{outer.left, outer.top, inner.left, outer.bottom}; return 1;
    case 2: band = tagRECT{inner.right, outer.top, outer.right, outer.bottom}; return 1;
    case 3: band = tagRECT{outer.left, outer.top, outer.right, inner.top}; return 1;
    case 4: band = tagRECT{outer.left, inner.bottom, outer.right, outer.bottom}; return 1;
    default: band = tagRECT{0, 0, 0, 0}; return 0;
    }
}

// ---- Gray preparation ----

namespace {

// Integer mean of the pixels; the caller checks there are some.
int MeanGray(unsigned char** rows, int width, int height) {
    // A 32-bit sum would overflow at about 8.4 million white pixels.
    int64_t sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum += rows[y][x];
    return static_cast<int>(sum / (static_cast<int64_t>(width) * height));
}

void Brighten(unsigned char** rows, int width, int height, int mean) {
    const float inverse = static_cast<float>(1.0 / mean);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = rows[y];
        for (int x = 0; x < width; ++x) {
            const float v = row[x];
            // Squaring spreads the grays around the mean: with mean 150, a pixel of 200 reaches
            // 266 and is cut to 255, one of 100 falls to 66, and one at the mean stays nearly the
            // same.
            const int e = TruncToInt(v * (v * inverse));
            row[x] = static_cast<unsigned char>(e > 255 ? 255 : e);
        }
    }
}

}  // namespace

void CPXLineDetector::enhance_gray(CRawImage src, CRawImage& dst) {
    dst = src;
    // A copy scaled down to nothing has no mean to divide by.
    if (!dst.HasPixels() || !dst.IsGray() || dst.m_nWidth > 400 || dst.m_nHeight > 300) return;
    const int mean = MeanGray(dst.m_lpRows, dst.m_nWidth, dst.m_nHeight);
    // The lower bound also keeps the divisor in Brighten away from 0. There is no upper bound
    // here, while enhance_grayEx stops at 180.
    if (mean >= 140) Brighten(dst.m_lpRows, dst.m_nWidth, dst.m_nHeight, mean);
}

void CPXLineDetector::AddProcess(const CRawImage& src, CRawImage& dst) {
    dst = src;
    const int w = dst.m_nWidth, h = dst.m_nHeight;
    // The integer division rounds the width down, so 403 becomes 400. An image whose width is
    // already a multiple of 4 keeps its last row, and images of 10 pixels or less on a side are
    // left whole.
    if (dst.HasPixels() && w % 4 != 0 && dst.IsGray() && w > 10 && h > 10)
        dst.Crop(nullptr, tagRECT{0, 0, w / 4 * 4, h - 1});
}

void CPXLineDetector::enhance_grayEx(unsigned char** rows, int width, int height) {
    if (!rows || width <= 0 || height <= 0) return;
    const int mean = MeanGray(rows, width, height);
    // Both bounds are inclusive; darker and brighter images keep their pixels.
    if (mean >= 140 && mean <= 180) Brighten(rows, width, height, mean);
}
