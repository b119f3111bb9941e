// Form-line removal entries, the component text lines of a line image and
// the marking of horizontal lines that belong to the text.
#include "locate/Inpaint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/core/BitPixels.h"

namespace libPelvarodinex {

namespace {

bool SameSize(const CRawImage& a, const CRawImage& b) {
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight;
}

// Copies the inputs, detects the ruling lines on the binary copy and tells
// whether anything may be erased.
bool Prepare(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary, bool eraseDots,
             CFrameLine& detector) {
    // Failing here leaves both outputs untouched, while a false from the last line leaves them as
    // plain copies of the inputs.
    if (!grey.HasPixels() || !binary.HasPixels() || !SameSize(grey, binary) || !binary.Is1Bit()) return false;
    outGrey = grey;
    outBinary = binary;
    // The detector stays bound to outBinary, so a later EraseLine changes that copy while binary
    // keeps the original pixels. The rectangle leaves out row 0 and column 0.
    detector.DetectFrame(&outBinary, tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1});
    return detector.m_HorLine.m_nLines > 0 || eraseDots;
}

std::vector<FormLineStruct>& Horizontal(CFrameLine& d) { return d.m_HorLine.m_Lines; }

// Taking the smaller of the two counts keeps indexes below it inside m_Lines.
int HorizontalCount(CFrameLine& d) {
    return std::min<int>(d.m_HorLine.m_nLines, static_cast<int>(d.m_HorLine.m_Lines.size()));
}

}  // namespace

// Erases in outBinary only; outGrey stays the copy made by Prepare. The result is 1 when one of
// the erasing steps reports work.
int CInpaint_::eraseLines(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary, int mode,
                          bool eraseDots) {
    CFrameLine detector;
    if (!Prepare(grey, binary, outGrey, outBinary, eraseDots, detector)) return 0;
    const int vertical = std::min<int>(detector.m_VerLine.m_nLines, static_cast<int>(detector.m_VerLine.m_Lines.size()));
    // setEraseLine judges horizontal lines only, so the vertical ones are marked here to be spared
    // by EraseLine(3).
    for (int i = 0; i < vertical; ++i) detector.m_VerLine.m_Lines[static_cast<size_t>(i)].nErase = 5;
    Boxes boxes, lines;
    Groups groups;
    getComponent(outBinary, boxes);
    getTextLines(outBinary, boxes, lines, groups, 25);
    int r = 0;
    if (mode == 2) {
        CRawImage greyOfBinary;
        // This grey copy is taken before any erasing, so getContour measures its columns with the
        // ruling lines still present.
        outBinary.BinToGray(&greyOfBinary);
        r = eraseLineForDPName(greyOfBinary, outBinary, detector, boxes, lines, groups);
    } else if (HorizontalCount(detector) > 0 && setEraseLine(detector, lines, groups)) {
        // The marks must be complete before EraseLine(3), which runs once. An unmarked line also
        // needs a quality above 0.75 and enough length.
        detector.SetEraseLineParams(0.75f, 80);
        detector.EraseLine(3);
        r = 1;
    }
    if (eraseDots && EraseDotLine(outBinary, boxes, groups, 15, 15)) r = 1;
    return r;
}

// Erases as eraseLines does, then has process repaint the grey image where binary pixels changed.
// outGrey takes the repainted pixels only when process returns nonzero.
int CInpaint_::inpaintGrayImage(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary,
                                bool eraseDots) {
    // The grey pixels are read as bytes.
    if (!grey.IsGray()) return 0;
    CFrameLine detector;
    if (!Prepare(grey, binary, outGrey, outBinary, eraseDots, detector)) return 0;
    Boxes boxes, lines;
    Groups groups;
    getComponent(outBinary, boxes);
    getTextLines(outBinary, boxes, lines, groups, 20);
    if (HorizontalCount(detector) > 0 && setEraseLine(detector, lines, groups)) {
        detector.SetEraseLineParams(0.75f, 80);
        detector.EraseLine(3);
        if (eraseDots) EraseDotLine(outBinary, boxes, groups, 15, 15);
    } else {
        // With no ruling line to erase, going on makes sense only if EraseDotLine reports work;
        // otherwise there is nothing to repaint.
        if (!eraseDots) return 0;
        if (!EraseDotLine(outBinary, boxes, groups, 15, 15)) return 0;
    }
    const int w = grey.m_nWidth, h = grey.m_nHeight;
    CImgDataIDCard<unsigned char> mask, src, out;
    if (!mask.Create(w, h) || !src.Create(w, h) || !out.Create(w, h)) return 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* a = binary.m_lpRows[y];
        const unsigned char* b = outBinary.m_lpRows[y];
        const unsigned char* g = grey.m_lpRows[y];
        for (int x = 0; x < w; ++x) {
            // The mask is 255 exactly where input and erased binary differ, so a black pixel
            // turned white by the eraser is marked for repainting.
            mask.m_ppRows[y][x] = pxbits::Black(a, x) != pxbits::Black(b, x) ? 255 : 0;
            src.m_ppRows[y][x] = out.m_ppRows[y][x] = g[x];
        }
    }
    const int r = process(src, mask, out, 3);
    if (r)
        for (int y = 0; y < h; ++y)
            std::copy(out.m_ppRows[y], out.m_ppRows[y] + w, outGrey.m_lpRows[y]);
    return r;
}

int CInpaint_::getComponent(CRawImage& binary, Boxes& boxes) {
    boxes.clear();
    if (!binary.HasPixels() || !binary.Is1Bit()) return 1;
    std::vector<tagRECT> found(2048);
    int count = 2048;
    // The copy is capped at the size of found, so a larger count cannot read past the vector.
    if (binary.GetConnectedComponent(1, found.data(), count) && count > 0)
        boxes.assign(found.begin(), found.begin() + std::min(count, 2048));
    return 1;
}

// Appends a full-width box for each run of high rows, with bottom as the first low row. The
// profile 0, 1, 1, 0, 0 gives top 1 and bottom 3, and the search resumes at row 4 because row 3 is
// already known to be low.
int CInpaint_::calTextLinePos(double* profile, int count, int width, Boxes& lines) {
    int i = 0;
    while (i < count) {
        int start = i;
        while (start < count && !(profile[start] > 0.5)) ++start;
        if (start >= count) break;
        int end = start + 1;
        while (end < count && !(profile[end] < 0.5)) ++end;
        // A run reaching the last row is not a line.
        if (end >= count) break;
        lines.push_back(tagRECT{0, start, width - 1, end});
        i = end + 1;
    }
    return 0;
}

// Builds a row profile from the tall boxes, cuts it into text lines, then gives boxes of any
// height to the lines they overlap. groups[k] holds the boxes of lines[k], a pairing the callers
// rely on.
int CInpaint_::getTextLines(CRawImage& binary, Boxes& boxes, Boxes& lines, Groups& groups, int minHeight) {
    lines.clear();
    groups.clear();
    const int H = binary.m_nHeight, W = binary.m_nWidth;
    if (H <= 0) return 1;
    std::vector<double> P(static_cast<size_t>(H), 0.0);
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        // Short boxes do not shape the profile, though they can still join a line below. The
        // second test keeps h from being a zero divisor when minHeight is not positive.
        if (h < minHeight || h <= 0) continue;
        for (int y = std::max(b.top, 0); y < std::min(b.bottom, H); ++y)
            P[static_cast<size_t>(y)] += 1.0 - std::abs(static_cast<double>(b.top) + b.bottom - 2.0 * y) / h;
    }
    // Values are truncated to int below, so an inner row counts only where the weights reach 1.
    // For two boxes from row 0 to 40, row 10 gives 0.5 + 0.5 = 1, while row 9 gives 0.45 + 0.45 =
    // 0.9 and becomes 0. Reading from the copy keeps smoothed rows out of the next row's input.
    const std::vector<double> old = P;
    for (int y = 1; y + 1 < H; ++y)
        P[static_cast<size_t>(y)] = mid(static_cast<int>(old[static_cast<size_t>(y) - 1]), static_cast<int>(old[static_cast<size_t>(y)]),
                                        static_cast<int>(old[static_cast<size_t>(y) + 1]));
    calTextLinePos(P.data(), H, W, lines);
    groups.assign(lines.size(), {});
    // The sides start crossed, so the first box assigned to the line sets both through min and
    // max.
    for (tagRECT& l : lines) {
        l.left = W - 1;
        l.right = 0;
    }
    // A box goes to the line it shares the most rows with, the earlier one on a tie. Line bounds
    // grow only after the whole list is placed, so the order of the boxes does not influence the
    // choice.
    auto assign = [&](const Boxes& list, Boxes* aside) {
        for (const tagRECT& b : list) {
            int best = -1, overlap = 0;
            for (size_t k = 0; k < lines.size(); ++k) {
                const int o = std::min(b.bottom, lines[k].bottom) - std::max(b.top, lines[k].top);
                if (o > 0 && (best < 0 || o > overlap)) {
                    best = static_cast<int>(k);
                    overlap = o;
                }
            }
            if (best >= 0)
                groups[static_cast<size_t>(best)].push_back(b);
            else if (aside)
                aside->push_back(b);
        }
        for (size_t k = 0; k < lines.size(); ++k)
            for (const tagRECT& b : groups[k]) {
                lines[k].left = std::min(lines[k].left, b.left);
                lines[k].right = std::max(lines[k].right, b.right);
                lines[k].top = std::min(lines[k].top, b.top);
                lines[k].bottom = std::max(lines[k].bottom, b.bottom);
            }
    };
    Boxes aside;
    assign(boxes, &aside);
    // The first pass may have made lines taller, so boxes that overlapped none get a second try;
    // those still apart are dropped.
    assign(aside, nullptr);
    return 1;
}

// Marks with 5 the horizontal lines that look like part of the text and tells whether an unmarked
// line remains to be erased. Existing marks are kept.
bool CInpaint_::setEraseLine(CFrameLine& detector, Boxes& lines, Groups& groups) {
    std::vector<FormLineStruct>& hor = Horizontal(detector);
    const int count = HorizontalCount(detector);
    for (size_t t = 0; t < lines.size() && t < groups.size(); ++t) {
        const tagRECT& L = lines[t];
        Boxes& group = groups[t];
        std::sort(group.begin(), group.end(), sort_rect);
        for (int k = 0; k < count; ++k) {
            FormLineStruct& line = hor[static_cast<size_t>(k)];
            if (line.nErase == 5) continue;
            const int y = std::min(line.y1, line.y2);
            if (y < L.top || y >= L.bottom) continue;
            // A segment one column long has no slope; it stays eligible.
            if (line.x2 == line.x1) continue;
            const float slope = static_cast<float>(line.y2 - line.y1) / static_cast<float>(line.x2 - line.x1);
            int n = 0, hits = 0;
            int64_t sum = 0;
            for (const tagRECT& b : group) {
                if (b.right < line.x1 || b.left > line.x2) continue;
                ++n;
                const float cx = (static_cast<float>(b.left) + static_cast<float>(b.right)) / 2;
                // This is the row of the line at the box's centre column. A line from (100, 50) to
                // (300, 100) has slope 0.25, so at column 200 it lies on row 75 and hits a box
                // spanning that row.
                const int yc = static_cast<int>(static_cast<float>(line.y1) + slope * (cx - static_cast<float>(line.x1)));
                if (b.top <= yc && yc < b.bottom) {
                    ++hits;
                    sum += b.right - b.left;
                }
            }
            if (hits > 0 && (n < 2 || line.x2 - line.x1 <= L.right - L.left)) {
                if (static_cast<double>(sum / hits) < 1.25 * (L.bottom - L.top) &&
                    static_cast<double>(hits) / n > 0.6)
                    line.nErase = 5;
            }
        }
    }
    for (int k = 0; k < count; ++k)
        if (hor[static_cast<size_t>(k)].nErase != 5) return true;
    return false;
}

int CInpaint_::eraseLineForDPName(CRawImage& greyOfBinary, CRawImage& binary, CFrameLine& detector, Boxes& boxes,
                                  Boxes& lines, Groups& groups) {
    // The text line with the most boxes is used, the first one on a tie. Without text lines the
    // rectangle stays zero, and its equal top and bottom tell the helpers that there is none.
    tagRECT main{0, 0, 0, 0};
    size_t most = 0;
    for (size_t k = 0; k < lines.size() && k < groups.size(); ++k)
        if (k == 0 || groups[k].size() > most) {
            most = groups[k].size();
            main = lines[k];
        }
    const int W = binary.m_nWidth;
    const int e = setEraseLineForDPName(detector, main, W / 6);
    if (e) {
        // The length limit never falls below 20: a width of 600 gives 100, a width of 100 gives
        // 20.
        detector.SetEraseLineParams(0.65f, W > 119 ? W / 6 : 20);
        detector.EraseLine(3);
    }
    // The contour and noise steps both run whatever the earlier results were, because each result
    // is stored before they are combined.
    const int c = getContour(greyOfBinary, binary, main, boxes);
    const bool s = eraseSmallNoise(binary, boxes, main);
    return e || c ? 1 : (s ? 1 : 0);
}

// Chains horizontal pieces and leaves only pieces of the chain with the widest span unmarked,
// which makes them the ones to erase. When that span is below minLength it returns 0 and changes
// no mark.
int CInpaint_::setEraseLineForDPName(CFrameLine& detector, tagRECT line, int minLength) {
    std::vector<FormLineStruct>& hor = Horizontal(detector);
    const int count = HorizontalCount(detector);
    std::vector<int> list;
    for (int k = 0; k < count; ++k) list.push_back(k);
    std::vector<int> kept;
    int bestSpan = 0;
    // A joined piece leaves the list, so it belongs to one chain only. Searches start after u, so
    // these removals never shift the current entry.
    for (size_t u = 0; u < list.size(); ++u) {
        std::vector<int> chain{list[u]};
        int rx = hor[static_cast<size_t>(list[u])].x2, ry = hor[static_cast<size_t>(list[u])].y2;
        int lx = hor[static_cast<size_t>(list[u])].x1, ly = hor[static_cast<size_t>(list[u])].y1;
        // Each further join must be strictly nearer than the one before.
        int bound = 65536;
        // The chain grows rightwards first. If the first join has distance 11, a next piece at
        // distance 8 is joined, but one at 15 ends the search.
        for (;;) {
            size_t pick = 0;
            bool found = false;
            for (size_t v = u + 1; v < list.size(); ++v) {
                const FormLineStruct& c = hor[static_cast<size_t>(list[v])];
                if (c.x1 <= rx) continue;
                const int d = std::abs(c.x1 - rx) + std::abs(c.y1 - ry);
                if (d < bound) {
                    bound = d;
                    pick = v;
                    found = true;
                }
            }
            if (!found) break;
            const FormLineStruct& c = hor[static_cast<size_t>(list[pick])];
            // Only the nearest candidate is tried: a step of more than 4 rows ends this direction
            // even if a farther piece would fit.
            if (std::abs(c.y1 - ry) > 4) break;
            chain.push_back(list[pick]);
            rx = c.x2;
            ry = c.y2;
            list.erase(list.begin() + static_cast<long>(pick));
        }
        // The leftward search gets a fresh limit. Its pieces go in front, so front() and back()
        // remain the outer ends from which the span is taken.
        bound = 65536;
        for (;;) {
            size_t pick = 0;
            bool found = false;
            for (size_t v = u + 1; v < list.size(); ++v) {
                const FormLineStruct& c = hor[static_cast<size_t>(list[v])];
                if (c.x2 >= lx) continue;
                const int d = std::abs(c.x2 - lx) + std::abs(c.y2 - ly);
                if (d < bound) {
                    bound = d;
                    pick = v;
                    found = true;
                }
            }
            if (!found) break;
            const FormLineStruct& c = hor[static_cast<size_t>(list[pick])];
            if (std::abs(c.y2 - ly) > 4) break;
            chain.insert(chain.begin(), list[pick]);
            lx = c.x1;
            ly = c.y1;
            list.erase(list.begin() + static_cast<long>(pick));
        }
        const int span = hor[static_cast<size_t>(chain.back())].x2 - hor[static_cast<size_t>(chain.front())].x1;
        if (span > bestSpan) {
            bestSpan = span;
            kept = chain;
        }
    }
    if (bestSpan < minLength) return 0;
    int left = 0;
    for (int k = 0; k < count; ++k) {
        FormLineStruct& l = hor[static_cast<size_t>(k)];
        if (std::find(kept.begin(), kept.end(), k) == kept.end()) {
            l.nErase = 5;
            continue;
        }
        // Short pieces of the chain lying inside the text line are spared as well. With a text
        // line from row 100 to 140, a piece on rows 110 to 112 and 30 columns long is marked,
        // since 30 <= 40.
        if (line.top != line.bottom && std::min(l.y1, l.y2) >= line.top && std::max(l.y1, l.y2) <= line.bottom &&
            std::abs(l.x1 - l.x2) <= line.bottom - line.top) {
            l.nErase = 5;
            continue;
        }
        ++left;
    }
    return left > 0 ? 1 : 0;
}

// Takes the first and last black row of each column, links thin columns into chains and whitens
// those that fit a line or edge remnant. Measurements come from greyOfBinary and erasing goes to
// binary, so whitening does not disturb later tests. The result 1 tells that a rule applied.
int CInpaint_::getContour(CRawImage& greyOfBinary, CRawImage& binary, tagRECT line, Boxes& boxes) {
    const int W = greyOfBinary.m_nWidth, H = greyOfBinary.m_nHeight;
    if (!greyOfBinary.IsGray() || !binary.Is1Bit() || W <= 0 || H <= 0 || !SameSize(greyOfBinary, binary)) return 0;
    std::vector<int> top(static_cast<size_t>(W), H - 1), bottom(static_cast<size_t>(W), 0), midRow(static_cast<size_t>(W));
    std::vector<bool> any(static_cast<size_t>(W), false);
    for (int y = 0; y < H; ++y) {
        const unsigned char* row = greyOfBinary.m_lpRows[y];
        for (int x = 0; x < W; ++x)
            if (row[x] == 0) {
                if (!any[static_cast<size_t>(x)]) top[static_cast<size_t>(x)] = y;
                bottom[static_cast<size_t>(x)] = y;
                any[static_cast<size_t>(x)] = true;
            }
    }
    for (int x = 0; x < W; ++x) midRow[static_cast<size_t>(x)] = (top[static_cast<size_t>(x)] + bottom[static_cast<size_t>(x)]) / 2;
    std::vector<std::vector<int>> chains;
    for (int x = 0; x < W; ++x) {
        const int span = bottom[static_cast<size_t>(x)] - top[static_cast<size_t>(x)];
        // In an image taller than one row, an empty column has a negative span, because top starts
        // at H - 1 and bottom at 0. Columns spanning more than 5 rows are taken as too thick for a
        // line.
        if (span < 0 || span > 5) continue;
        int best = -1, diff = 0;
        for (size_t c = 0; c < chains.size(); ++c) {
            const int d = std::abs(midRow[static_cast<size_t>(chains[c].back())] - midRow[static_cast<size_t>(x)]);
            if (d <= 4 && (best < 0 || d < diff)) {
                best = static_cast<int>(c);
                diff = d;
            }
        }
        // The column joins the chain whose last column is nearest in height, within 4 rows. The
        // gap between the columns is not limited, so a chain can continue beyond thick strokes.
        if (best >= 0)
            chains[static_cast<size_t>(best)].push_back(x);
        else
            chains.push_back({x});
    }
    if (chains.empty()) return 0;
    bool changed = false;
    auto whitenColumn = [&](int x, int y0, int y1) {
        for (int y = std::max(y0, 0); y <= std::min(y1, H - 1); ++y) pxbits::SetWhite(binary.m_lpRows[y], x);
        changed = true;
    };
    // Boxes are removed from this copy once erased, while the caller's list stays whole for
    // eraseSmallNoise.
    Boxes copy = boxes;
    const int T = line.top, B = line.bottom;
    const int h = B - T, q = h / 4;
    for (const std::vector<int>& chain : chains) {
        const int x0 = chain.front(), x1 = chain.back();
        const size_t s0 = static_cast<size_t>(x0), s1 = static_cast<size_t>(x1);
        // A chain with at least one end column wholly above or below the text line skips the box
        // tests. With rows 100 to 140, an end whose last black row is 98 qualifies.
        if (T != B && (std::min(bottom[s0], bottom[s1]) < T || std::max(top[s0], top[s1]) > B)) {
            const int y0 = std::min(top[s0], top[s1]), y1 = std::max(bottom[s0], bottom[s1]) - 1;
            for (int x = x0; x < x1; ++x) whitenColumn(x, y0, y1);
            continue;
        }
        for (int x : chain) {
            const int tx = top[static_cast<size_t>(x)], bx = bottom[static_cast<size_t>(x)];
            size_t k = 0;
            while (k < copy.size() && !(copy[k].left <= x && x <= copy[k].right && copy[k].top <= tx && tx <= copy[k].bottom)) ++k;
            // Columns of a box already removed from the copy usually end here, as do columns whose
            // top pixel lies in no box.
            if (k == copy.size()) continue;
            const tagRECT box = copy[k];
            const int bh = box.bottom - box.top, bw = box.right - box.left;
            if (T != B) {
                // In the lowest third of the text line, a thin column of a tall box is whitened
                // only if the box is wide. For rows 100 to 160 that means a top pixel below row
                // 140 and a box wider than 54.
                if (bh > 20 && tx > static_cast<int>(B - h / 3.0)) {
                    if (bw > 0.9 * h) whitenColumn(x, tx, bx);
                    continue;
                }
                if (bh >= q) continue;
                // Low boxes lose the column only near the upper or lower edge. For rows 100 to
                // 160, q is 15, so the box must start by row 115 or end at row 145 or later.
                if (box.top <= T + q || box.bottom >= B - q) whitenColumn(x, tx, bx);
                // A flat box starting in the lowest third goes as a whole if it is wider than the
                // text line is high, or a mere speck of at most 4 by 4.
                if (box.top > B - h / 3 && bh <= 9 && (bw > h || (bh <= 4 && bw <= 4))) {
                    binary.EraseRect(nullptr, box, 0, 1);
                    changed = true;
                    copy.erase(copy.begin() + static_cast<long>(k));
                }
            } else {
                // Without a text line the same tests use fractions of the image height. At H = 200
                // the low zone starts below row 120 and boxes 50 or higher are left alone.
                if (bh > 20 && tx > static_cast<int>(H * 3.0 / 5.0)) {
                    if (bw > 0.9 * bh) whitenColumn(x, tx, bx);
                    continue;
                }
                if (bh >= H / 4) continue;
                if (box.top <= T + H / 4 || box.bottom >= H - H / 4) whitenColumn(x, tx, bx);
                if (box.top > H - H / 3 && bh <= 9 && (bw > W / 5 || (bh <= 4 && bw <= 4))) {
                    binary.EraseRect(nullptr, box, 0, 1);
                    changed = true;
                    copy.erase(copy.begin() + static_cast<long>(k));
                }
            }
        }
    }
    // Looks in the left quarter for a gap that separates an edge remnant from the rest. Empty
    // columns count as gap, and so do thin ones whose middle lies in the lower half.
    int run = 0, start = 0;
    for (int x = 0; x < W / 4; ++x) {
        const size_t s = static_cast<size_t>(x);
        const int span = bottom[s] - top[s];
        const bool qualifies = span < 0 || (span >= 1 && span <= 4 && midRow[s] > H / 2);
        if (!qualifies) {
            run = 0;
            continue;
        }
        if (run == 0) start = x == 0 ? 0 : x - 1;
        // Three gap columns in a row are needed. If the gap begins at column 10, start is 9, and
        // at column 12 columns 0 to 9 are whitened over the full height. A gap beginning beyond
        // column 16 changes nothing.
        if (++run >= 3 && start <= 15) {
            for (int c = 0; c <= start; ++c) whitenColumn(c, 0, H - 1);
            break;
        }
    }
    return changed ? 1 : 0;
}

bool CInpaint_::eraseSmallNoise(CRawImage& binary, Boxes& boxes, tagRECT line) {
    bool changed = false;
    for (const tagRECT& b : boxes) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        // Specks go wherever they lie, while flat boxes up to 4 high go only when they start at or
        // below the bottom of a known text line.
        if ((w <= 2 && h <= 2) || (line.top != line.bottom && h <= 4 && b.top >= line.bottom)) {
            binary.EraseRect(nullptr, b, 0, 1);
            changed = true;
        }
    }
    return changed;
}

}  // namespace libPelvarodinex
