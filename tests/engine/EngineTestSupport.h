#pragma once
// Shared by the engine tests: wide paths and the classifier plug-in's call
// log.
#include <string>

#include "support/TestSupport.h"
#include "util/Commanfunc.h"

namespace pxtest {

inline std::wstring Wide(const std::string& text) { return CCommanfuncIDCard::s2ws(text); }

inline std::string CallLog(const std::string& kernelFolder) {
    return ReadFileBytes(kernelFolder + "vorclassify_calls.log");
}

}  // namespace pxtest
