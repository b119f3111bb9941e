/*
 * Holds the static chain buffer and hands out its address.
 */
#include "lines/RulingScratch.h"

namespace {

int32_t g_chainScratch[5 * kRulingScratchRuns];

}  // namespace

int32_t* RulingChainScratch() { return g_chainScratch; }
