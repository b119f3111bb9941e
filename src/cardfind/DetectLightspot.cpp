/*
 * Finds a glare spot by projecting bright pixels onto the two axes. DetectLightspot takes a
 * threshold from CalculateBrightTH, gathers the brighter pixels away from the image border, and
 * checks that their number suits the image size. SearchLightSpotRegion then boxes them twice, the
 * second time with the pixels outside the first box removed. Tests of width, share, shape and
 * density on the second box decide the answer.
 */
#include "cardfind/DetectLightspot.h"

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "image/core/RawImage.h"

namespace {

// Longest run that starts at a count above 3 and goes on while counts stay
// above 2: [first, end). False when no count exceeds 3.
bool LongestRun(const std::vector<int>& counts, int& first, int& end) {
    // For the counts 0, 4, 3, 3, 2, 5 the run is [1, 4): it opens at the 4, the two 3s carry it on
    // and the 2 ends it. The later run of one is shorter. Equal lengths keep the earlier run, and
    // first and end stay unwritten when nothing is found.
    int bestLen = 0;
    const int n = static_cast<int>(counts.size());
    for (int i = 0; i < n;) {
        if (counts[static_cast<size_t>(i)] <= 3) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && counts[static_cast<size_t>(j)] > 2) ++j;
        if (j - i > bestLen) {
            bestLen = j - i;
            first = i;
            end = j;
        }
        i = j;
    }
    return bestLen > 0;
}

}  // namespace

int CDetectLightspot::CalculateBrightTH(CRawImage& image, tagRECT rect) {
    CRawImage converted;
    CRawImage* gray = &image;
    if (image.m_nBitCount == 24) {
        if (!image.TrueColorToGray(&converted, 0)) return 170;
        gray = &converted;
    }
    if (gray->IsEmpty() || gray->m_nBitCount != 8) return 170;
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    const int right = std::min(rect.right, gray->m_nWidth), bottom = std::min(rect.bottom, gray->m_nHeight);
    int64_t hist[256] = {};
    for (int y = top; y < bottom; ++y) {
        const unsigned char* row = gray->m_lpRows[y];
        for (int x = left; x < right; ++x) ++hist[row[x]];
    }
    int64_t total = 0;
    // Walks down from white until more than 6000 pixels are gathered. With 4000 pixels at 255 and
    // 2500 at 240 the total passes 6000 at 240, which becomes the threshold. Levels 160 to 169 are
    // raised to 170.
    for (int level = 255; level >= 160; --level) {
        total += hist[level];
        if (total > 6000) return std::max(level, 170);
    }
    return 170;
}

int CDetectLightspot::SearchLightSpotRegion(CRawImage& image, std::list<tagPOINT>& points, tagRECT& spot) {
    if (points.empty() || image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0) return 0;
    // Columns and rows are projected separately, so the box joins the best column run with the
    // best row run. Points outside the image are skipped, as they would index past the arrays.
    std::vector<int> columns(static_cast<size_t>(image.m_nWidth), 0), rows(static_cast<size_t>(image.m_nHeight), 0);
    for (const tagPOINT& p : points) {
        if (p.x < 0 || p.y < 0 || p.x >= image.m_nWidth || p.y >= image.m_nHeight) continue;
        ++columns[static_cast<size_t>(p.x)];
        ++rows[static_cast<size_t>(p.y)];
    }
    int l = 0, r = 0, t = 0, b = 0;
    if (!LongestRun(columns, l, r) || !LongestRun(rows, t, b)) return 0;
    spot = tagRECT{l, t, r, b};
    return 1;
}

int CDetectLightspot::DetectLightspot(CRawImage& image, tagRECT rect, tagRECT& spot) {
    if (image.IsEmpty() || (image.m_nBitCount != 8 && image.m_nBitCount != 24)) return 0;
    const int threshold = CalculateBrightTH(image, rect);
    const int width = image.m_nWidth, height = image.m_nHeight;
    // A border of a sixteenth of the smaller side is left out: 60 pixels for 1600 x 960.
    const int m = std::min(height / 16, width / 16);
    const int y0 = std::max(rect.top, m), y1 = std::min(rect.bottom, height - m);
    const int x0 = std::max(rect.left, m), x1 = std::min(rect.right, width - m);
    std::list<tagPOINT> bright;
    int64_t count = 0;
    const bool colour = image.m_nBitCount == 24;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        for (int x = x0; x < x1; ++x) {
            // In colour the darkest channel must pass the threshold, so a strong but tinted pixel
            // such as 255, 255, 100 is not bright.
            const int v = colour ? std::min(row[3 * x], std::min(row[3 * x + 1], row[3 * x + 2])) : row[x];
            if (v <= threshold) continue;
            bright.push_back(tagPOINT{x, y});
            ++count;
        }
    }
    // In 64 bits: 120,000 M overflows 32 bits for M above 17,895.
    const int64_t big = std::max(width, height);
    // The limits grow with the longer side: at 1920 pixels the count must lie between 750 and
    // 225,000.
    if (count < 400 * big / 1024 || count > 120000 * big / 1024) return 0;
    tagRECT first;
    if (!SearchLightSpotRegion(image, bright, first)) return 0;
    std::list<tagPOINT> inside;
    for (const tagPOINT& p : bright)
        if (p.x >= first.left && p.x <= first.right && p.y >= first.top && p.y <= first.bottom) inside.push_back(p);
    // The second search is tighter, because bright pixels far to the side no longer fill up the
    // row counts, nor those above and below the column counts. From here on spot is written even
    // if a later test answers 0.
    if (!SearchLightSpotRegion(image, inside, spot)) return 0;
    const int w = spot.right - spot.left, h = spot.bottom - spot.top;
    if (w > width / 2) return 0;
    int64_t n = 0;
    for (const tagPOINT& p : inside)
        if (p.x > spot.left && p.x < spot.right && p.y > spot.top && p.y < spot.bottom) ++n;
    // Share of all bright pixels that lie strictly inside the box. A box under 30 pixels in either
    // direction must hold 85% of them.
    const double ratio = static_cast<double>(n) / static_cast<double>(count);
    if ((w < 30 || h < 30) && ratio < 0.85) return 0;
    // Whole-number division: 89 x 30 gives 2 and passes, 90 x 30 gives 3 and is refused.
    if (std::max(w, h) / std::max(std::min(w, h), 1) >= 3) return 0;
    return static_cast<double>(n) / (static_cast<double>(w) * h) > 0.1 ? 1 : 0;
}
