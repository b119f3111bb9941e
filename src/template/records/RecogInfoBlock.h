#pragma once
// The "vecRecogInfo" child of a line or unit: an optional
// "vecRegionRecogInfo" (its order attribute, then its deep-learning
// records), then the classic "CRecogInfo".
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "template/records/RecogInfo.h"
#include "template/records/RegionRecogInfo.h"

namespace libPelvarodinex {

// False when "vecRecogInfo" is absent (everything left as it was). Without
// "vecRegionRecogInfo" the order becomes -1 and the list stays.
bool ReadRecogInfoBlock(CMarkup& xml, const CStdStringW& blockName, const CStdStringW& regionListName,
                        const CStdStringW& orderName, int32_t& order, std::vector<CRegionRecogInfo>& regionInfos,
                        CRecogInfo& recogInfo);

}  // namespace libPelvarodinex
