#pragma once
// Test hooks of the kernel layer; not part of what callers use.

// Back to the state right after loading the library: everything freed
// (the Arabic plug-in and the SVM models too), the selection at its
// initial values, the result list empty.
void KernalResetState();
