// Classification entries: dispatch, what a failure empties, the verdict's
// refinement by the judging templates (through the recognition hook) and
// the choice of the verdict's template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Process.h"
#include "support/Paint.h"

using namespace libPelvarodinex;

namespace {

// Gives the engine a visible (1), an infrared (2) and an ultraviolet (4) image at indices 0 to 2.
// Sources are 64 wide and working images 32, so a width tells later which picture is there.
void LoadThree(CProcess& engine) {
    for (int light : {1, 2, 4}) {
        CRawImagePlus image;
        image.nLightType = light;
        image.imgSource = pxtest::GrayImage(64, 48, 200);
        image.imgWork = pxtest::GrayImage(32, 24, 100);
        engine.m_vecImages.push_back(image);
    }
    engine.m_bImageLoaded = true;
}

CIDCardTemplate Kind(int mainID, int subID) {
    CIDCardTemplate t;
    t.nMainDocumentID = mainID;
    t.nSubID = subID;
    return t;
}

// Answers and first-field texts per call; what each call asked for.
struct ScriptedRoad {
    struct Answer {
        int result;
        std::wstring firstField;
    };
    std::vector<Answer> answers;
    std::vector<std::pair<int, int>> kinds;
    std::vector<std::vector<int>> regionTypes;

    // The hook is a plain function pointer, so this is static and gets its object back through
    // data. It leaves the first field's text in m_CurTemplate, where the refinement finds it after
    // the call.
    static int Call(CProcess& engine, const std::vector<CID>& kinds, void* data) {
        ScriptedRoad& self = *static_cast<ScriptedRoad*>(data);
        for (const CID& k : kinds) self.kinds.push_back({k.nMainID, k.nSubIDCount > 0 ? k.pSubID[0] : 0});
        self.regionTypes.push_back(engine.m_vecRegionTypes);
        // The index of the newest kind picks the answer, which matches the call number as long as
        // each call asks for one kind. A call beyond the script gets -5 and an empty text.
        const size_t n = self.kinds.size() - 1;
        const Answer a = n < self.answers.size() ? self.answers[n] : Answer{-5, L""};
        COutPutResult field;
        field.strResult = a.firstField;
        engine.m_CurTemplate.vecOutPutResult = {field};
        return a.result;
    }
    void Attach(CProcess& engine) {
        engine.m_pRecogActualHook = &ScriptedRoad::Call;
        engine.m_pRecogActualHookData = this;
    }
};

}  // namespace

TEST(MrzClassification, UnknownModeTouchesNothing) {
    CProcess engine;
    LoadThree(engine);
    engine.m_imgHead = pxtest::GrayImage(5, 5, 1);
    // 77 is a marker: an unknown mode must keep the cached kind, while a known mode that fails
    // resets it to -1, as the next test shows.
    engine.m_nCachedMainID = 77;
    int main = 0, sub = 0, rotation = 0;
    EXPECT_EQ(engine.ClassifyIDCard(4, main, sub, rotation), -6);
    EXPECT_EQ(engine.ClassifyIDCard(0, main, sub, rotation), -6);
    for (const CRawImagePlus& image : engine.m_vecImages) EXPECT_EQ(image.imgWork.m_nWidth, 32);
    EXPECT_EQ(engine.m_imgHead.m_nWidth, 5);
    EXPECT_EQ(engine.m_nCachedMainID, 77);
}

TEST(MrzClassification, FailureEmptiesVisibleAndInfraredWork) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CProcess engine;
        LoadThree(engine);
        engine.m_nCachedMainID = 77;
        int main = 0, sub = 0, rotation = 9;
        // No requested kind: the classification fails before any classifier.
        const int result = engine.ClassifyIDCard(mode, main, sub, rotation);
        // Both modes lack a requested kind but report it with different codes. The caller's
        // rotation keeps its preset 9 either way.
        EXPECT_EQ(result, mode == 1 ? -6 : -1);
        EXPECT_TRUE(engine.m_vecImages[0].imgWork.IsEmpty());
        EXPECT_TRUE(engine.m_vecImages[1].imgWork.IsEmpty());
        EXPECT_EQ(engine.m_vecImages[2].imgWork.m_nWidth, 32);
        EXPECT_EQ(engine.m_vecImages[0].imgSource.m_nWidth, 64);
        EXPECT_EQ(engine.m_nCachedMainID, -1);
        EXPECT_EQ(rotation, 9);
    }
}

TEST(MrzClassification, MissingKindsOrImages) {
    int main = 0, sub = 0;
    {
        // Each half lacks one thing: no requested kind gives -1, no usable image -4. An entry
        // whose image is empty counts as no image.
        CProcess engine;
        LoadThree(engine);
        EXPECT_EQ(engine.ClassifyIDCardML(1, main, sub), -1);
        EXPECT_EQ(engine.ClassifyIDCardML(2, main, sub), -1);
    }
    {
        CProcess engine;
        engine.m_vecRequestedKinds.push_back(CID(13, nullptr, 0));
        EXPECT_EQ(engine.ClassifyIDCardML(1, main, sub), -4);
        EXPECT_EQ(engine.ClassifyIDCardML(3, main, sub), -4);
        CRawImagePlus empty;
        empty.nLightType = 1;
        engine.m_vecImages.push_back(empty);
        EXPECT_EQ(engine.ClassifyIDCardML(2, main, sub), -4);
        EXPECT_EQ(engine.ClassifyIDCardML(9, main, sub), -4);
    }
}

TEST(MrzClassification, RefinementByJudgingTemplates) {
    // Verdict 2 asks judge 18006; verdicts 22 and 29 ask 30003. Text starting with 810000 or
    // 830000 turns 2 into 31, CDL gives 29 and CSC 22. An answer of 0 or below keeps the verdict
    // even when the text would change it, and without the judge's template no call is made.
    const struct {
        const char* what;
        int verdict;
        std::vector<int> groups;
        std::vector<ScriptedRoad::Answer> answers;
        int expected;
        std::vector<std::pair<int, int>> asked;
    } cases[] = {
        {"permit number", 2, {18006, 30003}, {{1, L"810000199001011234"}}, 31, {{18006, 1}}},
        {"Macao permit", 2, {18006}, {{3, L"830000"}}, 31, {{18006, 1}}},
        {"mainland number", 2, {18006}, {{1, L"440000199001011234"}}, 2, {{18006, 1}}},
        {"failed recognition", 2, {18006}, {{0, L"810000"}}, 2, {{18006, 1}}},
        {"no judging group", 2, {30003}, {}, 2, {}},
        {"CDL", 22, {30003}, {{1, L"CDL123"}}, 29, {{30003, 1}}},
        {"CSC", 29, {30003}, {{1, L"CSC123"}}, 22, {{30003, 1}}},
        {"neither", 29, {30003}, {{1, L"XYZ"}}, 29, {{30003, 1}}},
        {"negative answer", 22, {30003}, {{-3, L"CDL"}}, 22, {{30003, 1}}},
        {"other verdict", 13, {18006, 30003}, {}, 13, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProcess engine;
        for (int g : c.groups) engine.m_vecIDCardTemplates.push_back({Kind(g, 1)});
        engine.m_vecRegionTypes = {4};
        ScriptedRoad road;
        road.answers = c.answers;
        road.Attach(engine);
        engine.m_nLastMainID = c.verdict;
        // The verdict's sub-kind 6 is not passed on: the recorded calls carry 1, the sub-kind of
        // the judge's own template.
        engine.m_nLastSubID = 6;
        engine.RefineClassifiedKind();
        EXPECT_EQ(engine.m_nLastMainID, c.expected);
        EXPECT_EQ(road.kinds, c.asked);
        // During the call type 1 joins the caller's 4, so that the judge's region is read. The
        // list must be back to 4 afterwards, or later recognitions would take in type 1 too.
        for (const std::vector<int>& types : road.regionTypes) EXPECT_EQ(types, (std::vector<int>{4, 1}));
        EXPECT_EQ(engine.m_vecRegionTypes, std::vector<int>{4});
    }
}

TEST(MrzClassification, VerdictTemplate) {
    CProcess engine;
    // Templates are grouped by main kind. With sub-kind 0 the group's first template is taken and
    // its 3 is written back to m_nLastSubID; any other value needs an exact match.
    engine.m_vecIDCardTemplates.push_back({Kind(13, 3), Kind(13, 5)});
    engine.m_vecIDCardTemplates.push_back({Kind(31, 1)});
    engine.m_nLastMainID = 13;
    engine.m_nLastSubID = 0;
    EXPECT_EQ(engine.SelectClassifiedTemplate(), 0);
    EXPECT_EQ(engine.m_nLastSubID, 3);
    engine.m_nLastSubID = 5;
    EXPECT_EQ(engine.SelectClassifiedTemplate(), 0);
    EXPECT_EQ(engine.m_CurTemplate.nSubID, 5);
    // A sub-kind absent from the group and a main kind without a group both give -5, and the
    // template chosen before, sub-kind 5, stays current.
    engine.m_nLastSubID = 4;
    EXPECT_EQ(engine.SelectClassifiedTemplate(), -5);
    engine.m_nLastMainID = 29;
    engine.m_nLastSubID = 0;
    EXPECT_EQ(engine.SelectClassifiedTemplate(), -5);
    EXPECT_EQ(engine.m_CurTemplate.nSubID, 5);
}
