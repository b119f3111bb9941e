// Date reading and writing by input and output formats.
#include <gtest/gtest.h>

#include <cwchar>

#include "postproc/DateProcess.h"

using namespace libPelvarodinex;

namespace {

struct DateCase {
    const wchar_t* inFormat;
    const wchar_t* text;
    const wchar_t* outFormat;
    int type;
    const wchar_t* expected;
    int answer;
};

// The type settles the century of a two-digit year: 060525 read as DDMMYY gives 1925 with type 4
// but 2025 with type 5. An answer of 0 does not mean an empty output: YYYYMDD stops after the year
// and leaves 2012 behind.
TEST(DateProcess, ReadsAndWritesByFormat) {
    const DateCase cases[] = {
        {L"YYYYMMDD", L"20120506", L"YYYY-MM-DD", 4, L"2012-05-06", 1},
        {L"YYYYMMDD", L"20120506", L"YY.MM.DD", 4, L"12.05.06", 1},
        {L"DDMMYY", L"060512", L"YYYY-MM-DD", 4, L"2012-05-06", 1},
        {L"DDMMYY", L"060525", L"YYYY-MM-DD", 4, L"1925-05-06", 1},
        {L"DDMMYY", L"060525", L"YYYY-MM-DD", 5, L"2025-05-06", 1},
        {L"DD MMM YYYY", L"06 MAY 2012", L"YYYY-MM-DD", 4, L"2012-05-06", 1},
        {L"DD MMM YYYY", L"06 MAY 2012", L"YYYY-MMM-DD", 4, L"2012-MAY-06", 1},
        {L"DD MMM YYYY", L"6 may 2012", L"YYYY/MM/DD", 4, L"2012/05/06", 1},
        {L"MMDDYYYY", L"05062012", L"YYYY-MM-DD", 4, L"2012-05-06", 1},
        {L"YYYY.MM.DD", L"2012.5.6.", L"YYYY-MM-DD", 4, L"2012-05-06", 1},
        {L"YYYY.M.D", L"2012.12.6.", L"YYYY-M-D", 4, L"2012-12-6", 1},
        // A filler '<' counts as an unknown digit; a month "XX" stays.
        {L"YYMMDD", L"12<<06", L"YYYY-MM-DD", 4, L"2012-XX-06", 1},
        // The input format of type 22 is chosen from the digits.
        {L"", L"06051990", L"YYYY-MM-DD", 22, L"1990-05-06", 1},
        {L"", L"19900506", L"YYYY-MM-DD", 22, L"1990-05-06", 1},
        // Long term is copied.
        {L"YYYYMMDD", L"长期", L"YYYY-MM-DD", 4, L"长期", 1},
        // An output format without 'Y' writes nothing; a lone 'M' right
        // after the year ends the writing.
        {L"YYYYMMDD", L"20120506", L"MM-DD", 4, L"", 0},
        {L"YYYYMMDD", L"20120506", L"YYYYMDD", 4, L"2012", 0},
    };
    for (const DateCase& c : cases) {
        // A stale value goes in before each call, so the rows that expect an empty text prove that
        // the output was cleared and not merely left unset.
        CStdStr<wchar_t> out = L"old";
        EXPECT_EQ(CDateProcess().ProcessDateInfo(c.inFormat, c.text, c.outFormat, out, c.type), c.answer) << c.text;
        EXPECT_EQ(out, c.expected) << c.text << " " << c.outFormat;
    }
}

TEST(DateProcess, FailedReadings) {
    CStdStr<wchar_t> out = L"old";
    EXPECT_EQ(CDateProcess().ProcessDateInfo(L"YYYYMMDD", L"", L"YYYY-MM-DD", out, 4), 0);
    EXPECT_EQ(out, L"old");
    // Too few digits: types 40 and 41 leave the result, others empty it.
    for (int type : {40, 41}) {
        EXPECT_EQ(CDateProcess().ProcessDateInfo(L"YYYYMMDD", L"12", L"YYYY-MM-DD", out, type), 0);
        EXPECT_EQ(out, L"old");
    }
    EXPECT_EQ(CDateProcess().ProcessDateInfo(L"YYYYMMDD", L"12", L"YYYY-MM-DD", out, 4), 0);
    EXPECT_EQ(out, L"");
    // The call above emptied the string; without a refill the next check for an empty text would
    // pass even if a bad month left the output alone.
    out = L"old";
    // A bad month.
    EXPECT_EQ(CDateProcess().ProcessDateInfo(L"DD MM YYYY", L"06 1a 2012", L"YYYY-MM-DD", out, 3), 0);
    EXPECT_EQ(out, L"");
}

// With type 38 a date may lack its day or month, and the missing parts are written as 00: 2012
// gives 2012-00-00, and the six digits of 05/2012 give 2012-05-00. Where the input format's own
// reading stays, a missing day is empty instead, so the text ends in a dash.
TEST(DateProcess, DigitRunsOfType38) {
    const DateCase cases[] = {
        // Five digits: no run rule, the input format's reading stays.
        {L"YYYY年MM月", L"2012年5月", L"YYYY-MM-DD", 38, L"2012-05-", 1},
        {L"YYYYMMDD", L"2012", L"YYYY-MM-DD", 38, L"2012-00-00", 1},
        {L"MMYYYY", L"05/2012", L"YYYY-MM-DD", 38, L"2012-05-00", 1},
        {L"MMYYYY", L"05/2012", L"YYYY-MM-DD", 38, L"2012-05-00", 1},
        {L"MM.YYYY", L"05.2012", L"YYYY-MM-DD", 38, L"2012-05-00", 1},
        {L"MM YYYY", L"05 2012", L"YYYY-MM-DD", 38, L"2012-05-00", 1},
        {L"MMM YYYY", L"12.3.2012", L"YYYY-MM-DD", 38, L"2012-12-00", 1},
    };
    for (const DateCase& c : cases) {
        CStdStr<wchar_t> out;
        EXPECT_EQ(CDateProcess().ProcessDateInfo(c.inFormat, c.text, c.outFormat, out, c.type), c.answer) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // Ten characters: no run rule.
    CStdStr<wchar_t> out;
    CDateProcess().ProcessDateInfo(L"YYYY.MM.DD", L"2012.05.06", L"YYYY-MM-DD", out, 38);
    EXPECT_EQ(out, L"2012-05-06");
}

TEST(DateProcess, PartsHoldFiveCharacters) {
    CDateProcess dates;
    // Room for five characters and the closing zero. GetYMDInfo gets no size argument, so it has
    // to cut longer runs itself: 20123456 becomes 20123.
    wchar_t y[6], m[6], d[6];
    // More than five 'Y' letters, and a whole digit run for "MMM" after the year.
    EXPECT_EQ(dates.GetYMDInfo(L"YYYYYYYY-MMM-DD", L"20123456-1234567-06", L"YYYYYYYY-MMM-DD", y, m, d, 4), 0);
    EXPECT_STREQ(y, L"20123");
    EXPECT_EQ(dates.GetYMDInfo(L"YYYY-MMM", L"2012-1234567-0", L"YYYY-MMM", y, m, d, 4), 0);
    EXPECT_STREQ(m, L"12345");
    CStdStr<wchar_t> out;
    dates.ProcessDateInfo(L"YYYYYYY", L"1234567890123", L"YYYYYYY-MM-DD", out, 4);
    // Three parts of at most five characters and two dashes make 17. Just the bound is checked,
    // not which digits land where.
    EXPECT_LE(out.GetLength(), 5 + 1 + 5 + 1 + 5);
}

// The year is changed in place to fit the letter count and the type. A count of 2 keeps the last
// two digits, so 201 gives 01. With a count of 4, type 5 turns 49 into 2049 but 50 into 1950,
// while type 20 adds no century to 12.
TEST(DateProcess, FormatYear) {
    const struct {
        int count;
        const wchar_t* in;
        int type;
        const wchar_t* out;
    } cases[] = {
        {4, L"22", 4, L"2022"}, {4, L"23", 3, L"1923"}, {4, L"49", 5, L"2049"}, {4, L"50", 5, L"1950"},
        {4, L"12", 20, L"12"},  {2, L"2012", 4, L"12"}, {2, L"201", 4, L"01"}, {3, L"12", 4, L"12"},
        {4, L"012", 4, L"2012"}, {4, L"985", 4, L"1985"}, {4, L"1885", 4, L"1985"}, {4, L"2120", 4, L"2020"},
        {4, L"0912", 3, L"1912"}, {4, L"3333", 4, L"3333"}, {4, L"1920", 4, L"1920"}, {4, L"1985", 5, L"2085"},
        {4, L"123", 5, L"2023"}, {4, L"12345", 4, L"12345"},
    };
    for (const auto& c : cases) {
        wchar_t buffer[6] = {};
        // At most five characters are copied into six zeroed ones, so the last stays zero even for
        // 12345, where wcsncpy adds no terminator.
        std::wcsncpy(buffer, c.in, 5);
        EXPECT_EQ(CDateProcess().FormatYear(c.count, buffer, c.type), 0) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in << " type " << c.type;
    }
    wchar_t one[6] = L"2";
    EXPECT_EQ(CDateProcess().FormatYear(4, one, 4), 1);
}

// A two-digit month above 12 keeps its last digit behind a 0, so 19 becomes 09. An English name
// becomes its number unless the count is 3. The answer is 1 for an empty text and 2 for one that
// is no month, such as 1a, which is left unchanged.
TEST(DateProcess, FormatMonthAndDay) {
    const struct {
        int count;
        const wchar_t* in;
        int answer;
        const wchar_t* out;
    } months[] = {
        {2, L"19", 0, L"09"}, {2, L"13", 0, L"03"}, {2, L"12", 0, L"12"}, {1, L"05", 0, L"5"},
        {2, L"XX", 0, L"XX"}, {2, L"1a", 2, L"1a"}, {2, L"MAY", 0, L"05"}, {1, L"dec", 0, L"12"},
        {3, L"MAY", 0, L"MAY"}, {2, L"5", 0, L"05"}, {2, L"", 1, L""},
    };
    for (const auto& c : months) {
        wchar_t buffer[6] = {};
        std::wcsncpy(buffer, c.in, 5);
        EXPECT_EQ(CDateProcess().FormatMonth(c.count, buffer), c.answer) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    const struct {
        int count;
        const wchar_t* in;
        const wchar_t* out;
    } days[] = {{2, L"46", L"06"}, {2, L"31", L"31"}, {1, L"06", L"6"}, {2, L"6", L"06"}, {1, L"6", L"6"}};
    for (const auto& c : days) {
        wchar_t buffer[6] = {};
        std::wcsncpy(buffer, c.in, 5);
        EXPECT_EQ(CDateProcess().FormatDay(c.count, buffer), 0);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    wchar_t empty[6] = {};
    EXPECT_EQ(CDateProcess().FormatDay(2, empty), 1);
}

// The index counts from 0, so MAY is 4 although it is written as 05, and -1 means no month. MAI
// agrees with MAR (2) and MAY (4) in two letters each, and the earlier one is taken.
TEST(DateProcess, MatchMonth) {
    CDateProcess dates;
    EXPECT_EQ(dates.MatchMonth(L"JAN"), 0);
    EXPECT_EQ(dates.MatchMonth(L"may"), 4);
    EXPECT_EQ(dates.MatchMonth(L"DEC"), 11);
    // Two of three letters: the first month with the best alignment.
    EXPECT_EQ(dates.MatchMonth(L"MAI"), 2);
    EXPECT_EQ(dates.MatchMonth(L"0CT"), 9);
    EXPECT_EQ(dates.MatchMonth(L"QWZ"), -1);
    EXPECT_EQ(dates.MatchMonth(L""), -1);
}

}  // namespace
