// Identity numbers and the validity period of the national card. Valid
// numbers were computed by hand from the MOD 11-2 weights and the Hong Kong
// check rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postproc/IDNumber.h"
#include "support/MrzLines.h"

using namespace libPelvarodinex;
using pxtest::BestText;
using pxtest::CharLine;

namespace {

const std::string kValid = "440304198503124575";
// Both verify; the second is kOther with its '7' at 13 read as '1'.
const std::string kOther = "320102198808171232";
const std::string kOtherMisread = "320102198808111232";

COutPutResult FieldOf(const std::vector<std::vector<OCR_RESULT>>& units, int minElements = 18) {
    COutPutResult field;
    for (const auto& chars : units) {
        CRecogUnit unit;
        unit.recogInfo.vecResult = chars;
        unit.recogInfo.locateInfo.nMinElementNum = minElements;
        field.vecRecogUnit.push_back(unit);
    }
    return field;
}

TEST(IDNumber, Verify) {
    CIDNumber id;
    EXPECT_EQ(id.VerifyIDNumber(CharLine(kValid), 0, 17), 1);
    EXPECT_EQ(id.VerifyIDNumber(CharLine("11010519491231002X"), 0, 17), 1);
    EXPECT_EQ(id.VerifyIDNumber(CharLine(pxtest::SpoilDigit(kValid, 17)), 0, 17), 0);
    EXPECT_EQ(id.VerifyIDNumber(CharLine("9" + kValid), 1, 18), 1);
    EXPECT_EQ(id.VerifyIDNumber(CharLine(kValid), -1, 16), 0);
    EXPECT_EQ(id.VerifyIDNumber(CharLine(kValid), 0, 16), 0);
    EXPECT_EQ(id.VerifyIDNumber(CharLine(kValid), 1, 18), 0);
    // Characters below '0' count negative: a negative sum never verifies.
    for (char check : std::string("10X98765432"))
        EXPECT_EQ(id.VerifyIDNumber(CharLine(std::string(17, ' ') + check), 0, 17), 0) << check;
}

TEST(IDNumber, ConfirmDateCorrect) {
    CIDNumber id;
    auto chars = CharLine("440304098503124575");
    EXPECT_EQ(id.ConfirmDateCorrect(chars), 1);
    EXPECT_EQ(BestText(chars).substr(6, 4), "1985");
    chars = CharLine("440304091203124575");
    id.ConfirmDateCorrect(chars);
    EXPECT_EQ(BestText(chars).substr(6, 4), "2012");
    // Month and day take their first fitting candidate; an 'X' inside takes
    // its first candidate from '1' to ':'.
    chars = CharLine("4403X4198573824575");
    chars[10].wCode[1] = '8';
    chars[10].wCode[2] = '0';
    chars[12].wCode[1] = '3';
    chars[4].wCode[1] = 'A';
    chars[4].wCode[2] = '0';
    chars[4].wCode[3] = '9';
    id.ConfirmDateCorrect(chars);
    EXPECT_EQ(BestText(chars), "440394198503324575");
    chars = CharLine("4403X4198503124575");
    id.ConfirmDateCorrect(chars);
    EXPECT_EQ(BestText(chars)[4], '1');
    // Fifteen characters: month at 8, day at 10.
    chars = CharLine("440304857352457");
    chars[8].wCode[1] = '0';
    chars[10].wCode[1] = '2';
    id.ConfirmDateCorrect(chars);
    EXPECT_EQ(BestText(chars), "440304850322457");
}

TEST(IDNumber, Modify) {
    CIDNumber id;
    // A valid number is left alone and answers 0.
    auto chars = CharLine(kValid);
    EXPECT_EQ(id.ModifyIDNumber(chars, 1), 0);
    EXPECT_EQ(BestText(chars), kValid);
    // Twenty characters: the first window that verifies.
    chars = CharLine("7" + kValid + "3");
    EXPECT_EQ(id.ModifyIDNumber(chars, 2), 1);
    EXPECT_EQ(BestText(chars), kValid);
    // No window: cut to 18 and repaired as such.
    chars = CharLine("440304198503124515" + std::string("77"));
    EXPECT_EQ(id.ModifyIDNumber(chars, 1), 1);
    EXPECT_EQ(BestText(chars), kValid);
    // A '7' read as '1' is found by mode 1, not by mode 2.
    chars = CharLine(kOtherMisread);
    EXPECT_EQ(id.ModifyIDNumber(chars, 2), 0);
    EXPECT_EQ(BestText(chars), kOtherMisread);
    EXPECT_EQ(id.ModifyIDNumber(chars, 1), 1);
    EXPECT_EQ(BestText(chars), kOther);
    // Seventeen characters: the end with the larger distances goes.
    chars = CharLine("44030485031245" + std::string("7XY"));
    chars[15].wScore[0] = 900;
    EXPECT_EQ(id.ModifyIDNumber(chars, 1), 0);
    EXPECT_EQ(BestText(chars), "440304850312457");
    chars = CharLine("XY440304850312457");
    chars[0].wScore[0] = 900;
    id.ModifyIDNumber(chars, 1);
    EXPECT_EQ(BestText(chars), "440304850312457");
    std::vector<OCR_RESULT> none;
    EXPECT_EQ(id.ModifyIDNumber(none, 1), 0);
}

TEST(IDNumber, CheckDropsFailingUnits) {
    CIDNumber id;
    COutPutResult field = FieldOf({CharLine("12AB"), CharLine(kOtherMisread), CharLine(kValid)});
    id.CheckIDNumber(field);
    ASSERT_EQ(field.vecRecogUnit.size(), 1u);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), kValid);
    // Mode 2 (minimum not 15) cannot mend the '7'; the last unit stays.
    field = FieldOf({CharLine("12AB"), CharLine(kOtherMisread)}, 18);
    id.CheckIDNumber(field);
    ASSERT_EQ(field.vecRecogUnit.size(), 1u);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), kOtherMisread);
    field = FieldOf({CharLine(kOtherMisread), CharLine("12AB")}, 15);
    id.CheckIDNumber(field);
    ASSERT_EQ(field.vecRecogUnit.size(), 1u);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), kOther);
    COutPutResult empty;
    id.CheckIDNumber(empty);
}

TEST(HongKongNumber, VerifyEx) {
    hk_id_number_verify hk;
    auto chars = CharLine("A123456(3)");
    EXPECT_TRUE(hk.verifyEx(chars));
    EXPECT_EQ(BestText(chars), "A123456(3)");
    chars = CharLine("AB987654(3)");
    EXPECT_TRUE(hk.verifyEx(chars));
    EXPECT_EQ(BestText(chars), "AB987654(3)");
    // Noise before the number, parentheses misread, the check digit second.
    chars = CharLine("xA123456CBL");
    chars[9].wCode[1] = '3';
    EXPECT_TRUE(hk.verifyEx(chars));
    EXPECT_EQ(BestText(chars), "A123456(3)");
    chars = CharLine("A123456(4)");
    EXPECT_FALSE(hk.verifyEx(chars));
    EXPECT_EQ(BestText(chars), "A123456(4)");
    chars = CharLine("123456(3)");
    EXPECT_FALSE(hk.verifyEx(chars));
    COutPutResult field = FieldOf({CharLine("A123456(3)")});
    EXPECT_EQ(hk.process(field), 1);
    COutPutResult empty;
    EXPECT_EQ(hk.process(empty), 0);
}

TEST(IssueExpiryDate, Lengths) {
    CSIDIssueExpiryDate check;
    COutPutResult field = FieldOf({CharLine("2012050620220506")});
    EXPECT_EQ(check.CheckSIDIssueExpiryDate(field), -1);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), "2012050620220506");
    COutPutResult empty;
    EXPECT_EQ(check.CheckSIDIssueExpiryDate(empty), -1);
    field = FieldOf({CharLine(std::wstring(L"20120506-长期"))});
    EXPECT_EQ(check.CheckSIDIssueExpiryDate(field), 0);
    field = FieldOf({CharLine("20120506-20220506")});
    EXPECT_EQ(check.CheckSIDIssueExpiryDate(field), 0);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), "20120506-20220506");
}

TEST(IssueExpiryDate, Repairs) {
    CSIDIssueExpiryDate check;
    // Expiry year 2028 after 2012: the second candidate of its last digit gives ten years.
    COutPutResult field = FieldOf({CharLine("20120506-20280506")});
    field.vecRecogUnit[0].recogInfo.vecResult[12].wCode[1] = '2';
    check.CheckSIDIssueExpiryDate(field);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), "20120506-20220506");
    // No candidate fits: the less certain last digit takes the other.
    field = FieldOf({CharLine("20120506-20280506")});
    {
        auto& d = field.vecRecogUnit[0].recogInfo.vecResult;
        d[3].wCode[1] = '4';
        d[3].wCode[2] = '0';
        d[12].wCode[1] = '6';
        d[12].wCode[2] = '1';
        d[12].wScore[0] = 300;
    }
    check.CheckSIDIssueExpiryDate(field);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), "20120506-20220506");
    // Year digits: "2" then a third digit above 4 take fitting candidates.
    field = FieldOf({CharLine("28920506-20090506")});
    auto& c = field.vecRecogUnit[0].recogInfo.vecResult;
    c[1].wCode[3] = '0';
    c[2].wCode[1] = '1';
    check.CheckDateFormat(field);
    EXPECT_EQ(BestText(c).substr(0, 4), "2012");
    EXPECT_EQ(c[1].wCode[3], '8');
    // A first digit read 'Z' before '0' becomes '2'.
    field = FieldOf({CharLine("Z0120506-20220506")});
    field.vecRecogUnit[0].recogInfo.vecResult[0].wCode[1] = 'O';
    check.CheckDateFormat(field);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult).substr(0, 4), "2012");
    // Months and days shared by both dates: the less certain side gives way.
    field = FieldOf({CharLine("20120506-20221506")});
    field.vecRecogUnit[0].recogInfo.vecResult[13].wScore[0] = 300;
    check.CheckSIDIssueExpiryDate(field);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), "20120506-20220506");
    field = FieldOf({CharLine("20120546-20220506")});
    check.CheckSIDIssueExpiryDate(field);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), "20120506-20220506");
    // 29 February keeps its own expiry day.
    field = FieldOf({CharLine("20120229-20220228")});
    check.CheckSIDIssueExpiryDate(field);
    EXPECT_EQ(BestText(field.vecRecogUnit[0].recogInfo.vecResult), "20120229-20220228");
}

TEST(IssueExpiryDate, DigitRules) {
    CSIDIssueExpiryDate check;
    COutPutResult field = FieldOf({CharLine("20127596-20220506")});
    auto& c = field.vecRecogUnit[0].recogInfo.vecResult;
    c[4].wCode[1] = '1';
    c[5].wCode[1] = '2';
    c[6].wCode[1] = '8';
    c[6].wCode[2] = '3';
    c[7].wCode[1] = '1';
    check.CheckMonthEx(field, 4, 5);
    check.CheckDayEx(field, 6, 7);
    EXPECT_EQ(BestText(c).substr(4, 4), "1231");
    EXPECT_EQ(c[4].wCode[1], '7');
    EXPECT_EQ(check.CheckMonthEx(field, 4, 40), -1);
}

TEST(CharConfidence, SecondDistanceZero) {
    OCR_RESULT r{};
    r.wScore[0] = 100;
    r.wScore[1] = 0;
    EXPECT_EQ(CharConfidence(r), 0);
    r.wScore[1] = 400;
    EXPECT_EQ(CharConfidence(r), 75);
    r.wScore[1] = 300;
    EXPECT_EQ(CharConfidence(r), 66);
}

}  // namespace
