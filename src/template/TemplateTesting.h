#pragma once
// Test-only access to the template subsystem's class-wide state.
#include "template/TemplateState.h"

namespace libPelvarodinex {

// Both deep-learning model types back to -1 and no step hooks.
void ResetTemplateStateForTesting();
// Lets the factories create a test step class.
void SetStepHooksForTesting(const TemplateStepHooks& hooks);

}  // namespace libPelvarodinex
