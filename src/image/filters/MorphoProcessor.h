#pragma once
// Binary morphology of 1-bit images along rows or columns, in place on the
// source. With a run length n >= 2:
//   binErodeHorz  black where it and the n - 1 pixels to its left are black
//   binDilateHorz black where it or one of the n - 1 pixels to its right is
//   binErodeVert  black where it and the n - 1 pixels above are black
//   binDilateVert black where it or one of the n - 1 pixels above is black
// Positions outside the image never change the outcome. Vertical closing
// and opening therefore move shapes down by n - 1 rows.
#include "image/core/ImageProcessor.h"

class CMorphoProcessor : public CImageProcessor {
public:
    explicit CMorphoProcessor(CRawImage* source);
    ~CMorphoProcessor() override;

    // Both do nothing.
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

    // 0 when the image is empty or not 1-bit, else 1.
    int binErodeHorz(int n);
    int binDilateHorz(int n);
    int binErodeVert(int n);
    int binDilateVert(int n);
    int binCloseHorz(int n);
    int binOpenHorz(int n);
    // Always 1.
    int binCloseVert(int n);
    int binOpenVert(int n);
    // Clears every vertical black run longer than n; 0 when the image is
    // empty or not 1-bit.
    int binVertLineRemoval(int n);

private:
    bool IsBinary() const;
    int Horizontal(int n, bool dilate);
    int Vertical(int n, bool dilate);
};
