#pragma once
// Stroke binarisation: a pixel is black when it is clearly darker than the
// window means a stroke width away on both sides, along a diagonal and
// along an axis.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "image/binarise/BinaryRows.h"
#include "util/Types.h"

class CImgPro : public CBinarBuffers {
public:
    CImgPro();
    virtual ~CImgPro() {}

    // Also clears the destination rows.
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // Mode 1 means the binarisation has already run.
    void SetProMode(int mode) { m_nProMode = mode; }
    int GetProMode() const { return m_nProMode; }
    tagSIZE GetSize() const { return tagSIZE{m_nWidth, m_nHeight}; }

    // Half window a, contrast t. 1; 0 when a buffer is missing or memory is
    // short. An image smaller than the window is left white.
    int Binarize(int a, float t);
    // The (2a + 1) x (2a + 1) box sums of every centre the window fits;
    // t is not used. 1, or 0 when the image is smaller than the window.
    int getAveImgBuf(int a, float t);
    // Horizontal window sums of one image row into its ring slot.
    int aveline(int row, int a, float t);

private:
    bool FitsWindow(int a) const;

    int32_t m_nProMode;
    int32_t m_nLastHalfWindow;
    float m_fLastThreshold;
    std::vector<double> m_reciprocal;              // i / n for i below 256 n
    std::vector<std::vector<uint16_t>> m_rowSums;  // ring of 2a + 2 rows
    std::vector<uint16_t> m_boxSums;               // one per pixel
    int32_t m_nNewest;
    int32_t m_nOldest;
    int32_t m_nArea;
};
