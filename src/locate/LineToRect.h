#pragma once
// The text block around a seed line of a whole picture, saved as a JPEG,
// with a form for vehicle plates that tries light-on-dark text first.
#include "image/core/RawImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CLineToRect {
public:
    CLineToRect() {}
    ~CLineToRect() {}

    // 0 found and saved to path, else 1; the four integers give the seed
    // and receive the grown edges. mode is not used.
    int GetRectPos(const CRawImage& image, int& left, int& top, int& right, int& bottom, int mode,
                   const wchar_t* path);
    // As GetRectPos; the integers come back in the coordinates of the
    // window cut around the seed.
    int GetRectPosVehicleNum(const CRawImage& image, int& left, int& top, int& right, int& bottom, int mode,
                             const wchar_t* path);
    // 0 grown, 1 refused (not 8-bit or the seed outside the image).
    int GetRectPosFromLine(const CRawImage& image, int& left, int& top, int& right, int& bottom, int mode,
                           tagRECT& block);
    // Pixels of value 0 in row (alongRow) or column `position`, from .. to
    // inclusive.
    int CalculateBlackPoint(const CRawImage& image, int from, int to, int position, bool alongRow);
};

}  // namespace libPelvarodinex
