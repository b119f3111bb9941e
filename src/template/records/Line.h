#pragma once
// A text line of a region: its recognition, units, keywords and anchors,
// and the reference data for re-converting the template (CReconvertInfo).
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "template/records/Anchor.h"
#include "template/records/RecogInfo.h"
#include "template/records/RecogUnit.h"
#include "template/records/RegionRecogInfo.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CKeyWord {
public:
    static const CStdStringW mark_vecLineKeyWord;
    static const CStdStringW mark_KEYWORD;
    static const CStdStringW attrN_content;
    static const CStdStringW attrN_nConfirmType;
    static const CStdStringW attrN_nMinWidth;
    static const CStdStringW attrN_nMaxWidth;
    static const CStdStringW attrN_nMinHeight;
    static const CStdStringW attrN_nMaxHeight;

    // How the keyword is confirmed in the recognised line, 0 to 3.
    int32_t nConfirmType = 0;
    CStdStringW content;
    // Template units of the card width (x) and height (y).
    int32_t nMinWidth = 0;
    int32_t nMaxWidth = 0;
    int32_t nMinHeight = 0;
    int32_t nMaxHeight = 0;
    int32_t nWidth = -1;
    int32_t nHeight = -1;
    // Run time: index of the keyword's first recognised character.
    int32_t nFoundPos = -1;
    std::vector<CLocateAnchor> vecCLocateAnchor;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllKeyWord(CMarkup& xml, std::vector<CKeyWord>& keywords);
    int SaveAllKeyWord(CMarkup& xml, std::vector<CKeyWord>& keywords);
};

class CReconvertInfo {
public:
    int32_t nPosX = 0;
    int32_t nPosY = 0;
    int32_t nCharWidth = 0;
    int32_t nCharHeight = 0;
    int32_t nThreshold = 0;
    int32_t nWHRatio = 92;
    CStdStringW strContent;

    // True whether or not the element is there; absent: fields kept.
    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
};

class CLine {
public:
    static const CStdStringW mark_vecLine;
    static const CStdStringW mark_Line;
    static const CStdStringW mark_vecRecogInfo;
    static const CStdStringW mark_vecRegionRecogInfo;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_bStartOffset;
    static const CStdStringW attrN_bEndOffset;
    static const CStdStringW attrN_bExist;
    static const CStdStringW attrN_bNeedRecog;
    static const CStdStringW attrN_bLocate;
    static const CStdStringW attrN_bRecog;
    static const CStdStringW attrN_nCheckKeyWord;
    static const CStdStringW attrN_nProcessOrder;

    int32_t nIndex = -1;
    bool bStartOffset = false;
    bool bEndOffset = false;
    // The line must be on the card.
    bool bExist = false;
    bool bNeedRecog = false;
    // Run time: the line has been given a rectangle / its characters read.
    bool bPositioned = false;
    bool bRecognised = false;
    // Template units.
    tagRECT rcLine = {0, 0, 0, 0};
    // "nProcessOrder" of "vecRegionRecogInfo"; -1 without one.
    int32_t nRegionRecogOrder = -1;
    int32_t nCheckKeyWord = 0;
    // Run time, for the line stages.
    int32_t nWork1 = -1;
    int32_t nWork2 = -1;
    std::vector<CKeyWord> vecKeyWord;
    std::vector<CLocateAnchor> vecCLocateAnchor;
    CRecogInfo recogInfo;
    std::vector<CRegionRecogInfo> vecRegionRecogInfo;
    std::vector<CRecogUnit> vecRecogUnit;
    CReconvertInfo reconvertInfo;
    // Run time: the four corners from the text-line detector.
    std::vector<tagPOINT> vecLinePoints;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllLineInfo(CMarkup& xml, std::vector<CLine>& lines);
    int SaveAllLineInfo(CMarkup& xml, std::vector<CLine>& lines);
};

}  // namespace libPelvarodinex
