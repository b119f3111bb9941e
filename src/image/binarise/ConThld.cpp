/*
 * Turns a gray image into black and white with one global threshold, sought at levels where moving
 * the threshold hardly changes how many dark runs there are. Binarize counts run starts per level,
 * turns the counts into a stability profile, and lets GetThres reduce the stable ranges to a few
 * candidates. One surviving candidate is used as it is; with several, run-length histograms and
 * the stroke widths read from them decide between the last two; with none, an Otsu split of the
 * gray histogram steps in. The steps pass results through member arrays, so they must run in that
 * order.
 */
#include "image/binarise/ConThld.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "image/binarise/BinaryRows.h"

namespace {

// The argument must be non-zero, as the builtin is undefined for 0. Word keeps to this: its loop
// stops when ends is empty, and an end without an open run has its start in the same word.
inline int LowestSetBit(uint64_t v) { return __builtin_ctzll(v); }

}  // namespace

namespace {

// The runs of one threshold, found word by word from their first and last
// pixels: every bright pixel that ends a run counts its length, every other
// bright pixel bin 0, so bin 0 is the bright pixels less the runs ended.
// The dark pixels are the lengths of the runs ended plus the open one.
struct RunScan {
    int32_t* hist;
    int64_t run = 0, dark = 0, ended = 0;
    bool open = false;  // the pixel before the next word is dark

    void Word(uint64_t w, int n) {
        // A shift by 64 is undefined, so a full word gets its mask separately. The mask drops bits
        // beyond the row's last pixel.
        const uint64_t valid = n == 64 ? ~0ull : (1ull << n) - 1;
        w &= valid;
        if (w == valid) {  // dark throughout
            // Between words run is 0 whenever nothing is open, so adding n serves a new run as
            // well as a continued one.
            run += n;
            open = true;
            return;
        }
        // Bit i of before says that pixel i - 1 is dark. With dark pixels 1 and 2 of a word and
        // nothing open, starts has bit 1 and ends has bit 3, giving length 3 - 1 = 2.
        const uint64_t before = (w << 1) | (open ? 1u : 0u);
        uint64_t starts = w & ~before;
        for (uint64_t ends = ~w & before & valid; ends; ends &= ends - 1) {
            const int e = LowestSetBit(ends);
            int64_t len;
            if (open) {
                // Only the first end in a word can close a carried run. Here e may be 0: the run
                // then stopped at the last pixel of the previous word and its length is run alone.
                len = run + e;
                open = false;
            } else {
                len = e - LowestSetBit(starts);
                starts &= starts - 1;
            }
            // Runs too long for a bin still go into dark and ended, otherwise Finish would get bin
            // 0 wrong.
            if (len < 256) ++hist[len];
            dark += len;
            ++ended;
        }
        // A run still open at the end of the word.
        if (open) {
            run += n;
        } else if (starts) {
            run = n - LowestSetBit(starts);
            open = true;
        } else {
            run = 0;
        }
    }

    void Finish(int64_t pixels) {
        // A run reaching the image's end has no bright pixel behind it, so it adds to dark but not
        // to ended. For dark, dark, bright, bright, dark this gives 5 - 3 - 1 = 1 in bin 0.
        if (open) dark += run;
        hist[0] = static_cast<int32_t>(pixels - dark - ended);
    }
};

}  // namespace

void RunLengthHistograms(unsigned char* const* rows, int width, int height, const int* thresholds, int count,
                         int32_t* const* hists) {
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 256; ++i) hists[k][i] = 0;
    if (width <= 0 || count <= 0) return;
    // Each row is read for every threshold while it is in the cache.
    const int words = (width + 63) / 64;
    std::vector<uint64_t> bits(static_cast<size_t>(words));
    // One scanner per threshold lives through all rows; a fresh one for each row would cut runs at
    // the row ends.
    std::vector<RunScan> scans(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) scans[k].hist = hists[k];
    for (int y = 0; y < height; ++y)
        for (int k = 0; k < count; ++k) {
            binrows::DarkWords(rows[y], width, thresholds[k], bits.data());
            // The last word may be partial: a width of 100 gives words of 64 and 36 pixels.
            for (int i = 0; i < words; ++i) scans[k].Word(bits[i], std::min(64, width - 64 * i));
        }
    for (RunScan& scan : scans) scan.Finish(static_cast<int64_t>(width) * height);
}

void RunLengthHistogram(unsigned char* const* rows, int width, int height, int threshold, int32_t hist[256]) {
    RunLengthHistograms(rows, width, height, &threshold, 1, &hist);
}

int StrokeWidthOf(const int32_t hist[256], int previous) {
    int best = 2;
    for (int len = 3; len < 256; ++len)
        if (hist[len] > hist[best]) best = len;
    return hist[best] == 0 ? previous : best;
}

CConThld::CConThld()
    : m_nProfileLength(0),
      m_nProMode(0),
      m_nScale(0),
      m_nNarrowPercent(0),
      m_nGapWidth(0),
      m_nPruneBound(0),
      m_nPeakLevel(0),
      m_bMultiThreshold(1),
      m_nThresholds(0),
      m_nBorderPercent(5) {
    memset(m_runHisto, 0, sizeof(m_runHisto));
    memset(m_profile, 0, sizeof(m_profile));
    memset(m_plateauStart, 0, sizeof(m_plateauStart));
    memset(m_plateauEnd, 0, sizeof(m_plateauEnd));
    memset(m_grayHisto, 0, sizeof(m_grayHisto));
    memset(m_thresholds, 0, sizeof(m_thresholds));
}

CConThld::~CConThld() {}

void CConThld::SetInImgBuf(int width, int height, unsigned char** rows) { SetGrayImgBuf(width, height, rows); }

void CConThld::SetOutImgBuf(int width, int height, unsigned char** rows) {
    SetBzImgBuf(width, height, rows);
    binrows::ClearRows(rows, width, height);
}

void CConThld::GetRunHisto() {
    memset(m_runHisto, 0, sizeof(m_runHisto));
    if (!m_ppGray) return;
    // Every level t in (p, a] counts a step down from a to p.
    int64_t diff[257] = {0};
    const int my = m_nHeight * m_nBorderPercent / 100;
    const int mx = m_nWidth * m_nBorderPercent / 100;
    // The border share is left out on each side: at height 100 and 5 percent the rows are 6 to 94.
    // Starting at least at 1 keeps the left and upper neighbours inside the image.
    for (int y = my + 1; y <= m_nHeight - my - 1; ++y) {
        const unsigned char* row = m_ppGray[y];
        const unsigned char* above = m_ppGray[y - 1];
        for (int x = mx + 1; x <= m_nWidth - mx - 1; ++x) {
            const int p = row[x];
            const int left = row[x - 1], up = above[x];
            if (p < left) {
                // A difference array makes each step cost two updates instead of one per level.
                // From 200 down to 50, diff[51] goes up and diff[201] goes down, so the running
                // sum below adds 1 to levels 51 to 200. A left value of 255 needs index 256, hence
                // 257 entries.
                ++diff[p + 1];
                --diff[left + 1];
            }
            if (p < up) {
                ++diff[p + 1];
                --diff[up + 1];
            }
        }
    }
    int64_t count = 0;
    for (int t = 0; t < 256; ++t) {
        count += diff[t];
        m_runHisto[t] = static_cast<int32_t>(count);
    }
}

void CConThld::GetSlideProfile() {
    m_nScale = 1000;
    m_nNarrowPercent = 10;
    m_nGapWidth = 20;
    m_nProfileLength = 256;
    memset(m_profile, 0, sizeof(m_profile));
    m_nPeakLevel = 0;
    for (int t = 1; t < 256; ++t)
        if (m_runHisto[t] > m_runHisto[m_nPeakLevel]) m_nPeakLevel = t;
    const int32_t peak = m_runHisto[m_nPeakLevel];
    // No downward step was found in the sampled area. The profile would divide by 0, so GetThres
    // is sent to its fallback instead.
    if (peak == 0) {
        m_bMultiThreshold = 0;
        return;
    }
    const int half = m_nGapWidth / 2;
    // Only levels whose whole window of 21 fits the table get a value, 11 to 245; the others keep
    // 0.
    for (int m = half + 1; m <= 255 - half; ++m) {
        int64_t d = 0;
        for (int j = m - half; j <= m + half; ++j) d += std::abs(static_cast<int64_t>(m_runHisto[m]) - m_runHisto[j]);
        // The total deviation inside the window is scaled by the peak count. With a peak of 1000
        // and d = 300, z is 1 and the profile about 607; a perfectly flat window gives 1000.
        const double z = static_cast<double>(d) / (0.3 * peak);
        m_profile[m] = static_cast<float>(m_nScale * exp(-0.5 * z * z));
    }
}

// Otsu's method: picks the level k that best separates levels up to k from those above it,
// measured by the between-class variance.
int CConThld::FallbackThreshold() {
    GetHisto();
    const int64_t n = static_cast<int64_t>(m_nWidth) * m_nHeight;
    int last = 255;
    int64_t total = n;
    // When white fills half the image or more, level 255 is left out so that it doesn't dominate
    // the split of the remaining pixels.
    if (n > 0 && static_cast<double>(m_grayHisto[255]) / static_cast<double>(n) >= 0.5) {
        last = 254;
        total = n - m_grayHisto[255];
    }
    double muSum = 0;
    for (int l = 0; l <= last; ++l) muSum += static_cast<double>(m_grayHisto[l]) * l;
    int best = -1;
    double bestScore = 0;
    if (total > 0) {
        const double mu = muSum / static_cast<double>(total);
        int64_t cum = m_grayHisto[0];
        double levelSum = 0;
        for (int k = 1; k <= last; ++k) {
            cum += m_grayHisto[k];
            levelSum += static_cast<double>(m_grayHisto[k]) * k;
            const double P = static_cast<double>(cum) / static_cast<double>(total);
            // One class is empty here, and the score would divide by 0.
            if (P == 0.0 || P == 1.0) continue;
            const double M = levelSum / static_cast<double>(total);
            const double num = P * mu - M;
            const double score = num * num / (P * (1.0 - P));
            // Ties go to the highest level, which matters because Binarize blackens only pixels
            // below the threshold. With just levels 50 and 200 present, k = 50 to 199 score alike;
            // 199 turns the 50s black, while 50 would not.
            if (best < 0 || score >= bestScore) {
                best = k;
                bestScore = score;
            }
        }
    }
    if (best < 0) {
        int peak = 0;
        for (int l = 1; l < 256; ++l)
            if (m_grayHisto[l] > m_grayHisto[peak]) peak = l;
        // No split exists, for example with a single gray level. One below the commonest level
        // leaves that level's own pixels bright.
        best = peak - 1;
    }
    return best;
}

// Finds plateaus in the profile, narrows and merges them, takes one candidate level from each,
// prunes the candidates and then chooses. It needs the results of GetRunHisto and GetSlideProfile.
int CConThld::GetThres() {
    m_nThresholds = 0;
    if (m_bMultiThreshold) {
        // Plateaus of a stable run count: profile 100 or more, end exclusive.
        int plateaus = 0;
        bool inside = false;
        for (int l = 0; l < 256; ++l) {
            const bool high = m_profile[l] >= 100;
            const bool prevHigh = l > 0 && m_profile[l - 1] >= 100;
            if (!inside && high && !prevHigh) {
                m_plateauStart[plateaus] = l;
                inside = true;
            } else if (inside && !high && prevHigh) {
                m_plateauEnd[plateaus++] = l;
                inside = false;
            }
        }
        if (inside) m_plateauEnd[plateaus++] = 255;

        auto prof = [this](int l) { return l < 0 || l > 255 ? 0.0f : m_profile[l]; };
        // Narrowed to the levels above 90 % of the plateau's best.
        for (int i = 0; i < plateaus; ++i) {
            const int s = m_plateauStart[i], e = m_plateauEnd[i];
            float top = prof(s);
            for (int l = s; l < e; ++l) top = std::max(top, prof(l));
            const double c = (100 - m_nNarrowPercent) / 100.0 * top;
            // Scans down for the last drop through the cut, then up for the first rise. For values
            // 100, 500, 1000, 950, 300 the cut is 900 and the plateau shrinks to the levels of
            // 1000 and 950. The end found this way is inclusive.
            for (int j = e; j >= s; --j) {
                if (prof(j) > c && c > prof(j + 1)) {
                    m_plateauEnd[i] = j;
                    break;
                }
            }
            for (int k = s; k <= m_plateauEnd[i]; ++k) {
                if (prof(k) > c && c > prof(k - 1)) {
                    m_plateauStart[i] = k;
                    break;
                }
            }
        }

        // Plateaus closer than the gap width join the one before.
        for (int i = 1; i < plateaus;) {
            // The index stays put after a merge, so the widened plateau is compared with its next
            // neighbour too. Ranges 60-70, 85-95 and 130-140 become 60-95 and 130-140.
            if (m_plateauStart[i] - m_plateauEnd[i - 1] < m_nGapWidth) {
                m_plateauEnd[i - 1] = m_plateauEnd[i];
                for (int j = i; j + 1 < plateaus; ++j) {
                    m_plateauStart[j] = m_plateauStart[j + 1];
                    m_plateauEnd[j] = m_plateauEnd[j + 1];
                }
                --plateaus;
            } else {
                ++i;
            }
        }

        // Best profile among the last 40 levels of each plateau, the highest on ties.
        for (int i = 0; i < plateaus; ++i) {
            const int e = m_plateauEnd[i];
            const int lo = std::max(m_plateauStart[i], e - 39);
            int best;
            if (e < lo) {
                best = i ? m_thresholds[i - 1] : 0;
            } else {
                best = e;
                for (int l = e; l >= lo; --l)
                    if (prof(l) > prof(best)) best = l;
            }
            m_thresholds[i] = best;
        }
        m_nThresholds = plateaus;

        if (m_nThresholds > 0) {
            // A candidate is weak when its run count is below a tenth of the peak count.
            m_nPruneBound = m_runHisto[m_nPeakLevel] / 10;
            auto weak = [this](int t) { return m_runHisto[std::min(std::max(t, 0), 255)] < m_nPruneBound; };
            if (m_nThresholds >= 2) {
                const int t = m_thresholds[m_nThresholds - 1];
                // Candidates 40, 120 and 240 lose 240 here and 40 in the next test, leaving 120.
                // This first cut spares a lone candidate, but the later ones can remove even the
                // last, which leads to the fallback.
                if (weak(t) || t > 235) --m_nThresholds;
            }
            if (m_nThresholds > 0 && (weak(m_thresholds[0]) || m_thresholds[0] <= 59)) {
                for (int j = 0; j + 1 < m_nThresholds; ++j) m_thresholds[j] = m_thresholds[j + 1];
                --m_nThresholds;
            }
            if (m_nThresholds > 0 && m_thresholds[m_nThresholds - 1] > 219) --m_nThresholds;
        }
    }

    if (m_nThresholds == 1) return m_thresholds[0];
    if (m_nThresholds >= 2) {
        GetThresHisto();
        GetStrokeWidth();
        const int a = m_strokeWidth[m_nThresholds - 2], z = m_strokeWidth[m_nThresholds - 1];
        // The width nearer to 3 wins, and a tie goes to the higher threshold. Widths 3 and 5 pick
        // the lower one, 5 and 4 the higher one; 20 and 12 give the fixed 128, since 12 is not
        // below 11.
        if (std::abs(a - 3) < std::abs(z - 3)) return m_thresholds[m_nThresholds - 2];
        return z < 11 ? m_thresholds[m_nThresholds - 1] : 128;
    }
    // Stored as the sole candidate so that ThresholdCount and Thresholds report the level actually
    // used.
    m_thresholds[0] = FallbackThreshold();
    m_nThresholds = 1;
    return m_thresholds[0];
}

void CConThld::GetThresHisto() {
    m_thresHisto.assign(static_cast<size_t>(m_nThresholds), std::vector<int32_t>(256, 0));
    if (!m_ppGray) return;
    for (int i = 0; i < m_nThresholds; ++i)
        RunLengthHistogram(m_ppGray, m_nWidth, m_nHeight, m_thresholds[i], m_thresHisto[i].data());
}

void CConThld::GetStrokeWidth() {
    m_strokeWidth.assign(m_thresHisto.size(), 0);
    // Goes upward because a histogram without runs of 2 to 255 takes over the width of the
    // threshold before it, or 0 for the first.
    for (size_t i = 0; i < m_thresHisto.size(); ++i)
        m_strokeWidth[i] = StrokeWidthOf(m_thresHisto[i].data(), i ? m_strokeWidth[i - 1] : 0);
}

void CConThld::GetHisto() {
    if (m_ppGray)
        binrows::Histogram(m_ppGray, m_nWidth, m_nHeight, m_grayHisto);
    else
        memset(m_grayHisto, 0, sizeof(m_grayHisto));
}

bool CConThld::HasThreshold(int k) const {
    // Comparing the sizes also rejects the state where histograms exist but their stroke widths
    // have not been computed yet.
    return k >= 0 && static_cast<size_t>(k) < m_thresHisto.size() && m_strokeWidth.size() == m_thresHisto.size();
}

namespace {
float Ratio(double num, int32_t den) { return static_cast<float>(num / std::max<int32_t>(den, 1)); }
}  // namespace

float CConThld::GetBC(int k) const {
    if (!HasThreshold(k)) return 0;
    const std::vector<int32_t>& h = m_thresHisto[k];
    const int w = m_strokeWidth[k];
    if (w == 2) return 0.5f;
    // Without runs of length 1 the result is 0; otherwise empty bins are skipped. With W = 4, H[1]
    // = 40, H[2] = 15, H[3] = 0 and H[4] = 300 it is 15 / 300 = 0.05.
    int32_t smallest = h[1];
    if (smallest != 0)
        for (int len = 1; len < w; ++len)
            if (h[len] != 0 && h[len] < smallest) smallest = h[len];
    return Ratio(smallest, h[w]);
}

float CConThld::GetSPN(int k) const {
    if (!HasThreshold(k) || k == 0) return 0;
    return Ratio(m_thresHisto[k][m_strokeWidth[k]], m_thresHisto[k - 1][m_strokeWidth[k - 1]]);
}

float CConThld::GetURN(int k) const {
    if (!HasThreshold(k)) return 0;
    return Ratio(m_thresHisto[k][1], m_thresHisto[k][m_strokeWidth[k]]);
}

float CConThld::GetLRN(int k) const {
    if (!HasThreshold(k)) return 0;
    const std::vector<int32_t>& h = m_thresHisto[k];
    int64_t longRuns = 0;
    // For W = 4 this sums lengths 14 to 255; from W = 246 on nothing is left and the ratio is 0.
    for (int len = m_strokeWidth[k] + 10; len < 256; ++len) longRuns += h[len];
    return Ratio(static_cast<double>(longRuns), h[m_strokeWidth[k]]);
}

int CConThld::Binarize() {
    // An empty image counts as done before the buffers are even checked.
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    GetRunHisto();
    GetSlideProfile();
    const int threshold = GetThres();
    for (int y = 0; y < m_nHeight; ++y) binrows::BelowRow(m_ppGray[y], m_nWidth, threshold, m_ppBz[y]);
    // Swapping with an empty vector frees the memory, which clear() need not do. From here on the
    // ratio getters return 0, while the thresholds and the profile stay readable.
    std::vector<std::vector<int32_t>>().swap(m_thresHisto);
    std::vector<int32_t>().swap(m_strokeWidth);
    return 1;
}
