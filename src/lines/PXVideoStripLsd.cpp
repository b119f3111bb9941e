// LSD of one strip for the video entries: the rows, zoomed by nearest
// neighbour unless the zoom is 1, lines within 14 degrees of the axes,
// chained, sorted and mapped back to strip pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "lines/LineDectorOnLSD.h"
#include "lines/LineMath.h"
#include "lines/PXLineDetector.h"

namespace {

bool InBand(int a, int lo, int hi) { return a >= lo && a <= hi; }

// Runs the detector over the whole image, sorts its segments into two lists by direction and
// merges each list on its own.
void SegmentsOf(CPXLineDetector& detector, unsigned char** rows, int width, int height,
                std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    // The detector reads one contiguous block of doubles, so the separate rows are copied
    // together.
    std::vector<double> image(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image[static_cast<size_t>(y) * width + x] = rows[y][x];
    CLineDectorOnLSD lsd;
    int count = 0;
    lsd.lsdEx(&count, image.data(), width, height);
    for (int i = 0; i < count && i < static_cast<int>(lsd.m_vecLines.size()); ++i) {
        const LSD_LINE& s = lsd.m_vecLines[static_cast<size_t>(i)];
        LIINE_INFO l = {};
        l.x1 = s.x1;
        l.y1 = s.y1;
        l.x2 = s.x2;
        l.y2 = s.y2;
        l.angle = CPXLineDetector::LineDirection(l.x1, l.y1, l.x2, l.y2);
        const int a = l.angle;
        // A segment may run either way along its axis, hence bands around 0, 180 and 360 degrees:
        // 186 counts as horizontal, 270 as vertical, and 45 is dropped.
        if (InBand(a, 0, 14) || InBand(a, 166, 194) || InBand(a, 346, 359)) {
            // Both coordinates are swapped together, so the segment stays the same and x1 is its
            // left end.
            if (l.x2 < l.x1) {
                std::swap(l.x1, l.x2);
                std::swap(l.y1, l.y2);
            }
            horizontal.push_back(l);
        } else if (InBand(a, 76, 104) || InBand(a, 256, 284)) {
            if (l.y2 < l.y1) {
                std::swap(l.x1, l.x2);
                std::swap(l.y1, l.y2);
            }
            vertical.push_back(l);
        }
    }
    detector.pxmergeHorLineXY(horizontal);
    detector.pxmergeVerLineXY(vertical);
}

}  // namespace

int CPXLineDetector::StripLines(unsigned char** rows, int width, int height, double zoom,
                                std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    horizontal.clear();
    vertical.clear();
    // The negated test also turns away a NaN zoom. Every path returns 0, so rejected input and a
    // strip without lines both show as empty lists.
    if (rows == nullptr || width <= 0 || height <= 0 || !(zoom > 0.0)) return 0;
    const bool scaled = std::fabs(zoom - 1.0) >= 1e-6;
    if (!scaled) {
        SegmentsOf(*this, rows, width, height, horizontal, vertical);
    } else {
        const int zw = pxlines::TruncToInt(width * zoom), zh = pxlines::TruncToInt(height * zoom);
        // Bounds the buffer to 65536 pixels a side and refuses a zoom that leaves no pixel.
        if (zw <= 0 || zh <= 0 || zw > 65536 || zh > 65536) return 0;
        std::vector<unsigned char> buffer(static_cast<size_t>(zw) * static_cast<size_t>(zh), 0);
        std::vector<unsigned char*> zoomed(static_cast<size_t>(zh));
        for (int y = 0; y < zh; ++y) zoomed[static_cast<size_t>(y)] = &buffer[static_cast<size_t>(y) * zw];
        std::vector<int> columns(static_cast<size_t>(zw));
        // Maps pixel centres: at zoom 2, column 5 gives 0.5 * 5.5 - 0.5 = 2.25, so source column
        // 2. Column 0 gives -0.25, which the cast truncates to 0, so no index is negative.
        for (int j = 0; j < zw; ++j)
            columns[static_cast<size_t>(j)] = static_cast<int>(static_cast<float>((1.0 / zoom) * (j + 0.5) - 0.5));
        for (int i = 0; i < zh; ++i) {
            const int sy = static_cast<int>(static_cast<float>((1.0 / zoom) * (i + 0.5) - 0.5));
            // Rounding may lead past the last source row; such rows keep the buffer's 0.
            if (sy >= height) continue;
            for (int j = 0; j < zw; ++j) {
                const int sx = columns[static_cast<size_t>(j)];
                if (sx < width) zoomed[static_cast<size_t>(i)][j] = rows[sy][sx];
            }
        }
        SegmentsOf(*this, zoomed.data(), zw, zh, horizontal, vertical);
    }
    // The order is settled in zoomed coordinates, before rounding and clamping can make different
    // positions equal.
    std::sort(horizontal.begin(), horizontal.end(), sort_hor_line);
    std::sort(vertical.begin(), vertical.end(), sort_ver_line);
    if (scaled) {
        // At zoom 2 a coordinate of 9 becomes 4.5 + 1.5 = 6; the limit keeps the result on the
        // last column or row.
        auto back = [zoom](int c, int limit) { return std::min(pxlines::TruncToInt(c / zoom + 1.5), limit); };
        for (std::vector<LIINE_INFO>* list : {&horizontal, &vertical})
            for (LIINE_INFO& l : *list) {
                l.x1 = back(l.x1, width - 1);
                l.x2 = back(l.x2, width - 1);
                l.y1 = back(l.y1, height - 1);
                l.y2 = back(l.y2, height - 1);
            }
    }
    return 0;
}
