#pragma once
// Geometric copy operators: crop, paste, erase, and the operators that join,
// shrink, mirror and fill images.
#include "image/core/ImageProcessor.h"
#include "image/core/RawImage.h"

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

// Joins two images of one bit count: mode 0 one above the other, 1 side by
// side. ProcessTo and Process do nothing.
class CCombinate : public CImageProcessor {
public:
    explicit CCombinate(CRawImage* source) : CImageProcessor(source) {}
    ~CCombinate() override {}
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    int Combinate(CRawImage* second, CRawImage* result, int mode);
};

// Shrinks an 8- or 24-bit image (1-bit sources are read as gray) to fit the
// target size by block means, then stretches its contrast.
class CCreatThumbImage : public CImageProcessor {
public:
    explicit CCreatThumbImage(CRawImage* source) : CImageProcessor(source), m_nCx(0), m_nCy(0) {}
    ~CCreatThumbImage() override {}
    void SetSize(tagSIZE size) {
        m_nCx = size.cx;
        m_nCy = size.cy;
    }
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

private:
    int32_t m_nCx, m_nCy;
};

// Mirrors left to right.
class CFlipHorizon : public CImageProcessor {
public:
    explicit CFlipHorizon(CRawImage* source) : CImageProcessor(source) {}
    ~CFlipHorizon() override {}
    int ProcessTo(CRawImage* destination) override;
    int Process() override;
};

// Mirrors top to bottom.
class CFlipVert : public CImageProcessor {
public:
    explicit CFlipVert(CRawImage* source) : CImageProcessor(source) {}
    ~CFlipVert() override {}
    int ProcessTo(CRawImage* destination) override;
    int Process() override;
};

// Flood fill of a 1-bit region. ProcessTo and Process do nothing.
class CFillBin2BlockColor : public CImageProcessor {
public:
    explicit CFillBin2BlockColor(CRawImage* source) : CImageProcessor(source) {}
    ~CFillBin2BlockColor() override {}
    int ProcessTo(CRawImage*) override { return 1; }
    int Process() override { return 1; }
    // colour 1 black, 0 white; 0 when the image is not 1-bit, the seed lies
    // outside or already has the colour.
    int FillBin2BlockColor(tagPOINT seed, int colour, int eightConnected);
};

// Stitches two overlapping partial scans of one page: direction non-zero
// one above the other, 0 side by side. ProcessTo and Process do nothing.
class CAssemble : public CImageProcessor {
public:
    // Where the sample block of the second image matched in the first.
    struct MatchInfo {
        int32_t nFirstX;
        int32_t nFirstY;
        int32_t nSecondX;
        int32_t nSecondY;
        int32_t nMismatch;  // pixels of the whole block that differ
    };

    explicit CAssemble(CRawImage* source);
    ~CAssemble() override;
    CAssemble(const CAssemble&) = delete;
    CAssemble& operator=(const CAssemble&) = delete;
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    // The stitched page goes into result; 0 when the bit counts differ or
    // are not 1, 8 or 24. Without a usable sample block result stays.
    virtual int ProcessImg(CRawImage* result, CRawImage* first, CRawImage* second, int direction);

    // Sequential similarity detection of a random block of second in first
    // (gray working images); false when no block could be placed or accepted.
    bool SSDA(const CRawImage& first, const CRawImage& second, int direction);
    // The seam row (column) across the overlap of the binary working images.
    int FindBlank(const CRawImage& first, const CRawImage& second, int direction) const;

    MatchInfo* m_pMatch;  // owned
    int32_t m_nSeam;
};

// Removes punched holes (round black blobs near the margins) from 1-bit
// pages.
class CEraseBlackHole : public CImageProcessor {
public:
    explicit CEraseBlackHole(CRawImage* source)
        : CImageProcessor(source), m_nMinSize(0), m_nMaxSize(0), m_nRatio(0) {}
    ~CEraseBlackHole() override;
    void SetCondition(int minSize, int maxSize, int ratio) {
        m_nMinSize = minSize;
        m_nMaxSize = maxSize;
        m_nRatio = ratio;
    }
    int ProcessTo(CRawImage* destination) override;
    // With the sizes 40 and 160 (at 300 dpi) and ratio 10.
    int Process() override;

private:
    CRawImage m_imgGray;
    CRawImage m_imgBin;
    int32_t m_nMinSize, m_nMaxSize, m_nRatio;
};
