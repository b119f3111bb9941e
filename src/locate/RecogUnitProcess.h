#pragma once
// The unit-recognition stage's engine directory (where the O/0 model is
// looked for), set at engine start-up.

namespace libPelvarodinex {

class CRecogUnitProcess {
public:
    // dir in UTF-8 into lpDir, cut to fit with a terminating zero. 0.
    static int SetEngineDirectory(const wchar_t* dir);

    static char lpDir[1024];
};

}  // namespace libPelvarodinex
