#pragma once
// The one source of "today" for the merge rules that compare with the
// current local date; tests fix it through LocalTodayTesting.h.

namespace libPelvarodinex {

struct CLocalDate {
    int year;
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// The fixed date when one is set, else the local date of the clock.
CLocalDate GetLocalToday();

}  // namespace libPelvarodinex
