// The whole-card text-line detection stage against the scripted detector.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "locate/lines/DetectTextLineProcess.h"
#include "locate/lines/DetectTextLineTesting.h"
#include "support/Paint.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;

namespace {

// The variants share one file name in separate folders, which lets Install put any of them in the
// same place.
std::string PluginFile(const char* folder) { return std::string(PX_PLUGIN_DIR) + "/" + folder + "/libvorlines.so"; }

// The type decides whether the entry is used at all, by comparison with the static kernel type;
// nID and nIndex then name the model.
CDetectTextLine Detector(int type, int nID, int nIndex) {
    CDetectTextLine d;
    d.nDetectType = 1;
    CDLKernalInfo k;
    k.nType = type;
    k.nID = nID;
    k.nIndex = nIndex;
    d.vecDLKernalInfo = {k};
    return d;
}

CRawImagePlus Plus(int light, int width, int height) {
    CRawImagePlus p;
    p.nLightType = light;
    p.imgSource = pxtest::ColorImage(width, height, pxtest::BGR{255, 255, 255});
    p.imgWork = p.imgSource;
    return p;
}

class Detection : public pxtest::TempDirTest {
protected:
    void SetUp() override {
        // The loaded library is static state shared by all stages, so each test begins and ends
        // with a reset; otherwise the library of the test before would still be in use.
        ResetDetectTextLineStateForTesting();
        CDetectTextLine::SetDLKernalInfoType(7);
        Install("double");
    }
    void TearDown() override {
        ResetDetectTextLineStateForTesting();
        CDetectTextLine::SetDLKernalInfoType(-1);
    }
    void Install(const char* folder) {
        // The old file is removed and not overwritten, because writing into it would change the
        // code of a library that is still mapped.
        unlink(dir.file("libvorlines.so").c_str());
        ASSERT_TRUE(pxtest::WriteFileBytes(dir.file("libvorlines.so"), pxtest::ReadFileBytes(PluginFile(folder))));
    }
    void Script(const std::string& text) { Write("vorlines_double.txt", text); }
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        // Only lines closed by a newline are returned; a tail that is still being written is left
        // out.
        std::string all = pxtest::ReadFileBytes(dir.file("vorlines_log.txt"));
        size_t p = 0, q;
        while ((q = all.find('\n', p)) != std::string::npos) {
            lines.push_back(all.substr(p, q - p));
            p = q + 1;
        }
        return lines;
    }
    // Tests pass the directory with and without the closing slash, as both have to work. The path
    // is widened byte by byte, which holds for ASCII paths.
    CStdStr<wchar_t> Dir(bool slash) const {
        const std::string d = dir.path() + (slash ? "/" : "");
        return CStdStr<wchar_t>(std::wstring(d.begin(), d.end()).c_str());
    }
};

}  // namespace

TEST_F(Detection, NoDetectorNoImageOrNoMatchingModel) {
    CDetectTextLineProcess stage;
    // Holds an old entry, so the first call shows that the output is cleared even when the stage
    // gives up at once.
    std::vector<std::vector<tagPOINT>> quads{{{1, 1}}};
    std::vector<CRawImagePlus> images{Plus(1, 40, 30)};
    EXPECT_EQ(stage.Process({}, images, Dir(true), quads), -1);
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(stage.Process({Detector(7, 1, 0)}, {}, Dir(true), quads), -2);
    // Type 3 is not the kernel type 7 set in SetUp, so no model is started. That is no error: the
    // result is 0 and the list is empty.
    EXPECT_EQ(stage.Process({Detector(3, 1, 0)}, images, Dir(true), quads), 0);
    // Only infrared: the model starts, nothing is detected.
    EXPECT_EQ(stage.Process({Detector(7, 1, 0)}, {Plus(2, 40, 30)}, Dir(true), quads), 0);
    EXPECT_TRUE(quads.empty());
}

TEST_F(Detection, RunsOnTheVisibleImageOnceInitialisedAndKeepsFourPoints) {
    // Of the six lines two survive. The first has five points and keeps four; the last has
    // fractions, which are cut off, so 20.9 becomes 20. The others fall away for three points, a
    // value that is no number, a point without its second value and a value too large for an
    // integer.
    Script("line 1,2 10,2 10,8 1,8 5,5\n"
           "line 1,1 2,2 3,3\n"
           "line 1,1 nan,2 3,3 4,4\n"
           "line 1,1 2 3,3 4,4\n"
           "line 1,1 5e20,2 3,3 4,4\n"
           "line 20.9,30.2 40,30 40,50 20,50\n");
    CDetectTextLineProcess stage;
    // The visible image stands second, so taking the first one would show in the log as another
    // size.
    std::vector<CRawImagePlus> images{Plus(2, 64, 48), Plus(1, 37, 21)};
    std::vector<std::vector<tagPOINT>> quads;
    // No trailing separator on the directory.
    ASSERT_EQ(stage.Process({Detector(7, 3, 9)}, images, Dir(false), quads), 0);
    ASSERT_EQ(quads.size(), 2u);
    ASSERT_EQ(quads[0].size(), 4u);
    EXPECT_EQ(quads[0][2].x, 10);
    EXPECT_EQ(quads[0][3].y, 8);
    EXPECT_EQ(quads[1][0].x, 20);
    EXPECT_EQ(quads[1][0].y, 30);
    // A second call on the same stage replaces the list and starts no model: the log holds one
    // init and two detect entries.
    ASSERT_EQ(stage.Process({Detector(7, 3, 9)}, images, Dir(true), quads), 0);
    EXPECT_EQ(quads.size(), 2u);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].rfind("init 3 9 ", 0), 0u) << log[0];
    // 37 wide padded to 40, 24-bit rows of 120 bytes; the padding is zero.
    EXPECT_EQ(log[1], "detect 3 9 40 21 24 2520 0");
    EXPECT_EQ(log[2].rfind("detect", 0), 0u);
}

TEST_F(Detection, FailuresOfThePlugin) {
    CDetectTextLineProcess stage;
    std::vector<CRawImagePlus> images{Plus(1, 16, 16)};
    std::vector<std::vector<tagPOINT>> quads;
    Script("detect 4\nline 1,1 2,1 2,2 1,2\n");
    // The plugin's own code 4 is reported as 2, and the line it had scripted is not passed on.
    EXPECT_EQ(stage.Process({Detector(7, 1, 0)}, images, Dir(true), quads), 2);
    EXPECT_TRUE(quads.empty());
    // A model that is already started would not be started again, so it has to be freed before the
    // scripted init failure can take effect.
    stage.m_locateLineByDBnet.FreeAllModel();
    Script("init 1\n");
    // A model that fails to start does not fail the stage. The failure shows in the model state
    // and when GetTextLine is called directly, which gives 1.
    EXPECT_EQ(stage.Process({Detector(7, 1, 0)}, images, Dir(true), quads), 0);
    EXPECT_EQ(stage.m_locateLineByDBnet.CheckModelState(1, 0), 0);
    EXPECT_EQ(stage.m_locateLineByDBnet.GetTextLine(images[0].imgWork, 1, 0, quads), 1);
}

TEST_F(Detection, PluginMissingAnEntryIsClosedAndTriedAgain) {
    Install("broken");
    Script("line 1,1 2,1 2,2 1,2\n");
    CDetectTextLineProcess stage;
    std::vector<CRawImagePlus> images{Plus(1, 16, 16)};
    std::vector<std::vector<tagPOINT>> quads;
    EXPECT_EQ(stage.Process({Detector(7, 1, 0)}, images, Dir(true), quads), 0);
    EXPECT_TRUE(quads.empty());
    // The flag goes back to false after the failed load, so the next call tries the file again;
    // with the complete plugin in place, the same stage object then succeeds.
    EXPECT_FALSE(CLocateLineByDBnet::bIsDllLoaded);
    Install("double");
    EXPECT_EQ(stage.Process({Detector(7, 1, 0)}, images, Dir(true), quads), 0);
    EXPECT_EQ(quads.size(), 1u);
    EXPECT_TRUE(CLocateLineByDBnet::bIsDllLoaded);
}

TEST_F(Detection, OverlongPluginPathIsRefused) {
    CLocateLineByDBnet loader;
    const std::wstring deep = std::wstring(Dir(true).c_str()) + std::wstring(300, L'a');
    // The two calls report failure in opposite ways: LoadDll with 0, InitOneModel with 1.
    EXPECT_EQ(loader.LoadDll(CStdStr<wchar_t>(deep.c_str())), 0);
    EXPECT_EQ(loader.InitOneModel(1, 0, CStdStr<wchar_t>(deep.c_str())), 1);
}
