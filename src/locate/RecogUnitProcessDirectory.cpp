/*
 * Keeps the engine directory as UTF-8 in one string shared by all unit processors, which Process
 * reads for the O/0 model; null leaves it empty.
 */
#include <cwchar>
#include <vector>

#include "locate/RecogUnitProcess.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

std::string CRecogUnitProcess::lpDir;

int CRecogUnitProcess::SetEngineDirectory(const wchar_t* dir) {
    lpDir.clear();
    if (!dir) return 0;
    // Four bytes per wide character always suffice.
    std::vector<char> narrow(4 * std::wcslen(dir) + 1, 0);
    CCommanfuncIDCard::WCharToUTF8Char(narrow.data(), dir, static_cast<int>(narrow.size()));
    lpDir = narrow.data();
    return 0;
}

}  // namespace libPelvarodinex
