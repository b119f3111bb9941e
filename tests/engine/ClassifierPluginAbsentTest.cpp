// Run without the classifier plug-in on the library search path.
#include <string>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "support/KernelDirWriter.h"
#include "engine/Process.h"
#include "engine/classify/MLClassifier.h"

namespace {

using namespace libPelvarodinex;
using pxtest::Wide;

// The filter is driven on its own first and then through a whole start-up, so the same load
// failure is seen both as the filter's code and as the engine's.
TEST(ClassifierPluginAbsent, FilterFailsAndStartUpGivesThree) {
    pxtest::TempDir dir;
    const std::string settings = "<Filter><vecSVMClassfier><SVMClassfier SVMID=\"7\"/></vecSVMClassfier></Filter>";
    CMarkup xml;
    ASSERT_TRUE(xml.SetDocBytes(settings.data(), settings.size()));
    xml.FindElem(L"Filter");
    xml.IntoElem();
    CMLClassifierLinux ml;
    // Capturing has to begin before Init, because the load message goes to standard output and is
    // checked as text below.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ml.Init(Wide(dir.path() + "/").c_str(), xml, 1), CMLClassifier::kLibraryMissing);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ml.m_nState, CMLClassifier::kLibraryMissing);
    EXPECT_NE(printed.find("libvorclassify.so"), std::string::npos) << printed;
    EXPECT_NE(printed.find("dlopen failed\r"), std::string::npos) << printed;

    pxtest::KernelDirWriter kernel(1);
    pxtest::XmlElement filter = pxtest::XmlClassifierFilter(1, 3, 0);
    filter.Child(pxtest::XmlSvmList({7}, "models.txt"));
    // Only the general classifier file is swapped, and it has to happen before Write, which puts
    // the files in the folder.
    kernel.Replace("QRZClassifier.xml", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {filter}, false, {})));
    CProcess engine;
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.InitIDCard(nullptr, 1, Wide(kernel.Write()).c_str()), 3);
    // The text is dropped, but the capture still has to be ended, since gtest allows one at a
    // time.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(engine.m_bInitialised);
    EXPECT_TRUE(engine.m_GeneralClassifier.m_vecFilters.empty());
}

}  // namespace
