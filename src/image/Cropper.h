#pragma once
// Geometric copy operators: crop, paste, erase, and the operators that join,
// shrink, mirror and fill images.
#include "image/ImageProcessor.h"
#include "image/RawImage.h"

// Cuts a rectangle (right and bottom exclusive, clamped to the image).
class CCropper : public CImageProcessor {
public:
    explicit CCropper(CRawImage* source) : CImageProcessor(source), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0) {}
    ~CCropper() override {}
    void SetRect(tagRECT rect);
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    int32_t m_nLeft, m_nTop, m_nRight, m_nBottom;
};

// Pastes an image into the source with its top-left corner at the point.
class CPaster : public CImageProcessor {
public:
    explicit CPaster(CRawImage* source) : CImageProcessor(source), m_nX(0), m_nY(0) {}
    ~CPaster() override {}
    void SetPoint(tagPOINT point);
    // piece is only read; the source is the target.
    int ProcessTo(CRawImage* piece) override;
    int Process() override { return 0; }

private:
    int32_t m_nX, m_nY;
};

// Fills a rectangle with the complement of the colour (side non-zero) or
// whitens everything outside it (side 0).
class CEraseRect : public CImageProcessor {
public:
    explicit CEraseRect(CRawImage* source)
        : CImageProcessor(source), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0), m_nColor(0), m_nSide(0) {}
    ~CEraseRect() override {}
    void SetRect(tagRECT rect);
    void SetColor(unsigned long colour) { m_nColor = static_cast<uint32_t>(colour); }
    void SetSide(int side) { m_nSide = side; }
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    void FillInside(CRawImage& image) const;
    // The source with everything outside the rectangle white, at 300 dpi
    // and light type 1; false when it cannot be made.
    bool KeepInside(const CRawImage& image, CRawImage& result) const;

    int32_t m_nLeft, m_nTop, m_nRight, m_nBottom;
    uint32_t m_nColor;
    int32_t m_nSide;
};
