#pragma once
// A recognition unit, the smallest piece of a line that becomes a field,
// with its own placement inside the line (CLocateRecogUnit).
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "template/records/Anchor.h"
#include "template/records/InsertChar.h"
#include "template/records/RecogInfo.h"
#include "template/records/RegionRecogInfo.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CLocateRecogUnit {
public:
    static const CStdStringW mark_LocateRecogUnit;
    static const CStdStringW attrN_bStart;
    static const CStdStringW attrN_nStartIndexInChar;
    static const CStdStringW attrN_bEnd;
    static const CStdStringW attrN_nEndIndexInChar;

    bool bStart = false;
    int32_t nStartIndexInChar = -1;
    bool bEnd = false;
    int32_t nEndIndexInChar = -1;
    std::vector<CAnchorLocateInfo> vecAnchorLocateInfo;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
};

class CRecogUnit {
public:
    static const CStdStringW mark_vecRecogUnit;
    static const CStdStringW mark_RECOGUNIT;
    static const CStdStringW mark_vecRecogInfo;
    static const CStdStringW mark_vecRegionRecogInfo;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_bLocate;
    static const CStdStringW attrN_bReRecog;
    static const CStdStringW attrN_nProcessOrder;

    int32_t nIndex = -1;
    // The unit has its own placement / recognition settings.
    bool bLocate = false;
    bool bRecog = false;
    // Run time: the unit's rectangle in the image.
    tagRECT rcUnit = {0, 0, 0, 0};
    CLocateRecogUnit locateRecogUnit;
    std::vector<CRegionRecogInfo> vecRegionRecogInfo;
    // "nProcessOrder" of "vecRegionRecogInfo"; -1 without one.
    int32_t nRegionRecogOrder = -1;
    CRecogInfo recogInfo;
    // Run time: copy of the line's quadrilateral.
    std::vector<tagPOINT> vecLinePoints;
    std::vector<CInsertChar> vecInsertChar;
    // Run time, by GetRecogString: the final and the raw text.
    CStdStringW strRecogResult;
    CStdStringW strRawResult;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadALLRecogUnit(CMarkup& xml, std::vector<CRecogUnit>& units);
    int SaveALLRecogUnit(CMarkup& xml, std::vector<CRecogUnit>& units);
    // Both texts from the best candidates of the final and raw characters.
    int GetRecogString();
};

}  // namespace libPelvarodinex
