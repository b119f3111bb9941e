#pragma once
// Built-in character tables of the name and address checkers (written by
// tools/gen_char_frequency.py).
#include <cstdint>

namespace libPelvarodinex {
namespace freqtables {

constexpr int kSurnameCount = 190;
constexpr int kGivenNameCount = 691;
constexpr int kAddressCount = 731;
constexpr int kCorpusCount = 2053;
constexpr int kFamilyNameCount = 729;
constexpr int kRejectedCount = 13;

extern const uint16_t kSurnames[kSurnameCount];
extern const uint16_t kGivenNames[kGivenNameCount];
extern const uint16_t kAddressChars[kAddressCount];
// One rank per position: the surnames, then the given names, then the address
// characters.
extern const int32_t kRanks[kSurnameCount + kGivenNameCount + kAddressCount];
// Address-corpus counts, codes in rising order.
extern const uint16_t kCorpusCodes[kCorpusCount];
extern const int32_t kCorpusCounts[kCorpusCount];
extern const uint16_t kFamilyNames[kFamilyNameCount];
extern const uint16_t kRejected[kRejectedCount];

}  // namespace freqtables
}  // namespace libPelvarodinex
