#pragma once
// Anchor records: a template's named positions (CAnchor), the anchors a
// located rectangle defines (CLocateAnchor) and the placement of a side at
// a distance from an anchor (CAnchorLocateInfo). Type codes: 1 left,
// 2 right, 3 top, 4 bottom, 5 vertical centre, 6 horizontal centre.
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"

namespace libPelvarodinex {

class CAnchor {
public:
    static const CStdStringW mark_vecAnchor;
    static const CStdStringW mark_ANCHOR;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_anchorType;
    static const CStdStringW attrN_nMinPos;
    static const CStdStringW attrN_nMaxPos;
    static const CStdStringW attrN_anchorPos;
    static const CStdStringW attrN_bEnable;
    static const CStdStringW attrN_bInherited;

    // Run time, for the anchor stages.
    int32_t nWork1 = 0;
    int32_t nWork2 = 0;
    int32_t nIndex = -1;
    int32_t anchorType = 0;
    // Template units until converted; negative: no bound.
    int32_t nMinPos = -1;
    int32_t nMaxPos = -1;
    // Pixels; never converted.
    int32_t anchorPos = 0;
    bool bEnable = false;
    bool bInherited = false;
    // Run time: character index of the keyword that last moved the anchor.
    int32_t nRelocateSource = -1;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllAnchors(CMarkup& xml, std::vector<CAnchor>& anchors);
    int SaveAllAnchors(CMarkup& xml, std::vector<CAnchor>& anchors);
    // Converts `anchor`, not this object.
    static int Convert(CAnchor& anchor, int x, int y);
};

class CAnchorLocateInfo {
public:
    static const CStdStringW mark_vecAnchorLocateInfo;
    static const CStdStringW mark_AnchorLocateInfo;
    static const CStdStringW attrN_nAnchorIndex;
    static const CStdStringW attrN_nDisToAnchor;
    static const CStdStringW attrN_anchorType;

    int32_t nAnchorIndex = -1;
    int32_t nDisToAnchor = 0;
    // The side placed: 1 left, 2 right, 3 top, 4 bottom.
    int32_t anchorType = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // Clears the list only when "vecAnchorLocateInfo" is found.
    bool ReadAllAnchorLocateInfo(CMarkup& xml, std::vector<CAnchorLocateInfo>& infos);
    int SaveAllAnchorLocateInfo(CMarkup& xml, std::vector<CAnchorLocateInfo>& infos);
    // Types 1, 2 by x, 3, 4 by y; others unchanged.
    int Convert(int x, int y);
};

class CLocateAnchor {
public:
    static const CStdStringW mark_vecCLocateAnchor;
    static const CStdStringW mark_CLocateAnchor;
    static const CStdStringW attrN_nDisToAnchor;
    static const CStdStringW attrN_nAnchorIndex;
    static const CStdStringW attrN_anchorType;

    int32_t nDisToAnchor = 0;
    int32_t nAnchorIndex = -1;
    int32_t anchorType = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllLocateAnchors(CMarkup& xml, std::vector<CLocateAnchor>& anchors);
    int SaveAllLocateAnchors(CMarkup& xml, std::vector<CLocateAnchor>& anchors);
};

}  // namespace libPelvarodinex
