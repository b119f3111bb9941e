// The road end to end on an OCR-B passport page drawn in code, read with
// a gray kernel built from the OCR-B font: kind 13 joins its two name
// lines into field 18, and the result queries answer from what the
// driver located.
#include <string>
#include <vector>

#include "engine/road/RoadFixture.h"
#include "kernel/KernelTesting.h"
#include "locate/LocateSupport.h"
#include "locate/RecogTesting.h"
#include "locate/card/PassportPage.h"

namespace {

using namespace libPelvarodinex;

class RoadPassportPage : public roadtest::RoadEngine {
protected:
    void SetUp() override {
        RoadEngine::SetUp();
        KernalResetState();
        ResetRecogStateForTesting();
        CRecog().SetEngineDirectory(locatetest::Wide(locatetest::OcrBKernelDir()).c_str());
        CIDCardTemplate tpl = passportpage::Template(1);
        tpl.nMainDocumentID = 13;
        tpl.nSubID = 1;
        for (int i = 0; i < 2; ++i) tpl.vecRegion[0].vecLine[static_cast<size_t>(i)].vecRecogUnit[0].nIndex = 10 + i;
        // Queries look for a field near its own position in the list.
        tpl.vecOutPutResult.assign(19, COutPutResult());
        for (int i = 0; i < 19; ++i) tpl.vecOutPutResult[static_cast<size_t>(i)].nIndex = i;
        CIDCardTemplate other = tpl;
        other.nSubID = 261;
        MainProcess.m_vecIDCardTemplates.push_back({tpl, other});
        MainProcess.m_vecRegionTypes = {1};
    }
    void TearDown() override {
        KernalResetState();
        ResetRecogStateForTesting();
        RoadEngine::TearDown();
    }

    std::wstring Text(int field) {
        wchar_t buffer[128] = {};
        int length = 127;
        EXPECT_EQ(GetRecogResult(field, buffer, &length), 0) << field;
        return buffer;
    }
};

TEST_F(RoadPassportPage, Kind13JoinsItsLinesIntoField18ExceptSubKind261) {
    MainProcess.m_vecImages = {passportpage::Page()};
    ASSERT_EQ(RecogIDCardEX(13, 1), 13);
    const std::vector<std::string> printed = passportpage::Lines();
    const std::wstring first = Text(10), second = Text(11);
    EXPECT_EQ(first.size(), printed[0].size());
    EXPECT_EQ(second.size(), printed[1].size());
    EXPECT_EQ(Text(18), first + second);
    EXPECT_EQ(GetFieldConf(18), (GetFieldConf(10) + GetFieldConf(11)) / 2);
    EXPECT_EQ(GetFieldRecogUnitsNum(10), 1);

    // The first character of field 10 lies in the lower quarter of the
    // page; without border or tilt steps the source corners are its own.
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(GetFieldRecogUnitCharsPos(10, 0, 0, &l, &t, &r, &b), 0);
    EXPECT_GE(t, passportpage::kHeight * 3 / 4);
    EXPECT_GT(r, l);
    int c[8] = {};
    EXPECT_EQ(GetSrcRecogResultPos(0, 0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 3);
    ASSERT_EQ(GetSrcRecogResultPos(10, 0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 0);
    EXPECT_EQ(std::vector<int>(c, c + 8), (std::vector<int>{l, t, r, b, l, b, r, t}));

    ResetImageData(0);
    MainProcess.m_vecImages = {passportpage::Page()};
    ASSERT_EQ(RecogIDCardEX(13, 261), 13);
    EXPECT_EQ(Text(18), L"");
}

TEST_F(RoadPassportPage, ClassificationTemplateIsRecognisedForTheClassifiers) {
    EXPECT_EQ(MainProcess.RecogIDCardClass(13, 1), -4);
    MainProcess.m_vecImages = {passportpage::Page()};
    EXPECT_EQ(MainProcess.RecogIDCardClass(99, 1), -5);
    ASSERT_EQ(MainProcess.RecogIDCardClass(13, 1), 13);
    std::vector<OCR_RESULT> characters;
    MainProcess.GetOcrResult(10, characters);
    EXPECT_EQ(characters.size(), passportpage::Lines()[0].size());
    // The current template is not the one read for the classifiers.
    EXPECT_EQ(MainProcess.m_ClassifyTemplate.nMainDocumentID, 13);
    EXPECT_NE(MainProcess.m_CurTemplate.nMainDocumentID, 13);
}

}  // namespace
