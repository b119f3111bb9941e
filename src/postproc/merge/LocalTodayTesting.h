#pragma once
// Test-only: fixes "today" for the merge rules, or returns it to the clock.
#include "postproc/merge/LocalToday.h"

namespace libPelvarodinex {

void SetLocalTodayForTesting(int year, int month, int day);
void ClearLocalTodayForTesting();

}  // namespace libPelvarodinex
