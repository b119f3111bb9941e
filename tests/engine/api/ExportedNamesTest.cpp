#include <dlfcn.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/api/CardInterfaceNames.h"

namespace {

TEST(CardInterfaceNames, EveryNameAndTheFlagResolveInTheSharedLibrary) {
    const std::vector<std::string>& names = pxtest::CardInterfaceFunctions();
    // A name written twice would hide a missing one.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    void* library = dlopen(PX_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : names) {
        void* symbol = dlsym(library, name.c_str());
        ASSERT_NE(symbol, nullptr) << name;
        // Defined in the library itself, not merely reachable through it.
        Dl_info info;
        ASSERT_NE(dladdr(symbol, &info), 0) << name;
        EXPECT_NE(std::string(info.dli_fname).find("libPelvarodinex"), std::string::npos) << name << " in " << info.dli_fname;
    }
    // The flag is one byte of data: 0 until a start-up through the library.
    const auto* flag = static_cast<const bool*>(dlsym(library, "bInitIDCard"));
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(*flag);
    using InitAnsi = int (*)(char*, int, char*);
    using Free = void (*)(void);
    auto initAnsi = reinterpret_cast<InitAnsi>(dlsym(library, "InitIDCardANSI"));
    auto freeCard = reinterpret_cast<Free>(dlsym(library, "FreeIDCard"));
    char missing[] = "/nonexistent-kernel-folder/";
    EXPECT_EQ(initAnsi(nullptr, 1, missing), 3);
    EXPECT_FALSE(*flag);
    freeCard();
    // Kept loaded, as a host keeps it: process-wide objects made on first
    // use stay reachable until the process ends.
}

}  // namespace
