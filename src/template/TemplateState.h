#pragma once
// Class-wide state of the template subsystem, in one place: the model types
// the engine configuration picks for the deep-learning kernel and text-line
// detector entries (CRegionKernalInfo::DLKernalInfoType and
// CDetectTextLine::DLKernalInfoType, defined beside this), and the step
// factories' hooks for tests (TemplateTesting.h).
namespace libPelvarodinex {

class CProcessImgBase;

struct TemplateStepHooks {
    // Consulted by both factories before their own tables when set.
    CProcessImgBase* (*create)(bool autoProcess, int type) = nullptr;
    // 1 when it copied `source` into `step`.
    int (*copy)(bool autoProcess, int type, const CProcessImgBase& source, CProcessImgBase& step) = nullptr;
};

TemplateStepHooks& StepHooks();

}  // namespace libPelvarodinex
