#pragma once
// A scripted stand-in for the kernel calls of the recognition bridge: loads
// succeed or fail by sub type, recognitions answer what the test's function
// gives, and every call is counted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cardfind/IPRecog.h"
#include "cardfind/IPRecogTesting.h"
#include "kernel/KernelTesting.h"

namespace cardfindtest {

struct ScriptedKernel {
    std::vector<int> initSubs;        // sub type of every load
    std::vector<std::string> initDirs;
    std::vector<int> paramSubs;       // sub type of every selection
    std::vector<tagRECT> recogRects;  // rectangle of every recognition
    std::function<bool(int sub)> loads = [](int sub) { return sub >= 0; };
    // Fills the result and answers the kernel's code.
    std::function<int(const OCR_REGION&, OCR_RESULT&)> recog = [](const OCR_REGION&, OCR_RESULT& r) {
        r.wCode[0] = '0';
        r.wScore[0] = 100;
        r.wScore[1] = 200;
        return 0;
    };

    static ScriptedKernel*& Current() {
        static ScriptedKernel* current = nullptr;
        return current;
    }
    static int Init(int, int sub, const char* dir) {
        ScriptedKernel* k = Current();
        k->initSubs.push_back(sub);
        k->initDirs.push_back(dir ? dir : "");
        return k->loads(sub) ? 0 : 1;
    }
    static int SetParameter(int, int sub, int, int) {
        Current()->paramSubs.push_back(sub);
        return 0;
    }
    static int Recog(const OCR_REGION* region, OCR_RESULT* result) {
        ScriptedKernel* k = Current();
        k->recogRects.push_back(region->rc);
        return k->recog(*region, *result);
    }
    void Install() {
        Current() = this;
        IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, Recog});
    }
};

// A result with the first code and the first two distances.
inline void SetResult(OCR_RESULT& r, uint16_t code, uint16_t d0, uint16_t d1) {
    r.wCode[0] = code;
    r.wScore[0] = d0;
    r.wScore[1] = d1;
}

// Resets the bridge and the kernel around each test and installs the
// scripted kernel.
class ScriptedKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        IPRecogResetState();
        KernalResetState();
        kernel.Install();
    }
    void TearDown() override {
        IPRecogResetState();
        KernalResetState();
        ScriptedKernel::Current() = nullptr;
    }
    ScriptedKernel kernel;
};

}  // namespace cardfindtest
