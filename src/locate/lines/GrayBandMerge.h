#pragma once
// How the vertical grey pass adds a band to the lines it holds: merged into
// the last line, appended, or replacing it, by their gap and overlap.
#include <vector>

#include "util/Types.h"

namespace libPelvarodinex {

void AddGrayBand(std::vector<tagRECT>& lines, const tagRECT& band, int maxHeight, int minSpace);

}  // namespace libPelvarodinex
