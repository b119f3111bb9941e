/*
 * Checks the in-order alignment of two sequences, from scoring single pairs to the finished match
 * records. CMatchTable scores each pair and stores the scores in a table with an extra row and
 * column of zeros. CCompare then takes that table and picks the pairing with the highest total
 * that keeps both orders, writing one CMatch per element of the first sequence. CTextMatch runs
 * both steps for characters and strings. The table has to be created before CCompare is built,
 * since the comparison works on its cells.
 */
#include "util/Match.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The terminating null is left out; otherwise it would count as one more equal character at the
// end of both sequences.
std::vector<wchar_t> Chars(const wchar_t* s) { return std::vector<wchar_t>(s, s + wcslen(s)); }

std::vector<std::pair<int, int>> Records(const std::vector<CMatch>& out) {
    std::vector<std::pair<int, int>> r;
    for (const CMatch& m : out) r.emplace_back(m.nIndex, m.nScore);
    return r;
}

tagRECT Row(int top, int bottom) { return tagRECT{0, top, 10, bottom}; }

typedef std::vector<std::pair<int, int>> Recs;

}  // namespace

// An equal character scores 100, and matches may not cross. ABC against CBA therefore gets 100 and
// not 300, since taking one pair rules out the others.
TEST(Alignment, MatchTStringCountsAlignedEqualCharacters) {
    CTextMatch tm;
    EXPECT_EQ(tm.MatchTString(L"ABC", L"AXC"), 200);
    EXPECT_EQ(tm.MatchTString(L"ABC", L"CBA"), 100);
    EXPECT_EQ(tm.MatchTString(L"", L"A"), 0);
    EXPECT_EQ(tm.MatchTString(L"A", L""), 0);
    EXPECT_EQ(tm.MatchTString(L"ABCDEF", L"ABCDEF"), 600);
}

// k is a 1-based position in the first sequence to leave out, and 0 leaves out nothing. The
// records then describe the shortened sequence: dropping the first of ABCD aligns BCD with ACD, so
// B is unmatched, C and D pair with 1 and 2, and the total is 200. An unmatched element has index
// -1 and score 0.
TEST(Alignment, MatchCharsRecordsFollowTheTieRules) {
    struct Case {
        const wchar_t* first;
        int k;
        const wchar_t* second;
        int total;
        Recs records;
    };
    const Case cases[] = {
        {L"ABC", 0, L"AXC", 200, {{0, 100}, {-1, 0}, {2, 100}}},
        // At the final cell up wins over left: only record 0 is matched.
        {L"AB", 0, L"BA", 100, {{1, 100}, {-1, 0}}},
        {L"ABC", 0, L"CBA", 100, {{2, 100}, {-1, 0}, {-1, 0}}},
        // The second element is left out before aligning.
        {L"ABCD", 2, L"ACD", 300, {{0, 100}, {1, 100}, {2, 100}}},
        {L"ABCD", 1, L"ACD", 200, {{-1, 0}, {1, 100}, {2, 100}}},
        // k past the end leaves the sequence whole.
        {L"AB", 5, L"AB", 200, {{0, 100}, {1, 100}}},
        {L"", 0, L"ABC", 0, {}},
        {L"AB", 0, L"", 0, {{-1, 0}, {-1, 0}}},
    };
    CTextMatch tm;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.first) + L" / " + c.second);
        std::vector<CMatch> out(7);  // stale records must not survive
        out[0].nIndex = 5;
        EXPECT_EQ(tm.MatchChars(Chars(c.first), c.k, Chars(c.second), out), c.total);
        EXPECT_EQ(Records(out), c.records);
    }
}

// The score is the shared height as a percentage of the smaller height, so the order of the
// arguments does not matter. Rows 0 to 10 and 5 to 25 share 5 of 10, which gives 50. Rows that
// merely touch score 0, as do heights of zero or less.
TEST(Alignment, RectanglesScoreVerticalOverlapOfTheSmallerHeight) {
    CMatchTable<tagRECT> t;
    EXPECT_EQ(t.Match(Row(0, 10), Row(5, 25)), 50);
    EXPECT_EQ(t.Match(Row(5, 25), Row(0, 10)), 50);
    EXPECT_EQ(t.Match(Row(0, 10), Row(10, 20)), 0);
    EXPECT_EQ(t.Match(Row(0, 10), Row(20, 30)), 0);
    EXPECT_EQ(t.Match(Row(0, 10), Row(0, 10)), 100);
    EXPECT_EQ(t.Match(Row(5, 5), Row(0, 10)), 0);    // zero height
    EXPECT_EQ(t.Match(Row(10, 0), Row(0, 10)), 0);   // upside down
    // The ratio is taken first, then scaled: 0.29 x 100 truncates to 28.
    EXPECT_EQ(t.Match(Row(0, 100), Row(71, 200)), 28);
    // Extreme coordinates do not overflow.
    EXPECT_EQ(t.Match(Row(INT_MIN, INT_MAX), Row(0, 10)), 100);
    // This height is 4294967295, beyond a 32-bit int, so it has to be computed in a wider type.
    EXPECT_EQ(t.Match(Row(INT_MIN, INT_MAX), Row(INT_MIN, INT_MAX)), 100);
}

// The first row overlaps nothing. Row 22 to 30 lies wholly inside 20 to 30 and scores 100, and 40
// to 50 shares 9 of its 10 with 41 to 60 for 90.
TEST(Alignment, RectangleRowsAlignInOrder) {
    const std::vector<tagRECT> a = {Row(0, 10), Row(20, 30), Row(40, 50)};
    const std::vector<tagRECT> b = {Row(22, 30), Row(41, 60)};
    CMatchTable<tagRECT> table(a, b);
    int** cells = nullptr;
    ASSERT_EQ(table.CreateMatchTable(cells), 1);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells[1][0], 100);
    EXPECT_EQ(cells[2][1], 90);
    // The border is one row and one column beyond the data, so the table is 4 by 3 here. It must
    // be zero.
    for (int j = 0; j <= 2; ++j) EXPECT_EQ(cells[3][j], 0);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(cells[i][2], 0);

    // The counts passed are those of the sequences, without the zero border.
    CCompare cmp(cells, 3, 2);
    std::vector<CMatch> out;  // grown to one record per row
    int total = -1;
    EXPECT_EQ(cmp.MaximumMatch(out, 3, total), 1);
    EXPECT_EQ(total, 190);
    EXPECT_EQ(Records(out), (Recs{{-1, 0}, {0, 100}, {1, 90}}));
}

// The scale depends on the element type. Whole strings score 1 when equal and 0 otherwise, so
// MatchString counts SEX, BIRTH and ADDRESS as 3. Narrow strings are aligned character by
// character and score 1 per match, not 100.
TEST(Alignment, StringAndNarrowInstances) {
    CTextMatch tm;
    const std::vector<CStdStr<wchar_t>> a = {L"NAME", L"SEX", L"BIRTH", L"ADDRESS"};
    const std::vector<CStdStr<wchar_t>> b = {L"SEX", L"NATION", L"BIRTH", L"ADDRESS"};
    EXPECT_EQ(tm.MatchString(a, b), 3);
    EXPECT_EQ(tm.MatchString(a, {}), 0);

    CMatchTable<CStdStr<wchar_t>> ws;
    EXPECT_EQ(ws.Match(L"AB", L"AB"), 1);
    EXPECT_EQ(ws.Match(L"AB", L"ABC"), 0);

    CMatchTable<std::string> ns;
    EXPECT_EQ(ns.Match("ABCD", "ACD"), 3);
    EXPECT_EQ(ns.Match("", "ACD"), 0);
}

TEST(Alignment, TableIsRebuiltAndOversizedTablesAreRefused) {
    CMatchTable<wchar_t> table(Chars(L"AB"), Chars(L"B"));
    int** cells = nullptr;
    ASSERT_EQ(table.CreateMatchTable(cells), 1);
    EXPECT_EQ(cells[1][0], 100);
    // The second sequence grows from one element to two, so the table needs another column as well
    // as new scores. Cells taken from the earlier call must not be used after this.
    table.m_vecSecond = Chars(L"AA");
    ASSERT_EQ(table.CreateMatchTable(cells), 1);
    EXPECT_EQ(cells[0][0], 100);
    EXPECT_EQ(cells[0][1], 100);
    EXPECT_EQ(cells[1][1], 0);

    // Sequences far beyond any caller's get no table and no alignment.
    const std::vector<wchar_t> big(3000, L'A');
    CMatchTable<wchar_t> huge(big, big);
    // The refusal also sets the pointer to null, although it still held the cells of the smaller
    // table.
    EXPECT_EQ(huge.CreateMatchTable(cells), 0);
    EXPECT_EQ(cells, nullptr);
    CTextMatch tm;
    std::vector<CMatch> out;
    // A refused alignment still sizes the output, one unmatched record per element, so callers can
    // index it without checking the total first.
    EXPECT_EQ(tm.MatchChars(big, 0, big, out), 0);
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(out[0].nIndex, -1);
}
