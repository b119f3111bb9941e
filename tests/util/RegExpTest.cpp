/*
 * Checks pattern matching by CRegExp, the failure details it keeps for its caller, and the graph
 * and tables underneath. Check turns a string into a line of OCR results and matches it; FailureOf
 * then reads the failing index, the characters that would have been taken and the states kept at
 * that point. That information belongs to the object and outlasts a call, so the order of calls
 * matters in several tests.
 */
#include "util/RegExp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exposes the deterministic tables for inspection.
class RegExpProbe : public CRegExp {
public:
    int DFAStateCount() const { return static_cast<int>(m_vecDFATrans.size()); }
    // at() throws for a state outside the table instead of reading past it.
    int Accepts(int state) const { return m_vecDFAAccept.at(static_cast<size_t>(state)); }
};

std::vector<OCR_RESULT> Line(const std::wstring& text) {
    std::vector<OCR_RESULT> line(text.size());
    for (size_t i = 0; i < text.size(); ++i) line[i].wCode[0] = static_cast<uint16_t>(text[i]);
    return line;
}

int Check(CRegExp& re, const wchar_t* pattern, const std::wstring& text) {
    const std::vector<OCR_RESULT> line = Line(text);
    // The final 0 selects the mode that does the matching; another test shows that 1 answers 0 for
    // a line that fits.
    return re.MatchRegExpress(pattern, line.data(), static_cast<int>(line.size()), 0);
}

struct Failure {
    int index;
    std::vector<int> states;
    std::vector<wchar_t> chars;
};

Failure FailureOf(CRegExp& re) {
    Failure f;
    // A value the tests do not expect, so that an index left unset by the call would show.
    f.index = 99;
    EXPECT_EQ(re.GetNFANoMatchInfo(f.chars, f.states, f.index), 1);
    return f;
}

}  // namespace

TEST(RegExp, DigitRunReportsWhereItFails) {
    CRegExp re;
    EXPECT_EQ(Check(re, L"\\D{6}", L"123456"), 1);

    EXPECT_EQ(Check(re, L"\\D{6}", L"12A456"), 0);
    Failure f = FailureOf(re);
    EXPECT_EQ(f.index, 2);
    // A class is reported as its single code, not as ten digits.
    EXPECT_EQ(f.chars, std::vector<wchar_t>{CRegExp::CODE_DIGIT});
    EXPECT_FALSE(f.states.empty());

    // Too short: the failure is put on the last character.
    EXPECT_EQ(Check(re, L"\\D{6}", L"12345"), 0);
    f = FailureOf(re);
    EXPECT_EQ(f.index, 4);
    EXPECT_EQ(f.states.size(), 1u);

    // The first surplus character is the failing one: six digits are taken, and index 6 is the
    // seventh.
    EXPECT_EQ(Check(re, L"\\D{6}", L"1234567"), 0);
    EXPECT_EQ(FailureOf(re).index, 6);
}

TEST(RegExp, ClassListsTheCharactersItWouldTake) {
    CRegExp re;
    EXPECT_EQ(Check(re, L"[ABC]\\D", L"B7"), 1);
    EXPECT_EQ(Check(re, L"[ABC]\\D", L"D7"), 0);
    const Failure f = FailureOf(re);
    EXPECT_EQ(f.index, 0);
    EXPECT_EQ(f.chars, (std::vector<wchar_t>{L'C', L'A', L'B'}));

    // The caller retries other candidates from the kept states.
    std::vector<int> next;
    // The kept states are those before the failing character, so another candidate can be tried
    // without matching the line again. A failed step also empties next.
    EXPECT_EQ(re.TransitNFA(f.states, L'B', next), 1);
    EXPECT_FALSE(next.empty());
    EXPECT_EQ(re.TransitNFA(f.states, L'D', next), 0);
    EXPECT_TRUE(next.empty());
}

TEST(RegExp, PatternsAcceptAndRejectTexts) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        int match;
    };
    // As an upper bound, -1 means no limit, while 0 is accepted with a lower bound of 3 and still
    // takes three characters.
    const Case cases[] = {
        {L"\\T\\T", L"\u4E2D\u6587", 1},
        {L"\\S\\T", L"\u4E00\u9FA5", 1},
        {L"\\T", L"\u9FA6", 0},
        {L"\\T\\T", L"\u4E2DA", 0},
        {L"\\C\\L\\D", L"Ab3", 1},
        {L"\\C", L"a", 0},
        // An escaped '(' is a character; a bare one groups.
        {L"\\(A\\)", L"(A)", 1},
        {L"(A)", L"(A)", 0},
        {L"(A)", L"A", 1},
        {L"A\\?\\*\\+\\|\\[\\]\\{\\}", L"A?*+|[]{}", 1},
        {L"X{2,-1}", L"XX", 1},
        {L"X{2,-1}", L"XXXXX", 1},
        {L"X{2,-1}", L"X", 0},
        {L"X{2,4}", L"XX", 1},
        {L"X{2,4}", L"XXXX", 1},
        {L"X{2,4}", L"XXXXX", 0},
        {L"X{2,4}", L"X", 0},
        {L"X{3}", L"XXX", 1},
        {L"X{3}", L"XX", 0},
        {L"X{3,0}", L"XXX", 1},
        // A count of 0 keeps the atom once.
        {L"X{0}", L"X", 1},
        {L"X{0,2}", L"", 0},
        {L"X{0,2}", L"XX", 1},
        {L"(AB){2}", L"ABAB", 1},
        {L"(AB){2}", L"AB", 0},
        {L"((A|B)C){2}", L"ACBC", 1},
        {L"AB|CD", L"CD", 1},
        {L"AB|CD", L"AD", 0},
        {L"A*B", L"AAAB", 1},
        {L"A*B", L"B", 1},
        {L"A+B", L"B", 0},
        {L"A?B", L"AB", 1},
        {L"A?B", L"AAB", 0},
        {L"[A\\D]", L"5", 1},
        // '@' is the joining operator, never a character.
        {L"A@B", L"AB", 1},
        {L"A@B", L"A@B", 0},
        {L"@", L"@", 0},
        // An unknown escape keeps its backslash as a character.
        {L"\\x", L"\\x", 1},
        {L"A*", L"", 1},
        {L"A", L"", 0},
        // No '}': the rest stays as written, and '{' in text never matches.
        {L"X{2", L"X{2", 0},
    };
    // One object runs all the patterns, so nothing compiled for one case may leak into the next.
    CRegExp re;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.pattern) + L" ~ " + c.text);
        EXPECT_EQ(Check(re, c.pattern, c.text), c.match);
    }
}

TEST(RegExp, EmptyPatternKeepsThePreviousFailureOtherModesClearIt) {
    CRegExp re;
    ASSERT_EQ(Check(re, L"\\D\\D", L"1A"), 0);
    const Failure before = FailureOf(re);
    ASSERT_EQ(before.index, 1);

    // An empty or null pattern returns before the failure details are touched, so a caller that
    // reads them now sees those of the previous match.
    EXPECT_EQ(Check(re, L"", L"12"), 0);
    EXPECT_EQ(re.MatchRegExpress(nullptr, nullptr, 0, 0), 0);
    Failure f = FailureOf(re);
    EXPECT_EQ(f.index, 1);
    EXPECT_EQ(f.states, before.states);

    const std::vector<OCR_RESULT> line = Line(L"12");
    EXPECT_EQ(re.MatchRegExpress(L"\\D\\D", line.data(), 2, 1), 0);
    f = FailureOf(re);
    EXPECT_EQ(f.index, -1);
    EXPECT_TRUE(f.states.empty());
    EXPECT_TRUE(f.chars.empty());
}

TEST(RegExp, UncompilablePatternsStopTheCaller) {
    // Counts over the cap (including ones that would overflow int), patterns
    // that grow past the length cap, and constructions that end early all
    // answer 0 with failing index -1 and no kept states.
    const wchar_t* const patterns[] = {
        L"X{99999999999999999999}", L"X{65536}", L"X{1,65536}", L"X{65536,-1}",
        L"((X{300}){300})", L"*", L"A|", L"A(B", L"()", L"{3}", L"?",
    };
    CRegExp re;
    for (const wchar_t* p : patterns) {
        SCOPED_TRACE(p);
        // Without this the checks below could pass on details that were empty all along. In the
        // nested pattern each count is under the cap, but 300 * 300 asks for 90000 copies.
        ASSERT_EQ(Check(re, L"\\D\\D", L"1A"), 0);  // leaves a failure behind
        EXPECT_EQ(Check(re, p, L"XXX"), 0);
        const Failure f = FailureOf(re);
        EXPECT_EQ(f.index, -1);
        EXPECT_TRUE(f.states.empty());
        EXPECT_TRUE(f.chars.empty());
    }
    // At the cap itself the count is taken.
    EXPECT_EQ(Check(re, L"X{65535}", L"XXX"), 0);
    // Index 2 is the last character of "XXX": the pattern compiled and the text was too short. A
    // refused pattern would have given -1.
    EXPECT_EQ(FailureOf(re).index, 2);
    EXPECT_EQ(Check(re, L"X{2,30000}", L"XXX"), 1);
}

TEST(RegExp, AdjacentTableEdgesClosureAndMove) {
    CAdjacentTable g;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.AddVertex(), 1);
    EXPECT_EQ(g.AddEdge(0, 5, 0), 0);
    EXPECT_EQ(g.AddEdge(-1, 0, 0), 0);
    EXPECT_EQ(g.AddEdge(0, 1, 0), 1);
    EXPECT_EQ(g.AddEdge(0, 2, 0), 1);
    // Two vertices share at most one edge. The call still answers 1, but the first label 0 stays,
    // and 'A' is lost.
    EXPECT_EQ(g.AddEdge(0, 1, L'A'), 1);  // an edge 0 -> 1 exists: nothing added
    EXPECT_EQ(g.m_vecVertex[0].vecEdge.size(), 2u);
    EXPECT_EQ(g.GetEdgeChar(0, 1), 0);
    // 125 is the answer when there is no such edge or vertex.
    EXPECT_EQ(g.GetEdgeChar(1, 0), 125);
    EXPECT_EQ(g.GetEdgeChar(0, 9), 125);
    g.AddEdge(1, 3, 0);
    g.AddEdge(2, 4, L'B');
    g.AddEdge(3, 4, L'B');

    std::vector<int> cl;
    // Follows edges labelled 0, nearest first: 0 reaches 1 and 2, then 1 reaches 3. The output is
    // replaced on each call, a vertex appears once, and the unknown vertex 9 is dropped.
    g.Closure({0}, cl);
    EXPECT_EQ(cl, (std::vector<int>{0, 1, 2, 3}));
    g.Closure({3, 0, 9}, cl);
    EXPECT_EQ(cl, (std::vector<int>{3, 0, 1, 2}));

    // Move adds to its output without clearing it. Vertices 2 and 3 both lead to 4 on 'B', yet 4
    // is stored once, and not again if already there.
    std::vector<int> moved{4};
    g.Move({2, 3}, L'B', moved);
    EXPECT_EQ(moved, std::vector<int>{4});
    moved = {1};
    g.Move({2, 3}, L'B', moved);
    EXPECT_EQ(moved, (std::vector<int>{1, 4}));
}

TEST(RegExp, DeterministicPathAgreesOnSmallPatterns) {
    RegExpProbe re;
    // The four states are the start, the one after A or B, the one after C, and the accepting one
    // that loops on digits.
    ASSERT_EQ(re.ConvertRegExpToDFA(L"(A|B)C\\D+"), 1);
    // The states after A and after B merge.
    EXPECT_EQ(re.DFAStateCount(), 4);
    auto walk = [&](const std::wstring& text) {
        // State 0 is the start, and a negative state means that no transition exists.
        int s = 0;
        for (wchar_t c : text) {
            s = re.TransitDFA(s, static_cast<unsigned short>(c));
            if (s < 0) return 0;
        }
        return re.Accepts(s);
    };
    EXPECT_EQ(walk(L"AC1"), 1);
    EXPECT_EQ(walk(L"BC123"), 1);
    EXPECT_EQ(walk(L"BC"), 0);
    EXPECT_EQ(walk(L"CC1"), 0);
    EXPECT_EQ(walk(L"AC1X"), 0);
    EXPECT_EQ(re.TransitDFA(-1, L'A'), -1);
    EXPECT_EQ(re.TransitDFA(99, L'A'), -1);

    EXPECT_EQ(re.ConvertRegExpToDFA(L"A|"), 0);
    // A failed conversion leaves no rows of the earlier table behind.
    EXPECT_EQ(re.DFAStateCount(), 0);
}
