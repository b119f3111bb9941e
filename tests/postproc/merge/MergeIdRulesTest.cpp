// Merge rules on Chinese identity numbers and vehicle identification numbers.
#include <gtest/gtest.h>

#include "postproc/merge/MergeFixture.h"
#include "support/CharBuilders.h"

using namespace libPelvarodinex;
using pxtest::MergeCard;

namespace {

// Tests the number checks of the engine directly and then the rules that read or repair such
// numbers. Most rule tests build a fresh card per case, run one rule through ApplyRule and compare
// the texts left in the card, because the answer alone often does not tell whether anything
// changed. The repair rule needs more than texts: it depends on the card's unit list and on the
// units of its last field, so a helper builds both.
std::vector<int> Values(const std::wstring& id) {
    std::vector<int> v;
    // An X becomes 40 here ('X' is 88, '0' is 48), which the check accepts in the last place only.
    for (wchar_t c : id) v.push_back(static_cast<int>(c) - '0');
    return v;
}

TEST(IdNumberSupport, CheckDigitAndDateShape) {
    COutputOptimizationProcess engine;
    // Check characters by the weighted sum modulo 11 (worked by hand).
    std::vector<int> v = Values(L"11010519491231002X");
    // The 17 digits give a weighted sum of 167, which leaves 2 modulo 11, and the check character
    // for 2 is X. The same digits with a final 1 therefore fail below.
    EXPECT_EQ(engine.CorrentIDNumber(v.data()), 1);
    v = Values(L"110105194912310021");
    EXPECT_EQ(engine.CorrentIDNumber(v.data()), 0);
    v = Values(L"11010X19491231002X");
    EXPECT_EQ(engine.CorrentIDNumber(v.data()), 0);
    v = Values(L"1101051949123100X2");
    EXPECT_EQ(engine.CorrentIDNumber(v.data()), 0);

    struct Shape {
        const wchar_t* text;
        int expected;
    } shapes[] = {{L"2015-03-12", 1}, {L"1999-12-31", 1}, {L"2015-10-01", 1}, {L"3015-03-12", 0},
                  {L"2815-03-12", 0}, {L"2015-00-12", 0}, {L"2015-13-12", 0}, {L"2015-03-00", 0},
                  {L"2015-03-32", 0}, {L"2015/03/12", 0}, {L"2015-3-12", 0},  {L"2015-03-1x", 0}};
    // The accepted years begin with 19 or 20; 2815 and 3015 fail although their month and day are
    // fine.
    for (const Shape& s : shapes) {
        CStdStringW text = s.text;
        EXPECT_EQ(engine.isDateYYYYMMDD(text), s.expected) << CCommanfuncIDCard::ws2s(text);
    }

    // A prefix counts at positions 0 to 2, its first occurrence only.
    EXPECT_EQ(engine.IsFind(L"LFV123"), 1);
    EXPECT_EQ(engine.IsFind(L"12LS5H"), 1);
    EXPECT_EQ(engine.IsFind(L"123LFV"), 0);
    EXPECT_EQ(engine.IsFind(L"123LFVLFV"), 0);
    EXPECT_EQ(engine.IsFind(L"xWDB"), 1);
    EXPECT_EQ(engine.IsFind(L""), 0);
}

// With 18 characters the seventeenth decides, with 15 the last one: odd gives 男, even gives 女. An
// X in that place or another length, such as 17 or 3, gives 男. A sex already in D stays, even as
// 女士, while a question mark is overwritten.
TEST(IdNumberRules, SexFromNumber) {
    struct Case {
        const wchar_t* id;
        const wchar_t* sex;
        const wchar_t* expected;
    } cases[] = {{L"1101051949123100X", L"", L"男"},  {L"11010519491231002", L"", L"男"},
                 {L"110105194912310", L"?", L"女"},    {L"11010519491231X", L"", L"男"},
                 {L"110105491231021", L"", L"男"},     {L"110105491231020", L"", L"女"},
                 {L"11010519491231002X", L"", L"女"}, {L"11010519491231001X", L"", L"男"},
                 {L"123", L"", L"男"},                 {L"11010519491231002X", L"女士", L"女士"},
                 {L"11010519491231001X", L"男", L"男"}};
    COutputOptimizationProcess engine;
    // One engine serves all cases, since ApplyRule hands it the new card before running the rule.
    for (const Case& t : cases) {
        MergeCard c;
        c.Field(1, t.id);
        c.Field(2, t.sex);
        EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(23, 4, 1, 4, 2)), 1);
        EXPECT_EQ(c.Text(2), t.expected) << CCommanfuncIDCard::ws2s(t.id);
    }
}

TEST(IdNumberRules, BirthDateWrittenIntoNumber) {
    MergeCard c;
    c.Field(1, L"1991-02-03");
    c.Field(2, L"ABCDEF19900101GHIJ");
    CMergeUnit rule = pxtest::Rule(36, 4, 1, 4, 2);
    // The eight digits of the date, without hyphens, overwrite D from here: 19900101 becomes
    // 19910203. The letters around them show that the rest is left alone and that D need not be a
    // valid number.
    rule.nProcessPos = 6;
    COutputOptimizationProcess engine;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule), 1);
    EXPECT_EQ(c.Text(2), L"ABCDEF19910203GHIJ");
    // 18 is the length of D, so there is no room for the date; D stays, yet the answer is still 1.
    rule.nProcessPos = 18;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule), 1);
    EXPECT_EQ(c.Text(2), L"ABCDEF19910203GHIJ");
}

// 31: the number (last field, first unit named by the rule) and the birth
// date repaired against each other.
MergeCard BirthCard(const std::wstring& birth, const std::wstring& id) {
    MergeCard c;
    c.Field(3, birth);
    // The number has to be the last field added, because the rule looks for it there.
    COutPutResult& number = c.Field(4, id);
    CRecogUnit unit;
    // Has to equal the source index of the rule, which is 4 in the test below.
    unit.nIndex = 4;
    number.vecRecogUnit.push_back(unit);
    // The card's own unit list must not be empty either, or the rule answers 0.
    c.Unit(4, id);
    return c;
}

TEST(IdNumberRules, BirthDateAndNumberRepair) {
    COutputOptimizationProcess engine;
    const CMergeUnit rule = pxtest::Rule(31, 0, 4, 0, 3);

    // A valid number gives the birth date.
    MergeCard valid = BirthCard(L"1990-01-01", L"11010519491231002X");
    EXPECT_EQ(pxtest::ApplyRule(engine, valid, rule), 1);
    EXPECT_EQ(valid.Text(3), L"1949-12-31");
    EXPECT_EQ(valid.Text(4), L"11010519491231002X");

    // A number that verifies only with the date's digits takes them.
    MergeCard fixed = BirthCard(L"1949-12-31", L"11010519000000002X");
    EXPECT_EQ(pxtest::ApplyRule(engine, fixed, rule), 1);
    EXPECT_EQ(fixed.Text(4), L"11010519491231002X");
    EXPECT_EQ(fixed.Text(3), L"1949-12-31");

    // Neither verifies: the date comes from the number (non-digits as X).
    MergeCard neither = BirthCard(L"1950-01-01", L"11010519491231002");
    EXPECT_EQ(pxtest::ApplyRule(engine, neither, rule), 1);
    EXPECT_EQ(neither.Text(4), L"11010519491231002X");
    EXPECT_EQ(neither.Text(3), L"1949-12-31");

    // A date of another length, and a long number cut to its last 18.
    MergeCard other = BirthCard(L"19491231", L"9911010519491231002X");
    EXPECT_EQ(pxtest::ApplyRule(engine, other, rule), 1);
    EXPECT_EQ(other.Text(3), L"1949-12-31");
    EXPECT_EQ(other.Text(4), L"11010519491231002X");

    // No units, a last field without units, or another last field: nothing.
    MergeCard noUnits = BirthCard(L"1990-01-01", L"11010519491231002X");
    noUnits.card.vecRecogUnit.clear();
    EXPECT_EQ(pxtest::ApplyRule(engine, noUnits, rule), 0);
    MergeCard bare = BirthCard(L"1990-01-01", L"11010519491231002X");
    bare.card.vecOutPutResult.back().vecRecogUnit.clear();
    EXPECT_EQ(pxtest::ApplyRule(engine, bare, rule), 0);
    EXPECT_EQ(bare.Text(3), L"1990-01-01");
    MergeCard none;
    // A unit but no output field at all: there is no last field to take the number from.
    none.Unit(4, L"x");
    EXPECT_EQ(pxtest::ApplyRule(engine, none, rule), 0);
}

TEST(IdNumberRules, DigitCandidatesOfFirstUnit) {
    MergeCard c;
    c.Field(5, L"old");
    CRecogUnit& unit = c.Unit(5, L"");
    // First candidates are a, 1, b and second ones 7, X and a blank. The a gives way to 7, the 1
    // is taken before its X, and the third character is dropped, which makes 71.
    unit.recogInfo.vecResult = pxtest::BuildChars(L"a1b", pxtest::CharLayout(), {}, L"7X ");
    // The third character has no digit or X among its candidates.
    unit.recogInfo.vecResult[2].wCode[1] = L'c';
    COutputOptimizationProcess engine;
    // The source index 5 names both the unit read and the field written; the destination is left
    // at 0.
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(35, 0, 5, 0, 0)), 1);
    EXPECT_EQ(c.Text(5), L"71");

    // A unit marked this way is skipped, and its field keeps the text.
    c.card.vecRecogUnit[0].bRecog = true;
    c.card.vecOutPutResult[0].strResult = L"old";
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(35, 0, 5, 0, 0)), 0);
    EXPECT_EQ(c.Text(5), L"old");
    c.card.vecRecogUnit.clear();
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(35, 0, 5, 0, 0)), 0);
}

// Texts change places when S looks like an identification number and D does not. A known prefix in
// D, an empty text on either side or a D of 17 characters prevents it.
TEST(VehicleRules, ExchangeMisplacedIdentificationNumber) {
    struct Case {
        const wchar_t* s;
        const wchar_t* d;
        bool swapped;
    } cases[] = {{L"LFV2A21K8A3012345", L"京A12345X", true},
                 {L"LFV2A21K8A3012345", L"WDB12345", false},
                 {L"", L"京A12345X", false},
                 {L"LFV2A21K8A3012345", L"", false},
                 {L"LFV2A21K8A3012345", L"12345678901234567", false},
                 // Longer than D without a prefix; short without one.
                 {L"XYZ2A21K8A3012345", L"京A12345X", true},
                 {L"XYZ12", L"京A12345X", false},
                 // A short S with a prefix.
                 {L"LFV12", L"京A12345X", true}};
    COutputOptimizationProcess engine;
    for (const Case& t : cases) {
        MergeCard c;
        c.Field(1, t.s);
        c.Field(2, t.d);
        // The answer is 1 with or without an exchange, so only the two texts show what happened.
        EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(27, 4, 1, 4, 2)), 1);
        EXPECT_EQ(c.Text(1), t.swapped ? t.d : t.s) << CCommanfuncIDCard::ws2s(t.s);
        EXPECT_EQ(c.Text(2), t.swapped ? t.s : t.d);
    }
}

}  // namespace
