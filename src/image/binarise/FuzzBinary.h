#pragma once
// Two Otsu thresholds (the whole histogram, then below the first), chosen
// between or averaged by the run-length statistics each produces.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "image/binarise/BinaryRows.h"

class CFuzz : public CBinarBuffers {
public:
    CFuzz();
    virtual ~CFuzz() {}

    // Pixels below the chosen threshold become black; 1, or 0 when a buffer
    // is missing.
    int Binarize();

    // Steps of Binarize.
    void GetHisto();
    void GetThres();
    void GetRunHisto();
    // Runs of the long-run length and more, over the count at threshold k's
    // stroke width (at least 1).
    float GetLRN(int k) const;

    int Threshold(int k) const { return k >= 0 && k < m_nThresholds ? m_thresholds[k] : 0; }
    int StrokeWidth(int k) const {
        return k >= 0 && static_cast<size_t>(k) < m_strokeWidth.size() ? m_strokeWidth[k] : 0;
    }
    // The threshold Binarize applied.
    int Chosen() const { return m_nChosen; }

private:
    int32_t m_nThresholds;
    int32_t m_thresholds[2];
    std::vector<int32_t> m_strokeWidth;
    std::vector<std::vector<int32_t>> m_runHisto;
    int64_t m_grayHisto[256];
    int32_t m_nLongRun;
    int32_t m_nRunLength;
    int32_t m_nChosen;
};
