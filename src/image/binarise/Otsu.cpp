/*
 * Finds a bright background level and a ceiling from the gray histogram, replaces pixels above the
 * ceiling by that level, and applies Otsu's threshold to the outcome. FlattenBackground does the
 * replacement at once for other binarisers. COtsu delays it: SetGrayImgBuf copies and counts,
 * SetThreshold changes only the histogram and sets a pending flag, and Binarize flattens and
 * thresholds in one pass. Without SetThreshold, Binarize thresholds the copy as it is.
 */
#include "image/binarise/Otsu.h"

#include <stdlib.h>

#include <algorithm>

namespace {

// The ceiling (128 to 255) and the background level found from the
// histogram of n pixels.
struct Background {
    int ceiling;
    int level;
};

Background FindBackground(const int64_t hist[256], int64_t n) {
    // Dark reference: mean of the levels from 100 up holding the first 2 %.
    int64_t count = 0, sum = 0;
    for (int level = 100; level <= 255; ++level) {
        count += hist[level];
        sum += hist[level] * level;
        if (count * 50 >= n) break;
    }
    // With 100 pixels or fewer the mean is not used and 100 stands in, so f lies between 100 and
    // 180.
    const int f = count <= 100 ? 100 : static_cast<int>(std::min<int64_t>(sum / count, 180));

    // Bright quartile.
    int c = 255;
    count = 0;
    for (int level = 255; level >= 0; --level) {
        count += hist[level];
        c = level;
        if (count * 4 >= n) break;
    }

    // Background band: from c down to half of the pixels. When the band
    // closes only at level 0, the level below it is taken as 0.
    count = 0;
    sum = 0;
    int last = c;
    for (int level = c; level >= 0; --level) {
        count += hist[level];
        sum += hist[level] * level;
        last = level;
        if (count * 2 >= n) break;
    }
    // The deviation below is measured from one level under the band up to c, so j is also the
    // lower bound of that loop and must not become negative.
    const int j = std::max(last - 1, 0);
    const int e = count <= 100 ? j : static_cast<int>(sum / count);

    int64_t s = 0, t = 0;
    for (int level = j; level <= c; ++level) {
        s += hist[level];
        t += hist[level] * std::abs(level - e);
    }

    // With e = 220 and f = 120 the harmonic mean is 52800 / 340 = 155. A spread band, or one of
    // few pixels, gives (155 + 120 + 660) / 5 = 187; a tight one gives (120 + 1320 + 155) / 8 =
    // 199, nearer the background.
    const int harmonic = 2 * e * f / (e + f < 1 ? 1 : e + f);
    int ceiling = (s <= 100 || t / s > 4) ? (harmonic + f + 3 * e) / 5 : (f + 6 * e + harmonic) / 8;
    if (ceiling < 128) ceiling = 128;
    return {ceiling, e};
}

// The histogram after the pixels above the ceiling have become the
// background level; answers how many moved.
int64_t Flattened(const int64_t hist[256], Background bg, int64_t out[256]) {
    int64_t above = 0;
    for (int level = bg.ceiling + 1; level < 256; ++level) above += hist[level];
    for (int level = 0; level < 256; ++level) out[level] = level > bg.ceiling ? 0 : hist[level];
    // Added after the loop has cleared the upper levels, because the background level may itself
    // lie above the ceiling: with 199 and 220, the counts of 200 to 255 all land on 220.
    out[bg.level] += above;
    return above;
}

}  // namespace

// Overwrites the rows, so callers pass a private copy.
int FlattenBackground(unsigned char** rows, int width, int height, int64_t* flattened) {
    int64_t hist[256];
    binrows::Histogram(rows, width, height, hist);
    const Background bg = FindBackground(hist, static_cast<int64_t>(width) * height);
    int64_t moved[256];
    if (Flattened(hist, bg, moved)) {
        const uint8_t top = static_cast<uint8_t>(bg.ceiling), background = static_cast<uint8_t>(bg.level);
        for (int y = 0; y < height; ++y) {
            unsigned char* p = rows[y];
            for (int x = 0; x < width; ++x) p[x] = p[x] > top ? background : p[x];
        }
    }
    if (flattened)
        for (int level = 0; level < 256; ++level) flattened[level] = moved[level];
    return bg.ceiling;
}

COtsu::COtsu() : m_nCeiling(255), m_nBackground(0), m_bFlattenPending(false), m_hist{}, m_bHistValid(false) {}

void COtsu::SetGrayImgBuf(int width, int height, unsigned char** rows) {
    // The histogram is counted as the rows are copied.
    m_nWidth = width;
    m_nHeight = height;
    binrows::HistogramCounter counter;
    m_copy.Assign(width, height, rows, &counter);
    counter.Finish(m_hist);
    m_bHistValid = !m_copy.Empty();
    // A flattening still pending belonged to the previous copy.
    m_bFlattenPending = false;
}

void COtsu::ApplyFlattening() {
    // Uses the ceiling and background of the previous SetThreshold, so it must run before they are
    // replaced. The histogram already counts the moved pixels and stays valid.
    if (!m_bFlattenPending) return;
    unsigned char** rows = m_copy.Rows();
    const uint8_t top = static_cast<uint8_t>(m_nCeiling), background = static_cast<uint8_t>(m_nBackground);
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x) rows[y][x] = rows[y][x] > top ? background : rows[y][x];
    m_bFlattenPending = false;
}

int COtsu::SetThreshold() {
    if (m_copy.Empty() || !m_ppBz) return 0;
    // The copy's pixels above the ceiling become the background level only
    // in the pass that binarises them; the histogram changes here.
    ApplyFlattening();
    if (!m_bHistValid) binrows::Histogram(m_copy.Rows(), m_nWidth, m_nHeight, m_hist);
    const Background bg = FindBackground(m_hist, static_cast<int64_t>(m_nWidth) * m_nHeight);
    int64_t moved[256];
    m_bFlattenPending = Flattened(m_hist, bg, moved) != 0;
    for (int level = 0; level < 256; ++level) m_hist[level] = moved[level];
    m_bHistValid = true;
    m_nCeiling = bg.ceiling;
    m_nBackground = bg.level;
    return 1;
}

int COtsu::MaxMin(const double* values, int mode) {
    int best = 128;
    for (int i = 0; i < 256; ++i) {
        if (mode == 1 ? values[i] > values[best] : values[i] < values[best]) best = i;
    }
    return best;
}

// An empty class gets mean 0, which does no harm because the product of the counts makes the score
// 0. For levels 50 and 200 in equal number, 50 to 199 tie and the incumbent 128 is kept; a
// single-level image also gives 128.
int COtsu::Otsu(const int64_t* histogram) {
    double totalCount = 0, totalSum = 0;
    for (int i = 0; i < 256; ++i) {
        totalCount += static_cast<double>(histogram[i]);
        totalSum += static_cast<double>(histogram[i]) * i;
    }
    double scores[256];
    double below = 0, belowSum = 0;
    for (int k = 0; k < 256; ++k) {
        below += static_cast<double>(histogram[k]);
        belowSum += static_cast<double>(histogram[k]) * k;
        const double above = totalCount - below;
        const double meanBelow = below > 0 ? belowSum / below : 0.0;
        const double meanAbove = above > 0 ? (totalSum - belowSum) / above : 0.0;
        const double d = meanBelow - meanAbove;
        scores[k] = below * above * d * d;
    }
    return MaxMin(scores, 1);
}

int COtsu::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    unsigned char** rows = m_copy.Rows();
    if (!m_bHistValid) binrows::Histogram(rows, m_nWidth, m_nHeight, m_hist);
    m_bHistValid = true;
    // The histogram already describes the flattened image, so the rows must be flattened in this
    // same pass if that is still pending.
    const int threshold = Otsu(m_hist);
    for (int y = 0; y < m_nHeight; ++y) {
        if (m_bFlattenPending)
            binrows::FlattenBelowRow(rows[y], m_nWidth, m_nCeiling, m_nBackground, threshold, m_ppBz[y]);
        else
            binrows::BelowRow(rows[y], m_nWidth, threshold, m_ppBz[y]);
    }
    m_bFlattenPending = false;
    return 1;
}
