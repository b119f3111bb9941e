/*
 * Defines the static buffers behind the accessors; the ready flag starts false while the counts
 * are still zero.
 */
#include "lines/ruling/RulingScratch.h"

namespace {

int32_t g_chainScratch[5 * kRulingScratchRuns];
uint8_t g_bitCounts[256];
bool g_bitCountsReady = false;

}  // namespace

int32_t* RulingChainScratch() { return g_chainScratch; }

uint8_t* RulingBitCounts() { return g_bitCounts; }

bool& RulingBitCountsReady() { return g_bitCountsReady; }
