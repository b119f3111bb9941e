#pragma once
// Character-frequency ranks of surnames, given names and address characters,
// and counts of an address corpus. Base of the address checker.
#include <vector>

#include "util/Types.h"

namespace libPelvarodinex {

class CCharFrequency {
public:
    CCharFrequency() {}
    virtual ~CCharFrequency() {}

    // Rank of the code's place in its list; unlisted: 911, 1070 and 0.
    int GetSurnameFreqDist(unsigned short code);
    int GetNameFreqDist(unsigned short code);
    int GetAddrFreqDist(unsigned short code);
    // How many characters have a corpus count below limit (an unlisted best
    // code counts 0); -1 for an empty list.
    int CalculateCharFrequency(const std::vector<OCR_RESULT>& chars, int limit);
};

}  // namespace libPelvarodinex
