#pragma once
// Name and licence-class fields of driving licences: merging characters cut
// in two, dropping pale blobs, and the admissible class codes.
#include <vector>

#include "template/files/IDCardTemplate.h"
#include "template/records/OutPutResult.h"

namespace libPelvarodinex {

class CDrivingLicenseProcessor {
public:
    CDrivingLicenseProcessor() {}
    ~CDrivingLicenseProcessor() {}

    // Each works on the first unit of fields[position].
    void ProcessName(CIDCardTemplate& card, std::vector<COutPutResult>& fields, int position);
    void ProcessClass(CIDCardTemplate& card, std::vector<COutPutResult>& fields, int position);
    void mergeOversegment(CIDCardTemplate& card, std::vector<COutPutResult>& fields, int position);
    void postprocessName(CIDCardTemplate& card, std::vector<COutPutResult>& fields, int position);
};

}  // namespace libPelvarodinex
