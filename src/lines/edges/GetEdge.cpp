/*
 * Computes 8-bit edge pictures, a per-cell density picture and a content rectangle from gray
 * images. SusanEdge, SobelEdge and CalculateEdgeDensity each fill a separate white map and assign
 * it to the output only after the source has been read. CalculateEdge and EraseEdge form a pair:
 * the row and column counts of the first are what the second searches for bounds. The class holds
 * no state, but some calls convert the caller's image in place, so the order of calls on one image
 * matters.
 */
#include "lines/edges/GetEdge.h"

#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A new 8-bit white image of the source's size at 300 dpi.
void WhiteMap(CRawImage& map, int width, int height) {
    map.Init(width, height, 8, 300);
    if (!map.IsEmpty())
        std::memset(map.m_lpBits, 255, static_cast<size_t>(map.m_nLineBytes) * static_cast<size_t>(map.m_nHeight));
}

bool IsGray(const CRawImage& image) {
    return !image.IsEmpty() && image.m_lpRows && image.m_nBitCount == 8 && image.m_nWidth > 0 &&
           image.m_nHeight > 0;
}

// The index of the first entry reaching threshold, walking from `from`
// towards `to` (exclusive) by step; -1 when none does.
int FirstReaching(const std::vector<int>& counts, int from, int to, int step, int threshold) {
    // For an empty list the backward call starts at -1, which is also its end, so the loop does
    // not run and the result is -1.
    for (int i = from; i != to; i += step)
        if (counts[static_cast<size_t>(i)] >= threshold) return i;
    return -1;
}

}  // namespace

int CGetEdge::SusanEdge(CRawImage& source, CRawImage& edge) {
    if (source.m_nBitCount == 24) source.TrueColorToGray(nullptr, 0);
    CRawImage map;
    WhiteMap(map, source.m_nWidth, source.m_nHeight);
    if (IsGray(source) && !map.IsEmpty()) {
        static const int kOffsets[12][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1},
                                            {0, 1},   {1, 1},  {-2, 0}, {2, 0},  {0, -2}, {0, 2}};
        const int width = source.m_nWidth, height = source.m_nHeight;
        // The margin of 2 keeps the offsets at distance 2 inside the image.
        for (int y = 2; y < height - 2; ++y)
            for (int x = 2; x < width - 2; ++x) {
                const int centre = source.m_lpRows[y][x];
                int similar = 0;
                for (const auto& d : kOffsets)
                    if (std::abs(source.m_lpRows[y + d[1]][x + d[0]] - centre) <= 25) ++similar;
                // A pixel on a one-pixel line has 4 similar neighbours and turns black. One beside
                // a straight step between two flat areas has 8 and stays white, as does an
                // isolated dot with none.
                if (similar >= 1 && similar <= 6) map.m_lpRows[y][x] = 0;
            }
    }
    edge = map;
    return 1;
}

int CGetEdge::SobelEdge(CRawImage& source, CRawImage& edge) {
    // Worked on a copy, so the source stays as it was.
    CRawImage work(source);
    if (work.m_nBitCount == 24) work.TrueColorToGray(nullptr, 0);
    work.GrayToBinary(nullptr, 6);
    if (work.m_nBitCount == 1) work.BinToGray(nullptr);
    CRawImage map;
    WhiteMap(map, source.m_nWidth, source.m_nHeight);
    if (IsGray(work) && !map.IsEmpty() && work.m_nWidth == map.m_nWidth && work.m_nHeight == map.m_nHeight) {
        const int width = work.m_nWidth, height = work.m_nHeight;
        for (int y = 1; y < height - 1; ++y) {
            const unsigned char* up = work.m_lpRows[y - 1];
            const unsigned char* mid = work.m_lpRows[y];
            const unsigned char* down = work.m_lpRows[y + 1];
            for (int x = 1; x < width - 1; ++x) {
                const int gx = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
                const int gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
                // The Sobel weights let either sum reach 1020, so the magnitude is capped before
                // it has to fit a byte.
                const int magnitude = std::min(255, std::max(std::abs(gx), std::abs(gy)));
                map.m_lpRows[y][x] = static_cast<unsigned char>(255 - magnitude);
            }
        }
    }
    edge = map;
    return 1;
}

int CGetEdge::CalculateEdgeDensity(CRawImage& source, CRawImage& density, int cellWidth, int cellHeight) {
    if (!IsGray(source) || cellWidth <= 0 || cellHeight <= 0) return 0;
    // The source is a 1-bit image from here on, so a second call with the same image fails the
    // 8-bit test above and returns 0.
    source.GrayToBinary(nullptr, 6);
    if (source.m_nBitCount != 1 || source.IsEmpty()) return 0;
    const int width = source.m_nWidth, height = source.m_nHeight;
    // Rounds up so that a partial cell at the border counts: width 100 with cells of 30 gives 4
    // columns, the last one 10 pixels wide. The 64-bit sum cannot overflow for large cells.
    const int columns = static_cast<int>((int64_t{width} + cellWidth - 1) / cellWidth);
    const int rows = static_cast<int>((int64_t{height} + cellHeight - 1) / cellHeight);
    CRawImage map;
    WhiteMap(map, columns, rows);
    if (map.IsEmpty()) return 0;
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx) {
            const int x0 = cx * cellWidth, y0 = cy * cellHeight;
            const int x1 = static_cast<int>(std::min<int64_t>(width, int64_t{x0} + cellWidth));
            const int y1 = static_cast<int>(std::min<int64_t>(height, int64_t{y0} + cellHeight));
            int64_t black = 0;
            for (int y = y0; y < y1; ++y) {
                const unsigned char* row = source.m_lpRows[y];
                // Pixels are packed eight to a byte, leftmost in the highest bit; a set bit counts
                // as black.
                for (int x = x0; x < x1; ++x)
                    if (row[x >> 3] & (0x80 >> (x & 7))) ++black;
            }
            // Divides by the clipped area, so cut cells at the border are measured on the same
            // scale as full ones. A share of 0.5 is written as 255 - 127 = 128, and 0.25 as 255.
            double share = static_cast<double>(black) / (static_cast<double>(x1 - x0) * (y1 - y0));
            if (share < 0.3) share = 0;
            map.m_lpRows[cy][cx] = static_cast<unsigned char>(255 - static_cast<int>(share * 255));
        }
    density = map;
    return 1;
}

int CGetEdge::CalculateEdge(const CRawImage& image, std::vector<int>& rows, std::vector<int>& columns,
                            int threshold) {
    rows.clear();
    columns.clear();
    if (!IsGray(image)) return 0;
    // A threshold of 30 gives level 10; anything below 18 gives the floor of 5.
    const int level = std::max(threshold / 3, 5);
    const int width = image.m_nWidth, height = image.m_nHeight;
    rows.assign(1, 0);
    columns.assign(1, 0);
    if (width < 3 || height < 3) return 1;
    // Indices run from 0 to width - 2, so the last column has no entry; the row list likewise ends
    // at height - 2.
    columns.resize(static_cast<size_t>(width - 1), 0);
    for (int y = 1; y < height - 1; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        int count = 0;
        for (int x = 1; x < width - 1; ++x)
            if (row[x] > level) {
                ++count;
                ++columns[static_cast<size_t>(x)];
            }
        rows.push_back(count);
    }
    return 1;
}

int CGetEdge::EraseEdge(const CRawImage& image, const std::vector<int>& rows, const std::vector<int>& columns,
                        tagRECT& rect, int rowThreshold, int columnThreshold) {
    // Starts from the full image, so a side for which no entry reaches its level keeps the border.
    // A threshold of 20 becomes a level of 13.
    rect = tagRECT{0, 0, image.m_nWidth, image.m_nHeight};
    if (!IsGray(image)) return 0;
    const int rowLevel = static_cast<int>(int64_t{rowThreshold} * 2 / 3);
    const int columnLevel = static_cast<int>(int64_t{columnThreshold} * 2 / 3);
    const int rowCount = static_cast<int>(std::min<size_t>(rows.size(), static_cast<size_t>(image.m_nHeight)));
    const int columnCount = static_cast<int>(std::min<size_t>(columns.size(), static_cast<size_t>(image.m_nWidth)));
    const int top = FirstReaching(rows, 0, rowCount, 1, rowLevel);
    const int bottom = FirstReaching(rows, rowCount - 1, -1, -1, rowLevel);
    const int left = FirstReaching(columns, 0, columnCount, 1, columnLevel);
    const int right = FirstReaching(columns, columnCount - 1, -1, -1, columnLevel);
    if (top >= 0) rect.top = top;
    if (bottom >= 0) rect.bottom = bottom + 1;
    if (left >= 0) rect.left = left;
    if (right >= 0) rect.right = right + 1;
    return 1;
}
