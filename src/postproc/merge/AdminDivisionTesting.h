#pragma once
// Test-only: returns the process-wide address checker to its load state.
#include "postproc/merge/AdminDivision.h"

namespace libPelvarodinex {

inline void ResetIDCheckAddressForTesting() { m_IDCheckAddress = IDCheckAddress(); }

}  // namespace libPelvarodinex
