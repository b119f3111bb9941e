#pragma once
// Test-only reset of the detector plug-in's process-wide state.
namespace libPelvarodinex {

// Closes the plug-in and clears the loaded flag and entry points.
void ResetDetectTextLineStateForTesting();

}  // namespace libPelvarodinex
