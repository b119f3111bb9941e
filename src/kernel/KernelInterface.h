#pragma once
// Internal side of the kernel interface: the process-wide selection, result
// list and recogniser singletons live in KernelInterface.cpp.

// Back to the state right after loading the library: everything freed
// (the Arabic plug-in and the SVM models too), the selection at its
// initial values, the result list empty. For tests.
void KernalResetState();
