#pragma once
// Small cards for the post-processor tests: one region with one line of
// units, and output fields by number and type.
#include <string>
#include <vector>

#include "template/files/IDCardTemplate.h"
#include "util/Types.h"

namespace pxtest {

inline libPelvarodinex::CRecogUnit Unit(int index, const std::vector<OCR_RESULT>& chars,
                                        tagRECT box = {0, 0, 0, 0}) {
    libPelvarodinex::CRecogUnit unit;
    unit.nIndex = index;
    unit.rcUnit = box;
    unit.recogInfo.vecResult = chars;
    return unit;
}

inline libPelvarodinex::COutPutResult Field(int index, int type = 20) {
    libPelvarodinex::COutPutResult field;
    field.nIndex = index;
    field.cellRecogType = type;
    return field;
}

inline libPelvarodinex::CIDCardTemplate Card(const std::vector<libPelvarodinex::CRecogUnit>& units,
                                             const std::vector<libPelvarodinex::COutPutResult>& fields) {
    libPelvarodinex::CIDCardTemplate card;
    card.nMainDocumentID = 1;
    card.vecRegion.resize(1);
    card.vecRegion[0].vecLine.resize(1);
    card.vecRegion[0].vecLine[0].vecRecogUnit = units;
    card.vecOutPutResult = fields;
    return card;
}

}  // namespace pxtest
