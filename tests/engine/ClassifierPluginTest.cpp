/*
 * Runs the model filter against a scripted plug-in library and checks both the results and the
 * calls it received. A test writes models.txt, and sometimes vorclassify_script.txt, into a folder
 * and passes that folder to Init with a cursor on the settings. The plug-in notes its calls in a
 * log in the same folder, which CallLog reads back. Two tests reach the filter through CProcess
 * and a kernel directory instead, to check who frees the models. Whether the library is loaded is
 * a state of the whole process, so a filter still holding it would upset the unload checks.
 */
#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "support/KernelDirWriter.h"
#include "engine/Process.h"
#include "engine/classify/MLClassifier.h"

namespace {

using namespace libPelvarodinex;
using pxtest::Wide;
using pxtest::XmlElement;

// A model filter's settings as its Init sees them: the cursor inside
// "Filter".
struct FilterCursor {
    // The settings are wrapped in a Filter element, turned into text and parsed again, so Init
    // starts from the same cursor position as in a real classifier file. The text is a member
    // declared before the parser, so it outlives the parser.
    explicit FilterCursor(const XmlElement& settings) {
        XmlElement filter("Filter");
        filter.Child(settings);
        bytes = pxtest::ToXml(filter);
        xml.SetDocBytes(bytes.data(), bytes.size());
        xml.FindElem(L"Filter");
        xml.IntoElem();
    }
    std::string bytes;
    CMarkup xml;
};

// Asks the loader without loading: RTLD_NOLOAD succeeds only for a library already in the process.
// Success adds a reference, which dlclose gives back at once; otherwise the question itself would
// keep the library loaded. The handle is only compared with null afterwards.
bool PluginIsLoaded() {
    void* handle = dlopen("libvorclassify.so", RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

class ClassifierPlugin : public pxtest::TempDirTest {
protected:
    std::string Folder() const { return dir.path() + "/"; }
};

TEST_F(ClassifierPlugin, ReadsEachModelsClassesOnce) {
    // Model 9 has a class here but isn't in the settings below, so it must not appear in the log.
    // Model 7 has two classes, which have to come back in file order.
    Write("models.txt", "# classes\nclass 7 1030 1\nclass 7 1030 2\nclass 8 2000 5\nclass 9 1 1\n");
    CMLClassifierLinux ml;
    FilterCursor cursor(pxtest::XmlSvmList({7, 8, 7}, "models.txt"));
    // Template set 3 belongs to plug-in kind 2, which is why the log starts with "InitMLClassifier
    // 2".
    ASSERT_EQ(ml.Init(Wide(Folder()).c_str(), cursor.xml, 3), 0);
    EXPECT_EQ(ml.m_nState, CMLClassifier::kLoaded);
    ASSERT_EQ(ml.m_vecSVMClassfier.size(), 3u);
    EXPECT_EQ(ml.m_vecSVMClassfier[0].vecOutputClass, (std::vector<std::pair<int, int>>{{1030, 1}, {1030, 2}}));
    EXPECT_EQ(ml.m_vecSVMClassfier[1].vecOutputClass, (std::vector<std::pair<int, int>>{{2000, 5}}));
    EXPECT_EQ(ml.m_vecSVMClassfier[1].dataPath, L"model8.dat");
    EXPECT_EQ(ml.m_vecSVMClassfier[1].name, L"model8");
    // The second configuration of model 7 was already loaded.
    EXPECT_TRUE(ml.m_vecSVMClassfier[2].vecOutputClass.empty());
    // Each newly loaded model is asked twice, first with a null pointer and then with a buffer.
    // The repeated 7 adds no lines.
    EXPECT_EQ(pxtest::CallLog(Folder()),
              "InitMLClassifier 2\nGetMLClassfierInfo 7 null\nGetMLClassfierInfo 7 buffer\n"
              "GetMLClassfierInfo 8 null\nGetMLClassfierInfo 8 buffer\n");
    ml.Free();
    EXPECT_EQ(ml.m_nState, CMLClassifier::kNotLoaded);
    EXPECT_FALSE(PluginIsLoaded());
    EXPECT_NE(pxtest::CallLog(Folder()).find("FreeMLClassifier\n"), std::string::npos);
}

TEST_F(ClassifierPlugin, PluginKindFollowsTheTemplateSet) {
    // Sets 1, 2, 7 and 8 share kind 0, sets 5 and 6 kind 1, sets 3 and 4 kind 2. Values just
    // outside the range, 0 and 9, give -1.
    const struct {
        int set, kind;
    } cases[] = {{1, 0}, {2, 0}, {7, 0}, {8, 0}, {5, 1}, {6, 1}, {3, 2}, {4, 2}, {0, -1}, {9, -1}};
    for (const auto& k : cases) EXPECT_EQ(CMLClassifier::PluginKind(k.set), k.kind) << k.set;
    CMLClassifierLinux ml;
    FilterCursor cursor(pxtest::XmlSvmList({7}, "models.txt"));
    // Set 0 has no kind, so Init gives up with -3 before its first call into the plug-in, as the
    // empty log shows.
    EXPECT_EQ(ml.Init(Wide(Folder()).c_str(), cursor.xml, 0), -3);
    EXPECT_EQ(pxtest::CallLog(Folder()), "");
}

TEST_F(ClassifierPlugin, PluginRefusalsFailTheFilter) {
    Write("models.txt", "class 7 1030 1\n");
    // A failing start hands its own code through, so "init 5" gives 5. A failing info call is
    // reduced to 1 whatever the plug-in answered, here 3 or 0.
    const struct {
        const char* script;
        int expected;
    } cases[] = {{"init 5\n", 5}, {"info 3\n", 1}, {"info 0\n", 1}};
    for (const auto& k : cases) {
        // The script has to be in place before Init, and each case overwrites the one before it.
        Write("vorclassify_script.txt", k.script);
        CMLClassifierLinux ml;
        FilterCursor cursor(pxtest::XmlSvmList({7}, "models.txt"));
        EXPECT_EQ(ml.Init(Wide(Folder()).c_str(), cursor.xml, 1), k.expected) << k.script;
    }
}

TEST_F(ClassifierPlugin, EngineFreesTheModelsAtTearDown) {
    pxtest::KernelDirWriter kernel(1);
    XmlElement filter = pxtest::XmlClassifierFilter(1, 3, 0);
    filter.Child(pxtest::XmlSvmList({7}, "models.txt"));
    kernel.Replace("QRZClassifier.xml", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {filter}, false, {})));
    kernel.Replace("models.txt", "class 7 1030 1\n");
    const std::string folder = kernel.Write();
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(folder).c_str()), 0);
    ASSERT_EQ(engine.m_GeneralClassifier.m_vecFilters.size(), 1u);
    // The filter list holds base pointers, so the cast also proves that the classifier file
    // produced a model filter and not another kind.
    const auto* ml = dynamic_cast<CMLClassifier*>(engine.m_GeneralClassifier.m_vecFilters[0]);
    ASSERT_NE(ml, nullptr);
    EXPECT_EQ(ml->m_vecSVMClassfier[0].vecOutputClass, (std::vector<std::pair<int, int>>{{1030, 1}}));
    // Looking before tear-down as well ties the later log line to FreeIDCard.
    EXPECT_EQ(pxtest::CallLog(folder).find("FreeMLClassifier"), std::string::npos);
    engine.FreeIDCard();
    EXPECT_NE(pxtest::CallLog(folder).find("FreeMLClassifier\n"), std::string::npos);
    EXPECT_FALSE(PluginIsLoaded());
}

// Same check as the test before, but FreeIDCard is never called: leaving the inner block destroys
// the engine, and that alone must free the models and unload the library. Set 5 also covers the
// MRZ classifier file and plug-in kind 1.
TEST_F(ClassifierPlugin, EngineTearsDownWhenDestroyed) {
    pxtest::KernelDirWriter kernel(5);
    XmlElement filter = pxtest::XmlClassifierFilter(1, 3, 0);
    filter.Child(pxtest::XmlSvmList({7}, "models.txt"));
    kernel.Replace("QRZClassifierMRZ_S.xml", pxtest::ToXml(pxtest::XmlClassifierFile(1, 1, {filter}, true, {})));
    kernel.Replace("models.txt", "class 7 1030 1\n");
    const std::string folder = kernel.Write();
    {
        CProcess engine;
        ASSERT_EQ(engine.InitIDCard(nullptr, 5, Wide(folder).c_str()), 0);
        EXPECT_EQ(pxtest::CallLog(folder).find("FreeMLClassifier"), std::string::npos);
    }
    EXPECT_NE(pxtest::CallLog(folder).find("InitMLClassifier 1\n"), std::string::npos);
    EXPECT_NE(pxtest::CallLog(folder).find("FreeMLClassifier\n"), std::string::npos);
    EXPECT_FALSE(PluginIsLoaded());
}

TEST_F(ClassifierPlugin, StandInPicksTheNearestReferenceAlsoTurned) {
    // Two references: left half dark, and top half dark.
    auto pgm = [](int w, int h, bool leftDark) {
        // A binary PGM: a text header with width, height and the highest grey level, then one byte
        // for each pixel, row by row.
        std::string bytes = "P5 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bytes += static_cast<char>((leftDark ? x < w / 2 : y < h / 2) ? 20 : 230);
        return bytes;
    };
    Write("left.pgm", pgm(32, 32, true));
    Write("top.pgm", pgm(32, 32, false));
    Write("models.txt", "class 7 1030 1 left.pgm\nclass 7 1031 4 top.pgm\n");
    CMLClassifierLinux ml;
    FilterCursor cursor(pxtest::XmlSvmList({7}, "models.txt"));
    ASSERT_EQ(ml.Init(Wide(Folder()).c_str(), cursor.xml, 1), 0);
    // In the last row the sub value keeps the reference's 1 in its low 16 bits, and the half turn
    // adds 0x10000, which makes 65537.
    const struct {
        bool darkLeft, darkTop;
        int main, sub;
    } cases[] = {
        {true, false, 1030, 1},
        {false, true, 1031, 4},
        // Dark right half: the left reference turned by 180 degrees.
        {false, false, 1030, 0x10001},
    };
    for (const auto& k : cases) {
        // The picture is 64 by 48 while the references are 32 by 32, and its greys are 10 and 240
        // instead of 20 and 230. No reference equals it byte for byte, so the plug-in has to look
        // for the nearest.
        std::vector<unsigned char> pixels(64 * 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // darkTop decides first; with both flags false the right half, from column 32 on,
                // is dark.
                const bool dark = k.darkTop ? y < 24 : (k.darkLeft ? x < 32 : x >= 32);
                pixels[y * 64 + x] = dark ? 10 : 240;
            }
        EXPECT_EQ(ml.m_pPredictImageMemory(pixels.data(), 64, 48, 8, 7), 1);
        int main = 0, sub = 0;
        EXPECT_EQ(ml.m_pGetOutputID(&main, &sub), 0);
        EXPECT_EQ(main, k.main);
        EXPECT_EQ(sub, k.sub);
    }
}

TEST_F(ClassifierPlugin, StandInScriptsItsVerdictWithoutReferences) {
    Write("models.txt", "class 7 1030 1\n");
    // The class line names no picture, so the script decides the answer. 65541 is 0x10005, which
    // needs more than 16 bits and must come back uncut.
    Write("vorclassify_script.txt", "predict 0\nmain 2000\nsub 65541\n");
    CMLClassifierLinux ml;
    FilterCursor cursor(pxtest::XmlSvmList({7}, "models.txt"));
    ASSERT_EQ(ml.Init(Wide(Folder()).c_str(), cursor.xml, 1), 0);
    unsigned char pixels[16] = {0};
    EXPECT_EQ(ml.m_pPredictImageMemory(pixels, 4, 4, 8, 7), 0);
    int main = 0, sub = 0;
    // The output values are still readable after a prediction that returned 0.
    ml.m_pGetOutputID(&main, &sub);
    EXPECT_EQ(main, 2000);
    EXPECT_EQ(sub, 65541);
    EXPECT_NE(pxtest::CallLog(Folder()).find("PredictImageMemory 4 4 8 7\nGetOutputID\n"), std::string::npos);
}

}  // namespace
