// Merge rules on dates; "today" is fixed at 2026-06-15. S is field 1, D
// field 2; the sixth field holds a holder born in 1996.
#include <gtest/gtest.h>

#include "postproc/merge/LocalTodayTesting.h"
#include "postproc/merge/MergeFixture.h"
#include "support/CharBuilders.h"

using namespace libPelvarodinex;
using pxtest::MergeCard;

namespace {

// Runs one merge rule at a time on a small card and compares both texts afterwards. A table row
// becomes a card of six fields and a rule from field 1 to field 2; ApplyRule hands the card to the
// engine, runs the rule and returns its answer, while the edits land in the card itself. The
// fixtures fix the current day before a test and clear it afterwards. Cards that do not fit the
// table, such as those with too few fields, a unit as source or character boxes, are built by hand
// further down.
struct DateCase {
    // Also names the test, so it has to be unique in the table and made of letters and digits.
    const char* name;
    int op;
    // A year for operations 19 and 26, and a two-digit pivot for 25: with 30, 250312 falls in 2025
    // and 850312 in 1985.
    const wchar_t* strSrc;
    // Varies only in the rows of operation 43: 2026-06-16 passes with 1 and is emptied from D with
    // 0.
    int bMeet;
    const wchar_t* s0;
    const wchar_t* d0;
    // A refused date still answers 1 and shows only as an empty d1. The one row expecting 0 has a
    // machine-readable line of 20 characters instead of 32.
    int answer;
    // Operation 33 writes the period back into S, so this can differ from s0.
    const wchar_t* s1;
    const wchar_t* d1;
};

// Has to stand in the namespace of DateCase, where GoogleTest finds it; otherwise a failing row is
// printed as raw bytes.
void PrintTo(const DateCase& t, std::ostream* os) { *os << t.name; }

MergeCard SixFields(const std::wstring& s, const std::wstring& d, const std::wstring& birth) {
    MergeCard c;
    c.Field(1, s);
    c.Field(2, d);
    // Blank fillers put the birth date at the sixth position, which operation 20 needs to choose
    // its span of years.
    c.Field(3, L"");
    c.Field(4, L"");
    c.Field(5, L"");
    c.Field(6, birth);
    return c;
}

class DateRules : public ::testing::TestWithParam<DateCase> {
protected:
    void SetUp() override { SetLocalTodayForTesting(2026, 6, 15); }
    // Runs even after a failed test, so the fixed day does not carry over into later ones.
    void TearDown() override { ClearLocalTodayForTesting(); }
};

TEST_P(DateRules, Apply) {
    const DateCase& t = GetParam();
    MergeCard c = SixFields(t.s0, t.d0, L"1996-05-05");
    CMergeUnit rule = pxtest::Rule(t.op, 4, 1, 4, 2);
    rule.strSrc = t.strSrc;
    rule.bMeet = t.bMeet;
    COutputOptimizationProcess engine;
    // The rule edits the card in place, so it has to run before the texts are compared. The check
    // on S catches edits meant for D alone.
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule), t.answer);
    EXPECT_EQ(c.Text(1), t.s1);
    EXPECT_EQ(c.Text(2), t.d1);
}

// The dates expected from operation 20 follow from taking the years off first and adding the day
// last: 2026-02-28 becomes 2016-02-28 and then 2016-02-29, since 2016 is a leap year. Adding the
// day first would give 2016-03-01. In operation 19 a year past strSrc loses a century, so 2085
// against 2030 gives 1985, while 2015 leaves D alone. Operation 24 completes a short run at its
// front: 90312 is read as 20090312.
const DateCase kDateCases[] = {
    {"chnDate", 18, L"", 1, L"2015年03月12日", L"", 1, L"2015年03月12日", L"2015-03-12"},
    {"birthCentury", 19, L"2030", 1, L"2085-01-02", L"x", 1, L"2085-01-02", L"1985-01-02"},
    {"birthKept", 19, L"2030", 1, L"2015-01-02", L"x", 1, L"2015-01-02", L"x"},
    // 20: issue date ten years (holder over 16) before the day after expiry.
    {"issueYearEnd", 20, L"", 1, L"2025-12-31", L"", 1, L"2025-12-31", L"2016-01-01"},
    {"issueLeapDay", 20, L"", 1, L"2026-02-28", L"", 1, L"2026-02-28", L"2016-02-29"},
    {"issueNoLeapDay", 20, L"", 1, L"2025-02-28", L"", 1, L"2025-02-28", L"2015-03-01"},
    {"issueShortMonth", 20, L"", 1, L"2025-04-30", L"", 1, L"2025-04-30", L"2015-05-01"},
    {"issueMidMonth", 20, L"", 1, L"2025-07-08", L"", 1, L"2025-07-08", L"2015-07-09"},
    // A year already in D stands, also over the new year.
    {"issueGivenYear", 20, L"", 1, L"2025-12-31", L"2019", 1, L"2025-12-31", L"2019-01-01"},
    // 24: vehicle dates from digit runs, checked.
    {"vehicleYearDigit1", 24, L"", 1, L"0150312", L"x", 1, L"0150312", L"2015-03-12"},
    {"vehicleNoCentury", 24, L"", 1, L"90312", L"x", 1, L"90312", L"2009-03-12"},
    {"vehicleNineties", 24, L"", 1, L"950312", L"x", 1, L"950312", L"1995-03-12"},
    {"vehicleTrailingNoise", 24, L"", 1, L"01503127", L"x", 1, L"01503127", L"2015-03-12"},
    {"vehicleTooShort", 24, L"", 1, L"1234", L"x", 1, L"1234", L""},
    {"vehicleTenKept", 24, L"", 1, L"2015/03/12", L"x", 1, L"2015/03/12", L"2015/03/12"},
    {"vehicleTenChecked", 24, L"", 1, L"2015-13-12", L"x", 1, L"2015-13-12", L""},
    // 25: two-digit years around a pivot.
    {"drivingAfterPivot", 25, L"30", 1, L"250312", L"x", 1, L"250312", L"2025-03-12"},
    {"drivingBeforePivot", 25, L"30", 1, L"850312", L"x", 1, L"850312", L"1985-03-12"},
    {"drivingNothing", 25, L"30", 1, L"12345", L"x", 1, L"12345", L""},
    // 26: a year limit; past it the last eight characters are read.
    {"vehicle2InLimit", 26, L"2030", 1, L"240312", L"x", 1, L"240312", L"2024-03-12"},
    {"vehicle2LastEight", 26, L"2020", 1, L"x20240312", L"x", 1, L"x20240312", L"2024-03-12"},
    // 41: the century letter of a machine-readable line.
    {"centuryB", 41, L"", 1, L"012345678901234567B9012345678901", L"0012-03-04", 1,
     L"012345678901234567B9012345678901", L"1912-03-04"},
    {"centuryOther", 41, L"", 1, L"012345678901234567Z9012345678901", L"0012-03-04", 1,
     L"012345678901234567Z9012345678901", L"0012-03-04"},
    {"centuryShortLine", 41, L"", 1, L"0123456789012345678B", L"0012-03-04", 0, L"0123456789012345678B",
     L"0012-03-04"},
    // 43: Gregorian calendar dates from 1900; not after today with bMeet 0.
    {"checkApril31", 43, L"", 1, L"1999-04-31", L"x", 1, L"1999-04-31", L""},
    {"check2000Feb30", 43, L"", 1, L"2000-02-30", L"x", 1, L"2000-02-30", L""},
    {"check1900Feb29", 43, L"", 1, L"1900-02-29", L"x", 1, L"1900-02-29", L""},
    {"check2000Feb29", 43, L"", 1, L"2000-02-29", L"x", 1, L"2000-02-29", L"2000-02-29"},
    {"check2001Feb29", 43, L"", 1, L"2001-02-29", L"x", 1, L"2001-02-29", L""},
    {"check1899", 43, L"", 1, L"1899-12-31", L"x", 1, L"1899-12-31", L""},
    {"checkTomorrowAllowed", 43, L"", 1, L"2026-06-16", L"x", 1, L"2026-06-16", L"2026-06-16"},
    {"checkToday", 43, L"", 0, L"2026-06-15", L"x", 1, L"2026-06-15", L"2026-06-15"},
    {"checkTomorrow", 43, L"", 0, L"2026-06-16", L"x", 1, L"2026-06-16", L""},
    {"checkNextMonth", 43, L"", 0, L"2026-07-01", L"x", 1, L"2026-07-01", L""},
    {"checkLastYear", 43, L"", 0, L"2025-12-31", L"x", 1, L"2025-12-31", L"2025-12-31"},
    // 33: validity periods of driving licences.
    {"periodLabel10", 33, L"", 1, L"有效期限10", L"x", 1, L"10年", L""},
    {"periodLabel6", 33, L"", 1, L"有效期限6", L"x", 1, L"6年", L""},
    {"periodYears10", 33, L"", 1, L"10年", L"x", 1, L"10年", L""},
    {"periodFromTo", 33, L"", 1, L"2015-01-01至2021-01-01", L"", 1, L"", L"2021-01-01"},
    {"periodToLongTerm", 33, L"", 1, L"2015-01-01至长期", L"", 1, L"6年", L""},
    {"periodDateDigits", 33, L"", 1, L"20210101", L"", 1, L"", L"2021-01-01"},
    {"periodMendedFour", 33, L"", 1, L"20214101", L"", 1, L"", L"2021-11-01"},
    {"periodLongTerm", 33, L"", 1, L"长期", L"", 1, L"", L"长期"},
    {"periodNoDigits", 33, L"", 1, L"abc", L"q", 1, L"6年", L""},
    {"periodEmpty", 33, L"", 1, L"", L"2021-01-01", 1, L"", L"2021-01-01"},
};

INSTANTIATE_TEST_SUITE_P(Table, DateRules, ::testing::ValuesIn(kDateCases),
                         [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// Its tests take no table row, so it derives from plain Test and sets the same day itself.
class IssueDate : public ::testing::Test {
protected:
    void SetUp() override { SetLocalTodayForTesting(2026, 6, 15); }
    void TearDown() override { ClearLocalTodayForTesting(); }
};

TEST_F(IssueDate, YoungHolderAndMissingBirthField) {
    COutputOptimizationProcess engine;
    // The expiry of issueYearEnd with a holder born in 2016: five years come off instead of ten,
    // giving 2020-12-31 and, a day later, 2021-01-01.
    MergeCard young = SixFields(L"2025-12-31", L"", L"2016-01-01");
    EXPECT_EQ(pxtest::ApplyRule(engine, young, pxtest::Rule(20, 4, 1, 4, 2)), 1);
    EXPECT_EQ(young.Text(2), L"2021-01-01");

    // Fewer than six fields: no birth year, no result.
    MergeCard few;
    few.Field(1, L"2025-12-31");
    few.Field(2, L"old");
    // The answer is 1 although no date could be worked out; the old text in D is removed, not
    // kept.
    EXPECT_EQ(pxtest::ApplyRule(engine, few, pxtest::Rule(20, 4, 1, 4, 2)), 1);
    EXPECT_EQ(few.Text(2), L"");
}

TEST_F(IssueDate, CheckDateTakesFieldsOnly) {
    MergeCard c = SixFields(L"2000-01-01", L"x", L"");
    // A unit with a valid date under index 1, so that the 0 below comes from the source kind and
    // not from a missing source.
    c.Unit(1, L"2000-01-01");
    COutputOptimizationProcess engine;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(43, 2, 1, 4, 2)), 0);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(43, 4, 1, 4, 9)), 0);
    EXPECT_EQ(c.Text(2), L"x");
}

// 33 with a year mark in S: the digit boxed left of 年 in the field's
// recognised line decides between six and ten years.
TEST(ValidityPeriod, DigitLeftOfYearMark) {
    pxtest::CharLayout layout;
    layout.left = 20;
    MergeCard c;
    // This reference must not be used after the next Field call, whose push_back may move the
    // fields.
    COutPutResult& period = c.Field(1, L"X年");
    CRecogUnit unit;
    unit.recogInfo.vecResult = pxtest::BuildChars(L"X年", layout);
    period.vecRecogUnit.push_back(unit);
    COutPutResult& date = c.Field(2, L"old");
    date.vecRecogUnit.push_back(CRecogUnit());
    // The 0 gets the left edge of the X, so its box lies left of 年 and S turns into ten years.
    date.vecRecogUnit[0].recogInfo.vecResult = pxtest::BuildChars(L"0", layout);

    COutputOptimizationProcess engine;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(33, 4, 1, 4, 2)), 1);
    EXPECT_EQ(c.Text(1), L"10年");
    EXPECT_EQ(c.Text(2), L"");

    // No box left of the mark, or no source unit: six years.
    pxtest::CharLayout right = layout;
    right.left = 60;
    // The last run left 10年 in S, which gives ten years by its text alone; X年 makes the boxes
    // decide again.
    c.card.vecOutPutResult[0].strResult = L"X年";
    c.card.vecOutPutResult[1].vecRecogUnit[0].recogInfo.vecResult = pxtest::BuildChars(L"0", right);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(33, 4, 1, 4, 2)), 1);
    EXPECT_EQ(c.Text(1), L"6年");
    c.card.vecOutPutResult[0].strResult = L"X年";
    // Without its unit the source has no box for 年 to compare with. The 0 returns to its first
    // place below, so only this differs from the run that gave ten years.
    c.card.vecOutPutResult[0].vecRecogUnit.clear();
    c.card.vecOutPutResult[1].vecRecogUnit[0].recogInfo.vecResult = pxtest::BuildChars(L"0", layout);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(33, 4, 1, 4, 2)), 1);
    EXPECT_EQ(c.Text(1), L"6年");
}

}  // namespace
