/*
 * Checks the exported C functions in two ways: by looking their names up in the built shared
 * library at run time, and by calling some of them directly. The direct calls cover the functions
 * with a fixed answer, the text conversions in both directions and the text block functions on a
 * file that doesn't exist.
 */
#include <dlfcn.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "support/TestSupport.h"

namespace {

TEST(FeatureExports, NamesResolveInTheSharedLibrary) {
    void* library = dlopen(PX_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
    // with the text of dlerror and not at a later call.
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym compares the plain name, so a function that loses its C linkage is no longer found
    // even if it is still built.
    for (const char* name :
         {"CheckUVDoc", "FibreDetect", "GetFibrePos", "GetThaiFeaturePos", "DetectLightspot", "SaveThaiIDBarCodeImage",
          "UTF8CharToWChar", "WCharToUTF8Char", "GetRectPos", "GetRectPosVehicleNum", "RecogBusinessCard",
          "GetBusinessCardResult", "GetBusinessCardFieldName", "GetBusinessCardPosition", "GetBusinessCardResultCount",
          "RecogBusinessImage", "GetBCardCharCount", "GetBCardCharPosition", "SetBCardSaveImagePath",
          "InheritCurrentAnchors"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

TEST(FeatureExports, FixedAnswers) {
    for (int (*stub)(void) : {RecogBusinessCard, GetBusinessCardResult, GetBusinessCardFieldName, GetBusinessCardPosition,
                              GetBusinessCardResultCount, RecogBusinessImage, GetBCardCharCount, GetBCardCharPosition,
                              SetBCardSaveImagePath})
        EXPECT_EQ(stub(), -1);
    EXPECT_EQ(InheritCurrentAnchors(), 0);
}

TEST(FeatureExports, TextConversionsAndTextBlocksOfUnreadableFiles) {
    char utf8[] = "K\xC3\xB6ln \xE4\xB8\xAD";
    wchar_t wide[16];
    EXPECT_EQ(UTF8CharToWChar(wide, utf8, 16), 0);
    EXPECT_EQ(std::wstring(wide), std::wstring(L"K\u00F6ln \u4E2D"));
    char back[32] = {0};
    // The two conversions report success differently: the first returns 0, this one the number of
    // bytes without the terminator, here 9 (1 + 2 + 1 + 1 + 1 + 3).
    EXPECT_EQ(WCharToUTF8Char(back, wide, 32), static_cast<int>(std::strlen(utf8)));
    EXPECT_STREQ(back, utf8);

    pxtest::TempDir dir;
    std::wstring missing = pxtest::Wide(dir.file("none.jpg"));
    std::wstring output = pxtest::Wide(dir.file("block.jpg"));
    int left = 10, top = 10, right = 50, bottom = 20;
    EXPECT_EQ(GetRectPos(&missing[0], &left, &top, &right, &bottom, 0, &output[0]), 1);
    EXPECT_EQ(GetRectPosVehicleNum(&missing[0], &left, &top, &right, &bottom, 0, &output[0]), 1);
    EXPECT_TRUE(pxtest::ReadFileBytes(dir.file("block.jpg")).empty());
}

}  // namespace
