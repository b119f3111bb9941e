#include <cstring>

#include "locate/RecogUnitProcess.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

char CRecogUnitProcess::lpDir[1024] = {0};

int CRecogUnitProcess::SetEngineDirectory(const wchar_t* dir) {
    std::memset(lpDir, 0, sizeof lpDir);
    if (dir) CCommanfuncIDCard::WCharToUTF8Char(lpDir, dir, static_cast<int>(sizeof lpDir) - 1);
    return 0;
}

}  // namespace libPelvarodinex
