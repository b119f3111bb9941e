#pragma once
// Pixel inverter behind CRawImage::Invert.
#include "image/core/ImageProcessor.h"
#include "util/Types.h"

class CReverser : public CImageProcessor {
public:
    explicit CReverser(CRawImage* source);
    ~CReverser() override;

    // Right and bottom exclusive; four zeros mean the whole image.
    void SetRect(tagRECT rect);

    // Inverts the source itself, then copies it into the destination, so
    // both hold the inverted picture.
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    void InvertSource();

    int32_t m_nLeft;
    int32_t m_nTop;
    int32_t m_nRight;
    int32_t m_nBottom;
};
