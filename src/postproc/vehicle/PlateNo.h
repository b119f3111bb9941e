#pragma once
// Chinese licence-plate numbers: plate search, province repair (from the
// candidates, the glyph boxes or the owner's address) and split of wide glyphs.
#include <vector>

#include "image/core/RawImage.h"
#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CPlateNo {
public:
    // 0 for a suffix plate, else CheckPlateNo.
    int CheckPlateNumber(std::vector<COutPutResult>& fields, int n);
    bool IsHaveGuaOrJing(std::vector<COutPutResult>& fields, int n);
    bool IsPlateGua(std::vector<OCR_RESULT>& chars);
    bool IsHavePlate(std::vector<OCR_RESULT>& chars);
    // 0 when one of the first five candidates is a province (it moves to
    // the front), -1 otherwise.
    int CheckFirstChar(OCR_RESULT& c);
    int CheckPlateNo(COutPutResult& field);
    int NeedSplit(CRecogInfo& settings, int k, std::vector<tagRECT>& boxes);
    void SplitCcW(CRawImage& image, std::vector<tagRECT>& boxes, int k);
    // Index of the province's box, -1 when none; joins narrow pairs in place.
    // code 0: no province code to set on a join; charRects: the boxes are
    // the characters' own rectangles.
    int FindProvinceBox(std::vector<OCR_RESULT>& chars, std::vector<tagRECT>& boxes, wchar_t code, bool charRects);
};

}  // namespace libPelvarodinex
