#pragma once
// CAutoCropImage: crops a card from its background without outside help.
// The card's sides are searched on a half-size gray copy, first on the
// binary image smeared into blocks, and, when a side is not found that way,
// all four sides on Canny edge maps of strips along the borders.
#include <stdint.h>

#include <vector>

#include "template/steps/ProcessImgBase.h"

namespace libPelvarodinex {

class CAutoCropImage : public CProcessImgBase {
public:
    static const CStdStringW mark_CAutoCropImage;
    static const CStdStringW attrN_nCropType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Crop type 0 only: CropEdge on a copy; other types do nothing (0).
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    // dst becomes the card's region of src; 1.
    int CropEdge(CRawImage& src, CRawImage& dst);
    // src to gray in place; dst every factor-th pixel of it, 8-bit, 300 dpi.
    int ImageScaling(CRawImage& src, CRawImage& dst, int factor);
    // Sides from the smeared binary image; 0 when one is not found (rect
    // then untouched).
    int binGetEdges(CRawImage& half, tagRECT& rect);
    // Sides from Canny edge maps of the four border strips; always 1.
    int grayGetEdges(CRawImage& half, tagRECT& rect);
    // The side's position inside the strip (side 1 left, 2 top, 3 right,
    // 4 bottom), 0 when none is found.
    int GetBoundaryPos(CRawImage& strip, int side, double sigma, double lowRatio, double highRatio);

    // Inside rect (right and bottom exclusive) of an image made binary
    // first: white runs shorter than length with black on both sides become
    // black, per row (Horz) or per column (Vert).
    void binSmearingHorz(CRawImage& image, tagRECT rect, int length);
    void binSmearingVert(CRawImage& image, tagRECT rect, int length);
    // Black runs shorter than length followed by a white pixel become white,
    // first per column, then per row.
    void binRemoveSmallRun(CRawImage& image, tagRECT rect, int length);

    // Black pixels of each row first .. last - 1 inside the columns
    // [bandFrom, bandTo) (Hproject), or of each column inside the rows
    // (Vproject); 0 for fewer than 5 lines or a band narrower than 5.
    int HprojectCount(unsigned char** rows, int bandFrom, int bandTo, int first, int last, int& max, int& maxIndex,
                      std::vector<int>& counts);
    int VprojectCount(unsigned char** rows, int bandFrom, int bandTo, int first, int last, int& max, int& maxIndex,
                      std::vector<int>& counts);

    // The four sides of the binary search on the smeared image; 0 when the
    // side is not found, position set otherwise.
    int FindLeftPos(CRawImage* image, long& position);
    int FindTopPos(CRawImage* image, long& position);
    int FindRightPos(CRawImage* image, long& position);
    int FindBottomPos(CRawImage* image, long& position);

    int32_t nCropType = 0;
};

// The smearing written pixel by pixel, for the tests of the word-wise one;
// on a 1-bit image.
void SmearHorzPlain(CRawImage& image, tagRECT rect, int length);
void SmearVertPlain(CRawImage& image, tagRECT rect, int length);

}  // namespace libPelvarodinex
