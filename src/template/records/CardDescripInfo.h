#pragma once
// Plain records of the card-description and country/region files: a
// document kind's names, country or region code and size kind, and a
// country or region's names by code.
#include <stdint.h>

#include "stdstr/StdStr.h"

namespace libPelvarodinex {

class CCardDescripInfo {
public:
    CStdStringW chnName;
    CStdStringW engName;
    int32_t mainId = 0;
    bool autoClass = false;
    // Matched against CCountryRegionInfo::code.
    int32_t regionCode = 0;
    // No reader fills it.
    CStdStringW strReserved;
    int32_t sizeType = 0;
};

class CCountryRegionInfo {
public:
    CStdStringW engName;
    CStdStringW chnName;
    int32_t code = 0;
};

}  // namespace libPelvarodinex
