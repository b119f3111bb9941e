#pragma once
// Process-wide state of the locate subsystem, in one place: the kernel
// bridge's class-wide fields (CRecog::lpInstallDir and CRecog::m_bInitDLL,
// defined in LocateState.cpp) and the letter-O-against-zero models, each
// file parsed once rather than for every page. Test-only reset:
// RecogTesting.h.
#include <libsvm/svm.h>

#include <memory>
#include <string>

namespace libPelvarodinex {

// The model of the file at `path` (UTF-8), loaded on first use and again
// once the file's size, modification time or inode changes; null when it
// cannot be loaded (tried again on the next call). Safe from any thread.
std::shared_ptr<const svm_model> SharedOandZeroModel(const std::string& path);

}  // namespace libPelvarodinex
