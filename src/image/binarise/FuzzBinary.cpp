/*
 * Picks one global threshold for a gray image by testing two Otsu levels against the run lengths
 * they produce. Binarize drives the steps in a fixed order: the gray histogram gives the two
 * thresholds, each threshold gives a run-length histogram and a stroke width, and GetLRN reads
 * those. The steps pass their results on through members, so a step called before its predecessor
 * works on old or empty data.
 */
#include "image/binarise/FuzzBinary.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "image/binarise/BinaryRows.h"
#include "image/binarise/ConThld.h"

namespace {

// Otsu's best level among 0 to last of hist, the later level on ties;
// incumbent is level 0 carrying the value first, and a score is 0 where the
// class share leaves no spread.
int OtsuLevel(const int64_t* hist, int last, int first, bool strictlyBetter) {
    int64_t total = 0;
    double levelSum = 0;
    for (int l = 0; l <= last; ++l) {
        total += hist[l];
        levelSum += static_cast<double>(hist[l]) * l;
    }
    const double n = static_cast<double>(std::max<int64_t>(total, 1));
    const double mu = levelSum / n;
    int64_t cum = 0;
    double cumSum = 0;
    int best = first;
    double bestScore = 0;
    for (int k = 0; k <= last; ++k) {
        cum += hist[k];
        cumSum += static_cast<double>(hist[k]) * k;
        const double P = static_cast<double>(cum) / n;
        const double M = cumSum / n;
        const double spread = P * (1.0 - P);
        double score = 0;
        if (fabs(spread) >= 1e-6) {
            const double num = P * mu - M;
            score = num * num / spread;
        }
        // With equal counts at levels 50 and 200 only, levels 50 to 199 share the best score: >=
        // ends on 199, while a strict comparison stays on 50.
        if (k == 0) {
            bestScore = score;
        } else if (strictlyBetter ? score > bestScore : score >= bestScore) {
            best = k;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace

CFuzz::CFuzz() : m_nThresholds(0), m_nLongRun(10), m_nRunLength(256), m_nChosen(0) {
    m_thresholds[0] = m_thresholds[1] = 0;
    memset(m_grayHisto, 0, sizeof(m_grayHisto));
}

void CFuzz::GetHisto() { binrows::Histogram(m_ppGray, m_nWidth, m_nHeight, m_grayHisto); }

void CFuzz::GetThres() {
    const int t1 = OtsuLevel(m_grayHisto, 255, 0, false);
    // Below the first threshold; with nothing below it the second equals it.
    const int t2 = t1 > 0 ? OtsuLevel(m_grayHisto, t1 - 1, t1, true) : t1;
    m_thresholds[0] = t1;
    m_thresholds[1] = t2;
    m_nThresholds = 2;
}

void CFuzz::GetRunHisto() {
    // GetThres must have run, as m_nThresholds sizes both vectors.
    m_runHisto.assign(static_cast<size_t>(m_nThresholds), std::vector<int32_t>(m_nRunLength, 0));
    m_strokeWidth.assign(static_cast<size_t>(m_nThresholds), 0);
    int32_t* hists[2];
    const int count = std::min(m_nThresholds, 2);
    for (int i = 0; i < count; ++i) hists[i] = m_runHisto[i].data();
    RunLengthHistograms(m_ppGray, m_nWidth, m_nHeight, m_thresholds, count, hists);
    for (int i = 0; i < m_nThresholds; ++i)
        m_strokeWidth[i] = StrokeWidthOf(m_runHisto[i].data(), i ? m_strokeWidth[i - 1] : 0);
}

float CFuzz::GetLRN(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= m_runHisto.size()) return 0;
    const std::vector<int32_t>& h = m_runHisto[k];
    int64_t longRuns = 0;
    for (int len = m_nLongRun; len < m_nRunLength; ++len) longRuns += h[len];
    return static_cast<float>(static_cast<double>(longRuns) / std::max<int32_t>(h[m_strokeWidth[k]], 1));
}

int CFuzz::Binarize() {
    if (m_nWidth <= 0 || m_nHeight <= 0) return 1;
    if (!Usable()) return 0;
    GetHisto();
    GetThres();
    GetRunHisto();
    const int t1 = m_thresholds[0], t2 = m_thresholds[1];
    const int w1 = m_strokeWidth[0], w2 = m_strokeWidth[1];
    const std::vector<int32_t>& h1 = m_runHisto[0];
    const std::vector<int32_t>& h2 = m_runHisto[1];

    int chosen;
    // A threshold of 0 leaves the page white, since no pixel is below 0.
    if (w1 < w2) {
        chosen = 0;
    } else {
        const int32_t d = h2[w2], q = h1[w1];
        // e becomes the smallest nonzero count among the runs shorter than the stroke width, but
        // only when runs of length 1 exist; otherwise it stays 0 and so does f.
        int32_t e = h2[1];
        if (e != 0)
            for (int len = 1; len < w2; ++len)
                if (h2[len] != 0 && h2[len] < e) e = h2[len];
        // f compares the rarest short run with the count at the stroke width: e = 30 and d = 100
        // give 0.3, which selects t2 if l2 is below 0.6. An f of exactly 0.55 fits neither test
        // and takes the average.
        const double f = static_cast<double>(e) / std::max<int32_t>(d, 1);
        const double l1 = GetLRN(0), l2 = GetLRN(1);
        if (f < 0.55 && l2 < 0.6)
            chosen = t2;
        else if (f > 0.55 && l1 < 1 && static_cast<double>(d) / std::max<int32_t>(q, 1) < 0.4)
            chosen = t1;
        else
            chosen = (t1 + t2) / 2;
    }
    m_nChosen = chosen;

    for (int y = 0; y < m_nHeight; ++y) binrows::BelowRow(m_ppGray[y], m_nWidth, chosen, m_ppBz[y]);
    return 1;
}
