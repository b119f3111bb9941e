#pragma once
// Otsu's global threshold on a private copy of the gray image, after the
// bright background has been flattened to its own level.
#include <stdint.h>

#include "image/binarise/BinaryRows.h"

// The background flattening shared with the Niblack binarisers: pixels of
// the copy above the ceiling it finds become the background level. Answers
// the ceiling (128 to 255); flattened, when given, receives the histogram of
// the flattened image.
int FlattenBackground(unsigned char** rows, int width, int height, int64_t* flattened = nullptr);

class COtsu : public CCopiedBuffers {
public:
    COtsu();
    virtual ~COtsu() { FreeBuff(); }

    // Frees any earlier copy and copies the source.
    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    // Background flattening; 0 when either buffer is missing.
    int SetThreshold();
    int Binarize();

    // Level of the best between-class score of a 256-bin histogram.
    int Otsu(const int64_t* histogram);
    // Mode 1: index of the largest of 256 values, level 128 the first
    // incumbent and only a strictly larger value replacing it; any other
    // mode the smallest in the same way.
    static int MaxMin(const double* values, int mode);

private:
    // Writes a flattening that SetThreshold left to the binarising pass.
    void ApplyFlattening();

    int32_t m_nCeiling;
    int32_t m_nBackground;
    // The copy still holds pixels above the ceiling, which the histogram
    // already counts at the background level.
    bool m_bFlattenPending;
    // Histogram of the copy (as flattened when SetThreshold has run).
    int64_t m_hist[256];
    bool m_bHistValid;
};
