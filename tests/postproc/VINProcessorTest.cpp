// Vehicle identification numbers, engine numbers and registration dates.
#include <gtest/gtest.h>

#include "postproc/PostprocFields.h"
#include "postproc/vehicle/VINProcessor.h"

using namespace libPelvarodinex;
using posttest::FieldOf;
using posttest::UnitText;

namespace {

std::vector<OCR_RESULT> Chars(const std::wstring& text) { return pxtest::BuildChars(text); }

// FieldOf leaves nIndex at its default, so a test that needs particular field numbers sets them
// through this helper.
COutPutResult FieldWithIndex(const std::wstring& text, int index) {
    COutPutResult f = FieldOf(text);
    f.nIndex = index;
    return f;
}

}  // namespace

TEST(VIN, CheckRule) {
    struct Case {
        const wchar_t* text;
        int valid;
    };
    // The usual weights 8 7 6 5 4 3 2 10 0 9 8 7 6 5 4 3 2 give the first text a sum of 351, and
    // 351 mod 11 is 10, written X. The third sums to 359, remainder 7. The ninth weight is 0, so
    // replacing just that character, as rows two and four do, leaves the remainder alone and makes
    // the digit wrong.
    const Case cases[] = {
        {L"1M8GDM9AXKP042788", 1},   // remainder 10: 'X'
        {L"1M8GDM9A0KP042788", 0},
        {L"LSVAM4187C2184847", 1},   // remainder 7
        {L"LSVAM4180C2184847", 0},
        {L"LSVAM4187C218484", 0},    // 16 characters
        {L"LSVAM4187C218484I", 0},   // I never stands in a VIN
        {L"lSVAM4187C2184847", 0},   // lower case
    };
    CVINProcessor vin;
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = Chars(c.text);
        EXPECT_EQ(vin.CheckRule(chars), c.valid) << std::wstring(c.text);
    }
}

TEST(VIN, WindowAndLetterRepair) {
    CVINProcessor vin;
    // Nineteen characters hold three windows of 17; the one starting at index 2 is the VIN, and
    // the characters before it are removed from the vector itself.
    std::vector<OCR_RESULT> chars = Chars(L"A1LSVAM4187C2184847");
    EXPECT_EQ(vin.processMoreThen17(chars), 1);
    EXPECT_EQ(pxtest::BestCodes(chars), L"LSVAM4187C2184847");

    // Read as 1, the first character lowers the weighted sum from 359 to 343, remainder 2 against
    // the digit 7. L in its place restores 359 and the check holds.
    chars = Chars(L"1SVAM4187C2184847");
    EXPECT_EQ(vin.processSpecialLetters(chars), 1);
    EXPECT_EQ(pxtest::BestCodes(chars), L"LSVAM4187C2184847");

    // The remainder here is 5 while the ninth character is 1. The answer is still 1 with the text
    // untouched, so an answer of 1 does not prove that CheckRule would accept the text.
    chars = Chars(L"YV1SVAM4187C21848");  // wrong check digit, accepted prefix
    EXPECT_EQ(vin.processSpecialLetters(chars), 1);
    EXPECT_EQ(pxtest::BestCodes(chars), L"YV1SVAM4187C21848");
}

TEST(VIN, CandidateRepairKeepsTheClosestValidChange) {
    CVINProcessor vin;
    // '2' in position 11 read for the true '8' (second candidate, close).
    std::vector<OCR_RESULT> chars = Chars(L"LSVAM4187C2124847");
    // With 2 at index 12 the weighted sum is 323, remainder 4 against the digit 7. Putting 8 there
    // adds 6 * 6 = 36 and gives 359, remainder 7.
    chars[12].wCode[1] = L'8';
    chars[12].wScore[0] = 100;
    chars[12].wScore[1] = 120;  // (120 - 100) / 220 < 0.4
    EXPECT_EQ(vin.processSpecialLetters(chars), 1);
    EXPECT_EQ(pxtest::BestCodes(chars), L"LSVAM4187C2184847");

    // The same replacement would satisfy the check digit again; the score gap alone, 0.6 instead
    // of about 0.09, makes the repair fail and keeps the text.
    chars = Chars(L"LSVAM4187C2124847");
    chars[12].wCode[1] = L'8';
    chars[12].wScore[0] = 100;
    chars[12].wScore[1] = 400;  // 300 / 500: too far
    EXPECT_EQ(vin.processSpecialLetters(chars), 0);
    EXPECT_EQ(pxtest::BestCodes(chars), L"LSVAM4187C2124847");
}

TEST(VIN, EngineFieldSwapsWithVinField) {
    // Kind 0 exchanges the two fields, kind 6 with sub-ID 1 leaves them in place, and ProcessVIN
    // answers 1 for both. A caller cannot tell from the answer whether a swap took place.
    for (int kind : {0, 6}) {
        std::vector<COutPutResult> fields = {FieldWithIndex(L"ABC", 6), FieldWithIndex(L"LSVAM4187C2184847", 7)};
        // Two different confidences show that the value travels with the text when the fields are
        // exchanged.
        fields[0].nConfidence = 11;
        fields[1].nConfidence = 22;
        CIDCardTemplate tmpl;
        tmpl.nMainDocumentID = kind;
        tmpl.nSubID = 1;
        EXPECT_EQ(CVINProcessor().ProcessVIN(tmpl, fields, 0), 1);
        if (kind == 6) {
            EXPECT_EQ(UnitText(fields[0]), L"ABC");
            EXPECT_EQ(UnitText(fields[1]), L"LSVAM4187C2184847");
        } else {
            EXPECT_EQ(UnitText(fields[0]), L"LSVAM4187C2184847");
            EXPECT_EQ(UnitText(fields[1]), L"ABC");
            EXPECT_EQ(fields[0].nConfidence, 22);
            EXPECT_EQ(fields[1].nConfidence, 11);
        }
    }
}

TEST(VIN, ModelFieldGivesItsVin) {
    std::vector<COutPutResult> fields = {FieldWithIndex(L"ABC", 6), FieldWithIndex(L"X1M8GDM9AXKP042788", 5)};
    // The position has to follow the VIN into field 0. The source text has 18 characters, and its
    // leading X is cut off on the way.
    fields[1].rcPosition = {1, 2, 3, 4};
    CIDCardTemplate tmpl;
    EXPECT_EQ(CVINProcessor().ProcessVIN(tmpl, fields, 0), 1);
    EXPECT_EQ(UnitText(fields[0]), L"1M8GDM9AXKP042788");
    EXPECT_EQ(fields[0].rcPosition.right, 3);
    // Nothing anywhere: the engine step's answer.
    fields = {FieldWithIndex(L"ABC", 6)};
    EXPECT_EQ(CVINProcessor().ProcessVIN(tmpl, fields, 0), 0);
}

TEST(EngineNumber, LeadingCharactersLeftOfTheVinAreTrimmed) {
    // VIN boxes: width 10, step 14 from x = 100, so the limit is 100 - 48.
    pxtest::CharLayout vinLayout;
    vinLayout.left = 100;
    COutPutResult vinField = FieldOf(L"LSVAM4187C2184847", vinLayout);
    vinField.nIndex = 6;
    pxtest::CharLayout engineLayout;
    // X at 24 and Y at 38 lie left of the limit 52 and are removed. The 1 stands exactly at 52 and
    // stays, so the limit itself still belongs to the number.
    engineLayout.left = 24;  // lefts 24, 38, 52, 66 ...
    COutPutResult engine = FieldOf(L"XY123456", engineLayout);
    std::vector<COutPutResult> fields = {vinField, engine};
    CIDCardTemplate tmpl;
    EXPECT_EQ(CVINProcessor().ProcessEngineNo(tmpl, fields, 1), 1);
    EXPECT_EQ(UnitText(fields[1]), L"123456");

    // This field has one unit with no characters, which is not the same as a field without units.
    fields[1] = FieldOf(std::vector<std::vector<OCR_RESULT>>{{}});
    EXPECT_EQ(CVINProcessor().ProcessEngineNo(tmpl, fields, 1), 0);
}

namespace {

// Digits of a date at chosen left edges, 10 x 20 boxes.
COutPutResult DateField(const std::wstring& text, const std::vector<int>& lefts) {
    std::vector<OCR_RESULT> chars = pxtest::BuildChars(text);
    // lefts is indexed by character without a check, so it needs an entry for each character,
    // separators included.
    for (size_t i = 0; i < chars.size(); ++i) chars[i].rc = {lefts[i], 10, lefts[i] + 10, 30};
    return FieldOf(std::vector<std::vector<OCR_RESULT>>{chars});
}

}  // namespace

TEST(VehicleDate, RebuiltFromDigitPositions) {
    CIDCardTemplate tmpl;
    struct Case {
        std::wstring text;
        std::vector<int> lefts;
        int answer;
        std::wstring expect;
    };
    // Characters stand 14 apart from x = 5. In the second row the edges jump from 19 to 47, two
    // steps, which leaves the slot at 33 empty for the missing digit. An answer of 0 goes with
    // unchanged text.
    const Case cases[] = {
        {L"2016-03-12", {5, 19, 33, 47, 61, 75, 89, 103, 117, 131}, 1, L"20160312"},
        // The year's '1' lost: its slot is filled by the century rule.
        {L"206-03-12", {5, 19, 47, 61, 75, 89, 103, 117, 131}, 1, L"20160312"},
        {L"20-3-1", {5, 19, 33, 47, 61, 75}, 0, L"20-3-1"},  // three digits
        {L"12345", {5, 19, 33, 47, 61}, 0, L"12345"},
    };
    for (const Case& c : cases) {
        std::vector<COutPutResult> fields = {DateField(c.text, c.lefts)};
        EXPECT_EQ(CVINProcessor().ProcessDate(tmpl, fields, 0), c.answer) << c.text;
        EXPECT_EQ(UnitText(fields[0]), c.expect) << c.text;
    }
    // For this document the same date keeps its dashes although the answer is 1, so here too the
    // answer does not prove a rewrite.
    tmpl.nMainDocumentID = 6;
    tmpl.nSubID = 1;
    std::vector<COutPutResult> fields = {DateField(L"2016-03-12", cases[0].lefts)};
    EXPECT_EQ(CVINProcessor().ProcessDate(tmpl, fields, 0), 1);
    EXPECT_EQ(UnitText(fields[0]), L"2016-03-12");
}
