#pragma once
// Derived fields cut out of another field's text (CDeriveUnit with its
// CFlagFind rules), merge rules (CMergeUnit) and the match-unit record that
// templates may carry and nothing reads (CMatchUnit).
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CFlagFind {
public:
    static const CStdStringW mark_vecFlagFind;
    static const CStdStringW mark_CFlagFind;
    static const CStdStringW attrN_nFindType;
    static const CStdStringW attrN_bStart;
    static const CStdStringW attrN_nStartIndex;
    static const CStdStringW attrN_strFlag;
    static const CStdStringW attrN_nNum;
    static const CStdStringW attrN_nPosType;
    static const CStdStringW attrN_nIndexPlus;

    // 0 text search, 1 character-class search, 3 fixed end rule.
    int32_t nFindType = 0;
    CStdStringW strFlag;
    // Search forward.
    bool bStart = false;
    int32_t nStartIndex = 0;
    // Which occurrence.
    int32_t nNum = 0;
    // 0 the rule finds the start, 1 the end.
    int32_t nPosType = 0;
    // Added to the position found.
    int32_t nIndexPlus = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllInfo(CMarkup& xml, std::vector<CFlagFind>& rules);
    int SaveAllInfo(CMarkup& xml, std::vector<CFlagFind>& rules);
};

class CDeriveUnit {
public:
    static const CStdStringW mark_vecDeriveUnit;
    static const CStdStringW mark_CDeriveUnit;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_nType;
    static const CStdStringW attrN_nSrcRecogUnitIndex;
    static const CStdStringW attrN_nStartCharIndex;
    static const CStdStringW attrN_nEndCharIndex;

    // Run time: taken from the source field.
    tagRECT rcPosition = {0, 0, 0, 0};
    // Negative: found by the start (end) rules, and then kept.
    int32_t nStartCharIndex = 0;
    int32_t nEndCharIndex = 0;
    // The output field receiving the derived text.
    int32_t nIndex = 0;
    // Run time: the derived text.
    CStdStringW strResult;
    // The output field whose text is cut.
    int32_t nSrcRecogUnitIndex = 0;
    std::vector<CFlagFind> vecFlagFind;
    // Run time: taken from the source field.
    int32_t nConfidence = 0;
    int32_t nType = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllInfo(CMarkup& xml, std::vector<CDeriveUnit>& units);
    int SaveAllInfo(CMarkup& xml, std::vector<CDeriveUnit>& units);

    // 0 when the source is empty (nothing changed) or a text was derived;
    // 1 when no valid span was found (the derived text is then empty).
    int GetContent(const CStdStringW& source);
    // A character position by the rule, nIndexPlus added (also to -1).
    int FindIndex(const CStdStringW& source, CFlagFind rule);
    // Leaves the text as it is.
    void FormatResult(CStdStringW& text);
};

class CMergeUnit {
public:
    int32_t nDestUnitIndex = 0;
    int32_t nDestUnitType = 0;
    int32_t nSrcUnitIndex = 0;
    int32_t nSrcUnitType = 0;
    CStdStringW strSrc;
    // Stored as the integer read; some operations use it as a length.
    int32_t bMeet = 1;
    CStdStringW strDest;
    int32_t nProcessPos = 0;
    int32_t bSynchronous = 0;
    // The rule's operation code.
    int32_t nOperateType = 0;
    int32_t nSrcUintStart = 0;
    int32_t nSrcUintEnd = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllInfo(CMarkup& xml, std::vector<CMergeUnit>& units);
    int SaveAllInfo(CMarkup& xml, std::vector<CMergeUnit>& units);
};

// Templates may hold "vecMatchUnit"; no template reader asks for it.
class CMatchUnit {
public:
    int32_t nOutputIndex = 0;
    int32_t nSrcUnitIndex = 0;
    int32_t nSrcUnitType = 0;
    int32_t nAppendPos = 0;
    CStdStringW strAppend;
    int32_t nInsertPos = 0;
    CStdStringW strFlag;
    int32_t nMatchType = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllInfo(CMarkup& xml, std::vector<CMatchUnit>& units);
    int SaveAllInfo(CMarkup& xml, std::vector<CMatchUnit>& units);
};

}  // namespace libPelvarodinex
