// Classification through the exported entry with the classifier plug-in's
// verdict: the judging kinds really read the card's first line with the
// gray recogniser, and their text refines the verdict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "engine/mrz/MrzReadingTemplates.h"
#include "postproc/mrz/MrzRecogniser.h"
#include "support/KernelDirWriter.h"
#include "support/PassportPaint.h"

namespace {

using libPelvarodinex::MainProcess;
using pxtest::Wide;

class MrzClassifyRoad : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1, {2, 22, 29, 31}};
    pxtest::TempDir dir;
    std::string folder;

    void SetUp() override {
        FreeIDCard();
        ASSERT_TRUE(mrztest::WriteRecognisers(kernel.folder()));
        // Both classifiers: one model filter whose classes are the four
        // kinds; the plug-in's script gives the verdict.
        pxtest::XmlElement filter = pxtest::XmlClassifierFilter(1, 3, 0);
        filter.Child(pxtest::XmlSvmList({7}, "svm.cfg"));
        std::vector<pxtest::XmlElement> templates;
        std::string classes;
        for (int kind : {2, 22, 29, 31}) {
            pxtest::XmlElement one = pxtest::XmlClassTemplate(kind, 1, "kind", false, true, 0);
            one.Child(pxtest::XmlList("FilterInfoList", {pxtest::XmlFilterInfo(1, 3, 7)}));
            templates.push_back(one);
            classes += "class 7 " + std::to_string(kind) + " 1\n";
        }
        kernel.Replace(pxtest::KernelSetFiles::GeneralClassifier(1),
                       pxtest::ToXml(pxtest::XmlClassifierFile(0, 2, {filter}, true, templates)));
        kernel.Replace(pxtest::KernelSetFiles::MrzClassifier(1),
                       pxtest::ToXml(pxtest::XmlClassifierFile(1, 2, {filter}, true, templates)));
        kernel.Replace("svm.cfg", classes);
        folder = kernel.Write();
        std::wstring wide = Wide(folder);
        ASSERT_EQ(InitIDCard(nullptr, 1, &wide[0]), 0);
        int one = 1;
        ASSERT_EQ(SetIDCardID(31, &one, 1), 0);
        for (int kind : {22, 29}) ASSERT_EQ(AddIDCardID(kind, &one, 1), 0);
    }
    void TearDown() override { FreeIDCard(); }

    // A card with one line of OCR-B text, loaded as the visible image.
    void LoadCard(const std::string& line) {
        pxtest::MrzPage page;
        page.lines = {line};
        page.portrait = false;
        page.textLines.clear();
        CRawImage card = pxtest::DrawMrzPage(page);
        ASSERT_EQ(card.Save(Wide(dir.file("card.png")).c_str(), 2), 1);
        std::wstring path = Wide(dir.file("card.png"));
        ASSERT_EQ(LoadImageToMemory(&path[0], 1), 0);
    }

    // The judging kinds read the card's line of `length` characters.
    void InstallJudges(int length) {
        mrztest::ReadingGeometry g;
        g.imageWidth = 1600;
        g.imageHeight = 1200;
        for (int kind : {18006, 30003}) {
            const libPelvarodinex::CIDCardTemplate judge = mrztest::ReadingTemplate(kind, {{length, 20}}, g);
            mrztest::InstallTemplate(MainProcess.m_vecIDCardTemplates, judge);
        }
    }
};

TEST_F(MrzClassifyRoad, JudgingKindsRefineTheVerdict) {
    const struct {
        int verdict;
        std::string line;
        int expected;
    } cases[] = {
        {2, "810000199001011234", 31},
        {2, "830000199001011234", 31},
        {2, "440000199001011234", 2},
        {22, "CDL190001011234567", 29},
        {29, "CSC190001011234567", 22},
        {22, "ABC190001011234567", 22},
    };
    // Through the zone classification (mode 1) and the whole-card one.
    for (int mode : {1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line + " mode " + std::to_string(mode));
            const std::string script = "main " + std::to_string(c.verdict) + "\nsub 1\n";
            pxtest::WriteFileBytes(folder + "vorclassify_script.txt", script);
            LoadCard(c.line);
            InstallJudges(static_cast<int>(c.line.size()));
            // Only type 4 asked for: the judges' type-1 region is read because
            // their call adds type 1 for itself.
            ASSERT_EQ(SetCurrentRegionType(-1), 0);
            ASSERT_EQ(SetCurrentRegionType(4), 0);
            int mainID = 0, subID = 0, rotation = -1;
            EXPECT_EQ(ClassifyIDCard(mode, &mainID, &subID, &rotation), 0);
            EXPECT_EQ(mainID, c.expected);
            EXPECT_EQ(subID, 1);
            // Only the whole-card classification hands out a rotation.
            EXPECT_EQ(rotation, mode == 2 ? 0 : -1);
            EXPECT_EQ(MainProcess.m_CurTemplate.nMainDocumentID, c.expected);
            EXPECT_EQ(MainProcess.m_vecRegionTypes, std::vector<int>{4});
        }
    }
}

TEST_F(MrzClassifyRoad, WithoutTheJudgingKindsTheVerdictStands) {
    pxtest::WriteFileBytes(folder + "vorclassify_script.txt", "main 2\nsub 1\n");
    LoadCard("810000199001011234");
    int mainID = 0, subID = 0, rotation = -1;
    EXPECT_EQ(ClassifyIDCard(2, &mainID, &subID, &rotation), 0);
    EXPECT_EQ(mainID, 2);
}

TEST_F(MrzClassifyRoad, FailingModelFailsTheZoneClassification) {
    pxtest::WriteFileBytes(folder + "vorclassify_script.txt", "predict 0\n");
    LoadCard("810000199001011234");
    InstallJudges(18);
    MainProcess.m_vecImages[0].imgWork = MainProcess.m_vecImages[0].imgSource;
    int mainID = 0, subID = 0, rotation = -1;
    EXPECT_EQ(ClassifyIDCard(1, &mainID, &subID, &rotation), -6);
    EXPECT_TRUE(MainProcess.m_vecImages[0].imgWork.IsEmpty());
    EXPECT_EQ(MainProcess.m_vecImages[0].imgSource.m_nWidth, 1600);
    EXPECT_EQ(MainProcess.m_nCachedMainID, -1);
}

}  // namespace
