#pragma once
// Crop of a passport-reader picture: machine-readable rows in the upper or
// lower part tell whether a page is there and which way up it lies.
#include "image/core/RawImage.h"
#include "template/records/LocateInfo.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CPassportReaderAutoCrop {
public:
    // 1 when no machine-readable rows were found, else 0.
    int AutoCropImage(const CRawImage& image, CRawImage& out, CLocateInfo& info, tagRECT& rect);
    int AutoCropPPSizeImage(const CRawImage& image, CRawImage& out, tagRECT& rect);
    // Does nothing.
    int AutoCropNoPPSizeImage(const CRawImage& image, CRawImage& out, tagRECT& rect, bool& flag);
    // 0 found in the upper or the lower part (the lower sets the rotate
    // flag), 1 not found.
    int ConfirmCardMainTypeByMRZ(const CRawImage& image, CLocateInfo& info);
    // True when the text runs vertically.
    bool ConfirmCardMainTypeByProjection(const CRawImage& image);
    // True when the left and right strips have similar brightness.
    bool ConfirmCardMainTypeByGrayChange(const CRawImage& image);

    bool GetIsRotatePP() const { return m_bRotatePP; }
    int SetIsRotatePP(bool rotate) {
        m_bRotatePP = rotate;
        return 1;
    }

private:
    bool m_bRotatePP = false;
};

}  // namespace libPelvarodinex
