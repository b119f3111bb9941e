#pragma once
// One requested document kind: a main document ID and its sub IDs.
#include <stdint.h>

namespace libPelvarodinex {

class CID {
public:
    CID() = default;
    // Copies `count` sub IDs when count > 0; otherwise none.
    CID(int mainID, const int* subIDs, int count);
    CID(const CID& other);
    CID& operator=(const CID& other);
    ~CID();

    int32_t nMainID = 0;
    // Owned; null without sub IDs.
    int32_t* pSubID = nullptr;
    int32_t nSubIDCount = 0;

private:
    void Assign(int mainID, const int32_t* subIDs, int count);
};

}  // namespace libPelvarodinex
