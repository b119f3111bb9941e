// The engine's MRZ analysis and detection drivers through the exported
// interface.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "postproc/mrz/MrzRecogniser.h"
#include "engine/EngineTestSupport.h"
#include "engine/CardRecog.h"
#include "engine/Process.h"
#include "support/KernelDirWriter.h"
#include "support/MrzLines.h"
#include "support/PassportPaint.h"

namespace {

using libPelvarodinex::MainProcess;
using pxtest::Wide;

// Both 44-character lines are joined without a break, 88 characters in all.
std::wstring Specimen() { return Wide(pxtest::Td3Line1() + pxtest::Td3Line2()); }

std::wstring Result(int field) {
    // The length passed in is one less than the buffer, which leaves room for the terminating
    // null.
    wchar_t buffer[64];
    int length = 63;
    EXPECT_EQ(GetAnalyseMRZResult(field, buffer, &length), 0);
    return std::wstring(buffer);
}

// Prepares a kernel folder in which two recogniser libraries are replaced by the OCR-B one. The
// engine is a global, so it is freed before and after each test, and starting it is left to Start
// so that a test can also call it unstarted.
class EngineMrzDrivers : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1};

    void SetUp() override {
        FreeIDCard();
        const std::string& lib = mrztest::OcrBLibrary();
        ASSERT_FALSE(lib.empty());
        kernel.Replace("ZEMLO_pspt.lib", lib);
        kernel.Replace("pntPXGEN.lib", lib);
    }
    void TearDown() override {
        MainProcess.m_nLanguage = 0;
        FreeIDCard();
    }
    void Start() {
        std::wstring folder = Wide(kernel.Write());
        ASSERT_EQ(InitIDCard(nullptr, 1, &folder[0]), 0);
    }
};

TEST_F(EngineMrzDrivers, DetectionNeedsTheStartedEngine) {
    CRawImage page = pxtest::DrawMrzPage(pxtest::MrzPage());
    wchar_t text[128];
    int length = 127;
    EXPECT_EQ(DetectRecogMRZ(page.m_lpRows, page.m_nWidth, page.m_nHeight, 8, text, &length), -1);
    EXPECT_EQ(length, 127);
    Start();
    EXPECT_EQ(DetectRecogMRZ(page.m_lpRows, page.m_nWidth, page.m_nHeight, 8, text, &length), 1);
    EXPECT_EQ(length, 90);
    EXPECT_EQ(std::wstring(text).substr(0, 5), L"P<UT0");
    // Bad sizes or bit counts never read the rows.
    EXPECT_EQ(DetectRecogMRZ(page.m_lpRows, page.m_nWidth, page.m_nHeight, 32, text, &length), 0);
    EXPECT_EQ(DetectRecogMRZ(nullptr, page.m_nWidth, page.m_nHeight, 8, text, &length), 0);
    EXPECT_EQ(DetectRecogMRZ(page.m_lpRows, page.m_nWidth, page.m_nHeight, 8, text, nullptr), -1);
}

TEST_F(EngineMrzDrivers, AnalysisTakesTheEngineLanguage) {
    std::wstring text = Specimen();
    MainProcess.m_nLanguage = 1;
    ASSERT_EQ(Analyse_MRZ(&text[0], 13, 0), 0);
    EXPECT_EQ(Result(5), L"F");
    wchar_t name[64];
    int length = 63;
    EXPECT_EQ(GetAnalyseMRZFieldName(3, name, &length), 0);
    EXPECT_EQ(std::wstring(name), L"Date of birth");
    // The sex field shows the language: F under 1 and 女 under 0. The text is analysed again after
    // the switch, so its results are built in the new language.
    MainProcess.m_nLanguage = 0;
    ASSERT_EQ(Analyse_MRZ(&text[0], 13, 0), 0);
    EXPECT_EQ(Result(5), L"女");
    EXPECT_EQ(Result(3), L"1974-08-12");
    EXPECT_EQ(GetAnalyseMRZResult(3, name, nullptr), 1);
    EXPECT_EQ(GetAnalyseMRZFieldName(3, name, nullptr), 1);
    // One character short, at 87, the analysis fails, and the answer 3 below shows that the
    // results of the earlier success can no longer be read.
    text.pop_back();
    EXPECT_EQ(Analyse_MRZ(&text[0], 13, 0), 1);
    length = 63;
    EXPECT_EQ(GetAnalyseMRZResult(0, name, &length), 3);
}

TEST(EngineMrzExports, NamesAreExported) {
    // RTLD_NOW makes loading fail at once on an unresolved function. Looking the names up as plain
    // strings works only if they are exported without C++ name mangling.
    void* library = dlopen(PX_ENGINE_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr);
    for (const char* name : {"Analyse_MRZ", "GetAnalyseMRZFieldName", "GetAnalyseMRZResult", "DetectRecogMRZ"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

}  // namespace
