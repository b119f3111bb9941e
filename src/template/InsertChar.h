#pragma once
// Rule that inserts characters into a recognised unit's sequence. Its text
// operations live with the output records.
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CRecogInfo;

class CInsertChar {
public:
    static const CStdStringW mark_CInsertChar;
    static const CStdStringW mark_vecCInsertChar;
    static const CStdStringW attrN_nInsertType;
    static const CStdStringW attrN_nMinSpace;
    static const CStdStringW attrN_nMaxSpce;
    static const CStdStringW attrN_nCharPos;
    static const CStdStringW attrN_strInsert;

    int32_t nInsertType = 0;
    // Template units of the card width until converted.
    int32_t nMinSpace = 0;
    int32_t nMaxSpce = 0;
    int32_t nCharPos = 0;
    CStdStringW strInsert;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // "vecCInsertChar": cleared first; true even when absent.
    bool ReadAllInfo(CMarkup& xml, std::vector<CInsertChar>& rules);
    int SaveAllInfo(CMarkup& xml, std::vector<CInsertChar>& rules);
    // Both spaces by x; the minimum is at least 1.
    int Convert(int x, int y);

    // Insert strInsert into a recognised sequence, each character as a copy
    // of a neighbouring result with its first candidate replaced; 0 for an
    // empty sequence, else 1.
    int InSertChar(std::vector<OCR_RESULT>& results);
    // Only the position insertion (type 2).
    int InSertCharForTESSERACT(std::vector<OCR_RESULT>& results);
    // On the final characters, by the kind of kernel that read the first.
    int InSertCharEx(CRecogInfo& info);

private:
    int InsertAtPosition(std::vector<OCR_RESULT>& results);
};

}  // namespace libPelvarodinex
