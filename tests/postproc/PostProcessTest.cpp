// The post-processing driver on small cards built in code: gathering,
// rectangles, confidences, derived fields, sorting, formatting, the sex
// field, the passport authority cut and the line repairs by field type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postproc/PostProcess.h"
#include "postproc/PostProcessCards.h"
#include "support/CharBuilders.h"
#include "support/MrzLines.h"

using namespace libPelvarodinex;
using pxtest::BestCodes;
using pxtest::BestText;
using pxtest::BuildChars;
using pxtest::Card;
using pxtest::CharLine;
using pxtest::Field;
using pxtest::Unit;

namespace {

// Distances out of 1000 whose margin (1 - d0 / d1) x 100 lies half-way
// between two integers, so that truncation is plain: 1000 - 10 s - 5 gives s.
uint16_t ForScore(int s) { return static_cast<uint16_t>(1000 - 10 * s - 5); }

std::vector<OCR_RESULT> Scored(const std::vector<int>& scores) {
    pxtest::CharLayout layout;
    layout.secondDistance = 1000;
    std::vector<uint16_t> d;
    for (int s : scores) d.push_back(ForScore(s));
    return BuildChars(std::wstring(scores.size(), L'A'), layout, d);
}

TEST(PostProcessConfidence, RunsCollapseOntoTheirHighestScore) {
    const struct {
        std::vector<std::vector<int>> units;
        int expected;
    } cases[] = {
        {{{90, 91}}, 91},
        // The run takes the count of the score before it: (50 + 91) / 2.
        {{{50}, {90, 91, 91}}, 70},
        {{{1, 1, 1, 2}, {50}}, 14},
        {{{1, 2, 3}}, 3},
        {{{40, 60}}, 50},
        {{{99, 99, 99}}, 99},
    };
    for (const auto& c : cases) {
        std::vector<COutPutResult> fields{Field(0)};
        for (const auto& u : c.units) fields[0].vecRecogUnit.push_back(Unit(0, Scored(u)));
        CPostProcess post;
        EXPECT_EQ(post.calcFieldConfidence(fields), 1);
        EXPECT_EQ(fields[0].nConfidence, c.expected) << c.expected;
    }
}

TEST(PostProcessConfidence, DegenerateDistancesCountAtZero) {
    auto chars = Scored({90});
    OCR_RESULT zero = chars[0];
    zero.wScore[0] = 0;
    zero.wScore[1] = 0;  // no second distance
    OCR_RESULT worse = chars[0];
    worse.wScore[0] = 500;
    worse.wScore[1] = 400;  // the best no better than the second
    OCR_RESULT perfect = chars[0];
    perfect.wScore[0] = 0;
    perfect.wScore[1] = 7;

    std::vector<COutPutResult> fields{Field(0), Field(1), Field(2), Field(3)};
    fields[0].vecRecogUnit.push_back(Unit(0, {chars[0], zero}));
    fields[1].vecRecogUnit.push_back(Unit(1, {chars[0], worse}));
    fields[2].vecRecogUnit.push_back(Unit(2, {perfect}));
    fields[3].vecRecogUnit.push_back(Unit(3, {}));
    fields[3].nConfidence = 55;
    CPostProcess().calcFieldConfidence(fields);
    EXPECT_EQ(fields[0].nConfidence, 45);
    EXPECT_EQ(fields[1].nConfidence, 45);
    EXPECT_EQ(fields[2].nConfidence, 100);
    EXPECT_EQ(fields[3].nConfidence, 0);
}

TEST(PostProcessDriver, GathersUnitsIntoTheFirstMatchingField) {
    auto card = Card({Unit(1, CharLine("AB"), {10, 20, 30, 40}), Unit(2, CharLine("CD"), {5, 25, 50, 35}),
                      Unit(1, CharLine("EF"), {40, 15, 60, 30}), Unit(9, CharLine("ZZ"))},
                     {Field(1), Field(2), Field(1)});
    card.vecOutPutResult[1].rcPosition = {1, 2, 3, 4};
    card.vecOutPutResult[2].rcPosition = {7, 7, 9, 9};
    card.vecOutPutResult[2].strResult = L"stale";
    CPostProcess post;
    EXPECT_EQ(post.RecogResultProcess(card, L"/nowhere/", 0), 1);
    EXPECT_EQ(post.m_strDataDirectory, L"/nowhere/");
    ASSERT_EQ(card.vecRecogUnit.size(), 4u);
    EXPECT_EQ(card.vecRecogUnit[3].strRecogResult, L"ZZ");

    // Sorted by number afterwards; the two fields numbered 1 in either order.
    const auto& fields = card.vecOutPutResult;
    ASSERT_EQ(fields.size(), 3u);
    const COutPutResult& first = fields[0].vecRecogUnit.empty() ? fields[1] : fields[0];
    const COutPutResult& second = fields[0].vecRecogUnit.empty() ? fields[0] : fields[1];
    ASSERT_EQ(first.vecRecogUnit.size(), 2u);
    EXPECT_EQ(first.strResult, L"ABEF");
    EXPECT_EQ(first.rcPosition.left, 10);
    EXPECT_EQ(first.rcPosition.top, 15);
    EXPECT_EQ(first.rcPosition.right, 60);
    EXPECT_EQ(first.rcPosition.bottom, 40);
    EXPECT_EQ(fields[2].strResult, L"CD");
    EXPECT_EQ(fields[2].rcPosition.left, 5);
    // The second field numbered 1 gets nothing and keeps its rectangle.
    EXPECT_TRUE(second.vecRecogUnit.empty());
    EXPECT_TRUE(second.strResult.empty());
    EXPECT_EQ(second.rcPosition.right, 9);
    EXPECT_EQ(second.nConfidence, 0);
}

TEST(PostProcessDriver, CardWithoutFields) {
    auto card = Card({Unit(0, CharLine("AB"))}, {});
    CPostProcess post;
    EXPECT_EQ(post.RecogResultProcess(card, L"", 0), 1);
    EXPECT_EQ(card.vecRecogUnit.size(), 1u);
    std::vector<COutPutResult> none;
    post.SpecialFieldProcess(card, none);
}

TEST(PostProcessDriver, SortsThenFormatsAndEmptyFieldsLoseConfidence) {
    COutPutResult date = Field(3, 4);
    date.bFormatResult = true;
    date.formatInfo.strInFormat = L"YYYYMMDD";
    date.formatInfo.strOutFormat = L"YYYY-MM-DD";
    COutPutResult empty = Field(0);
    auto card = Card({Unit(3, Scored({80, 80, 80, 80, 80, 80, 80, 80})), Unit(1, CharLine("X"))},
                     {date, Field(1), empty});
    // The date's characters spell 20120506.
    const std::wstring digits = L"20120506";
    for (size_t i = 0; i < digits.size(); ++i)
        card.vecRegion[0].vecLine[0].vecRecogUnit[0].recogInfo.vecResult[i].wCode[0] = digits[i];
    CPostProcess post;
    post.RecogResultProcess(card, L"", 0);
    const auto& fields = card.vecOutPutResult;
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].nIndex, 0);
    EXPECT_EQ(fields[1].nIndex, 1);
    EXPECT_EQ(fields[2].nIndex, 3);
    EXPECT_EQ(fields[2].strResult, L"2012-05-06");
    EXPECT_EQ(fields[2].nConfidence, 80);
    EXPECT_EQ(fields[0].nConfidence, 0);
}

TEST(PostProcessDerived, NameCodesAndLastMatch) {
    CIDCardTemplate card = Card({}, {Field(0), Field(1), Field(2)});
    card.vecOutPutResult[0].strResult = L"MNPF4585";
    card.vecOutPutResult[0].rcPosition = {1, 2, 3, 4};
    card.vecOutPutResult[0].nConfidence = 66;
    card.vecOutPutResult[2].strResult = L"ABCD";
    auto derive = [](int to, int type, int first, int last) {
        CDeriveUnit d;
        d.nIndex = to;
        d.nSrcRecogUnitIndex = 0;
        d.nType = type;
        d.nStartCharIndex = first;
        d.nEndCharIndex = last;
        return d;
    };
    // Field 1: a letter code, then nothing more. Field 2: longer than three
    // characters, so only its content type changes.
    card.vecDeriveUnit = {derive(1, 1, 0, 3), derive(1, 0, 4, 7), derive(2, 1, 0, 3), derive(2, 0, 4, 7)};
    card.vecOutPutResult[2].nContentType = 3;
    CPostProcess post;
    post.GetDeriveUnitContent(card);
    EXPECT_EQ(card.vecDeriveUnit[0].strResult, L"MNPF");
    EXPECT_EQ(card.vecDeriveUnit[1].nConfidence, 66);
    post.DeriveUnit2OutputUnit(card);
    EXPECT_EQ(card.vecOutPutResult[1].strResult, L"\u738B");
    EXPECT_EQ(card.vecOutPutResult[1].nConfidence, 66);
    EXPECT_EQ(card.vecOutPutResult[1].rcPosition.right, 3);
    EXPECT_EQ(card.vecOutPutResult[2].strResult, L"ABCD");
    EXPECT_EQ(card.vecOutPutResult[2].nContentType, 1);

    // Other kinds: every match writes, so the last one stays.
    CIDCardTemplate plain = Card({}, {Field(0), Field(1)});
    plain.vecOutPutResult[0].strResult = L"ABCDEFGH";
    plain.vecDeriveUnit = {derive(1, 0, 0, 1), derive(1, 2, 4, 6)};
    post.GetDeriveUnitContent(plain);
    post.DeriveUnit2OutputUnit(plain);
    EXPECT_EQ(plain.vecOutPutResult[1].strResult, L"EFG");
}

TEST(PostProcessSex, ByOutputLanguage) {
    const struct {
        const wchar_t* text;
        const wchar_t* english;
        const wchar_t* local;
    } cases[] = {
        {L"\u5973", L"F", L"\u5973"}, {L"\u7537", L"M", L"\u7537"}, {L"F", L"F", L"\u5973"},
        {L"M", L"M", L"\u7537"},      {L"X", L"", L""},             {L"", L"", L""},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode < 4; ++mode) {
            CPostProcess post;
            // Sets 4 and 6, or language 1, answer in English.
            post.m_nTemplateSet = mode == 1 ? 4 : mode == 2 ? 6 : 1;
            post.m_nLanguage = mode == 3 ? 1 : 2;
            std::vector<COutPutResult> fields{Field(0, 1), Field(1, 20)};
            fields[0].strResult = c.text;
            fields[1].strResult = L"X";
            post.SexPostProcess(fields);
            EXPECT_EQ(fields[0].strResult, mode == 0 ? c.local : c.english) << mode;
            EXPECT_EQ(fields[1].strResult, L"X");
        }
    }
}

TEST(PostProcessFields, PassportAuthorityStopsAtTheFirstWideGap) {
    pxtest::CharLayout layout;
    layout.width = 10;
    layout.height = 20;
    auto chars = BuildChars(L"ABCDE", layout);
    // Gaps after B: 10 (exactly half of 20, kept); after C: 11 (cut).
    for (size_t i = 2; i < chars.size(); ++i) {
        chars[i].rc.left += 6;
        chars[i].rc.right += 6;
    }
    for (size_t i = 3; i < chars.size(); ++i) {
        chars[i].rc.left += 7;
        chars[i].rc.right += 7;
    }
    COutPutResult authority = Field(0, 24);
    authority.vecRecogUnit = {Unit(0, chars), Unit(0, CharLine("XY"))};
    // Through the driver: nothing else runs on the field.
    CIDCardTemplate card = Card({}, {authority});
    CPostProcess post;
    post.SpecialFieldProcess(card, card.vecOutPutResult);
    const auto& units = card.vecOutPutResult[0].vecRecogUnit;
    EXPECT_EQ(units[0].strRecogResult, L"ABC");
    EXPECT_EQ(BestCodes(units[0].recogInfo.vecResult), L"ABC");
    EXPECT_EQ(units[1].strRecogResult, L"XY");
}

// Passport line 1 and line 2 fields whose line 2 has a birth-date '1' read
// as '7'; the repair runs when both fields ask for it.
TEST(PostProcessFields, PassportLinesRepairedWhenBothFieldsAskForIt) {
    const std::string good = pxtest::Td3Line2();
    std::string bad = good;
    bad[17] = '7';
    for (int line1Type : {8, 10, 42}) {
        for (int off = -1; off < 2; ++off) {
            COutPutResult l1 = Field(0, line1Type), l2 = Field(1, line1Type == 42 ? 43 : 9);
            l1.vecRecogUnit = {Unit(0, CharLine(pxtest::Td3Line1()))};
            l2.vecRecogUnit = {Unit(1, CharLine(bad))};
            if (off == 0) l1.bCheckMRZ = false;
            if (off == 1) l2.bCheckMRZ = false;
            CIDCardTemplate card = Card({}, {l1, l2});
            CPostProcess post;
            post.SpecialFieldProcess(card, card.vecOutPutResult);
            EXPECT_EQ(BestText(card.vecOutPutResult[1].vecRecogUnit[0].recogInfo.vecResult),
                      off < 0 ? good : bad)
                << line1Type << " " << off;
        }
    }
}

// Type 10 asks the line-1 repair to stop at 41; the last line-1 field of
// the card, passport or visa, decides for both repairs.
TEST(PostProcessFields, LastLineOneFieldDecidesTheStop) {
    std::string text = pxtest::Td3Line1("P<", "UTO", "ABCDE<<FGHI<JKL<<<X");
    text[42] = 'A';
    text[43] = 'B';
    const struct {
        std::vector<int> types;
        const char* tail;
    } cases[] = {{{10, 9}, "<AB"}, {{8, 9}, "<<<"}, {{10, 9, 25}, "<<<"}, {{8, 9, 20}, "<<<"},
                 {{25, 10, 9}, "<AB"}, {{10, 43, 42}, "<<<"}};
    for (const auto& c : cases) {
        std::vector<COutPutResult> fields;
        for (size_t i = 0; i < c.types.size(); ++i) {
            COutPutResult f = Field(static_cast<int>(i), c.types[i]);
            const bool line2 = c.types[i] == 9 || c.types[i] == 43;
            f.vecRecogUnit = {Unit(f.nIndex, CharLine(line2 ? pxtest::Td3Line2() : text))};
            fields.push_back(f);
        }
        CIDCardTemplate card = Card({}, fields);
        CPostProcess().SpecialFieldProcess(card, card.vecOutPutResult);
        // The passport line 1 is the last field of type 8, 10 or 42.
        int line1 = -1;
        for (size_t i = 0; i < c.types.size(); ++i)
            if (c.types[i] == 8 || c.types[i] == 10 || c.types[i] == 42) line1 = static_cast<int>(i);
        ASSERT_GE(line1, 0);
        const auto& chars = card.vecOutPutResult[static_cast<size_t>(line1)].vecRecogUnit[0].recogInfo.vecResult;
        EXPECT_EQ(BestText(chars).substr(41), c.tail) << c.types[0] << c.types[1] << c.types[2 % c.types.size()];
    }
}

TEST(PostProcessFields, VisaLinesTrimmedWhateverTheirFlags) {
    COutPutResult l1 = Field(0, 25), l2 = Field(1, 26);
    l1.vecRecogUnit = {Unit(0, CharLine(pxtest::Td3Line1("V<", "UTO", "ERIKSSON<<ANNA").substr(0, 38)))};
    l2.vecRecogUnit = {Unit(1, CharLine(pxtest::VisaLine2()))};
    l1.bCheckMRZ = false;
    l2.bCheckMRZ = false;
    CIDCardTemplate card = Card({}, {l1, l2});
    CPostProcess().SpecialFieldProcess(card, card.vecOutPutResult);
    EXPECT_EQ(card.vecOutPutResult[0].vecRecogUnit[0].recogInfo.vecResult.size(), 36u);
    EXPECT_EQ(BestText(card.vecOutPutResult[1].vecRecogUnit[0].recogInfo.vecResult), pxtest::VisaLine2());
}

TEST(PostProcessFields, FieldsWithoutUnitsAreSkipped) {
    // A type-7 field of two units keeps the one that verifies; an empty
    // passport line-2 field does not start the repair.
    COutPutResult id = Field(0, 7), l1 = Field(1, 8), l2 = Field(2, 9);
    id.vecRecogUnit = {Unit(0, CharLine("12345")), Unit(0, CharLine("440304198503124575"))};
    for (auto& u : id.vecRecogUnit) u.recogInfo.locateInfo.nMinElementNum = 18;
    l1.vecRecogUnit = {Unit(1, CharLine(pxtest::Td3Line1()))};
    CIDCardTemplate card = Card({}, {id, l1, l2});
    CPostProcess().SpecialFieldProcess(card, card.vecOutPutResult);
    ASSERT_EQ(card.vecOutPutResult[0].vecRecogUnit.size(), 1u);
    EXPECT_EQ(BestText(card.vecOutPutResult[0].vecRecogUnit[0].recogInfo.vecResult), "440304198503124575");
    EXPECT_EQ(BestText(card.vecOutPutResult[1].vecRecogUnit[0].recogInfo.vecResult), pxtest::Td3Line1());
}

// Travel-document lines: candidates by the first letter of line 1, and the
// line-2 field repaired with the best candidate's relaxed pattern.
TEST(PostProcessFields, TravelLinesPickPatternsByFirstLetter) {
    const std::string line1 = "CRH1234567890123456789F1234567";
    // Position 3 read '0' with 'O' second; position 19 'T' with '7' second,
    // so that either of the two relaxed line-2 patterns is met.
    std::string text2 = "ABC0EFGHIJKLMNOPQRST1234567890";
    for (const char* first : {"C", "P", "X"}) {
        for (int minElements : {0, 31}) {
            auto chars2 = CharLine(text2);
            chars2[3].wCode[1] = 'O';
            chars2[19].wCode[1] = '7';
            COutPutResult l1 = Field(0, 42), l2 = Field(1, 43);
            l1.vecRecogUnit = {Unit(0, CharLine(first + line1.substr(1)))};
            l2.vecRecogUnit = {Unit(1, chars2)};
            l2.vecRecogUnit[0].recogInfo.bMatchRegExp = true;
            l2.vecRecogUnit[0].recogInfo.locateInfo.nMinElementNum = minElements;
            l1.bCheckMRZ = false;  // keep the passport repair out of it
            CIDCardTemplate card = Card({}, {l1, l2});
            CPostProcess post;
            post.SpecialFieldProcess(card, card.vecOutPutResult);
            const size_t expected = first[0] == 'C' ? 2u : first[0] == 'P' ? 6u : 0u;
            EXPECT_EQ(post.m_vecCandidate.size(), expected) << first;
            const auto& info = card.vecOutPutResult[1].vecRecogUnit[0].recogInfo;
            const bool repaired = first[0] != 'X' && minElements == 0 && first[0] == 'C';
            EXPECT_EQ(info.vecResult[3].wCode[0], repaired ? 'O' : '0') << first << minElements;
            EXPECT_EQ(info.vecResultBeforeRepair.empty(), !repaired) << first << minElements;
            // The template's own pattern is left as it was.
            EXPECT_TRUE(info.charOrder.empty());
        }
    }
}

}  // namespace
