#pragma once
// Global threshold chosen where the number of dark runs hardly changes with
// the threshold, with an Otsu fallback.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "image/binarise/BinaryRows.h"
#include "util/Types.h"

// Run-length histogram of threshold T: the image is scanned row by row, a
// run continuing across row ends; each pixel at or above T closes the run
// in front of it (bright after bright counts in bin 0), runs of 256 and
// more are not counted.
void RunLengthHistogram(unsigned char* const* rows, int width, int height, int threshold, int32_t hist[256]);
// The same for count thresholds in one pass over the rows.
void RunLengthHistograms(unsigned char* const* rows, int width, int height, const int* thresholds, int count,
                         int32_t* const* hists);

// Run length from 2 to 255 with the largest count, the first on ties;
// previous when every count there is 0.
int StrokeWidthOf(const int32_t hist[256], int previous);

class CConThld : protected CBinarBuffers {
public:
    CConThld();
    virtual ~CConThld();

    void SetInImgBuf(int width, int height, unsigned char** rows);
    // Also clears the destination rows.
    void SetOutImgBuf(int width, int height, unsigned char** rows);
    void SetProMode(int mode) { m_nProMode = mode; }
    int GetProMode() const { return m_nProMode; }
    tagSIZE GetSize() const { return tagSIZE{m_nWidth, m_nHeight}; }

    // Pixels below the chosen threshold become black; 1, or 0 when a buffer
    // is missing.
    int Binarize();

    // Steps of Binarize.
    void GetRunHisto();
    void GetSlideProfile();
    // The chosen threshold.
    int GetThres();
    void GetThresHisto();
    void GetStrokeWidth();
    void GetHisto();

    // Ratios of threshold k's run-length histogram H at its stroke width W
    // (available between GetStrokeWidth and the end of Binarize; 0 for no
    // such threshold; divisors are at least 1).
    float GetBC(int k) const;   // smallest short-run count / H[W]
    float GetSPN(int k) const;  // H[W] / previous threshold's count at its width
    float GetURN(int k) const;  // H[1] / H[W]
    float GetLRN(int k) const;  // long runs (W + 10 and more) / H[W]

    const int32_t* RunHistogram() const { return m_runHisto; }
    const float* Profile() const { return m_profile; }
    int ThresholdCount() const { return m_nThresholds; }
    const int32_t* Thresholds() const { return m_thresholds; }

private:
    int FallbackThreshold();
    bool HasThreshold(int k) const;

    int32_t m_runHisto[256];
    float m_profile[256];
    int32_t m_plateauStart[256];
    int32_t m_plateauEnd[256];
    int32_t m_nProfileLength;
    int32_t m_nProMode;
    int32_t m_nScale;
    int32_t m_nNarrowPercent;
    int32_t m_nGapWidth;
    int32_t m_nPruneBound;
    int32_t m_nPeakLevel;
    int32_t m_bMultiThreshold;
    std::vector<std::vector<int32_t>> m_thresHisto;
    std::vector<int32_t> m_strokeWidth;
    int64_t m_grayHisto[256];
    int32_t m_thresholds[256];
    int32_t m_nThresholds;
    int32_t m_nBorderPercent;
};
