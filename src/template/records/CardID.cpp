/*
 * Gives each object its own copy of the sub IDs, so copies can be changed or destroyed
 * independently.
 */
#include "template/records/CardID.h"

#include <algorithm>

namespace libPelvarodinex {

CID::CID(int mainID, const int* subIDs, int count) { Assign(mainID, subIDs, count); }

CID::CID(const CID& other) { Assign(other.nMainID, other.pSubID, other.nSubIDCount); }

CID& CID::operator=(const CID& other) {
    // Self-assignment must be skipped, or the array would be freed before it is copied.
    if (this != &other) {
        delete[] pSubID;
        // Keeps the destructor from freeing the old array again if the allocation throws.
        pSubID = nullptr;
        Assign(other.nMainID, other.pSubID, other.nSubIDCount);
    }
    return *this;
}

CID::~CID() { delete[] pSubID; }

void CID::Assign(int mainID, const int32_t* subIDs, int count) {
    nMainID = mainID;
    if (count > 0 && subIDs) {
        pSubID = new int32_t[static_cast<size_t>(count)];
        std::copy(subIDs, subIDs + count, pSubID);
        nSubIDCount = count;
    } else {
        pSubID = nullptr;
        nSubIDCount = 0;
    }
}

}  // namespace libPelvarodinex
