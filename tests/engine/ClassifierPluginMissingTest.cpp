// Run with a plug-in variant that lacks GetOutputID.
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/classify/MLClassifier.h"

namespace {

using namespace libPelvarodinex;

TEST(ClassifierPluginMissingGetOutputID, StateThreeAndTheLibraryClosed) {
    pxtest::TempDir dir;
    const std::string settings = "<Filter><vecSVMClassfier><SVMClassfier SVMID=\"7\"/></vecSVMClassfier></Filter>";
    CMarkup xml;
    ASSERT_TRUE(xml.SetDocBytes(settings.data(), settings.size()));
    xml.FindElem(L"Filter");
    xml.IntoElem();
    CMLClassifierLinux ml;
    // The library itself opens, so this code differs from the one for a library that can't be
    // found.
    EXPECT_EQ(ml.Init(pxtest::Wide(dir.path() + "/").c_str(), xml, 1), CMLClassifier::kEntryMissing);
    EXPECT_EQ(ml.m_nState, CMLClassifier::kEntryMissing);
    EXPECT_EQ(ml.m_hModule, nullptr);
    // This entry point does exist in the variant, yet it must be null too: a partial set of
    // pointers never stays behind.
    EXPECT_EQ(ml.m_pInitMLClassifier, nullptr);
    // RTLD_NOLOAD never loads anything; it gives a handle only when the library is still resident,
    // so null shows Init closed it.
    void* handle = dlopen("libvorclassify.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(handle, nullptr);
    if (handle) dlclose(handle);
    // Nothing was started, so nothing was logged.
    EXPECT_EQ(pxtest::CallLog(dir.path() + "/"), "");
}

}  // namespace
