// The commercial-code table and the vehicle-type list: their files, their
// lookups and the rules that use them.
#include <gtest/gtest.h>

#include "postproc/merge/ChineseCommercialCode.h"
#include "postproc/merge/MergeFixture.h"
#include "postproc/merge/Vehicle.h"
#include "support/DictWriter.h"

using namespace libPelvarodinex;
using pxtest::MergeCard;

namespace {

// Checks two dictionary files, first through the classes that load them and then through the
// engine's rules. A test writes a small UTF-16 file into a temporary directory, loads it and looks
// texts up; the rule tests pass the engine that directory instead. A loaded table is kept until
// Free, so a changed file has no effect before that. The vehicle list is shared by all objects of
// its class, which is why its fixture frees it after each test.
class CommercialCodes : public pxtest::TempDirTest {
protected:
    std::wstring Path() { return CCommanfuncIDCard::s2ws(dir.file("chinese_commercial_code.txt")); }
    void WriteTable() {
        pxtest::DictOptions opt;
        // The last line, 2222, has no line end and is still read, unlike the last line of the
        // vehicle list.
        opt.lastLineEnded = false;
        // Next to plain lines this holds a second 3456, which does not replace the first, codes of
        // three and five digits, and 4444 with one column too few.
        ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("chinese_commercial_code.txt"),
                                           {L"3456,甲,乙", L"7890,,丙", L"1111,丁,", L"3456,X,Y", L"123,a,b",
                                            L"12345,a,b", L"4444,ab", L"2222,戊,己"},
                                           opt));
    }
};

TEST_F(CommercialCodes, FileLinesAndMapping) {
    CChineseCommercialCode table;
    // A failed load is not remembered: the same object loads once the file exists.
    EXPECT_EQ(table.loadData(Path().c_str()), 0);
    WriteTable();
    EXPECT_EQ(table.loadData(Path().c_str()), 1);

    std::wstring codes = L"12 3456 7890";
    std::wstring out = L"old";
    // Edits codes in place: the leading 12 and the blanks go, then 3456 gives 乙 and 7890 gives 丙.
    EXPECT_TRUE(table.mapCode(codes, 1, out));
    EXPECT_EQ(codes, L"34567890");
    EXPECT_EQ(out, L"乙丙");
    codes = L"3456789011112222";
    // A blank column gives a space, so each code found keeps its place in out.
    EXPECT_TRUE(table.mapCode(codes, 0, out));
    // Column 0 of 7890 and column 1 of 1111 are blank.
    EXPECT_EQ(out, L"甲 丁戊");
    EXPECT_TRUE(table.mapCode(codes, 1, out));
    EXPECT_EQ(out, L"乙丙 己");
    // Codes that are not in the table, or too few digits.
    codes = L"44440123";
    // True does not mean a hit: neither 4444 nor 0123 is found, and both add nothing to out.
    EXPECT_TRUE(table.mapCode(codes, 1, out));
    EXPECT_EQ(out, L"");
    codes = L"3456789";
    // Seven digits fail and leave codes empty, whereas the bad column below fails with codes
    // untouched.
    EXPECT_FALSE(table.mapCode(codes, 1, out));
    EXPECT_EQ(codes, L"");
    codes = L"34567890";
    EXPECT_FALSE(table.mapCode(codes, 2, out));
    EXPECT_EQ(codes, L"34567890");

    // Loaded once; Free lets the next load read again.
    ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("chinese_commercial_code.txt"), {L"3456,子,丑"}));
    // Answers 1 without reading the new file, so 3456 still gives 乙.
    EXPECT_EQ(table.loadData(Path().c_str()), 1);
    codes = L"34563456";
    table.mapCode(codes, 1, out);
    EXPECT_EQ(out, L"乙乙");
    table.Free();
    EXPECT_EQ(table.loadData(Path().c_str()), 1);
    table.mapCode(codes, 1, out);
    EXPECT_EQ(out, L"丑丑");
}

TEST_F(CommercialCodes, Rules) {
    MergeCard c;
    c.Field(1, L"12 3456 7890");
    c.Field(2, L"old");
    COutputOptimizationProcess engine;
    const CStdStringW data = pxtest::DataDir(dir);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(37, 4, 1, 4, 2), data), 0);
    EXPECT_EQ(c.Text(1), L"12 3456 7890");
    WriteTable();
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(37, 4, 1, 4, 2), data), 1);
    EXPECT_EQ(c.Text(1), L"34567890");
    EXPECT_EQ(c.Text(2), L"乙丙");

    // 38: a character matching neither column takes column 1.
    c.card.vecOutPutResult[1].strResult = L"乙X";
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(38, 4, 1, 4, 2), data), 1);
    EXPECT_EQ(c.Text(2), L"乙丙");
    EXPECT_EQ(c.Text(1), L"34567890");
    c.card.vecOutPutResult[1].strResult = L"甲X";
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(38, 4, 1, 4, 2), data), 1);
    EXPECT_EQ(c.Text(2), L"甲丙");
    // Lengths differ and column 1 has a blank: D becomes column 1.
    c.card.vecOutPutResult[0].strResult = L"78901111";
    c.card.vecOutPutResult[1].strResult = L"Z";
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(38, 4, 1, 4, 2), data), 1);
    EXPECT_EQ(c.Text(2), L"丙 ");
}

class VehicleTypes : public pxtest::TempDirTest {
protected:
    // Any object can free the shared list; left filled, it would make the next test's load succeed
    // without a file.
    void TearDown() override { CVehicle().Free(); }
};

TEST_F(VehicleTypes, FileLines) {
    CVehicle vehicle;
    const std::wstring path = CCommanfuncIDCard::s2ws(dir.file("VehicleType.txt"));
    EXPECT_EQ(vehicle.LoadVehicleType(path), 0);
    pxtest::DictOptions opt;
    opt.lastLineEnded = false;
    // Only CR LF ends a line here, so the lone CR joins 货车 and 客车 into one entry.
    opt.loneCrAfterLine = 2;
    ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("VehicleType.txt"), {L"小型 轿车", L"", L"货车", L"客车", L"tail"}, opt));
    EXPECT_EQ(vehicle.LoadVehicleType(path), 1);
    // Five lines give three entries: two are joined and the unended tail is dropped. The empty
    // line counts, and the blank inside the first is removed.
    ASSERT_EQ(CVehicle::m_vecRightType.size(), 3u);
    EXPECT_EQ(CVehicle::m_vecRightType[0], L"小型轿车");
    EXPECT_EQ(CVehicle::m_vecRightType[1], L"");
    EXPECT_EQ(CVehicle::m_vecRightType[2], L"货车\r客车");
    // The list is class-wide.
    EXPECT_EQ(CVehicle().LoadVehicleType(L"/nonexistent"), 1);
}

TEST_F(VehicleTypes, ChoiceAndRule) {
    CVehicle::m_vecRightType = {L"小型轿车", L"重型货车", L"大型客车"};
    // Goes with the list filled by hand: without this flag the rule would look for a file in the
    // empty directory and answer 0.
    CVehicle::bLoadVehicleTypeFile = true;
    CVehicle vehicle;
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"小型桥车", 0), L"小型轿车");
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"重货车", 0), L"重型货车");
    // The best (150 for three of four aligned) below the threshold: the last.
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"小型桥车", 151), L"大型客车");
    // A score equal to the threshold is enough.
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"小型桥车", 150), L"小型轿车");
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"xyz", 1), L"大型客车");
    EXPECT_EQ(vehicle.GetMaxMatchVehicleTypeIndex(L"xyz", 0), -1);

    MergeCard c;
    c.Field(1, L"xyz");
    c.Field(2, L"old");
    COutputOptimizationProcess engine;
    const CStdStringW data = pxtest::DataDir(dir);
    CMergeUnit rule = pxtest::Rule(40, 4, 1, 4, 2);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 1);
    EXPECT_EQ(c.Text(2), L"old");
    // With no match D kept its text until now; at 10 the last entry is taken instead.
    rule.nProcessPos = 10;
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 1);
    EXPECT_EQ(c.Text(2), L"大型客车");

    // An empty list chooses nothing; a missing file answers 0 until it is there.
    CVehicle::m_vecRightType.clear();
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"xyz", 10), L"");
    // Resets the class-wide flag through the engine, so the next rule has to find the file again.
    engine.Free();
    EXPECT_FALSE(CVehicle::bLoadVehicleTypeFile);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 0);
    ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("VehicleType.txt"), {L"挂车"}));
    EXPECT_EQ(pxtest::ApplyRule(engine, c, rule, data), 1);
    EXPECT_EQ(c.Text(2), L"挂车");
}

}  // namespace
