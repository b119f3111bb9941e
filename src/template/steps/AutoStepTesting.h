#pragma once
// Test-only access to the class-wide state of the geometry, automatic and
// perspective steps.
#include "template/steps/AutoStepCalls.h"

namespace libPelvarodinex {

// Replaces the call table (scripted answers).
void SetAutoStepCallsForTesting(const AutoStepCalls& calls);
// The default call table back, the found border area and applied angle
// zeroed, the perspective model directories emptied and model types -1.
void ResetAutoStepStateForTesting();

}  // namespace libPelvarodinex
