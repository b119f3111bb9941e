// Output and merge records, and the four kinds of template file: list
// files, template files with sub-templates, card and region info.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "template/IDCardTemplate.h"
#include "util/Commanfunc.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;
using pxtest::XmlList;
using pxtest::XmlOutputField;

// The two children are appended in both sequences because the markup reader searches forward: a
// reader that looked for one child and then the other without going back would lose whichever came
// first. Both passes must therefore give the same format and index values.
TEST(OutputRecords, FormatAndOand0ChildrenInEitherOrder) {
    const XmlElement format = XmlElement("CFormatInfo")
                                  .Attr("strInFormat", "")
                                  .Attr("strOutFormat", "M|F")
                                  .Attr("strDefault", "-")
                                  .Child(XmlList("vecCReplaceChar", {XmlElement("CReplaceChar").Attr("oldChar", "O").Attr("newChar", "0")}));
    const XmlElement oand0 = XmlElement("COand0Classify").Attr("strAllIndex", "1,2");
    for (int order = 0; order < 2; ++order) {
        XmlElement field = XmlOutputField(4, "sex", 1);
        // Drops the eighth and ninth attributes written by XmlOutputField so that the two flags
        // added next are not present twice. The positions depend on the order in which that helper
        // writes its attributes, so a change there has to be matched here.
        field.attributes.erase(field.attributes.begin() + 7, field.attributes.begin() + 9);
        field.Attr("bFormatResult", 1).Attr("bRecogOand0", 1);
        if (order == 0)
            field.Child(format).Child(oand0);
        else
            field.Child(oand0).Child(format);
        CMarkup xml;
        pxtest::OpenElements(xml, {XmlList("vecOutPutResult", {field, XmlOutputField(5, "x", 2)})});
        COutPutResult working;
        // Seeds the working record with two units. The list has to come out empty in the field
        // that is read, so leftovers of an earlier use do not leak into the results.
        working.vecRecogUnit.resize(2);
        std::vector<COutPutResult> fields;
        ASSERT_TRUE(working.ReadALLOutPutResult(xml, fields));
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0].formatInfo.strOutFormat, L"M|F") << order;
        ASSERT_EQ(fields[0].formatInfo.vecReplaceChar.size(), 1u);
        EXPECT_EQ(fields[0].oand0Classify.strAllIndex, L"1,2") << order;
        EXPECT_TRUE(fields[0].vecRecogUnit.empty());
        EXPECT_EQ(fields[1].nIndex, 5);
        EXPECT_EQ(fields[1].cellNameEng, L"x-en");
    }
}


// The three elements are siblings, and each Read moves on to the next one. The same record is read
// twice without a reset, so the second pass shows which members fall back to a default and which
// keep their value when the attribute is absent.
TEST(OutputRecords, ValueRules) {
    CMarkup xml;
    pxtest::OpenElements(xml, {XmlElement("COutPutResult")
                                   .Attr("nIndex", 1)
                                   .Attr("cellRecogType", 3)
                                   .Attr("nContentType", "0")
                                   .Attr("bCheckMRZ", "0")
                                   .Attr("bRecogOand0", "2")
                                   .Attr("bCountryCode", "1x")
                                   .Attr("nRejectThresh", "-5"),
                               XmlElement("COutPutResult").Attr("nIndex", 2).Attr("nContentType", "3"),
                               XmlElement("CMergeUnit").Attr("nOperateType", 17).Attr("strSrc", "YYYYMMDD")});
    COutPutResult field;
    ASSERT_TRUE(field.Read(xml));
    // Out-of-range numbers are replaced, not stored: content type 0 becomes 1 and threshold -5
    // becomes 30. The flags differ in how they parse: "2" does not switch bRecogOand0 on, while
    // "1x" does switch bCountryCode on because its first character is 1.
    EXPECT_EQ(field.nContentType, 1);
    EXPECT_FALSE(field.bCheckMRZ);
    EXPECT_FALSE(field.bRecogOand0);
    EXPECT_TRUE(field.bCountryCode);
    EXPECT_EQ(field.nRejectThresh, 30);
    ASSERT_TRUE(field.Read(xml));
    EXPECT_EQ(field.nContentType, 3);
    // The second element has no cellRecogType, and the 3 from the first one is gone. This number
    // is reset on every read, unlike the two flags below.
    EXPECT_EQ(field.cellRecogType, 0);
    // Kept from the element before: switch-off and first-character flags.
    EXPECT_FALSE(field.bCheckMRZ);
    EXPECT_TRUE(field.bCountryCode);
    CMergeUnit merge;
    ASSERT_TRUE(merge.Read(xml));
    // The element carries no bMeet attribute, so 0 is the value for an absent one.
    EXPECT_EQ(merge.bMeet, 0);
    EXPECT_EQ(merge.nOperateType, 17);
    EXPECT_EQ(merge.strSrc, L"YYYYMMDD");
}

class TemplateFiles : public pxtest::TempDirTest {
protected:
    std::wstring WriteFile(const std::string& name, const XmlElement& root) {
        return CCommanfuncIDCard::s2ws(Write(name, pxtest::ToXml(root)));
    }
    // Writes the tree to t.xml in the test's directory and reads it back with a new reader that
    // has no current path. The global steps land in the fixture's steps member, where a test can
    // seed or inspect them. The status is checked with EXPECT, which does not stop the test, so
    // callers assert the group count before they index into the result.
    std::vector<std::vector<CIDCardTemplate>> ReadTemplates(const XmlElement& root, int expected = 0) {
        const std::wstring path = WriteFile("t.xml", root);
        CIDCardTemplate reader;
        std::vector<std::vector<CIDCardTemplate>> groups;
        EXPECT_EQ(reader.ReadIDCardTemplate(path.c_str(), groups, steps), expected);
        return groups;
    }
    std::vector<CProcessImage> steps;
};

std::vector<int> Indexes(const std::vector<CRegion>& regions) {
    std::vector<int> v;
    for (const CRegion& r : regions) v.push_back(r.nIndex);
    return v;
}

// A template without sub-templates still gives a group, holding the template itself with sub ID 1.
TEST_F(TemplateFiles, WithoutSubTemplatesOneGroupSortedByOrder) {
    XmlElement t = pxtest::XmlCardTemplate(2, "Card", "Card-en", "1", 3);
    t.Child(XmlList("vecRegion", {pxtest::XmlTemplateRegion(1, 1, "2"), pxtest::XmlTemplateRegion(2, 1, "1"),
                                  pxtest::XmlTemplateRegion(3, 1, "1"), pxtest::XmlTemplateRegion(4, 1, nullptr)}));
    t.Child(XmlList("vecOutPutResult", {XmlOutputField(1, "name", 0)}));
    const auto groups = ReadTemplates(pxtest::XmlTemplateFile({}, {t}));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 1u);
    const CIDCardTemplate& card = groups[0][0];
    EXPECT_EQ(card.nSubID, 1);
    EXPECT_EQ(card.nMainDocumentID, 2);
    EXPECT_EQ(card.imageSizeType, 3);
    EXPECT_STREQ(card.chDocumentName, L"Card");
    EXPECT_TRUE(card.bVariableName);
    // The orders in the file are 2, 1, 1 and none for regions 1 to 4. Region 4 has no order and
    // sorts ahead of order 1, regions 2 and 3 tie and stay in file order, and region 1 comes last.
    EXPECT_EQ(Indexes(card.vecRegion), (std::vector<int>{4, 2, 3, 1}));
    EXPECT_TRUE(card.GetCurrentPath().empty());
}

// Common std::sort implementations use insertion sort on ranges of about sixteen elements or
// fewer, which happens to keep ties in place. Forty regions with just two distinct orders go past
// that limit, so replacing a stable sort with an unstable one would show up here.
TEST_F(TemplateFiles, EqualOrdersKeepFileOrderBeyondSixteen) {
    std::vector<XmlElement> regions;
    for (int i = 0; i < 40; ++i) regions.push_back(pxtest::XmlTemplateRegion(i, 1, i % 2 ? "1" : "0"));
    XmlElement t = pxtest::XmlCardTemplate(2, "Card", "Card-en", "0", 0);
    t.Child(XmlList("vecRegion", regions));
    const auto groups = ReadTemplates(pxtest::XmlTemplateFile({}, {t}));
    ASSERT_EQ(groups.size(), 1u);
    std::vector<int> expected;
    // Even indexes have order 0 and odd ones order 1, so the result is 0, 2, ... 38 followed by 1,
    // 3, ... 39.
    for (int i = 0; i < 40; i += 2) expected.push_back(i);
    for (int i = 1; i < 40; i += 2) expected.push_back(i);
    EXPECT_EQ(Indexes(groups[0][0].vecRegion), expected);
}

// Each sub-template yields one complete card in the same group, built from the base template and
// then overlaid with its own lists. The first sub-template changes much and the second little, so
// anything of the first that showed up in the second card would mean the expansion had started
// from the previous card and not from the base.
TEST_F(TemplateFiles, SubTemplatesExpandFromTheTemplateAsRead) {
    XmlElement t = pxtest::XmlCardTemplate(7, "Base", "Base-en", "1", 0);
    t.Child(XmlList("vecRegion", {pxtest::XmlTemplateRegion(1, 1, "1"), pxtest::XmlTemplateRegion(2, 1, "2"),
                                  pxtest::XmlTemplateRegion(2, 5, "3")}));
    t.Child(XmlList("vecOutPutResult", {XmlOutputField(1, "a", 0), XmlOutputField(2, "b", 0), XmlOutputField(2, "c", 0)}));
    XmlElement s2 = pxtest::XmlSubTemplate(2, "Sub2", "", "0");
    s2.Child(XmlList("vecRegion", {pxtest::XmlTemplateRegion(2, 9, "4"), pxtest::XmlTemplateRegion(8, 1, "0")}));
    s2.Child(XmlList("vecMergeUnit", {XmlElement("CMergeUnit").Attr("nOperateType", 3)}));
    s2.Child(XmlList("vecOutPutResult", {XmlOutputField(2, "B", 0), XmlOutputField(9, "new", 0)}));
    // The Chinese name is empty here, so the English name "Only-en" is ignored as well and the
    // card keeps both base names. The missing variable-name value does not bring back the base's
    // "1" either.
    XmlElement s5 = pxtest::XmlSubTemplate(5, "", "Only-en", nullptr);
    s5.Child(XmlList("vecRegion", {pxtest::XmlTemplateRegion(2, 9, "4"), pxtest::XmlTemplateRegion(2, 8, "5")}));
    t.Child(XmlList("vecSubTemplate", {s2, s5}));
    const auto groups = ReadTemplates(pxtest::XmlTemplateFile({}, {t}));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    const CIDCardTemplate& a = groups[0][0];
    const CIDCardTemplate& b = groups[0][1];
    EXPECT_EQ(a.nSubID, 2);
    EXPECT_EQ(b.nSubID, 5);
    EXPECT_TRUE(a.vecSubTemplate.empty());
    // Names: a non-empty Chinese name brings both (the empty English one too).
    EXPECT_STREQ(a.chDocumentName, L"Sub2");
    EXPECT_STREQ(a.engDocumentName, L"");
    EXPECT_STREQ(b.chDocumentName, L"Base");
    EXPECT_STREQ(b.engDocumentName, L"Base-en");
    EXPECT_FALSE(a.bVariableName);
    EXPECT_FALSE(b.bVariableName);
    // Region 2 (the first of that index) replaced in place, region 8
    // appended; sorted afterwards.
    EXPECT_EQ(Indexes(a.vecRegion), (std::vector<int>{8, 1, 2, 2}));
    // The sub-template's region of type 9 took the place of the first region 2 and brought its
    // order 4 along, so it now sorts behind the untouched region 2 of type 5, whose order is 3.
    EXPECT_EQ(a.vecRegion[2].nRegionType, 5);
    EXPECT_EQ(a.vecRegion[3].nRegionType, 9);
    // Two sub-template regions of index 2 replace both template regions.
    ASSERT_EQ(Indexes(b.vecRegion), (std::vector<int>{1, 2, 2}));
    // The two replacements are matched one to one with the template's regions: the second does not
    // overwrite the first, so types 9 and 8 are both present, in their orders 4 and 5.
    EXPECT_EQ(b.vecRegion[1].nRegionType, 9);
    EXPECT_EQ(b.vecRegion[2].nRegionType, 8);
    // Output fields replaced (both of index 2), never added.
    ASSERT_EQ(a.vecOutPutResult.size(), 3u);
    // Output fields follow another rule than regions: one sub-template field replaces every field
    // of its index, and field 9, which has no counterpart in the base, is dropped. A list of three
    // stays a list of three.
    EXPECT_EQ(a.vecOutPutResult[1].cellName, L"B");
    EXPECT_EQ(a.vecOutPutResult[2].cellName, L"B");
    // The second card still has the base's "b", and below it no merge unit, because the first
    // sub-template's lists were applied to its own card alone.
    EXPECT_EQ(b.vecOutPutResult[1].cellName, L"b");
    EXPECT_EQ(a.vecMergeUnit.size(), 1u);
    EXPECT_TRUE(b.vecMergeUnit.empty());
}

// A template element without the flag inherits it from the element before, so the order of
// elements in the file matters. The values "10", none, "0", none give true, true, false, false;
// the leading character of "10" is enough for true.
TEST_F(TemplateFiles, VariableNameAcrossTemplateElements) {
    const auto groups = ReadTemplates(pxtest::XmlTemplateFile(
        {}, {pxtest::XmlCardTemplate(1, "a", "a", "10", 0), pxtest::XmlCardTemplate(2, "b", "b", nullptr, 0),
             pxtest::XmlCardTemplate(3, "c", "c", "0", 0), pxtest::XmlCardTemplate(4, "d", "d", nullptr, 0)}));
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_TRUE(groups[0][0].bVariableName);
    EXPECT_TRUE(groups[1][0].bVariableName);
    EXPECT_FALSE(groups[2][0].bVariableName);
    EXPECT_FALSE(groups[3][0].bVariableName);
}

// The steps are looked for before the regions, and the search does not go back. With the region
// list written first, finding the steps moves past it, and the card ends up with its step but
// without regions. No error is reported, so a misordered template file loses data quietly.
TEST_F(TemplateFiles, ListsOutOfOrderAreNotSeen) {
    XmlElement t = pxtest::XmlCardTemplate(2, "Card", "Card-en", "0", 0);
    t.Child(XmlList("vecRegion", {pxtest::XmlTemplateRegion(1, 1, "1")}));
    t.Child(XmlList("vecProcessImage", {XmlElement("CProcessImage").Attr("processType", 4).Attr("nEnable", "3")}));
    const auto groups = ReadTemplates(pxtest::XmlTemplateFile({}, {t}));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0][0].vecRegion.empty());
    EXPECT_EQ(groups[0][0].vecProcessImage.size(), 1u);
}

TEST_F(TemplateFiles, TemplateFileAnswers) {
    CIDCardTemplate reader;
    std::vector<std::vector<CIDCardTemplate>> groups;
    // A null path and a file without the expected root both answer 0, just as a successful read
    // does, while a file that cannot be opened answers -1. A caller that needs to know whether
    // templates were loaded has to look at the groups, not at the status.
    EXPECT_EQ(reader.ReadIDCardTemplate(nullptr, groups, steps), 0);
    const std::wstring missing = CCommanfuncIDCard::s2ws(dir.file("none.xml"));
    EXPECT_EQ(reader.ReadIDCardTemplate(missing.c_str(), groups, steps), -1);
    const std::wstring noRoot = WriteFile("noroot.xml", XmlElement("OTHER").Child(pxtest::XmlCardTemplate(1, "a", "a", "0", 0)));
    EXPECT_EQ(reader.ReadIDCardTemplate(noRoot.c_str(), groups, steps), 0);
    EXPECT_TRUE(groups.empty());
    // Global steps replace the list; the current path is not needed.
    steps.resize(3);
    const auto read = ReadTemplates(pxtest::XmlTemplateFile(
        {XmlElement("CProcessImage").Attr("processType", 4).Attr("nEnable", "3")},
        {pxtest::XmlCardTemplate(1, "a", "a", "0", 0)}));
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(steps.size(), 1u);
}

TEST_F(TemplateFiles, LongNamesAreCut) {
    const std::string longName(300, 'N');
    const auto groups = ReadTemplates(pxtest::XmlTemplateFile({}, {pxtest::XmlCardTemplate(1, longName.c_str(), "e", "0", 0)}));
    ASSERT_EQ(groups.size(), 1u);
    // Of 300 characters 254 remain. Building the wstring from the array stops at the terminator,
    // so the comparison also shows that the cut name is still terminated.
    EXPECT_EQ(std::wstring(groups[0][0].chDocumentName), std::wstring(254, L'N'));
}

TEST_F(TemplateFiles, TemplateList) {
    CIDCardTemplate reader;
    // Hides the fixture member of the same name, so this test works on its own list.
    std::vector<CProcessImage> steps;
    std::vector<CStdStringW> paths = {L"earlier"};
    const std::wstring list = WriteFile(
        "IDCARDS.xml", pxtest::XmlTemplateListFile({XmlElement("CProcessImage").Attr("processType", 4).Attr("nEnable", "3")},
                                                   {"2.xml", "13.xml"}));
    // Without a current path the list is refused with -2. The refused call adds no paths: after
    // the next call "earlier" is followed by the two entries once each.
    EXPECT_EQ(reader.ReadTemplateList(list.c_str(), steps, paths), -2);
    reader.SetCurrentPath(L"/kernel/");
    EXPECT_EQ(reader.ReadTemplateList(list.c_str(), steps, paths), 0);
    // Paths are appended to what the caller passed in, and each is the current path joined
    // directly with the file name. The trailing slash has to be part of the current path, since
    // "/kernel/" plus "2.xml" gives "/kernel/2.xml".
    EXPECT_EQ(paths, (std::vector<CStdStringW>{L"earlier", L"/kernel/2.xml", L"/kernel/13.xml"}));
    EXPECT_EQ(steps.size(), 1u);
    const std::wstring onlySteps = WriteFile(
        "steps.xml", pxtest::XmlTemplateListFile({XmlElement("CProcessImage").Attr("processType", 4).Attr("nEnable", "3"),
                                                  XmlElement("CProcessImage").Attr("processType", 5).Attr("nEnable", "3")},
                                                 {}));
    std::vector<CStdStringW> none;
    // A list without any template answers -3, yet its steps have already replaced the earlier
    // ones: one step becomes two. A caller cannot take a negative status to mean that its
    // arguments are unchanged.
    EXPECT_EQ(reader.ReadTemplateList(onlySteps.c_str(), steps, none), -3);
    EXPECT_EQ(steps.size(), 2u);
    const std::wstring missing = CCommanfuncIDCard::s2ws(dir.file("none.xml"));
    EXPECT_EQ(reader.ReadTemplateList(missing.c_str(), steps, none), -1);
}

TEST_F(TemplateFiles, CardAndRegionInfo) {
    CIDCardTemplate reader;
    const std::wstring cards = WriteFile(
        "CARDINFO.xml", pxtest::XmlCardInfoFile({{"c1", "e1", "1", 2, 156, 1}, {"c2", "e2", "1 ", 3, 344, 2}}));
    const std::wstring regions = WriteFile("COUNTRY_REGION_INFO.xml", pxtest::XmlRegionInfoFile({{"cn", "China", 156}}));
    const std::wstring empty = WriteFile("empty.xml", XmlElement("IDCARD"));
    // Starts with one entry to show that cards are appended: the two from the file arrive at
    // positions 1 and 2. The refused call without a current path leaves the list alone.
    std::vector<CCardDescripInfo> cardList(1);
    std::vector<CCountryRegionInfo> regionList;
    EXPECT_EQ(reader.ReadCardInfo(cards.c_str(), cardList), -2);
    EXPECT_EQ(reader.ReadRegionInfo(regions.c_str(), regionList), -2);
    reader.SetCurrentPath(L"/k/");
    EXPECT_EQ(reader.ReadCardInfo(cards.c_str(), cardList), 0);
    ASSERT_EQ(cardList.size(), 3u);
    EXPECT_EQ(cardList[1].chnName, L"c1");
    EXPECT_EQ(cardList[1].engName, L"e1");
    EXPECT_EQ(cardList[1].mainId, 2);
    EXPECT_TRUE(cardList[1].autoClass);
    EXPECT_EQ(cardList[1].regionCode, 156);
    EXPECT_EQ(cardList[1].sizeType, 1);
    EXPECT_FALSE(cardList[2].autoClass);
    EXPECT_EQ(reader.ReadRegionInfo(regions.c_str(), regionList), 0);
    ASSERT_EQ(regionList.size(), 1u);
    EXPECT_EQ(regionList[0].engName, L"China");
    EXPECT_EQ(regionList[0].code, 156);
    std::vector<CCardDescripInfo> noCards;
    // Both readers share one set of answers: -2 without a current path, -1 for a file that cannot
    // be opened, -3 for a file that opens but holds no entries.
    EXPECT_EQ(reader.ReadCardInfo(empty.c_str(), noCards), -3);
    std::vector<CCountryRegionInfo> noRegions;
    EXPECT_EQ(reader.ReadRegionInfo(empty.c_str(), noRegions), -3);
    const std::wstring missing = CCommanfuncIDCard::s2ws(dir.file("none.xml"));
    EXPECT_EQ(reader.ReadCardInfo(missing.c_str(), noCards), -1);
    EXPECT_EQ(reader.ReadRegionInfo(missing.c_str(), noRegions), -1);
}

// Names have to match as a whole: "num" comes before "number" and is a prefix of it, yet is passed
// over, and "nu" finds nothing and gives -1.
TEST(TemplateLookups, FieldByNameAndUnitLayers) {
    CIDCardTemplate t;
    t.vecOutPutResult.resize(3);
    t.vecOutPutResult[0].cellName = L"name";
    t.vecOutPutResult[1].cellName = L"num";
    t.vecOutPutResult[2].cellName = L"number";
    CStdStringW num = L"number";
    EXPECT_EQ(t.GetOutputResultIndex(num), 2);
    CStdStringW nu = L"nu";
    EXPECT_EQ(t.GetOutputResultIndex(nu), -1);
    t.vecRegion.resize(2);
    t.vecRegion[0].vecLine.resize(1);
    t.vecRegion[1].vecLine.resize(2);
    t.vecRegion[1].vecLine[0].vecRecogUnit.resize(2);
    t.vecRegion[1].vecLine[0].vecRecogUnit[1].nIndex = 7;
    t.vecRegion[1].vecLine[1].vecRecogUnit.resize(1);
    t.vecRegion[1].vecLine[1].vecRecogUnit[0].nIndex = 7;
    int r = -9, l = -9, u = -9;
    EXPECT_EQ(t.GetLayerIndex(7, r, l, u), 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(u, 1);
    r = l = u = -9;
    EXPECT_EQ(t.GetLayerIndex(8, r, l, u), 0);
    // A miss leaves the region reference as it was, so the caller has to test the return value
    // before using the position.
    EXPECT_EQ(r, -9);
}

// Copying takes the template's data but not the path: a copy-constructed template starts with an
// empty path, and an assigned one keeps the path it had. After copying a reader, SetCurrentPath
// has to be called again before calls that need a path.
TEST(TemplateCopies, CurrentPathStaysWithItsTemplate) {
    CIDCardTemplate a;
    a.SetCurrentPath(L"/a/");
    a.nMainDocumentID = 5;
    CIDCardTemplate copy(a);
    EXPECT_TRUE(copy.GetCurrentPath().empty());
    EXPECT_EQ(copy.nMainDocumentID, 5);
    CIDCardTemplate b;
    b.SetCurrentPath(L"/b/");
    b = a;
    EXPECT_EQ(b.GetCurrentPath(), L"/b/");
    EXPECT_EQ(b.nMainDocumentID, 5);
}

}  // namespace
