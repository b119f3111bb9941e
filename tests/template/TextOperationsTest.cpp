// Field formatting, derived-field cuts and character insertion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template/records/DeriveUnit.h"
#include "template/records/InsertChar.h"
#include "template/records/OutPutResult.h"
#include "template/records/RecogInfo.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;

// Rules are appended in the order given, and FormatChars runs them in that order, so the position
// of a rule in the list matters to the tests.
CFormatInfo Format(const wchar_t* in, const wchar_t* outFormat, const wchar_t* def,
                   std::vector<std::pair<const wchar_t*, const wchar_t*>> rules = {}) {
    CFormatInfo f;
    f.strInFormat = in;
    f.strOutFormat = outFormat;
    f.strDefault = def;
    for (const auto& r : rules) {
        CReplaceChar rule;
        rule.oldChar = r.first;
        rule.newChar = r.second;
        f.vecReplaceChar.push_back(rule);
    }
    return f;
}

// Empty input is not formatted: a non-empty default replaces the output, and without a default the
// caller's old text stays. Callers that reuse an output string therefore keep its earlier content.
TEST(FormatChars, EmptyTextTakesTheDefaultOrLeavesTheOutput) {
    CStdStringW out = L"kept";
    EXPECT_EQ(Format(L"", L"", L"").FormatChars(L"", out, 20), 1);
    EXPECT_EQ(out, L"kept");
    EXPECT_EQ(Format(L"", L"", L"N/A").FormatChars(L"", out, 20), 1);
    EXPECT_EQ(out, L"N/A");
}

// With only an output format, the text is checked against it instead of being rewritten: M, F and
// MF pass against "MF", and X is replaced by the default. Types 3, 4, 5, 21 and 22 are exempt from
// the replacement.
TEST(FormatChars, OutFormatListsTheAcceptableResults) {
    struct Case {
        const wchar_t* text;
        int type;
        const wchar_t* expected;
    } cases[] = {
        {L"M", 20, L"M"}, {L"F", 20, L"F"}, {L"X", 20, L"-"}, {L"MF", 20, L"MF"},
        // Dates are never replaced for not being listed.
        {L"X", 3, L"X"}, {L"X", 4, L"X"}, {L"X", 5, L"X"}, {L"X", 21, L"X"}, {L"X", 22, L"X"},
    };
    for (const Case& c : cases) {
        CStdStringW out;
        Format(L"", L"MF", L"-").FormatChars(c.text, out, c.type);
        EXPECT_EQ(out, c.expected) << c.type;
    }
    // With both formats given, dates go through the date formatter and a
    // type without a formatter takes the default.
    CStdStringW out;
    Format(L"YYYYMMDD", L"YYYY-MM-DD", L"-").FormatChars(L"20120506", out, 4);
    EXPECT_EQ(out, L"2012-05-06");
    // Type 20 has no formatter, so having both formats set loses the text Q and yields the
    // default.
    Format(L"A", L"B", L"-").FormatChars(L"Q", out, 20);
    EXPECT_EQ(out, L"-");
}

// Rules replace each occurrence of the old text. With dots the length has to match exactly: "A..B"
// takes A12B out of zA12Bz, but leaves zA1Bz alone because only one character lies between.
// Leading dots take the characters before the anchor, trailing dots those after it, so "A.." turns
// 1A23 into 1X.
TEST(FormatChars, ReplaceRules) {
    struct Case {
        const wchar_t* oldChar;
        const wchar_t* newChar;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"O", L"0", L"O1O", L"010"},
        {L"O", L"0", L"123", L"123"},
        // A run of dots stands for that many characters.
        {L"A..B", L"X", L"zA12Bz", L"zXz"},
        {L"A..B", L"X", L"zA1Bz", L"zA1Bz"},
        {L"..B", L"X", L"12B3", L"X3"},
        {L"A..", L"X", L"1A23", L"1X"},
    };
    for (const Case& c : cases) {
        CStdStringW out;
        // Both formats and the default are empty, so nothing but the rule can change the text.
        Format(L"", L"", L"", {{c.oldChar, c.newChar}}).FormatChars(c.text, out, 20);
        EXPECT_EQ(out, c.expected) << c.oldChar << " on " << c.text;
    }
}

// Replacing O with OO leaves an O to be found again, so the number of rounds needs a limit. One
// letter allows at most four rounds, and 1 + 4 = 5 is the longest result.
TEST(FormatChars, SelfContainingReplacementEnds) {
    CStdStringW out;
    EXPECT_EQ(Format(L"", L"", L"", {{L"O", L"OO"}}).FormatChars(L"O", out, 20), 1);
    // (1 + 1)^2 rounds at most, each adding one letter.
    EXPECT_GT(out.GetLength(), 1);
    EXPECT_LE(out.GetLength(), 5);
    EXPECT_EQ(out.find_first_not_of(L'O'), CStdStringW::npos);
}

// Rules run in sequence, and one that does not fit can end the run early. "0.." needs two
// characters after the 0, so it cannot match the lone "0" left by the first rule. Reordering rules
// may therefore change the result even when the moved rule matches nothing.
TEST(FormatChars, ListedResultAfterARuleEndsTheFormatting) {
    CStdStringW out;
    // The first rule turns O into 0; the second does not fit and finds "0"
    // listed, so the third is not run.
    Format(L"", L"0|1", L"-", {{L"O", L"0"}, {L"0..", L"x"}, {L"0", L"9"}}).FormatChars(L"O", out, 20);
    EXPECT_EQ(out, L"0");
    // Without the middle rule the text ends as "9", unlisted.
    Format(L"", L"0|1", L"-", {{L"O", L"0"}, {L"0", L"9"}}).FormatChars(L"O", out, 20);
    EXPECT_EQ(out, L"-");
}

// An index of -1 means that this end of the cut is not given and has to come from the find rules.
// Both indexes are inclusive.
CDeriveUnit Derive(int start, int end) {
    CDeriveUnit d;
    d.nStartCharIndex = start;
    d.nEndCharIndex = end;
    return d;
}

// posType says which end of the cut the rule serves, 0 for the start and 1 for the end. plus is
// added to the position found, which lets a cut begin after a separator or stop before it.
CFlagFind Rule(int findType, const wchar_t* flag, bool forward, int startIndex, int num, int posType,
               int plus) {
    CFlagFind r;
    r.nFindType = findType;
    r.strFlag = flag;
    r.bStart = forward;
    r.nStartIndex = startIndex;
    r.nNum = num;
    r.nPosType = posType;
    r.nIndexPlus = plus;
    return r;
}

// The span is inclusive, so 2 to 5 of ABCDEFG is CDEF. An end past the text is pulled back to the
// last character, and the corrected index stays in the object. A start behind the end returns 1,
// while an empty text returns 0 and keeps the previous result.
TEST(DeriveUnit, GivenIndexes) {
    CDeriveUnit d = Derive(2, 5);
    EXPECT_EQ(d.GetContent(L"ABCDEFG"), 0);
    EXPECT_EQ(d.strResult, L"CDEF");
    d = Derive(2, 10);
    EXPECT_EQ(d.GetContent(L"ABCDEFG"), 0);
    EXPECT_EQ(d.nEndCharIndex, 6);
    EXPECT_EQ(d.strResult, L"CDEFG");
    d = Derive(5, 2);
    EXPECT_EQ(d.GetContent(L"ABCDEFG"), 1);
    EXPECT_TRUE(d.strResult.empty());
    d.strResult = L"old";
    EXPECT_EQ(d.GetContent(L""), 0);
    EXPECT_EQ(d.strResult, L"old");
    // Type 2 on fifteen characters: "19" and the span without its last two.
    d = Derive(6, 11);
    // Characters 6 to 11 are 800101. Dropping the last two leaves 8001, and the prefix makes it
    // 198001.
    d.nType = 2;
    EXPECT_EQ(d.GetContent(L"110101800101123"), 0);
    EXPECT_EQ(d.strResult, L"198001");
}

// Type 1 looks for a class of characters and counts hits: the second digit of AB12C3 is at 3, and
// asking for nine settles on the last one, at 5. Type 0 looks for the flag text itself, and its
// forward search ignores the count. The added offset is not limited to the text, so 3 + 4 gives 7
// for six characters. A failed search is -1 before the offset is added, so callers cannot rely on
// a negative result once an offset is set.
TEST(DeriveUnit, FindIndexRules) {
    CDeriveUnit d;
    struct Case {
        CFlagFind rule;
        const wchar_t* text;
        int expected;
    } cases[] = {
        {Rule(1, L"\\D", true, 0, 2, 0, 0), L"AB12C3", 3},
        {Rule(1, L"\\D", true, 0, 2, 0, 4), L"AB12C3", 7},
        {Rule(1, L"\\D", true, 0, 9, 0, 0), L"AB12C3", 5},
        {Rule(1, L"\\D", false, 0, 1, 0, 0), L"AB12C3", 5},
        {Rule(1, L"\\C", false, 0, 0, 0, 0), L"AB12C3", 0},
        {Rule(1, L"x", true, 0, 1, 0, 0), L"AB12C3", -1},
        {Rule(0, L"12", true, 0, 5, 0, 0), L"AB12C12", 2},
        {Rule(0, L"12", true, 3, 0, 0, 0), L"AB12C12", 5},
        // Failing search with 1 added counts as found at 0.
        {Rule(0, L"zz", true, 0, 0, 0, 1), L"AB12C12", 0},
        // Backward: only the first character of the flag counts.
        {Rule(0, L"1x", false, 0, 1, 0, 0), L"AB12C12", 5},
        {Rule(0, L"1x", false, 0, 2, 0, 0), L"AB12C12", 2},
        {Rule(0, L"1x", false, 3, 1, 0, 0), L"AB12C12", 2},
        {Rule(0, L"1x", false, 0, 3, 0, 0), L"AB12C12", -1},
        {Rule(0, L"1x", false, 0, 0, 0, 0), L"AB12C12", -1},
        {Rule(0, L"1x", false, 7, 1, 0, 9), L"AB12C12", 8},
        {Rule(0, L"", true, 0, 1, 0, 9), L"AB12C12", -1},
        {Rule(3, L"x", true, 0, 0, 0, 0), L"ABCDEFGHIJKLMN5", 13},
        {Rule(3, L"x", true, 0, 0, 0, 0), L"ABCDEFGHIJKLMNOP<<", 14},
        {Rule(3, L"x", true, 0, 0, 0, 0), L"ABC<", -1},
        {Rule(2, L"x", true, 0, 0, 0, 1), L"ABC", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.FindIndex(c.text, c.rule), c.expected) << c.text << " type " << c.rule.nFindType;
}

// The separators sit at 2 and 7, and the offsets 1 and -1 move the cut inside them, to 3 and 6.
// Both indexes are written back, so afterwards the object looks like one with given indexes. Set
// them to -1 again before using the rules on another text.
TEST(DeriveUnit, StartAndEndFromRulesAreKept) {
    CDeriveUnit d = Derive(-1, -1);
    d.vecFlagFind = {Rule(0, L":", true, 0, 0, 0, 1), Rule(0, L";", true, 0, 0, 1, -1)};
    EXPECT_EQ(d.GetContent(L"No:1234;x"), 0);
    EXPECT_EQ(d.strResult, L"1234");
    EXPECT_EQ(d.nStartCharIndex, 3);
    EXPECT_EQ(d.nEndCharIndex, 6);
    // A fixed end rule stops the start search; the end falls back to it.
    d = Derive(2, -1);
    // The second rule finds no q, so its failure must not discard the 14 from the first.
    d.vecFlagFind = {Rule(3, L"x", true, 0, 0, 1, 0), Rule(0, L"q", true, 0, 0, 1, 0)};
    EXPECT_EQ(d.GetContent(L"ABCDEFGHIJKLMNOP<<"), 0);
    EXPECT_EQ(d.nEndCharIndex, 14);
}

// Only left and right are filled in, because a gap is measured from the right edge of one
// character to the left edge of the next.
OCR_RESULT At(wchar_t code, int left, int right) {
    OCR_RESULT r = pxtest::Char(code);
    r.rc.left = left;
    r.rc.right = right;
    return r;
}

std::wstring Codes(const std::vector<OCR_RESULT>& results) {
    std::wstring s;
    for (const OCR_RESULT& r : results) s += static_cast<wchar_t>(r.wCode[0]);
    return s;
}

// The space limits default to 0 because position rules do not need them; gap rules must pass both.
CInsertChar Insert(int type, int pos, const wchar_t* text, int minSpace = 0, int maxSpace = 0) {
    CInsertChar rule;
    rule.nInsertType = type;
    rule.nCharPos = pos;
    rule.strInsert = text;
    rule.nMinSpace = minSpace;
    rule.nMaxSpce = maxSpace;
    return rule;
}

// Negative positions count from the end, with -1 behind the last character, so three characters
// give -2 before the C and -4 before the A. Non-negative positions name the character to insert
// before. Position 3 equals the size and inserts nothing, so appending has to be asked for with
// -1. Out-of-range positions still return 1, and only an empty list returns 0.
TEST(InsertChar, ByPosition) {
    const std::vector<OCR_RESULT> abc = {At(L'A', 0, 10), At(L'B', 12, 20), At(L'C', 40, 50)};
    struct Case {
        int pos;
        const wchar_t* expected;
    } cases[] = {{-1, L"ABC-+"}, {-2, L"AB-+C"}, {-4, L"-+ABC"}, {-5, L"ABC"}, {-100, L"ABC"},
                 {0, L"-+ABC"}, {2, L"AB-+C"}, {3, L"ABC"}};
    for (const Case& c : cases) {
        // Insertion changes the vector in place, so each call starts from a fresh copy.
        std::vector<OCR_RESULT> r = abc;
        EXPECT_EQ(Insert(2, c.pos, L"-+").InSertChar(r), 1);
        EXPECT_EQ(Codes(r), c.expected) << c.pos;
        std::vector<OCR_RESULT> t = abc;
        EXPECT_EQ(Insert(2, c.pos, L"-+").InSertCharForTESSERACT(t), 1);
        EXPECT_EQ(Codes(t), c.expected) << c.pos;
    }
    // Appended copies are copies of the last result.
    std::vector<OCR_RESULT> r = abc;
    Insert(2, -1, L"-").InSertChar(r);
    EXPECT_EQ(r[3].rc.left, 40);
    EXPECT_EQ(r[3].rc.right, 50);
    std::vector<OCR_RESULT> none;
    EXPECT_EQ(Insert(2, -1, L"-").InSertChar(none), 0);
    EXPECT_EQ(Insert(2, -1, L"-").InSertCharForTESSERACT(none), 0);
}

// With limits 15 to 30 the gap of 2 is too narrow and the other two qualify. Type 0 fills both;
// type 1 stops after the first that fits, although the next gap is wider. Type 3 with position 0
// gives the same single insertion, and with position 4 it finds nothing.
TEST(InsertChar, InGaps) {
    // Gaps: 2 (A-B), 20 (B-C), 25 (C-D).
    const std::vector<OCR_RESULT> abcd = {At(L'A', 0, 10), At(L'B', 12, 20), At(L'C', 40, 50), At(L'D', 75, 80)};
    struct Case {
        int type;
        int pos;
        const wchar_t* expected;
    } cases[] = {{0, 0, L"AB-C-D"}, {1, 0, L"AB-CD"}, {3, 0, L"AB-CD"}, {3, 4, L"ABCD"}, {2, 9, L"ABCD"}};
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> r = abcd;
        EXPECT_EQ(Insert(c.type, c.pos, L"-", 15, 30).InSertChar(r), 1);
        EXPECT_EQ(Codes(r), c.expected) << c.type;
    }
    std::vector<OCR_RESULT> r = abcd;
    Insert(1, 0, L"-", 15, 30).InSertChar(r);
    // A character put into a gap gets the box of that gap: from the right edge of B at 20 to the
    // left edge of C at 40.
    EXPECT_EQ(r[2].rc.left, 20);
    EXPECT_EQ(r[2].rc.right, 40);
    // The line kernels only take position rules.
    r = abcd;
    EXPECT_EQ(Insert(0, 0, L"-", 15, 30).InSertCharForTESSERACT(r), 1);
    EXPECT_EQ(Codes(r), L"ABCD");
}

// InSertCharEx chooses between the two insertion methods by the kernel that read the first
// character, found through vecKernalIndex into vecKernal. Main type 4 takes the position-only
// path, so the same rule inserts or not depending on that index. Without results it returns 0.
TEST(InsertChar, ByKernelOfTheFirstCharacter) {
    CRecogInfo info;
    EXPECT_EQ(Insert(0, 0, L"-", 15, 30).InSertCharEx(info), 0);
    info.vecResult = {At(L'A', 0, 10), At(L'B', 30, 40)};
    info.vecKernal.resize(2);
    info.vecKernal[1].kernalMainType = 4;
    KERNALINDEX k;
    k.nKernalIndex = 1;
    info.vecKernalIndex = {k};
    // The gap of 20 lies within the limits, so only the kernel type keeps the hyphen out. The call
    // still returns 1.
    EXPECT_EQ(Insert(0, 0, L"-", 15, 30).InSertCharEx(info), 1);
    EXPECT_EQ(Codes(info.vecResult), L"AB");
    info.vecKernalIndex[0].nKernalIndex = 0;
    Insert(0, 0, L"-", 15, 30).InSertCharEx(info);
    EXPECT_EQ(Codes(info.vecResult), L"A-B");
    // An index naming no kernel reads as a classic kernel.
    info.vecKernalIndex[0].nKernalIndex = 7;
    Insert(2, -1, L"+").InSertCharEx(info);
    EXPECT_EQ(Codes(info.vecResult), L"A-B+");
}

}  // namespace
