// The machine-learning filter's verdicts through the classifier with the
// plug-in stand-in, and the engine's model choice for the requested kinds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "engine/classify/ClassifierLight.h"
#include "engine/classify/MLClassifier.h"
#include "support/ClassifierXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::Wide;
using pxtest::XmlElement;

class ModelClassifier : public pxtest::TempDirTest {
protected:
    std::string Folder() const { return dir.path() + "/"; }
    // A classifier whose last filter is the model filter over models.txt.
    int Load(CClassifierLight& c, const std::vector<int>& models, bool mrz, const std::vector<XmlElement>& templates,
             const std::vector<XmlElement>& before = {}) {
        // The model filter goes in after the filters in `before`, so it ends up last, which is
        // where Model looks for it. The return value is that of Init, and the tests go on only if
        // it is 0.
        XmlElement model = pxtest::XmlClassifierFilter(3, 3, 0);
        model.Child(pxtest::XmlSvmList(models, "models.txt"));
        std::vector<XmlElement> filters = before;
        filters.push_back(model);
        Write("c.xml", pxtest::ToXml(pxtest::XmlClassifierFile(mrz ? 1 : 0, 2, filters, true, templates)));
        return c.Init(Wide(Folder()).c_str(), L"c.xml", 1, mrz);
    }
    // Call this only after a successful Load: back() needs a filled list, and the cast gives null
    // if the last filter is of another type.
    CMLClassifier* Model(CClassifierLight& c) { return dynamic_cast<CMLClassifier*>(c.m_vecFilters.back()); }
    // The last prediction the stand-in logged.
    std::string LastPrediction() const {
        // The search runs from the end, so earlier predictions of the same test don't matter. If
        // no line break follows the entry, substr cuts the oversized length down to the rest of
        // the log.
        const std::string log = pxtest::CallLog(Folder());
        const size_t at = log.rfind("PredictImageMemory");
        return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
    }
    // Source and work image get the same size and depth, but no pixel is painted here; a test that
    // depends on the content must fill the rows itself.
    static std::vector<CRawImagePlus> Images(int width, int height, int bits, int lightType = 1) {
        std::vector<CRawImagePlus> images(1);
        images[0].nLightType = lightType;
        images[0].imgSource.Init(width, height, bits, 300);
        images[0].imgWork.Init(width, height, bits, 300);
        return images;
    }
    CProcess engine;
};

// Bits 16 and 17 of the raw sub ID tell a turned card. 0x10005 holds the value 1 there, so it
// becomes sub ID 5 with rotation 2. 0x20005 and 0x30005 hold 2 and 3 and pass unchanged with
// rotation 0. In 32 bits -0x2FFFB is 0xFFFD0005, which also holds 1 in these two bits, so only the
// sign keeps it from being taken apart.
TEST_F(ModelClassifier, UpsideDownBitsOfTheSubID) {
    Write("models.txt", "class 7 1030 1\n");
    CClassifierLight c;
    ASSERT_EQ(Load(c, {7}, false, {pxtest::XmlClassTemplate(1030, 1, "k", false, true, 0)}), 0);
    // The model number is set by hand, because SetSVMIDForCard, which chooses it in the engine, is
    // not called in this test.
    Model(c)->m_nCardSVMID = 7;
    engine.m_nClassifierMode = 4;
    std::vector<CRawImagePlus> images = Images(64, 40, 8);
    std::vector<CID> kinds = {CID(1030, nullptr, 0)};
    const struct {
        int raw, sub, rotate;
    } cases[] = {
        {0x10005, 5, 2},
        {0x30005, 0x30005, 0},
        {0x20005, 0x20005, 0},
        {5, 5, 0},
        // A negative sub ID is never a turned card.
        {-0x2FFFB, -0x2FFFB, 0},
    };
    for (const auto& k : cases) {
        Write("vorclassify_script.txt", "main 1030\nsub " + std::to_string(k.raw) + "\n");
        // No case expects 9, so a Classify that leaves either rotation untouched fails even where
        // 0 is expected.
        CIDClassifierBase::m_nImageRoate = 9;
        c.m_nRotate = 9;
        int mainID = 0, subID = 0;
        EXPECT_EQ(c.Classify(images, engine, kinds, mainID, subID), 0) << k.raw;
        EXPECT_EQ(mainID, 1030);
        EXPECT_EQ(subID, k.sub) << k.raw;
        EXPECT_EQ(c.m_nRotate, k.rotate) << k.raw;
        EXPECT_EQ(CIDClassifierBase::m_nImageRoate, k.rotate);
    }
    // A refused prediction ends the classification with 1.
    Write("vorclassify_script.txt", "predict 0\nmain 1030\n");
    int mainID = 0, subID = 0;
    EXPECT_EQ(c.Classify(images, engine, kinds, mainID, subID), 1);
    // The script still names kind 1030, so the 0 shows that the answer of a refused prediction is
    // not passed on.
    EXPECT_EQ(mainID, 0);
}

// A width of 10 or 9 is logged as 12, while 8 is already a multiple of four and stays. The 1-bit
// image is logged with 8 bits, the 24-bit one keeps its depth.
TEST_F(ModelClassifier, RowsArePaddedToFourPixels) {
    Write("models.txt", "class 7 1030 1\n");
    CClassifierLight c;
    ASSERT_EQ(Load(c, {7}, false, {}), 0);
    CMLClassifier* ml = Model(c);
    const struct {
        int width, bits, lightType;
        // The numbers are width, height, bits per pixel and model.
        std::string logged;
    } cases[] = {
        {10, 1, 1, "PredictImageMemory 12 5 8 7"},
        {9, 24, 0, "PredictImageMemory 12 5 24 7"},
        {8, 8, 1, "PredictImageMemory 8 5 8 7"},
    };
    for (const auto& k : cases) {
        std::vector<CRawImagePlus> images = Images(k.width, 5, k.bits, k.lightType);
        CardID verdict;
        EXPECT_EQ(ml->ProcessOnce(images, engine, 7, verdict), 0);
        EXPECT_EQ(LastPrediction(), k.logged);
    }
    // Only a visible or untyped image is shown; model -1 asks nothing.
    std::vector<CRawImagePlus> infrared = Images(8, 5, 8, 2);
    CardID verdict;
    EXPECT_EQ(ml->ProcessOnce(infrared, engine, 7, verdict), 1);
    std::vector<CRawImagePlus> visible = Images(8, 5, 8);
    EXPECT_EQ(ml->ProcessOnce(visible, engine, -1, verdict), 0);
    // Model -1 returns 0 just as a real prediction does, so a caller has to look at nMainID to
    // learn that there is no verdict.
    EXPECT_EQ(verdict.nMainID, -1);
}

TEST_F(ModelClassifier, RowsReachThePluginAsStored) {
    // A reference that only an unpadded, top-down copy of the 8-bit rows
    // matches: dark left half of a 10-pixel-wide image.
    auto pgm = [](bool leftDark) {
        std::string bytes = "P5 12 8 255\n";
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                // Columns 10 and 11 are the padding from 10 to 12 pixels and are 0 in both
                // references, so only the side of the dark half tells them apart.
                const bool dark = x < 10 && (leftDark ? x < 5 : x >= 5);
                bytes += static_cast<char>(x >= 10 ? 0 : (dark ? 20 : 230));
            }
        return bytes;
    };
    Write("left.pgm", pgm(true));
    Write("right.pgm", pgm(false));
    Write("models.txt", "class 7 1030 1 left.pgm\nclass 7 1031 2 right.pgm\n");
    CClassifierLight c;
    ASSERT_EQ(Load(c, {7}, false, {}), 0);
    // The pattern is painted into imgWork alone, so a match with the left reference also shows
    // which of the two images is sent.
    std::vector<CRawImagePlus> images = Images(10, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) images[0].imgWork.m_lpRows[y][x] = x < 5 ? 20 : 230;
    CardID verdict;
    EXPECT_EQ(Model(c)->ProcessOnce(images, engine, 7, verdict), 0);
    EXPECT_EQ(verdict.nMainID, 1030);
    EXPECT_EQ(verdict.nSubID, 1);
}

// The codes follow from the candidates: -1 if no kind is requested, -2 if the kind has no template
// or the predicted kind is not a candidate, as with 2100. With the disabled 3000 as the only
// request the result is 3000 although the script says 2000, so that verdict doesn't come from the
// prediction.
TEST_F(ModelClassifier, MrzClassifierPredictsWithTheFirstCandidatesModel) {
    Write("models.txt", "class 7 1030 1\nclass 8 2000 1\n");
    CClassifierLight c;
    XmlElement kind = pxtest::XmlClassTemplate(2000, 1, "k", false, true, 0);
    kind.Child(XmlElement("FilterInfoList").Child(pxtest::XmlFilterInfo(3, 3, 8)));
    XmlElement off = pxtest::XmlClassTemplate(3000, 4, "off", false, false, 0);
    ASSERT_EQ(Load(c, {7, 8}, true, {kind, off}), 0);
    // The filter's own model differs from model 8 in the filter info of template 2000, so the log
    // tells which of the two was used.
    Model(c)->m_nCardSVMID = 7;
    engine.m_nClassifierMode = 2;
    std::vector<CRawImagePlus> images = Images(16, 8, 8);
    const struct {
        std::vector<int> kinds;
        std::string script;
        int expected, mainID;
    } cases[] = {
        {{2000}, "main 2000\nsub 3\n", 0, 2000},
        {{2000, 5}, "main 2100\nsub 3\n", -2, 0},
        // Only the disabled template is requested.
        {{3000}, "main 2000\n", 0, 3000},
        {{4000}, "main 2000\n", -2, 0},
        {{}, "main 2000\n", -1, 0},
    };
    for (const auto& k : cases) {
        Write("vorclassify_script.txt", k.script);
        std::vector<CID> kinds;
        for (const int id : k.kinds) kinds.emplace_back(id, nullptr, 0);
        int mainID = 0, subID = 0;
        EXPECT_EQ(c.ClassifyMRZCard(images, engine, kinds, mainID, subID), k.expected) << k.script;
        EXPECT_EQ(mainID, k.mainID) << k.script;
    }
    EXPECT_EQ(LastPrediction(), "PredictImageMemory 16 8 8 8");
}

// Neither a list of kinds nor a model number is given, yet the log shows model 101. The scripted
// 65541 is 0x10005, so the rule for turned cards applies here too: sub ID 5, rotation 2.
TEST_F(ModelClassifier, CCJRPredictsWithModel101) {
    Write("models.txt", "class 101 2000 5\n");
    Write("vorclassify_script.txt", "main 2000\nsub 65541\n");
    CClassifierLight c;
    ASSERT_EQ(Load(c, {101}, false, {}), 0);
    std::vector<CRawImagePlus> images = Images(16, 8, 8);
    int mainID = 0, subID = 0;
    EXPECT_EQ(c.ClassifyCCJR(images, engine, mainID, subID), 0);
    EXPECT_EQ(mainID, 2000);
    EXPECT_EQ(subID, 5);
    EXPECT_EQ(c.m_nRotate, 2);
    EXPECT_EQ(LastPrediction(), "PredictImageMemory 16 8 8 101");
    Write("vorclassify_script.txt", "predict 0\n");
    EXPECT_EQ(c.ClassifyCCJR(images, engine, mainID, subID), 1);

    CClassifierLight noModel;
    // This classifier has no filters at all, which gives -4, apart from the 1 of a refused
    // prediction.
    Write("n.xml", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {}, false, {})));
    ASSERT_EQ(noModel.Init(Wide(Folder()).c_str(), L"n.xml", 1, false), 0);
    EXPECT_EQ(noModel.ClassifyCCJR(images, engine, mainID, subID), -4);
}

// Both models know kinds 1 and 2, and model 2 wins because it has no output beyond them; as soon
// as kind 3 is requested, only model 1 fits. In mode 3, or if no model knows any requested kind,
// the result is -8 and the filter's model becomes -1.
TEST_F(ModelClassifier, ModelChoiceForTheRequestedKinds) {
    // Model 1 (A) outputs kinds 1, 2, 3; model 2 (B) kinds 1 and 2.
    Write("models.txt", "class 1 1 1\nclass 1 2 1\nclass 1 3 1\nclass 2 1 1\nclass 2 2 1\n");
    ASSERT_EQ(Load(engine.m_GeneralClassifier, {1, 2}, false, {}), 0);
    CMLClassifier* ml = Model(engine.m_GeneralClassifier);
    const struct {
        std::vector<int> kinds;
        int mode, result, svmID;
    } cases[] = {
        {{1, 2}, 2, 0, 2},
        {{1, 2}, 4, 0, 2},
        {{3}, 2, 0, 1},
        {{3}, 3, -8, -1},
        // Kinds no model knows are left out of the comparison.
        {{2, 99}, 2, 0, 2},
        {{1, 2, 3, 99}, 4, 0, 1},
        {{99}, 4, -8, -1},
    };
    for (const auto& k : cases) {
        engine.m_vecRequestedKinds.clear();
        for (const int id : k.kinds) engine.m_vecRequestedKinds.emplace_back(id, nullptr, 0);
        engine.m_nClassifierMode = k.mode;
        // A successful choice clears this flag and a failed one leaves it set, so it has to be set
        // again before each case.
        engine.m_bIDsNamedByKind = true;
        // 55 is no model of the file, so each expected number, the -1 included, must have been
        // written by the call.
        ml->m_nCardSVMID = 55;
        EXPECT_EQ(engine.SetSVMIDForCard(), k.result) << k.kinds.size() << " " << k.mode;
        EXPECT_EQ(ml->m_nCardSVMID, k.svmID) << k.kinds.size() << " " << k.mode;
        EXPECT_EQ(engine.m_bIDsNamedByKind, k.result != 0);
    }
}

// Without a model filter SetSVMIDForCard also returns 0, but it leaves the flag set, unlike a real
// choice. MatchSVMIDFromVecID reports the case with 2 and doesn't touch its argument.
TEST_F(ModelClassifier, ModelChoiceWithoutAModelFilter) {
    Write("c.xml", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {}, false, {})));
    ASSERT_EQ(engine.m_GeneralClassifier.Init(Wide(Folder()).c_str(), L"c.xml", 1, false), 0);
    engine.m_bIDsNamedByKind = true;
    EXPECT_EQ(engine.SetSVMIDForCard(), 0);
    EXPECT_TRUE(engine.m_bIDsNamedByKind);
    int svmID = 42;
    EXPECT_EQ(engine.MatchSVMIDFromVecID(svmID), 2);
    EXPECT_EQ(svmID, 42);
}

}  // namespace
