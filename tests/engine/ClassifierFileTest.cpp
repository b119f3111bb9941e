/*
 * Writes small classifier files and checks what the loader builds from them and which code it
 * answers for each failure. The builders compose an XML tree, Load writes it as c.xml into the
 * test's temporary folder, and Init reads the root, its filters and, for some files, its
 * templates. Two tests call ReadFilters and ReadXml directly, after moving the XML cursor inside
 * the parent element. The last tests need no file: they score text patterns against recognised
 * lines and compare two number parsers.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CharBuilders.h"
#include "engine/EngineTestSupport.h"
#include "support/KernelDirWriter.h"
#include "engine/classify/ClassifierLight.h"
#include "engine/classify/MLClassifier.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;
using pxtest::Wide;

class ClassifierFile : public pxtest::TempDirTest {
protected:
    std::wstring Folder() const { return Wide(dir.path() + "/"); }
    // Each call overwrites c.xml, so a test can load several documents in turn, each into its own
    // classifier.
    int Load(CClassifierLight& c, const XmlElement& root, bool mrz, int set = 1) {
        Write("c.xml", pxtest::ToXml(root));
        return c.Init(Folder().c_str(), L"c.xml", set, mrz);
    }
};

XmlElement SizeFilter(int index) {
    XmlElement f = pxtest::XmlClassifierFilter(index, 1, 500);
    f.Child(XmlElement("SizeInfoList")
                .Child(XmlElement("SizeInfo").Attr("Type", 1).Attr("Width", 3370).Attr("Height", 2125))
                .Child(XmlElement("SizeInfo").Attr("Type", 2).Attr("Width", 4920).Attr("Height", 3460)));
    return f;
}

XmlElement TextFilter(int index) {
    XmlElement f = pxtest::XmlClassifierFilter(index, 2, 0);
    f.Child(XmlElement("RecogInfo")
                .Attr("MainID", 3000)
                .Attr("SubID", 2)
                .Child(XmlElement("ValidFieldIndex").Text("1"))
                .Child(XmlElement("ValidFieldIndex").Text("4")));
    f.Child(XmlElement("ClassInfoList")
                .Child(XmlElement("ClassInfo").Attr("Type", 5).Child(XmlElement("TextLine").Text("P<\\D+"))));
    return f;
}

// The text feature comes first and the model feature, with classifier 12, second. The text feature
// has two groups, one of a single line and one of two, so a reader that merged the groups or kept
// only the first line would be noticed.
XmlElement TextTemplate(int mainId, int subId, bool enable) {
    XmlElement t = pxtest::XmlClassTemplate(mainId, subId, "kind", false, enable, 1);
    XmlElement info = pxtest::XmlFilterInfo(2, 2);
    info.Child(XmlElement("ClassInfo")
                   .Attr("Type", 5)
                   .Child(XmlElement("TextInfo").Child(XmlElement("TextLine").Text("ID")))
                   .Child(XmlElement("TextInfo").Child(XmlElement("TextLine").Text("P<")).Child(XmlElement("TextLine").Text("X"))));
    t.Child(XmlElement("FilterInfoList").Child(info).Child(pxtest::XmlFilterInfo(3, 3, 12)));
    return t;
}

TEST_F(ClassifierFile, ReadsFiltersInFileOrder) {
    CClassifierLight c;
    ASSERT_EQ(Load(c, pxtest::XmlClassifierFile(0, 1, {SizeFilter(4), TextFilter(2)}, false, {}), false), 0);
    ASSERT_EQ(c.m_vecFilters.size(), 2u);
    // The filter with index 4 stands before the one with index 2, so an order sorted by index
    // would fail here.
    EXPECT_EQ(c.m_vecFilters[0]->GetIndex(), 4);
    EXPECT_EQ(c.m_vecFilters[0]->GetType(), 1);
    EXPECT_EQ(c.m_vecFilters[0]->ValidThresh, 500);
    const auto* size = dynamic_cast<CSizeClassifier*>(c.m_vecFilters[0]);
    ASSERT_NE(size, nullptr);
    ASSERT_EQ(size->vecSizeInfo.size(), 2u);
    EXPECT_EQ(size->vecSizeInfo[1].Type, 2);
    EXPECT_EQ(size->vecSizeInfo[1].Width, 4920);
    EXPECT_EQ(size->vecSizeInfo[1].Height, 3460);
    const auto* text = dynamic_cast<CTextClassifier*>(c.m_vecFilters[1]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->nRecogMainID, 3000);
    EXPECT_EQ(text->nRecogSubID, 2);
    EXPECT_EQ(text->vecValidFieldIndex, (std::vector<int>{1, 4}));
    ASSERT_EQ(text->vecCandidate.size(), 1u);
    EXPECT_EQ(text->vecCandidate[0].Type, 5);
    EXPECT_EQ(text->vecCandidate[0].vecTextLine, (std::vector<std::wstring>{L"P<\\D+"}));
}

TEST_F(ClassifierFile, RootErrorsAndFilterErrors) {
    XmlElement noSizes = pxtest::XmlClassifierFilter(1, 1, 0);
    XmlElement noClassList = pxtest::XmlClassifierFilter(1, 2, 0);
    // RecogInfo is present, so the missing class list is the only thing that can fail this filter.
    noClassList.Child(XmlElement("RecogInfo"));
    XmlElement noModels = pxtest::XmlClassifierFilter(1, 3, 0);
    const struct {
        const char* what;
        std::string bytes;
        int expected;
    } cases[] = {
        {"not XML", "<<<", -1},
        {"other root", "<Other/>", -2},
        {"no filter list", "<Classifier/>", -3},
        {"filter type 4", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {SizeFilter(1), pxtest::XmlClassifierFilter(2, 4, 0)}, false, {})), -3},
        {"size filter without sizes", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {noSizes}, false, {})), -3},
        {"text filter without classes", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {noClassList}, false, {})), -3},
        {"model filter without models", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {noModels}, false, {})), -3},
    };
    // The row with filter type 4 has a good size filter in front. The empty list expected below
    // therefore means that a filter already read was dropped again, not merely that none was
    // added.
    for (const auto& k : cases) {
        Write("c.xml", k.bytes);
        CClassifierLight c;
        EXPECT_EQ(c.Init(Folder().c_str(), L"c.xml", 1, false), k.expected) << k.what;
        // A failed filter list leaves nothing behind.
        EXPECT_TRUE(c.m_vecFilters.empty()) << k.what;
    }
    CClassifierLight c;
    EXPECT_EQ(c.Init(Folder().c_str(), L"absent.xml", 1, false), -1);
}

TEST_F(ClassifierFile, UnknownFilterTypeFreesTheClassifier) {
    Write("c.xml", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {SizeFilter(1), pxtest::XmlClassifierFilter(2, 4, 0)}, false, {})));
    CMarkup xml;
    ASSERT_TRUE(xml.Load((dir.path() + "/c.xml").c_str()));
    ASSERT_TRUE(xml.FindElem(L"Classifier"));
    xml.IntoElem();
    CClassifierLight c;
    // ReadFilters answers -2 for an unknown type, while Init answers -3 for the same document. A
    // caller of Init therefore can't tell an unknown type from a missing filter list.
    EXPECT_EQ(c.ReadFilters(xml, 1), -2);
    EXPECT_TRUE(c.m_vecFilters.empty());
}

TEST_F(ClassifierFile, TemplatesAreReadForMrzFilesOrPlatformTwo) {
    const std::vector<XmlElement> templates = {TextTemplate(10, 1, true)};
    const struct {
        int platform;
        bool mrz;
        size_t expected;
    } cases[] = {{1, false, 0}, {2, false, 1}, {1, true, 1}, {0, true, 1}};
    // The file's own bMRZ is 0 in each row, so only the platform and the argument decide. Platform
    // 1 without the argument skips the list although the file has one, and the platform is stored
    // even then.
    for (const auto& k : cases) {
        CClassifierLight c;
        ASSERT_EQ(Load(c, pxtest::XmlClassifierFile(0, k.platform, {}, true, templates), k.mrz), 0);
        EXPECT_EQ(c.m_vecEnabledTemplates.size(), k.expected) << k.platform << " " << k.mrz;
        EXPECT_EQ(c.m_nPlatform, k.platform);
    }
}

TEST_F(ClassifierFile, MissingTemplateListWhereRequired) {
    CClassifierLight c;
    EXPECT_EQ(Load(c, pxtest::XmlClassifierFile(1, 1, {}, false, {}), true), -4);
    EXPECT_EQ(Load(c, pxtest::XmlClassifierFile(0, 2, {}, false, {}), false), -4);
    // The same file without a template list loads here, because platform 1 without the MRZ
    // argument doesn't ask for one.
    EXPECT_EQ(Load(c, pxtest::XmlClassifierFile(0, 1, {}, false, {}), false), 0);
}

TEST_F(ClassifierFile, RootFlagSetsTheModelFiltersMrzFlag) {
    XmlElement ml = pxtest::XmlClassifierFilter(1, 3, 0);
    ml.Child(pxtest::XmlSvmList({}, "models.txt"));
    // bMRZ is any non-zero number; it does not decide the template list.
    const struct {
        const char* value;
        bool mrzArgument;
        bool expected;
    } cases[] = {{"0", true, false}, {"1", false, true}, {"7", false, true}, {"", true, false}};
    // Each row passes the argument opposite to the flag it expects, so a flag copied from the
    // argument would fail on every row. The empty value counts as 0.
    for (const auto& k : cases) {
        XmlElement root = pxtest::XmlClassifierFile(0, 1, {ml}, true, {});
        // The first attribute of the root is bMRZ, so the builder must keep it in that place. It
        // is replaced as text because the empty value is no number the builder could be given.
        root.attributes[0].second = k.value;
        CClassifierLight c;
        // Set 9 has no plug-in kind: the filter stops before the plug-in.
        EXPECT_EQ(Load(c, root, k.mrzArgument, 9), -3) << k.value;
        // The flag is set although Init failed, so it must be read before the filters are.
        EXPECT_EQ(c.m_bMRZ, k.expected) << k.value;
    }
}

TEST_F(ClassifierFile, TemplateListStopsAtAFeatureOfUnknownType) {
    XmlElement broken = pxtest::XmlClassTemplate(40, 1, "broken", false, true, 1);
    broken.Child(XmlElement("FilterInfoList").Child(pxtest::XmlFilterInfo(3, 3, 1)).Child(pxtest::XmlFilterInfo(9, 4)));
    const std::vector<XmlElement> templates = {TextTemplate(10, 1, true), TextTemplate(20, 1, false),
                                               TextTemplate(10, 2, true), broken, TextTemplate(50, 1, true)};
    CClassifierLight c;
    ASSERT_EQ(Load(c, pxtest::XmlClassifierFile(1, 1, {}, true, templates), true), 0);
    // Reading goes 10/1 enabled, 20/1 disabled, 10/2 enabled, then 40/1 breaks off the list.
    // Template 50/1 is well formed but never reached. Init still answers 0, so a broken template
    // shortens the lists without failing the load.
    ASSERT_EQ(c.m_vecEnabledTemplates.size(), 2u);
    ASSERT_EQ(c.m_vecDisabledTemplates.size(), 1u);
    EXPECT_EQ(c.m_vecDisabledTemplates[0]->MainID, 20);
    // The two enabled templates share main ID 10, which the set holds once. The disabled 20 isn't
    // entered, nor is the 40 that failed.
    EXPECT_EQ(c.m_setMainID, (std::set<int>{10}));

    const CIDClassTemplate& t = *c.m_vecEnabledTemplates[1];
    EXPECT_EQ(t.SubID, 2);
    EXPECT_EQ(t.Name, L"kind");
    EXPECT_TRUE(t.Enable);
    EXPECT_FALSE(t.IsBase);
    ASSERT_EQ(t.vecFeatures.size(), 2u);
    // The cast matters as much as the lookup: it shows that the feature was built as the class
    // that fits its type.
    const auto* text = dynamic_cast<CTextInfoFeature*>(t.GetClassFeature(2));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->TextType, 5);
    ASSERT_EQ(text->vecTextInfo.size(), 2u);
    EXPECT_EQ(text->vecTextInfo[1], (std::vector<std::wstring>{L"P<", L"X"}));
    const auto* ml = dynamic_cast<CMLInfoFeature*>(t.GetClassFeature(3));
    ASSERT_NE(ml, nullptr);
    EXPECT_EQ(ml->classfierID, 12);
    EXPECT_TRUE(t.IsHit(3));
    EXPECT_FALSE(t.IsHit(4));
    // Without an argument the lookup gives the first feature in file order.
    EXPECT_EQ(t.GetClassFeature(), t.vecFeatures[0]);

    // The matching 10 stands second, so the search has to go past an entry that doesn't match.
    std::vector<CID> kinds = {CID(20, nullptr, 0), CID(10, nullptr, 0)};
    EXPECT_EQ(c.isHit(&t, kinds), 1);
    CardID verdict;
    verdict.nMainID = 30;
    EXPECT_EQ(c.isHit(verdict, kinds), 0);
}

TEST(ClassTemplateRead, AnswersByWhatFailed) {
    const struct {
        const char* xml;
        int expected;
    } cases[] = {
        {"<L/>", -1},
        {"<L><Template MainID=\"1\"><FilterInfoList><FilterInfo Type=\"3\"/><FilterInfo Type=\"1\"/></FilterInfoList></Template></L>", -2},
        {"<L><Template MainID=\"1\"><FilterInfoList><FilterInfo Type=\"3\"/><FilterInfo Type=\"2\"/></FilterInfoList></Template></L>", -3},
        {"<L><Template MainID=\"1\" Enable=\"2\"/></L>", 0},
    };
    // The answers tell apart no template at all (-1), a feature of unknown type (-2) and a known
    // feature whose content can't be read (-3). A template without a feature list is valid and
    // gives 0. The two failing lists begin with a good feature of type 3, so there is something to
    // free.
    for (const auto& k : cases) {
        CMarkup xml;
        ASSERT_TRUE(xml.SetDocBytes(k.xml, std::string(k.xml).size()));
        ASSERT_TRUE(xml.FindElem(L"L"));
        xml.IntoElem();
        CIDClassTemplate t;
        EXPECT_EQ(t.ReadXml(xml), k.expected) << k.xml;
        // Features read before the failure are freed.
        EXPECT_TRUE(t.vecFeatures.empty()) << k.xml;
        // Flags are true only for "1".
        EXPECT_FALSE(t.Enable);
    }
}

TEST_F(ClassifierFile, APathThatDoesNotFitIsRefusedNotCut) {
    // Folders nested until the UTF-8 path of c.xml takes 1,024 bytes: one
    // byte too many for the buffer with its terminating zero.
    std::string folder = dir.path();
    const std::string file = "c.xml";
    while (folder.size() + 1 + file.size() < 1024) {
        // Room is what is left for a slash and a folder name once the last slash and c.xml are set
        // aside. From a base of 20 bytes, four names of 200 lead to 824; room is then 194, the
        // name takes 193, and 1,018 + 1 + 5 makes 1,024. The cap of 200 keeps each name below the
        // usual limit of 255 bytes.
        const size_t room = 1024 - folder.size() - 1 - file.size();
        const size_t name = room - 1 > 200 ? 200 : room - 1;
        folder += "/" + std::string(name, 'e');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    folder += "/";
    ASSERT_EQ(folder.size() + file.size(), 1024u);
    pxtest::WriteFileBytes(folder + file, pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {}, false, {})));
    CClassifierLight c;
    // The file exists and is well formed, so -1 can only come from the length of its path.
    EXPECT_EQ(c.Init(Wide(folder).c_str(), L"c.xml", 1, false), -1);
    // One byte shorter fits.
    pxtest::WriteFileBytes(folder + "c.x", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {}, false, {})));
    // The folder takes 1,019 bytes and c.x three, so this path has 1,022 and fits with its zero.
    EXPECT_EQ(c.Init(Wide(folder).c_str(), L"c.x", 1, false), 0);
}

TEST(TextSimilarity, ScoresPatternsAgainstRecognisedLines) {
    std::vector<OCR_RESULT> line = pxtest::BuildChars(L"P<UTO");
    // Only pointers into line are kept here, with the lengths beside them, so line must stay alive
    // and unchanged while it is scored.
    std::vector<OCR_RESULT*> lines = {line.data()};
    std::vector<int> lengths = {static_cast<int>(line.size())};
    CTextClassifier text;
    // Every character matched by its first candidate scores in full.
    std::pair<std::vector<std::wstring>, int> same({L"P<UTO"}, -1);
    EXPECT_EQ(text.CalcSimilarity(same, lines, lengths), 1000);
    // The score is both returned and stored in the pair. Starting at -1 shows that it was written,
    // even where the result is 0.
    EXPECT_EQ(same.second, 1000);
    // Five digit patterns face five characters, so the 0 comes from the characters and not from a
    // difference in length.
    std::pair<std::vector<std::wstring>, int> digits({L"\\d\\d\\d\\d\\d"}, -1);
    EXPECT_EQ(text.CalcSimilarity(digits, lines, lengths), 0);
    EXPECT_EQ(digits.second, 0);

    // The feature form: the best of its groups, 0 without groups.
    CTextInfoFeature feature;
    EXPECT_EQ(text.CalcSimilarity(feature, lines, lengths), 0);
    // The groups score 0 and 1000. With the better one last, an answer taken from the first group
    // would fail.
    feature.vecTextInfo = {{L"\\d\\d\\d\\d\\d"}, {L"P<UTO"}};
    EXPECT_EQ(text.CalcSimilarity(feature, lines, lengths), 1000);
}

}  // namespace

namespace {

// The expected values come from Wtoi itself, so the test fixes the agreement of the two parsers
// and not what either makes of an overflowing number.
TEST(ClassifierNumbers, AgreeWithWtoi) {
    // Besides signs, blanks and overflow there are three traps. The text of 4, zero and 5 is three
    // characters long, but Wtoi sees it end at the zero. 0x10031 and 0x10035 would turn into the
    // digits 1 and 5 if cut to 16 bits. U+FF11 is a full-width digit, and U+00A0 a no-break space.
    const std::wstring texts[] = {L"",         L"0",           L"17",          L"-17",        L"+5",
                                  L"  \t42x",  L"\n-0",        L"123456789",   L"1234567890", L"-2147483648",
                                  L"99999999999", L"+-3",      L"12 34",       L"abc",        L"1\u00e9",
                                  L"\u00a012", std::wstring(L"4\0" L"5", 3), std::wstring(1, wchar_t(0x10031)) + L"2",
                                  L"7" + std::wstring(1, wchar_t(0x10035)), L"\uff11"};
    for (const std::wstring& t : texts)
        EXPECT_EQ(libPelvarodinex::ClassifierNumber(t), CCommanfuncIDCard::Wtoi(t.c_str())) << t.size();
}

}  // namespace
