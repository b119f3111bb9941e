// The exported MRZ functions: resolvable in the shared library and
// forwarding to the engine, null out-parameters included.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "support/MrzLines.h"

TEST(MrzExports, NamesResolveInTheSharedLibrary) {
    // RTLD_NOW resolves undefined symbols during this call, so a library with an unmet reference
    // fails here with dlerror's text and not at some later call.
    void* library = dlopen(PX_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym looks up the literal string, so an entry exported under a C++-mangled name would count
    // as absent.
    for (const char* name : {"RecogMRZ", "RecogMRZEx", "RecogThreeLinesMRZ", "RecogTwoLines36MRZ", "RecogIDNumber",
                             "CheckMRZ", "MrzVerify", "GetAcquireMRZSignal", "GetAcquireMRZSignalEx",
                             "GetAcquireMRZSignalIOS", "ClassifyIDCard"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

TEST(MrzExports, ForwardWithNullOutParameters) {
    std::wstring line = pxtest::Wide(pxtest::Td3Line2());
    EXPECT_EQ(CheckMRZ(&line[0]), 0);
    std::wstring text = pxtest::Wide(pxtest::Td3Line1() + pxtest::Td3Line2());
    // Starting at -1 and zeros, the 0 and the 15 expected below can only come from writes by
    // MrzVerify.
    int bits = -1;
    int pairs[10] = {0};
    EXPECT_EQ(MrzVerify(13, 0, &text[0], 88, &bits, pairs, 0), 0);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(pairs[9], 15);
    // Same input as above, so the answer must not depend on the out-pointers being given.
    EXPECT_EQ(MrzVerify(13, 0, &text[0], 88, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ClassifyIDCard(5, nullptr, nullptr, nullptr), -6);
    unsigned char frame[16] = {0};
    EXPECT_EQ(GetAcquireMRZSignal(frame, 4, 4, nullptr, nullptr, nullptr, nullptr), 0);
}
