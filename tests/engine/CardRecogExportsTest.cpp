/*
 * Calls the exported start-up, tear-down and query functions and compares their answers with the
 * engine object behind them. The tests share MainProcess and bInitIDCard, which outlive a single
 * test, so a test that starts the engine frees it again before it ends. The kernel files lie in a
 * temporary folder, whose path reaches start-up as wide text, as UTF-8 or as the current
 * directory.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "support/KernelDirWriter.h"
#include "engine/CardRecog.h"
#include "engine/Process.h"

namespace {

using libPelvarodinex::MainProcess;
using pxtest::Wide;

TEST(CardRecogExports, FlagFollowsStartUpAndTearDown) {
    FreeIDCard();
    EXPECT_FALSE(bInitIDCard);
    bInitIDCard = true;
    // Cleared even when the engine was never started.
    FreeIDCard();
    EXPECT_FALSE(bInitIDCard);

    pxtest::KernelDirWriter kernel(1);
    std::wstring folder = Wide(kernel.Write());
    ASSERT_EQ(InitIDCard(nullptr, 1, &folder[0]), 0);
    EXPECT_TRUE(bInitIDCard);
    EXPECT_EQ(CheckDeviceOnline(), 1);
    FreeIDCard();
    EXPECT_FALSE(bInitIDCard);
    EXPECT_EQ(CheckDeviceOnline(), 0);

    std::string narrow = kernel.folder();
    ASSERT_EQ(InitIDCardANSI(nullptr, 1, &narrow[0]), 0);
    EXPECT_TRUE(bInitIDCard);
    FreeIDCard();
    // A failed start-up leaves the flag as it was.
    ASSERT_EQ(InitIDCard(nullptr, 0, &folder[0]), 3);
    // The same folder started the engine above, so the 3 comes from the second argument, 0 instead
    // of 1.
    EXPECT_FALSE(bInitIDCard);
}

TEST(CardRecogExports, AnsiStartUpDecodesUtf8Directories) {
    pxtest::TempDir base;
    // "Kernel" in Chinese characters.
    const std::string folder = base.path() + "/\xE5\x86\x85\xE6\xA0\xB8/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    pxtest::KernelDirWriter kernel(1);
    kernel.Write();
    for (const auto& f : kernel.files) pxtest::WriteFileBytes(folder + f.first, f.second);

    std::string narrow = folder;
    char user[] = "user";
    ASSERT_EQ(InitIDCardANSI(user, 1, &narrow[0]), 0);
    // E5 86 85 decodes to U+5185 and E6 A0 B8 to U+6838, so six narrow bytes become two wide
    // characters.
    EXPECT_EQ(std::wstring(MainProcess.m_strKernalDir), Wide(base.path()) + L"/\u5185\u6838/");
    FreeIDCard();
}

TEST(CardRecogExports, AnsiStartUpReadsNullAsEmpty) {
    pxtest::KernelDirWriter kernel(1);
    const std::string folder = kernel.Write();
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    char realFolder[4096];
    // getcwd gives the path with symbolic links resolved, which can differ from the text in
    // folder.
    ASSERT_NE(getcwd(realFolder, sizeof realFolder), nullptr);
    const int result = InitIDCardANSI(nullptr, 1, nullptr);
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::wstring(MainProcess.m_strKernalDir), Wide(std::string(realFolder) + "/"));
    FreeIDCard();
}

TEST(CardRecogExports, ForwardToTheEngine) {
    FreeIDCard();
    wchar_t buffer[32];
    EXPECT_EQ(GetVersionInfo(buffer, 32), 1);
    EXPECT_EQ(std::wstring(buffer), L"Pelvarodinex SDK 6.8.1.5");
    EXPECT_EQ(GetCurrentDevice(buffer, 32), 0);
    EXPECT_EQ(GetButtonDownType(), -1);
    EXPECT_EQ(GetGrabSignalType(), -1);
    EXPECT_EQ(SetIOStatus(0, false), 1);
    EXPECT_EQ(IsCardOn(), -1);
    // Compared with a direct call, so the test holds whatever value the engine answers.
    EXPECT_EQ(SetDeviceAttribute(0, 0, 0), MainProcess.SetDeviceAttribute(0, 0, 0));
    std::wstring missing = L"/nonexistent/template.xml";
    EXPECT_EQ(ReLoadTemplate(&missing[0]), 1);
}

}  // namespace
