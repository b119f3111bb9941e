/*
 * Answers with a stored date while a test has set one, and otherwise asks the system clock for the
 * date in the local time zone.
 */
#include "postproc/merge/LocalToday.h"

#include <time.h>

#include "postproc/merge/LocalTodayTesting.h"

namespace libPelvarodinex {

namespace {
bool g_fixed = false;
CLocalDate g_fixedDate = {0, 0, 0};
}  // namespace

CLocalDate GetLocalToday() {
    if (g_fixed) return g_fixedDate;
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return CLocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetLocalTodayForTesting(int year, int month, int day) {
    g_fixed = true;
    g_fixedDate = CLocalDate{year, month, day};
}

void ClearLocalTodayForTesting() { g_fixed = false; }

}  // namespace libPelvarodinex
