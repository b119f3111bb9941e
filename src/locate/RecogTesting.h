#pragma once
// Test-only reset of the kernel bridge's class-wide state.
namespace libPelvarodinex {

// No directory, bridge not initialised.
void ResetRecogStateForTesting();

}  // namespace libPelvarodinex
