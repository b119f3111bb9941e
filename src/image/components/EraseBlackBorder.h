#pragma once
// Removal of the black margins a scanner leaves around a 1-bit page: wide
// bands along the edges fitted with straight lines, stripes along those
// lines and the dark bands left near the sides.
#include <stdint.h>

#include "image/core/ImageProcessor.h"
#include "util/Types.h"

class CEraseBlackBorder : public CImageProcessor {
public:
    explicit CEraseBlackBorder(CRawImage* source);
    ~CEraseBlackBorder() override;

    // Keeps the inside of the largest clean ring; 0 when the source has no
    // pixels or is not 1-bit, or the destination is missing.
    int ProcessTo(CRawImage* destination) override;
    // The full removal in place; 0 when the source has no pixels or is not
    // 1-bit. A blank page is left as it is.
    int Process() override;

    // side 0 top, 1 right, 2 bottom, 3 left.
    void EraseHugeBlackEdge(int side);
    void EraseStripeBlackEdge();
    void EraseBlackEdge();
    void EraseCorner();

    // The four edge lines: top and bottom by their rows at column 0 and at
    // the last column, left and right by their columns at row 0 and at the
    // last row.
    int32_t m_nTop0;
    int32_t m_nRight0;
    int32_t m_nBottom0;
    int32_t m_nLeft0;
    int32_t m_nTop1;
    int32_t m_nRight1;
    int32_t m_nBottom1;
    int32_t m_nLeft1;

private:
    // Whitens everything on the outer side of a side's edge line.
    void Erase(int side);
    bool RcCloseToEdge(const tagRECT& box, int rowTolerance, int columnTolerance) const;
};
