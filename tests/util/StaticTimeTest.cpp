/*
 * Runs scoped timers against a log in a temporary directory, reads the file back and checks its
 * text line by line. The settings and the per-stage counts are static state shared by the tests,
 * so the fixture resets that state around each of its tests and points it at its own directory.
 * Timers write or count when their scope closes, which is why they stand in braces before the
 * results are read. Measured times vary between runs, so the helpers check their format and not
 * their value.
 */
#include "util/StaticTime.h"

#include "util/Commanfunc.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

// The log's lines without their CR LF; a last line without CR LF is kept
// as it is, so a missing terminator shows in the comparisons.
std::vector<std::string> Lines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Stepping by two skips the CR LF just found. Empty lines are kept: "a\r\n\r\nb" gives "a", ""
    // and "b".
    for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(log.substr(start, end - start));
    if (start < log.size()) lines.push_back(log.substr(start));
    return lines;
}

// A "%f" number: digits, a point and six decimals.
bool IsMilliseconds(const std::string& text) {
    const size_t point = text.find('.');
    // The point plus six decimals takes seven characters: "0.012345" has its point at 1 and a size
    // of 8.
    if (point == std::string::npos || point == 0 || text.size() != point + 7) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

// " <name>: <ms> " (the line's CR LF removed).
bool IsStepLine(const std::string& line, const std::string& name) {
    const std::string head = " " + name + ": ";
    // The size check makes sure the last blank is not the one that ends head, and keeps the length
    // below from wrapping around.
    if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + 1 || line.back() != ' ') return false;
    return IsMilliseconds(line.substr(head.size(), line.size() - head.size() - 1));
}

// Year/month/day hour:minute:second, numbers without leading zeros.
bool IsDateLine(const std::string& line) {
    int f[6];
    if (std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) != 6)
        return false;
    // sscanf also takes leading zeros and ignores trailing text, so the numbers are printed again
    // and compared. "2024/03/5 1:2:3" comes back as "2024/3/5 1:2:3" and is rejected.
    char again[64];
    std::snprintf(again, sizeof(again), "%d/%d/%d %d:%d:%d", f[0], f[1], f[2], f[3], f[4], f[5]);
    return line == again && f[0] >= 1000 && f[1] >= 1 && f[1] <= 12;
}

class StaticTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CStaticTime::ResetState();
        // The slash is needed because the file name is appended to this string as it stands.
        CStaticTime::SetLogAttribute(CCommanfuncIDCard::s2ws(m_dir.path() + "/"));
    }
    // Runs while m_dir still exists, so the static state stops naming a log in that directory
    // before the directory object is destroyed.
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
    // The text setlocale returns may be overwritten by a later call, so it is copied, not kept as
    // a pointer.
    CtypeLocale() : m_saved(std::setlocale(LC_CTYPE, nullptr)) {}
    ~CtypeLocale() { std::setlocale(LC_CTYPE, m_saved.c_str()); }
    // On failure setlocale returns null and leaves the current locale in place.
    bool Use(const char* name) { return std::setlocale(LC_CTYPE, name) != nullptr; }

private:
    std::string m_saved;
};

}  // namespace

TEST_F(StaticTimeTest, SetLogAttributePlacesAndCreatesTheLog) {
    EXPECT_EQ(CStaticTime::State().m_strLogPath, m_dir.file("IDCard.log"));
    EXPECT_TRUE(Exists(m_dir.file("IDCard.log")));
    EXPECT_EQ(Log(), "");

    // Neither an empty folder nor one of 1101 characters may replace the path already set.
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
    std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 1u) << Log();
    EXPECT_TRUE(IsStepLine(lines[0], "CFullImage::Process")) << Log();
    EXPECT_EQ(Log().substr(Log().size() - 3), " \r\n");

    // Nested scopes: the inner one closes, and writes, first.
    {
        // Locals are destroyed in reverse order, so inner's line lands at index 1 and outer's at
        // index 2.
        CStaticTime outer(42);
        CStaticTime inner(std::wstring(L"Inner::Step"));
    }
    lines = Lines(Log());
    ASSERT_EQ(lines.size(), 3u) << Log();
    EXPECT_TRUE(IsStepLine(lines[1], "Inner::Step")) << Log();
    EXPECT_TRUE(IsStepLine(lines[2], "42")) << Log();
}

TEST_F(StaticTimeTest, WideNamesTheLocaleCannotConvertAreEmptyOrCut) {
    CtypeLocale locale;
    ASSERT_TRUE(locale.Use("C"));
    { CStaticTime t(std::wstring(L"ab\u4E2D")); }
    { CStaticTime t(std::wstring(L"")); }
    // In the "C" locale one character that cannot be converted empties the whole name; even the
    // leading "ab" is lost.
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 2u) << Log();
    EXPECT_TRUE(IsStepLine(lines[0], "")) << Log();
    EXPECT_TRUE(IsStepLine(lines[1], "")) << Log();

    // Under UTF-8 the name fits only as many bytes as it has characters.
    if (locale.Use("C.UTF-8")) {
        CStaticTime::ResetLog();
        { CStaticTime t(std::wstring(L"ab\u4E2D")); }
        // The name has three characters but needs five bytes, 1 + 1 + 3. With room for three
        // bytes, "ab" fits and the last character does not. The line at index 0 comes from
        // ResetLog.
        const std::vector<std::string> cut = Lines(Log());
        ASSERT_EQ(cut.size(), 2u) << Log();
        EXPECT_TRUE(IsStepLine(cut[1], "ab")) << Log();
    }
}

TEST_F(StaticTimeTest, RestartedLogHoldsOneDateLine) {
    { CStaticTime t(1); }
    CStaticTime::ResetLog();
    // After the restart and this call the log still holds a single line; the line of timer 1 is
    // gone.
    CStaticTime::SetSplitLine();
    ASSERT_EQ(Lines(Log()).size(), 1u) << Log();
    EXPECT_TRUE(IsDateLine(Lines(Log())[0])) << Log();
    EXPECT_EQ(Log().substr(Log().size() - 2), "\r\n");

    { CStaticTime t(7); }
    CStaticTime::WriteSplitLine();
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 3u) << Log();
    EXPECT_TRUE(IsStepLine(lines[1], "7")) << Log();
    EXPECT_EQ(lines[2], std::string(46, '-'));
    EXPECT_EQ(Log().substr(Log().size() - 2), "\r\n");
}

TEST_F(StaticTimeTest, UnwritableLogPathWritesNothingAndDoesNotFail) {
    const std::string missing = m_dir.file("missing") + "/";
    // The path is stored although its directory does not exist, and the later calls must not
    // create that directory.
    CStaticTime::SetLogAttribute(CCommanfuncIDCard::s2ws(missing));
    EXPECT_EQ(CStaticTime::State().m_strLogPath, missing + "IDCard.log");
    CStaticTime::ResetLog();
    { CStaticTime t(std::string("A::B")); }
    CStaticTime::WriteSplitLine();
    EXPECT_FALSE(Exists(m_dir.file("missing")));
    // Log() reads the fixture's first log, so this shows that output does not fall back to the
    // former path.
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
    // A negative number gets the zero as well, in front of its sign.
    EXPECT_EQ(CStaticTime::Trans(-3), "0-3");
}

TEST_F(StaticTimeTest, FrequencyTotalsPerStage) {
    const std::string path = m_dir.file("IDCardStaticFrequencyTime.log");
    // The old content shows that SetAttribute empties an existing file.
    ASSERT_TRUE(pxtest::WriteFileBytes(path, "old"));
    { CStaticFrequencyTime early(3); }  // zeroed by SetAttribute below
    CStaticFrequencyTime::SetAttribute(CCommanfuncIDCard::s2ws(m_dir.path() + "/"));
    EXPECT_EQ(pxtest::ReadFileBytes(path), "");
    { CStaticFrequencyTime t(9); }
    { CStaticFrequencyTime t(9); }
    { CStaticFrequencyTime ignored(19); }
    { CStaticFrequencyTime ignored(-1); }
    // Only closed scopes with a stage from 0 to 18 count; 19 and -1 lie just outside and must
    // leave the totals alone.
    EXPECT_EQ(CStaticTime::State().m_nStageCount[9], 2);
    EXPECT_EQ(CStaticTime::State().m_nStageCount[3], 0);
    CStaticFrequencyTime::WriteALL();

    const std::string log = pxtest::ReadFileBytes(path);
    const std::vector<std::string> lines = Lines(log);
    // Each stage has one line at its own index, even if it did not run. Stage 0 shows that a count
    // of zero gives an average of 0.
    ASSERT_EQ(lines.size(), 19u) << log;
    EXPECT_EQ(lines[0], " CRecog::RecogChar : Sum = 0.000000 Times = 0 Avg = 0.000000 ");
    // Stage 9: sum and average as "%f", the count 2.
    const std::string head = " CProcess::RecogActual : Sum = ";
    // This must stop the test on failure, because the sscanf below starts reading head.size()
    // characters into the line.
    ASSERT_EQ(lines[9].compare(0, head.size(), head), 0) << lines[9];
    double sum = -1;
    double avg = -1;
    int count = -1;
    ASSERT_EQ(std::sscanf(lines[9].c_str() + head.size(), "%lf Times = %d Avg = %lf", &sum, &count, &avg), 3);
    char again[128];
    std::snprintf(again, sizeof(again), "%s%f Times = %d Avg = %f ", head.c_str(), sum, count, avg);
    EXPECT_EQ(lines[9], again);
    EXPECT_EQ(count, 2);
    // The compared text is 36 characters long; unlike stages 0 and 9, this label has no blank
    // before its colon.
    EXPECT_EQ(lines[18].compare(0, 36, " CClassify::ClassifyIDCardEx: Sum = "), 0) << lines[18];
    EXPECT_EQ(CStaticFrequencyTime::w2c(L"abc"), "abc");
}
