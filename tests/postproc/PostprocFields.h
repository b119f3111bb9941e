/*
 * Builds the output fields the checker tests feed in, going from characters to a unit to a field,
 * and reads a unit's text back for comparison with the expected text.
 */
#pragma once
// Output fields built from recognised-character lines for the field-checker
// tests: one unit per line, located boxes equal to the character boxes.
#include <string>
#include <vector>

#include "support/CharBuilders.h"
#include "template/records/OutPutResult.h"

namespace posttest {

// Boxes are copied here, so a later change to a character's rc does not reach vecLocateRect.
inline libPelvarodinex::CRecogUnit UnitOf(const std::vector<OCR_RESULT>& chars) {
    libPelvarodinex::CRecogUnit unit;
    unit.recogInfo.vecResult = chars;
    for (const OCR_RESULT& c : chars) unit.recogInfo.locateInfo.vecLocateRect.push_back(c.rc);
    return unit;
}

inline libPelvarodinex::COutPutResult FieldOf(const std::vector<std::vector<OCR_RESULT>>& lines) {
    libPelvarodinex::COutPutResult field;
    for (const std::vector<OCR_RESULT>& line : lines) field.vecRecogUnit.push_back(UnitOf(line));
    return field;
}

inline libPelvarodinex::COutPutResult FieldOf(const std::wstring& text,
                                              const pxtest::CharLayout& layout = pxtest::CharLayout()) {
    return FieldOf(std::vector<std::vector<OCR_RESULT>>{pxtest::BuildChars(text, layout)});
}

// The marker keeps a removed unit from passing for one whose text is empty.
inline std::wstring UnitText(const libPelvarodinex::COutPutResult& field, size_t unit = 0) {
    if (unit >= field.vecRecogUnit.size()) return L"<no unit>";
    return pxtest::BestCodes(field.vecRecogUnit[unit].recogInfo.vecResult);
}


}  // namespace posttest
