#pragma once
// Test hooks of the recognition bridge; not part of what callers use.
#include "cardfind/IPRecog.h"

// The bridge's statics back to their initial values, the real kernel calls
// in the table.
void IPRecogResetState();
// The kernel calls the bridge makes from now on (until the next reset).
void IPRecogSetKernelCalls(const IPRecogKernelCalls& calls);
