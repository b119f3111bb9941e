/*
 * Starts, configures and tears down the engine over generated kernel directories and checks its
 * return codes and public fields. KernelDirWriter prepares the files for one template set; a test
 * replaces or omits single files, calls Write, and passes the resulting folder to InitIDCard.
 * Later tests cover template lookup, the version text and the device calls. The stage directories,
 * the kernel-info types and the working directory belong to the whole process, not to one engine,
 * so tests set them to a known value first or restore them afterwards.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "support/KernelDirWriter.h"
#include "engine/Process.h"
#include "locate/Recog.h"
#include "locate/RecogUnitProcess.h"
#include "template/records/DLKernalInfo.h"
#include "template/steps/PerspectiveSteps.h"

namespace {

using libPelvarodinex::CProcess;
using pxtest::KernelDirWriter;
using pxtest::KernelSetFiles;
using pxtest::Wide;

// Gives an empty string when getcwd fails, for example because the path needs more than the buffer
// holds.
std::string WorkingDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

TEST(EngineDirectory, FollowsTheSlashRule) {
    const std::wstring cwd = Wide(WorkingDirectory()) + L"/";
    // A slash is added only when the path ends in neither kind: "k" becomes "k/", while "k\" stays
    // as it is. Null and empty both mean the working directory.
    const struct {
        const wchar_t* given;
        std::wstring expected;
    } cases[] = {{L"k", L"k/"}, {L"k/", L"k/"}, {L"k\\", L"k\\"}, {L"", cwd}, {nullptr, cwd}};
    CProcess engine;
    for (const auto& c : cases) {
        CStdStringW result;
        EXPECT_EQ(engine.GetRealDirectory(c.given, result), 0);
        // The message picks a word instead of printing the given path, since that pointer is null
        // in one case.
        EXPECT_EQ(std::wstring(result), c.expected) << (c.given ? Wide("given") : Wide("null"));
    }
}

TEST(EngineTemplateSets, EachSetReadsItsOwnFiles) {
    // Sets 1, 2, 7 and 8 end in classifier mode 2, sets 3 and 4 in mode 4, sets 5 and 6 in mode 3.
    // Language is 1 for sets 4 and 6 only.
    const struct {
        int set, mode, language;
    } cases[] = {{1, 2, 0}, {2, 2, 0}, {3, 4, 0}, {4, 4, 1}, {5, 3, 0}, {6, 3, 1}, {7, 2, 0}, {8, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        KernelDirWriter kernel(c.set);
        const std::string folder = kernel.Write();
        CProcess engine;
        ASSERT_EQ(engine.InitIDCard(nullptr, c.set, Wide(folder).c_str()), 0);
        EXPECT_TRUE(engine.m_bInitialised);
        EXPECT_EQ(engine.m_nTemplateSet, c.set);
        EXPECT_EQ(engine.m_nClassifierMode, c.mode);
        EXPECT_EQ(engine.m_nLanguage, c.language);
        EXPECT_EQ(std::wstring(engine.m_strKernalDir), Wide(folder));
        // The fixed templates in the set's order, nothing else read yet.
        const std::vector<std::string> fixed = KernelSetFiles::FixedTemplates(c.set);
        ASSERT_EQ(engine.m_vecIDCardTemplates.size(), fixed.size());
        // Templates are held in groups, and the first one of each group tells which file it came
        // from.
        for (size_t i = 0; i < fixed.size(); ++i)
            EXPECT_EQ(engine.m_vecIDCardTemplates[i].front().nMainDocumentID, KernelSetFiles::FixedMainID(fixed[i]));
        // The listed kind is only remembered as a full path at start-up; its file is read later,
        // on demand.
        ASSERT_EQ(engine.m_vecTemplatePath.size(), 1u);
        EXPECT_EQ(std::wstring(engine.m_vecTemplatePath[0]), Wide(folder + "1015.xml"));
        EXPECT_EQ(engine.m_vecCardDescripInfo.size(), KernelSetFiles::ReadsDescriptions(c.set) ? 1u : 0u);
    }
}

TEST(EngineTemplateSets, UnknownSetsFailBeforeAnyClassifier) {
    KernelDirWriter kernel(1);
    const std::string folder = kernel.Write();
    for (int set : {0, 9}) {
        CProcess engine;
        EXPECT_EQ(engine.InitIDCard(nullptr, set, Wide(folder).c_str()), 3);
        EXPECT_FALSE(engine.m_bInitialised);
        // Still -1, so start-up stopped before the classifier step, although the code 3 is the
        // same as for a classifier that fails.
        EXPECT_EQ(engine.m_nClassifierMode, -1);
    }
}

TEST(EngineTemplateSets, MissingOrBrokenFilesStopStartUp) {
    // Template, card and region files answer with 4, classifier files with 3. A file that is there
    // but has the wrong root or an empty filter list counts as failed, just like a missing one.
    const struct {
        int set;
        const char* file;
        const char* bytes;  // null: the file is left out
        int expected;
    } cases[] = {
        {1, "Judge22_29.xml", nullptr, 4},
        {3, "Judge22_29.xml", nullptr, 4},
        {1, "CARDINFO.xml", nullptr, 4},
        {1, "COUNTRY_REGION_INFO.xml", nullptr, 4},
        {1, "IDCARDS.xml", "<IDCARD><vecProcessImage/></IDCARD>", 4},
        {5, "IDCARDMSVER.xml", nullptr, 4},
        // A first fixed file without the root element reads no template.
        {1, "IDCMRZ2.xml", "<OTHER><CIDCardTemplate nMainDocumentID=\"1\"/></OTHER>", 4},
        {1, "QRZClassifier.xml", nullptr, 3},
        {1, "QRZClassifierMRZ.xml", "<Classifier bMRZ=\"1\"><FilterList/></Classifier>", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " set " + std::to_string(c.set));
        // Each case gets its own directory and engine, so one broken file can't affect the next
        // case.
        KernelDirWriter kernel(c.set);
        if (c.bytes)
            kernel.Replace(c.file, c.bytes);
        else
            kernel.Omit(c.file);
        CProcess engine;
        EXPECT_EQ(engine.InitIDCard(nullptr, c.set, Wide(kernel.Write()).c_str()), c.expected);
        EXPECT_FALSE(engine.m_bInitialised);
    }
}

TEST(EngineTemplateSets, SetThreeNeedsNoCardDescriptions) {
    KernelDirWriter kernel(3);
    // The same omission stops set 1 with code 4 in the table above.
    kernel.Omit("CARDINFO.xml");
    CProcess engine;
    EXPECT_EQ(engine.InitIDCard(nullptr, 3, Wide(kernel.Write()).c_str()), 0);
}

TEST(EngineTemplateSets, FailedGeneralClassifierStoresModeAndSkipsTheMrzFile) {
    KernelDirWriter kernel(1);
    kernel.Omit("QRZClassifier.xml");
    pxtest::XmlElement ml = pxtest::XmlClassifierFilter(1, 3, 0);
    // A model filter is put in the MRZ file as a tell-tale: if that file were read, the filter
    // would turn up in the filter list or its calls in the log.
    ml.Child(pxtest::XmlSvmList({7}, "models.txt"));
    kernel.Replace("QRZClassifierMRZ.xml", pxtest::ToXml(pxtest::XmlClassifierFile(1, 1, {ml}, true, {})));
    const std::string folder = kernel.Write();
    CProcess engine;
    EXPECT_EQ(engine.InitIDCard(nullptr, 1, Wide(folder).c_str()), 3);
    // The mode is stored before the general classifier file is read, so it stays at 2 even though
    // start-up failed.
    EXPECT_EQ(engine.m_nClassifierMode, 2);
    EXPECT_TRUE(engine.m_MRZClassifier.m_vecFilters.empty());
    EXPECT_EQ(pxtest::CallLog(folder), "");
}

TEST(EngineTemplateSets, TearDownKeepsDirectorySetAndLanguage) {
    KernelDirWriter kernel(4);
    const std::string folder = kernel.Write();
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 4, Wide(folder).c_str()), 0);
    // Neither this value nor the buffer below is left at its cleared state, so the checks after
    // FreeIDCard can tell a reset from a field that was never touched.
    engine.m_nAutoProcessMode = 3;
    // From here on the buffer is the engine's: the test never deletes it and only checks that the
    // pointer is cleared.
    engine.m_pFrameBuffer = new unsigned char[16];
    engine.FreeIDCard();
    EXPECT_FALSE(engine.m_bInitialised);
    EXPECT_EQ(engine.m_pDevice, nullptr);
    EXPECT_EQ(engine.m_pFrameBuffer, nullptr);
    EXPECT_TRUE(engine.m_vecIDCardTemplates.empty());
    EXPECT_TRUE(engine.m_MRZClassifier.m_vecFilters.empty());
    EXPECT_EQ(engine.m_nClassifierMode, -1);
    EXPECT_EQ(engine.m_nAutoProcessMode, -1);
    // What describes the last start-up survives: the directory, set 4 and its language 1. What was
    // loaded is gone.
    EXPECT_EQ(std::wstring(engine.m_strKernalDir), Wide(folder));
    EXPECT_EQ(engine.m_nTemplateSet, 4);
    EXPECT_EQ(engine.m_nLanguage, 1);
}

TEST(EngineStartUp, HandsTheDirectoryToTheStages) {
    KernelDirWriter kernel(1);
    const std::string folder = kernel.Write();
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(folder).c_str()), 0);
    // These are static members, two narrow and two wide, so they hold the directory of the
    // start-up that ran last in the process. The text must match the folder exactly, closing slash
    // included.
    EXPECT_EQ(std::string(libPelvarodinex::CRecog::lpInstallDir), folder);
    EXPECT_EQ(std::string(libPelvarodinex::CRecogUnitProcess::lpDir), folder);
    EXPECT_EQ(std::wstring(libPelvarodinex::CPerspectiveDLModel::m_DLDirectory), Wide(folder));
    EXPECT_EQ(std::wstring(libPelvarodinex::CPerspectiveFourCornersDL::m_DLDirectory), Wide(folder));
}

TEST(EngineStartUp, WritesTheTimingLogInTheKernelDirectory) {
    KernelDirWriter kernel(1);
    const std::string folder = kernel.Write();
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(folder).c_str()), 0);
    // The engine is still alive here, so the lines have to be in the file by the time InitIDCard
    // returns, not just at tear-down.
    const std::string log = pxtest::ReadFileBytes(folder + "IDCard.log");
    ASSERT_FALSE(log.empty());
    // The date line starts the log; the directory as given is a step line.
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    // sscanf must convert all six numbers. A line starting with anything but the date would give a
    // smaller count and fail.
    ASSERT_EQ(std::sscanf(log.c_str(), "%d/%d/%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second), 6) << log;
    EXPECT_GE(year, 2000);
    // Second 60 is allowed because the C library's time structure reserves it for leap seconds.
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60);
    EXPECT_NE(log.find("\r\n"), std::string::npos);
    // Step lines have the form of a space, the step's name, a colon and a space; here the name is
    // the directory itself.
    EXPECT_NE(log.find(" " + folder + ": "), std::string::npos) << log;
    EXPECT_NE(log.find(" CProcess::LoadRecogTemplate: "), std::string::npos) << log;
}

// The five kernel-info types, in the order the configuration hands them on.
std::vector<int> KernelInfoTypes() {
    using namespace libPelvarodinex;
    return {CDetectTextLine::DLKernalInfoType, CPerspectiveEightCornersDL::DLKernalInfoType,
            CPerspectiveFourCornersDL::DLKernalInfoType, CPerspectiveEightCornersDLEx::DLKernalInfoType,
            CRegionKernalInfo::DLKernalInfoType};
}

// Puts the same value in all five classes. Being static, they keep what an earlier test left, so a
// test calls this before it checks what the configuration changed.
void SetKernelInfoTypes(int type) {
    using namespace libPelvarodinex;
    CDetectTextLine::SetDLKernalInfoType(type);
    CPerspectiveEightCornersDL::SetDLKernalInfoType(type);
    CPerspectiveFourCornersDL::SetDLKernalInfoType(type);
    CPerspectiveEightCornersDLEx::SetDLKernalInfoType(type);
    CRegionKernalInfo::SetDLKernalInfoType(type);
}

class EngineConfiguration : public pxtest::TempDirTest {};

TEST_F(EngineConfiguration, HandsTheTypeToTheFiveSetters) {
    // A value that is empty or absent still counts as a successful read and sets all five types to
    // -1.
    const struct {
        const char* bytes;
        int expected;
    } cases[] = {
        {"<Config><DLKernalInfoType value=\"7\"/></Config>", 7},
        {"<Config><DLKernalInfoType value=\"\"/></Config>", -1},
        {"<Config><DLKernalInfoType/></Config>", -1},
        {"<Config><Other value=\"7\"/></Config>", -1},
    };
    const std::wstring folder = Wide(dir.path() + "/");
    CProcess engine;
    for (const auto& c : cases) {
        // 3 is none of the expected results, so a setter that isn't reached shows up as a leftover
        // 3.
        SetKernelInfoTypes(3);
        Write("PelvarodinexConf.dat", c.bytes);
        EXPECT_EQ(engine.SetDLKernalInfoType(folder), 0) << c.bytes;
        EXPECT_EQ(KernelInfoTypes(), std::vector<int>(5, c.expected)) << c.bytes;
    }
}

TEST_F(EngineConfiguration, WithoutTheFileTheEarlierValuesStay) {
    CProcess engine;
    SetKernelInfoTypes(5);
    // A missing file gives -2 and an empty directory -1. Neither reaches the setters, so 5 stays
    // in all five.
    EXPECT_EQ(engine.SetDLKernalInfoType(Wide(dir.path() + "/")), -2);
    EXPECT_EQ(engine.SetDLKernalInfoType(L""), -1);
    EXPECT_EQ(KernelInfoTypes(), std::vector<int>(5, 5));
}

// A folder under `base` whose UTF-8 path (with a trailing '/') is exactly
// `bytes` long, built of nested folders.
std::string FolderOfLength(const std::string& base, size_t bytes) {
    std::string path = base;
    // With a base of 20 bytes and 239 wanted, the first round has room for 218 and adds a slash
    // and 200 letters, giving 221. The second has room for 17 and adds a slash and 16 letters,
    // giving 238. The closing slash makes 239. The cap of 200 keeps each name below the usual
    // limit of 255 bytes.
    while (path.size() + 1 < bytes) {
        const size_t room = bytes - path.size() - 1;  // for "/" + name, before the final "/"
        const size_t name = room - 1 > 200 ? 200 : room - 1;
        // Room for a single byte can't hold a slash and a letter. The loop then ends one byte
        // short, which the caller's length assertion notices.
        if (room < 2) break;
        path += "/" + std::string(name, 'd');
        // An empty result also fails that assertion, so a folder that couldn't be made doesn't
        // pass for a real case.
        if (mkdir(path.c_str(), 0755) != 0) return std::string();
    }
    return path + "/";
}

TEST_F(EngineConfiguration, APathThatDoesNotFitIsRefusedNotCut) {
    const std::string conf = "<Config><DLKernalInfoType value=\"9\"/></Config>";
    // 259 bytes with the file name fits 260 with the terminating zero.
    const size_t name = std::string("PelvarodinexConf.dat").size();
    // The file name has 20 bytes, so this folder takes 239.
    const std::string fits = FolderOfLength(dir.path(), 259 - name);
    ASSERT_EQ(fits.size() + name, 259u);
    pxtest::WriteFileBytes(fits + "PelvarodinexConf.dat", conf);
    CProcess engine;
    SetKernelInfoTypes(2);
    EXPECT_EQ(engine.SetDLKernalInfoType(Wide(fits)), 0);
    EXPECT_EQ(KernelInfoTypes(), std::vector<int>(5, 9));

    pxtest::TempDir other;
    // One byte more: 240 and 20 make 260, and the terminating zero would be the 261st.
    const std::string tooLong = FolderOfLength(other.path(), 260 - name);
    ASSERT_EQ(tooLong.size() + name, 260u);
    pxtest::WriteFileBytes(tooLong + "PelvarodinexConf.dat", conf);
    SetKernelInfoTypes(2);
    // The file does exist there, so -2 comes from the length alone. The 2 left in all five types
    // shows that no shortened path was read.
    EXPECT_EQ(engine.SetDLKernalInfoType(Wide(tooLong)), -2);
    EXPECT_EQ(KernelInfoTypes(), std::vector<int>(5, 2));
}

TEST(EngineTemplateLookup, ListedKindsArePendingUntilRead) {
    KernelDirWriter kernel(1, {1015, 2000});
    const std::string folder = kernel.Write();
    // The directory was already written once, so the new list needs the second Write below to take
    // effect.
    kernel.Replace("IDCARDS.xml", pxtest::ToXml(pxtest::XmlTemplateListFile({}, {"IDCMRZ2.xml", "1015.xml", "2000.xml"})));
    kernel.Write();
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(folder).c_str()), 0);

    // The answers are 1 for a kind that is listed but not read, 0 for one that is loaded and -1
    // for an unknown one. With 1 the check also stores the file's path, which AddSingleTemplate
    // then takes, so the check has to come first.
    EXPECT_EQ(engine.CheckTemplateExist(1015), 1);
    EXPECT_EQ(std::wstring(engine.m_strPendingTemplatePath), Wide(folder + "1015.xml"));
    EXPECT_EQ(engine.AddSingleTemplate(engine.m_strPendingTemplatePath), 0);
    EXPECT_EQ(engine.CheckTemplateExist(1015), 0);
    // Fixed templates are found by their groups.
    EXPECT_EQ(engine.CheckTemplateExist(1033), 0);
    // "IDCMRZ2" reads as 0: it never names a kind.
    EXPECT_EQ(engine.CheckTemplateExist(2), -1);
    EXPECT_EQ(engine.CheckTemplateExist(3000), -1);
}

TEST(EngineTemplateLookup, ReloadOfAnUnreadableFileLeavesNoGroup) {
    KernelDirWriter kernel(1);
    const std::string folder = kernel.Write();
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(folder).c_str()), 0);
    ASSERT_FALSE(engine.m_vecIDCardTemplates.empty());
    // Reloading drops the loaded groups even when the new file can't be read, so a failure leaves
    // the list empty and not as it was.
    EXPECT_EQ(engine.ReLoadTemplate(Wide(folder + "missing.xml").c_str()), 1);
    EXPECT_TRUE(engine.m_vecIDCardTemplates.empty());
    EXPECT_EQ(engine.ReLoadTemplate(Wide(folder + "1015.xml").c_str()), 0);
    // A reload replaces the whole set: only the group from this file is there, without the
    // templates from start-up.
    ASSERT_EQ(engine.m_vecIDCardTemplates.size(), 1u);
    EXPECT_EQ(engine.m_vecIDCardTemplates[0].front().nMainDocumentID, 1015);
}

TEST(EngineVersion, CopiesNoFurtherThanTheLength) {
    CProcess engine;
    wchar_t buffer[80];
    // The filler marks each place that was not written, so a copy running too far is visible.
    std::wmemset(buffer, L'#', 80);
    // Ten characters fill the given length completely, so no terminator follows and the eleventh
    // place keeps its filler.
    EXPECT_EQ(engine.GetVersionInfo(buffer, 10), 1);
    EXPECT_EQ(std::wstring(buffer, 10), L"Pelvarodin");
    EXPECT_EQ(buffer[10], L'#');

    std::wmemset(buffer, L'#', 80);
    EXPECT_EQ(engine.GetVersionInfo(buffer, 64), 1);
    EXPECT_EQ(std::wstring(buffer), L"Pelvarodinex SDK 6.8.1.5");
    // The text has 24 characters, yet the last place of the 64 is zero as well: the rest of the
    // given length is padded with zeros.
    EXPECT_EQ(buffer[63], 0);
    EXPECT_EQ(buffer[64], L'#');

    // Exactly the text's length: no room for the terminator, none written.
    std::wmemset(buffer, L'#', 80);
    EXPECT_EQ(engine.GetVersionInfo(buffer, 24), 1);
    EXPECT_EQ(buffer[24], L'#');

    std::wmemset(buffer, L'#', 80);
    // The answer is 1 even when nothing can be copied, so it doesn't tell a caller whether the
    // buffer was filled.
    EXPECT_EQ(engine.GetVersionInfo(buffer, 0), 1);
    EXPECT_EQ(engine.GetVersionInfo(buffer, -5), 1);
    EXPECT_EQ(engine.GetVersionInfo(nullptr, 64), 1);
    EXPECT_EQ(buffer[0], L'#');
}

TEST(EngineDevice, AnswersByTheInitialisedState) {
    // No start-up yet, so there is no device. Most calls answer -1 or 0, SetIOStatus answers 1,
    // and the name buffer stays untouched.
    CProcess engine;
    wchar_t name[8];
    std::wmemset(name, L'#', 8);
    EXPECT_EQ(engine.GetDeviceErrorCode(), -1);
    EXPECT_EQ(engine.GetButtonDownType(), -1);
    EXPECT_EQ(engine.GetGrabSignalType(), -1);
    EXPECT_EQ(engine.SetIOStatus(1, true), 1);
    EXPECT_EQ(engine.GetCurrentDevice(name, 8), 0);
    EXPECT_EQ(name[0], L'#');
    EXPECT_EQ(engine.CheckDeviceOnline(), 0);
    EXPECT_EQ(engine.IsCardOn(), -1);
    EXPECT_EQ(engine.AcquireImage(1), 0);

    KernelDirWriter kernel(1);
    // The same engine goes on after start-up, so any changed answer below comes from the
    // initialised state.
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(kernel.Write()).c_str()), 0);
    EXPECT_EQ(engine.GetDeviceErrorCode(), 0);
    EXPECT_EQ(engine.GetButtonDownType(), 0);
    EXPECT_EQ(engine.GetGrabSignalType(), 0);
    EXPECT_EQ(engine.SetIOStatus(1, true), 2);
    EXPECT_EQ(engine.GetCurrentDevice(name, 8), 1);
    // The device name is empty, but all eight places are overwritten with zeros, not just the
    // first.
    EXPECT_EQ(std::wstring(name, 8), std::wstring(8, L'\0'));
    EXPECT_EQ(engine.CheckDeviceOnline(), 1);
    // Unchanged by start-up: -1 here can't be read as a sign that the engine is not initialised.
    EXPECT_EQ(engine.IsCardOn(), -1);
    ASSERT_NE(engine.m_pDevice, nullptr);
    EXPECT_EQ(engine.m_pDevice->GetDeviceType(), 20);

    // A null buffer or no length: nothing written, the answer kept.
    std::wmemset(name, L'#', 8);
    EXPECT_EQ(engine.GetCurrentDevice(nullptr, 8), 1);
    EXPECT_EQ(engine.GetCurrentDevice(name, 0), 1);
    EXPECT_EQ(engine.GetCurrentDevice(name, -1), 1);
    EXPECT_EQ(name[0], L'#');
}

TEST(EngineDevice, FactoryMakesOnlyTheNullDevice) {
    using namespace libPelvarodinex;
    CDeviceInfo info;
    // An unsupported type gives null, so a caller has to test the pointer before using it.
    info.nDeviceType = 3;
    EXPECT_EQ(CDeviceFactory::CreateDevice(info), nullptr);
    info.nDeviceType = 20;
    info.strDeviceName = L"null";
    CDevice* device = CDeviceFactory::CreateDevice(info);
    ASSERT_NE(device, nullptr);
    // Starting at 7 shows that the zeros below were really written.
    int x = 7, y = 7;
    EXPECT_EQ(device->GetResolution(x, y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(device->GetDeviceInfo().strDeviceName, L"null");
    // Base answers the null device keeps.
    EXPECT_EQ(device->AcquirePPAndInchPic(1), -1);
    EXPECT_EQ(device->SetSpeicalAttribute(1), 1);
    EXPECT_EQ(device->SetVersionInfo(nullptr), 0);
    // The caller owns what the factory returns and deletes it through the base pointer.
    delete device;
}

}  // namespace

namespace {

TEST(EngineStartUp, NullDirectoryStartsInTheWorkingDirectory) {
    pxtest::KernelDirWriter kernel(3);
    const std::string folder = kernel.Write();
    char previous[4096];
    // The working directory belongs to the process, so it is saved here for restoring later.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // Read back instead of reusing the folder's own text, since getcwd resolves symbolic links and
    // the two spellings may differ.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    libPelvarodinex::CProcess engine;
    const int result = engine.InitIDCard(nullptr, 3, nullptr);
    // Restored before the result is checked, so that a failed check can't leave later tests
    // running in this folder.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::wstring(engine.m_strKernalDir), pxtest::Wide(std::string(here) + "/"));
    const std::string log = pxtest::ReadFileBytes(std::string(here) + "/IDCard.log");
    // With no directory given, the log carries this fixed text as a step line and still lands in
    // the folder that was used.
    EXPECT_NE(log.find(" lpDirectory is null: "), std::string::npos) << log;
}

}  // namespace
