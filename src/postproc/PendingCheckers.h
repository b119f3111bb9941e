#pragma once
// Field checkers and word lists that the post-processor calls but that are
// not in the tree yet. Each keeps its final signature and leaves the field
// as it is (the country list finds nothing); the real class replaces its
// entry here. Included only by the post-processor's sources.
#include <utility>
#include <string>
#include <vector>

#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"
#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CAraAddress {
public:
    void CheckAraAddress(CIDCardTemplate& tmpl, COutPutResult& field, CStdStr<wchar_t> directory);
};

class CPlateNo {
public:
    int CheckPlateNumber(std::vector<COutPutResult>& fields, int n);
};

}  // namespace libPelvarodinex
