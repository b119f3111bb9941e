#pragma once
// Per-card results of the multi-card recognition that the result queries
// read: the field texts and names, and the recognition units.
#include <vector>

#include "stdstr/StdStr.h"
#include "template/records/RecogUnit.h"

namespace libPelvarodinex {

struct RECOGRESULT {
    int nMainID = 0;
    // In output-field order.
    std::vector<CStdStringW> vecResult;
    std::vector<CStdStringW> vecFieldName;
};

struct RECOGUNIT {
    int nMainID = 0;
    std::vector<CRecogUnit> vecRecogUnit;
};

}  // namespace libPelvarodinex
