#pragma once
// Layout features of a Thai identity card: the round emblem, the barcode
// strip, the chip, the title line, the name and the digit field, found by
// edges, projections and connected components.
#include <vector>

#include "image/core/RawImage.h"
#include "util/Types.h"

class CThaiFeature {
public:
    // Six x and y outputs: centres of emblem, barcode, chip and title, then
    // the top-left corners of name and digits; -1 where nothing was found.
    // 0, or 1 when the image has no pixels.
    int extractFeature(CRawImage& image, int* x, int* y);

    bool calcuCirclePos(CRawImage& image);
    bool calcuBarcodePos(CRawImage& image);
    bool calcuChipPos(CRawImage& image);
    bool calcuTitlePos(CRawImage& image);
    bool calcuNamePos(CRawImage& image);
    bool calcuDigtalPos(CRawImage& image);

    // direction 1: per column, every box adds (1 - |left + right - 2x| /
    // width) x height at its columns; 0: the same per row, weighted by the
    // box width. The profile spans 0 .. the largest right (bottom). 1.
    int getProj(tagRECT* boxes, int count, int direction, std::vector<float>& profile);
    void resetVar();
    static bool sort_vert(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_hori(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

    tagRECT m_rcCircle = {0, 0, 0, 0};
    bool m_bCircle = false;
    tagRECT m_rcBarcode = {0, 0, 0, 0};
    bool m_bBarcode = false;
    tagRECT m_rcTitle = {0, 0, 0, 0};
    bool m_bTitle = false;
    tagRECT m_rcChip = {0, 0, 0, 0};
    bool m_bChip = false;
    tagRECT m_rcName = {0, 0, 0, 0};
    bool m_bName = false;
    tagRECT m_rcDigits = {0, 0, 0, 0};
    bool m_bDigits = false;
};
