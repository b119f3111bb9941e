/*
 * Ranks single character codes against built-in tables. The three rank queries scan their own list
 * from the front and read the rank from one array shared by all three, so a list's offset must
 * equal the total size of the lists before it. The corpus count works on a separate pair of
 * parallel arrays.
 */
#include "postproc/CharFrequency.h"

#include <algorithm>

#include "postproc/CharFrequencyTables.h"

namespace libPelvarodinex {

namespace {

int RankIn(const uint16_t* list, int count, int rankOffset, unsigned short code, int unlisted) {
    for (int i = 0; i < count; ++i)
        if (list[i] == code) return freqtables::kRanks[rankOffset + i];
    return unlisted;
}

}  // namespace

int CCharFrequency::GetSurnameFreqDist(unsigned short code) {
    return RankIn(freqtables::kSurnames, freqtables::kSurnameCount, 0, code, 911);
}

int CCharFrequency::GetNameFreqDist(unsigned short code) {
    return RankIn(freqtables::kGivenNames, freqtables::kGivenNameCount, freqtables::kSurnameCount, code, 1070);
}

// The address ranks follow the other two lists: the first address character reads kRanks[190 +
// 691], which is index 881.
int CCharFrequency::GetAddrFreqDist(unsigned short code) {
    return RankIn(freqtables::kAddressChars, freqtables::kAddressCount,
                  freqtables::kSurnameCount + freqtables::kGivenNameCount, code, 0);
}

int CCharFrequency::CalculateCharFrequency(const std::vector<OCR_RESULT>& chars, int limit) {
    if (chars.empty()) return -1;
    const uint16_t* begin = freqtables::kCorpusCodes;
    const uint16_t* end = begin + freqtables::kCorpusCount;
    int below = 0;
    for (const OCR_RESULT& c : chars) {
        const uint16_t code = static_cast<uint16_t>(c.wCode[0] & 0xFFFF);
        // The binary search relies on kCorpusCodes being in rising order; the position found also
        // indexes kCorpusCounts.
        const uint16_t* at = std::lower_bound(begin, end, code);
        const int count = (at != end && *at == code) ? freqtables::kCorpusCounts[at - begin] : 0;
        if (count < limit) ++below;
    }
    return below;
}

}  // namespace libPelvarodinex
