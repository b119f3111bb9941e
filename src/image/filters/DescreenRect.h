#pragma once
// Pixelation of a rectangle: s x s blocks from its top-left corner become
// uniform; leftover columns and rows take the value of a neighbouring block.
#include "image/core/ImageProcessor.h"
#include "util/Types.h"

class CDescreenRect : public CImageProcessor {
public:
    explicit CDescreenRect(CRawImage* source);
    ~CDescreenRect() override;

    // Right and bottom exclusive.
    void SetRect(const tagRECT& rect);
    void SetScale(int size);

    // A copy of the source, pixelated; 0 when the source has no pixels, the
    // destination is missing or the block size is not positive.
    int ProcessTo(CRawImage* destination) override;
    // In place; 0 only for a block size that is not positive.
    int Process() override;

private:
    void Pixelate(CRawImage& image) const;

    int32_t m_nLeft;
    int32_t m_nTop;
    int32_t m_nRight;
    int32_t m_nBottom;
    int32_t m_nScale;
};
