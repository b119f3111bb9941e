#pragma once
// A region of the card: where it is expected (CLocateRegion), how its lines
// are searched (CLocateLine) and its lines.
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "markup/Markup.h"
#include "template/records/Anchor.h"
#include "template/records/Line.h"
#include "template/records/LocateInfo.h"
#include "template/steps/ProcessImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CLocateRegion {
public:
    static const CStdStringW mark_locateRegion;
    static const CStdStringW mark_vecImageLightType;
    static const CStdStringW mark_LIGHTTYPE;
    static const CStdStringW attrN_bAccurateLocate;

    std::vector<CProcessImage> vecProcessImage;
    // Run time: working image of the region location.
    CRawImage imgRegion;
    // Expected place, template units.
    tagRECT rcRegion = {0, 0, 0, 0};
    bool bAccurateLocate = false;
    std::vector<int32_t> vecImageLightType;
    std::vector<CAnchorLocateInfo> vecAnchorLocateInfo;
    std::vector<CLocateAnchor> vecCLocateAnchor;

    // Light types are read before the steps here.
    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
};

class CLocateLine {
public:
    static const CStdStringW mark_locateLine;
    static const CStdStringW mark_positionPlus;
    static const CStdStringW attrN_nLeftPlus;
    static const CStdStringW attrN_nRightPlus;
    static const CStdStringW attrN_nTopPlus;
    static const CStdStringW attrN_nBottomPlus;

    // First and second "RECT", in hundredths of the region image.
    tagRECT rcHorizontal = {0, 0, 0, 0};
    tagRECT rcVertical = {0, 0, 0, 0};
    // Locate type 1.
    CLocateInfo locateInfo;
    // Margins around located lines, template units.
    int32_t nLeftPlus = 0;
    int32_t nRightPlus = 0;
    int32_t nTopPlus = 0;
    int32_t nBottomPlus = 0;

    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
};

class CRegion {
public:
    static const CStdStringW mark_vecRegion;
    static const CStdStringW mark_region;
    static const CStdStringW mark_vecImageLightType;
    static const CStdStringW mark_LIGHTTYPE;
    static const CStdStringW mark_vecProcessImage;
    static const CStdStringW attrN_nIndex;
    static const CStdStringW attrN_nRegionType;
    static const CStdStringW attrN_nProcessOrder;
    static const CStdStringW attrN_bAccurateLocate;

    int32_t nIndex = -1;
    int32_t nRegionType = -1;
    // Sort key of the template's regions.
    int32_t nProcessOrder = -1;
    // Run time: the located rectangle in the card image.
    tagRECT rcRegion = {0, 0, 0, 0};
    std::vector<int32_t> vecImageLightType;
    CLocateRegion locateRegion;
    CLocateLine locateLine;
    std::vector<CLine> vecLine;
    std::vector<CProcessImage> vecProcessImage;
    // Run time: the rectangle came from outside, so the region is not
    // located again.
    bool bProcessed = false;

    // Steps before light types here; a fresh working line per region.
    bool Read(CMarkup& xml);
    int Save(CMarkup& xml);
    bool ReadAllRegionInfo(CMarkup& xml, std::vector<CRegion>& regions);
    int SaveAllRegionInfo(CMarkup& xml, std::vector<CRegion>& regions);
};

}  // namespace libPelvarodinex
