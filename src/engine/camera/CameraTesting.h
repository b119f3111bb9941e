#pragma once
// Test-only reset of the steady-card signal, which outlives tear-down.

namespace libPelvarodinex {

void ResetSteadyCardForTesting();

}  // namespace libPelvarodinex
