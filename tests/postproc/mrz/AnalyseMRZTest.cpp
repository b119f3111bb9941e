// Field extraction from recognised machine-readable zones and the queries.
#include <gtest/gtest.h>

#include <string>

#include "postproc/mrz/AnalyseMRZ.h"
#include "support/MrzLines.h"

namespace {

using libPelvarodinex::CAnalyse_MRZ;

// Runs the analyser over texts built from known zone lines and compares the fields it cuts out,
// looked up by index, with expected strings. A test passes the text with a main and a sub ID,
// which influence what is cut from where; the fields then stay in the object for later queries. A
// new analysis replaces the earlier fields, so one object can serve several cases in a row. Value
// and Name wrap the two queries and fail the running test when a query does not return 0.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring Specimen() { return Wide(pxtest::Td3Line1() + pxtest::Td3Line2()); }

// The length goes in as the room for characters without the terminator, hence 127 for a buffer of
// 128, and comes back as the length of the value. The string is built from that returned length.
std::wstring Value(CAnalyse_MRZ& mrz, int index) {
    wchar_t buffer[128];
    int length = 127;
    EXPECT_EQ(mrz.GetAnalyseMRZResult(index, buffer, length), 0) << index;
    return std::wstring(buffer, static_cast<size_t>(length));
}

std::wstring Name(CAnalyse_MRZ& mrz, int index) {
    wchar_t buffer[128];
    int length = 127;
    EXPECT_EQ(mrz.GetAnalyseMRZFieldName(index, buffer, length), 0) << index;
    return std::wstring(buffer, static_cast<size_t>(length));
}

TEST(AnalyseMrz, OtherLengthsLeaveNoFields) {
    CAnalyse_MRZ mrz;
    // This analysis must succeed first: it fills the fields, so the queries below show that the
    // rejected text clears them instead of leaving the old ones readable.
    ASSERT_EQ(mrz.Analyse_MRZ(Specimen().c_str(), 13, 0), 0);
    const std::wstring text = Specimen() + L"<";
    EXPECT_EQ(mrz.Analyse_MRZ(text.c_str(), 13, 0), 1);
    for (int i = 0; i < CAnalyse_MRZ::kFieldCount; ++i) {
        wchar_t buffer[64];
        int length = 63;
        EXPECT_EQ(mrz.GetAnalyseMRZResult(i, buffer, length), 3);
        EXPECT_EQ(mrz.GetAnalyseMRZFieldName(i, buffer, length), 3);
        // A query that finds no field leaves the caller's length as it was.
        EXPECT_EQ(length, 63);
    }
    EXPECT_EQ(mrz.Analyse_MRZ(nullptr, 13, 0), 1);
}

TEST(AnalyseMrz, PassportInBothLanguages) {
    CAnalyse_MRZ mrz;
    mrz.setLanguage(1);
    ASSERT_EQ(mrz.Analyse_MRZ(Specimen().c_str(), 13, 0), 0);
    // The number of fields depends on the zone: nine here, eight for the short visa and twelve for
    // three lines.
    EXPECT_EQ(mrz.m_vecValues.size(), 9u);
    const std::wstring english[9] = {L"P",          L"L898902C3", L"ERIKSSON  ANNA MARIA", L"1974-08-12", L"2012-04-15",
                                     L"F",          L"UTO",       L"UTO",                  L""};
    // Each filler in the name becomes one space, so the double filler after the surname gives two
    // spaces. The sex stays the letter F in this language, while language 0 turns it into a
    // Chinese character.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Value(mrz, i), english[i]) << i;
    EXPECT_EQ(Name(mrz, 2), L"English name");
    EXPECT_EQ(Name(mrz, 8), L"Chinese name");

    mrz.setLanguage(0);
    ASSERT_EQ(mrz.Analyse_MRZ(Specimen().c_str(), 13, 0), 0);
    EXPECT_EQ(Value(mrz, 5), L"女");
    EXPECT_EQ(Name(mrz, 2), L"英文姓名");
    EXPECT_EQ(Name(mrz, 7), L"持证人国籍代码");
    // Language changes after the analysis apply to the names too.
    mrz.setLanguage(1);
    EXPECT_EQ(Name(mrz, 0), L"Identification type");

    mrz.setLanguage(0);
    pxtest::Td3Fields male;
    male.sex = 'M';
    const std::wstring text = Wide(pxtest::Td3Line1() + pxtest::Td3Line2(male));
    ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 13, 0), 0);
    EXPECT_EQ(Value(mrz, 5), L"男");
}

TEST(AnalyseMrz, PermitChineseName) {
    std::wstring text = Specimen();
    // The second line starts at position 44, so 72 is the 29th character of that line. The four
    // letters become a Chinese name only for main ID 13 with one of the sub IDs below; otherwise
    // the field stays empty and the analysis still returns 0.
    text.replace(72, 4, L"MNPF");
    CAnalyse_MRZ mrz;
    ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 13, 0), 0);
    EXPECT_EQ(Value(mrz, 8), L"");
    for (int sub : {260, 272, 273}) {
        ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 13, sub), 0);
        EXPECT_EQ(Value(mrz, 8), L"王") << sub;
    }
    ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 14, 260), 0);
    EXPECT_EQ(Value(mrz, 8), L"");
}

TEST(AnalyseMrz, NameEndsAtItsLastCapital) {
    struct Case {
        std::string names;
        std::wstring expected;
    };
    // The name is cut after its last capital, which drops the trailing fillers. Z and A are the
    // two ends of the capital range, so a comparison that left out either end would lose the last
    // letter of the first or second case.
    const Case cases[] = {
        {"SMITH<<JOHNZ", L"SMITH  JOHNZ"},
        {"SMITH<<JOHNA", L"SMITH  JOHNA"},
        // Only fillers: no capital from the second character on, kept whole.
        {"", std::wstring(38, L' ')},
        // A capital at the first position only is not seen either.
        {"Z", L"Z" + std::wstring(37, L' ')},
    };
    CAnalyse_MRZ mrz;
    for (const Case& c : cases) {
        const std::wstring text = Wide(pxtest::Td3Line1("P<", "UTO", c.names) + pxtest::Td3Line2());
        ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 13, 0), 0);
        EXPECT_EQ(Value(mrz, 2), c.expected) << c.names;
    }
}

TEST(AnalyseMrz, VisaOfTwoShortLines) {
    const std::string line1 = "V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<";
    const std::wstring text = Wide(line1 + pxtest::VisaLine2());
    ASSERT_EQ(text.size(), 72u);
    CAnalyse_MRZ mrz;
    mrz.setLanguage(1);
    ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 0, 0), 0);
    // The number stretch is 36-43: the ninth character stays out.
    const std::wstring expected[8] = {L"V", L"L8988901", L"ERIKSSON  ANNA MARIA", L"1940-09-07",
                                      L"1996-12-10", L"F", L"UTO", L"XXX"};
    ASSERT_EQ(mrz.m_vecValues.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Value(mrz, i), expected[i]) << i;
}

// Three lines of 30 numbered so that each stretch is recognisable: the
// character at position p is 'A' + p % 26, digits where dates sit.
TEST(AnalyseMrz, ThreeLineGroups) {
    std::wstring text;
    for (int p = 0; p < 90; ++p) text += static_cast<wchar_t>(L'A' + p % 26);
    // Both ends are inclusive: cut(45, 55) gives the eleven characters TUVWXYZABCD, since 45 % 26
    // is 19, the letter T.
    auto cut = [&](int a, int b) { return text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a + 1)); };
    // The pairs in number are first and last position, and sex is a single position. Without
    // hasType the first field is expected to be empty, though it still takes up index 0, so the
    // other indexes do not move.
    struct Case {
        int mainID, subID;
        int number[2];
        int sex;
        bool hasType;
    };
    const Case cases[] = {
        {14, 1, {45, 55}, 37, true}, {15, 2, {2, 10}, 22, true}, {14, 7, {5, 13}, 60, true},
        {2009, 2, {5, 13}, 37, true}, {22, 0, {2, 10}, 60, true}, {26, 0, {2, 9}, 22, true},
        {1, 0, {5, 13}, 60, false},
    };
    CAnalyse_MRZ mrz;
    mrz.setLanguage(1);
    for (const Case& c : cases) {
        ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), c.mainID, c.subID), 0);
        ASSERT_EQ(mrz.m_vecValues.size(), 12u);
        EXPECT_EQ(Value(mrz, 0), c.hasType ? cut(0, 1) : L"") << c.mainID;
        EXPECT_EQ(Value(mrz, 1), cut(c.number[0], c.number[1])) << c.mainID;
        EXPECT_EQ(Value(mrz, 5), cut(c.sex, c.sex)) << c.mainID;
    }
    // The expanded number of 2009 depends on the sub ID and is kept as cut.
    const std::pair<int, std::wstring> expanded[] = {{1, cut(16, 25)}, {2, cut(15, 29)}, {3, cut(21, 29)}, {4, L""}};
    for (const auto& e : expanded) {
        // The same text is cut anew for each sub ID. Sub ID 4 has no expanded number but still
        // succeeds, and the field at index 7 stays at 45 to 47 throughout.
        ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 2009, e.first), 0);
        EXPECT_EQ(Value(mrz, 10), e.second) << e.first;
        EXPECT_EQ(Value(mrz, 7), cut(45, 47));
    }
    // Group 2's card number and renewals, as cut.
    ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 14, 2), 0);
    EXPECT_EQ(Value(mrz, 9), cut(49, 56));
    EXPECT_EQ(Value(mrz, 11), cut(12, 13));
    EXPECT_EQ(Value(mrz, 10), L"");
}

TEST(AnalyseMrz, ThreeLineDatesAndFillers) {
    // Group 7: birth 21-26, expiry 13-18, number 5-13 without fillers.
    std::wstring text(90, L'<');
    // These eight characters fill 5 to 12, so position 13, the last of the number stretch, is the
    // first digit of the expiry date. AB12<<34 plus that 3, less the two fillers, gives the
    // AB12343 expected below.
    text.replace(5, 8, L"AB12<<34");
    text.replace(13, 6, L"301231");
    text.replace(21, 6, L"850704");
    CAnalyse_MRZ mrz;
    ASSERT_EQ(mrz.Analyse_MRZ(text.c_str(), 1, 0), 0);
    EXPECT_EQ(Value(mrz, 1), L"AB12343");
    EXPECT_EQ(Value(mrz, 3), L"1985-07-04");
    EXPECT_EQ(Value(mrz, 4), L"2030-12-31");
    EXPECT_EQ(Value(mrz, 2), std::wstring(26, L' '));
}

TEST(AnalyseMrz, QueryCapacity) {
    CAnalyse_MRZ mrz;
    mrz.setLanguage(1);
    ASSERT_EQ(mrz.Analyse_MRZ(Specimen().c_str(), 13, 0), 0);
    const std::wstring value = L"ERIKSSON  ANNA MARIA";
    const int n = static_cast<int>(value.size());
    wchar_t buffer[64];
    for (wchar_t& c : buffer) c = L'#';
    // The name has 20 characters. A length of 20 is enough although 21 are written, because the
    // terminator is not counted; the buffer must have room for it.
    int length = n;
    EXPECT_EQ(mrz.GetAnalyseMRZResult(2, buffer, length), 0);
    EXPECT_EQ(length, n);
    EXPECT_EQ(std::wstring(buffer), value);
    for (wchar_t& c : buffer) c = L'#';
    // With room for 19 the query returns 1, reports the 20 it needs and leaves the start of the
    // buffer untouched, so a caller can enlarge the buffer and ask again.
    length = n - 1;
    EXPECT_EQ(mrz.GetAnalyseMRZResult(2, buffer, length), 1);
    EXPECT_EQ(length, n);
    EXPECT_EQ(buffer[0], L'#');
    const std::wstring name = L"English name";
    length = static_cast<int>(name.size()) - 1;
    EXPECT_EQ(mrz.GetAnalyseMRZFieldName(2, buffer, length), 1);
    EXPECT_EQ(length, static_cast<int>(name.size()));
    // Nine fields make 8 the last index, so 9 is the first one past the end.
    for (int index : {-1, 9, 1 << 30}) {
        length = 5;
        EXPECT_EQ(mrz.GetAnalyseMRZResult(index, buffer, length), 3);
        EXPECT_EQ(mrz.GetAnalyseMRZFieldName(index, buffer, length), 3);
        EXPECT_EQ(length, 5);
    }
    // An empty value copies only its terminator.
    length = 0;
    EXPECT_EQ(mrz.GetAnalyseMRZResult(8, buffer, length), 0);
    EXPECT_EQ(buffer[0], L'\0');
}

}  // namespace
