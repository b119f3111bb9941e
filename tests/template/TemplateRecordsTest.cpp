// Conversions from template units and the plain records.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "template/records/Anchor.h"
#include "template/records/CardDescripInfo.h"
#include "template/records/CardID.h"
#include "template/records/DLKernalInfo.h"
#include "template/records/InsertChar.h"
#include "template/records/RectInfo.h"
#include "template/records/Region.h"
#include "template/TemplateTesting.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;

// Convert writes its results over the template values, scaling each by one of its two arguments
// over 10000. Widths use the first argument and heights the second: 500 * 1900 / 10000 = 95 and
// 5000 * 1200 / 10000 = 600. The spaces switch between the two with nLocateType, which is why the
// type has to be set before converting.
TEST(TemplateConvert, LocateInfoSpacesFollowTheLocateType) {
    CMarkup xml;
    pxtest::OpenElements(xml, {XmlElement("CLocateInfo")
                                   .Attr("nMinSpace", 100)
                                   .Attr("nMaxSpace", 2000)
                                   .Attr("nMinWidth", 500)
                                   .Attr("nMaxHeight", 3333)
                                   .Attr("nStandardHeight", 5000)
                                   .Attr("nMaxWHRatio", 777)});
    CLocateInfo line;
    ASSERT_TRUE(line.Read(xml));
    // The copy is taken before the first Convert because conversion happens in place. A second
    // Convert on the same object would scale values that are already converted.
    CLocateInfo chars = line;
    line.SetLocateType(1);
    line.Convert(1900, 1200);
    // Type 1 scales the spaces by the second argument: 100 * 1200 / 10000 = 12. For type 0 below,
    // the same 100 becomes 100 * 1900 / 10000 = 19.
    EXPECT_EQ(line.nMinSpace, 12);
    EXPECT_EQ(line.nMaxSpace, 240);
    EXPECT_EQ(line.nMinWidth, 95);
    // 3333 * 1200 / 10000 is 399.96, so this pins truncation rather than rounding.
    EXPECT_EQ(line.nMaxHeight, 399);
    EXPECT_EQ(line.nStandardHeight, 600);
    // A ratio has no unit to convert, so it must come through unchanged.
    EXPECT_EQ(line.nMaxWHRatio, 777);
    chars.SetLocateType(7);  // anything else is type 0
    EXPECT_EQ(chars.nLocateType, 0);
    chars.Convert(1900, 1200);
    EXPECT_EQ(chars.nMinSpace, 19);
    EXPECT_EQ(chars.nMaxSpace, 380);
}

// The type picks the factor: 1 and 6 scale by x, 3 and 5 by y, while 0 and 7 leave the positions
// as they are. The unused factor is mostly set to a different number, so a mixed-up axis shows:
// for type 3, 2500 * 800 / 10000 = 200, but 999 would give 249. A position of -1 stays -1, where
// plain scaling would truncate it to 0. The INT_MAX row needs a 64-bit product.
TEST(TemplateConvert, AnchorsByType) {
    const struct {
        int type, minPos, maxPos, x, y, wantMin, wantMax;
    } cases[] = {
        {3, 2500, -1, 999, 800, 200, -1},  {6, 2500, 5000, 800, 999, 200, 400},
        {5, 2500, 5000, 999, 800, 200, 400}, {1, 0, 10000, 640, 480, 0, 640},
        {0, 2500, 5000, 800, 800, 2500, 5000}, {7, 2500, 5000, 800, 800, 2500, 5000},
        {4, INT_MAX, INT_MAX, 3000, 3000, static_cast<int>(int64_t{INT_MAX} * 3000 / 10000),
         static_cast<int>(int64_t{INT_MAX} * 3000 / 10000)},
    };
    for (const auto& c : cases) {
        CAnchor anchor;
        anchor.anchorType = c.type;
        anchor.nMinPos = c.minPos;
        anchor.nMaxPos = c.maxPos;
        // An arbitrary marker: Convert may change the two limits but not the position itself.
        anchor.anchorPos = 1234;
        CAnchor other;
        // The anchor passed in is converted in place, and the object the method is called on only
        // lends the method. Code that expects its own object to change would keep template units.
        EXPECT_EQ(other.Convert(anchor, c.x, c.y), 1);
        EXPECT_EQ(anchor.nMinPos, c.wantMin) << c.type;
        EXPECT_EQ(anchor.nMaxPos, c.wantMax) << c.type;
        EXPECT_EQ(anchor.anchorPos, 1234);
        EXPECT_EQ(other.nMinPos, -1);  // the object called on is untouched
    }
}

// Relations choose the axis by a different table than anchors: 1 and 2 scale by x, 3 and 4 by y,
// and 5 and 6 are left alone although anchors do scale those. The values sit where a wrong axis or
// rounding shows: -150 * 1000 / 10000 = -15, but with 999 it would truncate to -14, and -9999 *
// 1000 / 10000 = -999.9 must end as -999.
TEST(TemplateConvert, RelationsInsertRulesAndLargeValues) {
    const struct {
        int type, distance, x, y, want;
    } cases[] = {
        {4, -150, 999, 1000, -15}, {1, 150, 1000, 999, 15}, {2, -9999, 1000, 1, -999},
        {3, 2147483647, 1, 3000, static_cast<int>(int64_t{INT_MAX} * 3000 / 10000)},
        {5, 150, 1000, 1000, 150}, {6, 150, 1000, 1000, 150}, {0, 150, 1000, 1000, 150},
    };
    for (const auto& c : cases) {
        CAnchorLocateInfo relation;
        relation.anchorType = c.type;
        relation.nDisToAnchor = c.distance;
        EXPECT_EQ(relation.Convert(c.x, c.y), 1);
        EXPECT_EQ(relation.nDisToAnchor, c.want) << c.type;
    }
    CInsertChar rule;
    rule.nMinSpace = 10;
    rule.nMaxSpce = 2000;
    // Both spaces follow the first argument: 2000 * 500 / 10000 = 100. The huge second argument
    // would give 19999 if it were used.
    rule.Convert(500, 99999);
    EXPECT_EQ(rule.nMinSpace, 1);  // 0 is raised to 1
    EXPECT_EQ(rule.nMaxSpce, 100);
    rule.nMinSpace = -50;
    rule.nMaxSpce = 2147483647;
    // Here the factor doubles the values. -50 becomes -100 and is raised to 1, and the maximum
    // would pass the int range.
    rule.Convert(20000, 1);
    EXPECT_EQ(rule.nMinSpace, 1);
    EXPECT_EQ(rule.nMaxSpce, INT_MAX);  // clamped, not wrapped
}

// GetRecogString rebuilds two strings from two separate lists: vecResult gives strRecogResult and
// vecResultBeforeRepair gives strRawResult. Both are cleared first, so a unit without results ends
// with empty strings and the call still returns 1.
TEST(TemplateRecords, RecogStringFromBestCandidates) {
    CRecogUnit unit;
    unit.strRecogResult = L"old";
    unit.strRawResult = L"old";
    EXPECT_EQ(unit.GetRecogString(), 1);
    EXPECT_EQ(unit.strRecogResult, L"");
    EXPECT_EQ(unit.strRawResult, L"");
    for (wchar_t c : {L'A', L'1', L'2'}) {
        OCR_RESULT r = pxtest::Char(c);
        // A second candidate on each character: only wCode[0] may reach the string, so no Z
        // appears in the result.
        r.wCode[1] = L'Z';
        unit.recogInfo.vecResult.push_back(r);
    }
    unit.recogInfo.vecResultBeforeRepair.push_back(pxtest::Char(0x738B));
    unit.GetRecogString();
    EXPECT_EQ(unit.strRecogResult, L"A12");
    EXPECT_EQ(unit.strRawResult, L"\u738B");
}

// CID keeps its own copy of the sub id array, so copies must not share a pointer with each other
// or with the caller. A null array or a negative count is stored as a null pointer with count 0,
// which keeps the pointer and the count consistent.
TEST(TemplateRecords, RequestedKindCopies) {
    CID empty(1033, nullptr, 0);
    CID copy(empty);
    EXPECT_EQ(copy.nMainID, 1033);
    EXPECT_EQ(copy.nSubIDCount, 0);
    EXPECT_EQ(copy.pSubID, nullptr);
    const int subs[] = {1, 2, 5};
    CID full(2, subs, 3);
    CID negative(3, subs, -2);
    EXPECT_EQ(negative.pSubID, nullptr);
    EXPECT_EQ(negative.nSubIDCount, 0);
    copy = full;
    // Replacing the source after the copy shows that the two arrays are separate: copy must still
    // hold 1, 2, 5 once full has given up its own.
    full = empty;
    ASSERT_EQ(copy.nSubIDCount, 3);
    EXPECT_NE(copy.pSubID, subs);
    EXPECT_EQ(copy.pSubID[2], 5);
    EXPECT_EQ(full.pSubID, nullptr);
    // Self-assignment must not release the array before reading from it; the first sub id has to
    // survive.
    copy = copy;
    EXPECT_EQ(copy.pSubID[0], 1);
    CID none;
    EXPECT_EQ(none.nMainID, 0);
}

// Assignment has to copy the model list along with the plain fields. Clearing the source
// afterwards proves that the target holds its own entries.
TEST(TemplateRecords, DetectorAssignmentCopiesModelEntries) {
    CDetectTextLine source;
    source.nDetectType = 2;
    CDLKernalInfo entry;
    entry.nType = 1;
    entry.strModel = L"DLKernel/lines.bin";
    source.vecDLKernalInfo.push_back(entry);
    CDetectTextLine target;
    target = source;
    source.vecDLKernalInfo.clear();
    EXPECT_EQ(target.nDetectType, 2);
    ASSERT_EQ(target.vecDLKernalInfo.size(), 1u);
    EXPECT_EQ(target.vecDLKernalInfo[0].strModel, L"DLKernel/lines.bin");
}

TEST(TemplateRecords, ModelTypesAreClassWide) {
    // The model types are static and outlive a test, so they are reset first to drop what an
    // earlier test may have set, and again at the end to leave nothing behind for later ones.
    ResetTemplateStateForTesting();
    EXPECT_EQ(CRegionKernalInfo::DLKernalInfoType, -1);
    EXPECT_EQ(CDetectTextLine::DLKernalInfoType, -1);
    EXPECT_EQ(CRegionKernalInfo::SetDLKernalInfoType(3), 3);
    EXPECT_EQ(CDetectTextLine::SetDLKernalInfoType(5), 5);
    EXPECT_EQ(CRegionKernalInfo::DLKernalInfoType, 3);
    // Each class has its own static value: storing 5 here must not disturb the 3 stored in the
    // other class.
    EXPECT_EQ(CDetectTextLine::DLKernalInfoType, 5);
    ResetTemplateStateForTesting();
    EXPECT_EQ(CRegionKernalInfo::DLKernalInfoType, -1);
}

// ReadAllInfo collects one record per CDetectTextLine child, with the nested model list read into
// each. The two kinds of absence differ: a missing attribute such as nParam1 reads as 0, while a
// missing vecDLKernalInfo element does not empty the list.
TEST(TemplateRecords, DetectorsReadTheirEntries) {
    CMarkup xml;
    pxtest::OpenElements(
        xml, {XmlElement("vecDetectTextLine")
                  .Child(XmlElement("CDetectTextLine")
                             .Attr("nDetectType", 1)
                             .Child(XmlElement("vecDLKernalInfo")
                                        .Child(XmlElement("CDLKernalInfo")
                                                   .Attr("nType", 2)
                                                   .Attr("nParam2", 9)
                                                   .Attr("strModel", "m<1>"))))
                  .Child(XmlElement("CDetectTextLine").Attr("nDetectType", 4))});
    std::vector<CDetectTextLine> detectors;
    CDetectTextLine working;
    ASSERT_TRUE(working.ReadAllInfo(xml, detectors));
    ASSERT_EQ(detectors.size(), 2u);
    ASSERT_EQ(detectors[0].vecDLKernalInfo.size(), 1u);
    EXPECT_EQ(detectors[0].vecDLKernalInfo[0].nParam2, 9);
    EXPECT_EQ(detectors[0].vecDLKernalInfo[0].nParam1, 0);
    // The angle brackets must survive being written to XML text and parsed back.
    EXPECT_EQ(detectors[0].vecDLKernalInfo[0].strModel, L"m<1>");
    EXPECT_EQ(detectors[1].nDetectType, 4);
    EXPECT_EQ(detectors[1].vecDLKernalInfo.size(), 1u);  // carried over
}

// Save methods return 1 without touching the document or their arguments. The reading position
// counts as part of the document here, because the record readers look for the next sibling.
TEST(TemplateRecords, EverySaveWritesNothingAndSucceeds) {
    CMarkup xml;
    pxtest::OpenElements(xml, {XmlElement("CAnchor").Attr("nIndex", 2)});
    tagRECT rect = {1, 2, 3, 4};
    std::vector<CRegion> regions(1);
    std::vector<CAnchor> anchors;
    EXPECT_EQ(CRectInfo().Save(xml, rect), 1);
    EXPECT_EQ(CRegion().Save(xml), 1);
    EXPECT_EQ(CRegion().SaveAllRegionInfo(xml, regions), 1);
    EXPECT_EQ(CLocateRegion().Save(xml), 1);
    EXPECT_EQ(CLocateLine().Save(xml), 1);
    EXPECT_EQ(CLine().Save(xml), 1);
    EXPECT_EQ(CRecogUnit().Save(xml), 1);
    EXPECT_EQ(CKeyWord().Save(xml), 1);
    EXPECT_EQ(CReconvertInfo().Save(xml), 1);
    EXPECT_EQ(CRecogInfo().Save(xml), 1);
    EXPECT_EQ(CLocateInfo().Save(xml), 1);
    EXPECT_EQ(CKernalInfo().Save(xml), 1);
    EXPECT_EQ(CRegionRecogInfo().Save(xml), 1);
    EXPECT_EQ(CDetectTextLine().Save(xml), 1);
    EXPECT_EQ(CAnchor().SaveAllAnchors(xml, anchors), 1);
    EXPECT_EQ(CInsertChar().Save(xml), 1);
    EXPECT_EQ(CProcessImage().Save(xml), 1);
    EXPECT_EQ(CAutoProcess().Save(xml), 1);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(regions.size(), 1u);
    // The document reads as before.
    CAnchor anchor;
    // This Read succeeds only if none of the calls above moved past the CAnchor element or changed
    // its attribute.
    ASSERT_TRUE(anchor.Read(xml));
    EXPECT_EQ(anchor.nIndex, 2);
}

// These records rely on ordinary copying: text and numbers arrive in the copy, and a string that
// was not set starts out empty.
TEST(TemplateRecords, CardDescriptionsArePlainValues) {
    CCardDescripInfo card;
    card.chnName = L"\u62A4\u7167";
    card.mainId = 13;
    card.autoClass = true;
    const CCardDescripInfo copy(card);
    EXPECT_EQ(copy.chnName, card.chnName);
    EXPECT_TRUE(copy.strReserved.empty());
    CCountryRegionInfo region;
    region.code = 156;
    EXPECT_EQ(CCountryRegionInfo(region).code, 156);
}

}  // namespace
