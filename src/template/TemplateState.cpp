/*
 * Holds the class-wide model types and the step hooks, with functions that replace them or restore
 * their defaults.
 */
#include "template/TemplateState.h"

#include "template/records/DLKernalInfo.h"
#include "template/TemplateTesting.h"

namespace libPelvarodinex {

int CRegionKernalInfo::DLKernalInfoType = -1;
int CDetectTextLine::DLKernalInfoType = -1;

TemplateStepHooks& StepHooks() {
    // Built on the first call, so start-up code in other files can use it.
    static TemplateStepHooks hooks;
    return hooks;
}

void ResetTemplateStateForTesting() {
    CRegionKernalInfo::DLKernalInfoType = -1;
    CDetectTextLine::DLKernalInfoType = -1;
    StepHooks() = TemplateStepHooks();
}

void SetStepHooksForTesting(const TemplateStepHooks& hooks) { StepHooks() = hooks; }

}  // namespace libPelvarodinex
