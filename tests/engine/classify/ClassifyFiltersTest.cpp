// The size and text filters on hand-made candidates, and the classifier's
// checks after a size filter.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "engine/classify/ClassifierLight.h"
#include "support/ClassifierXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::Wide;
using pxtest::XmlElement;

// Owns the class templates a test hands to a filter.
struct Candidates {
    // Each template is allocated on its own, so the returned pointer stays valid when later calls
    // make owned grow.
    CIDClassTemplate* Add(int mainID, int subID, int sizeType, bool isBase = false) {
        owned.emplace_back(new CIDClassTemplate());
        CIDClassTemplate* t = owned.back().get();
        t->MainID = mainID;
        t->SubID = subID;
        t->SizeType = sizeType;
        t->IsBase = isBase;
        t->Enable = true;
        list.push_back(t);
        return t;
    }
    // Follows the current order of list, so it shows both what a filter removed and how it ranked
    // the rest.
    std::vector<int> MainIDs() const {
        std::vector<int> ids;
        for (const CIDClassTemplate* t : list) ids.push_back(t->MainID);
        return ids;
    }
    std::vector<std::unique_ptr<CIDClassTemplate>> owned;
    // Filters shorten and reorder this list. The pointers do not own anything, so a dropped
    // template lives on in owned.
    std::vector<CIDClassTemplate*> list;
};

std::vector<CRawImagePlus> OneImage(int width, int height, int xDpi, int yDpi) {
    std::vector<CRawImagePlus> images(1);
    images[0].nLightType = 1;
    images[0].imgSource.Init(width, height, 8, 300);
    // Overrides the resolution given to Init on the source image alone, which lets a test pass 0
    // for a missing one.
    images[0].imgSource.m_nXDpi = xDpi;
    images[0].imgSource.m_nYDpi = yDpi;
    images[0].imgWork.Init(width, height, 8, 300);
    return images;
}

// At 300 dots per inch, 1011 pixels are 1011 * 1000 / 300 = 3370, and 637 give 2123 with the
// fraction cut off.
TEST(SizeFilter, MeasuresAndScoresInThousandthsOfAnInch) {
    int64_t w = 0, h = 0;
    CSizeClassifier::PhysicalSize(1011, 637, 300, 300, w, h);
    EXPECT_EQ(w, 3370);
    EXPECT_EQ(h, 2123);
    // A missing resolution is the image default.
    for (const int dpi : {0, -5}) {
        CSizeClassifier::PhysicalSize(1011, 637, dpi, dpi, w, h);
        EXPECT_EQ(w, 3370) << dpi;
        EXPECT_EQ(h, 2123) << dpi;
    }
    const struct {
        int width, height;
        // An exact match scores 1000. A height off by 2 already costs a point, and a square node
        // of 3370 falls to 654.
        unsigned score;
    } cases[] = {{3370, 2125, 999}, {3370, 3370, 654}, {3370, 2123, 1000}};
    for (const auto& k : cases) {
        SIZE_INFO_NODE node;
        node.Width = k.width;
        node.Height = k.height;
        EXPECT_EQ(CSizeClassifier::Score(3370, 2123, node), k.score) << k.width << "x" << k.height;
    }
    // Nothing measured: every difference counts in full.
    SIZE_INFO_NODE node;
    node.Width = 3370;
    node.Height = 2125;
    EXPECT_EQ(CSizeClassifier::Score(0, 0, node), 0u);
}

TEST(SizeFilter, KeepsTheKindOfTheFirstBestNode) {
    CProcess engine;
    std::vector<CID> kinds;
    CSizeClassifier filter;
    // The image measures 3370 by 2123, so the 3370 by 2125 nodes score 999 and pass this limit.
    filter.ValidThresh = 900;
    // A node of no size is never scored; two equal nodes: the first wins.
    filter.vecSizeInfo = {{3, 0, 2125}, {4, 3370, -1}, {1, 4920, 3460}, {2, 3370, 2125}, {5, 3370, 2125}};
    Candidates c;
    c.Add(10, 1, 1);
    c.Add(20, 1, 2);
    c.Add(30, 1, 3);
    c.Add(40, 1, 5);
    c.Add(21, 1, 2);
    std::vector<CRawImagePlus> images = OneImage(1011, 637, 0, 0);
    CardID verdict;
    EXPECT_EQ(filter.Process(c.list, images, engine, kinds, verdict), 0);
    // Both candidates of kind 2 stay, in their old order. Kind 5 has an equally good node but
    // comes later, so candidate 40 goes.
    EXPECT_EQ(c.MainIDs(), (std::vector<int>{20, 21}));
    // The size filter only narrows the list and names no winner itself.
    EXPECT_EQ(verdict.nMainID, -1);

    // Only nodes of a candidate's size kind count.
    Candidates only1;
    // The only node of kind 1 is 4920 by 3460, which scores below 900. The better nodes belong to
    // kinds without a candidate and cannot help.
    only1.Add(10, 1, 1);
    EXPECT_EQ(filter.Process(only1.list, images, engine, kinds, verdict), -6);
    EXPECT_TRUE(only1.list.empty());

    // Above the 999 of the best node, so even a near-perfect size is refused and the list is
    // emptied.
    filter.ValidThresh = 1000;
    Candidates strict;
    strict.Add(20, 1, 2);
    EXPECT_EQ(filter.Process(strict.list, images, engine, kinds, verdict), -6);
    EXPECT_TRUE(strict.list.empty());

    std::vector<CIDClassTemplate*> none;
    // A list that was empty from the start answers 0; -6 means that the filter itself removed the
    // last candidate.
    EXPECT_EQ(filter.Process(none, images, engine, kinds, verdict), 0);
}

// Recognised characters, one code each.
std::vector<OCR_RESULT> Line(const std::wstring& text) {
    std::vector<OCR_RESULT> line(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        line[i] = OCR_RESULT();
        // The sample texts are plain ASCII, so the cast to 16 bits loses nothing.
        line[i].wCode[0] = static_cast<uint16_t>(text[i]);
    }
    return line;
}

// The feature is handed to the template and not deleted here. The index ties it to a filter: 2 is
// served by the filter of TextFilter, 9 is not.
CTextInfoFeature* AddText(CIDClassTemplate* t, int index, int textType,
                          const std::vector<std::vector<std::wstring>>& groups) {
    auto* f = new CTextInfoFeature();
    f->Index = index;
    f->Type = 2;
    f->TextType = textType;
    f->vecTextInfo = groups;
    t->AddClassFeature(f);
    return f;
}

// The recognised line is IDA123. It matches class 7 in full, class 5 in its first two characters
// and class 6 in none, so among classes with candidates 5 reads best.
class TextFilter : public ::testing::Test {
protected:
    TextFilter() {
        filter.SetBaseParams(2, 2, 0);
        CANDIDATE_TPL_INFO entry;
        // A class no candidate belongs to cannot win, however well it reads.
        entry.Type = 7;
        entry.vecTextLine = {L"IDA123"};
        filter.vecCandidate.push_back(entry);
        entry.Type = 5;
        entry.vecTextLine = {L"ID"};
        filter.vecCandidate.push_back(entry);
        entry.Type = 6;
        entry.vecTextLine = {L"ZZZZZZ"};
        filter.vecCandidate.push_back(entry);
        lines = {Line(L"IDA123")};
    }
    CTextClassifier filter;
    std::vector<std::vector<OCR_RESULT>> lines;
    CardID verdict;
};

// All four read equally well, and the first non-base template, 12, changes places with the leader,
// 10. That is why the order is 12, 11, 10, 13 and the other non-base template, 13, stays last.
TEST_F(TextFilter, NonBaseTemplateWinsATie) {
    Candidates c;
    AddText(c.Add(10, 1, 0, true), 2, 5, {{L"IDA123"}});
    AddText(c.Add(11, 3, 0, true), 2, 5, {{L"IDA123"}});
    AddText(c.Add(12, 4, 0, false), 2, 5, {{L"IDA123"}});
    AddText(c.Add(13, 1, 0, false), 2, 5, {{L"IDA123"}});
    EXPECT_EQ(filter.ClassifyLines(c.list, lines, verdict), 0);
    EXPECT_EQ(verdict.nMainID, 12);
    EXPECT_EQ(verdict.nSubID, 4);
    EXPECT_EQ(c.MainIDs(), (std::vector<int>{12, 11, 10, 13}));
    EXPECT_EQ(c.list[0]->nConfidence, c.list[3]->nConfidence);
    EXPECT_GT(c.list[0]->nConfidence, 0);
}

// IDB999 shares only its first two characters with the line, so there is no tie and being a base
// template does not matter.
TEST_F(TextFilter, BaseTemplateKeepsAHigherConfidence) {
    Candidates c;
    AddText(c.Add(12, 4, 0, false), 2, 5, {{L"IDB999"}});
    AddText(c.Add(10, 1, 0, true), 2, 5, {{L"IDA123"}});
    EXPECT_EQ(filter.ClassifyLines(c.list, lines, verdict), 0);
    EXPECT_EQ(verdict.nMainID, 10);
    EXPECT_GT(c.list[0]->nConfidence, c.list[1]->nConfidence);
}

TEST_F(TextFilter, NarrowsByFirstCharacterThenByTextClass) {
    // 30 reads as well as 31 through its second group, but its first
    // pattern line starts with another character; 40 reads best but is of
    // a class that reads worse than 5.
    Candidates c;
    AddText(c.Add(30, 1, 0), 2, 5, {{L"XDA123"}, {L"IDA123"}});
    AddText(c.Add(40, 1, 0), 2, 6, {{L"IDA123"}});
    AddText(c.Add(31, 1, 0), 2, 5, {{L"IDA123"}});
    AddText(c.Add(32, 1, 0), 2, 5, {{L"IDA1"}});
    EXPECT_EQ(filter.ClassifyLines(c.list, lines, verdict), 0);
    // 30 is dropped for its leading X and 40 for its class. 32 survives both steps with the
    // shorter IDA1 and ranks behind the full match.
    EXPECT_EQ(c.MainIDs(), (std::vector<int>{31, 32}));
    EXPECT_EQ(verdict.nMainID, 31);

    // No candidate starts like the line: all stay for the ranking.
    Candidates d;
    AddText(d.Add(30, 1, 0), 2, 5, {{L"XDA1"}, {L"IDA12"}});
    AddText(d.Add(31, 1, 0), 2, 5, {{L"YDA123"}, {L"IDA123"}});
    EXPECT_EQ(filter.ClassifyLines(d.list, lines, verdict), 0);
    // X and Y both differ from the leading I, so the first step would leave nobody and is passed
    // over. The best group then ranks them: IDA123 in 31 beats IDA12 in 30.
    EXPECT_EQ(d.MainIDs(), (std::vector<int>{31, 30}));
    EXPECT_EQ(verdict.nMainID, 31);
}

TEST_F(TextFilter, ScoresEveryGroupAndKeepsTheBest) {
    std::pair<std::vector<std::wstring>, int> exact({L"IDA123"}, 0);
    // Points into lines, which must not change while the pointers are in use.
    std::vector<OCR_RESULT*> pointers = {lines[0].data()};
    std::vector<int> lengths = {static_cast<int>(lines[0].size())};
    const int best = filter.CalcSimilarity(exact, pointers, lengths);
    // The score is both returned and stored in the second member of the pair.
    EXPECT_EQ(exact.second, best);
    CTextInfoFeature feature;
    // The full match stands in the middle, so neither taking the first group nor keeping the last
    // score would pass.
    feature.vecTextInfo = {{L"QQQQQQ"}, {L"IDA123"}, {L"IDA"}};
    EXPECT_EQ(filter.CalcSimilarity(feature, pointers, lengths), best);
    feature.vecTextInfo.clear();
    EXPECT_EQ(filter.CalcSimilarity(feature, pointers, lengths), 0);
}

TEST_F(TextFilter, ProcessAsksTheEngineOnlyWhenACandidateIsServed) {
    CProcess engine;
    std::vector<CRawImagePlus> images;
    std::vector<CID> kinds;
    Candidates unserved;
    AddText(unserved.Add(30, 1, 0), 9, 5, {{L"IDA123"}});
    // Index 9 is not served by this filter, so the list stays whole and the missing images do not
    // matter.
    EXPECT_EQ(filter.Process(unserved.list, images, engine, kinds, verdict), 0);
    EXPECT_EQ(unserved.list.size(), 1u);
    // Without images nothing is recognised.
    Candidates served;
    AddText(served.Add(30, 1, 0), 2, 5, {{L"IDA123"}});
    EXPECT_EQ(filter.Process(served.list, images, engine, kinds, verdict), -1);
    // When recognition fails, the candidates are dropped along with the error answer.
    EXPECT_TRUE(served.list.empty());
}

// Load writes a classifier file and initialises from it, and Classify then runs the fixed image in
// a given mode. Load must come first, and one loaded classifier can be run in several modes.
class ClassifierChecks : public pxtest::TempDirTest {
protected:
    int Load(const XmlElement& root) {
        Write("c.xml", pxtest::ToXml(root));
        return classifier.Init(Wide(dir.path() + "/").c_str(), L"c.xml", 1, false);
    }
    XmlElement SizeFilter(int index) {
        // With the limit of 900, the test image of 3370 by 2123 passes as kind 1 and fails as kind
        // 2.
        XmlElement f = pxtest::XmlClassifierFilter(index, 1, 900);
        f.Child(XmlElement("SizeInfoList")
                    .Child(XmlElement("SizeInfo").Attr("Type", 1).Attr("Width", 3370).Attr("Height", 2125))
                    .Child(XmlElement("SizeInfo").Attr("Type", 2).Attr("Width", 4920).Attr("Height", 3460)));
        return f;
    }
    XmlElement Template(int mainID, int sizeType, int featureIndex) {
        XmlElement t = pxtest::XmlClassTemplate(mainID, 1, "kind", false, true, sizeType);
        // A negative index leaves the filter list out, which gives a template without any feature.
        if (featureIndex >= 0)
            t.Child(XmlElement("FilterInfoList").Child(pxtest::XmlFilterInfo(featureIndex, 3, 7)));
        return t;
    }
    int Classify(int mode, int& mainID, int& subID) {
        // The mode is kept in the engine and not in the classifier, so it is set before every run.
        engine.m_nClassifierMode = mode;
        return classifier.Classify(images, engine, kinds, mainID, subID);
    }
    CProcess engine;
    CClassifierLight classifier;
    std::vector<CRawImagePlus> images = OneImage(1011, 637, 300, 300);
    std::vector<CID> kinds = {CID(10, nullptr, 0)};
};

TEST_F(ClassifierChecks, SizeFilterOverNoTemplatesInModeTwo) {
    // nPlatform 1: no templates are read, the size filter sees nothing.
    ASSERT_EQ(Load(pxtest::XmlClassifierFile(0, 1, {SizeFilter(1)}, true, {Template(10, 1, 1)})), 0);
    ASSERT_TRUE(classifier.m_vecEnabledTemplates.empty());
    // Start values that no result uses, to tell outputs left alone from outputs set to -1.
    int mainID = 77, subID = 77;
    // Mode 2 stops with -2 before touching the IDs, while mode 3 accepts the empty list and
    // reports no verdict as -1 and -1.
    EXPECT_EQ(Classify(2, mainID, subID), -2);
    EXPECT_EQ(mainID, 77);
    EXPECT_EQ(Classify(3, mainID, subID), 0);
    EXPECT_EQ(mainID, -1);
    EXPECT_EQ(subID, -1);
}

TEST_F(ClassifierChecks, FirstCandidateMustServeAFilterInModeTwo) {
    XmlElement model = pxtest::XmlClassifierFilter(3, 3, 0);
    model.Child(pxtest::XmlSvmList({7}, "models.txt"));
    // The model filter names this file, so it has to exist before Load runs in the loop.
    Write("models.txt", "class 7 10 1\n");
    const struct {
        // Only mode 2 examines the features of the first remaining candidate, so feature 4 gives
        // -3 there and 0 in mode 4. The size filter runs earlier, and its -6 comes through in both
        // modes.
        int sizeType, featureIndex, mode, expected;
    } cases[] = {
        {1, 3, 2, 0},    // serves the model filter; no card model: no verdict
        {1, -1, 2, -2},  // no feature
        {1, 4, 2, -3},   // a feature of no filter
        {2, 3, 2, -6},   // the size filter keeps nothing
        {2, 3, 4, -6},   // the filter's own code in another mode too
        {1, 4, 4, 0},
    };
    for (const auto& k : cases) {
        // Size kind and feature are part of the file, so every case writes and loads its own.
        ASSERT_EQ(Load(pxtest::XmlClassifierFile(0, 2, {SizeFilter(1), model},
                                                 true, {Template(10, k.sizeType, k.featureIndex)})),
                  0);
        int mainID = 0, subID = 0;
        EXPECT_EQ(Classify(k.mode, mainID, subID), k.expected)
            << k.sizeType << " " << k.featureIndex << " " << k.mode;
    }
}

}  // namespace
