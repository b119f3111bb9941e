#pragma once
// Shrinks a rectangle to the black content of the image inside it and adds
// a margin of 4 pixels.
#include <stdint.h>

#include "image/core/ImageProcessor.h"
#include "image/core/RawImage.h"

class CRectAdjuster : public CImageProcessor {
public:
    explicit CRectAdjuster(CRawImage* source);
    ~CRectAdjuster() override;

    void SetRect(tagRECT rect);
    // 0 when the source has no pixels, else 1; rect is rewritten when the
    // content could be measured (all zeros when none was found).
    int RectAdjust(tagRECT& rect);

    // Not used: both do nothing and return 0.
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    // Black pixels a row (column) of `size` pixels needs to count as content.
    static void SetDotDensity(int& threshold, int size);
    bool IsZero() const;
    void Zero();
    void AjudgeFromTop();
    void AjudgeFromBottom();
    void AjudgeFromLeft();
    void AjudgeFromRight();
    int RowCount(int y) const;
    int ColumnCount(int x) const;

    int32_t m_nLeft;
    int32_t m_nTop;
    int32_t m_nRight;
    int32_t m_nBottom;
    CRawImage m_Work;
};
