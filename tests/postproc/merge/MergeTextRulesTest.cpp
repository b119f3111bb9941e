// Merge rules on plain texts, one table; S is field 1, D field 2 unless the
// rule names field 1 twice.
#include <gtest/gtest.h>

#include <climits>

#include "postproc/merge/MergeFixture.h"
#include "support/DictWriter.h"

using namespace libPelvarodinex;
using pxtest::MergeCard;

namespace {

struct TextCase {
    const char* name;
    int op;
    int dstIndex;  // 2, or 1 for S = D, or 9 for a missing destination
    const wchar_t* strSrc;
    int bMeet;
    const wchar_t* strDest;
    int pos;
    int sync;
    const wchar_t* s0;
    const wchar_t* d0;
    int answer;
    const wchar_t* s1;
    const wchar_t* d1;
};

void PrintTo(const TextCase& t, std::ostream* os) { *os << t.name; }

class TextRules : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRules, Apply) {
    const TextCase& t = GetParam();
    MergeCard c;
    c.Field(1, t.s0);
    c.Field(2, t.d0);
    CMergeUnit rule = pxtest::Rule(t.op, 4, 1, 4, t.dstIndex);
    rule.strSrc = t.strSrc;
    rule.bMeet = t.bMeet;
    rule.strDest = t.strDest;
    rule.nProcessPos = t.pos;
    rule.bSynchronous = t.sync;
    COutputOptimizationProcess engine;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule), t.answer);
    EXPECT_EQ(c.Text(1), t.s1);
    EXPECT_EQ(c.Text(2), t.d1);
}

const TextCase kTextCases[] = {
    // Codes without an operation.
    {"code3", 3, 2, L"a", 1, L"X", 0, 1, L"abc", L"xyz", 0, L"abc", L"xyz"},
    {"code9", 9, 2, L"a", 1, L"X", 0, 1, L"abc", L"xyz", 0, L"abc", L"xyz"},
    {"code34", 34, 2, L"a", 1, L"X", 0, 1, L"abc", L"xyz", 0, L"abc", L"xyz"},
    {"code48", 48, 2, L"a", 1, L"X", 0, 1, L"abc", L"xyz", 0, L"abc", L"xyz"},
    // 5: presence of strSrc against bMeet.
    {"replaceWhenAbsent", 5, 2, L"q", 0, L"NEW", 0, 0, L"abc", L"xyz", 1, L"abc", L"NEW"},
    {"keepWhenPresent", 5, 2, L"b", 0, L"NEW", 0, 0, L"abc", L"xyz", 1, L"abc", L"xyz"},
    {"meet2Absent", 5, 2, L"q", 2, L"NEW", 0, 0, L"abc", L"xyz", 1, L"abc", L"xyz"},
    {"meet2Present", 5, 2, L"b", 2, L"NEW", 0, 0, L"abc", L"xyz", 1, L"abc", L"xyz"},
    {"replaceBothWhenPresent", 5, 2, L"b", 1, L"NEW", 0, 1, L"abc", L"xyz", 1, L"NEW", L"NEW"},
    {"missingDestination", 5, 9, L"b", 1, L"NEW", 0, 0, L"abc", L"xyz", 0, L"abc", L"xyz"},
    // 10: cuts around the marker; without it, S loses its tail.
    {"noMarkerCutsSourceTail", 10, 2, L"q", 1, L"", 2, 0, L"abcdef", L"uvwxyz", 1, L"abcd", L"uvwxyz"},
    {"noMarkerPosition1", 10, 2, L"q", 1, L"", 1, 0, L"abcdef", L"uvwxyz", 0, L"abcdef", L"uvwxyz"},
    {"keepOneAfterMarker", 10, 2, L"b", 1, L"", 1, 0, L"abcdef", L"uvwxyz", 1, L"abcdef", L"uvw"},
    {"beforeMarkerBoth", 10, 2, L"c", 1, L"", -1, 1, L"abcdef", L"uvwxyz", 1, L"cdef", L"wxyz"},
    {"fromMarker", 10, 2, L"c", 1, L"", 10, 0, L"abcdef", L"uvwxyz", 1, L"abcdef", L"uv"},
    // 11: one character kind before the marker; an empty kind removes nothing.
    {"dropBlanksBefore", 11, 2, L":", 1, L" ", -1, 0, L"abc:de", L"a b:c d", 1, L"abc:de", L"ab:c d"},
    {"dropAfterMarker", 11, 2, L":", 1, L" ", 1, 0, L"abc:de", L"a b:c d e", 1, L"abc:de", L"a b:cde"},
    {"emptyKind", 11, 2, L":", 1, L"", -1, 0, L"abc:de", L"a b:c d", 1, L"abc:de", L"a b:c d"},
    // 21, 22, 47: positions from the start or the end.
    {"startPosMinus1", 21, 2, L"-", 1, L"", -1, 0, L"s", L"xyz", 1, L"s", L""},
    {"endPosMinus1", 22, 2, L"-", 1, L"", -1, 0, L"s", L"xyz", 1, L"s", L""},
    {"startPos1", 21, 2, L"-", 1, L"", 1, 0, L"s", L"xyz", 1, L"s", L"x-yz"},
    {"endPos1", 22, 2, L"-", 1, L"", 1, 0, L"s", L"xyz", 1, L"s", L"xy-z"},
    {"deleteEndPosLength", 47, 2, L"", 1, L"", 3, 0, L"s", L"xyz", 1, L"s", L""},
    {"deleteEndPos0", 47, 2, L"", 1, L"", 0, 0, L"s", L"xyz", 1, L"s", L"xy"},
    // Positions far outside the text, as a template file may hold them.
    {"startPosFarNegative", 21, 2, L"-", 1, L"", INT_MIN, 0, L"s", L"xyz", 1, L"s", L"-xyz"},
    {"endPosFarNegative", 22, 2, L"-", 1, L"", INT_MIN, 0, L"s", L"xyz", 1, L"s", L"xyz-"},
    {"endPosFarPositive", 22, 2, L"-", 1, L"", INT_MAX, 0, L"s", L"xyz", 1, L"s", L"-xyz"},
    {"deleteEndPosFarNegative", 47, 2, L"", 1, L"", INT_MIN, 0, L"s", L"xyz", 1, L"s", L"xyz"},
    {"deleteEndPos2", 47, 2, L"", 1, L"", 2, 0, L"s", L"xyz", 1, L"s", L"yz"},
    // 42: repetition at the front, at the back, or one character.
    {"replaceFront", 42, 2, L"0", 1, L"D", 0, 0, L"s", L"00123", 1, L"s", L"D0123"},
    {"replaceBack", 42, 2, L"0", 1, L"D", -1, 0, L"s", L"12300", 1, L"s", L"1230D"},
    {"replaceAt", 42, 2, L"", 1, L"XY", 2, 0, L"s", L"abcde", 1, L"s", L"abXYde"},
    {"replaceOutside", 42, 2, L"a", 1, L"XY", 5, 0, L"s", L"abcde", 1, L"s", L"abcde"},
    // The marker at the front of its own replacement stops at the cap.
    {"replaceFrontCapped", 42, 2, L"0", 1, L"00", 0, 0, L"s", L"01", 1, L"s", L"000001"},
    // 6: candidates split at '$'.
    {"leadingDollarEmptyCandidate", 6, 2, L"", 0, L"$abc", -1, 0, L"abc", L"old", 1, L"abc", L""},
    {"noDollarNoCandidate", 6, 2, L"", 0, L"abc", -1, 0, L"abc", L"old", 1, L"abc", L"old"},
    {"bestCandidate", 6, 2, L"", 1, L"xyz$abd$abc", 50, 0, L"abc", L"old", 1, L"abc", L"abc"},
    {"belowRateMeet1", 6, 2, L"", 1, L"xyz$abd", 90, 0, L"abc", L"old", 1, L"abc", L"old"},
    {"belowRateMeet0", 6, 2, L"", 0, L"xyz$abd", 90, 0, L"abc", L"old", 1, L"abc", L"abd"},
    {"markerAlignsD", 6, 2, L"b", 1, L"xyz$uvw", 0, 0, L"abc", L"uv", 1, L"abc", L"uvw"},
    {"markerNothingAligns", 6, 2, L"b", 1, L"xyz$uvw", 0, 0, L"abc", L"q", 1, L"abc", L""},
    {"markerNothingAlignsNegative", 6, 2, L"b", 1, L"xyz$uvw", -1, 0, L"abc", L"q", 1, L"abc", L"uvw"},
    // 7: replace what S shows, in D.
    {"replaceAll", 7, 2, L"-", 1, L"/", -1, 0, L"a-b-c", L"a-b-c", 1, L"a-b-c", L"a/b/c"},
    {"replaceAllBoth", 7, 2, L"-", 1, L"/", -1, 1, L"a-b-c", L"a-b-c", 1, L"a/b/c", L"a/b/c"},
    {"replaceFirstBeforePos", 7, 2, L"-", 1, L"/", 2, 0, L"a-b-c", L"a-b-c", 1, L"a-b-c", L"a/b-c"},
    {"replaceAbsent", 7, 2, L"+", 1, L"/", -1, 0, L"a-b-c", L"a-b-c", 0, L"a-b-c", L"a-b-c"},
    // S = D with a replacement that re-creates the marker: len(S) + 1 edits.
    {"selfReplaceCapped", 7, 1, L"a", 1, L"ba", -1, 0, L"a", L"d", 1, L"bba", L"d"},
    // 29: head and tail of the trimmed source into both.
    {"headAndTail", 29, 2, L"", 4, L"", 0, 2, L" 2012.05.06 ", L"", 1, L"201206", L"201206"},
    {"negativeTail", 29, 2, L"", 4, L"", 0, -1, L" 2012 ", L"d", 0, L" 2012 ", L"d"},
    // Case, trims, sets, copies, insertions.
    {"upperBoth", 8, 2, L"", 1, L"", 0, 1, L"xyz", L"abc", 1, L"XYZ", L"ABC"},
    {"upperWhenAligned", 12, 2, L"", 1, L"", 50, 0, L"abc", L"abd", 1, L"abc", L"ABD"},
    {"notUpperBelowRate", 12, 2, L"", 1, L"", 70, 0, L"abc", L"abd", 1, L"abc", L"abd"},
    {"trimLeft", 13, 2, L"", 1, L"", 0, 0, L"s", L"  a  ", 1, L"s", L"a  "},
    {"trimRightBoth", 14, 2, L"", 1, L"", 0, 1, L" s ", L"  a  ", 1, L" s", L"  a"},
    {"overwriteMatch", 15, 2, L"", 1, L"", 50, 0, L"bX", L"abcd", 1, L"bX", L"abXd"},
    {"overwriteSomeChars", 15, 2, L"X", 1, L"", 30, 0, L"bXY", L"abcde", 1, L"bXY", L"abXde"},
    {"upperShare", 16, 2, L"abc", 1, L"", 50, 0, L"s", L"abz", 1, L"s", L"ABZ"},
    {"upperShareBelow", 16, 2, L"abc", 1, L"", 70, 0, L"s", L"abz", 1, L"s", L"abz"},
    {"filterCharset", 39, 2, L"", 1, L"0123456789", 0, 0, L"s", L"a1b2", 1, L"s", L"12"},
    {"filterEmptySet", 39, 2, L"", 1, L"", 0, 0, L"s", L"a1b2", 0, L"s", L"a1b2"},
    {"copyUnempty", 44, 2, L"", 1, L"", 0, 0, L"abc", L"d", 1, L"abc", L"abc"},
    {"keepWhenEmpty", 44, 2, L"", 1, L"", 0, 0, L"", L"d", 1, L"", L"d"},
    {"replaceBeforeMarker", 45, 2, L":", 1, L"<", 0, 0, L"ab:cd", L"ab:cd", 1, L"ab:cd", L"<:cd"},
    {"replaceAfterMarker", 46, 2, L":", 1, L"<", 0, 0, L"ab:cd", L"ab:cd", 1, L"ab:cd", L"<ab:"},
    {"appendUnit", 2, 2, L"", 1, L"", -1, 0, L"ab", L"xy", 1, L"ab", L"xyab"},
    {"insertUnit", 2, 2, L"", 1, L"", 1, 0, L"ab", L"xy", 1, L"ab", L"xaby"},
    {"insertUnitOutside", 2, 2, L"", 1, L"", 2, 0, L"ab", L"xy", 1, L"ab", L"xy"},
    {"insertStringBoth", 4, 2, L"+", 1, L"", 0, 1, L"ab", L"xy", 1, L"+ab", L"+xy"},
    {"insertStringNoDest", 4, 9, L"+", 1, L"", 0, 0, L"ab", L"xy", 1, L"ab", L"xy"},
    // 28: the text between the markers becomes the most similar candidate.
    {"partialByRate", 28, 2, L"<$>", 1, L" abc $$zzz", 50, 0, L"x<abd>y", L"x<abd>y", 1, L"x<abcd>y", L"x<abcd>y"},
    {"partialBelowRate", 28, 2, L"<$>", 1, L"abc$zzz", 90, 0, L"x<abd>y", L"x<abd>y", 1, L"x<abd>y", L"x<abd>y"},
    {"partialNoDollar", 28, 2, L"<>", 1, L"abc", 0, 0, L"x<abd>y", L"x<abd>y", 0, L"x<abd>y", L"x<abd>y"},
};

INSTANTIATE_TEST_SUITE_P(Table, TextRules, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// 1: the text and the rectangle of the source's field; a unit's field is
// the one at the unit's position among all units.
TEST(MergeReplaceUnit, TextAndRectangle) {
    MergeCard c;
    c.Field(1, L"one").rcPosition = {1, 2, 3, 4};
    c.Field(2, L"two").rcPosition = {5, 6, 7, 8};
    c.Unit(7, L"unit");
    c.Unit(8, L"far");
    c.Unit(9, L"farther");
    c.card.vecOutPutResult[0].vecRecogUnit.push_back(c.card.vecRecogUnit[0]);
    c.card.vecOutPutResult[0].vecRecogUnit[0].strRawResult = L"raw";
    COutputOptimizationProcess engine;

    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(1, 2, 7, 4, 2)), 1);
    EXPECT_EQ(c.Text(2), L"unit");
    EXPECT_EQ(c.card.vecOutPutResult[1].rcPosition.left, 1);

    c.card.vecOutPutResult[1].rcPosition = {5, 6, 7, 8};
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(1, 5, 1, 4, 2)), 1);
    EXPECT_EQ(c.Text(2), L"raw");
    EXPECT_EQ(c.card.vecOutPutResult[1].rcPosition.top, 2);

    // No field stands at the third unit's position: the rectangle stays.
    c.card.vecOutPutResult[1].rcPosition = {5, 6, 7, 8};
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(1, 2, 9, 4, 2)), 1);
    EXPECT_EQ(c.Text(2), L"farther");
    EXPECT_EQ(c.card.vecOutPutResult[1].rcPosition.left, 5);

    // Into a unit: its text only.
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(1, 4, 1, 2, 8)), 1);
    EXPECT_EQ(c.card.vecRecogUnit[1].strRecogResult, L"one");
    EXPECT_EQ(c.Text(1), L"one");

    // A raw reference to a field without units, or an unknown kind, is missing.
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(1, 5, 2, 4, 1)), 0);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(1, 3, 1, 4, 2)), 0);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(1, 4, 1, 5, 2)), 0);
    EXPECT_EQ(c.Text(1), L"one");
}

TEST(MergeEngine, RulesRunInOrderAndSeeEarlierEdits) {
    MergeCard c;
    c.Field(1, L"abc");
    c.Field(2, L"");
    CMergeUnit copy = pxtest::Rule(44, 4, 1, 4, 2);
    CMergeUnit unknown = pxtest::Rule(3, 4, 1, 4, 2);
    CMergeUnit upper = pxtest::Rule(8, 4, 2, 4, 2);
    c.card.vecMergeUnit = {unknown, copy, upper};
    COutputOptimizationProcess engine;
    EXPECT_EQ(engine.MergeProcess(c.card, L""), 1);
    EXPECT_EQ(c.Text(2), L"ABC");
    EXPECT_EQ(c.Text(1), L"abc");
}

TEST(MergeSupport, MatchPositionAndSimilarity) {
    COutputOptimizationProcess engine;
    CStdStringW a = L"xbcx";
    CStdStringW b = L"abcdbcx";
    int count = -5;
    // Offsets 0..3 of the longer text: 2, 0, 0, 4 ... "xbcx" against "dbcx" at 3.
    EXPECT_EQ(engine.GetMaxMatchPos(a, b, count), 3);
    EXPECT_EQ(count, 3);
    CStdStringW empty;
    EXPECT_EQ(engine.GetMaxMatchPos(empty, b, count), -1);
    CStdStringW none = L"zz";
    EXPECT_EQ(engine.GetMaxMatchPos(none, b, count), -1);
    EXPECT_EQ(count, 0);

    EXPECT_DOUBLE_EQ(engine.CalSimilarityOnTwoString(L"kitten", L"sitting"), 1.0 - 3.0 / 7.0);
    EXPECT_DOUBLE_EQ(engine.CalSimilarityOnTwoString(L"abc", L"abc"), 1.0);
    EXPECT_DOUBLE_EQ(engine.CalSimilarityOnTwoString(L"", L"abc"), 0.0);
}

class MergeDictionary : public pxtest::TempDirTest {};

// 32 and its word list: read once, a last line without CR LF dropped.
TEST_F(MergeDictionary, PassportPlaces) {
    MergeCard c;
    c.Field(1, L"北京");
    c.Field(2, L"BEIJNG");
    COutputOptimizationProcess engine;
    CMergeUnit rule = pxtest::Rule(32, 4, 1, 4, 2);
    rule.nProcessPos = 50;
    const CStdStringW data = pxtest::DataDir(dir);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 0);
    EXPECT_EQ(c.Text(2), L"BEIJNG");

    pxtest::DictOptions opt;
    opt.lastLineEnded = false;
    ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("IssueAndBirth.txt"),
                                       {L"北京/BEIJING", L"", L"上海/SHANGHAI", L"广州/GUANGZHOU"}, opt));
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 1);
    EXPECT_EQ(c.Text(1), L"北京");
    EXPECT_EQ(c.Text(2), L"BEIJING");

    // The unended line is not in the list, so nothing here comes close.
    c.card.vecOutPutResult[0].strResult = L"广州";
    c.card.vecOutPutResult[1].strResult = L"GUANGZHOU";
    rule.nProcessPos = 90;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 1);
    EXPECT_EQ(c.Text(2), L"GUANGZHOU");

    std::vector<CStdStringW> lines;
    EXPECT_EQ(engine.ReadDictionaryFile(CCommanfuncIDCard::s2ws(dir.file("IssueAndBirth.txt")), lines), 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], L"");
    // Read once: a filled list is not read again; Free keeps it.
    EXPECT_EQ(engine.ReadDictionaryFile(L"/nonexistent/x.txt", lines), 1);
    engine.Free();
    ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("IssueAndBirth.txt"), {L"广州/X"}));
    c.card.vecOutPutResult[0].strResult = L"上海";
    c.card.vecOutPutResult[1].strResult = L"SHANGHAl";
    rule.nProcessPos = 10;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 1);
    EXPECT_EQ(c.Text(2), L"SHANGHAI");
}

}  // namespace
