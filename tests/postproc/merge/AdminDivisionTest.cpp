// The administrative-division trees and the address check against the
// division an identity number names.
#include <gtest/gtest.h>

#include "postproc/merge/AdminDivisionTesting.h"
#include "postproc/merge/MergeFixture.h"
#include "support/DictWriter.h"

using namespace libPelvarodinex;

namespace {

// Two provinces; the second is only there when a closing ':' line follows.
const std::vector<std::wstring> kNames = {L":河北省", L"#石家庄市", L"长安区", L"正定县", L"#保定市",
                                          L"竞秀区",  L"满城区",    L":山西省", L"#太原市", L"小店区"};
// Each line belongs to the name on the same line of kNames. The number 130123 is read as 13, 01,
// 23 and leads to 河北省, 石家庄市, 正定县; 竞秀区 is 130602.
const std::vector<std::wstring> kCodes = {L":13", L"#01", L"02", L"23", L"#06",
                                          L"02",  L"07",  L":14", L"#01", L"05"};

class AdminDivision : public pxtest::TempDirTest {
protected:
    void WriteFiles(bool closed) {
        std::vector<std::wstring> names = kNames;
        std::vector<std::wstring> codes = kCodes;
        // The closing line goes into both files, because names and codes must keep the same number
        // of lines.
        if (closed) {
            names.push_back(L":");
            codes.push_back(L":");
        }
        ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("AdminDiv.txt"), names));
        ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("AdminDivCode.txt"), codes));
    }
    // The address after the check, with the check's answer.
    int Check(const std::wstring& id, std::wstring& address) {
        CStdStringW number = id;
        CStdStringW text = address;
        const int r = checker.IDCheckAddressProcess(&number, &text, pxtest::DataDir(dir));
        // The text is copied back whatever the answer is, so a test can also show that a refused
        // address stays unchanged.
        address = text;
        return r;
    }
    // Each test gets its own checker with nothing loaded; within one test the trees stay in memory
    // between calls.
    IDCheckAddress checker;
};

TEST_F(AdminDivision, TreesStayParallel) {
    // A city line with no county before the next one is dropped, and so is
    // a province's only city when no county follows it.
    ASSERT_TRUE(pxtest::WriteUtf16Dict(dir.file("a.txt"), {L":甲 省", L"#空市", L"#乙市", L"丙县", L":丁省",
                                                            L"#戊市", L":"}));
    EXPECT_EQ(checker.LoadAdminDivFile(CCommanfuncIDCard::s2ws(dir.file("a.txt"))), 0);
    const std::vector<CProvince>& tree = checker.Names();
    ASSERT_EQ(tree.size(), 2u);
    // The blank inside the name is removed by the reader.
    EXPECT_EQ(tree[0].name, L"甲省");
    ASSERT_EQ(tree[0].vecCity.size(), 1u);
    EXPECT_EQ(tree[0].vecCity[0].name, L"乙市");
    ASSERT_EQ(tree[0].vecCity[0].vecCounty.size(), 1u);
    EXPECT_EQ(tree[0].vecCity[0].vecCounty[0].name, L"丙县");
    EXPECT_EQ(tree[1].name, L"丁省");
    EXPECT_TRUE(tree[1].vecCity.empty());
    EXPECT_EQ(checker.LoadAdminDivFile(CCommanfuncIDCard::s2ws(dir.file("missing.txt"))), 1);

    WriteFiles(true);
    checker.LoadAdminDivFiles(pxtest::DataDir(dir));
    ASSERT_TRUE(checker.IsLoaded());
    // Names and codes are found by the same indices, so a branch dropped from one tree must be
    // missing from the other too. The sizes are asserted before the loops index both.
    ASSERT_EQ(checker.Names().size(), checker.Codes().size());
    for (size_t p = 0; p < checker.Names().size(); ++p) {
        ASSERT_EQ(checker.Names()[p].vecCity.size(), checker.Codes()[p].vecCity.size());
        for (size_t c = 0; c < checker.Names()[p].vecCity.size(); ++c)
            EXPECT_EQ(checker.Names()[p].vecCity[c].vecCounty.size(), checker.Codes()[p].vecCity[c].vecCounty.size());
    }
    int city = -1;
    int county = -1;
    // 正定县 is found under city 0 with 1 as the second argument, and both positions are handed back.
    EXPECT_EQ(checker.FindCountyInProvince(0, 1, L"正定县", city, county), 0);
    EXPECT_EQ(city, 0);
    EXPECT_EQ(county, 1);
    EXPECT_EQ(checker.FindCountyInProvince(0, 0, L"小店区", city, county), 1);
    // 保定 is found without its 市. It stands at city 1: the search succeeds with 0 as the second
    // argument and fails with 1, its own index.
    EXPECT_EQ(checker.FindCityInProvince(0, 0, L"保定"), 0);
    EXPECT_EQ(checker.FindCityInProvince(0, 1, L"保定"), 1);
}

TEST_F(AdminDivision, AgeRuleAndMissingFiles) {
    std::wstring address = L"河北省石家庄市长按区";
    // Born 1964: not checked, and nothing is read.
    EXPECT_EQ(Check(L"130102196401011234", address), 5);
    EXPECT_FALSE(checker.IsLoaded());
    // Born in 1965, the number passes the age rule, but the files are missing and the answer is 1.
    // The next number is too short to hold a birth year and gets the same answer.
    EXPECT_EQ(Check(L"130102196501011234", address), 1);
    EXPECT_EQ(Check(L"1301021", address), 1);
    WriteFiles(true);
    // The earlier failures do not stick: once the files exist, the same checker loads them and
    // repairs 按 to 安.
    EXPECT_EQ(Check(L"130102196501011234", address), 0);
    EXPECT_TRUE(checker.IsLoaded());
    EXPECT_EQ(address, L"河北省石家庄市长安区");
}

TEST_F(AdminDivision, Shapes) {
    WriteFiles(true);
    // The county code decides what may be repaired. With 130123 a misread 正锭县 becomes 正定县, and a
    // misread province is put right when the county fits. 竞秀区 belongs to city 06, so it is refused
    // under 130102, with -1 when the city is left out and 1 when it is written. A county ending in
    // 区 instead of 县 gives 4.
    struct Case {
        const char* name;
        const wchar_t* id;
        const wchar_t* address;
        int answer;
        const wchar_t* expected;
    } cases[] = {
        {"cityAndProvinceShort", L"130102196501011234", L"河北省石家庄市长按区建设路1号", 0,
         L"河北省石家庄市长安区建设路1号"},
        {"countyFound", L"130102196501011234", L"河比省石家庄市长安区5号", 0, L"河北省石家庄市长安区5号"},
        {"lateDistrict", L"130102196501011234", L"河北省石家庄市ABCDEFGHIJ区", 1, L"河北省石家庄市ABCDEFGHIJ区"},
        {"provinceCounty", L"130123196501011234", L"河比省正定县XX村", 0, L"河北省正定县XX村"},
        {"provinceCountyLoose", L"130123196501011234", L"河北省正锭县XX村", 0, L"河北省正定县XX村"},
        {"otherCityProvinceCounty", L"130102196501011234", L"河北省竞秀区XX", -1, L"河北省竞秀区XX"},
        {"otherCityFullShape", L"130102196501011234", L"河北省石家庄市竞秀区XX", 1, L"河北省石家庄市竞秀区XX"},
        {"markDiffers", L"130123196501011234", L"河北省正定区XX", 4, L"河北省正定区XX"},
        {"noCountyMark", L"130123196501011234", L"河北省正定", 1, L"河北省正定"},
        {"cityWithoutProvince", L"130102196501011234", L"石家庄市长安区XX", 1, L"石家庄市长安区XX"},
        {"unlistedCode", L"139902196501011234", L"河北省正定县", 3, L"河北省正定县"},
        {"shortNumber", L"1301", L"河北省正定县", 3, L"河北省正定县"},
        {"secondProvince", L"140105196501011234", L"山西省太原市小店区", 0, L"山西省太原市小店区"},
    };
    // In these rows an answer other than 0 goes with an unchanged address, while 0 may also mean
    // that the address was right already, as in the last row.
    for (const Case& t : cases) {
        std::wstring address = t.address;
        EXPECT_EQ(Check(t.id, address), t.answer) << t.name;
        EXPECT_EQ(address, t.expected) << t.name;
    }
}

TEST_F(AdminDivision, LastProvinceNeedsClosingLine) {
    WriteFiles(false);
    std::wstring address = L"山西省太原市小店区";
    // A province is complete only when the next ':' line comes. Without the closing line 山西省 is
    // missing from the trees, and code 14 gets the answer for an unlisted code.
    EXPECT_EQ(Check(L"140105196501011234", address), 3);
    // 河北省 is ended by the line of 山西省, so it can still be used.
    address = L"河北省正锭县";
    EXPECT_EQ(Check(L"130123196501011234", address), 0);
    EXPECT_EQ(address, L"河北省正定县");
}

// Rule 30 goes through the process-wide checker.
TEST_F(AdminDivision, MergeRule) {
    WriteFiles(true);
    // The shared checker may still hold trees from another test, so it is emptied before this
    // folder is used.
    ResetIDCheckAddressForTesting();
    pxtest::MergeCard c;
    c.Field(1, L"130102196501011234");
    c.Field(2, L"河北省石家庄市长按区");
    COutputOptimizationProcess engine;
    const CStdStringW data = pxtest::DataDir(dir);
    // The card has no field 9. As the address it still gives 1, as the number it gives 0, and the
    // address in field 2 stays as it was after both.
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(30, 4, 1, 4, 9), data), 1);
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(30, 4, 9, 4, 2), data), 0);
    EXPECT_EQ(c.Text(2), L"河北省石家庄市长按区");
    EXPECT_EQ(pxtest::ApplyRule(engine, c, pxtest::Rule(30, 4, 1, 4, 2), data), 1);
    EXPECT_EQ(c.Text(2), L"河北省石家庄市长安区");
    // The trees came from this test's temporary folder and must not serve later tests.
    ResetIDCheckAddressForTesting();
}

}  // namespace
