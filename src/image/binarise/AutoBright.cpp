/*
 * Chooses one threshold for a whole gray image from brightness histograms and writes the 1-bit
 * result row by row through binrows::BelowRow. Binarize1 walks a single histogram towards its
 * peak, while Binarize averages the thresholds of many tiles through AutoSelectBright. Both work
 * on the buffers set beforehand through the base class. FindContent supplies the area to tile when
 * the caller of AutoSelectBright gives none.
 */
#include "image/binarise/AutoBright.h"

#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "image/binarise/BinaryRows.h"

namespace {

const int kContentMargin = 300;
// A full tile holds 12000 pixels. An edge tile with fewer than 3000 cannot reach the paper count
// in TileThreshold and gets no threshold.
const int kTileRows = 40;
const int kTileCols = 300;

// Level at which the running count from one end first reaches target;
// -1 when the histogram holds fewer pixels.
int LevelFromDark(const int64_t* hist, int64_t target) {
    int64_t sum = 0;
    for (int level = 0; level < 256; ++level) {
        sum += hist[level];
        if (sum >= target) return level;
    }
    return -1;
}

int LevelFromBright(const int64_t* hist, int64_t target) {
    int64_t sum = 0;
    for (int level = 255; level >= 0; --level) {
        sum += hist[level];
        if (sum >= target) return level;
    }
    return -1;
}

// Threshold of one tile, 0 when it has none: the paper body is the run of
// dense levels around the level holding 3000 pixels from the bright end;
// below it, the first run of more than 4 dense levels is the ink, and the
// threshold lies midway between the two.
int TileThreshold(const int64_t* hist) {
    // A target of 51 lets up to 50 stray pixels at either end go unnoticed.
    const int dark = LevelFromDark(hist, 51);
    const int bright = LevelFromBright(hist, 51);
    const int paper = LevelFromBright(hist, 2000);
    const int paperBody = LevelFromBright(hist, 3000);
    // Once paperBody is found the tile has at least 3000 pixels, so the other levels exist too. A
    // spread below 50 counts as a tile without contrast.
    if (dark < 0 || paperBody < 0 || bright - dark < 50) return 0;
    const int range = std::max(bright - dark, 50);
    // The mean count per level if a full tile were spread evenly: a range of 120 gives 100, and a
    // level is dense above that.
    const int64_t dense = kTileRows * kTileCols / range;

    // Ends on the first level below the paper body that is not dense, or on dark.
    int foot = paperBody;
    while (foot > dark && hist[foot] > dense) --foot;
    int run = 0;
    for (int level = foot; level >= dark; --level) {
        run = hist[level] > dense ? run + 1 : 0;
        if (run > 4) {
            // The run is met from its bright end, so its top lies run - 1 levels up. With foot 180
            // and dense levels 80 to 76, the run reaches 5 at 76, inkTop is 80 and the threshold
            // 130.
            const int inkTop = level + run - 1;
            return (inkTop + foot) / 2;
        }
    }
    // No ink run was found, so the midpoint of the outer levels serves instead.
    return (dark + paper) / 2;
}

}  // namespace

int FindContent(unsigned char** rows, int width, int height, tagRECT* rect) {
    if (!rect) return 0;
    // A width of 600 gets no margin; 601 gets 300 on each side and leaves one column to search.
    const int mx = width > 2 * kContentMargin ? kContentMargin : 0;
    const int my = height > 2 * kContentMargin ? kContentMargin : 0;
    tagRECT area = {mx, my, std::max(width - mx, mx), std::max(height - my, my)};
    *rect = area;
    // rect already holds the searched area here, which AutoSelectBright relies on when nothing
    // bright is found.
    if (!rows || area.right <= area.left || area.bottom <= area.top) return 0;

    auto bright = [&](int x, int y) { return rows[y][x] > 200; };
    // Each side sits at the second bright pixel met from that side.
    auto scanColumns = [&](int from, int to, int step) {
        // The count carries over from column to column, so the two pixels need not share one.
        int seen = 0;
        for (int x = from; x != to; x += step)
            for (int y = area.top; y < area.bottom; ++y)
                if (bright(x, y) && ++seen == 2) return x;
        return -1;
    };
    auto scanRows = [&](int from, int to, int step) {
        int seen = 0;
        for (int y = from; y != to; y += step)
            for (int x = area.left; x < area.right; ++x)
                if (bright(x, y) && ++seen == 2) return y;
        return -1;
    };
    const int left = scanColumns(area.left, area.right, 1);
    // A hit here proves that the area has two bright pixels, so the three scans below succeed as
    // well.
    if (left < 0) return 0;
    const int right = scanColumns(area.right - 1, area.left - 1, -1);
    const int top = scanRows(area.top, area.bottom, 1);
    const int bottom = scanRows(area.bottom - 1, area.top - 1, -1);
    // Two pixels of slack on each side, kept inside the searched area; right and bottom get 3
    // because they are exclusive.
    rect->left = std::max(left - 2, area.left);
    rect->right = std::min(right + 3, static_cast<int>(area.right));
    rect->top = std::max(top - 2, area.top);
    rect->bottom = std::min(bottom + 3, static_cast<int>(area.bottom));
    return 1;
}

int CAutoBright::Binarize1() {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    const int W = m_nWidth, H = m_nHeight;
    binrows::ClearRows(m_ppBz, W, H);

    // Histogram of the area 100 pixels inside every side.
    int64_t hist[256] = {0};
    for (int y = 100; y < H - 100; ++y)
        for (int x = 100; x < W - 100; ++x) ++hist[m_ppGray[y][x]];
    // Among equally full levels the darkest one wins.
    int peak = 0;
    for (int level = 1; level < 256; ++level)
        if (hist[level] > hist[peak]) peak = level;
    // About 3 % of the inner area: 1000 x 1000 pixels give 640000 / 33 = 19393.
    const int64_t limit = static_cast<int64_t>(W - 200) * (H - 200) / 33;

    // Walk from the end away from the peak until the peak, the count limit
    // or the last 19 levels before the peak.
    const int step = peak < 100 ? -1 : 1;
    int threshold = peak < 100 ? 255 : 0;
    int64_t sum = 0;
    for (;; threshold += step) {
        if (threshold == peak) break;
        sum += hist[threshold];
        // The level that passes the limit becomes the threshold. BelowRow compares strictly, so
        // pixels of that level stay white.
        if (sum > limit) break;
        if (abs(peak - threshold) <= 19) break;
    }

    for (int y = 0; y < H; ++y) binrows::BelowRow(m_ppGray[y], W, threshold, m_ppBz[y]);
    return 1;
}

int CAutoBright::AutoSelectBright(AUTOBRIGHT* info) {
    if (!info || !info->lpRows || info->nWidth <= 0 || info->nHeight <= 0) return 0;
    tagRECT rect;
    if (info->pContent) {
        // Clamped on a copy, so the caller's rectangle is unchanged. An empty or inverted one
        // yields no tiles and an offset of 0.
        rect = *info->pContent;
        rect.left = std::max(rect.left, 0);
        rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, info->nWidth);
        rect.bottom = std::min(rect.bottom, info->nHeight);
    } else {
        FindContent(info->lpRows, info->nWidth, info->nHeight, &rect);
    }

    int64_t total = 0;
    int tiles = 0;
    for (int top = rect.top; top < rect.bottom; top += kTileRows) {
        for (int left = rect.left; left < rect.right; left += kTileCols) {
            int64_t hist[256] = {0};
            for (int y = top; y < std::min(top + kTileRows, static_cast<int>(rect.bottom)); ++y)
                for (int x = left; x < std::min(left + kTileCols, static_cast<int>(rect.right)); ++x)
                    ++hist[info->lpRows[y][x]];
            const int t = TileThreshold(hist);
            // Tiles without a threshold are left out of the mean instead of pulling it down.
            if (t) {
                total += t;
                ++tiles;
            }
        }
    }
    // Three tiles adding up to 390 average 130, an offset of 2.
    info->nBright = tiles ? static_cast<int>(total / tiles) - 128 : 0;
    return info->nBright;
}

int CAutoBright::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    binrows::ClearRows(m_ppBz, m_nWidth, m_nHeight);
    // Passing the whole image as content bypasses FindContent and its margin.
    tagRECT whole = {0, 0, m_nWidth, m_nHeight};
    AUTOBRIGHT info = {m_nWidth, m_nHeight, m_ppGray, &whole, 0};
    const int limit = 128 + AutoSelectBright(&info);
    // The + 1 makes pixels equal to limit black too, since BelowRow takes only those below its
    // threshold.
    for (int y = 0; y < m_nHeight; ++y) binrows::BelowRow(m_ppGray[y], m_nWidth, limit + 1, m_ppBz[y]);
    return 1;
}
