// Plug-ins missing from the loader path, then copied there: each runs in a
// process whose library path names an empty folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ModelCropSupport.h"

namespace {

class PluginAbsent : public modeltest::KernelFolder {};

TEST_F(PluginAbsent, MissingLibrariesAreLoadedOnceTheyAppear) {
    const char* folder = std::getenv("PX_ABSENT_PLUGIN_DIR");
    if (!folder) GTEST_SKIP() << "run through ctest";
    const std::string path = folder;
    std::remove((path + "/libvordeep.so").c_str());
    std::remove((path + "/libvorlocate.so").c_str());
    DeepScript("ep 1.2 * 0 -1 8 8 120 8 120 120 8 120\n");
    LocateScript("locate 2 * 0 10 10 300 10 300 200 10 200\n");
    CRawImage picture;
    modeltest::Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    CImageProcess::m_nBeforeDLFalseNum = 5;
    EXPECT_EQ(Eight(picture), -301);
    EXPECT_EQ(Locate(picture, 2), -100);
    modeltest::CopyFile(modeltest::PluginDir("double") + "libvordeep.so", path + "/libvordeep.so");
    modeltest::CopyFile(modeltest::PluginDir("double") + "libvorlocate.so", path + "/libvorlocate.so");
    CImageProcess::m_nBeforeDLFalseNum = 5;
    EXPECT_EQ(Eight(picture), 1);
    EXPECT_EQ(Locate(picture, 2), 1);
}

}  // namespace
