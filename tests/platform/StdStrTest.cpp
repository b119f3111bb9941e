/*
 * Checks the string template's slices, searches, edits and raw buffer in wide and narrow form.
 * Indexes outside the string are expected to clamp, or to give an empty string, a zero character
 * or -1.
 */
#include "stdstr/StdStr.h"

#include <gtest/gtest.h>

TEST(StdStr, SlicesClampTheirIndexes) {
    const CStdStr<wchar_t> s(L"abcdef");
    EXPECT_EQ(s.Left(3), L"abc");
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Left(99), L"abcdef");
    EXPECT_EQ(s.Mid(2), L"cdef");
    // The start is clamped to 0 before the count applies, so two characters come back, not none.
    EXPECT_EQ(s.Mid(-3, 2), L"ab");
    EXPECT_EQ(s.Mid(4, 10), L"ef");
    EXPECT_EQ(s.Mid(6), L"");
    EXPECT_EQ(s.Mid(10, 2), L"");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Right(20), L"abcdef");
    EXPECT_EQ(s.GetAt(9), L'\0');
}

TEST(StdStr, SearchesAnswerMinusOneWhenAbsent) {
    const CStdStr<wchar_t> s(L"a.b.c");
    EXPECT_EQ(s.Find(L'.'), 1);
    EXPECT_EQ(s.Find(L'.', 2), 3);
    EXPECT_EQ(s.Find(L'x'), -1);
    EXPECT_EQ(s.Find(L"b.c"), 2);
    EXPECT_EQ(s.Find(L"b", 99), -1);
    EXPECT_EQ(s.ReverseFind(L'.'), 3);
}

TEST(StdStr, EditsAnswerLengthsAndCounts) {
    CStdStr<wchar_t> s(L"aXbXc");
    EXPECT_EQ(s.Replace(L'X', L'-'), 2);
    EXPECT_EQ(s, L"a-b-c");
    EXPECT_EQ(s.Replace(L"-", L"=="), 2);
    EXPECT_EQ(s, L"a==b==c");
    EXPECT_EQ(s.Remove(L'='), 4);
    // Remove left "abc", so 99 clamps to 3 and the character is appended. Each later step works on
    // the string the one before it left.
    EXPECT_EQ(s.Insert(99, L'd'), 4);
    EXPECT_EQ(s.Insert(-5, L"__"), 6);
    EXPECT_EQ(s, L"__abcd");
    EXPECT_EQ(s.Delete(0, 2), 4);
    EXPECT_EQ(s.Delete(10), 4);
    s.MakeUpper();
    EXPECT_EQ(s, L"ABCD");
    s.MakeReverse().MakeLower();
    EXPECT_EQ(s, L"dcba");
    CStdStr<wchar_t> t(L"  x y \t");
    t.TrimLeft();
    t.TrimRight();
    EXPECT_EQ(t, L"x y");
}

TEST(StdStr, BufferAndFormatting) {
    CStdStr<char> s;
    char* p = s.GetBuf(8);
    p[0] = 'h';
    p[1] = 'i';
    // RelBuf is given no length, so the terminator must be in place before it.
    p[2] = 0;
    s.RelBuf();
    EXPECT_EQ(s, "hi");
    s.Fmt("%d-%s", 42, "x");
    EXPECT_STREQ(static_cast<const char*>(s), "42-x");
    const CStdStr<wchar_t> joined = CStdStr<wchar_t>(L"a") + L"b" + L'c';
    EXPECT_EQ(joined.GetLength(), 3);
}
