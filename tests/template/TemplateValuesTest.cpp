// Attribute texts into values: the flag rules, the guarded values and the
// rectangle reader, through the records that use them.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "template/records/Anchor.h"
#include "template/records/Line.h"
#include "template/records/LocateInfo.h"
#include "template/records/RectInfo.h"
#include "template/TemplateValues.h"
#include "TemplateXml.h"

namespace {

using libPelvarodinex::CAnchor;
using libPelvarodinex::CKeyWord;
using libPelvarodinex::CLine;
using libPelvarodinex::CLocateInfo;
using libPelvarodinex::CRectInfo;
using pxtest::XmlElement;

// The first three rules differ in how they take the text. FlagNonZero and FlagEqualOne go by the
// leading number, so " 1", "1 " and "1.9" all count as 1 and "abc" as 0. FlagExactOne compares the
// text itself, so a single space makes it false. "2" and "-1" separate non-zero from equal to one.
TEST(TemplateValues, FlagRules) {
    using namespace libPelvarodinex;
    const struct {
        const wchar_t* text;
        bool nonZero, equalOne, exactOne;
    } cases[] = {
        {L"1", true, true, true},   {L"2", true, false, false},  {L"-1", true, false, false},
        {L"0", false, false, false}, {L"", false, false, false}, {L"1 ", true, true, false},
        {L" 1", true, true, false}, {L"abc", false, false, false}, {L"1.9", true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlagNonZero(c.text), c.nonZero) << c.text;
        EXPECT_EQ(FlagEqualOne(c.text), c.equalOne) << c.text;
        EXPECT_EQ(FlagExactOne(c.text), c.exactOne) << c.text;
    }
    // The remaining rules work on a flag that already has a value. FlagFirstCharOne sets or clears
    // it by the first character, so "10" turns it on, and an empty text leaves it as it was.
    bool flag = false;
    FlagFirstCharOne(L"10", flag);
    EXPECT_TRUE(flag);
    FlagFirstCharOne(L"", flag);
    EXPECT_TRUE(flag);
    FlagFirstCharOne(L"0", flag);
    EXPECT_FALSE(flag);
    flag = true;
    // FlagSwitchOff goes by a leading 0 and not by the number: "05" clears the flag although it
    // reads as 5. An empty text and "1" leave it on.
    FlagSwitchOff(L"", flag);
    EXPECT_TRUE(flag);
    FlagSwitchOff(L"1", flag);
    EXPECT_TRUE(flag);
    FlagSwitchOff(L"05", flag);
    EXPECT_FALSE(flag);
    // The guarded read keeps the old value for zero, negative and empty texts, so a default of 7
    // lasts until a positive number arrives.
    int32_t v = 7;
    TakeIfPositive(L"0", v);
    TakeIfPositive(L"-4", v);
    TakeIfPositive(L"", v);
    EXPECT_EQ(v, 7);
    TakeIfPositive(L"9", v);
    EXPECT_EQ(v, 9);
}

TEST(TemplateValues, ScaleByFactorIsThe32BitRuleWithoutOverflow) {
    using libPelvarodinex::ScaleByFactor;
    // Products that fit 32 bits: exactly v * f / 10000 truncated toward 0.
    for (int v : {0, 1, 9999, 10000, 123456, -150, -9999, 214748}) {
        // The values are chosen so that the plain int product in the expectation cannot overflow:
        // the largest is 214748 * 10000 = 2147480000, just below INT_MAX.
        for (int f : {0, 1, 800, 1900, 3000, 10000, -7}) {
            EXPECT_EQ(ScaleByFactor(v, f), v * f / 10000) << v << " " << f;
        }
    }
    EXPECT_EQ(ScaleByFactor(INT_MAX, 3000), static_cast<int>(int64_t{INT_MAX} * 3000 / 10000));
    // The third argument replaces the divisor of 10000. With 1 the product itself is the result
    // and is clamped to the int range. Negating INT_MIN gives 2147483648, one more than fits, and
    // becomes INT_MAX.
    EXPECT_EQ(ScaleByFactor(INT_MAX, INT_MAX, 1), INT_MAX);
    EXPECT_EQ(ScaleByFactor(INT_MIN, INT_MAX, 1), INT_MIN);
    EXPECT_EQ(ScaleByFactor(INT_MIN, -1, 1), INT_MAX);
    // A zero divisor gives 0 instead of a division error.
    EXPECT_EQ(ScaleByFactor(5, 5, 0), 0);
}

// Each Read moves on to the next element of its own name, so the reads below must follow the order
// in which the elements are listed here. A swapped pair would test the wrong attributes.
TEST(TemplateValues, RecordsReadEachAttributeByItsRule) {
    CMarkup xml;
    pxtest::OpenElements(
        xml, {pxtest::XmlRect(0, 0, 0, 0).Attr("Left", "9"),  // attribute order does not matter
              XmlElement("RECT").Attr("Left", 120).Attr("Right", 9800),
              XmlElement("CAnchor").Attr("bEnable", "2").Attr("bInherited", "2"),
              XmlElement("CAnchor").Attr("bEnable", "0").Attr("bInherited", "1"),
              XmlElement("CLocateInfo")
                  .Attr("bAngleCorrection", "2")
                  .Attr("bSplit", "2")
                  .Attr("bInpaintLine", "-3")
                  .Attr("bCheckHeight", "-1")
                  .Attr("nSmooth", "0")
                  .Attr("nLineType", "4"),
              XmlElement("CLocateInfo").Attr("bInpaintLine", "5").Attr("bCheckHeight", "3").Attr("nSmooth", "6"),
              XmlElement("CKeyWord").Attr("nWidth", "0").Attr("nHeight", "-2"),
              XmlElement("CKeyWord").Attr("nWidth", "35"),
              XmlElement("CLine")});

    CRectInfo reader;
    tagRECT rect = {1, 2, 3, 4};
    ASSERT_TRUE(reader.Read(xml, rect));
    EXPECT_EQ(rect.left, 0);
    ASSERT_TRUE(reader.Read(xml, rect));
    EXPECT_EQ(rect.left, 120);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 9800);
    EXPECT_EQ(rect.bottom, 0);
    // Non-zero values tell a rectangle left alone from one that was cleared: when no RECT element
    // is found, Read returns false and must not write to it.
    rect = {1, 2, 3, 4};
    CMarkup other;
    pxtest::OpenElements(other, {XmlElement("CAnchor")});
    EXPECT_FALSE(reader.Read(other, rect));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 4);

    // The two flags follow different rules: "2" switches bEnable on but leaves bInherited off. The
    // second element gives each flag the opposite result, so stale values from the first read
    // cannot pass.
    CAnchor anchor;
    ASSERT_TRUE(anchor.Read(xml));
    EXPECT_TRUE(anchor.bEnable);
    EXPECT_FALSE(anchor.bInherited);
    ASSERT_TRUE(anchor.Read(xml));
    EXPECT_FALSE(anchor.bEnable);
    EXPECT_TRUE(anchor.bInherited);

    CLocateInfo info;
    // Set ahead so that the guarded read shows: the first element says 0, which must not replace
    // the 5.
    info.nSmooth = 5;
    ASSERT_TRUE(info.Read(xml));
    EXPECT_FALSE(info.bAngleCorrection);
    EXPECT_TRUE(info.bSplit);
    // Negative counts end as 0 here, while the positive 5 and 3 of the next element are taken as
    // they stand.
    EXPECT_EQ(info.bInpaintLine, 0);
    EXPECT_EQ(info.bCheckHeight, 0);
    EXPECT_EQ(info.nSmooth, 5);
    EXPECT_EQ(info.nLineType, 4);
    // Unguarded attributes are read whether present or not.
    EXPECT_EQ(info.nMaxWHRatio, 0);
    EXPECT_FALSE(info.bEraseStart);
    ASSERT_TRUE(info.Read(xml));
    EXPECT_EQ(info.bInpaintLine, 5);
    EXPECT_EQ(info.bCheckHeight, 3);
    EXPECT_EQ(info.nSmooth, 6);
    EXPECT_EQ(info.nLineType, 4);  // absent: kept

    CKeyWord keyword;
    ASSERT_TRUE(keyword.Read(xml));
    // -1 is what a new keyword holds. Neither "0" nor "-2" may replace it, since only positive
    // sizes are accepted.
    EXPECT_EQ(keyword.nWidth, -1);
    EXPECT_EQ(keyword.nHeight, -1);
    ASSERT_TRUE(keyword.Read(xml));
    EXPECT_EQ(keyword.nWidth, 35);

    CLine line;
    // Set to 4 so that the absent attribute is seen to overwrite it with 0.
    line.nCheckKeyWord = 4;
    ASSERT_TRUE(line.Read(xml));
    EXPECT_EQ(line.nCheckKeyWord, 0);
}

}  // namespace
