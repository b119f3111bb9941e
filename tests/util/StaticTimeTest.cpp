#include "util/StaticTime.h"

#include "util/Commanfunc.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <regex>
#include <string>
#include <sys/stat.h>

namespace {

const char kStepNumber[] = "[0-9]+\\.[0-9]{6}";

class StaticTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CStaticTime::ResetState();
        CStaticTime::SetLogAttribute(CCommanfuncIDCard::s2ws(m_dir.path() + "/"));
    }
    void TearDown() override { CStaticTime::ResetState(); }

    std::string Log() const { return pxtest::ReadFileBytes(m_dir.file("IDCard.log")); }

    pxtest::TempDir m_dir;
};

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Restores the character-type locale when a test changes it.
class CtypeLocale {
public:
    CtypeLocale() : m_saved(std::setlocale(LC_CTYPE, nullptr)) {}
    ~CtypeLocale() { std::setlocale(LC_CTYPE, m_saved.c_str()); }
    bool Use(const char* name) { return std::setlocale(LC_CTYPE, name) != nullptr; }

private:
    std::string m_saved;
};

}  // namespace

TEST_F(StaticTimeTest, SetLogAttributePlacesAndCreatesTheLog) {
    EXPECT_EQ(CStaticTime::State().m_strLogPath, m_dir.file("IDCard.log"));
    EXPECT_TRUE(Exists(m_dir.file("IDCard.log")));
    EXPECT_EQ(Log(), "");

    CStaticTime::SetLogAttribute(L"");
    EXPECT_EQ(CStaticTime::State().m_strLogPath, m_dir.file("IDCard.log"));
    CStaticTime::SetLogAttribute(std::wstring(1100, L'd') + L"/");
    EXPECT_EQ(CStaticTime::State().m_strLogPath, m_dir.file("IDCard.log"));

    CStaticTime::ResetState();
    EXPECT_EQ(CStaticTime::State().m_strLogPath, "/storage/emulated/0/AndroidPX/IDCard/IDCard.log");
    EXPECT_EQ(CStaticTime::State().m_strLogFile, L"1");
}

TEST_F(StaticTimeTest, ClosedScopeAppendsOneStepLine) {
    { CStaticTime t(std::string("CFullImage::Process")); }
    EXPECT_TRUE(std::regex_match(Log(), std::regex(std::string("^ CFullImage::Process: ") + kStepNumber + " \r\n$")))
        << Log();

    // Nested scopes: the inner one closes, and writes, first.
    {
        CStaticTime outer(42);
        CStaticTime inner(std::wstring(L"Inner::Step"));
    }
    const std::string expected = std::string("^ CFullImage::Process: ") + kStepNumber + " \r\n" + " Inner::Step: " +
                                 kStepNumber + " \r\n" + " 42: " + kStepNumber + " \r\n$";
    EXPECT_TRUE(std::regex_match(Log(), std::regex(expected))) << Log();
}

TEST_F(StaticTimeTest, WideNamesTheLocaleCannotConvertAreEmptyOrCut) {
    CtypeLocale locale;
    ASSERT_TRUE(locale.Use("C"));
    { CStaticTime t(std::wstring(L"ab\u4E2D")); }
    { CStaticTime t(std::wstring(L"")); }
    EXPECT_TRUE(std::regex_match(Log(), std::regex(std::string("^ : ") + kStepNumber + " \r\n : " + kStepNumber +
                                                   " \r\n$")))
        << Log();

    // Under UTF-8 the name fits only as many bytes as it has characters.
    if (locale.Use("C.UTF-8")) {
        CStaticTime::ResetLog();
        { CStaticTime t(std::wstring(L"ab\u4E2D")); }
        EXPECT_NE(Log().find("\r\n ab: "), std::string::npos) << Log();
    }
}

TEST_F(StaticTimeTest, RestartedLogHoldsOneDateLine) {
    { CStaticTime t(1); }
    CStaticTime::ResetLog();
    CStaticTime::SetSplitLine();
    // Year, then month, day, hour, minute, second without leading zeros.
    const std::regex dateLine("^[0-9]{4}/[1-9][0-9]?/[1-9][0-9]? (0|[1-9][0-9]?):(0|[1-9][0-9]?):(0|[1-9][0-9]?)\r\n$");
    EXPECT_TRUE(std::regex_match(Log(), dateLine)) << Log();

    { CStaticTime t(7); }
    CStaticTime::WriteSplitLine();
    const std::string log = Log();
    const std::string tail = log.substr(log.find("\r\n") + 2);
    EXPECT_TRUE(std::regex_match(tail, std::regex(std::string("^ 7: ") + kStepNumber + " \r\n-{46}\r\n$"))) << log;
}

TEST_F(StaticTimeTest, UnwritableLogPathWritesNothingAndDoesNotFail) {
    const std::string missing = m_dir.file("missing") + "/";
    CStaticTime::SetLogAttribute(CCommanfuncIDCard::s2ws(missing));
    EXPECT_EQ(CStaticTime::State().m_strLogPath, missing + "IDCard.log");
    CStaticTime::ResetLog();
    { CStaticTime t(std::string("A::B")); }
    CStaticTime::WriteSplitLine();
    EXPECT_FALSE(Exists(m_dir.file("missing")));
    EXPECT_EQ(Log(), "");
}

TEST_F(StaticTimeTest, ModeZeroSilencesScopes) {
    CStaticTime::State().m_strLogFile = L"0";
    { CStaticTime t(std::string("A::B")); }
    EXPECT_EQ(Log(), "");
}

TEST(StaticTime, TransPadsSingleDigits) {
    EXPECT_EQ(CStaticTime::Trans(0), "00");
    EXPECT_EQ(CStaticTime::Trans(9), "09");
    EXPECT_EQ(CStaticTime::Trans(10), "10");
    EXPECT_EQ(CStaticTime::Trans(-3), "0-3");
}

TEST_F(StaticTimeTest, FrequencyTotalsPerStage) {
    const std::string path = m_dir.file("IDCardStaticFrequencyTime.log");
    ASSERT_TRUE(pxtest::WriteFileBytes(path, "old"));
    { CStaticFrequencyTime early(3); }  // zeroed by SetAttribute below
    CStaticFrequencyTime::SetAttribute(CCommanfuncIDCard::s2ws(m_dir.path() + "/"));
    EXPECT_EQ(pxtest::ReadFileBytes(path), "");
    { CStaticFrequencyTime t(9); }
    { CStaticFrequencyTime t(9); }
    { CStaticFrequencyTime ignored(19); }
    { CStaticFrequencyTime ignored(-1); }
    EXPECT_EQ(CStaticTime::State().m_nStageCount[9], 2);
    EXPECT_EQ(CStaticTime::State().m_nStageCount[3], 0);
    CStaticFrequencyTime::WriteALL();

    const std::string log = pxtest::ReadFileBytes(path);
    size_t lines = 0;
    for (size_t p = log.find("\r\n"); p != std::string::npos; p = log.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(lines, 19u);
    EXPECT_EQ(log.find(" CRecog::RecogChar : Sum = 0.000000 Times = 0 Avg = 0.000000 \r\n"), 0u) << log;
    EXPECT_TRUE(std::regex_search(
        log, std::regex(std::string(" CProcess::RecogActual : Sum = ") + kStepNumber + " Times = 2 Avg = " + kStepNumber +
                        " \r\n")))
        << log;
    EXPECT_NE(log.find(" CClassify::ClassifyIDCardEx: Sum ="), std::string::npos);
    EXPECT_EQ(CStaticFrequencyTime::w2c(L"abc"), "abc");
}
