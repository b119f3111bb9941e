// Reading order and working-record reuse: what an element out of order or
// an absent child leaves in the records.
#include <gtest/gtest.h>

#include <vector>

#include "template/records/RecogInfo.h"
#include "template/records/RecogUnit.h"
#include "template/records/Region.h"
#include "template/records/RegionRecogInfo.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;
using pxtest::XmlLightTypes;
using pxtest::XmlList;
using pxtest::XmlRect;

XmlElement Step(int type) { return XmlElement("CProcessImage").Attr("processType", type); }

// The order sits on the list element and the kernel type on its child, so the two are read at
// different levels and can be present or absent independently.
XmlElement RegionRecog(int order, int kernelType) {
    return XmlElement("vecRegionRecogInfo")
        .Attr("nProcessOrder", order)
        .Child(XmlElement("CRegionRecogInfo").Attr("nKernelType", kernelType));
}

// Reads one region list with a new working region, so whatever carries over between the returned
// regions comes from within that list.
std::vector<CRegion> ReadRegions(const XmlElement& list) {
    CMarkup xml;
    pxtest::OpenElements(xml, {list});
    std::vector<CRegion> regions;
    CRegion working;
    EXPECT_TRUE(working.ReadAllRegionInfo(xml, regions));
    return regions;
}

// One working region serves the entire list, and its members differ in what a missing child does.
// Light types stay from the region before, while steps and lines are emptied. Regions 2 and 3 have
// no light types of their own and both report {1, 2} from region 1.
TEST(TemplateReadOrder, RegionsReuseLightTypesButNotLines) {
    const XmlElement line = XmlElement("CLine").Child(XmlRect(10, 20, 30, 40));
    const std::vector<CRegion> regions = ReadRegions(XmlList(
        "vecRegion",
        {XmlElement("CRegion")
             .Attr("nIndex", 1)
             .Child(XmlList("vecProcessImage", {Step(4), Step(5)}))
             .Child(XmlLightTypes({1, 2}))
             .Child(XmlList("vecLine", {line, line})),
         XmlElement("CRegion").Attr("nIndex", 2).Child(XmlList("vecLine", {XmlElement("CLine")})),
         XmlElement("CRegion").Attr("nIndex", 3)}));
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].vecProcessImage.size(), 2u);
    EXPECT_EQ(regions[0].vecLine.size(), 2u);
    EXPECT_EQ(regions[0].vecLine[1].rcLine.right, 30);
    EXPECT_EQ(regions[1].vecImageLightType, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(regions[1].vecProcessImage.empty());
    // A fresh working line per region: no rectangle from the region before.
    ASSERT_EQ(regions[1].vecLine.size(), 1u);
    EXPECT_EQ(regions[1].vecLine[0].rcLine.right, 0);
    EXPECT_EQ(regions[2].nIndex, 3);
    EXPECT_EQ(regions[2].vecImageLightType, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(regions[2].vecLine.empty());
    // No list element: an empty list.
    CMarkup xml;
    pxtest::OpenElements(xml, {XmlElement("vecLine")});
    // Two entries are put in beforehand, so the empty result shows that the output list is cleared
    // even when the call returns false.
    std::vector<CRegion> none(2);
    CRegion working;
    EXPECT_FALSE(working.ReadAllRegionInfo(xml, none));
    EXPECT_TRUE(none.empty());
}

// The same two children are written in opposite sequences at two levels. Each level finds the
// child it looks for first and, moving forward, misses the other. Swapping the two reads in either
// record would change which template files load completely.
TEST(TemplateReadOrder, ChildrenOutOfOrderAreNotSeen) {
    const std::vector<CRegion> regions = ReadRegions(XmlList(
        "vecRegion", {XmlElement("CRegion")
                          // Light types before steps: the steps are read first, so
                          // the light types are not seen.
                          .Child(XmlLightTypes({4}))
                          .Child(XmlList("vecProcessImage", {Step(4)}))
                          .Child(XmlElement("CLocateRegion")
                                     // ... while the placement reads them in the other order.
                                     .Child(XmlList("vecProcessImage", {Step(4)}))
                                     .Child(XmlLightTypes({2}))
                                     .Child(XmlRect(1, 2, 3, 4)))}));
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_TRUE(regions[0].vecImageLightType.empty());
    EXPECT_EQ(regions[0].vecProcessImage.size(), 1u);
    const CLocateRegion& placement = regions[0].locateRegion;
    EXPECT_EQ(placement.vecImageLightType, (std::vector<int32_t>{2}));
    EXPECT_TRUE(placement.vecProcessImage.empty());
    // The rectangle follows the light types and is still found, so the missed steps do not stop
    // the reads after them.
    EXPECT_EQ(placement.rcRegion.bottom, 4);
}

// The first element has one rectangle and no "positionPlus", the second has three rectangles and
// both other children. Reading them into one record shows which members survive an absent child.
TEST(TemplateReadOrder, LineSearchRectangles) {
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlElement("CLocateLine").Child(XmlRect(1, 2, 3, 4)).Child(XmlElement("CLocateInfo").Attr("nMinSpace", 7)),
              XmlElement("CLocateLine")
                  .Child(XmlRect(5, 6, 7, 8))
                  .Child(XmlRect(9, 10, 11, 12))
                  .Child(XmlRect(13, 14, 15, 16))
                  .Child(XmlElement("CLocateInfo"))
                  .Child(XmlElement("positionPlus").Attr("nLeftPlus", 3).Attr("nBottomPlus", -2))});
    CLocateLine search;
    // Values that neither element contains, so a kept member can be told from one that was read or
    // set to zero.
    search.rcVertical = {50, 60, 70, 80};
    search.nLeftPlus = 9;
    search.locateInfo.SetLocateType(0);
    ASSERT_TRUE(search.Read(xml));
    EXPECT_EQ(search.rcHorizontal.left, 1);
    EXPECT_EQ(search.rcHorizontal.bottom, 4);
    // With a single rectangle the horizontal one is filled and the vertical one keeps its seeded
    // values. The failed search for a second rectangle does not lose the place either, since
    // nMinSpace 7 is still read from the element that follows.
    EXPECT_EQ(search.rcVertical.left, 50);
    EXPECT_EQ(search.rcVertical.bottom, 80);
    // The type was set to 0 beforehand and the element does not give one, so 1 is the default that
    // reading puts in; this member is not carried over.
    EXPECT_EQ(search.locateInfo.nLocateType, 1);
    EXPECT_EQ(search.locateInfo.nMinSpace, 7);
    EXPECT_EQ(search.nLeftPlus, 9);  // no "positionPlus": kept
    ASSERT_TRUE(search.Read(xml));
    EXPECT_EQ(search.rcHorizontal.left, 5);
    // The first two rectangles are taken in file order. The third, starting at 13, is passed over,
    // and the offsets behind it are still reached.
    EXPECT_EQ(search.rcVertical.left, 9);
    EXPECT_EQ(search.rcVertical.bottom, 12);
    EXPECT_EQ(search.nLeftPlus, 3);
    EXPECT_EQ(search.nBottomPlus, -2);
}

// The lines of a region share one working line, so what a line reports can come from an earlier
// one. The four lines cover the cases: nothing read yet, a full list, no recognition element at
// all, and a recognition element without the region part.
TEST(TemplateReadOrder, LinesKeepTheRegionRecognitionOrderOfTheLineBefore) {
    const XmlElement recog = XmlElement("vecRecogInfo").Child(RegionRecog(3, 8)).Child(XmlElement("CRecogInfo"));
    const XmlElement recogWithout = XmlElement("vecRecogInfo").Child(XmlElement("CRecogInfo").Attr("nKernelType", 2));
    const std::vector<CRegion> regions = ReadRegions(XmlList(
        "vecRegion",
        {XmlElement("CRegion").Child(XmlList(
            "vecLine",
            {XmlElement("CLine").Attr("nIndex", 0), XmlElement("CLine").Child(recog), XmlElement("CLine"),
             XmlElement("CLine").Child(recogWithout)}))}));
    ASSERT_EQ(regions.size(), 1u);
    const std::vector<CLine>& lines = regions[0].vecLine;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].nRegionRecogOrder, -1);
    EXPECT_TRUE(lines[0].vecRegionRecogInfo.empty());
    EXPECT_EQ(lines[1].nRegionRecogOrder, 3);
    ASSERT_EQ(lines[1].vecRegionRecogInfo.size(), 1u);
    EXPECT_EQ(lines[1].vecRegionRecogInfo[0].nKernelType, 8);
    // This line has no "vecRecogInfo", so the order 3 of the line before stays. Had the element
    // been there without its region part, the order would have gone back to -1, as in the last
    // line.
    EXPECT_EQ(lines[2].nRegionRecogOrder, 3);
    // "vecRecogInfo" without "vecRegionRecogInfo": order -1, list kept.
    EXPECT_EQ(lines[3].nRegionRecogOrder, -1);
    // The list still holds the entry read two lines earlier although the order is -1. The order,
    // not the size of the list, tells whether the line itself asked for region recognition.
    EXPECT_EQ(lines[3].vecRegionRecogInfo.size(), 1u);
    EXPECT_EQ(lines[3].recogInfo.nKernelType, 2);
}

// Each unit contains both children but has one of the two flags off. The flags decide what is
// read, so a child that is present in the file has no effect when its flag is "0".
TEST(TemplateReadOrder, UnitsReadTheirChildrenOnlyWhenFlagged) {
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlList("vecRecogUnit",
                      {XmlElement("CRecogUnit")
                           .Attr("bLocate", "1")
                           .Attr("bRecog", "0")
                           .Child(XmlElement("CLocateRecogUnit").Attr("nStartIndexInChar", 2))
                           .Child(XmlElement("vecRecogInfo").Child(XmlElement("CRecogInfo").Attr("nKernelType", 5))),
                       XmlElement("CRecogUnit")
                           .Attr("bLocate", "0")
                           .Attr("bRecog", "1")
                           .Child(XmlElement("CLocateRecogUnit").Attr("nStartIndexInChar", 9))
                           .Child(XmlElement("vecRecogInfo").Child(XmlElement("CRecogInfo").Attr("nKernelType", 6)))
                           .Child(XmlList("vecCInsertChar", {XmlElement("CInsertChar").Attr("strInsert", "-")}))})});
    std::vector<CRecogUnit> units;
    CRecogUnit working;
    ASSERT_TRUE(working.ReadALLRecogUnit(xml, units));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].locateRecogUnit.nStartIndexInChar, 2);
    // Kernel type 5 is in the file, but bRecog is "0", so the member still has its unset value of
    // -1.
    EXPECT_EQ(units[0].recogInfo.nKernelType, -1);
    EXPECT_TRUE(units[0].vecInsertChar.empty());
    // The skipped placement keeps the unit before's; recognition found after it.
    EXPECT_EQ(units[1].locateRecogUnit.nStartIndexInChar, 2);
    EXPECT_EQ(units[1].recogInfo.nKernelType, 6);
    EXPECT_EQ(units[1].nRegionRecogOrder, -1);
    ASSERT_EQ(units[1].vecInsertChar.size(), 1u);
    EXPECT_EQ(units[1].vecInsertChar[0].strInsert, L"-");
}

// Nested lists follow different rules. The second kernel has no character ratios and gets an empty
// list, but the second recognition entry has no "vecKernal" and keeps both kernels of the entry
// before. A template that wants no kernels cannot get that by leaving the element out.
TEST(TemplateReadOrder, NestedListsClearedOnlyWhenFound) {
    const XmlElement ratios =
        XmlList("vecCharRatio", {XmlElement("CCharRatio").Attr("strChars", "0123"), XmlElement("CCharRatio")});
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlList("vecRecogInfo",
                      {XmlElement("CRecogInfo")
                           .Child(XmlList("vecKernal", {XmlElement("CKernalInfo").Attr("nKernalSubType", 3).Child(ratios),
                                                        XmlElement("CKernalInfo").Attr("nKernalSubType", 4)})),
                       XmlElement("CRecogInfo").Attr("charOrder", "\\D{6}")})});
    std::vector<CRecogInfo> infos;
    CRecogInfo working;
    ASSERT_TRUE(working.ReadALLRecogInfo(xml, infos));
    ASSERT_EQ(infos.size(), 2u);
    ASSERT_EQ(infos[0].vecKernal.size(), 2u);
    EXPECT_EQ(infos[0].vecKernal[0].vecCharRatio.size(), 2u);
    EXPECT_EQ(infos[0].vecKernal[0].vecCharRatio[0].strChars, L"0123");
    EXPECT_EQ(infos[0].vecKernal[0].vecCharRatio[1].charType, 0);
    EXPECT_TRUE(infos[0].vecKernal[1].vecCharRatio.empty());
    EXPECT_EQ(infos[1].vecKernal.size(), 2u);
    EXPECT_EQ(infos[1].charOrder, L"\\D{6}");

    // Anchor relations carry over in the placement; defined anchors do not.
    CMarkup regionXml;
    pxtest::OpenElements(
        regionXml,
        {XmlElement("CLocateRegion")
             .Child(XmlList("vecAnchorLocateInfo", {XmlElement("CAnchorLocateInfo").Attr("nAnchorIndex", 4)}))
             .Child(XmlList("vecCLocateAnchor", {XmlElement("CLocateAnchor")})),
         XmlElement("CLocateRegion")});
    CLocateRegion placement;
    ASSERT_TRUE(placement.Read(regionXml));
    // The second read takes the empty element into the same record, which separates the list that
    // is kept from the one that is cleared.
    ASSERT_TRUE(placement.Read(regionXml));
    ASSERT_EQ(placement.vecAnchorLocateInfo.size(), 1u);
    EXPECT_EQ(placement.vecAnchorLocateInfo[0].nAnchorIndex, 4);
    EXPECT_TRUE(placement.vecCLocateAnchor.empty());
}

// Three reads go through one record: a full element, one with a bare kernel, and a miss once no
// element is left. A miss returns false and also resets the record, so a caller cannot keep using
// the previous contents after a failed read.
TEST(TemplateReadOrder, RegionRecognitionMissResetsAllButLightTypes) {
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlElement("CRegionRecogInfo")
                  .Attr("nKernelType", 3)
                  .Attr("nMinElementNum", 4)
                  .Child(XmlLightTypes({1}))
                  .Child(XmlList("vecProcessImage", {Step(4)}))
                  .Child(XmlList("vecRegionKernal",
                                 {XmlElement("CRegionKernalInfo")
                                      .Attr("nMainID", 7)
                                      .Child(XmlList("vecDLKernalInfo", {XmlElement("CDLKernalInfo").Attr("nType", 2)}))})),
              XmlElement("CRegionRecogInfo").Child(XmlList("vecRegionKernal", {XmlElement("CRegionKernalInfo")}))});
    CRegionRecogInfo record;
    ASSERT_TRUE(record.Read(xml));
    ASSERT_EQ(record.vecRegionKernal.size(), 1u);
    EXPECT_EQ(record.vecRegionKernal[0].nMainID, 7);
    ASSERT_EQ(record.vecRegionKernal[0].vecDLKernalInfo.size(), 1u);
    ASSERT_TRUE(record.Read(xml));
    // The working kernel is fresh per list, but its entries list is not
    // cleared without "vecDLKernalInfo".
    ASSERT_EQ(record.vecRegionKernal.size(), 1u);
    EXPECT_TRUE(record.vecRegionKernal[0].vecDLKernalInfo.empty());
    // The work index, position and results are set by hand because the elements above do not
    // supply them. Non-default values are needed to show that the miss resets them too.
    record.nWorkIndex = 5;
    record.rcPosition = {1, 1, 2, 2};
    record.vecResult.push_back(pxtest::Char(L'A'));
    EXPECT_FALSE(record.Read(xml));
    EXPECT_EQ(record.nKernelType, -1);
    EXPECT_EQ(record.nMinElementNum, 0);
    EXPECT_EQ(record.nWorkIndex, -1);
    EXPECT_EQ(record.rcPosition.right, 0);
    EXPECT_TRUE(record.vecProcessImage.empty());
    EXPECT_TRUE(record.vecRegionKernal.empty());
    EXPECT_TRUE(record.vecResult.empty());
    // Light type 1 comes from the first element and has outlived both the second read, which had
    // no such list, and the miss. Code that reuses a record has to clear this list itself if it
    // must not carry over.
    EXPECT_EQ(record.vecImageLightType, (std::vector<int32_t>{1}));
}

}  // namespace
