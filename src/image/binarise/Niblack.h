#pragma once
// Local-window binarisers on a private copy of the gray image: Niblack's
// mean-minus-k-sigma rule (CNiblackBinary) and two forms that compare each
// pixel with the means of a large and a small window (CNiblackBinaryLab,
// CNiblackBinaryLayout).
#include <stdint.h>

#include "image/binarise/BinaryRows.h"

// Copy, background flattening and buffers shared by the three classes.
class CNiblackCommon : public CCopiedBuffers {
public:
    CNiblackCommon() : m_fK(0.2f), m_nCeiling(255) {}
    virtual ~CNiblackCommon() { FreeBuff(); }

    // Background flattening of the copy (as COtsu does); 0 when either
    // buffer is missing.
    int SetThreshold();

protected:
    float m_fK;
    uint8_t m_nCeiling;
};

class CNiblackBinary : public CNiblackCommon {
public:
    // 1; 0 when a buffer is missing.
    int Binarize();
};

// The window sizes the two-window forms settle on.
struct NiblackWindows {
    int big;    // half size R of the large window
    int small;  // half size c of the small window
};

class CNiblackBinaryLab : public CNiblackCommon {
public:
    // 0 on success, 2 for an empty image or unusable windows, 3 when memory
    // is short.
    int Binarize();
    static NiblackWindows Windows(int width, int height);
};

class CNiblackBinaryLayout : public CNiblackCommon {
public:
    // As CNiblackBinaryLab::Binarize.
    int Binarize();
    static NiblackWindows Windows(int width, int height);
};
